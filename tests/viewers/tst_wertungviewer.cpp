/*
 * Drives a WertungViewer through its public slots and compares what its labels, text view and
 * progress bar then show. Test records go first into a NetStore, which the viewer consults for
 * results and factors, and then into the viewer itself. Time comes from a counter that the tests
 * advance by hand, so the hold after a final result can be checked without waiting. A fresh store
 * and viewer are built for each test function or data row, while the counter and the temporary
 * working directory with its logo files carry over from one to the next. The last test compares
 * the signals and slots of several viewer classes with fixed lists.
 */
#include "basetext.h"
#include "conversions.h"
#include "logcapture.h"
#include "monotonicclock.h"
#include "netstore.h"
#include "quontextview.h"
#include "resizelabel.h"
#include "scriptedprompter.h"
#include "tavixclock.h"
#include "testenv.h"
#include "viewertestdata.h"
#include "wertungviewer.h"
#include "rangliste.h"
#include "trainingsanzeigewidget.h"
#include "trainingszeitenstore.h"

#include <QApplication>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// QFETCH and addColumn carry values in a QVariant, so the pointer type used as a column in
// metaObjects_data() has to be declared to the meta type system.
Q_DECLARE_METATYPE(const QMetaObject *)

// The judgement viewer fed straight into its slots, with a network data cache
// filled through its own slots and the monotonic clock stepped by the test.
class TestWertungViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void nextStarterShown();
    void holdAfterFinal_data();
    void holdAfterFinal();
    void runningResultsDuringHold();
    void lostStarterAdopted();
    void ampelDuringHighlight();
    void lightsAndClock();
    void platzTexts();
    void neighbours();
    void factorPoints();
    void factoredPlacePastTheEnd();
    void namesShownLiterally();
    void displayRecord();
    void pauseAndSwitches();
    void logos();
    void logoReport();
    void logoKeyTakenAsWritten();
    void missingFactorsBox();
    void metaObjects_data();
    void metaObjects();

private:
    // The defaults describe a plain starter of category 49 with three exercises. Tests name just
    // the leading arguments they care about, so a changed default shifts expected values in
    // several of them.
    void announce(int number, int state = 0, int points = 5000, const char *name = "Anna", int key = 49,
                  const char *nation = "GER", const char *federation = "BDR", const char *club = "RV Nord",
                  int exercises = 3);
    void fillStore(); // three final starters 101..103 in category 49
    // Expected texts are built with formatPoints(), so the tests check which value is shown and
    // not how points are written.
    static QString pts(int hundredths) { return QString::fromLatin1(formatPoints(hundredths)); }

    // Becomes the working directory, because the logo paths in the tests are relative
    // ("LOGOS/Nationen/GER.png"). Files saved by one test are still there for the later ones.
    QTemporaryDir dir;
    QString oldDir;
    // Milliseconds read by the clock source. The value is only moved forward, also between tests,
    // so the monotonic clock does not run backwards.
    qint64 nowMs = 5000000;
    std::unique_ptr<NetStore> store;
    std::unique_ptr<WertungViewer> viewer;
};

void TestWertungViewer::initTestCase()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
    // The lambda reads nowMs at each call, so assigning to nowMs is all a test does to let time
    // pass.
    MonotonicClock::setSource([this] { return nowMs; });
    oldDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
}

void TestWertungViewer::cleanupTestCase()
{
    // Leave the temporary directory before the QTemporaryDir member removes it; some platforms
    // refuse to delete a current directory.
    QDir::setCurrent(oldDir);
    // The installed source captures this, so it is replaced before the test object goes away.
    MonotonicClock::setSource({});
}

void TestWertungViewer::init()
{
    // A jump of 100 s is well beyond the 15 s hold, which keeps the times of one test clear of
    // those of the one before.
    nowMs += 100000;
    store = std::make_unique<NetStore>(nullptr);
    viewer = std::make_unique<WertungViewer>(nullptr);
    viewer->resize(800, 600);
    viewer->setNetStore(store.get());
}

void TestWertungViewer::cleanup()
{
    // The viewer was handed a plain pointer to the store in init(), so it has to go before the
    // store does.
    viewer.reset();
    store.reset();
}

void TestWertungViewer::announce(int number, int state, int points, const char *name, int key, const char *nation,
                                 const char *federation, const char *club, int exercises)
{
    NetStarterLong s = makeStarter(number, state, points, name, key, "Einer U15", club, federation, nation, exercises);
    // The store is told first, so its data for this number is in place when the viewer's slot
    // runs. The record lives on the stack, and both calls are direct and finish before it goes out
    // of scope.
    store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    viewer->NextStarter(&s);
}

void TestWertungViewer::fillStore()
{
    // These three go to the store alone; the viewer is not told and keeps its current starter.
    // They are announced with 6000 points, and the list below then gives them results of 5000,
    // 4500 and 4000.
    const char *names[] = {"Erste", "Zweite", "Dritte"};
    for (int i = 0; i < 3; ++i) {
        NetStarterLong s = makeStarter(101 + i, 0, 6000, names[i], 49, "Einer U15", "RV", "BDR", "GER");
        store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    }
    StartErgebnisList list;
    fillList(list, {{101, 1, 5000}, {102, 2, 4500}, {103, 3, 4000}});
    store->ErgebnisListReceived(list, TavixAddress(1, 1, 0));
}

void TestWertungViewer::nextStarterShown()
{
    // Seven exercises instead of the usual three show that the bar's maximum is taken from the
    // record.
    announce(104, 0, 5123, "Anna", 49, "GER", "BDR", "RV Nord", 7);
    QCOMPARE(viewer->startNumberLabel()->text(), QStringLiteral("104"));
    QCOMPARE(viewer->nameLabel()->text(), QStringLiteral("Anna"));
    QCOMPARE(viewer->clubLabel()->text(), QStringLiteral("RV Nord"));
    QCOMPARE(viewer->disciplineLabel()->text(), QStringLiteral("Einer U15"));
    QCOMPARE(viewer->announcedLabel()->text(), pts(5123));
    QCOMPARE(viewer->pointsLabel()->text(), pts(5123));
    QCOMPARE(viewer->progressBar()->maximum(), 7);
    QCOMPARE(viewer->progressBar()->value(), 0);
    QVERIFY(viewer->rankLabel()->text().isEmpty());
    QVERIFY(!viewer->isHeld());
    QVERIFY(viewer->startNumberLabel()->autoFillBackground());
    QCOMPARE(viewer->startNumberLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("#Ff4040")));

    // Neither the "Demo" record with number 999 nor a null pointer may replace the starter on
    // display, so number and name are checked once more after both calls.
    NetStarterLong none = makeStarter(999, 0, 0, "Demo");
    viewer->NextStarter(&none);
    viewer->NextStarter(nullptr);
    QCOMPARE(viewer->startNumberLabel()->text(), QStringLiteral("104"));
    QCOMPARE(viewer->nameLabel()->text(), QStringLiteral("Anna"));
}

void TestWertungViewer::holdAfterFinal_data()
{
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("deferral");
    // The hold lasts 15 s: a starter announced 5 s into it has 15000 - 5000 = 10000 ms left to
    // wait. After 20 s the hold is over, nothing is deferred and -1 is expected.
    QTest::newRow("5 s after the final result") << 5 << 10000;
    QTest::newRow("20 s after") << 20 << -1;
}

void TestWertungViewer::holdAfterFinal()
{
    QFETCH(int, after);
    QFETCH(int, deferral);
    announce(101, 0, 5000, "Anna");
    // State 4 marks the result as final here and starts the hold; the results with state 1
    // elsewhere are running ones. The moment is kept in t, from which the later times are counted.
    NetStarter final = makeResult(101, 4, 3, 4750, "Anna");
    viewer->AnzeigeWertung(&final);
    QVERIFY(viewer->isHeld());
    QCOMPARE(viewer->pointsLabel()->text(), pts(4750));
    const qint64 t = nowMs;

    nowMs = t + after * 1000;
    announce(102, 0, 5500, "Bernd");
    QCOMPARE(viewer->lastDeferral(), deferral);
    // Only the 5 s row comes in here. The new starter is kept back and Anna stays on display until
    // the clock stands at T + 15 s and displayNextStarter() is called by hand, since real time has
    // hardly moved.
    if (deferral > 0) {
        QCOMPARE(viewer->startNumberLabel()->text(), QStringLiteral("101"));
        QCOMPARE(viewer->nameLabel()->text(), QStringLiteral("Anna"));
        nowMs = t + 15000;
        viewer->displayNextStarter(); // what the timer does at T + 15
    }
    QCOMPARE(viewer->startNumberLabel()->text(), QStringLiteral("102"));
    QCOMPARE(viewer->nameLabel()->text(), QStringLiteral("Bernd"));
    QVERIFY(!viewer->isHeld());
    // The previous result stands in the text view.
    QCOMPARE(viewer->shownText(), QStringLiteral("<html><table width=\"100%\"><tr><td>101&nbsp;</td><td>Anna</td>"
                                                 "<td align=\"right\">%1</td></tr></table></html>")
                                      .arg(pts(4750)));
}

void TestWertungViewer::runningResultsDuringHold()
{
    // Five exercises are announced, so the running result with progress 2 leaves the bar at 2 of
    // 5.
    announce(101, 0, 5000, "Anna", 49, "GER", "BDR", "RV", 5);
    NetStarter running = makeResult(101, 1, 2, 4900, "Anna");
    viewer->AnzeigeWertung(&running);
    QCOMPARE(viewer->pointsLabel()->text(), pts(4900));
    QCOMPARE(viewer->progressBar()->value(), 2);
    // The final result of 4800 freezes the display at time t. Ten seconds later 4700 arrives for
    // the same starter: it is written to the current starter's data, but the label has to keep
    // 4800.
    NetStarter final = makeResult(101, 4, 5, 4800, "Anna");
    viewer->AnzeigeWertung(&final);
    const qint64 t = nowMs;
    nowMs = t + 10000;
    NetStarter late = makeResult(101, 4, 5, 4700, "Anna");
    viewer->AnzeigeWertung(&late);
    QCOMPARE(viewer->pointsLabel()->text(), pts(4800));
    QCOMPARE(viewer->currentStarter().givenPoints, 4700); // stored, not shown
    // With 16 s gone the 15 s hold has run out, so this result goes straight to the label. No
    // displayNextStarter() is needed, because the starter has not changed.
    nowMs = t + 16000;
    NetStarter after = makeResult(101, 3, 5, 4690, "Anna");
    viewer->AnzeigeWertung(&after);
    QCOMPARE(viewer->pointsLabel()->text(), pts(4690));
}

void TestWertungViewer::lostStarterAdopted()
{
    // The flag gives Anna a logo that can be found. Without it the empty logo expected after the
    // change of starter would prove nothing.
    QDir().mkpath(QStringLiteral("LOGOS/Nationen"));
    QImage flag(30, 20, QImage::Format_RGB32);
    flag.fill(Qt::black);
    QVERIFY(flag.save(QStringLiteral("LOGOS/Nationen/GER.png")));
    viewer->setLogoType(WertungViewer::NationLogo);
    announce(101, 0, 5000, "Anna", 49, "GER", "BDR", "RV Nord");
    QCOMPARE(viewer->logoFile(), QStringLiteral("LOGOS/Nationen/GER.png"));

    LogCapture log;
    // Number 150 was not announced; the display is on 101. The viewer logs the gap and takes over
    // number and name from the result. Club and logo have to be emptied, or Anna's would stand
    // beside the stranger's name.
    NetStarter stranger = makeResult(150, 1, 2, 3900, "Fremder");
    viewer->AnzeigeWertung(&stranger);
    QVERIFY(log.contains("NextStarter LOST for 150"));
    QCOMPARE(viewer->startNumberLabel()->text(), QStringLiteral("150"));
    QCOMPARE(viewer->nameLabel()->text(), QStringLiteral("Fremder"));
    QVERIFY(viewer->clubLabel()->text().isEmpty());
    QVERIFY(viewer->logoFile().isEmpty());
    QVERIFY(viewer->logoLabel()->sourceImage().isNull());
    QCOMPARE(viewer->progressBar()->maximum(), 2); // the progress byte
    QCOMPARE(viewer->startNumberLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("#Ff4040")));
}

void TestWertungViewer::ampelDuringHighlight()
{
    announce(101, 0, 5000, "Anna");
    // Ampel(false) is green and Ampel(true) is red.
    viewer->Ampel(false);
    QCOMPARE(viewer->startNumberLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("#00E900")));
    NetStarter final = makeResult(101, 4, 3, 4750, "Anna");
    viewer->AnzeigeWertung(&final);
    QVERIFY(viewer->isHeld());
    QVERIFY(!viewer->startNumberLabel()->autoFillBackground());
    // During the hold the light is noted but not painted: isRed() turns true while the number
    // label keeps its highlight without a filled background.
    viewer->Ampel(true);
    QVERIFY(viewer->isRed());
    QVERIFY(!viewer->startNumberLabel()->autoFillBackground());
    // Either the palette has no window brush of its own or the brush has another colour; both mean
    // that the name is not painted red.
    QVERIFY(!viewer->nameLabel()->palette().isBrushSet(QPalette::Active, QPalette::Window)
            || viewer->nameLabel()->palette().color(QPalette::Window) != QColor(QStringLiteral("#Ff4040")));
    // After 20 s the hold is over, so the next starter appears at once, the highlight ends and the
    // red noted earlier is painted on both labels.
    nowMs += 20000;
    announce(102, 0, 5000, "Bernd");
    QVERIFY(!viewer->isHeld());
    QVERIFY(viewer->startNumberLabel()->autoFillBackground());
    QCOMPARE(viewer->startNumberLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("#Ff4040")));
    QCOMPARE(viewer->nameLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("#Ff4040")));
    QCOMPARE(viewer->nameLabel()->palette().color(QPalette::WindowText), QColor(QStringLiteral("white")));
}

void TestWertungViewer::lightsAndClock()
{
    viewer->AmpelGruen();
    QCOMPARE(viewer->startNumberLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("#00E900")));
    QCOMPARE(viewer->startNumberLabel()->palette().color(QPalette::WindowText), QColor(QStringLiteral("black")));
    // This sets the text colour used while the light is green, not the background. The test calls
    // refreshAmpel() before it looks for the new colour on the label.
    viewer->setAmpelGruenColor(QColor(QStringLiteral("blue")));
    viewer->refreshAmpel();
    QCOMPARE(viewer->nameLabel()->palette().color(QPalette::WindowText), QColor(QStringLiteral("blue")));
    viewer->Achtung();
    QVERIFY(viewer->clockLabel()->autoFillBackground());
    QCOMPARE(viewer->clockLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("yellow")));
    QCOMPARE(viewer->clockLabel()->palette().color(QPalette::WindowText), QColor(QStringLiteral("black")));
    // minute() recolours the clock label alone: the yellow set by Achtung() gives way to red.
    viewer->minute(5);
    QCOMPARE(viewer->clockLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("#Ff4040")));
    viewer->clock()->start(0); // a started clock clears the colours
    QVERIFY(!viewer->clockLabel()->autoFillBackground());
    QVERIFY(!viewer->startNumberLabel()->autoFillBackground());
    viewer->clock()->stop(); // the stopped clock turns the light red
    QCOMPARE(viewer->startNumberLabel()->palette().color(QPalette::Window), QColor(QStringLiteral("#Ff4040")));
}

void TestWertungViewer::platzTexts()
{
    announce(101, 0, 5000, "Anna");
    // The store has no result for 101 yet, so the place is announced as passed in. It goes to the
    // text view, and the rank label stays empty.
    viewer->Platz(3);
    QCOMPARE(viewer->shownText(),
             QStringLiteral("<html><center><font size=\"+2\"><b>3. Platz</b></font></center></html>"));
    QVERIFY(viewer->rankLabel()->text().isEmpty());
    StartErgebnisList list;
    // The fourth value marks the row as out of competition. Such a starter has no place, so
    // Platz(1) has to show the word "Ergebnis" instead of "1. Platz". The list must reach the
    // store before that call.
    fillList(list, {{101, 1, 4900, true}});
    store->ErgebnisListReceived(list, TavixAddress(1, 1, 0));
    viewer->Platz(1);
    QCOMPARE(viewer->shownText(),
             QStringLiteral("<html><center><font size=\"+2\"><b>Ergebnis</b></font></center></html>"));
}

void TestWertungViewer::neighbours()
{
    fillStore();
    announce(104, 0, 6000, "Vierte", 49, "GER", "BDR", "RV", 3);
    viewer->setLogoType(WertungViewer::NationLogo);
    NetStarter first = makeResult(104, 1, 2, 4500, "Vierte");
    viewer->AnzeigeWertung(&first); // 3 x 0 exercises done: no neighbours yet
    QVERIFY(viewer->ranking().entries.isEmpty());
    // 4500 ties with Zweite. The starter gets place 2, and the equal entry counts as the lower
    // neighbour and keeps its own place 2. The gaps are 5000 - 4500 = 500 upwards and 0 downwards.
    NetStarter second = makeResult(104, 1, 3, 4500, "Vierte");
    viewer->AnzeigeWertung(&second);
    QCOMPARE(viewer->ranking().entries.size(), 3);
    // Filled in two steps: arg(int) replaces %1 with the place, then the call with three strings
    // fills name, nation and points in one pass, so a percent sign in a name is not taken for a
    // marker.
    const QString row = QStringLiteral("<tr><td width=\"5%\" align=\"center\"><b>%1</b></td><td >%2%3</td>"
                                       "<td align=\"right\"><b>%4</b></td></tr>");
    QCOMPARE(viewer->shownText(), QStringLiteral("<html><table width=\"100%\">")
                                      + row.arg(1).arg(QStringLiteral("Erste"), QStringLiteral(" (GER)"), pts(5000))
                                      + row.arg(2).arg(QStringLiteral("Zweite"), QStringLiteral(" (GER)"), pts(4500)));
    QCOMPARE(viewer->rankLabel()->text(), QStringLiteral("2."));
    QCOMPARE(viewer->upperDeltaLabel()->text(), QStringLiteral("(%1)").arg(pts(500)));
    QCOMPARE(viewer->lowerDeltaLabel()->text(), QStringLiteral("(%1)").arg(pts(0)));

    // Between two entries the lower one moves down a place.
    NetStarter third = makeResult(104, 1, 3, 4200, "Vierte");
    viewer->AnzeigeWertung(&third);
    QCOMPARE(viewer->rankLabel()->text(), QStringLiteral("3."));
    QVERIFY(viewer->shownText().contains(row.arg(4).arg(QStringLiteral("Dritte"), QStringLiteral(" (GER)"), pts(4000))));

    // Below everybody: only the entry above, the lower gap is empty.
    NetStarter low = makeResult(104, 1, 3, 100, "Vierte");
    viewer->AnzeigeWertung(&low);
    QCOMPARE(viewer->rankLabel()->text(), QStringLiteral("4."));
    QVERIFY(viewer->lowerDeltaLabel()->text().isEmpty());

    // The graphical ranking shows the place and the gaps as well.
    viewer->useGraphicalRanglist(true);
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    NetStarter mid = makeResult(104, 1, 3, 4200, "Vierte");
    viewer->AnzeigeWertung(&mid);
    QCOMPARE(viewer->rankLabel()->text(), QStringLiteral("3."));
    QCOMPARE(viewer->upperDeltaLabel()->text(), QStringLiteral("(%1)").arg(pts(300)));
    QCOMPARE(viewer->lowerDeltaLabel()->text(), QStringLiteral("(%1)").arg(pts(200)));
    QVERIFY(viewer->pictureLabel()->isVisible());
    QVERIFY(!viewer->textView()->isVisible());
}

void TestWertungViewer::factorPoints()
{
    FactorList factors;
    // The factor is stored under category key 49, the key announce() uses by default. With another
    // key there would be no factor for this starter.
    factors.entries << FactorList::Entry{49, 1.5};
    store->FactorListReceived(factors, TavixAddress(3, 0, 0));
    announce(101, 0, 5000, "Anna");
    viewer->useFaktoren(true);
    // The factored form between stars depends on a running clock, so that state is checked before
    // the result is sent. Once the clock is stopped, the same record shows its plain 3001 points.
    QVERIFY(viewer->clock()->isRunning());
    NetStarter running = makeResult(101, 1, 0, 3001, "Anna");
    viewer->AnzeigeWertung(&running);
    QCOMPARE(viewer->pointsLabel()->text(), QStringLiteral("* %1 *").arg(pts(4502))); // 4501.5 -> even
    viewer->clock()->stop();
    viewer->AnzeigeWertung(&running);
    QCOMPARE(viewer->pointsLabel()->text(), pts(3001));
}

void TestWertungViewer::factoredPlacePastTheEnd()
{
    fillStore(); // 5000, 4500, 4000
    FactorList factors;
    // A factor of 1.0 leaves the points unchanged, so the places can be read straight off the
    // three stored results.
    factors.entries << FactorList::Entry{49, 1.0};
    store->FactorListReceived(factors, TavixAddress(3, 0, 0));
    announce(104, 0, 3000, "Vierte");
    viewer->useFaktoren(true);
    // 3000 is below all three results, so no entry stands at or below it and the factored place is
    // one past the end, 3 + 1 = 4. The number in brackets is the place passed to Platz().
    viewer->Platz(4);
    QCOMPARE(viewer->shownText(),
             QStringLiteral("<html><center><font size=\"+2\"><b>4. Platz  (4)</b></font></center></html>"));
    QCOMPARE(viewer->pointsLabel()->text(), QStringLiteral("* %1 * / %1").arg(pts(3000)));
    // Among the entries the factored place is the rank of the first at or below.
    announce(105, 0, 4500, "Fünfte");
    // 4500 is below 5000 and equal to the second result, which gives place 2. The 7 is merely
    // repeated in brackets, which shows that the two numbers have separate sources.
    viewer->Platz(7);
    QCOMPARE(viewer->shownText(),
             QStringLiteral("<html><center><font size=\"+2\"><b>2. Platz  (7)</b></font></center></html>"));
}

void TestWertungViewer::namesShownLiterally()
{
    fillStore();
    // Number 102 gets a name that looks like markup, so that the neighbour rows in the text view
    // are tested and not just the labels.
    NetStarterLong odd = makeStarter(102, 0, 6000, "<b>X</b>", 49, "Einer U15", "A&B", "BDR", "GER");
    store->NextStarterReceived(&odd, TavixAddress(1, 1, 0));
    StartErgebnisList list; // the re-announced starter is final again
    fillList(list, {{102, 2, 4500}});
    store->ErgebnisListReceived(list, TavixAddress(1, 1, 0));
    announce(104, 0, 6000, "<b>X</b>", 49, "GER", "BDR", "<i>Club</i>");
    // The label interprets rich text, so names have to arrive escaped. Otherwise the tags would
    // vanish and the name would appear as a bold X.
    QCOMPARE(viewer->nameLabel()->textFormat(), Qt::RichText);
    QCOMPARE(viewer->nameLabel()->text(), QStringLiteral("&lt;b&gt;X&lt;/b&gt;"));
    QCOMPARE(viewer->clubLabel()->text(), QStringLiteral("&lt;i&gt;Club&lt;/i&gt;"));
    NetStarter running = makeResult(104, 1, 3, 4600, "<b>X</b>");
    viewer->AnzeigeWertung(&running);
    viewer->AnzeigeWertung(&running);
    // Unlike in neighbours() no logo type is chosen here, and the cell ends right after the name,
    // without a nation in brackets.
    QVERIFY(viewer->shownText().contains(QStringLiteral("<td >&lt;b&gt;X&lt;/b&gt;</td>")));
    viewer->displayRecord(104, QStringLiteral("<img src=x>"));
    QVERIFY(viewer->shownText().contains(QStringLiteral("&lt;img src=x&gt;")));
}

void TestWertungViewer::displayRecord()
{
    announce(101, 0, 5000, "Anna");
    viewer->displayRecord(101, QStringLiteral("Neuer Rekord"));
    const QString shown = QStringLiteral("<html><center><font size=\"+2\"><b>Neuer Rekord</b></font></center></html>");
    QCOMPARE(viewer->shownText(), shown);
    LogCapture log;
    // The record belongs to 102 while 101 is on display. The text has to stay as it was, and the
    // mismatch is logged with the current number first.
    viewer->displayRecord(102, QStringLiteral("Anderer"));
    QCOMPARE(viewer->shownText(), shown);
    QVERIFY(log.contains("startnumber differ: 101 != 102"));
}

void TestWertungViewer::pauseAndSwitches()
{
    announce(101, 0, 5000, "Anna", 49, "GER", "BDR", "RV Nord");
    // The checks below ask isVisible(), which needs the window on screen.
    viewer->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    // An argument above zero starts the pause: the name label then holds the area and the club
    // label the word "Pause". Passing 0 ends it and has to bring back the starter's name, which
    // must therefore have been kept.
    viewer->showPause(2);
    QCOMPARE(viewer->nameLabel()->text(), QStringLiteral("Fläche 2"));
    QCOMPARE(viewer->clubLabel()->text(), QStringLiteral("Pause"));
    QVERIFY(viewer->clubLabel()->isVisible());
    QVERIFY(!viewer->pointsLabel()->isVisible());
    QVERIFY(!viewer->textView()->isVisible());
    viewer->showPause(0);
    QCOMPARE(viewer->nameLabel()->text(), QStringLiteral("Anna"));
    QVERIFY(!viewer->clubLabel()->isVisible());
    QVERIFY(viewer->pointsLabel()->isVisible());
    // With results not allowed, the club is shown and the rank is hidden.
    viewer->allowWertung(false);
    QVERIFY(viewer->clubLabel()->isVisible());
    QVERIFY(!viewer->rankLabel()->isVisible());
    viewer->allowWertung(true);
    // Allowing the results again must not bring back the gaps that showDelta(false) has switched
    // off.
    viewer->showDelta(false);
    viewer->allowWertung(true);
    QVERIFY(!viewer->upperDeltaLabel()->isVisible());
    viewer->setResultsEnabled(false);
    QVERIFY(!viewer->pointsLabel()->isEnabled() && !viewer->rankLabel()->isEnabled()
            && !viewer->upperDeltaLabel()->isEnabled() && !viewer->lowerDeltaLabel()->isEnabled());
    viewer->showProgress(true);
    QVERIFY(viewer->progressBar()->isVisible());
    // At 1000 x 500 the bar is fixed to 1000 / 50 = 20 pixels and the text view limited to 500 *
    // 22 / 100 = 110. The checks use the viewer's real size, in case the window system grants
    // another one.
    viewer->resize(1000, 500);
    QCOMPARE(viewer->progressBar()->maximumWidth(), viewer->width() / 50);
    QCOMPARE(viewer->progressBar()->minimumWidth(), viewer->width() / 50);
    QCOMPARE(viewer->textView()->maximumHeight(), viewer->height() * 22 / 100);
}

void TestWertungViewer::logos()
{
    QDir().mkpath(QStringLiteral("LOGOS/Nationen"));
    QImage flag(30, 20, QImage::Format_RGB32);
    flag.fill(Qt::black);
    QVERIFY(flag.save(QStringLiteral("LOGOS/Nationen/GER.png")));
    // The starter is announced before the logo type is chosen, so setLogoType() has to find the
    // logo for someone already on display.
    announce(101, 0, 5000, "Anna", 49, "GER");
    viewer->setLogoType(WertungViewer::NationLogo);
    QCOMPARE(viewer->logoFile(), QStringLiteral("LOGOS/Nationen/GER.png"));
    QVERIFY(!viewer->logoLabel()->sourceImage().isNull());
    QCOMPARE(viewer->nameLabel()->relativeSize(), QSize(70, 25));
    // A nation code that names a path selects nothing outside the folder.
    announce(102, 0, 5000, "Bernd", 49, "../x");
    QVERIFY(viewer->logoFile().isEmpty());
    // GER has a file again, so the empty logo checked below results from the logo type and not
    // from a missing picture.
    announce(103, 0, 5000, "Carla", 49, "GER");
    // A value outside the enumeration falls back to NoLogo, and the name label's relative width
    // goes from 70 to 0.
    viewer->setLogoType(WertungViewer::LogoType(7));
    QCOMPARE(viewer->logoType(), WertungViewer::NoLogo);
    QVERIFY(viewer->logoFile().isEmpty());
    QVERIFY(viewer->logoLabel()->sourceImage().isNull());
    QCOMPARE(viewer->nameLabel()->relativeSize(), QSize(0, 25));
}

void TestWertungViewer::logoReport()
{
    QDir().mkpath(QStringLiteral("LOGOS/Verband"));
    // The file has the right name but no image data, so it is found and cannot be read. The report
    // lists this case apart from missing files.
    QFile broken(QStringLiteral("LOGOS/Verband/WRV.png"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("no picture");
    broken.close();
    ScriptedPrompter prompter;
    ACStartResultlist starters;
    auto entry = [](int number, const QString &federation) {
        ACStartResult e;
        e.startNumber = number;
        // A null string leaves the federation list empty, which stands for a starter without that
        // information.
        if (!federation.isNull())
            e.federations << federation;
        return e;
    };
    // One starter has no federation, three have no file and one has an unreadable file: 1 + 3 + 1
    // = 5. BDR belongs to two starters but is listed once, and "<x>" appears as _x_ because the
    // angle brackets are replaced in the file name.
    starters.entries << entry(101, QString()) << entry(102, QStringLiteral("BDR")) << entry(103, QStringLiteral("BDR"))
                     << entry(104, QStringLiteral("WRV")) << entry(105, QStringLiteral("<x>"));
    viewer->setWindowTitle(QStringLiteral("Anzeige"));
    viewer->setLogoType(WertungViewer::VerbandLogo, starters);
    QCOMPARE(prompter.requests().size(), 1);
    const PromptRequest &box = prompter.requests().at(0);
    QCOMPARE(box.title, QStringLiteral("Anzeige"));
    QCOMPARE(box.icon, int(PromptRequest::Information));
    const QString expected =
        QStringLiteral("Bei folgenden Startern <b>fehlt die Angabe</b> für <b>") + baseText(10)
        + QStringLiteral(":<br>101 <br></b>Dies betrifft <b>insgesamt 1 starter</b>!</b><br><br>"
                         "Im Verzeichnis <b>'LOGOS/Verband' </b>fehlen folgende Dateien: <br>BDR.*, _x_.*, "
                         "<br>Dies betrifft <b>insgesamt 3 starter</b>!</b><br><br>"
                         "Im Verzeichnis <b>'LOGOS/Verband' </b>können folgende Dateien nicht gelesen werden: <br>"
                         "WRV.png, <br>Dies betrifft <b>insgesamt 1 starter</b>!"
                         "<br><br><b>Es können bei insgesamt 5 von 5 Startern keine Logos dargestellt werden!</b>"
                         "</html>");
    QCOMPARE(box.text, expected);
}

// Brackets in a club's name are part of the name: each club finds its own
// logo and no other club's.
void TestWertungViewer::logoKeyTakenAsWritten()
{
    QDir().mkpath(QStringLiteral("LOGOS/Clubs"));
    // Spaces in a club's name become underscores. Read as a wildcard pattern, RV_[Nord] would
    // stand for RV_ and one of the letters N, o, r or d and so match RV_N.png. The files with a
    // single letter are there to expose such a match.
    for (const char *name : {"RV_[Nord].png", "RV_N.png", "RV_[Ost].png", "RV_O.png", "RV_W.png"}) {
        QImage logo(30, 20, QImage::Format_RGB32);
        logo.fill(Qt::black);
        QVERIFY(logo.save(QStringLiteral("LOGOS/Clubs/") + name));
    }
    ScriptedPrompter prompter;
    viewer->setLogoType(WertungViewer::ClubLogo);
    // "RV [West]" has no file of its own, though RV_W.png would fit it as a pattern. The expected
    // null string compares equal to an empty one.
    const QList<QPair<const char *, QString>> cases{{"RV [Nord]", "LOGOS/Clubs/RV_[Nord].png"},
                                                    {"RV N", "LOGOS/Clubs/RV_N.png"},
                                                    {"RV [Ost]", "LOGOS/Clubs/RV_[Ost].png"},
                                                    {"RV [West]", QString()}};
    for (const auto &c : cases) {
        announce(101, 0, 5000, "Anna", 49, "GER", "BDR", c.first);
        QCOMPARE(viewer->logoFile(), c.second);
    }
    // The check of a start list finds the same files.
    ACStartResultlist starters;
    for (const char *club : {"RV [Nord]", "RV [Ost]", "RV [West]"}) {
        ACStartResult e;
        // The size is read before the entry is appended, so the numbers run 101, 102, 103.
        e.startNumber = 101 + starters.entries.size();
        e.clubs << QString::fromLatin1(club);
        starters.entries << e;
    }
    viewer->setLogoType(WertungViewer::ClubLogo, starters);
    // One request in all: choosing the logo type without a start list, as done above, asked
    // nothing.
    QCOMPARE(prompter.requests().size(), 1);
    const QString text = prompter.requests().at(0).text;
    QVERIFY2(text.contains(QStringLiteral("fehlen folgende Dateien: <br>RV_[West].*, <br>Dies betrifft "
                                          "<b>insgesamt 1 starter</b>!")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("insgesamt 1 von 3 Startern")), qPrintable(text));
}

void TestWertungViewer::missingFactorsBox()
{
    ScriptedPrompter prompter;
    // Without factors in the store the viewer reports this in a box but switches them on all the
    // same, as factorsUsed() shows. Once a list has arrived, the same call adds no second request.
    viewer->useFaktoren(true);
    QCOMPARE(prompter.requests().size(), 1);
    QVERIFY(prompter.requests().at(0).text.startsWith(QStringLiteral("Es liegen z.Z. <b>noch keine Faktoren</b>")));
    QVERIFY(viewer->factorsUsed());
    FactorList factors;
    factors.entries << FactorList::Entry{49, 1.2};
    store->FactorListReceived(factors, TavixAddress(3, 0, 0));
    viewer->useFaktoren(true);
    QCOMPARE(prompter.requests().size(), 1);
}

void TestWertungViewer::metaObjects_data()
{
    QTest::addColumn<const QMetaObject *>("meta");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QStringList>("methods");
    // The signatures have the normalised form used by moc, where a const reference parameter is
    // written as the bare type. A method with a default argument gives a further entry without
    // that argument.
    QTest::newRow("viewer") << &WertungViewer::staticMetaObject << "WertungViewer"
                            << QStringList{"Ampel(bool)", "Platz(int)", "NextStarter(const NetStarterLong*)",
                                           "AnzeigeWertung(const NetStarter*)", "displayRecord(int,QString)",
                                           "allowWertung(bool)", "useErwirtschaftet(bool)", "useFaktoren(bool)",
                                           "showProgress(bool)", "showDelta(bool)", "useGraphicalRanglist(bool)",
                                           "setLogoType(WertungViewer::LogoType,ACStartResultlist)",
                                           "setLogoType(WertungViewer::LogoType)", "uhrStarted()", "AmpelRot()",
                                           "AmpelGruen()", "Achtung()", "minute(int)", "displayNextStarter()"};
    QTest::newRow("store") << &NetStore::staticMetaObject << "NetStore"
                           << QStringList{"disziFinished(QString)",
                                          "NextStarterReceived(const NetStarterLong*,TavixAddress)",
                                          "AnzeigeWertungReceived(const NetStarter*,TavixAddress)",
                                          "ErgebnisListReceived(StartErgebnisList&,TavixAddress)",
                                          "FactorListReceived(FactorList&,TavixAddress)"};
    QTest::newRow("training store") << &TrainingsZeitenStore::staticMetaObject << "TrainingsZeitenStore"
                                    << QStringList{"dataChanged(int,TrainingsData)",
                                                   "setData(time_t,int,TrainingsData)", "clear(int)", "clear()"};
    QTest::newRow("training view") << &TrainingsAnzeigeWidget::staticMetaObject << "TrainingsAnzeigeWidget"
                                   << QStringList{"updateListe()", "updateData(int,TrainingsData)"};
    QTest::newRow("label") << &ResizeLabel::staticMetaObject << "ResizeLabel"
                           << QStringList{"setText(QString)", "setPixmap(QPixmap)", "setImage(QImage)",
                                          "setImage(QString)"};
    QTest::newRow("text view") << &QuonTextView::staticMetaObject << "QuonTextView"
                               << QStringList{"endPage()", "newText(QString)", "newText()", "timeout()"};
    QTest::newRow("ranking") << &Rangliste::staticMetaObject << "Rangliste"
                             << QStringList{"endPage()", "moveToTop()"};
}

void TestWertungViewer::metaObjects()
{
    QFETCH(const QMetaObject *, meta);
    QFETCH(QString, className);
    QFETCH(QStringList, methods);
    QCOMPARE(QString::fromLatin1(meta->className()), className);
    QStringList own;
    // Starting at methodOffset() skips what is inherited from the base classes. The comparison
    // covers order and number too, so a signal or slot that is added, renamed or moved in one of
    // these classes needs its list adapted.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i)
        own << QString::fromLatin1(meta->method(i).methodSignature());
    QCOMPARE(own, methods);
}

// The class with Q_OBJECT is defined in this source file, so moc's output is included below, after
// the definition; without it the meta object code would be missing when linking.
TAVIX_TEST_MAIN(TestWertungViewer)
#include "tst_wertungviewer.moc"
