#pragma once

#include "reglementdb.h"

#include <QMainWindow>
#include <QString>

class LanguageDialog;
class QAction;
class QActionGroup;
class QMenu;
class QPushButton;
class QSocketNotifier;
class QuonDB;

// The main-window base of every program: the program's identity towards Qt,
// the five numbered menus with the menu vocabulary of the whole system, the
// settings menu (font, style, language, name format, decimal separator), help
// and about, the rule book of the current language, the orderly close that
// refuses while an editor holds unsaved data, and the database backup.
// A program window derives from it, adds its entries by menu id and calls
// setLanguage() early and restoreSettings() or languageChanged() at the end
// of its constructor.
class ApplicationWindow : public QMainWindow
{
    Q_OBJECT

public:
    ApplicationWindow(const QString &appName, const QString &version, const char *helpFile,
                      bool useReglement);
    ~ApplicationWindow() override;

    // The text of a numbered menu entry; "unknown id" outside the vocabulary.
    static QString menuText(int id);

    // The program's database file in the user's data folder (or the per-user
    // alternative database); takes an older installation's file over once.
    static QString getDatabasePath(const char *fileName);
    // The database the program opens for path (what getDatabasePath gave):
    // the one the user chose in its place at checkDatabase's question while
    // that file is there, else path.
    static QString databaseInUse(const QString &path);
    // True when db is open and writable, or when a file of the program's own
    // that was no database could be set aside and a new empty one created in
    // its place. A database refused for what it holds, or any name the user
    // gives, is never set aside: the user names another database (an
    // existing one, or a new one that is made), which is then the program's
    // database from one start to the next; a file another program holds
    // locked may be tried again.
    static bool checkDatabase(QWidget *parent, QuonDB *db);

    // Addresses of the maker's services (per-user settings with neutral defaults).
    static QString bugReportAddress();
    static QString homepage();
    static QString tutorialsAddress();
    static QString supportAddress();

    void showAbout(const QString &extraText);
    bool isFullScreen() const;
    void createLanguageButton();
    virtual void restoreSettings();
    // Sizes the window to its size hint, cut to the available area of its
    // screen less frameRoom pixels of height for the window frame, and moves
    // a shown window back into that area; a maximised or full-screen window
    // stays as it is. Called again when the window's content changed size.
    void fitToScreen(int frameRoom = 100);

    QMenu *helpMenu = nullptr;
    QMenu *fileMenu = nullptr;
    QMenu *settingsMenu = nullptr;
    QMenu *toolsMenu = nullptr;
    QMenu *applicationMenu = nullptr;
    QMenu *nameFormatMenu = nullptr;
    QMenu *decimalMenu = nullptr;
    QMenu *layoutMenu = nullptr;
    ReglementDB reglement;
    QString helpFile;
    QAction *tooltipAction = nullptr;
    QAction *aboutAction = nullptr;
    // The program's database file that saveAs copies, and its open database
    // (set by the program window; the database is checkpointed before a copy).
    QString databasePath;
    QuonDB *database = nullptr;
    QSocketNotifier *signalNotifier = nullptr;
    QActionGroup *nameFormatGroup = nullptr;
    QActionGroup *decimalGroup = nullptr;
    LanguageDialog *languageDialog = nullptr;
    QPushButton *languageButton = nullptr;
    bool useReglement = false;
    QAction *virtualStoreAction = nullptr;

public slots:
    void setLanguage();
    virtual void languageChanged();
    void help();
    virtual void about();
    void aboutQt();
    void tutorials();
    void setupColors();
    bool saveAs();
    void toggleFullScreen();
    virtual void chooseFont();
    void styleSelected(QAction *action);
    void tellCloseFailed();
    void nameFormatSelected(QAction *action);
    void dezimalTrennerSelected(QAction *action);
    void signal_handler(int fd);
    void chooseLang();
    void toggleVirtualStore();

protected:
    void closeEvent(QCloseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retextEntries(const QList<QAction *> &entries);
    void removeIfEmpty(QMenu *menu);
};
