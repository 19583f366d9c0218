#pragma once

#include "applicationwindow.h"
#include "tavixnetio.h"
#include "wettkampfdb.h"

class KampfrichterMainWindow;
class QAction;
class QActionGroup;
class QMenu;
class TavixStatusBar;

// The main window of the judge's station: the station's transport, its
// database "Kampfrichter.ldb", the status bar and the judging control, the
// judge's own menu entries and entry settings. A second after construction it
// asks what to do with the stored data and lets the user connect the station
// to an area as a jury.
class KampfrichterWindow : public ApplicationWindow
{
    Q_OBJECT

public:
    KampfrichterWindow();
    ~KampfrichterWindow() override;

    // Asks which records to delete and deletes them; false when cancelled.
    bool askClearDatabase();

    KampfrichterMainWindow *judgingControl() const { return judging; }
    TavixStatusBar *stationStatusBar() const { return m_statusBar; }
    TavixNetIo *stationTransport() { return &transport; }
    WettkampfDB *stationDatabase() { return &stationDb; }
    QMenu *keymapEntries() const { return keymapMenu; }

public slots:
    void languageChanged() override;
    void about() override;
    void Warning(QString text);
    void message(QString &text);
    void Init();
    void Verbinden();
    void neu();
    void chooseFont() override;
    void startup();
    void changeLayout(QAction *action);
    void setKeymap(QAction *action);
    void slotInternetAdapter();
    void statusMessage(QString text);
    void permanentMessage(QString text);
    void restoreMessage(QString text, bool rich);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *layoutEntry(int data) const;

    TavixNetIo transport;
    TavixStatusBar *m_statusBar = nullptr;
    KampfrichterMainWindow *judging = nullptr;
    WettkampfDB stationDb;
    QMenu *keymapMenu = nullptr;
    QActionGroup *keymapGroup = nullptr;
};
