/*
 * Checks ProtocolPeer from two sides: as objects in the test process that exchange messages and
 * inspect each other's log, and as a child process that takes text commands on standard input and
 * answers with JSON lines. The in-process tests send through one peer's protocol() and wait on the
 * receiving peer before comparing. The child's output is read as a stream that nextLine()
 * consumes, so those checks have to follow the order in which the lines appear.
 */
#include "competition.h"
#include "nettestenv.h"
#include "protocolpeer.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "testenv.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

// The protocol peer that the program tests use as juries, display and office:
// in the test process and as a scripted process of its own.
class TestProtocolPeer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void logsInOrderWithSender();
    void inOrder_data();
    void inOrder();
    void scriptedProcess();

private:
    // Next JSON line of the process that satisfies pred.
    QJsonObject nextLine(QProcess &process, const std::function<bool(const QJsonObject &)> &pred);
};

void TestProtocolPeer::initTestCase()
{
    // Qt Test runs this slot first and skips the remaining tests if it fails, so nothing is sent
    // unless isolated() holds.
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

void TestProtocolPeer::logsInOrderWithSender()
{
    ProtocolPeer chief(1, 1, 0), display(4, 1, 0);
    const TavixAddress displayAddr(4, 1, 0);
    QVERIFY(chief.waitForStation(displayAddr));
    QVERIFY(display.waitForStation(chief.address()));

    QVERIFY(chief.protocol()->sendAmpel(true, &displayAddr) > 0);
    QVERIFY(chief.protocol()->sendPlatz(2, &displayAddr) > 0);
    QVERIFY(chief.protocol()->sendAmpel(false, &displayAddr) > 0);
    // Both waits come before the comparison, which could otherwise run before delivery. The two
    // sendAmpel calls give the 2/3 entries and sendPlatz the 2/4 between them.
    QVERIFY(display.waitFor(2, 3, 10000, 2));
    QVERIFY(display.waitFor(2, 4));

    QCOMPARE(display.kindsFrom(chief.address()), QStringList({"2/3", "2/4", "2/3"}));
    const QVector<PeerMessage> lights = display.messages(2, 3);
    QCOMPARE(lights.size(), 2);
    QVERIFY(lights.at(0).from == chief.address());
    // Equality is allowed because both messages can arrive within the same millisecond.
    QVERIFY(lights.at(0).elapsedMs <= lights.at(1).elapsedMs);
    QVERIFY(lights.at(0).wallMs > 0);
    QCOMPARE(display.messagesFrom(TavixAddress(3, 0, 0), 2, 3).size(), 0);
    // The display sent nothing, so this also shows that a peer does not log its own sends.
    QVERIFY(chief.messages().isEmpty());
    display.clear();
    QVERIFY(display.messages().isEmpty());
}

void TestProtocolPeer::inOrder_data()
{
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("holds");
    const QStringList log{"2/1", "1/1", "2/2", "4/3", "2/3"};
    // The expected kinds sit at indexes 0, 3 and 4 of the log, so gaps are fine as long as the
    // order holds.
    QTest::newRow("with others between") << log << QStringList{"2/1", "4/3", "2/3"} << true;
    QTest::newRow("all") << log << log << true;
    QTest::newRow("nothing expected") << log << QStringList{} << true;
    QTest::newRow("wrong order") << log << QStringList{"4/3", "2/2"} << false;
    QTest::newRow("missing") << log << QStringList{"2/1", "5/1"} << false;
    // One log entry must not satisfy two expected ones.
    QTest::newRow("twice but once logged") << log << QStringList{"2/2", "2/2"} << false;
}

void TestProtocolPeer::inOrder()
{
    QFETCH(QStringList, log);
    QFETCH(QStringList, expected);
    QFETCH(bool, holds);
    QCOMPARE(ProtocolPeer::inOrder(log, expected), holds);
}

// Lines that fail pred are discarded, so a later call cannot find them. After about 15 seconds the
// result is an empty object, whose values convert to false, 0 or an empty string and so fail the
// caller's check.
QJsonObject TestProtocolPeer::nextLine(QProcess &process, const std::function<bool(const QJsonObject &)> &pred)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000) {
        // Buffered lines are drained first, since waitForReadyRead() reports only newly arriving
        // data.
        while (process.canReadLine()) {
            const QJsonObject o = QJsonDocument::fromJson(process.readLine()).object();
            if (pred(o))
                return o;
        }
        // The wait is kept short so that this process's own events are still handled while the
        // child is silent.
        process.waitForReadyRead(50);
        QCoreApplication::processEvents();
    }
    return {};
}

void TestProtocolPeer::scriptedProcess()
{
    ProtocolPeer chief(1, 1, 0);
    Competition got;
    TavixAddress gotFrom;
    // Connected before the child starts, so its message cannot be missed; the decoded fields are
    // kept for the comparisons below.
    connect(chief.protocol(), &TavixProtocol::WettkampfReceived, this, [&](Competition c, TavixAddress from) {
        got = c;
        gotFrom = from;
    });

    QProcess office;
    office.start(TAVIX_PEER_EXE, {"3", "0", "0"});
    QVERIFY(office.waitForStarted());
    QCOMPARE(nextLine(office, [](const QJsonObject &o) { return o.contains("event"); }).value("address").toString(),
             QString("3.0.0"));

    // After the address come date, place, name and organiser, separated by semicolons.
    office.write("station 1 1 0\nwettkampf 1 1 0 2026-05-01;Halle Süd;Frühjahrspokal;RV Nord\n");
    QVERIFY(nextLine(office, [](const QJsonObject &o) { return o.value("event") == "station"; })
                .value("present")
                .toBool());
    QVERIFY(nextLine(office, [](const QJsonObject &o) { return o.value("cmd") == "wettkampf"; }).value("ok").toBool());
    QVERIFY(chief.waitFor(4, 1));
    QCOMPARE(got.Datum, QDate(2026, 5, 1));
    QCOMPARE(got.Ort, QString("Halle Süd"));
    QCOMPARE(got.Name, QString("Frühjahrspokal"));
    QCOMPARE(got.Veranstalter, QString("RV Nord"));
    QVERIFY(gotFrom == TavixAddress(3, 0, 0));

    // What reaches the process comes out as a message line and a decoded one.
    const TavixAddress officeAddr(3, 0, 0);
    QVERIFY(chief.protocol()->sendPlatz(7, &officeAddr) > 0);
    // The message line has to be read before the decoded one, because searching for the latter
    // first would throw it away. The hex text starts with the kind, 2/4 as 0204.
    const QJsonObject message = nextLine(office, [](const QJsonObject &o) { return o.value("kind") == "2/4"; });
    QCOMPARE(message.value("from").toString(), QString("1.1.0"));
    QVERIFY(message.value("hex").toString().startsWith("0204"));
    QVERIFY(message.value("ms").toDouble() > 0);
    QCOMPARE(nextLine(office, [](const QJsonObject &o) { return o.value("decoded") == "2/4"; }).value("place").toInt(), 7);

    // An unknown command is echoed in an error event and does not end the child, which still runs
    // the wait and quit that follow.
    office.write("bogus line\n");
    QCOMPARE(nextLine(office, [](const QJsonObject &o) { return o.value("event") == "error"; }).value("line").toString(),
             QString("bogus line"));
    office.write("wait 50\nquit\n");
    QVERIFY(nextLine(office, [](const QJsonObject &o) { return o.value("cmd") == "wait"; }).value("ok").toBool());
    // It may have ended already while its last line was read.
    QVERIFY(office.state() == QProcess::NotRunning || office.waitForFinished(10000));
    QCOMPARE(office.exitCode(), 0);
}

TAVIX_TEST_MAIN_CORE(TestProtocolPeer)
#include "tst_protocolpeer.moc"
