/*
 * Drives one InfoTerm window from start to shutdown and compares what it shows, stores and sends.
 * Both clocks are replaced by two counters in the test object, so a test moves time by adding to
 * them, then lets the event loop run until the window has reacted. Input comes in three ways:
 * protocol peers send over the station network, menu actions are triggered, and some slots are
 * called directly with hand-built records. Answers for boxes and dialogs have to be queued before
 * the call that opens them. Settings must be written before the window is opened, since they are
 * read as it starts.
 */
#include "formstub.h"
#include "httpengine.h"
#include "infoterm.h"
#include "liveticker.h"
#include "modaldriver.h"
#include "monotonicclock.h"
#include "netstore.h"
#include "nettestenv.h"
#include "protocolpeer.h"
#include "quoncombobox.h"
#include "quondbselector.h"
#include "rangliste.h"
#include "resizelabel.h"
#include "scriptedprompter.h"
#include "slideraction.h"
#include "tavixclock.h"
#include "tavixprotocol.h"
#include "testenv.h"
#include "trainingsanzeigewidget.h"
#include "wallclock.h"
#include "wertungviewer.h"
#include "wettkampfdialog.h"
#include "wettkampfedit.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <memory>

namespace {
// Builds the record a chief judge announces. The memset comes first so that fields not set here
// are zero, and qstrncpy cuts long texts to the array size while still ending them with a null
// byte. Key and category matter for the result pages alone, hence their defaults.
NetStarterLong starter(int number, int given, const char *name, int key = 0, const char *category = "")
{
    NetStarterLong s;
    std::memset(&s, 0, sizeof s);
    s.startNumber = uint16_t(number);
    s.givenPoints = given;
    qstrncpy(s.name, name, sizeof s.name);
    qstrncpy(s.category, category, sizeof s.category);
    s.categoryKey = key;
    return s;
}

// Builds a result record. The name stays empty because of the memset; a test that needs one copies
// it in afterwards, as areasFromTheChief does with "Bea".
NetStarter result(int number, int state, int points)
{
    NetStarter r;
    std::memset(&r, 0, sizeof r);
    r.startNumber = uint16_t(number);
    r.state = uint8_t(state);
    r.points = points;
    return r;
}

// Address the peers wait for and send to. It matches a window opened with --id=1, so a test using
// it has to pass that argument.
const TavixAddress terminal(AppInfoTerm, 1, 0);
} // namespace

// The information terminal: first start and stored pane contents, the
// command line, the area records fed by chief judges' stations over the
// station network, the training view in a pause, the result pages, the
// transparency slider and the live ticker fed from the areas. Boxes are
// answered by the scripted prompter, dialogs by the modal driver; sockets and
// the ticker's TLS form service live in the private network namespace.
class TestInfoTerm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstStart();
    void storedContent_data();
    void storedContent();
    void idArgument_data();
    void idArgument();
    void slotsAndMenu();
    void areasFromTheChief();
    void pauseShowsTraining();
    void resultPages();
    void transparency();
    void coloursReachEveryPane();
    void tickerFeeding();

private:
    // The returned pointer is owned by the member window and is valid until cleanup() or the next
    // open().
    InfoTerm *open(const QStringList &arguments);
    QAction *menuEntry(const QStringList &path) const;
    void waitIdle();

    // Declared first and so destroyed last: settings, certificate and the current directory all
    // lie in it while the other members are alive.
    QTemporaryDir work;
    FormStub stub;
    std::unique_ptr<InfoTerm> window;
    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<ModalDriver> driver;
    // Milliseconds, 200 ms into a second. That leaves room inside the first half second, and
    // adding 500 lands at 700 ms, in the second half, which pauseShowsTraining relies on. Neither
    // counter is reset between tests, so tests work with differences, not with absolute times.
    qint64 wallMs = 1700000000200;
    qint64 monoMs = 10000000;
};

void TestInfoTerm::initTestCase()
{
    // Checked before anything opens a socket. A failed check in initTestCase() makes QtTest skip
    // the test functions, so none of them runs outside the private network namespace.
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // Needed for TavixAddress to travel as an argument of queued signals and in variants.
    qRegisterMetaType<TavixAddress>();
    QVERIFY(work.isValid());
    // Home, language folder and current directory are set up before the first window or QSettings
    // object exists, so both find the temporary folder instead of the user's files.
    QVERIFY(TestEnv::useOwnHome(work.path()));
    QVERIFY(TestEnv::copyLanguageFolder(work.path()));
    QVERIFY(QDir::setCurrent(work.path()));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    // The lambdas read the members through this at each call, so a test changes the time with a
    // plain addition to wallMs or monoMs.
    WallClock::setSource([this] { return wallMs; });
    MonotonicClock::setSource([this] { return monoMs; });
    // Without TLS support in Qt the form service runs unencrypted. With it, the certificate goes
    // to the tmp folder, the same place that init() names as the CA file; the two paths have to
    // stay in step.
    if (QSslSocket::supportsSsl()) {
        QSslCertificate certificate;
        QSslKey key;
        QVERIFY(FormStub::makeCertificate(work.filePath(QStringLiteral("tmp")), &certificate, &key));
        QVERIFY(stub.start(certificate, key));
    } else {
        QVERIFY(stub.start());
    }
}

void TestInfoTerm::cleanupTestCase()
{
    // The sources hold a pointer to this test object, so they are dropped before it goes away.
    WallClock::setSource({});
    MonotonicClock::setSource({});
}

void TestInfoTerm::init()
{
    // A default-constructed QSettings picks its storage by these two names, so they have to be set
    // before the object below is created.
    QCoreApplication::setOrganizationName(QStringLiteral("Lumo_Tavix"));
    QCoreApplication::setApplicationName(QStringLiteral("TavixInfoTerm"));
    QSettings settings;
    // Runs before each test function and each data row, so no row sees pane contents or colours
    // stored by the one before.
    settings.clear();
    settings.setValue(QStringLiteral("LANGUAGE"), QStringLiteral("DE"));
    settings.setValue(QStringLiteral("CountDown"), false); // not the first start
    settings.setValue(QLatin1String(HttpEngine::CaFileKey), work.filePath(QStringLiteral("tmp/cert.pem")));
    LiveTicker::setBaseUrl(stub.base());
    // The stub lives as long as the test object. Requests and prepared replies of an earlier test,
    // such as the "-1" set in tickerFeeding, would otherwise carry over.
    stub.seen.clear();
    stub.replies.clear();
    prompter = std::make_unique<ScriptedPrompter>();
    driver = std::make_unique<ModalDriver>();
}

void TestInfoTerm::cleanup()
{
    // The window goes first, while prompter and driver still exist to answer whatever it might
    // open on its way out. The engine is a shared instance that outlives the window, so its
    // waiting requests are removed separately.
    window.reset();
    HttpEngine::instance()->clearQueue();
    driver.reset();
    prompter.reset();
    // The application font is global and would otherwise pass from one test to the next.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
}

InfoTerm *TestInfoTerm::open(const QStringList &arguments)
{
    // Starts a window the way the program would and waits until it reports that it has started.
    // The program name is put in front because the list has the layout of argv. A timeout gives a
    // warning and still returns the window, so the failure then shows in the caller's own checks.
    window = std::make_unique<InfoTerm>();
    window->setArguments(QStringList{QStringLiteral("TavixInfoTerm")} + arguments);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window was not exposed");
    // QElapsedTimer measures real time. The replaced MonotonicClock stands still here and would
    // never end the loop; qWait() keeps events running so that the start can proceed.
    QElapsedTimer timer;
    timer.start();
    while (!window->hasStarted() && timer.elapsed() < 10000)
        QTest::qWait(20);
    if (!window->hasStarted())
        qWarning("the window did not start up");
    return window.get();
}

QAction *TestInfoTerm::menuEntry(const QStringList &path) const
{
    // Walks the context menu one text per level: for {"Inhalt", "Anzeige", "Fahrfläche 2"} the
    // first two steps descend into submenus and the third returns the action. The full path is
    // needed because "Fahrfläche 2" also exists under "Ergebnisliste". Texts are compared exactly,
    // and among equal texts on one level the last wins. The result is null for an empty path, an
    // unknown text, or an entry on the way that has no submenu.
    QMenu *menu = window->contextMenu();
    for (int i = 0; i < path.size(); ++i) {
        QAction *found = nullptr;
        for (QAction *a : menu->actions()) {
            if (a->text() == path.at(i))
                found = a;
        }
        if (!found)
            return nullptr;
        if (i == path.size() - 1)
            return found;
        menu = found->menu();
        if (!menu)
            return nullptr;
    }
    return nullptr;
}

void TestInfoTerm::waitIdle()
{
    // Both conditions are needed: a request being sent is no longer in the queue, and a waiting
    // one does not make the engine busy by itself. Tests call this before they count what the stub
    // has seen, also where they expect nothing.
    HttpEngine *engine = HttpEngine::instance();
    QTRY_VERIFY_WITH_TIMEOUT(!engine->isBusy() && engine->queueLength() == 0, 10000);
}

void TestInfoTerm::firstStart()
{
    // init() has written this key to mark a later start; removing it brings the first start back.
    QSettings().remove(QStringLiteral("CountDown"));
    QStringList order;
    // Boxes and dialogs are answered by two different helpers but write into one list, so the
    // order between the two kinds can be checked as well.
    prompter->setFallback([&](const PromptRequest &r) {
        order << QStringLiteral("box ") + r.title;
        return PromptAnswer();
    });
    driver->setFallback([&](const ModalDriver::Seen &seen) {
        order << QStringLiteral("dialog ") + seen.className;
        ModalDriver::Step s;
        // Refusing the connect dialog leaves the terminal without an address, which is why
        // ownAddress() is 0, 0, 0 further down.
        s.button = QStringLiteral("reject");
        return s;
    });
    InfoTerm *w = open({});
    QCOMPARE(order, (QStringList{QStringLiteral("box Neuigkeiten"), QStringLiteral("dialog ConnectDialog")}));
    QVERIFY(prompter->requests().at(0).text.contains(QStringLiteral("Darstellugsmöglichkeiten")));
    // The start itself writes the key, so the next one no longer counts as the first.
    QCOMPARE(QSettings().value(QStringLiteral("CountDown")), QVariant(false));
    // Panes count from 0 and areas from 1. Pane 1 shows area 2 and, as nothing was received yet,
    // the placeholder name "Fläche 2" and start number 200.
    for (int p = 0; p < 3; ++p) {
        const InfoTerm::Pane &pane = w->pane(p);
        QCOMPARE(pane.area, p + 1);
        QVERIFY(pane.viewer->isVisible());
        QVERIFY(pane.ranking->isHidden() && pane.training->isHidden());
        QCOMPARE(pane.viewer->nameLabel()->text(), QStringLiteral("Fläche %1").arg(p + 1));
        QCOMPARE(pane.viewer->startNumberLabel()->text(), QString::number((p + 1) * 100));
        QVERIFY(pane.viewer->isRed());
        QCOMPARE(pane.training->flaeche(), p + 1);
    }
    const InfoTerm::Pane &results = w->pane(3);
    // Area 0 marks a pane that shows results instead of an area; choice 0 then means the results
    // of all areas.
    QCOMPARE(results.area, 0);
    QCOMPARE(results.choice, 0);
    QVERIFY(results.ranking->isVisible());
    QVERIFY(results.viewer->isHidden());
    QCOMPARE(w->currentPane(), 3);
    QVERIFY(w->menuBar()->isHidden());
    QCOMPARE(w->transport().ownAddress(), TavixAddress(0, 0, 0));
    QCOMPARE(w->tickerInterval(), 30000);
    QVERIFY(w->judgedOnly());
}

void TestInfoTerm::storedContent_data()
{
    // The tens digit of the stored number picks the kind and the units digit the area. 1x is an
    // area counted from 0, so 10 is area 1 and 13 would be a fourth one; as there is none, pane 1
    // falls back to its default, area 2. 2x is a result list with the units as choice counted from
    // 1, so 23 gives area 0 and choice 3.
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("choice");
    QTest::newRow("results of area 3") << 23 << 0 << 3;
    QTest::newRow("area 3 (none)") << 13 << 2 << 0;
    QTest::newRow("area 1") << 10 << 1 << 0;
}

void TestInfoTerm::storedContent()
{
    QFETCH(int, stored);
    QFETCH(int, area);
    QFETCH(int, choice);
    // The number in the key is the pane index. The other panes have no stored value and must keep
    // their defaults, which the last two checks cover.
    QSettings().setValue(QStringLiteral("windowContent_1"), stored);
    InfoTerm *w = open({QStringLiteral("--id=1")});
    QCOMPARE(w->pane(1).area, area);
    QCOMPARE(w->pane(1).choice, choice);
    QCOMPARE(w->pane(1).ranking->isVisible(), area == 0);
    QCOMPARE(w->pane(3).area, 0); // the default of the others holds
    QCOMPARE(w->pane(2).area, 3);
}

void TestInfoTerm::idArgument_data()
{
    QTest::addColumn<bool>("taken");
    QTest::newRow("free address") << false;
    QTest::newRow("address in use") << true;
}

void TestInfoTerm::idArgument()
{
    QFETCH(bool, taken);
    // Declared at function level so that the second station holds address 2 until the test ends.
    std::unique_ptr<TavixNetIo> other;
    if (taken)
        other = std::make_unique<TavixNetIo>(AppInfoTerm, 2, 0);
    QSettings().remove(QStringLiteral("CountDown"));
    QStringList order;
    prompter->setFallback([&](const PromptRequest &r) {
        order << QStringLiteral("box ") + r.title;
        return PromptAnswer();
    });
    driver->setFallback([&](const ModalDriver::Seen &seen) {
        order << QStringLiteral("dialog ") + seen.className;
        ModalDriver::Step s;
        s.button = QStringLiteral("reject");
        return s;
    });
    // Built without open(), because the wait for the other station has to come between setting the
    // arguments and waiting for the start.
    window = std::make_unique<InfoTerm>();
    window->setArguments({QStringLiteral("TavixInfoTerm"), QStringLiteral("--interval=5"), QStringLiteral("--id=2")});
    // The window's transport must have noticed the other station first; otherwise address 2 would
    // still look free and the row would test the wrong case.
    if (taken)
        QTRY_VERIFY_WITH_TIMEOUT(window->transport().isAppPresent(TavixAddress(AppInfoTerm, 2, 0)), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(window->hasStarted(), 15000);
    // The argument is given in seconds and kept in milliseconds: 5 becomes 5000. Without it the
    // value is 30000, as firstStart checks.
    QCOMPARE(window->tickerInterval(), 5000);
    if (!taken) {
        // Although this counts as a first start, a usable --id brings up neither the news nor the
        // connect dialog, so a terminal can start unattended.
        QVERIFY(order.isEmpty());
        QCOMPARE(window->transport().ownAddress(), TavixAddress(AppInfoTerm, 2, 0));
        return;
    }
    // The transport's warning, the news of the first start, the connect dialog.
    QCOMPARE(order, (QStringList{QStringLiteral("box "), QStringLiteral("box Neuigkeiten"),
                                 QStringLiteral("dialog ConnectDialog")}));
    QCOMPARE(prompter->requests().at(0).icon, int(PromptRequest::Warning));
    QVERIFY(window->transport().ownAddress() != TavixAddress(AppInfoTerm, 2, 0));
}

void TestInfoTerm::slotsAndMenu()
{
    const QMetaObject &meta = InfoTerm::staticMetaObject;
    QCOMPARE(QString::fromLatin1(meta.className()), QStringLiteral("InfoTerm"));
    // Starting at methodOffset() leaves out inherited methods. The meta object lists signals first
    // and then slots, each in declaration order, so adding, renaming or moving one in InfoTerm
    // requires the same change in this list.
    QStringList own;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        own << QString::fromLatin1(meta.method(i).methodSignature());
    QCOMPARE(own,
             (QStringList{"languageChanged()", "about()", "Warning(QString)", "Verbinden()", "selectFont(QAction*)",
                          "selectBackground()", "selectForeground()", "selectLogo(QAction*)",
                          "Pause(bool,TavixAddress)", "RecordReceived(int,QString)", "changeAmpelFgColor(QAction*)",
                          "transparency(int)", "startup()", "AuswahlAnzeige(QAction*)", "AuswahlErgebnis(QAction*)",
                          "Ampel(bool,TavixAddress)", "start(int,TavixAddress)", "stop(TavixAddress)",
                          "resetClock(TavixAddress)", "NextStarter(const NetStarterLong*,TavixAddress)",
                          "AnzeigeWertung(const NetStarter*,TavixAddress)", "PlatzReceived(int,TavixAddress)",
                          "endUebersichtPage()", "trainingsTimer()", "appConnectionChanged()", "mainSplit(int,int)",
                          "leftSplit(int,int)", "rightSplit(int,int)", "setCountDown(bool)", "setShowProgress(bool)",
                          "useErwirtschaftet(bool)", "useGraphicalRanglist(bool)", "showDelta(bool)",
                          "toggleJudgedOnly(bool)", "useFactors(bool)", "setTickerState(bool)", "checkInternet()",
                          "tickerConnected()", "setJsonState(bool)"}));
    const QMetaObject &slider = SliderAction::staticMetaObject;
    QCOMPARE(QString::fromLatin1(slider.className()), QStringLiteral("SliderAction"));
    QCOMPARE(slider.method(slider.methodOffset()).methodSignature(), QByteArray("valueChanged(int)"));
    QCOMPARE(slider.method(slider.methodOffset() + 1).methodSignature(), QByteArray("checked(int)"));

    InfoTerm *w = open({QStringLiteral("--id=1")});
    QStringList top;
    // A separator has no useful text, so it is written as "-" to have its position compared too.
    for (QAction *a : w->contextMenu()->actions())
        top << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(top, (QStringList{"Inhalt", ApplicationWindow::menuText(130), ApplicationWindow::menuText(11),
                               ApplicationWindow::menuText(103), "Logo", "-", "Uhr absteigend", "Wertung",
                               "aufsteigende Wertung", "mit Faktoren", "mit Differenz", "Fortschrittsanzeige",
                               "grafische Rangliste", "-", "Liveticker", "Internet prüfen", "JSON fur Livestream", "-",
                               ApplicationWindow::menuText(110), "Help", "über Infoterm",
                               ApplicationWindow::menuText(99)}));
    // Pane 3 is the current one after the start, so the result list has its tick on all areas. The
    // area submenu keeps a tick of its own on the first entry at the same time.
    QVERIFY(menuEntry({"Inhalt", "nur gewerted"})->isChecked());
    QVERIFY(menuEntry({"Inhalt", "Ergebnisliste", "alle Flächen"})->isChecked());
    QVERIFY(menuEntry({"Inhalt", "Anzeige", "Fahrfläche 1"})->isChecked());
    // Options from the settings' defaults, and the viewers follow "Wertung".
    QVERIFY(menuEntry({"Fortschrittsanzeige"})->isChecked());
    QVERIFY(menuEntry({"grafische Rangliste"})->isChecked());
    QVERIFY(menuEntry({"mit Differenz"})->isChecked());
    for (int p = 0; p < InfoTerm::PaneCount; ++p)
        QVERIFY(w->pane(p).viewer->wertungAllowed());
    menuEntry({"Wertung"})->setChecked(false);
    for (int p = 0; p < InfoTerm::PaneCount; ++p)
        QVERIFY(!w->pane(p).viewer->wertungAllowed());
    // The judged-only entry feeds the result pages.
    menuEntry({"Inhalt", "nur gewerted"})->setChecked(false);
    QVERIFY(!w->judgedOnly());
    // A refused JSON receiver leaves the entry unticked.
    driver->press(QStringLiteral("reject"));
    menuEntry({"JSON fur Livestream"})->setChecked(true);
    QVERIFY(!menuEntry({"JSON fur Livestream"})->isChecked());
}

void TestInfoTerm::areasFromTheChief()
{
    ProtocolPeer chief2(AppChief, 2, 0), chief4(AppChief, 4, 0);
    InfoTerm *w = open({QStringLiteral("--id=1")});
    // Without the rules database the store uses the names sent over the network, so the outcome
    // does not depend on a database file.
    w->store()->setReglementDB(nullptr);
    // A peer can address the terminal once it has seen it on the network.
    QVERIFY(chief2.waitForStation(terminal));
    QVERIFY(chief4.waitForStation(terminal));
    // Results need the chief judge of the pane's area.
    QTRY_VERIFY_WITH_TIMEOUT(w->pane(1).viewer->pointsLabel()->isEnabled(), 15000);
    // Pane 0 shows area 1, and no chief judge with that number is present.
    QVERIFY(!w->pane(0).viewer->pointsLabel()->isEnabled());

    // Area 4 is not kept: nothing changes, and then area 2's message arrives.
    chief4.protocol()->sendAmpel(false, &terminal);
    chief4.protocol()->sendStartClock(5, &terminal);
    chief4.protocol()->sendPause(true, &terminal);
    const NetStarterLong far = starter(401, 3000, "Weit");
    // The slots are also called directly with areas outside 1 to 3, one above and one below. Both
    // calls must leave the three stored areas alone.
    w->NextStarter(&far, TavixAddress(AppChief, 4, 0));
    w->Ampel(false, TavixAddress(AppChief, 0, 0));
    chief2.protocol()->sendAmpel(false, &terminal);
    QTRY_VERIFY_WITH_TIMEOUT(!w->area(2).ampel, 10000);
    // area() takes the area number from 1, unlike pane(). The start numbers 100 and 300 are still
    // the placeholders, so "Weit" with 401 went nowhere.
    for (int n : {1, 3}) {
        QVERIFY(w->area(n).ampel);
        QVERIFY(!w->area(n).running && !w->area(n).pause);
        QCOMPARE(int(w->area(n).starter.startNumber), n * 100);
    }
    QVERIFY(!w->pane(1).viewer->isRed());
    QVERIFY(w->pane(0).viewer->isRed() && w->pane(2).viewer->isRed());

    // A clock that ran 400 s shows 301 s, stopped, when its pane is chosen again.
    chief2.protocol()->sendStartClock(0, &terminal);
    QTRY_VERIFY_WITH_TIMEOUT(w->area(2).running, 10000);
    QVERIFY(w->pane(1).viewer->clock()->isRunning());
    // Moved after the window reports the clock as running. Its start time is taken from the wall
    // clock on receipt, so an earlier step would not count as elapsed time.
    wallMs += 400000;
    w->setCurrentPane(1);
    menuEntry({"Inhalt", "Anzeige", "Fahrfläche 2"})->trigger();
    QCOMPARE(w->pane(1).viewer->clock()->seconds(), 301);
    QVERIFY(!w->pane(1).viewer->clock()->isRunning());
    QVERIFY(!w->area(2).running);
    // Choosing the pane's content also stores it: 11 is the second area in the numbering of
    // storedContent_data().
    QCOMPARE(QSettings().value(QStringLiteral("windowContent_1")).toInt(), 11);

    // A stopped clock keeps its seconds, a reset clears them.
    chief2.protocol()->sendStartClock(20, &terminal);
    QTRY_VERIFY_WITH_TIMEOUT(w->area(2).running, 10000);
    // Started at 20 and stopped 10 s later, the clock must hold 20 + 10 = 30.
    wallMs += 10000;
    chief2.protocol()->sendStopClock(&terminal);
    QTRY_VERIFY_WITH_TIMEOUT(!w->area(2).running, 10000);
    QCOMPARE(w->area(2).clock, qint64(30));
    chief2.protocol()->sendResetClock(&terminal);
    QTRY_COMPARE_WITH_TIMEOUT(w->area(2).clock, qint64(0), 10000);

    // A running result of another starter takes number and name; points and
    // state always.
    const NetStarterLong next = starter(201, 5000, "Anna");
    w->NextStarter(&next, TavixAddress(AppChief, 2, 0));
    QCOMPARE(w->area(2).given, 5000);
    // Number and name differ from the announced starter 201, which makes the record take over
    // both.
    NetStarter running = result(202, 4, 4100);
    qstrncpy(running.name, "Bea", sizeof running.name);
    w->AnzeigeWertung(&running, TavixAddress(AppChief, 2, 0));
    QCOMPARE(int(w->area(2).starter.startNumber), 202);
    QCOMPARE(QString::fromUtf8(w->area(2).starter.name), QStringLiteral("Bea"));
    // The points of the result land in the starter record, while the area's own given value stays
    // at the 5000 announced for "Anna". The two must not be mixed up.
    QCOMPARE(w->area(2).starter.givenPoints, 4100);
    QCOMPARE(int(w->area(2).starter.state), 4);
    QCOMPARE(w->area(2).given, 5000);
}

void TestInfoTerm::pauseShowsTraining()
{
    ProtocolPeer chief2(AppChief, 2, 0);
    InfoTerm *w = open({QStringLiteral("--id=1")});
    QVERIFY(chief2.waitForStation(terminal));
    // Plan times are in seconds, wallMs in milliseconds. The start 100 s ahead falls inside the
    // 120 s window, so the plan is already due when the pause begins.
    const qint64 now = wallMs / 1000;
    TrainingsData plan;
    plan.start = now + 100; // within 120 s of its start
    plan.end = now + 600;
    plan.slotLength = 60;
    // Stored for area 2 before its pause is announced, so the plan is there when the window looks
    // for it.
    w->trainingStore().setData(time_t(now), 2, plan);
    chief2.protocol()->sendPause(true, &terminal);
    QTRY_VERIFY_WITH_TIMEOUT(w->area(2).pause, 10000);
    // Nothing changes within the same half second.
    w->trainingsTimer();
    QVERIFY(w->pane(1).viewer->isVisible());
    // From 200 ms to 700 ms, into the next half second; the window's timer may now switch.
    wallMs += 500;
    QTRY_VERIFY(w->pane(1).training->isVisible());
    QVERIFY(w->pane(1).viewer->isHidden());
    QVERIFY(w->pane(0).viewer->isVisible() && w->pane(2).viewer->isVisible()); // not in their pause
    chief2.protocol()->sendPause(false, &terminal);
    QTRY_VERIFY_WITH_TIMEOUT(!w->area(2).pause, 10000);
    // A further half second is needed for the way back as well, since ending the pause alone does
    // not switch the pane.
    wallMs += 500;
    QTRY_VERIFY(w->pane(1).viewer->isVisible());
    QVERIFY(w->pane(1).training->isHidden());
}

void TestInfoTerm::resultPages()
{
    InfoTerm *w = open({QStringLiteral("--id=1")});
    w->store()->setReglementDB(nullptr); // the names the network sends
    Rangliste *r = w->pane(3).ranking;
    // The signal reports that a page has been shown to its end and makes the window load the next
    // one. Emitting it by hand saves waiting for the display.
    emit r->endPage();
    QCOMPARE(r->title(), QStringLiteral("Mitteilung"));
    QCOMPARE(r->content(), QStringLiteral("<p>Zur Zeit stehen noch keine Daten zur Verfügung<br>"));

    // The category name contains markup on purpose: the title has to show it escaped, not
    // interpreted.
    const NetStarterLong s = starter(101, 5000, "Anna", 33, "<b>K</b>");
    w->store()->NextStarterReceived(&s, TavixAddress(AppChief, 1, 0));
    // Judged-only is on by default, so the starter needs a result before appearing in a list.
    const NetStarter judged = result(101, 4, 4200);
    w->store()->AnzeigeWertungReceived(&judged, TavixAddress(AppChief, 1, 0));
    emit r->endPage();
    QCOMPARE(r->title(), QStringLiteral("&lt;b&gt;K&lt;/b&gt;"));
    QVERIFY(r->content().contains(QStringLiteral("Anna")));
    // A pane showing only area 2's results has nothing to show.
    w->setCurrentPane(3);
    menuEntry({"Inhalt", "Ergebnisliste", "Fahrfläche 2"})->trigger();
    QCOMPARE(w->pane(3).choice, 2);
    QCOMPARE(QSettings().value(QStringLiteral("windowContent_3")).toInt(), 22);
    // Anna's result came from area 1. With the choice at area 2 nothing is left, and the notice
    // has to return instead of the old page.
    emit r->endPage();
    QCOMPARE(r->title(), QStringLiteral("Mitteilung"));
}

void TestInfoTerm::transparency()
{
    InfoTerm *w = open({QStringLiteral("--id=1")});
    SliderAction *action = w->transparencyAction();
    QCOMPARE(action->text(), QStringLiteral("Transparenz"));
    QVERIFY(!action->checkBox()->isChecked());
    QVERIFY(!action->slider()->isEnabled());
    QCOMPARE(action->slider()->maximum(), 100);
    action->checkBox()->setChecked(true);
    QVERIFY(action->slider()->isEnabled());
    // The slider gives transparency in percent and opacity is its complement: 100 gives 0.0 and 40
    // gives 0.6. The second check allows a small difference for rounding.
    action->slider()->setValue(100);
    QCOMPARE(w->windowOpacity(), 0.0);
    action->slider()->setValue(40);
    QVERIFY(qAbs(w->windowOpacity() - 0.6) < 0.01);
    // Unticking makes the window fully opaque again although the slider still stands at 40.
    action->checkBox()->setChecked(false);
    QCOMPARE(w->windowOpacity(), 1.0);
    QVERIFY(!action->slider()->isEnabled());
}

void TestInfoTerm::coloursReachEveryPane()
{
    // Both colours are stored before the window opens. The invalid background must leave the white
    // default in place, which the loop below checks.
    QSettings().setValue(QStringLiteral("FgColor"), QColor(QStringLiteral("navy")));
    QSettings().setValue(QStringLiteral("BgColor"), QColor()); // invalid: not applied
    InfoTerm *w = open({QStringLiteral("--id=1")});
    for (int p = 0; p < InfoTerm::PaneCount; ++p) {
        const QPalette pal = w->pane(p).container->palette();
        QCOMPARE(pal.color(QPalette::Text), QColor(QStringLiteral("navy")));
        QCOMPARE(pal.color(w->pane(p).container->backgroundRole()), QColor(QStringLiteral("white")));
    }
    // Queues the answer for the next dialog, so it is called before the action that opens one. The
    // lambda keeps just the pointer to the name, which is enough for string literals.
    auto pick = [this](const char *name) {
        ModalDriver::Step s;
        s.action = [name](QWidget *d) { static_cast<QColorDialog *>(d)->setCurrentColor(QColor(name)); };
        s.button = QStringLiteral("accept");
        driver->step(s);
    };
    pick("blue");
    w->selectBackground();
    QCOMPARE(QSettings().value(QStringLiteral("BgColor")).value<QColor>(), QColor(QStringLiteral("blue")));
    pick("yellow");
    menuEntry({ApplicationWindow::menuText(103), "Schriftfarbe Ampel rot"})->trigger();
    for (int p = 0; p < InfoTerm::PaneCount; ++p) {
        const QPalette pal = w->pane(p).container->palette();
        QCOMPARE(pal.color(w->pane(p).container->backgroundRole()), QColor(QStringLiteral("blue")));
        // Base is checked too, because item views and text fields paint their background with it
        // and not with the container's background role.
        QCOMPARE(pal.color(QPalette::Base), QColor(QStringLiteral("blue")));
        QCOMPARE(w->pane(p).viewer->ampelRotColor(), QColor(QStringLiteral("yellow")));
    }
    // A cancelled dialog changes nothing.
    driver->press(QStringLiteral("reject"));
    w->selectForeground();
    QCOMPARE(w->pane(3).container->palette().color(QPalette::Text), QColor(QStringLiteral("navy")));
}

void TestInfoTerm::tickerFeeding()
{
    ProtocolPeer office(AppBuero, 0, 0);
    InfoTerm *w = open({QStringLiteral("--id=1")});
    QVERIFY(office.waitForStation(terminal));
    // Registration through the menu entry.
    ModalDriver::Step competition;
    // Two dialogs follow each other, first the competition data and then a text input. The steps
    // are used in the order they were queued, so they must be added in that order.
    competition.action = [](QWidget *d) {
        auto *dialog = qobject_cast<WettkampfDialog *>(d);
        QVERIFY(dialog);
        dialog->edit->selector->comboBox->setEditText(QStringLiteral("Pokal"));
        dialog->edit->placeEdit->setText(QStringLiteral("Halle"));
    };
    competition.button = QStringLiteral("accept");
    driver->step(competition);
    ModalDriver::Step input;
    input.action = [](QWidget *d) { static_cast<QInputDialog *>(d)->setTextValue(QStringLiteral("geheim")); };
    input.button = QStringLiteral("accept");
    driver->step(input);
    // Two boxes come up during registration: the first gets a default answer, the second a No. The
    // request count of 2 further down confirms that both appeared.
    prompter->answer(PromptAnswer());
    prompter->answerNo();
    QAction *entry = menuEntry({"Liveticker"});
    entry->setChecked(true);
    // The id is set when the reply to the registration has been handled; until then the ticker has
    // nothing to post under.
    QTRY_COMPARE_WITH_TIMEOUT(w->ticker()->competitionId(), 17, 10000);
    // The success text reaches the office over the station network.
    QVERIFY(office.waitFor(5, 3));
    const QByteArray body = office.messages(5, 3).first().body();
    NetTextMessage message;
    NetTextMessage::fromNet(body.constData(), &message, body.size());
    QCOMPARE(message.kind, 1);
    QVERIFY(message.text.contains(QStringLiteral("liveticker.php?ID_Wettbewerb=17")));
    // Waits for the second box before letting the engine run dry, so nothing from the registration
    // is counted with the live data below.
    QTRY_COMPARE_WITH_TIMEOUT(prompter->requests().size(), 2, 5000);
    waitIdle();

    // Start numbers of the live data posts in the order they arrived, which shows both which areas
    // were sent and how often.
    auto liveNumbers = [this] {
        QStringList out;
        for (const FormStub::Seen &s : stub.on("livedaten_eingabe.php"))
            out << s.value(QStringLiteral("Startnummer"));
        return out;
    };
    // Every announced starter is posted at once.
    const NetStarterLong first = starter(101, 5000, "Anna"), third = starter(301, 6000, "Cleo");
    w->NextStarter(&first, TavixAddress(AppChief, 1, 0));
    w->NextStarter(&third, TavixAddress(AppChief, 3, 0));
    waitIdle();
    // One post for each announcement, and none for area 2, which still has just its placeholder.
    QCOMPARE(liveNumbers(), (QStringList{"101", "301"}));
    stub.seen.clear();

    // A final result within the interval: only that area, with its result.
    monoMs += 10000;
    const NetStarter final1 = result(101, 4, 4800);
    w->AnzeigeWertung(&final1, TavixAddress(AppChief, 1, 0));
    waitIdle();
    QCOMPARE(liveNumbers(), QStringList{"101"});
    // A final result makes two posts, one to the live data form and one to the result form.
    QCOMPARE(stub.on("liveticker_eingabe.php").size(), 1);
    stub.seen.clear();
    // A running result within the interval sends nothing.
    const NetStarter running3 = result(301, 1, 1200);
    w->AnzeigeWertung(&running3, TavixAddress(AppChief, 3, 0));
    waitIdle();
    QVERIFY(stub.seen.isEmpty());
    // After 30 s every area that has had a starter.
    monoMs += 21000;
    w->AnzeigeWertung(&running3, TavixAddress(AppChief, 3, 0));
    waitIdle();
    QCOMPARE(liveNumbers(), (QStringList{"101", "301"}));
    stub.seen.clear();
    // The monotonic clock has not moved since the last post, so a new connection sends the areas
    // without waiting for the interval.
    w->tickerConnected();
    waitIdle();
    QCOMPARE(liveNumbers(), (QStringList{"101", "301"}));

    // A failure switches the ticker off and unticks the entry.
    stub.replies["livedaten_eingabe.php"] = "-1";
    w->Pause(true, TavixAddress(AppChief, 1, 0));
    QTRY_COMPARE_WITH_TIMEOUT(w->ticker()->competitionId(), -1, 10000);
    QVERIFY(!entry->isChecked());
    // The success text was the first message of this kind, so the office has to wait for a second
    // one to see the failure.
    QVERIFY(office.waitFor(5, 3, 10000, 2));
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
TAVIX_TEST_MAIN(TestInfoTerm)
#include "tst_infoterm.moc"
