#pragma once

#include "applicationwindow.h"
#include "tavixnetio.h"
#include "wettkampfdb.h"

#include <QList>
#include <QString>

class ChiefMainWindow;
class DocCreator;
class PrintDialog;
class QAction;
class QCloseEvent;
class QMenu;
class TavixStatusBar;
class WettkampfDialog;

// The chief judge's program window: owns the station transport, the
// program's database "Obmann.ldb" and the judging view as its central widget,
// adds the chief judge's menus, keeps the window-level settings (fonts, key
// layout, table columns) and one second after it was built runs the start-up
// dialogue that continues or starts a competition and connects the station to
// an area. Its commands: new competition, competition, juries and judges'
// names, connect, registration import, printing, a demo score sheet.
class ObmannWindow : public ApplicationWindow
{
    Q_OBJECT

public:
    ObmannWindow();
    ~ObmannWindow() override;

    // Asks what to delete of the stored data and deletes it; true when
    // something was deleted.
    bool askClearDatabase();
    void readSettings();

    TavixNetIo net;
    QString dbPath;
    WettkampfDB db;
    ChiefMainWindow *view = nullptr;
    TavixStatusBar *statusBar = nullptr;
    QMenu *correctionMenu = nullptr;
    QMenu *juryMenu = nullptr;
    QMenu *keymapMenu = nullptr;
    QMenu *compareMenu = nullptr;
    QAction *workflowAction = nullptr;
    WettkampfDialog *wettkampfDialog = nullptr;
    PrintDialog *printDialog = nullptr;
    // The documents of the print dialog, which does not own them.
    QList<DocCreator *> documents;
    int juryCount = 2;
    int wettkampfId = 0;

public slots:
    void languageChanged() override;
    void about() override;
    void Warning(QString text);
    void Wettkampf(int id = 0);
    void KampfrichterNamen(QString unused = QString());
    void correct();

protected slots:
    void Init();
    void Verbinden();
    void Drucken();
    virtual int neu();
    void Import();
    void KampfrichterAnzahl(int count = 0);
    void changeLayout(QAction *entry);
    void setKeymap(QAction *entry);
    void DemoWB();

public:
    void chooseFont() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    // After a clearing: a current competition the database no longer holds
    // is current no more, in the window and in the judging view.
    void dropDeletedCompetition();
    // One entry per jury in the correction menu, in id order.
    void syncCorrectionMenu();
    static QAction *entryWithId(QMenu *menu, int id);
};
