/*
 * Checks how TavixNetIo delivers messages, by watching its packets on loopback and answering them
 * by hand. In most tests a FakePeer first sends PONGs so that the wanted stations count as
 * present, then the station under test sends, and the peer returns ACKs or stays silent. The
 * outcome is read in two places: the TxSuccess and TxFailure signals, and the DATA packets the
 * peer recorded. The PONGs have to be processed before send(), because a message to an absent
 * station fails at once instead of being resent.
 */
#include "fakepeer.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {
// Looks at kind and sequence number only. A resent packet keeps its number, so the count of
// matches is the number of transmissions.
bool isData(const PeerDatagram &d, quint32 seq)
{
    return d.kind() == DATA && d.seq() == seq;
}
} // namespace

class TestNetDelivery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sendRefused();
    void sequenceNumbers();
    void unansweredGivenUp();
    void noSuchApp();
    void everyJuryMustAcknowledge();
    void oneInFlight();
    void destinations_data();
    void destinations();
    void toItself();
};

// QtTest calls this first; if it fails, none of the tests below run.
void TestNetDelivery::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

void TestNetDelivery::sendRefused()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    // Created without an address, so send() refuses user data until changeAddress() has been
    // called.
    TavixNetIo io;
    LogCapture log;
    QCOMPARE(io.send("x", 1), -1);
    QVERIFY(log.contains("=============== user data via MoniPort suppressed ==================="));
    QVERIFY(io.changeAddress(1, 1, 0));
    QByteArray big(1025, 'x');
    QCOMPARE(io.send(big.constData(), big.size()), -1);
    QVERIFY(log.contains("1025 bytes - unable to send!"));
    // A null pointer with a length and a negative length are both refused, and none of the refused
    // calls leaves anything in the queue.
    QCOMPARE(io.send(nullptr, 3), -1);
    QCOMPARE(io.send(big.constData(), -1), -1);
    QCOMPARE(io.queuedPackets(), 0);
    // The PING is triggered after the refused calls. Waiting for PINGs gives a DATA packet sent by
    // mistake time to show up before its absence is checked.
    QVERIFY(io.triggerPing());
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == PING && d.srcAddr() == 0x11; }, 5000, 2));
    QVERIFY(peer.matching([](const PeerDatagram &d) { return d.kind() == DATA; }).isEmpty());
}

// send() returns the sequence number it used, which is always positive here, so -1 stays free to
// mean refused.
void TestNetDelivery::sequenceNumbers()
{
    TavixNetIo io(1, 1, 0);
    // The last number before the wrap: its successor is 1, so 0 is skipped. With false the next
    // number is only looked up and c keeps its value; with true it is stored.
    quint32 c = 0x7FFFFFFE;
    QCOMPARE(io.nextSeq(&c, false), 1u);
    QCOMPARE(c, 0x7FFFFFFEu);
    QCOMPARE(io.nextSeq(&c, true), 1u);
    QCOMPARE(c, 1u);
    // Without arguments the station's own counter is looked up but not advanced, which is why the
    // send() that follows still gets 1.
    QCOMPARE(io.nextSeq(), 1u);
    QCOMPARE(io.send("a", 1), 1);
    QCOMPARE(io.send("b", 1), 2);
    QCOMPARE(io.nextSeq(), 3u);
}

// Nobody answers: 11 transmissions 200 ms apart, then given up.
void TestNetDelivery::unansweredGivenUp()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(1, 2, 0);
    // The jury is heard once and then stays silent. Without this PONG the message would fail at
    // once as "no such app" and never be resent.
    QVERIFY(peer.sendPong(0x22, 1, "crashed-jury"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(2, 2, 1)));
    QSignalSpy failed(&io, &TavixNetIo::TxFailure);
    QSignalSpy ok(&io, &TavixNetIo::TxSuccess);
    const TavixAddress jury(2, 2, 1);
    const int seq = io.send("hello", 5, &jury);
    QCOMPARE(seq, 1);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QCOMPARE(failed.at(0).at(0).toInt(), 1);
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("too many resends"));
    QCOMPARE(ok.count(), 0);
    // Takes in packets still waiting at the peer's socket before they are counted.
    peer.poll();
    const auto sent = peer.matching([](const PeerDatagram &d) { return isData(d, 1); });
    // The first transmission and ten repeats, matching the counter resent = 10 below.
    QCOMPARE(sent.size(), 11);
    for (int i = 1; i < sent.size(); ++i) {
        const qint64 gap = (sent.at(i).stampNs - sent.at(i - 1).stampNs) / 1000000;
        qInfo("transmission %d after %lld ms", i + 1, gap);
        // 20 ms below the nominal 200 ms, to allow for jitter in when the packets are stamped.
        QVERIFY(gap >= 180); // never sooner than the resend interval allows
        // The repeats share sequence number 1 but are not identical: the age may not go down, and
        // the counter differs from that of the packet before.
        QVERIFY(sent.at(i).age() >= sent.at(i - 1).age());
        QVERIFY(sent.at(i).counter() != sent.at(i - 1).counter());
    }
    // 0x2201 is address 0x22 (type 2, area 2) with sub 1. Here sent counts the message once, while
    // its repeats go into resent.
    const NetStatistic s = io.netStatistic()->counters(0x2201);
    QCOMPARE(int(s.sent), 1);
    QCOMPARE(int(s.resent), 10);
    QCOMPARE(int(s.dropped), 1);
    QCOMPARE(io.queuedPackets(), 0);
}

// No station of that address: one transmission, and the next one goes at once.
void TestNetDelivery::noSuchApp()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(2, 1, 1);
    QSignalSpy failed(&io, &TavixNetIo::TxFailure);
    LogCapture log;
    // Without a destination, jury 2/1/1 sends to the chief of its own area, 1/1/0, as the failure
    // text shows.
    QCOMPARE(io.send("to chief", 8), 1);
    QCOMPARE(failed.count(), 1); // already when send returns
    QCOMPARE(failed.at(0).at(1).toString(), QStringLiteral("no such app: 1 fl: 1 sub:0 "));
    // Area 2 and sub 7 are dropped for the office, so the text below names area 0 and sub 0.
    const TavixAddress office(3, 2, 7);
    QCOMPARE(io.send("to office", 9, &office), 2);
    QCOMPARE(failed.count(), 2);
    QCOMPARE(failed.at(1).at(1).toString(), QStringLiteral("no such app: 3 fl: 0 sub:0 "));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isData(d, 2); }));
    // Longer than the 200 ms between repeats, so a repeat of either message would have been
    // recorded by now.
    QTest::qWait(300);
    peer.poll();
    QCOMPARE(peer.matching([](const PeerDatagram &d) { return isData(d, 1); }).size(), 1);
    QCOMPARE(peer.matching([](const PeerDatagram &d) { return isData(d, 2); }).size(), 1);
    QVERIFY(!log.matching("removing packet 1 from queue").isEmpty());
}

// A message to every jury of an area waits for all three ACKs.
void TestNetDelivery::everyJuryMustAcknowledge()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(1, 1, 0);
    for (quint8 sub = 1; sub <= 3; ++sub)
        QVERIFY(peer.sendPong(0x21, sub, "jury-pc-" + QByteArray::number(sub)));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(2, 1, 3)) && io.isAppPresent(TavixAddress(2, 1, 1)) &&
                io.isAppPresent(TavixAddress(2, 1, 2)));
    QSignalSpy ok(&io, &TavixNetIo::TxSuccess);
    // Sub 0 addresses every jury of the area.
    const TavixAddress all(2, 1, 0);
    QCOMPARE(io.send("sheet", 5, &all), 1);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isData(d, 1); }));
    QVERIFY(peer.sendAck(1, 0x21, 2, 0x11, 0, "jury-pc-2"));
    QVERIFY(peer.sendAck(1, 0x21, 2, 0x11, 0, "jury-pc-2")); // the same jury twice
    QVERIFY(peer.sendAck(1, 0x22, 1, 0x11, 0, "elsewhere")); // not expected
    QVERIFY(peer.sendAck(1, 0x21, 1, 0x12, 0, "jury-pc-1")); // not for this station
    QVERIFY(peer.sendAck(1, 0x21, 3, 0x11, 0, "jury-pc-3"));
    // The marker follows the ACKs from the same peer. Once station 3/3/0 is present, the ACKs
    // before it have been handled, so a count of 0 is a result and not just a check made too
    // early.
    QVERIFY(peer.sendPong(0x33, 0, "marker"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(3, 3, 0)));
    QCOMPARE(ok.count(), 0);
    QVERIFY(peer.sendAck(1, 0x21, 1, 0x11, 0, "jury-pc-1"));
    QTRY_COMPARE(ok.count(), 1);
    QCOMPARE(ok.at(0).at(0).toInt(), 1);
    // Counted once under the address it was sent to, 0x21 with sub 0, and not once for each jury.
    QCOMPARE(int(io.netStatistic()->counters(0x2100).sent), 1);
    QVERIFY(io.netStatistic()->counters(0x2100).rttSum < 60000u);
    // A late ACK changes nothing.
    QVERIFY(peer.sendAck(1, 0x21, 1, 0x11, 0, "jury-pc-1"));
    // A second marker, with a station not seen before, shows that the late ACK has been processed.
    QVERIFY(peer.sendPong(0x34, 0, "marker"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(3, 4, 0)));
    QCOMPARE(ok.count(), 1);
}

// Messages leave strictly one after the other.
void TestNetDelivery::oneInFlight()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(1, 1, 0);
    QVERIFY(peer.sendPong(0x21, 1, "jury-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(2, 1, 1)));
    QSignalSpy ok(&io, &TavixNetIo::TxSuccess);
    QSignalSpy failed(&io, &TavixNetIo::TxFailure);
    const TavixAddress jury(2, 1, 1);
    QCOMPARE(io.send("first", 5, &jury), 1);
    QCOMPARE(io.send("second", 6, &jury), 2);
    QCOMPARE(io.send("third", 5, &jury), 3);
    // The message in flight stays in the queue until it is acknowledged or given up, so it counts
    // as well.
    QCOMPARE(io.queuedPackets(), 3);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isData(d, 1); }, 5000, 3)); // resent, still alone
    QVERIFY(peer.matching([](const PeerDatagram &d) { return isData(d, 2); }).isEmpty());
    QVERIFY(peer.sendAck(1, 0x21, 1, 0x11, 0, "jury-pc"));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isData(d, 2); }));
    QCOMPARE(ok.count(), 1);
    QVERIFY(peer.matching([](const PeerDatagram &d) { return isData(d, 3); }).isEmpty());
    // The second is given up; only then the third leaves.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 10000);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isData(d, 3); }));
    const auto second = peer.matching([](const PeerDatagram &d) { return isData(d, 2); });
    const auto third = peer.matching([](const PeerDatagram &d) { return isData(d, 3); });
    // The second message gets its full eleven transmissions; the one waiting behind it does not
    // cut them short.
    QCOMPARE(second.size(), 11);
    QVERIFY(third.first().stampNs > second.last().stampNs);
    // The age runs from send(), not from the first transmission: the third message waited while
    // the second went out eleven times, which is 10 gaps of 200 ms, or 2000 ms.
    QVERIFY(third.first().age() >= 2000);
}

// Each row gives the sender, the destination passed to send(), the address expected in the packet
// and the stations whose ACKs are needed. An address byte holds the type in its high half and the
// area in its low half: type 4, area 2 is 0x42.
void TestNetDelivery::destinations_data()
{
    QTest::addColumn<int>("ownType");
    QTest::addColumn<int>("ownArea");
    QTest::addColumn<bool>("pupil");
    QTest::addColumn<int>("toType"); // -1: no destination
    QTest::addColumn<int>("toArea");
    QTest::addColumn<int>("toSub");
    QTest::addColumn<int>("dstAddr");
    QTest::addColumn<int>("dstSub");
    QTest::addColumn<QStringList>("stations"); // "addr/sub" of the stations that must acknowledge
    QTest::newRow("default: the own chief") << 2 << 1 << false << -1 << 0 << 0 << 0x11 << 0 << QStringList({"11/0"});
    QTest::newRow("office, area and sub dropped") << 1 << 2 << false << 3 << 2 << 5 << 0x30 << 0 << QStringList({"30/0"});
    // In pupil mode a message for chief 1/1/0 goes to type 6 in area 0 instead, address 0x60.
    QTest::newRow("pupil: chief becomes trainer") << 2 << 1 << true << 1 << 1 << 0 << 0x60 << 0 << QStringList({"60/0"});
    // The packet carries the display's address 0x42 alone, yet the two type 5 stations, in areas 3
    // and 0, must acknowledge it too.
    QTest::newRow("display and info terminals") << 1 << 2 << false << 4 << 2 << 0 << 0x42 << 0
                                                << QStringList({"42/0", "53/0", "50/0"});
}

void TestNetDelivery::destinations()
{
    QFETCH(int, ownType);
    QFETCH(int, ownArea);
    QFETCH(bool, pupil);
    QFETCH(int, toType);
    QFETCH(int, toArea);
    QFETCH(int, toSub);
    QFETCH(int, dstAddr);
    QFETCH(int, dstSub);
    QFETCH(QStringList, stations);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(ownType, unsigned(ownArea), 1);
    io.setPupilMode(pupil);
    // "53/0" splits into the address, read as hexadecimal 0x53, and the sub 0.
    for (const QString &s : stations)
        QVERIFY(peer.sendPong(quint8(s.section('/', 0, 0).toInt(nullptr, 16)), quint8(s.section('/', 1).toInt()),
                              "pc-" + s.toLatin1()));
    // All the stations must be known before sending, since the list of expected ACKs depends on
    // who is present.
    QTRY_COMPARE(io.stationList().count(), stations.size() + 1); // and itself
    QSignalSpy ok(&io, &TavixNetIo::TxSuccess);
    const TavixAddress to(toType, unsigned(toArea), toSub);
    QCOMPARE(io.send("m", 1, toType < 0 ? nullptr : &to), 1);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isData(d, 1); }));
    const PeerDatagram sent = peer.matching([](const PeerDatagram &d) { return isData(d, 1); }).first();
    QCOMPARE(int(sent.dstAddr()), dstAddr);
    QCOMPARE(int(sent.dstSub()), dstSub);
    QCOMPARE(int(sent.srcAddr()), ownType << 4 | ownArea);
    // The ACKs go out one by one, and success may not be reported before the last of them.
    for (int i = 0; i < stations.size(); ++i) {
        QCOMPARE(ok.count(), 0);
        const QString &s = stations.at(i);
        QVERIFY(peer.sendAck(1, quint8(s.section('/', 0, 0).toInt(nullptr, 16)), quint8(s.section('/', 1).toInt()),
                             quint8(ownType << 4 | ownArea), 1, "pc-" + s.toLatin1()));
    }
    QTRY_COMPARE(ok.count(), 1);
}

// A station that addresses itself hears its own copy and acknowledges it.
void TestNetDelivery::toItself()
{
    TavixNetIo io(2, 1, 2);
    QStringList inbox;
    connect(&io, &TavixNetIo::dataReceived, this,
            [&](const void *d, int n, TavixAddress &) { inbox << QString::fromUtf8(static_cast<const char *>(d), n); });
    // The station has to see itself as present first; otherwise its own address would count as "no
    // such app".
    QTRY_VERIFY(io.isAppPresent(TavixAddress(2, 1, 2)));
    QSignalSpy ok(&io, &TavixNetIo::TxSuccess);
    const TavixAddress self(2, 1, 2);
    QCOMPARE(io.send("note to self", 12, &self), 1);
    QTRY_COMPARE(ok.count(), 1);
    // Exactly one entry: the station's own copy is handed on once.
    QCOMPARE(inbox, QStringList({"note to self"}));
}

TAVIX_TEST_MAIN_CORE(TestNetDelivery)
#include "tst_netdelivery.moc"
