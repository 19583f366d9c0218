#pragma once

#include "applicationwindow.h"
#include "quonprocess.h"
#include "relaiscard.h"
#include "tavixaddress.h"
#include "tavixnetio.h"
#include "trainingszeitenstore.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTimer>

class NetStore;
class QAction;
class QMenu;
class Rangliste;
class TavixClock;
class TavixProtocol;
class TrainingsAnzeigeWidget;
class WertungViewer;

// The audience scoreboard of one riding area. It owns the station transport
// and protocol, the network data cache, the training-times store, the relay
// card and the pause program, and stacks three views of which one is shown:
// the judging screen, the ranking view (result pages in the pause and the
// award list) and the training-times view. All commands sit in a context
// menu; the view options are kept in the per-user settings.
class AnzeigeWindow : public ApplicationWindow
{
    Q_OBJECT

public:
    AnzeigeWindow();
    ~AnzeigeWindow() override;

    // Parts and state, for tests.
    TavixNetIo &transport() { return m_transport; }
    TavixProtocol *protocol() const { return m_protocol; }
    NetStore *store() const { return m_store; }
    TrainingsZeitenStore &trainingStore() { return m_trainingStore; }
    WertungViewer *viewer() const { return m_viewer; }
    Rangliste *ranking() const { return m_ranking; }
    TrainingsAnzeigeWidget *trainingView() const { return m_trainingView; }
    TavixClock *clock() const { return m_clock; }
    RelaisCard &relais() { return m_relais; }
    QuonProcess &pauseProcess() { return m_pauseProgram; }
    QMenu *contextMenu() const { return m_contextMenu; }
    QAction *entry(const QString &text) const;
    int ownArea() const;
    int displayDelay() const { return m_displayDelay; }
    bool isMeasuring() const { return m_measuring; }
    QList<int> samples() const { return m_average; }
    bool isSiegerehrung() const { return m_siegerehrung; }
    bool isRelaisActive() const { return m_relaisActive; }
    bool hasStarted() const { return m_started; }
    // The command line that startup() reads; the program's own by default.
    void setArguments(const QStringList &arguments) { m_arguments = arguments; }

public slots:
    void languageChanged() override;
    void about() override;
    void Warning(QString warning);
    void Verbinden();
    void selectFont(QAction *action);
    void selectBackground();
    void selectForeground();
    void changeAmpelFgColor(QAction *action);
    void selectLogo(QAction *action);
    void Pause(bool on);
    void endUebersichtPage();
    void relaisCard(bool on);
    void appConnectionChanged();
    void SiegerehrungReceived(int combinedDiszi, int limit);
    void transparency(bool on);
    void processFinished();
    void pauseProgramm(bool on);
    void trainingsTimer();
    void startup();
    void useErwirtschaftet(bool on);
    void setCountDown(bool down);
    void setShowProgress(bool show);
    void showDelta(bool on);
    void useGraphicalRanglist(bool on);
    void toggleJudgedOnly(bool on);
    void useFactors(bool on);
    void startDelay(int time, TavixAddress sender);
    void UhrStopped();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void setBackgroundColor(const QColor &colour);
    void setForegroundColor(const QColor &colour);
    void buildFontMenu(QMenu *menu);
    void startPauseProgram();
    void buildContextMenu();
    QAction *checkable(const QString &text, bool checked, const char *slot, QObject *receiver = nullptr);
    int renderOptions() const;

    // Destroyed in reverse order: samples, timer, training store, pause
    // program, relay card (all relays off), transport (shut-down packet).
    TavixNetIo m_transport;
    RelaisCard m_relais;
    QuonProcess m_pauseProgram;
    TrainingsZeitenStore m_trainingStore;
    QTimer m_trainingTimer;
    QList<int> m_average;

    TavixProtocol *m_protocol = nullptr;
    NetStore *m_store = nullptr;
    WertungViewer *m_viewer = nullptr;
    Rangliste *m_ranking = nullptr;
    TrainingsAnzeigeWidget *m_trainingView = nullptr;
    TavixClock *m_clock = nullptr;
    QWidget *m_central = nullptr;
    QMenu *m_contextMenu = nullptr;
    QMenu *m_styleMenu = nullptr;
    QMenu *m_logoMenu = nullptr;
    QAction *m_incAction = nullptr;
    QAction *m_progressAction = nullptr;
    QAction *m_countDownAction = nullptr;
    QAction *m_graphicalAction = nullptr;
    QAction *m_deltaAction = nullptr;
    QAction *m_relaisAction = nullptr;
    QAction *m_pauseAction = nullptr;
    int m_logoType = 0;
    bool m_relaisActive = false;
    bool m_wasFullScreen = false;
    qint64 m_lastSecond = 0;
    bool m_lastFirstHalf = true;
    bool m_siegerehrung = false;
    bool m_judgedOnly = false;
    bool m_useFactors = false;
    int m_displayDelay = 0;
    bool m_measuring = false;
    bool m_started = false;
    QStringList m_arguments;
};
