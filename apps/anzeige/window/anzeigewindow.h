#pragma once

#include "audiencemainwindow.h"
#include "quonprocess.h"
#include "relaiscard.h"
#include "tavixaddress.h"
#include "trainingszeitenstore.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTimer>

class QAction;
class Rangliste;
class TavixClock;
class TrainingsAnzeigeWidget;
class WertungViewer;

// The audience scoreboard of one riding area. It owns the station transport
// and protocol, the network data cache, the training-times store, the relay
// card and the pause program, and stacks three views of which one is shown:
// the judging screen, the ranking view (result pages in the pause and the
// award list) and the training-times view. All commands sit in a context
// menu; the view options are kept in the per-user settings.
class AnzeigeWindow : public AudienceMainWindow
{
    Q_OBJECT

public:
    AnzeigeWindow();
    ~AnzeigeWindow() override;

    // Parts and state, for tests.
    TrainingsZeitenStore &trainingStore() { return m_trainingStore; }
    WertungViewer *viewer() const { return m_viewer; }
    Rangliste *ranking() const { return m_ranking; }
    TrainingsAnzeigeWidget *trainingView() const { return m_trainingView; }
    TavixClock *clock() const { return m_clock; }
    RelaisCard &relais() { return m_relais; }
    QuonProcess &pauseProcess() { return m_pauseProgram; }
    int ownArea() const;
    int displayDelay() const { return m_displayDelay; }
    bool isMeasuring() const { return m_measuring; }
    QList<int> samples() const { return m_average; }
    bool isSiegerehrung() const { return m_siegerehrung; }
    bool isRelaisActive() const { return m_relaisActive; }

public slots:
    void languageChanged() override;
    void about() override;
    void Warning(QString warning) override;
    void Verbinden() override;
    void selectFont(QAction *action);
    void selectBackground();
    void selectForeground();
    void changeAmpelFgColor(QAction *action);
    void selectLogo(QAction *action);
    void Pause(bool on);
    void endUebersichtPage();
    void relaisCard(bool on);
    void appConnectionChanged() override;
    void SiegerehrungReceived(int combinedDiszi, int limit);
    void transparency(bool on);
    void processFinished();
    void pauseProgramm(bool on);
    void trainingsTimer();
    void startup();
    void useErwirtschaftet(bool on);
    void setCountDown(bool down) override;
    void setShowProgress(bool show);
    void showDelta(bool on);
    void useGraphicalRanglist(bool on);
    void toggleJudgedOnly(bool on);
    void useFactors(bool on);
    void startDelay(int time, TavixAddress sender);
    void UhrStopped();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;

    QList<WertungViewer *> viewers() const override;
    void setBackgroundColor(const QColor &colour) override;
    void setForegroundColor(const QColor &colour) override;

private:
    void startPauseProgram();
    void buildContextMenu();

    // Destroyed in reverse order: samples, timer, training store, pause
    // program, relay card (all relays off), and then the frame's transport
    // (shut-down packet).
    RelaisCard m_relais;
    QuonProcess m_pauseProgram;
    TrainingsZeitenStore m_trainingStore;
    QTimer m_trainingTimer;
    QList<int> m_average;

    WertungViewer *m_viewer = nullptr;
    Rangliste *m_ranking = nullptr;
    TrainingsAnzeigeWidget *m_trainingView = nullptr;
    TavixClock *m_clock = nullptr;
    QWidget *m_central = nullptr;
    QAction *m_relaisAction = nullptr;
    QAction *m_pauseAction = nullptr;
    bool m_relaisActive = false;
    bool m_wasFullScreen = false;
    bool m_siegerehrung = false;
    int m_displayDelay = 0;
    bool m_measuring = false;
};
