/*
 * Connects the network messages with the clock and three screens that share the central widget:
 * the scoring viewer, the ranking and the training times. `Pause` switches between the viewer and
 * the other two, `endUebersichtPage` picks what a pause shows next, and `trainingsTimer` watches
 * for training times to begin or end. The constructor builds and connects everything; settings and
 * command line are applied a second later in `startup`. The clock is started through `startDelay`,
 * which can add a measured delay.
 */
#include "anzeigewindow.h"

#include "audiencewindow.h"
#include "builtinicons.h"
#include "connectdialog.h"
#include "netstore.h"
#include "rangliste.h"
#include "tavixclock.h"
#include "tavixprotocol.h"
#include "trainingsanzeigewidget.h"
#include "userprompt.h"
#include "wallclock.h"
#include "wertungviewer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>

AnzeigeWindow::AnzeigeWindow()
    : AudienceMainWindow(QStringLiteral("TavixAnzeige"))
    , m_pauseProgram(this)
{
    m_central = new QWidget(this);
    auto *layout = new QHBoxLayout(m_central);
    layout->setContentsMargins(0, 0, 0, 0);

    setLanguage();
    setWindowIcon(iconById(89));

    // Comes before the widgets are connected to `m_protocol` and the viewer is given `m_store`.
    openNetwork();

    m_viewer = new WertungViewer(m_central);
    layout->addWidget(m_viewer);
    m_clock = m_viewer->clock();
    // The clock belongs to the viewer and may be missing; the messages that concern it are then
    // left unconnected.
    if (m_clock) {
        connect(m_protocol, &TavixProtocol::stopClockReceived, m_clock, &TavixClock::stop);
        connect(m_protocol, &TavixProtocol::resetClockReceived, m_clock, &TavixClock::resetClock);
        connect(m_clock, &TavixClock::stopped, this, &AnzeigeWindow::UhrStopped);
        // Start messages take the way through `startDelay` instead of going to the clock directly,
        // so that the display delay can be added.
        connect(m_protocol, &TavixProtocol::startClockReceived, this, &AnzeigeWindow::startDelay);
    }
    connect(m_protocol, &TavixProtocol::NextStarterReceived, m_viewer, &WertungViewer::NextStarter);
    connect(m_protocol, &TavixProtocol::AnzeigeWertungReceived, m_viewer, &WertungViewer::AnzeigeWertung);
    connect(m_protocol, &TavixProtocol::AmpelReceived, m_viewer, &WertungViewer::Ampel);
    connect(m_protocol, &TavixProtocol::PlatzReceived, m_viewer, &WertungViewer::Platz);
    connect(m_protocol, &TavixProtocol::RecordReceived, m_viewer, &WertungViewer::displayRecord);
    connect(m_protocol, &TavixProtocol::PauseReceived, this, &AnzeigeWindow::Pause);
    connect(m_protocol, &TavixProtocol::SiegerehrungReceived, this, &AnzeigeWindow::SiegerehrungReceived);
    m_viewer->setNetStore(m_store);

    m_ranking = new Rangliste(m_central);
    m_ranking->hide();
    layout->addWidget(m_ranking);
    // Each time the ranking has run through its page, the next content is chosen, which keeps the
    // pause display going round.
    connect(m_ranking, &Rangliste::endPage, this, &AnzeigeWindow::endUebersichtPage);

    // The signal has one argument more than the slot, the sender's address, which Qt drops.
    // Signatures given as text are compared only at run time, so a mismatch shows up as a warning
    // there and not when compiling.
    connect(m_protocol, SIGNAL(TrainingsZeitenReceived(time_t, int, TrainingsData, TavixAddress)), &m_trainingStore,
            SLOT(setData(time_t, int, const TrainingsData &)));
    m_trainingView = new TrainingsAnzeigeWidget(&m_trainingStore, m_central, 1);
    m_trainingView->hide();
    layout->addWidget(m_trainingView);
    setCentralWidget(m_central);

    buildContextMenu();
    menuBar()->hide();

    connect(&m_pauseProgram, &QuonProcess::finished, this, &AnzeigeWindow::processFinished);

    move(50, 50);
    resize(640, 480);
    // The window stays translucent until `startup` takes both attributes back.
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, true);

    ApplicationWindow::languageChanged();
    // Runs only once the event loop has been going, when the window is already on the screen.
    QTimer::singleShot(1000, this, &AnzeigeWindow::startup);
    appConnectionChanged();
    connect(&m_trainingTimer, &QTimer::timeout, this, &AnzeigeWindow::trainingsTimer);
    // The timer ticks every 100 ms, but `trainingsTimer` does its work only when `nextHalfSecond`
    // lets it through.
    m_trainingTimer.start(100);
}

AnzeigeWindow::~AnzeigeWindow()
{
    m_trainingTimer.stop();
    // The menu was created without a parent, so nothing else deletes it.
    delete m_contextMenu;
    m_contextMenu = nullptr;
    // The viewer has to let go of the store before the network is closed.
    m_viewer->setNetStore(nullptr);
    closeNetwork();
}

QList<WertungViewer *> AnzeigeWindow::viewers() const
{
    return {m_viewer};
}

void AnzeigeWindow::buildContextMenu()
{
    m_contextMenu = new QMenu;

    addScreenEntries();
    QMenu *style = addStyleMenu(false);
    QAction *transparent = style->addAction(tr("Transparenz"));
    transparent->setCheckable(true);
    connect(transparent, &QAction::toggled, this, &AnzeigeWindow::transparency);

    addLogoMenu();
    addViewOptionEntries(false);
    checkable(m_contextMenu, tr("Rangliste nur gewertet"), false, SLOT(toggleJudgedOnly(bool)));
    // This action and the next are kept because their slots set the tick to what really took
    // effect, which may differ from what was clicked.
    m_pauseAction = checkable(m_contextMenu, tr("Pausen Programm"), false, SLOT(pauseProgramm(bool)));
    m_relaisAction = checkable(m_contextMenu, tr("Relaiskarte"), false, SLOT(relaisCard(bool)));
    m_contextMenu->addSeparator();

    addFrameEntries(menuText(901), tr("über Anzeige"), true);
}

void AnzeigeWindow::contextMenuEvent(QContextMenuEvent *event)
{
    m_contextMenu->exec(event->globalPos());
    event->accept();
}

int AnzeigeWindow::ownArea() const
{
    return m_transport.ownAddress().area;
}

void AnzeigeWindow::languageChanged()
{
    ApplicationWindow::languageChanged();
}

void AnzeigeWindow::about()
{
    showAbout(tr("Netzwerk Version:<b> %1</b> <br><br>Dieses Programm ist das <b>Anzeige-Modul</b> für die offene "
                 "elektronische Wertung im Kunstradsport.")
                  .arg(TavixNetIo::getProtocolVersion()));
}

void AnzeigeWindow::Warning(QString warning)
{
    showRichMessage(QString(), warning, PromptRequest::Warning);
}

void AnzeigeWindow::Verbinden()
{
    auto *dialog = new ConnectDialog(this, AppAnzeige, &m_transport);
    if (dialog->exec() == QDialog::Accepted) {
        qDebug("connection changed!!!!!!!!");
        // The dialog may have changed the area, and the training view keeps its own copy of it.
        m_trainingView->setFlaeche(ownArea());
    }
    delete dialog;
}

// --- start-up and options ---

void AnzeigeWindow::startup()
{
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAttribute(Qt::WA_TranslucentBackground, false);
    QSettings settings;
    const QString font = settings.value(QStringLiteral("Font")).toString();
    // The setting may hold a full font description; only the family before the first comma is
    // used, so "Sans,12" gives "Sans".
    if (!font.isEmpty())
        QApplication::setFont(QFont(font.section(QLatin1Char(','), 0, 0)));
    // A missing setting yields an invalid colour, which the setters ignore, so the palette stays
    // as it was.
    setForegroundColor(settings.value(QStringLiteral("FgColor")).value<QColor>());
    setBackgroundColor(settings.value(QStringLiteral("BgColor")).value<QColor>());
    const bool firstStart = restoreViewOptions();

    applyScreenArguments();
    const QStringList &args = m_arguments;
    QString value;
    // Sets the first value of the display delay in seconds. Text that is no number gives 0, which
    // switches the delay off.
    if (AudienceWindow::argumentValue(args, QStringLiteral("--onlineDelay="), &value))
        m_displayDelay = value.toInt();
    if (AudienceWindow::argumentValue(args, QStringLiteral("--id="), &value)) {
        const int area = value.toInt();
        // When the address is accepted, start-up ends here and `finishStartup` is skipped; when it
        // is refused, start-up goes on as if no area had been given.
        if (m_transport.changeAddress(AppAnzeige, uchar(area), 0)) {
            m_trainingView->setFlaeche(area);
            m_started = true;
            return;
        }
    }
    finishStartup(firstStart);
}

void AnzeigeWindow::setCountDown(bool down)
{
    setViewOption("CountDown", down, &WertungViewer::setCountDown);
}

void AnzeigeWindow::setShowProgress(bool show)
{
    setViewOption("ProgressBar", show, &WertungViewer::showProgress);
}

void AnzeigeWindow::useErwirtschaftet(bool on)
{
    setViewOption("IncEvaluation", on, &WertungViewer::useErwirtschaftet);
}

void AnzeigeWindow::showDelta(bool on)
{
    setViewOption("showDelta", on, &WertungViewer::showDelta);
}

void AnzeigeWindow::useGraphicalRanglist(bool on)
{
    setViewOption("GraphicalRanglist", on, &WertungViewer::useGraphicalRanglist);
}

void AnzeigeWindow::toggleJudgedOnly(bool on)
{
    // Only the flag changes; nothing is redrawn here.
    m_judgedOnly = on;
}

void AnzeigeWindow::useFactors(bool on)
{
    setFactors(on);
}

void AnzeigeWindow::selectFont(QAction *action)
{
    if (!action)
        return;
    QApplication::setFont(QFont(action->text()));
    // Stored under the key that `startup` reads, so the choice lasts beyond this run.
    QSettings().setValue(QStringLiteral("Font"), action->text());
}

void AnzeigeWindow::selectForeground()
{
    chooseForeground();
}

void AnzeigeWindow::selectBackground()
{
    chooseBackground();
}

void AnzeigeWindow::setForegroundColor(const QColor &colour)
{
    if (!colour.isValid())
        return;
    QPalette pal = palette();
    // The disabled group is left out, so disabled widgets keep their own text colour.
    for (QPalette::ColorGroup group : {QPalette::Inactive, QPalette::Active}) {
        pal.setBrush(group, foregroundRole(), QBrush(colour));
        pal.setBrush(group, QPalette::Text, QBrush(colour));
    }
    setPalette(pal);
}

void AnzeigeWindow::setBackgroundColor(const QColor &colour)
{
    if (!colour.isValid())
        return;
    QPalette pal = palette();
    // Without a colour group the brush applies to all of them, unlike in `setForegroundColor`.
    pal.setBrush(backgroundRole(), QBrush(colour));
    pal.setBrush(QPalette::Base, QBrush(colour));
    setPalette(pal);
}

void AnzeigeWindow::changeAmpelFgColor(QAction *action)
{
    chooseLightColour(action);
}

void AnzeigeWindow::transparency(bool on)
{
    setAttribute(Qt::WA_NoSystemBackground, on);
    setAttribute(Qt::WA_TranslucentBackground, on);
    if (window()) {
        if (on)
            setWindowFlags(Qt::FramelessWindowHint);
        else
            setWindowFlags(windowFlags() & ~Qt::FramelessWindowHint);
    }
    // Changing the window flags hides a window in Qt, so it has to be shown again.
    show();
}

void AnzeigeWindow::selectLogo(QAction *action)
{
    if (!action)
        return;
    const int kind = action->data().toInt();
    // Without a store there is no starter list to hand over; the choice is then only remembered in
    // `m_logoType`.
    if (m_store) {
        ACStartResultlist list;
        m_store->getStarterList(list, 0);
        m_viewer->setLogoType(WertungViewer::LogoType(kind), list);
    }
    m_logoType = kind;
}

void AnzeigeWindow::appConnectionChanged()
{
    // Only the type of the own address is replaced, so the chief looked for is the one on the same
    // area. The viewer's results are enabled only if it is present.
    TavixAddress chief = m_transport.ownAddress();
    chief.type = AppChief;
    m_viewer->setResultsEnabled(m_transport.isAppPresent(chief));
}

// --- relay card and pause program ---

void AnzeigeWindow::relaisCard(bool on)
{
    if (on) {
        // Scans the serial ports anew; whether a card answered decides about the connections and
        // the tick below.
        m_relaisActive = m_relais.setup();
    } else {
        m_relaisActive = false;
        m_relais.resetPort();
    }
    if (m_relaisActive) {
        // Unique connections matter because the card can be switched on repeatedly; a second
        // connection would send every command twice.
        connect(m_clock, &TavixClock::started, &m_relais, &RelaisCard::start, Qt::UniqueConnection);
        connect(m_clock, &TavixClock::minute, &m_relais, &RelaisCard::minute, Qt::UniqueConnection);
        connect(m_clock, &TavixClock::Achtung, &m_relais, &RelaisCard::Achtung, Qt::UniqueConnection);
        connect(m_protocol, &TavixProtocol::resetClockReceived, &m_relais, &RelaisCard::resetPort,
                Qt::UniqueConnection);
    } else {
        // Also reached when the scan found no card, so connections from an earlier success do not
        // remain.
        disconnect(m_clock, &TavixClock::started, &m_relais, &RelaisCard::start);
        disconnect(m_clock, &TavixClock::minute, &m_relais, &RelaisCard::minute);
        disconnect(m_clock, &TavixClock::Achtung, &m_relais, &RelaisCard::Achtung);
        disconnect(m_protocol, &TavixProtocol::resetClockReceived, &m_relais, &RelaisCard::resetPort);
    }
    // Takes the tick back if no card was found.
    m_relaisAction->setChecked(m_relaisActive);
}

void AnzeigeWindow::pauseProgramm(bool on)
{
    // Switching off needs no work here: `startPauseProgram` reads the tick itself when a pause
    // begins.
    if (!on)
        return;
    // Noted before the dialog opens, since `processFinished` uses it whenever the program ends,
    // however it was started.
    m_wasFullScreen = isFullScreen();
    m_pauseAction->setChecked(m_pauseProgram.configure());
}

void AnzeigeWindow::startPauseProgram()
{
    m_wasFullScreen = isFullScreen();
    // The window is hidden only after a successful start; otherwise it stays and shows the
    // ranking.
    if (m_pauseAction->isChecked() && m_pauseProgram.start())
        hide();
}

void AnzeigeWindow::processFinished()
{
    show();
    // The flag is added to the current state, so other state bits are kept.
    if (m_wasFullScreen)
        setWindowState(windowState() | Qt::WindowFullScreen);
}

// --- screens ---

void AnzeigeWindow::Pause(bool on)
{
    const QSize inner = m_central->size();
    if (!on) {
        // The pause program ends before the viewer returns.
        m_pauseProgram.stop();
        m_ranking->hide();
        m_trainingView->hide();
        m_viewer->show();
        m_viewer->resize(inner);
        return;
    }
    // The viewer must be hidden first: `endUebersichtPage`, called at the end, does nothing while
    // it is showing.
    m_viewer->hide();
    m_trainingView->hide();
    m_ranking->show();
    m_ranking->resize(inner);
    startPauseProgram();
    endUebersichtPage();
}

// Chooses the content of a pause in a fixed order: a running award ceremony, then training times,
// then the next result list. If that list is empty, the starters of the area are shown, and
// without starters a notice.
void AnzeigeWindow::endUebersichtPage()
{
    if (!m_viewer->isHidden())
        return;
    if (m_siegerehrung) {
        // The ceremony's list stays as `SiegerehrungReceived` set it and only starts again from
        // the top.
        m_ranking->moveToTop();
        return;
    }
    const int area = ownArea();
    if (m_trainingStore.isTrainingTime(area)) {
        if (m_trainingView->isHidden()) {
            m_ranking->hide();
            m_trainingView->show();
            // Fills the view at once; from here on `trainingsTimer` keeps it up to date.
            m_trainingView->updateTime(time_t(WallClock::now()), true);
        }
        return;
    }
    if (m_ranking->isHidden()) {
        m_trainingView->hide();
        m_ranking->show();
    }
    QString title;
    ACStartResultlist list;
    const bool complete = nextResults(title, list, area);
    // Category names come from the network: they are shown as text.
    title = title.toHtmlEscaped();
    // This title is built from the area number alone, so it can replace the escaped one as it is.
    if (list.entries.isEmpty()) {
        m_store->getStarterList(list, area);
        title = tr("Fläche %1").arg(area);
        if (list.entries.isEmpty()) {
            m_ranking->setContent(tr("Mitteilung"), tr("Zur Zeit stehen noch keine Daten zur Verfügung"));
            return;
        }
    }
    QString html;
    list.toHtml(html, complete ? 0 : 2, renderOptions());
    m_ranking->setContent(title, html);
}

void AnzeigeWindow::trainingsTimer()
{
    qint64 now = 0;
    bool firstHalf = false;
    // While the viewer is showing there is nothing to do, and `nextHalfSecond` is then not even
    // asked.
    if (!m_viewer->isHidden() || !nextHalfSecond(now, firstHalf))
        return;
    if (m_trainingStore.isTrainingTime(ownArea())) {
        // Training time has begun during a pause: the view changes once and the pause program is
        // stopped. Later ticks only update the time.
        if (m_trainingView->isHidden()) {
            m_ranking->hide();
            m_trainingView->show();
            m_pauseProgram.stop();
        }
        m_trainingView->updateTime(time_t(now), firstHalf);
    } else if (!m_trainingView->isHidden()) {
        // Training time is over: back to the ranking, which also starts the pause program again if
        // it is ticked.
        Pause(true);
        qDebug("Pause activated");
    }
}

void AnzeigeWindow::SiegerehrungReceived(int combinedDiszi, int limit)
{
    qDebug("SiegerehrungReceived: 0x%02X limit=%d", combinedDiszi, limit);
    if (combinedDiszi == 0) {
        // Ends the ceremony without touching the screen; the list stays until the ranking reaches
        // its next page end.
        m_siegerehrung = false;
        return;
    }
    // Only the first message of a ceremony switches the screen. Further ones just replace the
    // list, so the pause program is not started again.
    if (!m_siegerehrung)
        Pause(true);
    m_siegerehrung = true;
    QString title;
    ACStartResultlist list;
    m_store->getResultList(title, list, combinedDiszi, 0, true);
    // Places are calculated after the unranked starters are removed and before the list is cut,
    // because the cut goes by place. With limit 3 and places 1, 2, 3, 3, 4, four starters remain;
    // a limit of 0 keeps them all.
    ACStartResultlist ranked = list.rankedOnly();
    ranked.calcRanking();
    // The best places stay: starters tied on the last place shown are all shown.
    if (limit > 0)
        ranked = ranked.placesUpTo(limit);
    QString html;
    ranked.toHtml(html, 0, renderOptions());
    m_ranking->setContent(title.toHtmlEscaped(), html);
}

// --- display delay ---

void AnzeigeWindow::startDelay(int time, TavixAddress sender)
{
    // The timekeeper's start counts only while a delay is in use. A start at 0 opens a
    // measurement, which ends in the sample taken below when another sender's start follows.
    if (sender.type == AppTimekeeper) {
        if (m_displayDelay == 0 || !m_clock)
            return;
        m_measuring = time == 0;
        m_clock->start(time);
        return;
    }
    if (!m_clock)
        return;
    if (m_displayDelay == 0) {
        m_clock->start(time);
        return;
    }
    // No measurement is open, or the clock does not start from 0: the delay is simply added, so
    // time 0 with a delay of 5 starts the clock at 5.
    if (time != 0 || !m_measuring) {
        m_measuring = false;
        m_clock->start(time + m_displayDelay);
        return;
    }
    // The clock has been running since the timekeeper's start, so its reading shows how much later
    // this message came. It is not started again.
    const int sample = m_clock->seconds() + 1;
    qDebug("elapsed: %d", sample);
    m_average.append(sample);
    // Keeps the last five samples, so the delay follows a change in the connection.
    if (m_average.size() > 5)
        m_average.removeFirst();
    // The present delay counts as one more sample, which dampens jumps.
    int sum = m_displayDelay;
    for (int i = 0; i < m_average.size(); ++i) {
        sum += m_average.at(i);
        qDebug("m_average[%d] = %d", i, m_average.at(i));
    }
    const int n = m_average.size() + 1;
    // Adding half of n rounds to the nearest whole number. With a delay of 4, a sample of 6 gives
    // (10 + 1) / 2 = 5; a following 7 gives (18 + 1) / 3 = 6.
    const int delay = (sum + n / 2) / n;
    qDebug("m_displayDelay: %d --> %d", m_displayDelay, delay);
    m_displayDelay = delay;
}

void AnzeigeWindow::UhrStopped()
{
    qDebug("AnzeigeWindow::UhrStopped()");
    // Without this, the next start at 0 from another sender would be taken as a sample of the
    // stopped clock instead of starting it.
    m_measuring = false;
}
