#pragma once

#include "audiencemainwindow.h"
#include "infotermarea.h"
#include "netmessages.h"
#include "tavixaddress.h"
#include "trainingszeitenstore.h"

#include <QColor>
#include <QStringList>
#include <QTimer>

class JsonSender;
class LiveTicker;
class QAction;
class QMenu;
class QSplitter;
class Rangliste;
class SliderAction;
class TrainingsAnzeigeWidget;
class WertungViewer;

// The information terminal: four panes for hall screens, the speaker or a
// video mixer, each showing the judging of one of the areas 1 to 3, paged
// result lists or, in an area's pause before its training, the training
// times. It keeps a record per area from the protocol messages, feeds the
// live ticker and the JSON datagram feed, and keeps its view options in the
// per-user settings. All commands sit in a context menu.
class InfoTerm : public AudienceMainWindow
{
    Q_OBJECT

public:
    enum { PaneCount = 4, AreaCount = 3 };

    // One pane: a container with three views of which one is shown.
    struct Pane
    {
        QWidget *container = nullptr;
        WertungViewer *viewer = nullptr;
        Rangliste *ranking = nullptr;
        TrainingsAnzeigeWidget *training = nullptr;
        int area = 0;   // 1 to 3: follows that area; 0: shows result pages
        int choice = 0; // result pages: 0 all areas, 1 to 3 that area
    };

    InfoTerm();
    ~InfoTerm() override;

    void restoreSettings() override;

    // Parts and state, for tests.
    LiveTicker *ticker() const { return m_ticker; }
    JsonSender *jsonSender() const { return m_json; }
    TrainingsZeitenStore &trainingStore() { return m_trainingStore; }
    const Pane &pane(int index) const { return m_panes[index]; }
    const InfoTermArea &area(int number) const { return m_areas[number - 1]; }
    int currentPane() const { return m_currentPane; }
    void setCurrentPane(int pane) { m_currentPane = pane; }
    int tickerInterval() const { return m_tickerInterval; }
    bool judgedOnly() const { return m_judgedOnly; }
    SliderAction *transparencyAction() const { return m_transparency; }
    QSplitter *mainSplitter() const { return m_mainSplitter; }

public slots:
    void languageChanged() override;
    void about() override;
    void Warning(QString warning) override;
    void Verbinden() override;
    void selectFont(QAction *action);
    void selectBackground();
    void selectForeground();
    void selectLogo(QAction *action);
    void Pause(bool on, TavixAddress from);
    void RecordReceived(int number, QString text);
    void changeAmpelFgColor(QAction *action);
    void transparency(int value);
    void startup();
    void AuswahlAnzeige(QAction *action);
    void AuswahlErgebnis(QAction *action);
    void Ampel(bool red, TavixAddress from);
    void start(int seconds, TavixAddress from);
    void stop(TavixAddress from);
    void resetClock(TavixAddress from);
    void NextStarter(const NetStarterLong *starter, TavixAddress from);
    void AnzeigeWertung(const NetStarter *starter, TavixAddress from);
    void PlatzReceived(int place, TavixAddress from);
    void endUebersichtPage();
    void trainingsTimer();
    void appConnectionChanged() override;
    void mainSplit(int pos, int index);
    void leftSplit(int pos, int index);
    void rightSplit(int pos, int index);
    void setCountDown(bool down) override;
    void setShowProgress(bool show);
    void useErwirtschaftet(bool on);
    void useGraphicalRanglist(bool on);
    void showDelta(bool on);
    void toggleJudgedOnly(bool on);
    void useFactors(bool on);
    void setTickerState(bool on);
    void checkInternet();
    void tickerConnected();
    void setJsonState(bool on);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

    QList<WertungViewer *> viewers() const override;
    void setBackgroundColor(const QColor &colour) override;
    void setForegroundColor(const QColor &colour) override;

private:
    void createPane(QSplitter *splitter, int index);
    void buildMenus();
    void showAreaInPane(int area);
    void showResultsInPane(int choice);
    // The record of the sender's area; null for areas other than 1 to 3.
    InfoTermArea *record(const TavixAddress &from);
    void tickerAll();

    TrainingsZeitenStore m_trainingStore;
    QTimer m_trainingTimer;
    qint64 m_tickerStart = 0;
    int m_tickerInterval = 30000;
    int m_currentPane = 3;
    InfoTermArea m_areas[AreaCount];
    Pane m_panes[PaneCount];

    LiveTicker *m_ticker = nullptr;
    JsonSender *m_json = nullptr;
    QSplitter *m_mainSplitter = nullptr;
    QSplitter *m_leftSplitter = nullptr;
    QSplitter *m_rightSplitter = nullptr;
    SliderAction *m_transparency = nullptr;
    QAction *m_tickerAction = nullptr;
    QAction *m_jsonAction = nullptr;
};
