/*
 * Shows the state of several competition areas in four panes arranged by nested splitters. Each
 * pane holds a viewer for one area, a ranking list and a training view, of which one is shown at a
 * time. Protocol signals that name an area are kept in that area's m_areas record as far as needed
 * and passed to the panes showing it, so a pane switched later can be filled from the record. The
 * menu slots for contents act on m_currentPane, which has to be set first. The constructor puts
 * placeholders in place, and startup() brings in the saved layout about a second later.
 */
#include "infoterm.h"

#include "acstartresultlist.h"
#include "audiencewindow.h"
#include "builtinicons.h"
#include "connectdialog.h"
#include "ifmanager.h"
#include "jsonsender.h"
#include "liveticker.h"
#include "monotonicclock.h"
#include "netstore.h"
#include "rangliste.h"
#include "slideraction.h"
#include "tavixclock.h"
#include "tavixprotocol.h"
#include "textroutines.h"
#include "trainingsanzeigewidget.h"
#include "userprompt.h"
#include "wallclock.h"
#include "wertungviewer.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSplitter>
#include <QUrl>

namespace {
QString contentKey(int pane)
{
    return QStringLiteral("windowContent_%1").arg(pane);
}

// Content codes as stored in the settings: 10 plus the zero-based area, or 20 plus the result
// choice. The defaults thus put areas 1 to 3 in the first three panes and the results of all areas
// in the fourth.
const int defaultContent[InfoTerm::PaneCount] = {10, 11, 12, 20};
} // namespace

InfoTerm::InfoTerm()
    : AudienceMainWindow(QStringLiteral("TavixInfoTerm"))
{
    m_lastSecond = -1;
    m_lastFirstHalf = false;
    m_judgedOnly = true;
    setLanguage();
    setWindowIcon(iconById(89));
    QApplication::setWindowIcon(iconById(89));

    // This has to come first: m_store and m_protocol are handed to the ticker, the JSON sender and
    // the panes below.
    openNetwork();
    m_ticker = new LiveTicker(m_store);
    m_tickerStart = MonotonicClock::nowMs();
    m_json = new JsonSender(m_protocol);

    setAutoFillBackground(true);
    QPalette own = palette();
    own.setColor(backgroundRole(), QColor(QStringLiteral("darkgray")));
    setPalette(own);

    m_mainSplitter = new QSplitter(Qt::Horizontal, this);
    m_leftSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    createPane(m_leftSplitter, 0);
    createPane(m_leftSplitter, 1);
    m_rightSplitter = new QSplitter(Qt::Vertical, m_mainSplitter);
    createPane(m_rightSplitter, 2);
    createPane(m_rightSplitter, 3);
    setCentralWidget(m_mainSplitter);

    restoreSettings();
    menuBar()->hide();
    // The menus are connected to m_ticker and m_json, so both must exist by now.
    buildMenus();
    ApplicationWindow::languageChanged();

    connect(m_protocol, &TavixProtocol::AmpelReceived, this, &InfoTerm::Ampel);
    connect(m_protocol, &TavixProtocol::startClockReceived, this, &InfoTerm::start);
    connect(m_protocol, &TavixProtocol::stopClockReceived, this, &InfoTerm::stop);
    connect(m_protocol, &TavixProtocol::resetClockReceived, this, &InfoTerm::resetClock);
    connect(m_protocol, &TavixProtocol::NextStarterReceived, this, &InfoTerm::NextStarter);
    connect(m_protocol, &TavixProtocol::AnzeigeWertungReceived, this, &InfoTerm::AnzeigeWertung);
    connect(m_protocol, &TavixProtocol::PlatzReceived, this, &InfoTerm::PlatzReceived);
    connect(m_protocol, &TavixProtocol::PauseReceived, this, &InfoTerm::Pause);
    connect(m_protocol, &TavixProtocol::RecordReceived, this, &InfoTerm::RecordReceived);
    connect(m_protocol, &TavixProtocol::WettkampfReceived, m_ticker, &LiveTicker::setWettkampf);
    connect(m_ticker, &LiveTicker::sendTextMessage, m_protocol,
            qOverload<NetTextMessage, TavixAddress>(&TavixProtocol::sendTextMessage));
    connect(m_ticker, &LiveTicker::connected, this, &InfoTerm::tickerConnected);
    // Resolved by name at run time, so a changed signature on either side gives a warning when the
    // program runs and no compile error. The slot takes the first three arguments and drops the
    // sender's address.
    connect(m_protocol, SIGNAL(TrainingsZeitenReceived(time_t, int, TrainingsData, TavixAddress)), &m_trainingStore,
            SLOT(setData(time_t, int, const TrainingsData &)));
    connect(m_store, &NetStore::disziFinished, m_ticker, &LiveTicker::disziFinished);
    connect(&m_trainingTimer, &QTimer::timeout, this, &InfoTerm::trainingsTimer);
    move(50, 50);
    resize(800, 600);

    // Fires from the event loop; until then the panes show the placeholders set by
    // restoreSettings().
    QTimer::singleShot(1000, this, &InfoTerm::startup);
    m_trainingTimer.start(100);
}

// The order matters: the timer stops before anything it touches goes away, and whatever was given
// m_store or m_protocol is deleted or detached before closeNetwork(). The viewers are child
// widgets and outlive this body, so they have to let go of the store here. The context menu has no
// parent and is deleted by hand.
InfoTerm::~InfoTerm()
{
    m_trainingTimer.stop();
    delete m_contextMenu;
    m_contextMenu = nullptr;
    for (Pane &p : m_panes)
        p.viewer->setNetStore(nullptr);
    delete m_ticker;
    m_ticker = nullptr;
    delete m_json;
    m_json = nullptr;
    closeNetwork();
}

QList<WertungViewer *> InfoTerm::viewers() const
{
    QList<WertungViewer *> list;
    for (const Pane &p : m_panes)
        list << p.viewer;
    return list;
}

// The splitter sees just the container; its three views share one layout, and the pane changes its
// content by hiding two of them. m_store must be set before the call, as the viewer receives it
// here.
void InfoTerm::createPane(QSplitter *splitter, int index)
{
    Pane &p = m_panes[index];
    p.container = new QWidget(splitter);
    splitter->addWidget(p.container);
    auto *layout = new QHBoxLayout(p.container);
    layout->setContentsMargins(0, 0, 0, 0);
    p.viewer = new WertungViewer(p.container);
    p.viewer->setNetStore(m_store);
    layout->addWidget(p.viewer);
    p.ranking = new Rangliste(p.container);
    connect(p.ranking, &Rangliste::endPage, this, &InfoTerm::endUebersichtPage);
    layout->addWidget(p.ranking);
    p.training = new TrainingsAnzeigeWidget(&m_trainingStore, p.container, 1);
    layout->addWidget(p.training);
    p.choice = 0;
    // A plain child widget paints no background of its own; without this the window's dark grey
    // would show through. The colour setters later change the same palette.
    p.container->setAutoFillBackground(true);
    QPalette pal = p.container->palette();
    pal.setColor(p.container->backgroundRole(), QColor(QStringLiteral("white")));
    p.container->setPalette(pal);
}

// Puts each area into its start state; the saved settings are read later, in startup(). Area 2,
// for example, gets start number 200 and its own area name as starter until a real one is
// announced.
void InfoTerm::restoreSettings()
{
    for (int n = 1; n <= AreaCount; ++n) {
        InfoTermArea &a = m_areas[n - 1];
        a = InfoTermArea();
        a.ampel = true;
        a.starter.startNumber = uint16_t(n * 100);
        copyToBuffer(a.starter.name, tr("Fläche") + QStringLiteral(" %1").arg(n), int(sizeof a.starter.name));
        copyToBuffer(a.starter.category, QStringLiteral("Kunstrad- / Einradsport"), int(sizeof a.starter.category));
        // showAreaInPane() works on m_currentPane, so the pane is chosen before each call. A pane
        // number past the last one is ignored there.
        m_currentPane = n - 1;
        showAreaInPane(n - 1);
    }
    m_currentPane = 3;
    showAreaInPane(0);
    for (InfoTermArea &a : m_areas)
        a.pause = false;
}

void InfoTerm::buildMenus()
{
    m_contextMenu = new QMenu;
    QMenu *content = m_contextMenu->addMenu(tr("Inhalt"));

    QMenu *areas = content->addMenu(tr("Anzeige"));
    auto *areaGroup = new QActionGroup(this);
    areaGroup->setExclusive(true);
    for (int i = 0; i < AreaCount; ++i) {
        QAction *a = checkable(areas, tr("Fahrfläche") + QStringLiteral(" %1").arg(i + 1), i == 0);
        a->setData(i);
        areaGroup->addAction(a);
    }
    connect(areaGroup, &QActionGroup::triggered, this, &InfoTerm::AuswahlAnzeige);

    QMenu *results = content->addMenu(tr("Ergebnisliste"));
    auto *resultGroup = new QActionGroup(this);
    resultGroup->setExclusive(true);
    // Here 0 stands for all areas and 1 to AreaCount for a single one, whereas the menu above
    // carries zero-based area indices.
    for (int i = 0; i <= AreaCount; ++i) {
        const QString text = i == 0 ? tr("alle Flächen") : tr("Fahrfläche") + QStringLiteral(" %1").arg(i);
        QAction *a = checkable(results, text, i == 0);
        a->setData(i);
        resultGroup->addAction(a);
    }
    connect(resultGroup, &QActionGroup::triggered, this, &InfoTerm::AuswahlErgebnis);
    QAction *judged = checkable(content, tr("nur gewerted"), true);
    connect(judged, &QAction::toggled, this, &InfoTerm::toggleJudgedOnly);

    addScreenEntries();
    QMenu *style = addStyleMenu(true);
    m_transparency = new SliderAction(tr("Transparenz"), style);
    style->addAction(m_transparency);
    connect(m_transparency, &SliderAction::valueChanged, this, &InfoTerm::transparency);

    addLogoMenu();
    addViewOptionEntries(true);

    m_tickerAction = checkable(m_contextMenu, tr("Liveticker"), false);
    // The link runs both ways: the tick switches the ticker, and the ticker reports its state back
    // to the tick through setTickerState(), which keeps this signal from firing again.
    connect(m_tickerAction, &QAction::toggled, m_ticker, &LiveTicker::setActive);
    connect(m_ticker, &LiveTicker::active, this, &InfoTerm::setTickerState);
    QAction *internet = m_contextMenu->addAction(iconById(54), tr("Internet prüfen"), this, &InfoTerm::checkInternet);
    addAction(internet);
    m_jsonAction = checkable(m_contextMenu, tr("JSON fur Livestream"), false);
    connect(m_jsonAction, &QAction::toggled, m_json, &JsonSender::setActive);
    connect(m_json, &JsonSender::active, this, &InfoTerm::setJsonState);
    m_contextMenu->addSeparator();

    addFrameEntries(QStringLiteral("Help"), tr("über Infoterm"), false);
}

// The pane under the pointer becomes the target of the content entries chosen from the menu. It is
// compared in global coordinates, because each container has its own origin. Outside the panes the
// previous target stays.
void InfoTerm::contextMenuEvent(QContextMenuEvent *event)
{
    for (int i = 0; i < PaneCount; ++i) {
        QWidget *c = m_panes[i].container;
        if (c->isVisible() && c->rect().contains(c->mapFromGlobal(event->globalPos()))) {
            m_currentPane = i;
            break;
        }
    }
    m_contextMenu->exec(event->globalPos());
    event->accept();
}

// --- frame ---

void InfoTerm::languageChanged()
{
    ApplicationWindow::languageChanged();
}

void InfoTerm::about()
{
    showAbout(tr("Netzwerk Version:<b> %1</b> <br><br>Dieses Programm ist das <b>Informations-Modul</b> für die "
                 "offene elektronische Wertung im Kunstradsport.")
                  .arg(TavixNetIo::getProtocolVersion()));
}

void InfoTerm::Warning(QString warning)
{
    showRichMessage(QString(), warning, PromptRequest::Warning);
}

void InfoTerm::Verbinden()
{
    ConnectDialog dialog(this, AppInfoTerm, &m_transport);
    if (dialog.exec() == QDialog::Accepted)
        qDebug("connection changed!!!!!!!!");
}

void InfoTerm::checkInternet()
{
    QString html;
    m_transport.interfaceWatcher()->getInternetOverview(&html, 5000);
    showRichMessage(QStringLiteral("Internet"), html, PromptRequest::Information);
}

// --- panes ---

void InfoTerm::showAreaInPane(int a)
{
    // The parameter is a zero-based index, but pane.area holds the one-based number, since 0 there
    // marks a pane without an area. Values out of range leave the pane as it is, which also covers
    // odd numbers from the settings.
    const int p = m_currentPane;
    if (p < 0 || p >= PaneCount || a < 0 || a >= AreaCount)
        return;
    qDebug("Anzeige Flache%d selected for Window %d", a + 1, p);
    Pane &pane = m_panes[p];
    InfoTermArea &r = m_areas[a];
    pane.area = a + 1;
    pane.ranking->hide();
    pane.training->hide();
    pane.training->setFlaeche(a + 1);
    pane.viewer->show();
    pane.viewer->Ampel(r.ampel);
    pane.viewer->NextStarter(&r.starter);
    TavixClock *clock = pane.viewer->clock();
    if (clock) {
        const qint64 e = r.elapsed(WallClock::now());
        // More than 300 seconds end the run: at 420 the record is marked as stopped, and the
        // pane's clock is set to 301 and halted below. A time within the limit is set as it
        // stands, say 45.
        if (e > 300) {
            r.running = false;
            if (r.clock != 0)
                clock->start(301);
        } else if (r.clock != 0) {
            clock->start(int(e));
        }
        // A halted clock was started above just to give it its value; stopping it now freezes that
        // value. A record value of 0 means there is no time to show.
        if (!r.running) {
            clock->stop();
            pane.viewer->Ampel(r.ampel);
            if (r.clock == 0)
                clock->resetClock();
        }
    }
    // Whether results are enabled depends on the pane's area, which has just changed.
    appConnectionChanged();
}

void InfoTerm::showResultsInPane(int c)
{
    const int p = m_currentPane;
    if (p < 0 || p >= PaneCount || c < 0 || c > AreaCount)
        return;
    qDebug("Anzeige Ergebnis selected for Window %d", p);
    Pane &pane = m_panes[p];
    pane.choice = c;
    // With area 0 the pane gets no more messages meant for an area, and trainingsTimer() passes it
    // over; otherwise that timer would bring the viewer back beside the list.
    pane.area = 0;
    pane.viewer->hide();
    pane.training->hide();
    pane.ranking->show();
    pane.ranking->update();
    // A placeholder; the lists themselves are set by endUebersichtPage() on the list's endPage
    // signal.
    pane.ranking->setContent(QStringLiteral("Init"), QString());
}

void InfoTerm::AuswahlAnzeige(QAction *action)
{
    if (!action)
        return;
    const int d = action->data().toInt();
    showAreaInPane(d);
    // Index 2 is stored as 12, and startup() gets it back as 12 % 10. This holds for one-digit
    // indices; 10 would be stored as 20 and read as a result list.
    QSettings().setValue(contentKey(m_currentPane), d + 10);
}

void InfoTerm::AuswahlErgebnis(QAction *action)
{
    if (!action)
        return;
    const int d = action->data().toInt();
    showResultsInPane(d);
    // Choice 3 becomes 23; being above 19, it is read back as a result list.
    QSettings().setValue(contentKey(m_currentPane), d + 20);
}

void InfoTerm::endUebersichtPage()
{
    // The pane is found through sender(), so this works only as a slot called by a list's signal;
    // a plain call finds no pane and returns.
    Pane *pane = nullptr;
    for (Pane &p : m_panes) {
        if (p.ranking == sender())
            pane = &p;
    }
    if (!pane)
        return;
    QString title;
    ACStartResultlist list;
    // The pane's own choice selects the results, so two panes can page through different areas.
    const bool complete = nextResults(title, list, pane->choice);
    if (list.entries.isEmpty()) {
        pane->ranking->setContent(tr("Mitteilung"),
                                  QStringLiteral("<p>") + tr("Zur Zeit stehen noch keine Daten zur Verfügung") +
                                      QStringLiteral("<br>"));
        return;
    }
    QString html;
    list.toHtml(html, complete ? 0 : 2, renderOptions());
    // Category names come from the network: they are shown as text.
    pane->ranking->setContent(title.toHtmlEscaped(), html);
}

void InfoTerm::trainingsTimer()
{
    qint64 now = 0;
    bool firstHalf = false;
    // The timer fires every 100 ms; nextHalfSecond() says which ticks go on and supplies the time
    // and the half for the display.
    if (!nextHalfSecond(now, firstHalf))
        return;
    for (Pane &p : m_panes) {
        if (p.area < 1 || p.area > AreaCount)
            continue;
        // The training view needs both a pause on the area and a training time in the store. As
        // both are tested again at each tick let through, the viewer returns by itself when either
        // ends.
        if (m_areas[p.area - 1].pause && m_trainingStore.isTrainingTime(p.area)) {
            if (!p.training->isVisible()) {
                p.viewer->hide();
                p.training->show();
            }
            p.training->updateTime(time_t(now), firstHalf);
        } else {
            p.training->hide();
            p.viewer->show();
        }
    }
}

// Enables the results of each viewer according to whether the chief application of its area is
// present in the network.
void InfoTerm::appConnectionChanged()
{
    for (Pane &p : m_panes)
        p.viewer->setResultsEnabled(m_transport.isAppPresent(TavixAddress(AppChief, unsigned(p.area), 0)));
}

// --- protocol ---

InfoTermArea *InfoTerm::record(const TavixAddress &from)
{
    // The number comes from the network and is checked here before it indexes m_areas. The callers
    // drop a message for which they get null.
    if (from.area < 1 || from.area > AreaCount)
        return nullptr;
    return &m_areas[from.area - 1];
}

void InfoTerm::Ampel(bool red, TavixAddress from)
{
    InfoTermArea *r = record(from);
    if (!r)
        return;
    r->ampel = red;
    for (Pane &p : m_panes) {
        if (p.area == from.area)
            p.viewer->Ampel(red);
    }
}

void InfoTerm::start(int seconds, TavixAddress from)
{
    InfoTermArea *r = record(from);
    if (!r)
        return;
    // While running, the record holds the moment at which the clock stood at zero: started with 20
    // seconds at time 1000, it holds 980. A pane switched later can thus work out the current time
    // without any ticking here.
    r->clock = WallClock::now() - seconds;
    r->running = true;
    for (Pane &p : m_panes) {
        if (p.area == from.area && p.viewer->clock())
            p.viewer->clock()->start(seconds);
    }
}

void InfoTerm::stop(TavixAddress from)
{
    InfoTermArea *r = record(from);
    if (!r)
        return;
    // Turns the start moment into the seconds run: 980 stopped at 1050 becomes 70. A repeated stop
    // must skip this, or 70 would be taken for a start moment and give 990 at time 1060.
    if (r->running) {
        r->clock = WallClock::now() - r->clock;
        r->running = false;
    }
    for (Pane &p : m_panes) {
        if (p.area == from.area && p.viewer->clock())
            p.viewer->clock()->stop();
    }
}

void InfoTerm::resetClock(TavixAddress from)
{
    InfoTermArea *r = record(from);
    if (!r)
        return;
    // 0 stands for a clock without a time; showAreaInPane() resets the pane's clock on it.
    r->clock = 0;
    r->running = false;
    for (Pane &p : m_panes) {
        if (p.area == from.area && p.viewer->clock())
            p.viewer->clock()->resetClock();
    }
}

void InfoTerm::NextStarter(const NetStarterLong *starter, TavixAddress from)
{
    InfoTermArea *r = record(from);
    if (!r || !starter)
        return;
    r->starter = *starter;
    // Kept apart from the starter because AnzeigeWertung() overwrites givenPoints with the current
    // points, while tickerAll() still needs the value announced here.
    r->given = starter->givenPoints;
    for (Pane &p : m_panes) {
        if (p.area == from.area)
            p.viewer->NextStarter(starter);
    }
    m_ticker->AnzeigeWertung(r);
}

void InfoTerm::AnzeigeWertung(const NetStarter *starter, TavixAddress from)
{
    InfoTermArea *r = record(from);
    if (!r || !starter)
        return;
    // A rating for another start number than the record's brings its number and name along, so the
    // record does not pair new points with the old starter. Other fields, such as the category,
    // stay until NextStarter().
    if (starter->startNumber != r->starter.startNumber) {
        r->starter.startNumber = starter->startNumber;
        // Copies the full size of the target, so the source name must be at least that long. The
        // terminator is set afterwards because a name filling the buffer would have none.
        std::memcpy(r->starter.name, starter->name, sizeof r->starter.name);
        r->starter.name[sizeof r->starter.name - 1] = '\0';
    }
    r->starter.givenPoints = starter->points;
    r->starter.state = starter->state;
    for (Pane &p : m_panes) {
        if (p.area == from.area)
            p.viewer->AnzeigeWertung(starter);
    }
    const qint64 now = MonotonicClock::nowMs();
    // No timer drives the full round; the first rating after the interval does. With 10000 ms, a
    // rating 4 seconds after the last round is sent on its own if its state is above 3, and
    // otherwise not at once.
    if (now - m_tickerStart >= m_tickerInterval) {
        m_tickerStart = now;
        tickerAll();
    } else if (starter->state > 3) {
        m_ticker->AnzeigeWertung(r);
    }
}

void InfoTerm::PlatzReceived(int place, TavixAddress from)
{
    if (!record(from))
        return;
    // The place goes straight to the viewers and is not kept in the record.
    for (Pane &p : m_panes) {
        if (p.area == from.area)
            p.viewer->Platz(place);
    }
}

void InfoTerm::Pause(bool on, TavixAddress from)
{
    InfoTermArea *r = record(from);
    if (!r)
        return;
    // The flag is also read by trainingsTimer(), which may then replace the viewer by the training
    // view.
    r->pause = on;
    qDebug("m_pause[%d]=%d", from.area - 1, on);
    for (Pane &p : m_panes) {
        if (p.area == from.area)
            p.viewer->showPause(on ? from.area : 0);
    }
    m_ticker->AnzeigeWertung(r);
}

void InfoTerm::RecordReceived(int number, QString text)
{
    // A record message names no area, so it goes to the viewers of all panes.
    for (Pane &p : m_panes)
        p.viewer->displayRecord(number, text);
}

void InfoTerm::tickerAll()
{
    for (InfoTermArea &a : m_areas) {
        // Areas whose last announced starter had no points are left out.
        if (a.given > 0)
            m_ticker->AnzeigeWertung(&a);
    }
}

// A new connection gets the current state of the areas at once, without waiting for the next
// rating or the interval.
void InfoTerm::tickerConnected()
{
    tickerAll();
}

void InfoTerm::setTickerState(bool on)
{
    if (!m_tickerAction)
        return;
    // Without the blocker setChecked() would emit toggled and call LiveTicker::setActive() again
    // with the state it has just reported.
    const QSignalBlocker block(m_tickerAction);
    m_tickerAction->setChecked(on);
}

void InfoTerm::setJsonState(bool on)
{
    if (!m_jsonAction)
        return;
    const QSignalBlocker block(m_jsonAction);
    m_jsonAction->setChecked(on);
}

// --- options ---

void InfoTerm::setCountDown(bool down)
{
    setViewOption("CountDown", down, &WertungViewer::setCountDown);
}

void InfoTerm::setShowProgress(bool show)
{
    setViewOption("ProgressBar", show, &WertungViewer::showProgress);
}

void InfoTerm::showDelta(bool on)
{
    setViewOption("showDelta", on, &WertungViewer::showDelta);
}

void InfoTerm::useErwirtschaftet(bool on)
{
    setViewOption("IncEvaluation", on, &WertungViewer::useErwirtschaftet);
}

void InfoTerm::useGraphicalRanglist(bool on)
{
    setViewOption("GraphicalRanglist", on, &WertungViewer::useGraphicalRanglist);
}

void InfoTerm::toggleJudgedOnly(bool on)
{
    m_judgedOnly = on;
}

void InfoTerm::useFactors(bool on)
{
    setFactors(on);
}

void InfoTerm::selectFont(QAction *action)
{
    if (!action)
        return;
    // The text of the menu entry serves as the font family.
    const QFont font(action->text());
    QApplication::setFont(font);
    QSettings().setValue(QStringLiteral("Font"), font);
}

void InfoTerm::selectBackground()
{
    chooseBackground();
}

void InfoTerm::selectForeground()
{
    chooseForeground();
}

void InfoTerm::setBackgroundColor(const QColor &colour)
{
    // A colour that was never saved arrives from startup() as an invalid one; the panes then keep
    // what they have.
    if (!colour.isValid())
        return;
    // The palette is taken from the first pane and given to all of them, so an earlier foreground
    // colour survives. Base is set as well because text and list views paint their background with
    // it.
    QPalette pal = m_panes[0].container->palette();
    pal.setBrush(m_panes[0].container->backgroundRole(), QBrush(colour));
    pal.setBrush(QPalette::Base, QBrush(colour));
    for (Pane &p : m_panes)
        p.container->setPalette(pal);
}

void InfoTerm::setForegroundColor(const QColor &colour)
{
    if (!colour.isValid())
        return;
    QPalette pal = m_panes[0].container->palette();
    pal.setBrush(m_panes[0].container->foregroundRole(), QBrush(colour));
    // Text is the counterpart of Base, used by text and list views in place of the widget's
    // foreground role.
    pal.setBrush(QPalette::Text, QBrush(colour));
    for (Pane &p : m_panes)
        p.container->setPalette(pal);
}

void InfoTerm::changeAmpelFgColor(QAction *action)
{
    chooseLightColour(action);
}

void InfoTerm::transparency(int value)
{
    // The value is a percentage: 30 gives an opacity of 0.7, and anything above 100 stays at 0.
    setWindowOpacity(qBound(0.0, 1.0 - value / 100.0, 1.0));
}

void InfoTerm::selectLogo(QAction *action)
{
    if (!action)
        return;
    m_logoType = action->data().toInt();
    ACStartResultlist all;
    m_store->getStarterList(all, 0);
    const ACStartResultlist none;
    for (int i = 0; i < PaneCount; ++i)
        m_panes[i].viewer->setLogoType(WertungViewer::LogoType(m_logoType), i == 0 ? all : none);
}

void InfoTerm::mainSplit(int, int)
{
    // The signal's position and index are not needed, as saveState() covers the whole splitter.
    QSettings().setValue(QStringLiteral("mainSplitter"), m_mainSplitter->saveState());
}

void InfoTerm::leftSplit(int, int)
{
    QSettings().setValue(QStringLiteral("leftSplitter"), m_leftSplitter->saveState());
}

void InfoTerm::rightSplit(int, int)
{
    QSettings().setValue(QStringLiteral("rightSplitter"), m_rightSplitter->saveState());
}

// --- start-up ---

void InfoTerm::startup()
{
    QSettings settings;
    // On a first run there is no saved state; restoreState() then refuses the empty array and
    // leaves the sizes alone.
    m_mainSplitter->restoreState(settings.value(QStringLiteral("mainSplitter")).toByteArray());
    m_leftSplitter->restoreState(settings.value(QStringLiteral("leftSplitter")).toByteArray());
    m_rightSplitter->restoreState(settings.value(QStringLiteral("rightSplitter")).toByteArray());
    const QString font = settings.value(QStringLiteral("Font")).toString();
    if (!font.isEmpty()) {
        QFont f = QApplication::font();
        // A saved QFont reads back as comma-separated text that begins with the family. Just the
        // family is taken over, so the size stays that of the application font.
        f.setFamily(font.section(QLatin1Char(','), 0, 0));
        QApplication::setFont(f);
    }
    const bool news = restoreViewOptions();
    setForegroundColor(settings.value(QStringLiteral("FgColor")).value<QColor>());
    setBackgroundColor(settings.value(QStringLiteral("BgColor")).value<QColor>());
    for (int p = 0; p < PaneCount; ++p) {
        m_currentPane = p;
        // 12 shows the area with index 2, 23 the results of area 3. Both methods act on
        // m_currentPane, hence the assignment before.
        const int v = settings.value(contentKey(p), defaultContent[p]).toInt();
        if (v > 19)
            showResultsInPane(v % 10);
        else
            showAreaInPane(v % 10);
    }
    // Connected after the restoring above, so no earlier move can overwrite the saved state. The
    // unique connection keeps a second run from doubling the slots.
    connect(m_mainSplitter, &QSplitter::splitterMoved, this, &InfoTerm::mainSplit, Qt::UniqueConnection);
    connect(m_leftSplitter, &QSplitter::splitterMoved, this, &InfoTerm::leftSplit, Qt::UniqueConnection);
    connect(m_rightSplitter, &QSplitter::splitterMoved, this, &InfoTerm::rightSplit, Qt::UniqueConnection);

    applyScreenArguments();
    // The interval is given in seconds and kept in milliseconds: 10 becomes 10000. Text that is no
    // number reads as 0, and then each rating sets off a full round.
    QString value;
    // A given interval counts whether or not the address below is taken.
    if (AudienceWindow::argumentValue(m_arguments, QStringLiteral("--interval="), &value))
        m_tickerInterval = value.toInt() * 1000;
    // If the given id is accepted as the address, the start ends here; a missing or refused id
    // goes on to finishStartup().
    if (AudienceWindow::argumentValue(m_arguments, QStringLiteral("--id="), &value) &&
        m_transport.changeAddress(AppInfoTerm, value.toUInt(), 0)) {
        m_started = true;
        return;
    }
    finishStartup(news);
}
