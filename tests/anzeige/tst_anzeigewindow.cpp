/*
 * Drives a real AnzeigeWindow through Qt Test and checks its widgets, settings, clock and network
 * presence. Home, working directory and both time sources are redirected once for the run; the
 * settings, the prompter and the modal driver are renewed before each test, because start-up reads
 * the settings and may open boxes or dialogs. Most tests get their window from open(), which
 * returns after start-up, and then feed the store, call slots, emit signals or send from a second
 * network node. Wall time and monotonic time stand still unless a test moves them, and their
 * values carry over to later tests, so tests work with differences. After each test the window
 * goes first, then the driver and the prompter.
 */
#include "anzeigewindow.h"
#include "devicetestutil.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "monotonicclock.h"
#include "netstore.h"
#include "nettestenv.h"
#include "quonprocessconfig.h"
#include "quontextview.h"
#include "rangliste.h"
#include "resizelabel.h"
#include "scriptedprompter.h"
#include "tavixclock.h"
#include "tavixprotocol.h"
#include "testenv.h"
#include "trainingsanzeigewidget.h"
#include "wallclock.h"
#include "wertungviewer.h"

#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QMenuBar>
#include <QProgressBar>
#include <QScrollBar>
#include <QApplication>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Builds a starter record for the store. The category key and the category name are independent
// here, so a caller that wants several starters in one category must pass the same pair each time.
NetStarterLong starter(int number, int key, const char *category, const char *name = "X")
{
    NetStarterLong s;
    // Fields that are not assigned below are zero instead of holding stack contents, so records
    // are the same in every run.
    std::memset(&s, 0, sizeof s);
    s.startNumber = uint16_t(number);
    s.givenPoints = 5000;
    // qstrncpy cuts an overlong text at the array size and still writes the terminating zero.
    qstrncpy(s.name, name, sizeof s.name);
    qstrncpy(s.category, category, sizeof s.category);
    s.categoryKey = key;
    qstrncpy(s.nation, "GER", sizeof s.nation);
    return s;
}

// Sends one result list in which a row's place is its position, so callers list the best row
// first. Two rows with equal points still get different sent places. The sender is fixed to area
// 1, which suits windows opened with --id=1.
void results(NetStore *store, const QList<QPair<int, int>> &rows)
{
    StartErgebnisList list;
    // The rows are allocated with new below and not deleted here; auto-delete leaves that to the
    // list, which itself ends with this function.
    list.setAutoDelete(true);
    int place = 0;
    for (const auto &r : rows) {
        auto *row = new StartErgebnisList_t();
        std::memset(row, 0, sizeof *row);
        row->startNumber = r.first;
        // Incremented before use, so the first row is sent with place 1.
        row->place = ++place;
        row->points = r.second;
        list.append(row);
    }
    store->ErgebnisListReceived(list, TavixAddress(1, 1, 0));
}



} // namespace

// The display window: start-up from settings and command line, the options,
// the screens of the pause, the award list, the training times, the delay
// compensation, the pause program and the relay card. Boxes are answered by
// the scripted prompter, dialogs by the modal driver; every socket lives in
// the private network namespace.
class TestAnzeigeWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these four by name: the first two once around the whole run, init() and
    // cleanup() around each test and around each row of a data-driven test.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void firstStart();
    void idArgument();
    void twoIdArguments();
    void takenAddress();
    // A function with the suffix _data fills the table for the test of the same name, which then
    // runs once per row.
    void otherArguments_data();
    void otherArguments();
    void resultsNeedTheChief();
    void transparencyAndColours();
    void relaisWithoutPort();
    void pausePages();
    void pausePagesWithFactorsAndLogos();
    void awardList();
    void awardListKeepsTies_data();
    void awardListKeepsTies();
    void trainingTimes();
    void delay_data();
    void delay();
    void delaySamples();
    void delayRunningMean();
    void menuEntries();
    void storedColours();
    void closingLeavesTheNetwork();
    void slotOrder();
    void messagesFromTheChief();
    void pauseProgram();
    void relaisOnEmulatedPort();
    void judgingOffAndOnKeepsTheSize();

private:
    // The returned pointer is only borrowed: the window belongs to the member and ends with
    // cleanup() or a reset inside the test.
    AnzeigeWindow *open(const QStringList &arguments);
    void feedCategories(NetStore *store, int area);
    QTemporaryDir work;
    // Members are destroyed in reverse order, which would take the driver and the prompter before
    // the window. cleanup() therefore resets all three by hand in the other order.
    std::unique_ptr<AnzeigeWindow> window;
    std::unique_ptr<ScriptedPrompter> prompter;
    std::unique_ptr<ModalDriver> driver;
    // Milliseconds since the epoch. The start value is a whole second, so adding 500 lands exactly
    // on the next half second.
    qint64 wallMs = 1700000000000;
    // Milliseconds of the monotonic source; only differences matter, for example 4200 more makes
    // the display clock show 4 seconds.
    qint64 monoMs = 10000000;
};

// A failed check here makes Qt Test skip all test functions, so no window or socket is created
// when the network is not isolated.
void TestAnzeigeWindow::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // Signal spies and queued connections carry arguments by their run-time type, so TavixAddress
    // must be registered before the first of them.
    qRegisterMetaType<TavixAddress>();
    QVERIFY(work.isValid());
    // Comes before init() creates the first QSettings object, since init() clears the settings.
    QVERIFY(TestEnv::useOwnHome(work.path()));
    QVERIFY(TestEnv::copyLanguageFolder(work.path()));
    QVERIFY(QDir::setCurrent(work.path()));
    // A known font is the reference for the tests: argument rows without a usable font name expect
    // exactly this family.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
    // The lambdas read the members on each call, so a test moves time just by changing wallMs or
    // monoMs.
    WallClock::setSource([this] { return wallMs; });
    MonotonicClock::setSource([this] { return monoMs; });
}

// The installed lambdas hold a pointer to this test object, so they are replaced by empty sources
// before it is destroyed.
void TestAnzeigeWindow::cleanupTestCase()
{
    WallClock::setSource({});
    MonotonicClock::setSource({});
}

void TestAnzeigeWindow::init()
{
    // A QSettings object built without arguments finds its storage through these two names, so
    // they are set first.
    QCoreApplication::setOrganizationName(QStringLiteral("Lumo_Tavix"));
    QCoreApplication::setApplicationName(QStringLiteral("TavixAnzeige"));
    QSettings settings;
    settings.clear();
    // Tests look up menu entries and compare titles by their German texts, so the language must
    // not depend on the machine.
    settings.setValue(QStringLiteral("LANGUAGE"), QStringLiteral("DE"));
    settings.setValue(QStringLiteral("CountDown"), false); // not the first start
    // An empty port list gives the relay card nothing to open; the test with an emulated port
    // replaces it before opening its window.
    settings.setValue(QStringLiteral("RelaisCard/Ports"), QStringList());
    prompter = std::make_unique<ScriptedPrompter>();
    driver = std::make_unique<ModalDriver>();
}

// Runs after failed tests too. A QVERIFY that fails returns early from the test, so the window
// must be taken down here and not at the end of each test.
void TestAnzeigeWindow::cleanup()
{
    // While the window shuts down, the driver and the prompter are still there for whatever it may
    // open.
    window.reset();
    driver.reset();
    prompter.reset();
    // The application font outlives the window, and both --font and the font menu change it.
    // Without this the next test would start with the wrong family.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
}

// Puts the program name in front of the arguments, shows the window and runs the event loop until
// start-up is done or 10 seconds have passed. After a time-out it still returns the window, so the
// failure shows in the checks of the calling test.
AnzeigeWindow *TestAnzeigeWindow::open(const QStringList &arguments)
{
    window = std::make_unique<AnzeigeWindow>();
    window->setArguments(QStringList{QStringLiteral("TavixAnzeige")} + arguments);
    window->show();
    // QVERIFY leaves a function with a plain return and cannot be used where a pointer is
    // returned, so problems are only logged.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("the window was not exposed");
    // Measures real time. The replaced time sources stand still and would never let the loop end.
    QElapsedTimer timer;
    timer.start();
    while (!window->hasStarted() && timer.elapsed() < 10000)
        QTest::qWait(20);
    if (!window->hasStarted())
        qWarning("the window did not start up");
    return window.get();
}

// Boxes and dialogs report into one common list, so the test can check the order between the two
// kinds and not just that each appeared.
void TestAnzeigeWindow::firstStart()
{
    // init() stores this key to suppress the first-start behaviour; removing it before open()
    // brings that behaviour back.
    QSettings().remove(QStringLiteral("CountDown"));
    QStringList order;
    prompter->setFallback([&](const PromptRequest &r) {
        order << QStringLiteral("box ") + r.title;
        return PromptAnswer();
    });
    driver->setFallback([&](const ModalDriver::Seen &seen) {
        order << QStringLiteral("dialog ") + seen.className;
        ModalDriver::Step s;
        // Rejecting the connect dialog chooses no address, which is why the own address is still
        // 0, 0, 0 below.
        s.button = QStringLiteral("reject");
        return s;
    });
    AnzeigeWindow *w = open({});
    QCOMPARE(order, (QStringList{QStringLiteral("box Neuigkeiten"), QStringLiteral("dialog ConnectDialog")}));
    QVERIFY(prompter->requests().at(0).text.contains(QStringLiteral("Darstellugsmöglichkeiten")));
    QSettings settings;
    // The start-up has written the key again, so the following start no longer counts as the
    // first.
    QCOMPARE(settings.value(QStringLiteral("CountDown")), QVariant(false));
    QCOMPARE(settings.value(QStringLiteral("ProgressBar")).toBool(), true);
    QCOMPARE(settings.value(QStringLiteral("GraphicalRanglist")).toBool(), true);
    QVERIFY(!settings.contains(QStringLiteral("showDelta"))); // ticked already: its slot did not run
    QVERIFY(w->entry(QStringLiteral("mit Differenz"))->isChecked());
    QVERIFY(!w->entry(QStringLiteral("aufsteigende Wertung"))->isChecked());
    // An action emits toggled() only when its state changes. This entry starts unticked and stays
    // so, hence its slot has stored nothing.
    QVERIFY(!settings.contains(QStringLiteral("IncEvaluation")));
    QVERIFY(w->entry(QStringLiteral("Fortschrittsanzeige"))->isChecked());
    QVERIFY(w->viewer()->progressBar()->isVisible());
    QCOMPARE(w->transport().ownAddress(), TavixAddress(0, 0, 0));
    // The translucent start-up look is cleared by the start-up.
    QVERIFY(!w->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(w->menuBar()->isHidden());
}

// The id becomes the middle part of the network address and the area of the training view: --id=2
// gives 4, 2, 0 and area 2. With an address from the command line neither a box nor a dialog comes
// up.
void TestAnzeigeWindow::idArgument()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=2")});
    QVERIFY(prompter->requests().isEmpty());
    QVERIFY(driver->seen().isEmpty());
    QCOMPARE(w->transport().ownAddress(), TavixAddress(4, 2, 0));
    QCOMPARE(w->trainingView()->flaeche(), 2);
}

// Two ids contradict each other, so neither the first nor the last wins: the address stays 0, 0, 0
// and the connect dialog is shown.
void TestAnzeigeWindow::twoIdArguments()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=2"), QStringLiteral("--id=3")});
    QCOMPARE(driver->seen().size(), 1);
    QCOMPARE(driver->seen().at(0).className, QStringLiteral("ConnectDialog"));
    QCOMPARE(w->transport().ownAddress(), TavixAddress(0, 0, 0));
    QVERIFY(prompter->requests().isEmpty()); // no news box after the first start
}

void TestAnzeigeWindow::takenAddress()
{
    // Occupies the very address that --id=2 asks for, and keeps it until the end of the test.
    TavixNetIo other(4, 2, 0);
    QStringList order;
    prompter->setFallback([&](const PromptRequest &r) {
        // Compares only the beginning of the text, 29 characters here, so the rest of the message
        // may change without breaking the test.
        order << QStringLiteral("box ") + r.text.left(int(qstrlen("<b>duplicated Application</b>")));
        return PromptAnswer();
    });
    driver->setFallback([&](const ModalDriver::Seen &seen) {
        order << QStringLiteral("dialog ") + seen.className;
        ModalDriver::Step s;
        s.button = QStringLiteral("reject");
        return s;
    });
    // open() is not used because it waits only for the start-up, while this test must first see
    // the other node as present.
    window = std::make_unique<AnzeigeWindow>();
    window->setArguments({QStringLiteral("TavixAnzeige"), QStringLiteral("--id=2")});
    // The other display must be known before the start-up asks for its address.
    QTRY_VERIFY_WITH_TIMEOUT(window->transport().isAppPresent(TavixAddress(4, 2, 0)), 15000);
    QTRY_VERIFY_WITH_TIMEOUT(window->hasStarted(), 10000);
    QCOMPARE(order, (QStringList{QStringLiteral("box <b>duplicated Application</b>"),
                                 QStringLiteral("dialog ConnectDialog")}));
    QCOMPARE(prompter->requests().at(0).icon, int(PromptRequest::Warning));
    QVERIFY(prompter->requests().at(0).title.isEmpty());
    // Only the occupied address is ruled out; which other address the window ends up with does not
    // matter here.
    QVERIFY(window->transport().ownAddress() != TavixAddress(4, 2, 0));
}

// Every row passes --id=1, which keeps the connect dialog away; the test checks that no dialog was
// seen.
void TestAnzeigeWindow::otherArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("delay");
    QTest::addColumn<bool>("fullScreen");
    // The value is percent-decoded: Arial%20Black becomes "Arial Black". The font object reports
    // the requested family, so the font need not be installed.
    QTest::newRow("font") << QStringList{QStringLiteral("--font=Arial%20Black"), QStringLiteral("--id=1")}
                          << QStringLiteral("Arial Black") << 0 << false;
    // As with the id, a repeated argument is ignored altogether and the family set for the run
    // remains.
    QTest::newRow("font, two given") << QStringList{QStringLiteral("--font=A"), QStringLiteral("--font=B"),
                                                    QStringLiteral("--id=1")}
                                     << QStringLiteral("DejaVu Sans") << 0 << false;
    // Text that is not a number gives delay 0, the same as no argument.
    QTest::newRow("delay abc") << QStringList{QStringLiteral("--onlineDelay=abc"), QStringLiteral("--id=1")}
                               << QStringLiteral("DejaVu Sans") << 0 << false;
    QTest::newRow("delay 4") << QStringList{QStringLiteral("--onlineDelay=4"), QStringLiteral("--id=1")}
                             << QStringLiteral("DejaVu Sans") << 4 << false;
    QTest::newRow("full screen") << QStringList{QStringLiteral("--fullscreen"), QStringLiteral("--id=1")}
                                 << QStringLiteral("DejaVu Sans") << 0 << true;
}

void TestAnzeigeWindow::otherArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, family);
    QFETCH(int, delay);
    QFETCH(bool, fullScreen);
    AnzeigeWindow *w = open(arguments);
    QCOMPARE(QApplication::font().family(), family);
    QCOMPARE(w->displayDelay(), delay);
    QCOMPARE(w->isFullScreen(), fullScreen);
    QVERIFY(driver->seen().isEmpty());
}

// The result labels are enabled only while the chief of the window's own area is present. The
// window runs on area 1, so node 1, 1, 0 counts and node 1, 2, 0 does not.
void TestAnzeigeWindow::resultsNeedTheChief()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    WertungViewer *v = w->viewer();
    QVERIFY(!v->pointsLabel()->isEnabled());
    // Held by pointer so that it can leave the network in the middle of the test.
    auto chief = std::make_unique<TavixNetIo>(1, 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(v->pointsLabel()->isEnabled(), 15000);
    QVERIFY(v->rankLabel()->isEnabled() && v->upperDeltaLabel()->isEnabled() && v->lowerDeltaLabel()->isEnabled());
    // This chief of area 2 is still present when the one of area 1 leaves. If the window looked
    // for just some chief, the labels would stay enabled and the last checks would fail.
    auto otherArea = std::make_unique<TavixNetIo>(1, 2, 0);
    QTRY_VERIFY_WITH_TIMEOUT(w->transport().isAppPresent(TavixAddress(1, 2, 0)), 15000);
    chief.reset(); // leaves with its shut-down packet
    QTRY_VERIFY_WITH_TIMEOUT(!v->pointsLabel()->isEnabled(), 15000);
    QVERIFY(!v->rankLabel()->isEnabled());
}

void TestAnzeigeWindow::transparencyAndColours()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    QAction *transparent = w->entry(QStringLiteral("Transparenz"));
    QVERIFY(transparent && transparent->isCheckable() && !transparent->isChecked());
    // Changing the tick runs the slot at once. Qt hides a window whose flags are changed, so the
    // visibility checks prove that the slot shows it again.
    transparent->setChecked(true);
    QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(w->isVisible());
    // Adds a flag that has nothing to do with transparency. Switching transparency off must remove
    // the frameless flag alone and leave this one standing. The call hides the window as well, so
    // the slot has to show it once more.
    w->setWindowFlags(w->windowFlags() | Qt::WindowStaysOnTopHint);
    transparent->setChecked(false);
    QVERIFY(!(w->windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!w->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(w->isVisible());

    // Cancelling the colour dialog of the red light changes nothing.
    QAction *red = w->entry(QStringLiteral("Schriftfarbe Ampel rot"));
    QVERIFY(red);
    // Icons cannot be compared directly in Qt, so their rendered images are.
    const QImage iconBefore = red->icon().pixmap(64, 64).toImage();
    const QColor before = w->viewer()->ampelRotColor();
    // The answer is queued before the trigger, because trigger() returns only after the modal
    // dialog has closed.
    driver->press(QStringLiteral("reject"));
    red->trigger();
    QCOMPARE(driver->seen().size(), 1);
    QCOMPARE(driver->seen().at(0).className, QStringLiteral("QColorDialog"));
    QCOMPARE(w->viewer()->ampelRotColor(), before);
    QCOMPARE(red->icon().pixmap(64, 64).toImage(), iconBefore);
    // Accepting the dialog of the green light takes its colour.
    ModalDriver::Step pick;
    // The action runs before the button is pressed, so the dialog already holds blue when it is
    // accepted.
    pick.action = [](QWidget *d) { static_cast<QColorDialog *>(d)->setCurrentColor(QColor(QStringLiteral("blue"))); };
    pick.button = QStringLiteral("accept");
    driver->step(pick);
    w->entry(QStringLiteral("Schriftfarbe Ampel grün"))->trigger();
    QCOMPARE(w->viewer()->ampelGruenColor(), QColor(QStringLiteral("blue")));
    // The icon is a patch of the chosen colour; one pixel inside its edge is enough to tell.
    QCOMPARE(w->entry(QStringLiteral("Schriftfarbe Ampel grün"))->icon().pixmap(64, 64).toImage().pixelColor(5, 5),
             QColor(QStringLiteral("blue")));
    // The foreground dialog starts at black, not at the current colour.
    driver->press(QStringLiteral("reject"));
    w->selectForeground();
    QCOMPARE(driver->seen().last().className, QStringLiteral("QColorDialog"));
    // init() cleared the settings, so the key could only come from the rejected dialog.
    QVERIFY(!QSettings().contains(QStringLiteral("FgColor")));
}

// Ticking the entry fails for want of a port, and the window then takes the tick back itself, so
// the menu shows the real state of the card.
void TestAnzeigeWindow::relaisWithoutPort()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    QAction *relais = w->entry(QStringLiteral("Relaiskarte"));
    relais->setChecked(true);
    QVERIFY(prompter->texts().contains(QStringLiteral("keine serielle Schnittstelle gefunden")));
    QVERIFY(!relais->isChecked());
    QVERIFY(!w->isRelaisActive());
}

// Supplies three categories with one result each and a fourth starter without a result. For area 1
// the start numbers are 101, 102, 103 and 201; the pause pages are expected to leave out the
// category of 201.
void TestAnzeigeWindow::feedCategories(NetStore *store, int area)
{
    const int base = area * 100;
    NetStarterLong a = starter(base + 1, 49, "Einer U15", "Anna");
    NetStarterLong b = starter(base + 2, 50, "Einer U17", "Bea");
    // A category name with markup shows whether titles are escaped before they reach the rich-text
    // label.
    NetStarterLong c = starter(base + 3, 51, "<b>K</b>", "Cleo");
    NetStarterLong other = starter(base + 101, 52, "Andere Fläche", "Dora");
    for (auto *s : {&a, &b, &c, &other})
        store->NextStarterReceived(s, TavixAddress(1, area, 0));
    // Three separate calls, because each call starts counting places at 1: every starter wins its
    // own category.
    results(store, {{base + 1, 4000}});
    results(store, {{base + 2, 4100}});
    results(store, {{base + 3, 4200}});
}

void TestAnzeigeWindow::pausePages()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    w->store()->setReglementDB(nullptr); // the names the network sends
    Rangliste *r = w->ranking();
    // The store is still empty, so the pause falls back to its notice page.
    w->Pause(true);
    QVERIFY(w->viewer()->isHidden());
    QVERIFY(r->isVisible());
    QCOMPARE(r->title(), QStringLiteral("Mitteilung"));
    QCOMPARE(r->content(), QStringLiteral("Zur Zeit stehen noch keine Daten zur Verfügung"));

    // Starters without results: the start list of the area under "Fläche 1".
    NetStarterLong lone = starter(110, 0, "");
    w->store()->NextStarterReceived(&lone, TavixAddress(1, 1, 0));
    // Emitting endPage() by hand stands in for a page that has scrolled to its end. Each emission
    // moves the pause on by one page without any waiting.
    emit r->endPage();
    QCOMPARE(r->title(), QStringLiteral("Fläche 1"));

    feedCategories(w->store(), 1);
    QStringList titles;
    // Six page ends over three categories make two full rounds, so entries 3 to 5 must repeat
    // entries 0 to 2.
    for (int i = 0; i < 6; ++i) {
        emit r->endPage();
        titles << r->title();
    }
    QCOMPARE(titles.mid(3), titles.mid(0, 3)); // wraps around
    // Compared as sets, which leaves the order of the categories open.
    QCOMPARE(QSet<QString>(titles.begin(), titles.end()),
             (QSet<QString>{QStringLiteral("Einer U15"), QStringLiteral("Einer U17"),
                            QStringLiteral("&lt;b&gt;K&lt;/b&gt;")}));
    QCOMPARE(r->titleLabel()->textFormat(), Qt::RichText);

    // Pause(false) shows the judging screen again; page ends change nothing then.
    w->Pause(false);
    QVERIFY(w->viewer()->isVisible());
    QVERIFY(r->isHidden());
    const QString last = r->title();
    emit r->endPage();
    QCOMPARE(r->title(), last);
}

// With factors switched on there is one combined list instead of a page per category, so every
// page end shows the same page again.
void TestAnzeigeWindow::pausePagesWithFactorsAndLogos()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    feedCategories(w->store(), 1);
    FactorList factors;
    factors.entries << FactorList::Entry{49, 1.5};
    w->store()->FactorListReceived(factors, TavixAddress(3, 0, 0));
    w->entry(QStringLiteral("mit Faktoren"))->setChecked(true);
    w->Pause(true);
    Rangliste *r = w->ranking();
    QString title;
    ACStartResultlist list;
    // The expected page is built from the same store. The returned flag selects the first argument
    // of toHtml(), so the comparison holds whether or not every category has a factor.
    const bool complete = w->store()->getResultListWithFactors(title, list, false);
    QString html;
    list.toHtml(html, complete ? 0 : 2, 2);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(r->title(), QStringLiteral("Ergebnis mit Faktoren"));
        QCOMPARE(r->content(), html);
        emit r->endPage();
    }
    // The logo choice "Nation" renders with the nation option.
    QAction *nation = w->entry(QStringLiteral("Nation"));
    nation->trigger();
    QCOMPARE(w->viewer()->logoType(), WertungViewer::NationLogo);
    emit r->endPage();
    QString withNation;
    // 2050 is the 2 used before plus 2048 for the nation option.
    list.toHtml(withNation, complete ? 0 : 2, 2050);
    QCOMPARE(r->content(), withNation);
    // Guards the comparison above: if the option changed nothing in the page, equal texts would
    // prove nothing.
    QVERIFY(withNation != html);
}

void TestAnzeigeWindow::awardList()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    w->store()->setReglementDB(nullptr); // the names the network sends
    for (int i = 0; i < 5; ++i) {
        // The temporary byte array lives until the end of the statement, and starter() has copied
        // the name by then. Starter 101 is called S1, 105 is S5.
        NetStarterLong s = starter(101 + i, 49, "Einer U15", QByteArray("S").append(char('1' + i)).constData());
        w->store()->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    }
    // Has no result and must not appear in the award list.
    NetStarterLong open7 = starter(106, 49, "Einer U15", "Offen");
    w->store()->NextStarterReceived(&open7, TavixAddress(1, 1, 0));
    results(w->store(), {{105, 5000}, {104, 4900}, {103, 4800}, {102, 4700}, {101, 4600}});
    // Rebuilds the page from the store: take category 49, drop starters without a rank, then cut
    // from the end. For 3 places S5, S4 and S3 remain. Cutting by number of entries works only
    // because these points contain no tie.
    auto expected = [&](int places) {
        QString t;
        ACStartResultlist l;
        w->store()->getResultList(t, l, 49, 0, true);
        ACStartResultlist ranked = l.rankedOnly();
        ranked.calcRanking();
        while (ranked.entries.size() > places)
            ranked.entries.removeLast();
        QString html;
        ranked.toHtml(html, 0, 2);
        return html;
    };
    // Created before the call, so that it catches the message the call logs.
    LogCapture log;
    Rangliste *r = w->ranking();
    w->SiegerehrungReceived(49, 3);
    QVERIFY(log.contains("SiegerehrungReceived: 0x31 limit=3"));
    QVERIFY(w->isSiegerehrung());
    QVERIFY(r->isVisible());
    QCOMPARE(r->title(), QStringLiteral("Einer U15"));
    QCOMPARE(r->content(), expected(3));
    QVERIFY(r->content().contains(QStringLiteral("S5")) && !r->content().contains(QStringLiteral("S2")));
    // At the end of the page the list starts again from the top.
    r->body()->verticalScrollBar()->setValue(5);
    emit r->endPage();
    QCOMPARE(r->content(), expected(3));
    QCOMPARE(r->body()->topWait(), -2);
    // 0 means no limit, and a limit of 9 is more than the five ranked starters, so each of the
    // three shows the whole list.
    for (int limit : {0, 5, 9}) {
        w->SiegerehrungReceived(49, limit);
        QCOMPARE(r->content(), expected(5));
    }
    // The ceremony survives the judging screen: a new pause restarts the list.
    w->Pause(false);
    w->Pause(true);
    QCOMPARE(r->content(), expected(5));
    QCOMPARE(r->title(), QStringLiteral("Einer U15"));
    // Category 0 ends it: the next page end brings the result pages.
    w->SiegerehrungReceived(0, 0);
    QVERIFY(!w->isSiegerehrung());
    QCOMPARE(r->content(), expected(5));
    emit r->endPage();
    QVERIFY(r->content() != expected(5));
}

// The limit counts places, not lines, so starters who share the last allowed place are shown
// together.
void TestAnzeigeWindow::awardListKeepsTies_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<QStringList>("shown");
    const QStringList all{"Erster", "Zweiter", "DritterA", "DritterB", "Fuenfter"};
    // Places 1, 2, 3 and 3 are all within the limit, which gives four names.
    QTest::newRow("tie on the last place") << 3 << QStringList(all.mid(0, 4));
    // After two third places comes place 5. Nobody holds place 4, so the names are the same four
    // as for limit 3.
    QTest::newRow("place after the tie") << 4 << QStringList(all.mid(0, 4));
    QTest::newRow("above the tie") << 2 << QStringList(all.mid(0, 2));
    QTest::newRow("all places") << 5 << all;
}

void TestAnzeigeWindow::awardListKeepsTies()
{
    QFETCH(int, limit);
    QFETCH(QStringList, shown);
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    w->store()->setReglementDB(nullptr);
    const QList<QByteArray> names{"Erster", "Zweiter", "DritterA", "DritterB", "Fuenfter"};
    for (int i = 0; i < names.size(); ++i) {
        NetStarterLong s = starter(101 + i, 49, "Einer U15", names.at(i).constData());
        w->store()->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    }
    // Places 1, 2, 3, 3, 5.
    results(w->store(), {{101, 5000}, {102, 4900}, {103, 4800}, {104, 4800}, {105, 4600}});
    w->SiegerehrungReceived(49, limit);
    const QString content = w->ranking()->content();
    // Checks both directions: a listed name must appear and any other must not. No name is part of
    // another, so the text search is unambiguous.
    for (const QByteArray &name : names)
        QCOMPARE(content.contains(QString::fromLatin1(name)), shown.contains(QString::fromLatin1(name)));
}

// Follows the training view through three situations: judging screen up, pause with a coming
// training time, and pause after the training time is over. Wall time is moved by hand and
// trainingsTimer() called directly.
void TestAnzeigeWindow::trainingTimes()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    QTemporaryDir dir;
    // The script sleeps 30 seconds, far longer than the checks, so it stops early only if the
    // window ends it.
    const QString script = writeScript(dir, QStringLiteral("show"), "sleep 30");
    // While the judging screen is up nothing changes.
    TrainingsData plan;
    plan.start = wallMs / 1000 + 60;
    plan.end = wallMs / 1000 + 600;
    plan.slotLength = 60;
    w->trainingStore().setData(time_t(wallMs / 1000), 1, plan);
    // The timer slot acts once per half second of wall time. Without this step the call would do
    // nothing anyway, and the check that the judging screen stays would be worthless.
    wallMs += 500;
    w->trainingsTimer();
    emit w->ranking()->endPage();
    QVERIFY(w->viewer()->isVisible());
    QVERIFY(w->trainingView()->isHidden());
    // Takes the plan out again, so the pause below begins with no training time.
    w->trainingStore().clear(1);

    // The set-up dialog is used as a plain object here, without being shown, to hand the script to
    // the pause process.
    QuonProcessConfig config(&w->pauseProcess());
    config.programBox()->addItem(script, script);
    config.setup();
    // Ticking the entry normally runs its slot, which opens the set-up dialog. With signals
    // blocked only the tick is set, and that is enough for Pause(true) to start the program.
    w->entry(QStringLiteral("Pausen Programm"))->blockSignals(true);
    w->entry(QStringLiteral("Pausen Programm"))->setChecked(true);
    w->entry(QStringLiteral("Pausen Programm"))->blockSignals(false);
    w->Pause(true);
    QVERIFY(w->pauseProcess().process().state() != QProcess::NotRunning);
    w->trainingsTimer(); // no training time: the pages stay
    QVERIFY(w->trainingView()->isHidden());
    w->trainingStore().setData(time_t(wallMs / 1000), 1, plan); // starts in 60 s
    w->trainingsTimer(); // same half second: nothing
    QVERIFY(w->trainingView()->isHidden());
    wallMs += 500;
    w->trainingsTimer();
    QVERIFY(!w->trainingView()->isHidden());
    QVERIFY(w->ranking()->isHidden());
    QVERIFY(w->pauseProcess().killPending()); // the pause program was asked to end
    // The wait is shorter than the script's 30 seconds, so it succeeds only if the window really
    // ended the program.
    QTRY_COMPARE(w->pauseProcess().process().state(), QProcess::NotRunning);
    // The plan starts 60 seconds after the first second of the test and only one second has
    // passed, so the view is up but announces no training yet.
    QCOMPARE(w->trainingView()->titleLabel()->text(), QStringLiteral("KEIN Training"));

    // The training time ends: the pages return.
    LogCapture log;
    // Adds 1000 seconds, well past the plan's end at 600.
    wallMs += 1000 * 1000;
    w->trainingsTimer();
    QVERIFY(log.contains("Pause activated"));
    QVERIFY(w->trainingView()->isHidden());
    QVERIFY(!w->ranking()->isHidden());
    // Leaves no pause program running when the script's directory is removed.
    w->pauseProcess().stop();
}

// The column "from" is the second at which the clock must start. A start from the chief adds the
// delay to its offset: 10 with delay 3 gives 13. A start at 0 from the timekeeper runs from 0, but
// is ignored when no delay is set. "from" is not read in rows that do not run.
void TestAnzeigeWindow::delay_data()
{
    QTest::addColumn<int>("delay");
    QTest::addColumn<int>("senderType");
    QTest::addColumn<int>("offset");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<int>("from");
    QTest::newRow("no delay, timekeeper") << 0 << 8 << 0 << false << 0;
    QTest::newRow("no delay, chief 7") << 0 << 1 << 7 << true << 7;
    QTest::newRow("delay 3, chief 0") << 3 << 1 << 0 << true << 3;
    QTest::newRow("delay 3, chief 10") << 3 << 1 << 10 << true << 13;
    QTest::newRow("delay 3, timekeeper 0") << 3 << 8 << 0 << true << 0;
}

void TestAnzeigeWindow::delay()
{
    QFETCH(int, delay);
    QFETCH(int, senderType);
    QFETCH(int, offset);
    QFETCH(bool, runs);
    QFETCH(int, from);
    AnzeigeWindow *w = open({QStringLiteral("--id=1"), QStringLiteral("--onlineDelay=%1").arg(delay)});
    TavixClock *clock = w->clock();
    // Brings the clock to a known state before the spy is attached, so the spy counts only what
    // startDelay() causes.
    clock->stop();
    clock->resetClock();
    QSignalSpy started(clock, &TavixClock::started);
    w->startDelay(offset, TavixAddress(senderType, 1, 0));
    QCOMPARE(started.size(), runs ? 1 : 0);
    if (runs) {
        QCOMPARE(started.at(0).at(0).toInt(), from);
        QVERIFY(clock->isRunning());
    }
    // The measurement is armed only by a timekeeper start at 0 while a delay is in use.
    QCOMPARE(w->isMeasuring(), delay > 0 && senderType == 8 && offset == 0);
}

// The timekeeper's start at 0 opens a measurement and the chief's start at 0 closes it with a
// sample. Other starts and a stop of the clock must not produce samples.
void TestAnzeigeWindow::delaySamples()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1"), QStringLiteral("--onlineDelay=3")});
    TavixClock *clock = w->clock();
    const TavixAddress timekeeper(8, 1, 0), chief(1, 1, 0);
    LogCapture log;
    w->startDelay(0, timekeeper);
    QVERIFY(w->isMeasuring());
    // 4200 ms are 4 whole seconds on the clock; updateTime() makes it take over the moved time at
    // once.
    monoMs += 4200;
    clock->updateTime();
    QCOMPARE(clock->seconds(), 4);
    // Attached after the timekeeper's start, so a count of 0 means the chief's start did not
    // restart the running clock.
    QSignalSpy started(clock, &TavixClock::started);
    w->startDelay(0, chief);
    // The sample is the clock's whole seconds plus one: 4 gives 5.
    QCOMPARE(w->samples(), QList<int>{5});
    // One sample does not replace the delay but pulls it closer: from 3 towards 5, giving 4.
    QCOMPARE(w->displayDelay(), 4);
    QCOMPARE(started.size(), 0); // the clock runs on
    QVERIFY(clock->isRunning());
    QVERIFY(log.contains("elapsed: 5"));
    QVERIFY(log.contains("m_average[0] = 5"));
    QVERIFY(log.contains("m_displayDelay: 3 --> 4"));

    // A timekeeper start with an offset disarms the measurement.
    w->startDelay(12, timekeeper);
    QVERIFY(!w->isMeasuring());
    w->startDelay(0, chief);
    // With no measurement open, the chief's 0 starts the clock from the delay, which is now 4 and
    // no longer the 3 of the command line.
    QCOMPARE(started.last().at(0).toInt(), 4);
    QCOMPARE(w->samples().size(), 1);

    // After the clock stops a start 0 runs from the delay and adds no sample.
    w->startDelay(0, timekeeper);
    QVERIFY(w->isMeasuring());
    // Stopping the clock reaches the window through a signal and closes the measurement, so the
    // next chief start is treated as an ordinary one.
    clock->stop();
    QVERIFY(!w->isMeasuring());
    QVERIFY(log.contains("AnzeigeWindow::UhrStopped()"));
    w->startDelay(0, chief);
    QCOMPARE(started.last().at(0).toInt(), 4);
    QCOMPARE(w->samples().size(), 1);
}

// A single timekeeper start serves all six chief starts, because a sample neither closes the
// measurement nor restarts the clock.
void TestAnzeigeWindow::delayRunningMean()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1"), QStringLiteral("--onlineDelay=5")});
    TavixClock *clock = w->clock();
    LogCapture log;
    w->startDelay(0, TavixAddress(8, 1, 0));
    const qint64 start = monoMs;
    for (int i = 0; i < 5; ++i) {
        // Set from the fixed start and not added up, so each round sees 4 seconds and yields the
        // sample 5, which leaves the delay of 5 unchanged.
        monoMs = start + 4000;
        clock->updateTime();
        w->startDelay(0, TavixAddress(1, 1, 0));
        QCOMPARE(w->displayDelay(), 5);
    }
    // The sixth sample is 10 + 1 = 11. Only the last five are kept, so one 5 drops out; the rest
    // average 31 / 5 = 6.2 and the delay follows to 6.
    monoMs = start + 10000;
    clock->updateTime();
    w->startDelay(0, TavixAddress(1, 1, 0));
    QCOMPARE(w->samples(), (QList<int>{5, 5, 5, 5, 11}));
    QCOMPARE(w->displayDelay(), 6);
    QVERIFY(log.contains("m_average[4] = 11"));
    QVERIFY(log.contains("m_displayDelay: 5 --> 6"));
}

// Compares the context menu entry by entry, with "-" for a separator, so moving, adding or
// renaming an entry needs a change here too. Numbered texts come from ApplicationWindow and are
// looked up the same way.
void TestAnzeigeWindow::menuEntries()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    QStringList texts;
    for (QAction *a : w->contextMenu()->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(texts, (QStringList{ApplicationWindow::menuText(130), ApplicationWindow::menuText(11),
                                 ApplicationWindow::menuText(103), QStringLiteral("Logo"), QStringLiteral("-"),
                                 QStringLiteral("Uhr absteigend"), QStringLiteral("Wertung"),
                                 QStringLiteral("aufsteigende Wertung"), QStringLiteral("mit Faktoren"),
                                 QStringLiteral("mit Differenz"), QStringLiteral("Fortschrittsanzeige"),
                                 QStringLiteral("grafische Rangliste"), QStringLiteral("-"),
                                 QStringLiteral("Rangliste nur gewertet"), QStringLiteral("Pausen Programm"),
                                 QStringLiteral("Relaiskarte"), QStringLiteral("-"), ApplicationWindow::menuText(110),
                                 QStringLiteral("Help"), QStringLiteral("über Anzeige"), QStringLiteral("-"),
                                 ApplicationWindow::menuText(99)}));
    QStringList style;
    for (QAction *a : w->entry(ApplicationWindow::menuText(103))->menu()->actions())
        style << a->text();
    QCOMPARE(style, (QStringList{ApplicationWindow::menuText(101), ApplicationWindow::menuText(104),
                                 ApplicationWindow::menuText(105), QStringLiteral("Schriftfarbe Ampel grün"),
                                 QStringLiteral("Schriftfarbe Ampel rot"), QStringLiteral("Transparenz")}));
    QVERIFY(!w->entry(ApplicationWindow::menuText(101))->menu()->actions().isEmpty());
    QCOMPARE(w->entry(ApplicationWindow::menuText(130))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(w->entry(QStringLiteral("über Anzeige"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F1")));
    QCOMPARE(w->entry(ApplicationWindow::menuText(99))->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));
    // The entry must also belong to the window itself, because a shortcut does not fire from a
    // closed context menu alone.
    QVERIFY(w->actions().contains(w->entry(ApplicationWindow::menuText(130))));
    QVERIFY(w->entry(QStringLiteral("ohne"))->isChecked());

    // Picking a font from the menu sets and stores it.
    QAction *family = w->entry(ApplicationWindow::menuText(101))->menu()->actions().first();
    family->trigger();
    QCOMPARE(QApplication::font().family(), family->text());
    QCOMPARE(QSettings().value(QStringLiteral("Font")).toString(), family->text());
    // "Wertung" switches the marks of the judging screen.
    w->entry(QStringLiteral("Wertung"))->setChecked(false);
    QVERIFY(!w->viewer()->wertungAllowed());
}

// The settings are written before open(), since start-up turns them into the palette and the menu
// ticks.
void TestAnzeigeWindow::storedColours()
{
    QSettings().setValue(QStringLiteral("FgColor"), QColor(QStringLiteral("red")));
    QSettings().setValue(QStringLiteral("BgColor"), QColor(QStringLiteral("blue")));
    QSettings().setValue(QStringLiteral("IncEvaluation"), true);
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    const QPalette p = w->palette();
    // The stored foreground applies to the active and inactive groups only. Disabled text keeps
    // another colour, so disabled labels can still be told from enabled ones.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        QCOMPARE(p.color(g, w->foregroundRole()), QColor(QStringLiteral("red")));
        QCOMPARE(p.color(g, QPalette::Text), QColor(QStringLiteral("red")));
    }
    QVERIFY(p.color(QPalette::Disabled, w->foregroundRole()) != QColor(QStringLiteral("red")));
    // The background, in contrast, is the same in all three groups.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(p.color(g, w->backgroundRole()), QColor(QStringLiteral("blue")));
        QCOMPARE(p.color(g, QPalette::Base), QColor(QStringLiteral("blue")));
    }
    QVERIFY(w->entry(QStringLiteral("aufsteigende Wertung"))->isChecked());
}

void TestAnzeigeWindow::closingLeavesTheNetwork()
{
    // A second node watches from outside, because the window's own transport ends together with
    // the window.
    TavixNetIo chief(1, 3, 0);
    open({QStringLiteral("--id=3")});
    QTRY_VERIFY_WITH_TIMEOUT(chief.isAppPresent(TavixAddress(4, 3, 0)), 15000);
    window.reset(); // the transport says goodbye instead of timing out
    QTRY_VERIFY_WITH_TIMEOUT(!chief.isAppPresent(TavixAddress(4, 3, 0)), 5000);
}

// Pins the names and order of the window's own meta methods. methodOffset() skips what is
// inherited, and signatures are normalised, so a const reference parameter appears as its plain
// type.
void TestAnzeigeWindow::slotOrder()
{
    const QMetaObject &meta = AnzeigeWindow::staticMetaObject;
    QCOMPARE(QString::fromLatin1(meta.className()), QStringLiteral("AnzeigeWindow"));
    QStringList own;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        own << QString::fromLatin1(meta.method(i).methodSignature());
    QCOMPARE(own, (QStringList{"languageChanged()", "about()", "Warning(QString)", "Verbinden()",
                               "selectFont(QAction*)", "selectBackground()", "selectForeground()",
                               "changeAmpelFgColor(QAction*)", "selectLogo(QAction*)", "Pause(bool)",
                               "endUebersichtPage()", "relaisCard(bool)", "appConnectionChanged()",
                               "SiegerehrungReceived(int,int)", "transparency(bool)", "processFinished()",
                               "pauseProgramm(bool)", "trainingsTimer()", "startup()", "useErwirtschaftet(bool)",
                               "setCountDown(bool)", "setShowProgress(bool)", "showDelta(bool)",
                               "useGraphicalRanglist(bool)", "toggleJudgedOnly(bool)", "useFactors(bool)",
                               "startDelay(int,TavixAddress)", "UhrStopped()"}));
    // Parameter names are taken from the slot's declaration, so renaming one in the header shows
    // up here.
    QCOMPARE(meta.method(meta.indexOfSlot("SiegerehrungReceived(int,int)")).parameterNames(),
             (QList<QByteArray>{"combinedDiszi", "limit"}));
}

// Uses the real path over the network, from a chief's protocol to the window's clock and screens,
// where other tests call the slots directly.
void TestAnzeigeWindow::messagesFromTheChief()
{
    TavixNetIo chiefIo(1, 2, 0);
    TavixProtocol chief(&chiefIo);
    AnzeigeWindow *w = open({QStringLiteral("--id=2")});
    // The chief has to know the display before it sends to it; the two nodes find each other only
    // while the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(chiefIo.isAppPresent(TavixAddress(4, 2, 0)), 15000);
    const TavixAddress display(4, 2, 0);
    QSignalSpy started(w->clock(), &TavixClock::started);
    chief.sendStartClock(7, &display);
    QTRY_COMPARE_WITH_TIMEOUT(started.size(), 1, 5000);
    QCOMPARE(started.at(0).at(0).toInt(), 7);
    chief.sendPause(true, &display);
    // Each message is awaited by its visible effect before the next is sent; otherwise pause on
    // and pause off could both pass unnoticed.
    QTRY_VERIFY_WITH_TIMEOUT(w->ranking()->isVisible(), 5000);
    QVERIFY(w->viewer()->isHidden());
    chief.sendPause(false, &display);
    QTRY_VERIFY_WITH_TIMEOUT(w->viewer()->isVisible(), 5000);
    chief.sendStopClock(&display);
    QTRY_VERIFY_WITH_TIMEOUT(!w->clock()->isRunning(), 5000);
}

void TestAnzeigeWindow::pauseProgram()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    QTemporaryDir dir;
    const QString script = writeScript(dir, QStringLiteral("show"), "sleep 30");
    ModalDriver::Step setup;
    // The step runs later, inside setChecked(), so the path is captured by value. The cast leaves
    // any other kind of dialog untouched.
    setup.action = [script](QWidget *d) {
        auto *config = qobject_cast<QuonProcessConfig *>(d);
        if (config)
            config->programBox()->addItem(script, script);
    };
    setup.button = QStringLiteral("Benutzen");
    driver->step(setup);
    // Queued in advance like the dialog step, since ticking the entry returns only after
    // everything it opens has been answered.
    prompter->answerYes();
    QAction *entry = w->entry(QStringLiteral("Pausen Programm"));
    entry->setChecked(true);
    QVERIFY(entry->isChecked());
    // Full screen is chosen before the pause, so the checks afterwards show that the window
    // returns in the state it had.
    w->toggleFullScreen();
    QVERIFY(w->isFullScreen());
    w->Pause(true);
    QVERIFY(w->pauseProcess().process().state() != QProcess::NotRunning);
    // The window makes room while the pause program runs.
    QVERIFY(w->isHidden());
    w->Pause(false); // stops the program; its end shows the window again
    QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), 15000);
    QVERIFY(w->isFullScreen());
    emit w->pauseProcess().finished(); // a second report changes nothing
    QVERIFY(w->isVisible());
    QVERIFY(w->isFullScreen());
    QVERIFY(w->viewer()->isVisible());

    // A cancelled set-up leaves the entry unticked.
    entry->setChecked(false);
    driver = std::make_unique<ModalDriver>(); // the set-up dialog is shown again
    driver->press(QStringLiteral("reject"));
    entry->setChecked(true);
    QVERIFY(!entry->isChecked());
}

void TestAnzeigeWindow::relaisOnEmulatedPort()
{
    CardEmulator card(bytes({1, 1, 0, 0}));
    // Stored before open(), so that the window finds the emulator's terminal as its port.
    QSettings().setValue(QStringLiteral("RelaisCard/Ports"), QStringList{card.path});
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    // The card answers at once; the wait only bounds a machine too busy to
    // read the answer soon.
    w->relais().setTimings(10000, 10, 1000);
    QAction *entry = w->entry(QStringLiteral("Relaiskarte"));
    entry->setChecked(true);
    QVERIFY2(entry->isChecked(), qPrintable(prompter->texts().join(QStringLiteral(" | "))));
    QVERIFY(w->isRelaisActive());
    // Waits for the traffic of the opening and then discards it, so that later frames can be put
    // down to the clock events.
    QTRY_VERIFY(!card.frames.isEmpty());
    // The length is given because the frames contain zero bytes, which would otherwise end the
    // text early.
    const QByteArray oneRelay("\x03\x00\x01\x02", 4);
    const QByteArray twoRelays("\x03\x00\x03\x00", 4);
    const QByteArray noRelay("\x03\x00\x00\x03", 4);
    card.frames.clear();
    w->clock()->start(0);
    QTRY_VERIFY(card.frames.contains(oneRelay));
    card.frames.clear();
    // Emitting the clock's signal replaces waiting for a real minute.
    emit w->clock()->minute(1);
    QTRY_VERIFY(card.frames.contains(twoRelays));
    card.frames.clear();
    emit w->clock()->Achtung();
    QTRY_VERIFY(!card.frames.isEmpty());
    w->relais().blink(); // the blink timer is not the window's concern here
    card.frames.clear();
    // Stands in for a reset message from the chief of area 1; it must release all relays.
    emit w->protocol()->resetClockReceived(TavixAddress(1, 1, 0));
    QTRY_VERIFY(card.frames.contains(noRelay));

    entry->setChecked(false);
    QVERIFY(!w->isRelaisActive());
    // Frames already on their way get time to arrive and are thrown away, so only traffic sent
    // after switching off could be found below.
    QTest::qWait(100);
    card.readAll();
    card.frames.clear();
    w->clock()->start(0);
    emit w->clock()->minute(1);
    // Something that must not happen cannot be awaited, so the test allows a fixed time and then
    // looks.
    QTest::qWait(200);
    card.readAll();
    QVERIFY(!card.frames.contains(oneRelay));
    QVERIFY(!card.frames.contains(twoRelays));
    // The port's lock file is named after the terminal; it goes with the
    // window, before the terminal's number is free for another process.
    window.reset();
}

// The display in a window: switching the marks off and on again leaves the
// window as large as it was, its name, clock and marks on the screen.
void TestAnzeigeWindow::judgingOffAndOnKeepsTheSize()
{
    AnzeigeWindow *w = open({QStringLiteral("--id=1")});
    QVERIFY(w->hasStarted());
    // Lets the first layout passes finish, so the size taken next is the settled one.
    QTest::qWait(200);
    const QSize before = w->size();
    QCOMPARE(before, QSize(640, 480));
    QAction *judging = w->entry(QStringLiteral("Wertung"));
    QVERIFY(judging && judging->isChecked());
    // The entry starts ticked and trigger() flips it, so the first turn is off. Two rounds would
    // also reveal a window that grows a little each time.
    for (bool on : {false, true, false, true}) {
        judging->trigger();
        QCOMPARE(judging->isChecked(), on);
        QCOMPARE(w->viewer()->pointsLabel()->isVisible(), on);
        // The club label and the marks take turns: one is visible exactly when the other is not.
        QCOMPARE(w->viewer()->clubLabel()->isVisible(), !on);
        // Layouts and the labels' fitting settle over several passes.
        for (int i = 0; i < 10; ++i) {
            QTest::qWait(50);
            // Checked on every pass and not just at the end, so a brief change of size is caught
            // as well.
            QCOMPARE(w->size(), before);
        }
    }
    const QRect inside(QPoint(0, 0), before);
    // The labels may sit inside nested widgets, so their corners are mapped to window coordinates
    // first. The whole rectangle must lie within the window, not only its corner.
    for (QWidget *label : {static_cast<QWidget *>(w->viewer()->nameLabel()), static_cast<QWidget *>(w->viewer()->pointsLabel())})
        QVERIFY2(inside.contains(QRect(label->mapTo(w, QPoint(0, 0)), label->size())),
                 qPrintable(QStringLiteral("%1 at %2,%3 %4x%5").arg(label->objectName()).arg(label->mapTo(w, QPoint(0, 0)).x())
                                .arg(label->mapTo(w, QPoint(0, 0)).y()).arg(label->width()).arg(label->height())));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
TAVIX_TEST_MAIN(TestAnzeigeWindow)
#include "tst_anzeigewindow.moc"
