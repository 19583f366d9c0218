/*
 * Gives audience windows their shared parts: the network connection, the context menu, the stored
 * view options and the polling for new results. The menu methods append to one context menu in the
 * order they are called, and the chosen options are passed on to all viewers. The context menu and
 * at least one viewer must exist before the style menu is built. View options can be restored only
 * after their menu entries exist, and results can be fetched only between openNetwork and
 * closeNetwork.
 */
#include "audiencemainwindow.h"

#include "acstartresultlist.h"
#include "audiencewindow.h"
#include "builtinicons.h"
#include "netstore.h"
#include "quonaction.h"
#include "tavixprotocol.h"
#include "userprompt.h"
#include "wallclock.h"
#include "wertungviewer.h"

#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QMenu>
#include <QPixmap>
#include <QSettings>

// The command line is copied here, so the application object has to exist before the window does.
AudienceMainWindow::AudienceMainWindow(const QString &appName)
    : ApplicationWindow(appName, QStringLiteral("4.3.5"), "TavixHelp.html", true)
    , m_transport(0, 0, 0)
    , m_arguments(QCoreApplication::arguments())
{
}

AudienceMainWindow::~AudienceMainWindow() = default;

QString AudienceMainWindow::translated(const char *text) const
{
    // The context is the class name reported at run time, so texts are looked up under the name of
    // a subclass that has its own meta-object. A text without a translation comes back unchanged.
    return QCoreApplication::translate(metaObject()->className(), text);
}

QAction *AudienceMainWindow::entry(const QString &text) const
{
    return AudienceWindow::findEntry(m_contextMenu, text);
}

// Builds the chain from transport through protocol to store. The signals are connected first, so
// that nothing the transport reports during the set-up is missed.
void AudienceMainWindow::openNetwork()
{
    connect(&m_transport, &TavixNetIo::Warning, this, &AudienceMainWindow::Warning);
    connect(&m_transport, &TavixNetIo::appLost, this, &AudienceMainWindow::appConnectionChanged);
    connect(&m_transport, &TavixNetIo::newApp, this, &AudienceMainWindow::appConnectionChanged);
    m_protocol = new TavixProtocol(&m_transport);
    m_store = new NetStore(m_protocol);
    m_store->setReglementDB(&reglement);
}

void AudienceMainWindow::closeNetwork()
{
    // Torn down in the reverse order of openNetwork, because the store was built on the protocol.
    // The null pointers make a second call do nothing.
    delete m_store;
    m_store = nullptr;
    delete m_protocol;
    m_protocol = nullptr;
}

QAction *AudienceMainWindow::checkable(QMenu *menu, const QString &text, bool checked, const char *slot)
{
    QAction *a = menu->addAction(text);
    a->setCheckable(true);
    // The state is set before the connection is made, so creating an entry does not run its slot.
    // A null slot leaves the connecting to the caller, as for grouped entries.
    a->setChecked(checked);
    if (slot)
        connect(a, SIGNAL(toggled(bool)), this, slot);
    return a;
}

void AudienceMainWindow::addScreenEntries()
{
    auto *full = new QuonAction(iconById(43), menuText(130), m_contextMenu, this, SLOT(toggleFullScreen()),
                                QKeySequence(QStringLiteral("Ctrl+F")), -1);
    // Adding the action to the window as well makes its shortcut work while the context menu is
    // closed.
    addAction(full);
    new QuonAction(menuText(11), m_contextMenu, this, SLOT(Verbinden()), QKeySequence(), 11);
}

QMenu *AudienceMainWindow::addStyleMenu(bool logFamilies)
{
    QMenu *style = m_contextMenu->addMenu(menuText(103));
    QMenu *fonts = style->addMenu(menuText(101));
    AudienceWindow::fillFontMenu(fonts, logFamilies);
    connect(fonts, SIGNAL(triggered(QAction *)), this, SLOT(selectFont(QAction *)));
    new QuonAction(menuText(104), style, this, SLOT(selectForeground()), QKeySequence(), 104);
    new QuonAction(menuText(105), style, this, SLOT(selectBackground()), QKeySequence(), 105);
    auto *lightGroup = new QActionGroup(this);
    // The icons take their colours from the first viewer, so the list of viewers must not be empty
    // here.
    const WertungViewer *first = viewers().first();
    const QColor lightColours[2] = {first->ampelGruenColor(), first->ampelRotColor()};
    const QString lightTexts[2] = {translated("Schriftfarbe Ampel grün"), translated("Schriftfarbe Ampel rot")};
    for (int i = 0; i < 2; ++i) {
        QPixmap icon(64, 64);
        icon.fill(lightColours[i]);
        QAction *a = style->addAction(QIcon(icon), lightTexts[i]);
        // The index travels in the action: 0 is green and 1 is red, which chooseLightColour reads
        // back.
        a->setData(i);
        lightGroup->addAction(a);
    }
    connect(lightGroup, SIGNAL(triggered(QAction *)), this, SLOT(changeAmpelFgColor(QAction *)));
    return style;
}

void AudienceMainWindow::addLogoMenu()
{
    QMenu *logo = m_contextMenu->addMenu(translated("Logo"));
    auto *logoGroup = new QActionGroup(this);
    logoGroup->setExclusive(true);
    const QStringList logoTexts{translated("ohne"), translated("Nation"), translated("Verband"),
                                translated("Verein")};
    // The entries carry their index as data for the slot. The group is exclusive, so exactly one
    // is checked, at first the one without a logo.
    for (int i = 0; i < logoTexts.size(); ++i) {
        QAction *a = checkable(logo, logoTexts.at(i), i == 0);
        a->setData(i);
        logoGroup->addAction(a);
    }
    connect(logoGroup, SIGNAL(triggered(QAction *)), this, SLOT(selectLogo(QAction *)));
    m_contextMenu->addSeparator();
}

// Keeps several of the actions in members because restoreViewOptions sets them later.
void AudienceMainWindow::addViewOptionEntries(bool applyJudging)
{
    m_countDownAction = checkable(m_contextMenu, translated("Uhr absteigend"), false, SLOT(setCountDown(bool)));
    QAction *judging = checkable(m_contextMenu, translated("Wertung"), !applyJudging);
    connect(judging, &QAction::toggled, this, [this](bool on) {
        for (WertungViewer *viewer : viewers())
            viewer->allowWertung(on);
    });
    // A toggled signal is sent only on a change. With applyJudging the entry starts unchecked, so
    // this call reaches the viewers; without it the entry is already checked and nothing is sent.
    judging->setChecked(true);
    m_incAction = checkable(m_contextMenu, translated("aufsteigende Wertung"), false, SLOT(useErwirtschaftet(bool)));
    checkable(m_contextMenu, translated("mit Faktoren"), m_useFactors, SLOT(useFactors(bool)));
    m_deltaAction = checkable(m_contextMenu, translated("mit Differenz"), true, SLOT(showDelta(bool)));
    m_progressAction = checkable(m_contextMenu, translated("Fortschrittsanzeige"), false, SLOT(setShowProgress(bool)));
    m_graphicalAction =
        checkable(m_contextMenu, translated("grafische Rangliste"), false, SLOT(useGraphicalRanglist(bool)));
    m_contextMenu->addSeparator();
}

void AudienceMainWindow::addFrameEntries(const QString &helpText, const QString &aboutText, bool separateQuit)
{
    QAction *language = m_contextMenu->addAction(menuText(110), this, &ApplicationWindow::chooseLang);
    // Also registered with the window, like the entries below, whose shortcuts would otherwise
    // depend on the menu.
    addAction(language);
    QAction *helpEntry = m_contextMenu->addAction(iconById(28), helpText, this, &ApplicationWindow::help);
    helpEntry->setShortcut(QKeySequence(Qt::Key_F1));
    addAction(helpEntry);
    QAction *aboutEntry = m_contextMenu->addAction(iconById(89), aboutText, this, &ApplicationWindow::about);
    aboutEntry->setShortcut(QKeySequence(QStringLiteral("Ctrl+F1")));
    addAction(aboutEntry);
    if (separateQuit)
        m_contextMenu->addSeparator();
    QAction *quit = m_contextMenu->addAction(iconById(21), menuText(99), qApp, &QApplication::closeAllWindows);
    quit->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    addAction(quit);
}

void AudienceMainWindow::chooseForeground()
{
    setForegroundColor(AudienceWindow::chooseColour(this, QColor(QStringLiteral("black")), QStringLiteral("FgColor")));
}

void AudienceMainWindow::chooseBackground()
{
    setBackgroundColor(AudienceWindow::chooseColour(this, QColor(QStringLiteral("white")), QStringLiteral("BgColor")));
}

void AudienceMainWindow::chooseLightColour(QAction *action)
{
    if (!action)
        return;
    const bool green = action->data().toInt() == 0;
    const QList<WertungViewer *> all = viewers();
    const WertungViewer *first = all.first();
    const QColor colour = QColorDialog::getColor(green ? first->ampelGruenColor() : first->ampelRotColor(), this);
    // A cancelled dialog returns an invalid colour, and then the icon and the viewers stay as they
    // are.
    if (!colour.isValid())
        return;
    QPixmap icon(64, 64);
    icon.fill(colour);
    action->setIcon(QIcon(icon));
    // All viewers get the same colour, so reading the current one from the first is enough.
    for (WertungViewer *viewer : all) {
        if (green)
            viewer->setAmpelGruenColor(colour);
        else
            viewer->setAmpelRotColor(colour);
        viewer->refreshAmpel();
    }
}

// Stores the option and applies it to each viewer through the member function passed in. The key
// must be the one restoreViewOptions reads, or the choice is lost at the next start.
void AudienceMainWindow::setViewOption(const char *key, bool on, void (WertungViewer::*apply)(bool))
{
    QSettings().setValue(QLatin1String(key), on);
    for (WertungViewer *viewer : viewers())
        (viewer->*apply)(on);
}

void AudienceMainWindow::setFactors(bool on)
{
    // Not written to the settings. Besides the display it also decides which list nextResults asks
    // for.
    m_useFactors = on;
    for (WertungViewer *viewer : viewers())
        viewer->useFaktoren(on);
}

// Works through the menu entries, so a stored value that differs from the entry's current state
// runs the connected slot; an equal one sends no signal. Returns true if no CountDown value has
// been stored yet.
bool AudienceMainWindow::restoreViewOptions()
{
    QSettings settings;
    m_incAction->setChecked(settings.value(QStringLiteral("IncEvaluation"), false).toBool());
    m_progressAction->setChecked(settings.value(QStringLiteral("ProgressBar"), true).toBool());
    m_deltaAction->setChecked(settings.value(QStringLiteral("showDelta"), true).toBool());
    m_graphicalAction->setChecked(settings.value(QStringLiteral("GraphicalRanglist"), true).toBool());
    if (!settings.contains(QStringLiteral("CountDown"))) {
        // Called directly because unchecking an entry that is already unchecked would send no
        // signal.
        setCountDown(false);
        return true;
    }
    m_countDownAction->setChecked(settings.value(QStringLiteral("CountDown")).toBool());
    return false;
}

void AudienceMainWindow::applyScreenArguments()
{
    // Arguments are UTF-8 here; "--font=" is percent-decoded as UTF-8 as well.
    if (m_arguments.contains(QStringLiteral("--fullscreen")))
        toggleFullScreen();
    AudienceWindow::applyFontArgument(m_arguments);
}

void AudienceMainWindow::finishStartup(bool firstStart)
{
    if (firstStart) {
        showRichMessage(translated("Neuigkeiten"),
                    translated("<html>Diese Version beinhaltet folgende neue Darstellugsmöglichkeiten:<ul><li>Uhr "
                               "herunterzählend</li><li>Fortschrittsanzeige rechts</li><li>Punktedifferenz</li>"
                               "<li>grafische Rangliste</li></ul>Bis auf die Uhr wurde alle neuen Darstellungen "
                               "aktiviert"),
                    PromptRequest::Information);
    }
    Verbinden();
    // Set last, so it is still unset while Verbinden runs.
    m_started = true;
}

// Returns true once for each new half second, so a fast timer can poll it. Both output values are
// filled in either case. At 499 ms the first half still holds; at 500 ms the second begins and the
// next call returns true.
bool AudienceMainWindow::nextHalfSecond(qint64 &now, bool &firstHalf)
{
    const qint64 ms = WallClock::nowMs();
    now = ms / 1000;
    firstHalf = ms % 1000 <= 499;
    if (now == m_lastSecond && firstHalf == m_lastFirstHalf)
        return false;
    m_lastSecond = now;
    m_lastFirstHalf = firstHalf;
    return true;
}

bool AudienceMainWindow::nextResults(QString &title, ACStartResultlist &list, int choice)
{
    // With factors the store picks the list itself and choice has no effect. The store must exist,
    // so openNetwork has to come first.
    return m_useFactors ? m_store->getResultListWithFactors(title, list, m_judgedOnly)
                        : m_store->nextResultList(title, list, choice, m_judgedOnly);
}

int AudienceMainWindow::renderOptions() const
{
    return m_logoType == 1 ? 2050 : 2;
}
