#pragma once

#include <QDialog>

#include <functional>

class QGridLayout;
class QLayout;
class QPainter;
class QPrinter;
class QuonDB;

// The base of every window in which the user edits stored data: a modeless
// top-level window that deletes itself when closed, asks before unsaved edits
// are lost (also when the program closes), has the standard button row,
// prints through the printer choice or a preview, links to its help text,
// follows club and athlete changes made elsewhere, and is found again by its
// class name and record id so that one record has at most one editor.
class QuonDialog : public QDialog
{
    Q_OBJECT

public:
    enum ButtonFlag {
        PrintButton = 1,
        TestButton = 2,
        UndoButton = 4,
        SaveButton = 8,
        PreviewButton = 0x10,
        HelpButton = 0x20
    };

    QuonDialog(QWidget *parent, QObject *notifier, QuonDB *db);
    ~QuonDialog() override;

    virtual int getId();
    virtual bool isChanged();

    void createButtons(QLayout *layout, int flags);
    static QuonDialog *findDialog(const char *className, int id);
    static void showDialog(QDialog *dialog);
    bool maybeSave();

    QObject *notifier = nullptr;
    QuonDB *db = nullptr;

public slots:
    virtual void slotVereinChanged(int id);
    virtual void slotSportlerChanged(int id);
    virtual void slotVereinRemoved(int id);
    virtual void slotSportlerRemoved(int id);
    virtual void undoAll();
    virtual void test();
    virtual void print();
    void preview();
    virtual bool save();
    void help();
    void reject() override;
    void mapEnterToTab();
    void askForUndo();
    virtual void printPreview(QPrinter *printer);

protected:
    // Asks what becomes of the shown values when the record was deleted in
    // the database meanwhile: true to store them anew, false to discard them.
    bool askSaveDeletedRecord();
    virtual void printContents(QPainter *painter, int &position, int page);
    // Runs one print job on the printer: paint puts the pages on the painter
    // and answers whether it painted them all. A job that did not print
    // (printer not started, refused by the print service, pages missing) is
    // told once in a box that names what (plain text) and the reason.
    void printJob(QPrinter *printer, const QString &what, const std::function<bool(QPainter *)> &paint);
    void closeEvent(QCloseEvent *event) override;
};
