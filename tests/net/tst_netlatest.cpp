#include "fakepeer.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <cstring>

// The chief judge's send queue while a receiver is slow: running display
// records (2/2 while the judging runs) that still wait for a station give way
// to newer ones, a record equal to the last one queued for the station is not
// queued again, and every other message keeps its place and order. The
// stations are the fake peer, which acknowledges only when the test lets it.
namespace {

struct Station
{
    quint8 addr;
    quint8 sub;
    QByteArray host;
};

const Station display{0x41, 0, "display-pc"};
const Station office{0x30, 0, "office-pc"};
const Station jury1{0x21, 1, "jury-pc-1"};
const Station terminal{0x57, 0, "terminal-pc"};
const Station display2{0x42, 0, "display2-pc"};

// One delivered message as the receivers saw it: destination and the
// message in a few letters ("R100" running record of 100 points, "F100"
// final record, "C0" closing record, "A1" traffic light red, ...).
struct Delivered
{
    quint8 dstAddr;
    quint8 dstSub;
    QString what;
};

QString describe(const QByteArray &payload)
{
    const int group = uchar(payload.at(0)), sub = uchar(payload.at(1));
    if (group == 2 && sub == 2) {
        NetStarter s;
        std::memcpy(&s, payload.constData() + 4, sizeof s);
        s.swapHead(false);
        const char *tag = s.state == 1 ? "R" : (s.points == 0 ? "C" : "F");
        return QString::fromLatin1(tag) + QString::number(s.points);
    }
    if (group == 2 && sub == 3)
        return QStringLiteral("A%1").arg(int(payload.at(4)));
    return QStringLiteral("%1/%2").arg(group).arg(sub);
}

bool addresses(const Station &s, quint8 dstAddr, quint8 dstSub)
{
    return (s.addr == dstAddr && (dstSub == 0 || dstSub == s.sub)) || ((dstAddr >> 4) == 4 && (s.addr >> 4) == 5);
}

} // namespace

class TestNetLatest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void waitingRecordReplaced();
    void messageForSameReceiversInBetween_data();
    void messageForSameReceiversInBetween();
    void outOfDateBehindFinal_data();
    void outOfDateBehindFinal();
    void equalRecordNotQueuedAgain();
    void equalRecordAfterOtherMessage_data();
    void equalRecordAfterOtherMessage();

private:
    void announce(const QList<Station> &stations);
    int record(int state, int points, const Station &to);
    // Acknowledges each DATA packet of the chief as every announced station
    // it addresses would, one after the other, until the queue is empty; the
    // packets in the order they left the chief.
    QList<Delivered> drain();

    std::unique_ptr<FakePeer> peer;
    std::unique_ptr<TavixNetIo> io;
    std::unique_ptr<TavixProtocol> chief;
    QList<Station> known;
    QSet<quint32> acked;
};

void TestNetLatest::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

void TestNetLatest::init()
{
    peer = std::make_unique<FakePeer>();
    QVERIFY(peer->openLoopback());
    io = std::make_unique<TavixNetIo>(1, 1, 0);
    chief = std::make_unique<TavixProtocol>(io.get());
    known.clear();
    acked.clear();
}

void TestNetLatest::cleanup()
{
    chief.reset();
    io.reset();
    peer.reset();
}

void TestNetLatest::announce(const QList<Station> &stations)
{
    for (const Station &s : stations) {
        QVERIFY(peer->sendPong(s.addr, s.sub, s.host));
        known << s;
    }
    for (const Station &s : stations)
        QTRY_VERIFY(io->isAppPresent(TavixAddress::fromWire(s.addr, s.sub)));
}

int TestNetLatest::record(int state, int points, const Station &to)
{
    NetStarter r;
    std::memset(&r, 0, sizeof r);
    r.startNumber = 101;
    r.state = quint8(state);
    r.points = points;
    r.earned = points;
    std::strcpy(r.name, "Adler 101");
    const TavixAddress dest = TavixAddress::fromWire(to.addr, to.sub);
    return chief->sendAnzeigeWertung(r, &dest);
}

QList<Delivered> TestNetLatest::drain()
{
    QList<Delivered> out;
    QElapsedTimer timer;
    timer.start();
    auto isNew = [&](const PeerDatagram &d) { return d.kind() == DATA && d.srcAddr() == 0x11 && !acked.contains(d.seq()); };
    while (io->queuedPackets() > 0 && timer.elapsed() < 20000) {
        if (!peer->waitFor(isNew, 3000))
            break;
        const PeerDatagram d = peer->matching(isNew).first();
        acked.insert(d.seq());
        out << Delivered{d.dstAddr(), d.dstSub(), describe(d.payload())};
        for (const Station &s : qAsConst(known))
            if (addresses(s, d.dstAddr(), d.dstSub()))
                peer->sendAck(d.seq(), s.addr, s.sub, 0x11, 0, s.host);
        QTest::qWait(20);
    }
    return out;
}

// The display is slow: its records pile up behind the one in flight. The
// waiting one takes the newest content in its place (the office's record
// and a jury's closing record after it do not reach the display) until the
// final records make the waiting running ones out of date; the closing and
// final records keep their order, and the record in flight goes out as it
// was.
void TestNetLatest::waitingRecordReplaced()
{
    announce({display, office, jury1});
    QCOMPARE(record(1, 100, display), 1); // in flight, the display does not answer yet
    QVERIFY(peer->waitFor([](const PeerDatagram &d) { return d.kind() == DATA && d.seq() == 1; }));
    QCOMPARE(record(1, 200, display), 2);
    QCOMPARE(record(1, 200, office), 3);
    QCOMPARE(record(1, 300, display), 2); // takes the place of 200
    QCOMPARE(record(4, 0, jury1), 4);     // closing record
    QCOMPARE(record(1, 400, display), 2); // a jury's closing record does not reach the display
    QCOMPARE(record(4, 450, display), 5); // final: the waiting 400 is out of date
    QCOMPARE(record(4, 450, office), 6);  // so is the office's waiting 200
    // A newer running record may not overtake the final one: it goes behind.
    QCOMPARE(record(1, 460, display), 7);
    QCOMPARE(record(1, 470, display), 7);
    QCOMPARE(io->queuedPackets(), 5);

    const QList<Delivered> got = drain();
    QStringList seen;
    for (const Delivered &d : got)
        seen << QStringLiteral("%1/%2:%3").arg(d.dstAddr, 2, 16, QLatin1Char('0')).arg(d.dstSub).arg(d.what);
    QCOMPARE(seen, QStringList({"41/0:R100", "21/1:C0", "41/0:F450", "30/0:F450", "41/0:R470"}));
    QCOMPARE(io->queuedPackets(), 0);
    // Every transmission of the first packet carried what it carried first.
    for (const PeerDatagram &d : peer->matching([](const PeerDatagram &d) { return d.kind() == DATA && d.seq() == 1; }))
        QCOMPARE(describe(d.payload()), QStringLiteral("R100"));
    // The queue wait of each packet is counted once, at its first transmission.
    QCOMPARE(io->netStatistic()->queueWaits().size(), 5);
}

// A message for a station the waiting record also reaches was queued after
// it: the waiting record is dropped and the newer one goes behind that
// message, so no station sees the newer record before it. Messages for other
// stations do not move it.
void TestNetLatest::messageForSameReceiversInBetween_data()
{
    QTest::addColumn<int>("betweenAddr");
    QTest::addColumn<QStringList>("expected");
    const QStringList moved{"R100", "A1", "R300"};
    const QStringList inPlace{"R100", "R300", "A1"};
    QTest::newRow("display") << 0x41 << moved;
    QTest::newRow("information terminal") << 0x57 << moved;
    QTest::newRow("display of another area") << 0x42 << moved;
    QTest::newRow("office") << 0x30 << inPlace;
    QTest::newRow("jury") << 0x21 << inPlace;
}

void TestNetLatest::messageForSameReceiversInBetween()
{
    QFETCH(int, betweenAddr);
    QFETCH(QStringList, expected);
    announce({display, office, jury1, terminal, display2});
    QCOMPARE(record(1, 100, display), 1);
    QVERIFY(peer->waitFor([](const PeerDatagram &d) { return d.kind() == DATA && d.seq() == 1; }));
    QCOMPARE(record(1, 200, display), 2);
    const TavixAddress between = TavixAddress::fromWire(quint8(betweenAddr), betweenAddr == 0x21 ? 1 : 0);
    QCOMPARE(chief->sendAmpel(true, &between), 3);
    const int seq = record(1, 300, display);
    QCOMPARE(seq, expected.last() == "R300" ? 4 : 2);
    QCOMPARE(io->queuedPackets(), 3);
    QStringList seen;
    for (const Delivered &d : drain())
        seen << d.what;
    QCOMPARE(seen, expected);
}

// A final record for the station of a running record that still waits makes
// that one out of date: it is dropped and the final one goes out in its own
// place at the end. The record in flight goes out, and messages of other
// kinds or for other stations change nothing.
void TestNetLatest::outOfDateBehindFinal_data()
{
    QTest::addColumn<QString>("kind"); // final, closing or light
    QTest::addColumn<int>("toAddr");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("final record to the display")
        << "final" << 0x41 << QStringList{"41:R100", "30:R150", "41:F450"};
    QTest::newRow("final record to the office")
        << "final" << 0x30 << QStringList{"41:R100", "41:R200", "30:F450"};
    QTest::newRow("final record to another display")
        << "final" << 0x42 << QStringList{"41:R100", "41:R200", "30:R150", "42:F450"};
    QTest::newRow("closing record to a jury")
        << "closing" << 0x21 << QStringList{"41:R100", "41:R200", "30:R150", "21:C0"};
    QTest::newRow("traffic light to the display")
        << "light" << 0x41 << QStringList{"41:R100", "41:R200", "30:R150", "41:A1"};
}

void TestNetLatest::outOfDateBehindFinal()
{
    QFETCH(QString, kind);
    QFETCH(int, toAddr);
    QFETCH(QStringList, expected);
    const QList<Station> stations{display, office, jury1, display2};
    announce(stations);
    QCOMPARE(record(1, 100, display), 1);
    QVERIFY(peer->waitFor([](const PeerDatagram &d) { return d.kind() == DATA && d.seq() == 1; }));
    QCOMPARE(record(1, 200, display), 2);
    QCOMPARE(record(1, 150, office), 3);
    const Station &to =
        *std::find_if(stations.begin(), stations.end(), [&](const Station &s) { return s.addr == toAddr; });
    if (kind == "light") {
        const TavixAddress dest = TavixAddress::fromWire(to.addr, to.sub);
        QCOMPARE(chief->sendAmpel(true, &dest), 4);
    } else {
        QCOMPARE(record(4, kind == "final" ? 450 : 0, to), 4);
    }
    QStringList seen;
    for (const Delivered &d : drain())
        seen << QStringLiteral("%1:%2").arg(d.dstAddr, 2, 16, QLatin1Char('0')).arg(d.what);
    QCOMPARE(seen, expected);
    QCOMPARE(io->queuedPackets(), 0);
}

// A record equal to the one last queued for the station is not queued again,
// whether that one still waits, is in flight or was delivered; a closing or
// final record always is.
void TestNetLatest::equalRecordNotQueuedAgain()
{
    announce({display, office});
    QCOMPARE(record(1, 100, display), 1);
    QCOMPARE(record(1, 100, display), 1); // in flight
    QCOMPARE(record(1, 100, office), 2);  // another station
    QCOMPARE(record(1, 200, display), 3);
    QCOMPARE(record(1, 200, display), 3); // waiting
    QCOMPARE(io->queuedPackets(), 3);
    QStringList seen;
    for (const Delivered &d : drain())
        seen << d.what;
    QCOMPARE(seen, QStringList({"R100", "R100", "R200"}));
    QCOMPARE(record(1, 200, display), 3); // delivered
    QCOMPARE(io->queuedPackets(), 0);
    QCOMPARE(record(4, 200, display), 4);
    QCOMPARE(record(4, 200, display), 5);
    seen.clear();
    for (const Delivered &d : drain())
        seen << d.what;
    QCOMPARE(seen, QStringList({"F200", "F200"}));
}

// After another message for the station, after the station started anew and
// after a record that was given up, an equal record goes out again.
void TestNetLatest::equalRecordAfterOtherMessage_data()
{
    QTest::addColumn<QString>("between");
    QTest::newRow("traffic light to the display") << "light";
    QTest::newRow("final record to the display") << "final";
    QTest::newRow("display started anew") << "restart";
    QTest::newRow("record given up") << "lost";
}

void TestNetLatest::equalRecordAfterOtherMessage()
{
    QFETCH(QString, between);
    announce({display});
    if (between == "lost") {
        QCOMPARE(record(1, 100, display2), 1); // nobody there: sent once and given up
        QCOMPARE(record(1, 100, display2), 2);
        QCOMPARE(io->queuedPackets(), 0);
        return;
    }
    QCOMPARE(record(1, 100, display), 1);
    QCOMPARE(drain().size(), 1);
    if (between == "light") {
        const TavixAddress to = TavixAddress::fromWire(display.addr, 0);
        QCOMPARE(chief->sendAmpel(false, &to), 2);
    } else if (between == "final") {
        QCOMPARE(record(4, 100, display), 2);
    } else {
        // A PING of a new start of the display (its transport counts from 0 again).
        const QByteArray host = display.host;
        peer->setCounter(0);
        QVERIFY(peer->sendPing(display.addr, display.sub, host));
        QVERIFY(peer->waitFor([](const PeerDatagram &d) { return d.kind() == PONG && d.srcAddr() == 0x11; }));
        QTest::qWait(50);
    }
    QCOMPARE(drain().size(), between == "restart" ? 0 : 1);
    const int expected = between == "restart" ? 2 : 3;
    QCOMPARE(record(1, 100, display), expected);
    QStringList seen;
    for (const Delivered &d : drain())
        seen << d.what;
    QCOMPARE(seen, QStringList{"R100"});
}

TAVIX_TEST_MAIN_CORE(TestNetLatest)
#include "tst_netlatest.moc"
