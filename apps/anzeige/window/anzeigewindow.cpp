#include "anzeigewindow.h"

#include "audiencewindow.h"
#include "builtinicons.h"
#include "connectdialog.h"
#include "netstore.h"
#include "quonaction.h"
#include "rangliste.h"
#include "tavixclock.h"
#include "tavixprotocol.h"
#include "trainingsanzeigewidget.h"
#include "userprompt.h"
#include "wallclock.h"
#include "wertungviewer.h"

#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QContextMenuEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QSettings>

AnzeigeWindow::AnzeigeWindow()
    : ApplicationWindow(QStringLiteral("TavixAnzeige"), QStringLiteral("4.3.5"), "TavixHelp.html", true)
    , m_transport(0, 0, 0)
    , m_pauseProgram(this)
    , m_arguments(QCoreApplication::arguments())
{
    m_central = new QWidget(this);
    auto *layout = new QHBoxLayout(m_central);
    layout->setContentsMargins(0, 0, 0, 0);

    setLanguage();
    setWindowIcon(iconById(89));

    connect(&m_transport, &TavixNetIo::Warning, this, &AnzeigeWindow::Warning);
    connect(&m_transport, &TavixNetIo::appLost, this, &AnzeigeWindow::appConnectionChanged);
    connect(&m_transport, &TavixNetIo::newApp, this, &AnzeigeWindow::appConnectionChanged);

    m_protocol = new TavixProtocol(&m_transport);
    m_store = new NetStore(m_protocol);
    m_store->setReglementDB(&reglement);

    m_viewer = new WertungViewer(m_central);
    layout->addWidget(m_viewer);
    m_clock = m_viewer->clock();
    if (m_clock) {
        connect(m_protocol, &TavixProtocol::stopClockReceived, m_clock, &TavixClock::stop);
        connect(m_protocol, &TavixProtocol::resetClockReceived, m_clock, &TavixClock::resetClock);
        connect(m_clock, &TavixClock::stopped, this, &AnzeigeWindow::UhrStopped);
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
    connect(m_ranking, &Rangliste::endPage, this, &AnzeigeWindow::endUebersichtPage);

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
    setAttribute(Qt::WA_NoSystemBackground, true);
    setAttribute(Qt::WA_TranslucentBackground, true);

    ApplicationWindow::languageChanged();
    QTimer::singleShot(1000, this, &AnzeigeWindow::startup);
    appConnectionChanged();
    connect(&m_trainingTimer, &QTimer::timeout, this, &AnzeigeWindow::trainingsTimer);
    m_trainingTimer.start(100);
}

AnzeigeWindow::~AnzeigeWindow()
{
    m_trainingTimer.stop();
    delete m_contextMenu;
    m_contextMenu = nullptr;
    m_viewer->setNetStore(nullptr);
    delete m_store;
    m_store = nullptr;
    delete m_protocol;
    m_protocol = nullptr;
}

QAction *AnzeigeWindow::checkable(const QString &text, bool checked, const char *slot, QObject *receiver)
{
    QAction *a = m_contextMenu->addAction(text);
    a->setCheckable(true);
    a->setChecked(checked);
    if (slot)
        connect(a, SIGNAL(toggled(bool)), receiver ? receiver : this, slot);
    return a;
}

void AnzeigeWindow::buildContextMenu()
{
    m_contextMenu = new QMenu;

    auto *full = new QuonAction(iconById(43), menuText(130), m_contextMenu, this, SLOT(toggleFullScreen()),
                                QKeySequence(QStringLiteral("Ctrl+F")), -1);
    addAction(full);
    new QuonAction(menuText(11), m_contextMenu, this, SLOT(Verbinden()), QKeySequence(), 11);

    m_styleMenu = m_contextMenu->addMenu(menuText(103));
    QMenu *fontMenu = m_styleMenu->addMenu(menuText(101));
    buildFontMenu(fontMenu);
    new QuonAction(menuText(104), m_styleMenu, this, SLOT(selectForeground()), QKeySequence(), 104);
    new QuonAction(menuText(105), m_styleMenu, this, SLOT(selectBackground()), QKeySequence(), 105);
    auto *lightGroup = new QActionGroup(this);
    QPixmap green(64, 64);
    green.fill(m_viewer->ampelGruenColor());
    QAction *greenAction = m_styleMenu->addAction(QIcon(green), tr("Schriftfarbe Ampel grün"));
    greenAction->setData(0);
    lightGroup->addAction(greenAction);
    QPixmap red(64, 64);
    red.fill(m_viewer->ampelRotColor());
    QAction *redAction = m_styleMenu->addAction(QIcon(red), tr("Schriftfarbe Ampel rot"));
    redAction->setData(1);
    lightGroup->addAction(redAction);
    connect(lightGroup, &QActionGroup::triggered, this, &AnzeigeWindow::changeAmpelFgColor);
    QAction *transparent = m_styleMenu->addAction(tr("Transparenz"));
    transparent->setCheckable(true);
    connect(transparent, &QAction::toggled, this, &AnzeigeWindow::transparency);

    m_logoMenu = m_contextMenu->addMenu(tr("Logo"));
    auto *logoGroup = new QActionGroup(this);
    logoGroup->setExclusive(true);
    const QStringList logoTexts{tr("ohne"), tr("Nation"), tr("Verband"), tr("Verein")};
    for (int i = 0; i < logoTexts.size(); ++i) {
        QAction *a = m_logoMenu->addAction(logoTexts.at(i));
        a->setCheckable(true);
        a->setData(i);
        a->setChecked(i == 0);
        logoGroup->addAction(a);
    }
    connect(logoGroup, &QActionGroup::triggered, this, &AnzeigeWindow::selectLogo);
    m_contextMenu->addSeparator();

    m_countDownAction = checkable(tr("Uhr absteigend"), false, SLOT(setCountDown(bool)));
    checkable(tr("Wertung"), true, SLOT(allowWertung(bool)), m_viewer);
    m_incAction = checkable(tr("aufsteigende Wertung"), false, SLOT(useErwirtschaftet(bool)));
    checkable(tr("mit Faktoren"), m_useFactors, SLOT(useFactors(bool)));
    m_deltaAction = checkable(tr("mit Differenz"), true, SLOT(showDelta(bool)));
    m_progressAction = checkable(tr("Fortschrittsanzeige"), false, SLOT(setShowProgress(bool)));
    m_graphicalAction = checkable(tr("grafische Rangliste"), false, SLOT(useGraphicalRanglist(bool)));
    m_contextMenu->addSeparator();
    checkable(tr("Rangliste nur gewertet"), false, SLOT(toggleJudgedOnly(bool)));
    m_pauseAction = checkable(tr("Pausen Programm"), false, SLOT(pauseProgramm(bool)));
    m_relaisAction = checkable(tr("Relaiskarte"), false, SLOT(relaisCard(bool)));
    m_contextMenu->addSeparator();

    QAction *language = m_contextMenu->addAction(menuText(110), this, &ApplicationWindow::chooseLang);
    addAction(language);
    QAction *helpEntry = m_contextMenu->addAction(iconById(28), menuText(901), this, &ApplicationWindow::help);
    helpEntry->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(helpEntry);
    QAction *aboutEntry = m_contextMenu->addAction(iconById(89), tr("über Anzeige"), this, &AnzeigeWindow::about);
    aboutEntry->setShortcut(QKeySequence(QStringLiteral("Ctrl+F1")));
    addAction(aboutEntry);
    m_contextMenu->addSeparator();
    QAction *quit = m_contextMenu->addAction(iconById(21), menuText(99), qApp, &QApplication::closeAllWindows);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    addAction(quit);
}

QAction *AnzeigeWindow::entry(const QString &text) const
{
    return AudienceWindow::findEntry(m_contextMenu, text);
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
    showMessage(QString(), warning, PromptRequest::Warning);
}

void AnzeigeWindow::Verbinden()
{
    auto *dialog = new ConnectDialog(this, AppAnzeige, &m_transport);
    if (dialog->exec() == QDialog::Accepted) {
        qDebug("connection changed!!!!!!!!");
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
    if (!font.isEmpty())
        QApplication::setFont(QFont(font.section(QLatin1Char(','), 0, 0)));
    setForegroundColor(settings.value(QStringLiteral("FgColor")).value<QColor>());
    setBackgroundColor(settings.value(QStringLiteral("BgColor")).value<QColor>());
    m_incAction->setChecked(settings.value(QStringLiteral("IncEvaluation"), false).toBool());
    m_progressAction->setChecked(settings.value(QStringLiteral("ProgressBar"), true).toBool());
    m_deltaAction->setChecked(settings.value(QStringLiteral("showDelta"), true).toBool());
    m_graphicalAction->setChecked(settings.value(QStringLiteral("GraphicalRanglist"), true).toBool());
    bool firstStart = false;
    if (!settings.contains(QStringLiteral("CountDown"))) {
        setCountDown(false);
        firstStart = true;
    } else {
        m_countDownAction->setChecked(settings.value(QStringLiteral("CountDown")).toBool());
    }

    // Arguments are UTF-8 here; "--font=" is percent-decoded as UTF-8 as well.
    const QStringList &args = m_arguments;
    if (args.contains(QStringLiteral("--fullscreen")))
        toggleFullScreen();
    AudienceWindow::applyFontArgument(args);
    QString value;
    if (AudienceWindow::argumentValue(args, QStringLiteral("--onlineDelay="), &value))
        m_displayDelay = value.toInt();
    if (AudienceWindow::argumentValue(args, QStringLiteral("--id="), &value)) {
        const int area = value.toInt();
        if (m_transport.changeAddress(AppAnzeige, uchar(area), 0)) {
            m_trainingView->setFlaeche(area);
            m_started = true;
            return;
        }
    }
    if (firstStart) {
        showMessage(tr("Neuigkeiten"),
                    tr("<html>Diese Version beinhaltet folgende neue Darstellugsmöglichkeiten:<ul><li>Uhr "
                       "herunterzählend</li><li>Fortschrittsanzeige rechts</li><li>Punktedifferenz</li><li>grafische "
                       "Rangliste</li></ul>Bis auf die Uhr wurde alle neuen Darstellungen aktiviert"),
                    PromptRequest::Information);
    }
    Verbinden();
    m_started = true;
}

void AnzeigeWindow::setCountDown(bool down)
{
    QSettings().setValue(QStringLiteral("CountDown"), down);
    m_viewer->setCountDown(down);
}

void AnzeigeWindow::setShowProgress(bool show)
{
    QSettings().setValue(QStringLiteral("ProgressBar"), show);
    m_viewer->showProgress(show);
}

void AnzeigeWindow::useErwirtschaftet(bool on)
{
    QSettings().setValue(QStringLiteral("IncEvaluation"), on);
    m_viewer->useErwirtschaftet(on);
}

void AnzeigeWindow::showDelta(bool on)
{
    QSettings().setValue(QStringLiteral("showDelta"), on);
    m_viewer->showDelta(on);
}

void AnzeigeWindow::useGraphicalRanglist(bool on)
{
    QSettings().setValue(QStringLiteral("GraphicalRanglist"), on);
    m_viewer->useGraphicalRanglist(on);
}

void AnzeigeWindow::toggleJudgedOnly(bool on)
{
    m_judgedOnly = on;
}

void AnzeigeWindow::useFactors(bool on)
{
    m_useFactors = on;
    m_viewer->useFaktoren(on);
}

void AnzeigeWindow::selectFont(QAction *action)
{
    if (!action)
        return;
    QApplication::setFont(QFont(action->text()));
    QSettings().setValue(QStringLiteral("Font"), action->text());
}

void AnzeigeWindow::buildFontMenu(QMenu *menu)
{
    AudienceWindow::fillFontMenu(menu, false);
    connect(menu, &QMenu::triggered, this, &AnzeigeWindow::selectFont);
}

void AnzeigeWindow::selectForeground()
{
    setForegroundColor(AudienceWindow::chooseColour(this, QColor(QStringLiteral("black")), QStringLiteral("FgColor")));
}

void AnzeigeWindow::selectBackground()
{
    setBackgroundColor(AudienceWindow::chooseColour(this, QColor(QStringLiteral("white")), QStringLiteral("BgColor")));
}

void AnzeigeWindow::setForegroundColor(const QColor &colour)
{
    if (!colour.isValid())
        return;
    QPalette pal = palette();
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
    pal.setBrush(backgroundRole(), QBrush(colour));
    pal.setBrush(QPalette::Base, QBrush(colour));
    setPalette(pal);
}

void AnzeigeWindow::changeAmpelFgColor(QAction *action)
{
    if (!action)
        return;
    const bool green = action->data().toInt() == 0;
    const QColor current = green ? m_viewer->ampelGruenColor() : m_viewer->ampelRotColor();
    const QColor colour = QColorDialog::getColor(current, this);
    if (!colour.isValid())
        return;
    QPixmap icon(64, 64);
    icon.fill(colour);
    action->setIcon(QIcon(icon));
    if (green)
        m_viewer->setAmpelGruenColor(colour);
    else
        m_viewer->setAmpelRotColor(colour);
    m_viewer->refreshAmpel();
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
    show();
}

void AnzeigeWindow::selectLogo(QAction *action)
{
    if (!action)
        return;
    const int kind = action->data().toInt();
    if (m_store) {
        ACStartResultlist list;
        m_store->getStarterList(list, 0);
        m_viewer->setLogoType(WertungViewer::LogoType(kind), list);
    }
    m_logoType = kind;
}

void AnzeigeWindow::appConnectionChanged()
{
    TavixAddress chief = m_transport.ownAddress();
    chief.type = AppChief;
    m_viewer->setResultsEnabled(m_transport.isAppPresent(chief));
}

// --- relay card and pause program ---

void AnzeigeWindow::relaisCard(bool on)
{
    if (on) {
        m_relaisActive = m_relais.setup();
    } else {
        m_relaisActive = false;
        m_relais.resetPort();
    }
    if (m_relaisActive) {
        connect(m_clock, &TavixClock::started, &m_relais, &RelaisCard::start, Qt::UniqueConnection);
        connect(m_clock, &TavixClock::minute, &m_relais, &RelaisCard::minute, Qt::UniqueConnection);
        connect(m_clock, &TavixClock::Achtung, &m_relais, &RelaisCard::Achtung, Qt::UniqueConnection);
        connect(m_protocol, &TavixProtocol::resetClockReceived, &m_relais, &RelaisCard::resetPort,
                Qt::UniqueConnection);
    } else {
        disconnect(m_clock, &TavixClock::started, &m_relais, &RelaisCard::start);
        disconnect(m_clock, &TavixClock::minute, &m_relais, &RelaisCard::minute);
        disconnect(m_clock, &TavixClock::Achtung, &m_relais, &RelaisCard::Achtung);
        disconnect(m_protocol, &TavixProtocol::resetClockReceived, &m_relais, &RelaisCard::resetPort);
    }
    m_relaisAction->setChecked(m_relaisActive);
}

void AnzeigeWindow::pauseProgramm(bool on)
{
    if (!on)
        return;
    m_wasFullScreen = isFullScreen();
    m_pauseAction->setChecked(m_pauseProgram.configure());
}

void AnzeigeWindow::startPauseProgram()
{
    m_wasFullScreen = isFullScreen();
    if (m_pauseAction->isChecked() && m_pauseProgram.start())
        hide();
}

void AnzeigeWindow::processFinished()
{
    show();
    if (m_wasFullScreen)
        setWindowState(windowState() | Qt::WindowFullScreen);
}

// --- screens ---

int AnzeigeWindow::renderOptions() const
{
    return m_logoType == 1 ? 2050 : 2;
}

void AnzeigeWindow::Pause(bool on)
{
    const QSize inner = m_central->size();
    if (!on) {
        m_pauseProgram.stop();
        m_ranking->hide();
        m_trainingView->hide();
        m_viewer->show();
        m_viewer->resize(inner);
        return;
    }
    m_viewer->hide();
    m_trainingView->hide();
    m_ranking->show();
    m_ranking->resize(inner);
    startPauseProgram();
    endUebersichtPage();
}

void AnzeigeWindow::endUebersichtPage()
{
    if (!m_viewer->isHidden())
        return;
    if (m_siegerehrung) {
        m_ranking->moveToTop();
        return;
    }
    const int area = ownArea();
    if (m_trainingStore.isTrainingTime(area)) {
        if (m_trainingView->isHidden()) {
            m_ranking->hide();
            m_trainingView->show();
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
    const bool complete = m_useFactors ? m_store->getResultListWithFactors(title, list, m_judgedOnly)
                                       : m_store->nextResultList(title, list, area, m_judgedOnly);
    // Category names come from the network: they are shown as text.
    title = title.toHtmlEscaped();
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
    if (!m_viewer->isHidden())
        return;
    const qint64 ms = WallClock::nowMs();
    const qint64 now = ms / 1000;
    const bool firstHalf = ms % 1000 <= 499;
    if (now == m_lastSecond && firstHalf == m_lastFirstHalf)
        return;
    m_lastSecond = now;
    m_lastFirstHalf = firstHalf;
    if (m_trainingStore.isTrainingTime(ownArea())) {
        if (m_trainingView->isHidden()) {
            m_ranking->hide();
            m_trainingView->show();
            m_pauseProgram.stop();
        }
        m_trainingView->updateTime(time_t(now), firstHalf);
    } else if (!m_trainingView->isHidden()) {
        Pause(true);
        qDebug("Pause activated");
    }
}

void AnzeigeWindow::SiegerehrungReceived(int combinedDiszi, int limit)
{
    qDebug("SiegerehrungReceived: 0x%02X limit=%d", combinedDiszi, limit);
    if (combinedDiszi == 0) {
        m_siegerehrung = false;
        return;
    }
    if (!m_siegerehrung)
        Pause(true);
    m_siegerehrung = true;
    QString title;
    ACStartResultlist list;
    m_store->getResultList(title, list, combinedDiszi, 0, true);
    ACStartResultlist ranked = list.rankedOnly();
    ranked.calcRanking();
    if (limit > 0 && limit < ranked.entries.size()) {
        while (ranked.entries.size() > limit)
            ranked.entries.removeLast();
    }
    QString html;
    ranked.toHtml(html, 0, renderOptions());
    m_ranking->setContent(title.toHtmlEscaped(), html);
}

// --- display delay ---

void AnzeigeWindow::startDelay(int time, TavixAddress sender)
{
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
    if (time != 0 || !m_measuring) {
        m_measuring = false;
        m_clock->start(time + m_displayDelay);
        return;
    }
    const int sample = m_clock->seconds() + 1;
    qDebug("elapsed: %d", sample);
    m_average.append(sample);
    if (m_average.size() > 5)
        m_average.removeFirst();
    int sum = m_displayDelay;
    for (int i = 0; i < m_average.size(); ++i) {
        sum += m_average.at(i);
        qDebug("m_average[%d] = %d", i, m_average.at(i));
    }
    const int n = m_average.size() + 1;
    const int delay = (sum + n / 2) / n;
    qDebug("m_displayDelay: %d --> %d", m_displayDelay, delay);
    m_displayDelay = delay;
}

void AnzeigeWindow::UhrStopped()
{
    qDebug("AnzeigeWindow::UhrStopped()");
    m_measuring = false;
}
