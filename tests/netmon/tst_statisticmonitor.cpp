/*
 * Feeds hand-made statistic reports to StatisticMonitor and StatisticWindow and checks the sums,
 * alert states, log lines and HTML that result. A report is a list of records about partners plus
 * its sender's address; each record is split over two directed entries, keyed by the 16-bit codes
 * of the two ends. Counts gather in the newest window until maintain() rates the directions and
 * opens another window, so the number of maintain() calls stands for elapsed time. The window adds
 * copy detection in front of the monitor, which depends on the clock that init() replaces.
 */
#include "logcapture.h"
#include "monotonicclock.h"
#include "statisticmonitor.h"
#include "statisticwindow.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QTextDocument>
#include <QTextEdit>
#include <QtTest>

namespace {
// Takes int so that tests can write plain literals, then narrows to 16 bits as the fields demand.
// Fields not named here, such as rttSum, keep their defaults.
NetStatistic record(quint32 code, int sent, int resent, int dropped, int received, int duplicates, int heartbeats)
{
    NetStatistic r;
    r.code = code;
    r.sent = quint16(sent);
    r.resent = quint16(resent);
    r.dropped = quint16(dropped);
    r.received = quint16(received);
    r.duplicates = quint16(duplicates);
    r.heartbeats = quint16(heartbeats);
    return r;
}

// sent/resent/dropped/received/duplicates/heartbeats of a direction's sum.
QString sums(const StatisticMonitor &monitor, quint32 from, quint32 to)
{
    // The key has the sending code in the upper and the receiving code in the lower half: 0x2102
    // to 0x1100 gives 0x21021100. A direction without an entry yields a null pointer and the text
    // "none", so tests can tell a missing entry from one full of zeros.
    const StatisticEntry *entry = monitor.entries().value(from << 16 | to);
    if (!entry)
        return QStringLiteral("none");
    // Adds up the windows the entry still holds, not just the current one.
    const NetStatistic s = StatisticMonitor::sumOf(*entry);
    return QStringLiteral("%1/%2/%3 %4/%5/%6")
        .arg(s.sent)
        .arg(s.resent)
        .arg(s.dropped)
        .arg(s.received)
        .arg(s.duplicates)
        .arg(s.heartbeats);
}

// Sends the HTML through a text document so that it can be compared with the log's toPlainText(),
// where tags are gone and breaks are newlines.
QString plain(const QString &html)
{
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText();
}

// A code packs type, area and number as 4, 4 and 8 bits, so (2, 1, 2) becomes 0x2102.
const TavixAddress jury2(2, 1, 2);   // code 0x2102
const TavixAddress chief1(1, 1, 0);  // code 0x1100
} // namespace

using Records = NetStatisticList;

// Each test builds its own monitor or window, so counts and states do not carry over; only the
// clock value does.
class TestStatisticMonitor : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void directions();
    void juryGroupOfArea1();
    void sumsWrap();
    void alertStates_data();
    void alertStates();
    void deadAfterFiveWindows();
    void warnAndAlertStay();
    void stateChangeLines();
    void summary();
    void logIntroductionAndBlock();
    void monitorsAndCopiesIgnored();
    void splitReportTakenWhole();
    void reportsOverTheNetwork();

private:
    // Not reset between tests, only moved forward, so tests may rely on differences but not on the
    // absolute value.
    qint64 m_nowMs = 1000000;
};

void TestStatisticMonitor::init()
{
    // Qt Test calls init() before and cleanup() after each test function. The lambda reads the
    // member at every call, so a test advances time by adding to m_nowMs.
    MonotonicClock::setSource([this] { return m_nowMs; });
}

void TestStatisticMonitor::cleanup()
{
    // Takes out the lambda, which holds a pointer to this object, so that it does not stay
    // installed after the test.
    MonotonicClock::setSource(nullptr);
}

// Sent, resent and dropped count for sender -> partner, received, duplicates
// and heartbeats for partner -> sender; the own loop (code 0) is skipped.
void TestStatisticMonitor::directions()
{
    StatisticMonitor monitor;
    TavixAddress sender = jury2;
    // The code 0 record must leave no trace. The other gives jury to chief 5/1/2 and chief to jury
    // 7/1/3, hence two entries from one usable record.
    monitor.updateStatistic({record(0, 9, 9, 9, 9, 9, 9), record(0x1100, 5, 1, 2, 7, 1, 3)}, sender);
    QCOMPARE(monitor.entries().size(), 2);
    QCOMPARE(sums(monitor, 0x2102, 0x1100), QStringLiteral("5/1/2 0/0/0"));
    QCOMPARE(sums(monitor, 0x1100, 0x2102), QStringLiteral("0/0/0 7/1/3"));
    // The chief's report about the jury adds to the same two directions.
    TavixAddress chief = chief1;
    // Now the chief is the sender, so its 2 sent go to chief to jury, and its 4 received with 1
    // heartbeat go to jury to chief. Each direction thus gets its Tx figures from one end and its
    // Rx figures from the other.
    monitor.updateStatistic({record(0x2102, 2, 0, 0, 4, 0, 1)}, chief);
    QCOMPARE(sums(monitor, 0x1100, 0x2102), QStringLiteral("2/0/0 7/1/3"));
    QCOMPARE(sums(monitor, 0x2102, 0x1100), QStringLiteral("5/1/2 4/0/1"));
    QCOMPARE(monitor.entries().value(0x11002102)->alertState, 0);
    // A sender with code 0 counts nothing.
    TavixAddress none;
    monitor.updateStatistic({record(0x1100, 1, 1, 1, 1, 1, 1)}, none);
    QCOMPARE(monitor.entries().size(), 2);
}

// What a chief sent to the jury group of area 1 counts for every jury of
// area 1 in the same report; the group gets no entry; another area's group
// code is a station of its own.
void TestStatisticMonitor::juryGroupOfArea1()
{
    StatisticMonitor monitor;
    TavixAddress chief = chief1;
    // The group record stands between the two juries, which shows that its place in the list does
    // not matter: jury 1 gets 1 + 4 = 5 sent and 2 + 9 = 11 received, and jury 3, with zeros of
    // its own, gets the group's figures alone.
    monitor.updateStatistic({record(0x2101, 1, 0, 0, 2, 0, 1), record(0x2100, 4, 2, 1, 9, 9, 9),
                             record(0x2103, 0, 0, 0, 0, 0, 0), record(0x2200, 3, 0, 0, 0, 0, 0)},
                            chief);
    QCOMPARE(sums(monitor, 0x1100, 0x2101), QStringLiteral("5/2/1 0/0/0"));
    QCOMPARE(sums(monitor, 0x2101, 0x1100), QStringLiteral("0/0/0 11/9/10"));
    QCOMPARE(sums(monitor, 0x1100, 0x2103), QStringLiteral("4/2/1 0/0/0"));
    QCOMPARE(sums(monitor, 0x1100, 0x2100), QStringLiteral("none"));
    QCOMPARE(sums(monitor, 0x2100, 0x1100), QStringLiteral("none"));
    QCOMPARE(sums(monitor, 0x1100, 0x2200), QStringLiteral("3/0/0 0/0/0"));
    // Three partners, 0x2101, 0x2103 and 0x2200, with two directions each.
    QCOMPARE(monitor.entries().size(), 6);
}

void TestStatisticMonitor::sumsWrap()
{
    StatisticMonitor monitor;
    TavixAddress sender = jury2;
    monitor.updateStatistic({record(0x1100, 40000, 0, 0, 65535, 0, 0)}, sender);
    monitor.updateStatistic({record(0x1100, 40000, 0, 0, 2, 0, 0)}, sender);
    // The sums are 16 bits wide: 40000 + 40000 = 80000 wraps to 14464, and 65535 + 2 wraps to 1.
    QCOMPARE(sums(monitor, 0x2102, 0x1100), QStringLiteral("14464/0/0 0/0/0"));
    QCOMPARE(sums(monitor, 0x1100, 0x2102), QStringLiteral("0/0/0 1/0/0"));
    // Over windows as well.
    monitor.maintain();
    monitor.updateStatistic({record(0x1100, 30000, 0, 0, 0, 0, 0)}, sender);
    QCOMPARE(sums(monitor, 0x2102, 0x1100), QStringLiteral("44464/0/0 0/0/0"));
    monitor.updateStatistic({record(0x1100, 30000, 0, 0, 0, 0, 0)}, sender);
    // The new window alone holds 60000 and does not wrap; the overflow happens when the windows
    // are added, 14464 + 60000 = 74464, which leaves 8928.
    QCOMPARE(sums(monitor, 0x2102, 0x1100), QStringLiteral("8928/0/0 0/0/0"));
}

// The rows fix the rating rules. A drop gives 7 whatever else happened; resends give 6 if the
// receiver reported traffic and 7 if it did not; traffic or heartbeats without resends give 0;
// nothing at all gives 1.
void TestStatisticMonitor::alertStates_data()
{
    QTest::addColumn<Records>("fromJury");  // the jury's report about the chief
    QTest::addColumn<Records>("fromChief"); // the chief's report about the jury
    QTest::addColumn<int>("state");         // of the direction jury -> chief
    QTest::addColumn<QString>("text");

    // The text names the receiving end, the lower half of the key, so jury to chief reads Chief_1.
    const QString alert = QStringLiteral("<b><font color=\"red\">Rx ALERT Chief_1</font></b>");
    QTest::newRow("traffic without resends") << Records{record(0x1100, 5, 0, 0, 0, 0, 0)}
                                             << Records{record(0x2102, 0, 0, 0, 5, 0, 0)} << 0 << "OK";
    QTest::newRow("heartbeats only") << Records{record(0x1100, 0, 0, 0, 0, 0, 0)}
                                     << Records{record(0x2102, 0, 0, 0, 0, 0, 4)} << 0 << "OK";
    QTest::newRow("resends with traffic")
        << Records{record(0x1100, 5, 2, 0, 0, 0, 0)} << Records{record(0x2102, 0, 0, 0, 5, 0, 3)} << 6
        << "<b><font color=\"red\">Rx WARN Chief_1</font></b>";
    QTest::newRow("resends without traffic") << Records{record(0x1100, 5, 2, 0, 0, 0, 0)}
                                             << Records{record(0x2102, 0, 0, 0, 0, 0, 0)} << 7 << alert;
    QTest::newRow("one drop") << Records{record(0x1100, 5, 0, 1, 0, 0, 0)}
                              << Records{record(0x2102, 0, 0, 0, 5, 0, 3)} << 7 << alert;
    QTest::newRow("one drop with resends") << Records{record(0x1100, 5, 3, 1, 0, 0, 0)}
                                           << Records{record(0x2102, 0, 0, 0, 5, 0, 3)} << 7 << alert;
    QTest::newRow("nothing at all") << Records{record(0x1100, 0, 0, 0, 0, 0, 0)}
                                    << Records{record(0x2102, 0, 0, 0, 0, 0, 0)} << 1 << "DEAD";
}

void TestStatisticMonitor::alertStates()
{
    QFETCH(Records, fromJury);
    QFETCH(Records, fromChief);
    QFETCH(int, state);
    QFETCH(QString, text);
    StatisticMonitor monitor;
    TavixAddress jury = jury2, chief = chief1;
    monitor.updateStatistic(fromJury, jury);
    monitor.updateStatistic(fromChief, chief);
    // Reports only add counts. The state is still 0 here even for the rows that end as ALERT.
    QCOMPARE(monitor.entries().value(0x21021100)->alertState, 0); // rated only at maintenance
    monitor.maintain();
    const StatisticEntry *entry = monitor.entries().value(0x21021100);
    QCOMPARE(entry->alertState, state);
    QCOMPARE(StatisticMonitor::stateText(entry->alertState, 0x21021100), text);
    QVERIFY(monitor.dump().contains(text + QStringLiteral("<br>")));
    // maintain() rates first and then puts an empty window in front, so the rated counts are now
    // in the second record.
    QCOMPARE(entry->records.size(), 2); // a new window in front
}

// One drop stays in the evaluation for five windows; traffic that has left
// them makes a state-0 direction DEAD.
void TestStatisticMonitor::deadAfterFiveWindows()
{
    StatisticMonitor monitor;
    TavixAddress jury = jury2;
    monitor.updateStatistic({record(0x1100, 5, 0, 0, 3, 0, 2)}, jury);
    const quint32 in = 0x11002102;
    QStringList states;
    for (int window = 0; window < 7; ++window) {
        monitor.maintain();
        states << QString::number(monitor.entries().value(in)->alertState);
        QVERIFY(monitor.entries().value(in)->records.size() <= 5);
    }
    // The traffic is in the window rated first and stays among the five for ratings one to five.
    // The fifth call then pushes it out, so the sixth rating finds nothing and turns 0 into 1.
    QCOMPARE(states.join(' '), QStringLiteral("0 0 0 0 0 1 1"));

    // A drop: ALERT for as long as it lies in the last five windows, while
    // the chief goes on receiving.
    monitor.updateStatistic({record(0x1100, 5, 0, 1, 0, 0, 0)}, jury);
    TavixAddress chief = chief1;
    states.clear();
    const quint32 out = 0x21021100;
    for (int window = 0; window < 6; ++window) {
        // Fresh traffic in every round is what lets the state fall at the end. Ratings one to five
        // still include the drop; the sixth sees only traffic and returns to 0.
        monitor.updateStatistic({record(0x2102, 0, 0, 0, 1, 0, 1)}, chief);
        monitor.maintain();
        states << QString::number(monitor.entries().value(out)->alertState);
    }
    QCOMPARE(states.join(' '), QStringLiteral("7 7 7 7 7 0"));
}

void TestStatisticMonitor::warnAndAlertStay()
{
    StatisticMonitor monitor;
    TavixAddress jury = jury2;
    // Sets up both states at once: resends to 0x1100, whose receipt the chief confirms below, give
    // 6, and the drop towards 0x4100 gives 7.
    monitor.updateStatistic({record(0x1100, 5, 2, 0, 0, 0, 0), record(0x4100, 5, 1, 1, 0, 0, 0)}, jury);
    TavixAddress chief = chief1;
    monitor.updateStatistic({record(0x2102, 0, 0, 0, 5, 0, 1)}, chief);
    monitor.maintain();
    QCOMPARE(monitor.entries().value(0x21021100)->alertState, 6);
    QCOMPARE(monitor.entries().value(0x21024100)->alertState, 7);
    // Eight empty windows are more than the five kept, so the counts behind the states are gone.
    // Silence alone must neither clear a warning nor turn it into DEAD.
    for (int window = 0; window < 8; ++window)
        monitor.maintain();
    QCOMPARE(monitor.entries().value(0x21021100)->alertState, 6);
    QCOMPARE(monitor.entries().value(0x21024100)->alertState, 7);
}

void TestStatisticMonitor::stateChangeLines()
{
    StatisticMonitor monitor;
    TavixAddress jury = jury2;
    monitor.updateStatistic({record(0x1100, 5, 0, 1, 0, 0, 0)}, jury);
    // A rating is logged only when it changes the state, so the capture covers exactly the first
    // maintain() and is cleared before the quiet rounds.
    LogCapture log;
    monitor.maintain();
    // jury -> chief rises to 7; chief -> jury (nothing received) to DEAD.
    QCOMPARE(log.matching("alertState changed").size(), 2);
    QVERIFY(log.contains(QStringLiteral("alertState changed 0 --> 7")));
    QVERIFY(log.contains(QStringLiteral("alertState changed 0 --> 1")));
    QCOMPARE(log.matching("need to alert").size(), 2);
    log.clear();
    for (int window = 0; window < 5; ++window)
        monitor.maintain();
    QVERIFY(log.lines().isEmpty()); // 7 and DEAD stay
    // Traffic again: the fall is logged, but needs no alert.
    monitor.updateStatistic({record(0x1100, 5, 0, 0, 2, 0, 1)}, jury);
    monitor.maintain();
    // Only chief to jury got traffic, 2 received and 1 heartbeat, so it alone falls from 1 to 0.
    // Jury to chief has no reported receipt and stays at 7 without a line, and comparing the whole
    // log also proves that no alert line was added.
    QCOMPARE(log.lines(), QStringList({"alertState changed 1 --> 0"}));
}

void TestStatisticMonitor::summary()
{
    StatisticMonitor monitor;
    TavixAddress jury = jury2;
    monitor.updateStatistic({record(0x1100, 5, 1, 0, 7, 1, 3)}, jury);
    monitor.maintain();
    const QString dump = monitor.dump();
    QVERIFY(dump.startsWith(QStringLiteral("<p>StatisticMonitor::dump()<br>")));
    // Nobody reported receiving the jury's packets, so its one resend counts as an ALERT. Zero
    // counts print as "-", but zero heartbeats print as a red 0.
    QVERIFY(dump.contains(QStringLiteral("<b>Jury_2_1 --> Chief_1&nbsp;&nbsp;Tx:</b>5/<b>1</b>/- &nbsp;&nbsp;&nbsp; "
                                         "<b>Rx:</b> -/-&nbsp;&nbsp;<font color=\"red\"><b>0</b></font> "
                                         "<b><font color=\"red\">Rx ALERT Chief_1</font></b><br>")));
    QVERIFY(dump.contains(QStringLiteral("<b>Chief_1 --> Jury_2_1&nbsp;&nbsp;Tx:</b>-/-/- &nbsp;&nbsp;&nbsp; "
                                         "<b>Rx:</b> 7/<font color=\"red\"><b>1</b></font>&nbsp;&nbsp;3 OK<br>")));
    // One break for the heading and one for each of the two directions.
    QCOMPARE(dump.count(QStringLiteral("<br>")), 3);
    // A group code of another area has no name.
    monitor.updateStatistic({record(0x2200, 1, 0, 0, 0, 0, 0)}, jury);
    // The name before the arrow is empty, yet the line is still written. It also appears without
    // another maintain(), so dump() lists directions that are not rated yet.
    QVERIFY(monitor.dump().contains(QStringLiteral("<b> --> Jury_2_1&nbsp;&nbsp;Tx:</b>")));
}

void TestStatisticMonitor::logIntroductionAndBlock()
{
    StatisticWindow window(nullptr, nullptr);
    const QString intro = QStringLiteral(
        "Static of all Tavix komponents. update every minute<br><b>Tx values:</b><br>total/resend/dropped  - count "
        "of packets<br>average/max.  - send delay time [ms]<br><br><b>Rx values:</b><br>total/resend  - count of "
        "packets<br>alive         - count of received heartbeats<br>average/max.  - local processing time "
        "[ms]<br><br>");
    QCOMPARE(StatisticWindow::introduction(), intro);
    QVERIFY(window.log()->isReadOnly());
    QCOMPARE(window.log()->toPlainText(), plain(intro));

    NetStatistic loop = record(0, 0, 0, 0, 0, 0, 12);
    // The sum is built as 12 heartbeats of 40 each; the maximum is set apart from it.
    loop.rttSum = 12 * 40;
    loop.rttMax = 90;
    const NetStatisticList list = {loop, record(0x2100, 3, 0, 0, 0, 0, 0), record(0x1100, 2, 0, 0, 4, 0, 5)};
    const QString block = StatisticWindow::reportBlock(list, jury2, QTime(9, 5, 7));
    // The code 0 record becomes the "Alive" line, the jury group 0x2100 gets no line, and the
    // chief follows. The timing parts come from the records' own text methods, so this checks the
    // layout and not their wording.
    QCOMPARE(block, QStringLiteral("09:05:07  <b><u>Jury_2</u> FL=1</b><br>") + QStringLiteral("Alive:&nbsp;&nbsp;<b>Tx:</b> -/-/- &nbsp; ") +
                        loop.rttText() + QStringLiteral(" &nbsp;&nbsp;&nbsp; <b>Rx:</b> ") + loop.rxText() +
                        QStringLiteral(" <br>") + QStringLiteral("Chief_1:&nbsp;&nbsp;<b>Tx:</b> 2/-/- &nbsp; ") +
                        list.at(2).rttText() + QStringLiteral(" &nbsp;&nbsp;&nbsp; <b>Rx:</b> 4/-&nbsp;&nbsp;5 ") +
                        list.at(2).delayText() + QStringLiteral("<br>"));
}

// Reports of monitors are ignored; a copy within a second is logged and
// counted once, also with another station's report between; the next one a
// minute later is taken.
void TestStatisticMonitor::monitorsAndCopiesIgnored()
{
    StatisticWindow window(nullptr, nullptr);
    TavixAddress monitor(0, 0, 0);
    // Address 0.0.0 is a monitor's, so neither an entry nor a summary may result.
    window.updateStatistic({record(0x1100, 1, 0, 0, 0, 0, 0)}, monitor);
    QVERIFY(window.monitor()->entries().isEmpty());
    QCOMPARE(window.log()->toPlainText().count(QStringLiteral("StatisticMonitor::dump()")), 0);

    const NetStatisticList report = {record(0x1100, 5, 0, 0, 0, 0, 0)};
    TavixAddress jury = jury2, chief = chief1;
    window.updateStatistic(report, jury);
    m_nowMs += 300;
    window.updateStatistic({record(0x2102, 0, 0, 0, 5, 0, 0)}, chief);
    m_nowMs += 300;
    // This comes 600 ms after the first, with the chief's report in between. Comparing only with
    // the most recent report would let it through.
    window.updateStatistic(report, jury); // the copy over the second interface
    m_nowMs += 300;
    window.updateStatistic(report, jury);
    const QString log = window.log()->toPlainText();
    QCOMPARE(log.count(QStringLiteral("Jury_2 FL=1")), 1);
    QCOMPARE(log.count(QStringLiteral("Chief FL=1")), 1);
    // One summary for each report taken, so the two copies wrote none.
    QCOMPARE(log.count(QStringLiteral("StatisticMonitor::dump()")), 2);
    QCOMPARE(sums(*window.monitor(), 0x2102, 0x1100), QStringLiteral("5/0/0 5/0/0"));

    m_nowMs += 60000;
    window.updateStatistic(report, jury);
    QCOMPARE(window.log()->toPlainText().count(QStringLiteral("Jury_2 FL=1")), 2);
    // Same content again, but more than a minute later: it counts as new and raises the sent sum
    // from 5 to 10.
    QCOMPARE(sums(*window.monitor(), 0x2102, 0x1100), QStringLiteral("10/0/0 5/0/0"));
}

// A report of 40 records arrives as two packets of 32 and 8: both are taken.
void TestStatisticMonitor::splitReportTakenWhole()
{
    StatisticWindow window(nullptr, nullptr);
    NetStatisticList first, second;
    // The first 32 records go into one list and the last 8 into the other, as lvalues picked by
    // the conditional.
    for (int i = 0; i < 40; ++i) {
        const quint32 code = 0x7000 + quint32(i); // training-times stations 0..39 of area 0
        (i < 32 ? first : second) << record(code, 1, 0, 0, 0, 0, 0);
    }
    TavixAddress chief = chief1;
    window.updateStatistic(first, chief);
    // Same sender and same clock value as the first part, so a copy must be recognised by its
    // content as well; otherwise these 8 records would be lost.
    window.updateStatistic(second, chief);
    window.updateStatistic(second, chief); // a copy of the second part
    QCOMPARE(window.monitor()->entries().size(), 80);
    // 0x7027 is 0x7000 + 39, the last record of the second part. A sent count of 1 shows that the
    // repeated part was not added.
    QCOMPARE(sums(*window.monitor(), 0x1100, 0x7027), QStringLiteral("1/0/0 0/0/0"));
    QCOMPARE(window.log()->toPlainText().count(QStringLiteral("Chief FL=1")), 2);
    // The log block has a space after "Tx:" and the summary has none, so only the block's 40 lines
    // match.
    QCOMPARE(window.log()->toPlainText().count(QStringLiteral("Tx: 1/-/-")), 40); // the block lines, not the summary
}

// The window takes the reports its transport receives.
void TestStatisticMonitor::reportsOverTheNetwork()
{
    TavixNetIo monitorIo(0, 0, 0);
    // Declared after the transport it listens to, so it is destroyed before it.
    StatisticWindow window(nullptr, &monitorIo);
    TavixNetIo jury(2, 1, 2);
    // Nothing is sent until the monitor's transport has found the jury.
    QTRY_VERIFY(monitorIo.isAppPresent(TavixAddress(2, 1, 2)));
    jury.sendStatistic({record(0x1100, 7, 1, 0, 3, 0, 2)});
    // The report arrives through the event loop, which QTRY_VERIFY keeps running. Once the entry
    // exists, the sums and the log can be checked without further waiting.
    QTRY_VERIFY(window.monitor()->entries().contains(0x21021100));
    QCOMPARE(sums(*window.monitor(), 0x2102, 0x1100), QStringLiteral("7/1/0 0/0/0"));
    QVERIFY(window.log()->toPlainText().contains(QStringLiteral("Jury_2 FL=1")));
}

// The class with Q_OBJECT lives in this source file, so the generated moc code is included after
// it.
TAVIX_TEST_MAIN(TestStatisticMonitor)
#include "tst_statisticmonitor.moc"
