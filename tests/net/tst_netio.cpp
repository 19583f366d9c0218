/*
 * Drives TavixNetIo transports over loopback and veth links inside an isolated network
 * environment. A FakePeer injects hand-built datagrams and records what the transports send, while
 * an Inbox, signal spies and a LogCapture show what was delivered, signalled and logged. A packet
 * that is dropped gives nothing to wait for, so those tests send a valid marker packet behind it
 * and look at the result once the marker has arrived. Before a chief transport sends, the tests
 * wait until it lists the receivers as present.
 */
#include "fakepeer.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "scriptedprompter.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <memory>

namespace {
// Delivered payloads of one transport, as text.
struct Inbox
{
    QStringList texts;
    QList<TavixAddress> senders;
    // The lambda holds a plain this pointer and the connection has no context object to end it, so
    // the inbox must stay at its address for as long as io can deliver. The payload is copied into
    // a QString, and the data pointer is not kept after the call.
    void attach(TavixNetIo *io)
    {
        QObject::connect(io, &TavixNetIo::dataReceived, [this](const void *data, int size, TavixAddress &from) {
            texts << QString::fromUtf8(static_cast<const char *>(data), size);
            senders << from;
        });
    }
};

// An acknowledgement repeats the seq of the packet it answers and is addressed back to that
// packet's sender, so dst and dstSub are the original source.
bool isAck(const PeerDatagram &d, quint32 seq, quint8 dst, quint8 dstSub)
{
    return d.kind() == ACK && d.seq() == seq && d.dstAddr() == dst && d.dstSub() == dstSub;
}
} // namespace

class TestNetIo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pingDatagram();
    void loopbackOnly();
    void deliveryBetweenTransports();
    void receiveFilter_data();
    void receiveFilter();
    void droppedDatagrams_data();
    void droppedDatagrams();
    void secondCopyAndRetransmission();
    void shortBodyReadAsZeroFilled();
    void sequenceWindow_data();
    void sequenceWindow();
    void slowReceiver();
    void nestedReceive();
    void twoNamespaces();
    void adaptersBackInOneScan();
    void reconnect();

private:
    // A transport at an address, its start-up traffic settled.
    std::unique_ptr<TavixNetIo> station(int type, unsigned area, int sub);
    PeerPacket data(quint32 seq, quint8 src, quint8 srcSub, quint8 dst, quint8 dstSub, const QByteArray &host,
                    const QByteArray &text, int counter = -1);
};

void TestNetIo::initTestCase()
{
    QString why;
    // When initTestCase() fails, Qt Test skips the remaining test functions, so no transport is
    // started outside the isolated environment.
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

std::unique_ptr<TavixNetIo> TestNetIo::station(int type, unsigned area, int sub)
{
    auto io = std::make_unique<TavixNetIo>(0, 0, 0);
    if (type != 0)
        io->changeAddress(type, area, sub);
    return io;
}

// Addresses go in as wire bytes, type in the high half and area in the low: 0x11 is type 1 in area
// 1, 0x21 is type 2 in area 1. The source comes before the destination.
PeerPacket TestNetIo::data(quint32 seq, quint8 src, quint8 srcSub, quint8 dst, quint8 dstSub, const QByteArray &host,
                           const QByteArray &text, int counter)
{
    return FakePeer::packet(DATA, seq, src, srcSub, dst, dstSub, host, text, counter);
}

// The start-up PING of a transport, and the counter over its datagrams.
void TestNetIo::pingDatagram()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    // Created only after the peer listens, otherwise its start-up PING could go out unheard.
    TavixNetIo io;
    const QString host = localHostName();
    auto fromIo = [&](const PeerDatagram &d) { return d.host() == host; };
    QVERIFY(peer.waitFor([&](const PeerDatagram &d) { return fromIo(d) && d.kind() == PING; }));
    const PeerDatagram ping = peer.matching([&](const PeerDatagram &d) { return fromIo(d) && d.kind() == PING; }).first();
    // 80 bytes of header and 68 of payload. The host name appears in both, at offset 16 of the
    // header and offset 8 of the payload.
    QCOMPARE(ping.bytes.size(), 148);
    QCOMPARE(int(ping.size()), 68);
    QCOMPARE(int(ping.version()), 12);
    QCOMPARE(ping.bytes.mid(16, host.toUtf8().size() + 1), host.toUtf8() + QByteArray(1, '\0'));
    QCOMPARE(ping.bytes.mid(80 + 8, host.toUtf8().size() + 1), host.toUtf8() + QByteArray(1, '\0'));
    QCOMPARE(ping.source, QHostAddress("127.0.0.1"));
    const quint32 sum = [&] {
        quint32 s = 0;
        // Starts at 4 to leave out the checksum field itself; the cast to quint8 keeps bytes above
        // 127 from being subtracted.
        for (int i = 4; i < ping.bytes.size(); ++i)
            s += quint8(ping.bytes.at(i));
        return s;
    }();
    QCOMPARE(ping.checksum(), sum);

    QVERIFY(io.triggerPing());
    QVERIFY(io.triggerPing());
    QVERIFY(peer.waitFor([&](const PeerDatagram &d) { return fromIo(d) && d.kind() == PING; }, 5000, 3));
    // The station answers its own PINGs, since it hears them on loopback. A PONG is 152 bytes,
    // four more than a PING, and those last four must not all be zero.
    QVERIFY(peer.waitFor([&](const PeerDatagram &d) { return fromIo(d) && d.kind() == PONG && d.bytes.size() == 152 &&
                                                             d.bytes.right(4) != QByteArray(4, '\0'); },
                         5000, 3));
    const auto all = peer.matching(fromIo);
    QVERIFY(all.size() >= 6); // three PINGs and the answers to them
    // One counter runs over all kinds of datagram, PING and PONG alike, and wraps at 16 bits, so
    // 65535 is followed by 0.
    for (int i = 1; i < all.size(); ++i)
        QCOMPARE(int(all.at(i).counter()), (all.at(i - 1).counter() + 1) & 0xffff);
}

// Only loopback: one socket, everything to the loopback broadcast address, no
// network alert for loopback, and the station hears itself.
void TestNetIo::loopbackOnly()
{
    QSignalSpy alerts(nullptr, nullptr);
    TavixNetIo io;
    QSignalSpy alertSpy(&io, &TavixNetIo::networkAlert);
    QTRY_VERIFY(io.isAppPresent(TavixAddress(0, 0, 0)));
    QCOMPARE(io.stationList().count(), 1);
    QCOMPARE(io.stationList().at(0)->hostName(), localHostName());
    io.interfaceWatcher()->rescan();
    QCOMPARE(alertSpy.count(), 0);
}

// Two transports in one namespace: data to one jury reaches that jury only;
// sub 0 reaches every jury of the area.
void TestNetIo::deliveryBetweenTransports()
{
    auto chief = station(1, 1, 0);
    auto jury1 = station(2, 1, 1);
    auto jury2 = station(2, 1, 2);
    QTRY_VERIFY(chief->isAppPresent(TavixAddress(2, 1, 1)) && chief->isAppPresent(TavixAddress(2, 1, 2)));
    Inbox in1, in2;
    in1.attach(jury1.get());
    in2.attach(jury2.get());
    QSignalSpy ok(chief.get(), &TavixNetIo::TxSuccess);
    const TavixAddress toJury2(2, 1, 2);
    QCOMPARE(chief->send("for two", 7, &toJury2), 1);
    // Delivery has to come before the success signal: the texts are checked right after TxSuccess
    // without a further wait.
    QTRY_COMPARE(ok.count(), 1);
    QCOMPARE(in2.texts, QStringList({"for two"}));
    QCOMPARE(in2.senders.value(0), TavixAddress(1, 1, 0));
    QVERIFY(in1.texts.isEmpty());

    const TavixAddress allJuries(2, 1, 0);
    // Both juries receive this one message, and the second TxSuccess carries the same 2 that
    // send() returns here.
    QCOMPARE(chief->send("for all", 7, &allJuries), 2);
    QTRY_COMPARE(ok.count(), 2);
    QCOMPARE(ok.at(1).at(0).toInt(), 2);
    QCOMPARE(in1.texts, QStringList({"for all"}));
    QCOMPARE(in2.texts, QStringList({"for two", "for all"}));

    // No destination: the chief of the own area.
    Inbox inChief;
    inChief.attach(chief.get());
    QSignalSpy juryOk(jury1.get(), &TavixNetIo::TxSuccess);
    QVERIFY(jury1->send("marks", 5) > 0);
    QTRY_COMPARE(juryOk.count(), 1);
    QCOMPARE(inChief.texts, QStringList({"marks"}));
    QCOMPARE(jury1->packetAge() + chief->packetAge() < 1000u, true);
}

void TestNetIo::receiveFilter_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("sub");
    QTest::addColumn<bool>("pupil");
    QTest::addColumn<int>("src");
    QTest::addColumn<int>("dst");
    QTest::addColumn<int>("dstSub");
    QTest::addColumn<bool>("delivered");
    QTest::newRow("jury 2 from chief") << 2 << 1 << 2 << false << 0x11 << 0x21 << 2 << true;
    QTest::newRow("jury 1 skips jury 2's") << 2 << 1 << 1 << false << 0x11 << 0x21 << 2 << false;
    QTest::newRow("jury 1, any sub") << 2 << 1 << 1 << false << 0x11 << 0x21 << 0 << true;
    QTest::newRow("other area") << 2 << 2 << 1 << false << 0x11 << 0x21 << 0 << false;
    // 0x42 is a display in area 2. The info terminal in area 3 takes it although type and area
    // both differ from its own; a display in area 1 does not.
    QTest::newRow("info terminal takes display 2") << 5 << 3 << 0 << false << 0x12 << 0x42 << 0 << true;
    QTest::newRow("display 1 skips display 2") << 4 << 1 << 0 << false << 0x12 << 0x42 << 0 << false;
    // Pupil mode swaps the accepted source: the chief 0x11 is refused and the trainer 0x60
    // accepted, the reverse of normal mode.
    QTest::newRow("pupil jury ignores chief") << 2 << 1 << 1 << true << 0x11 << 0x21 << 1 << false;
    QTest::newRow("pupil jury takes trainer") << 2 << 1 << 1 << true << 0x60 << 0x21 << 1 << true;
    QTest::newRow("jury ignores trainer") << 2 << 1 << 1 << false << 0x60 << 0x21 << 1 << false;
}

void TestNetIo::receiveFilter()
{
    QFETCH(int, type);
    QFETCH(int, area);
    QFETCH(int, sub);
    QFETCH(bool, pupil);
    QFETCH(int, src);
    QFETCH(int, dst);
    QFETCH(int, dstSub);
    QFETCH(bool, delivered);
    auto io = station(type, area, sub);
    io->setPupilMode(pupil);
    QCOMPARE(io->isPupilMode(), pupil);
    Inbox in;
    in.attach(io.get());
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    QVERIFY(peer.send(data(1, quint8(src), 0, quint8(dst), quint8(dstSub), "peer-a", "hello")));
    // A second packet that this station takes shows the first was handled.
    const quint8 markerSrc = pupil ? 0x60 : 0x11;
    // The marker needs a source that the current mode accepts. Its sub of 7 keeps its sender and
    // its acknowledgement apart from those of the first packet, which has the same seq of 1.
    QVERIFY(peer.send(data(1, markerSrc, 7, quint8((type << 4) | area), 0, "peer-b", "marker")));
    QTRY_VERIFY(in.texts.contains("marker"));
    QTRY_VERIFY(!peer.matching([&](const PeerDatagram &d) { return isAck(d, 1, markerSrc, 7); }).isEmpty());
    peer.poll();
    QCOMPARE(in.texts.contains("hello"), delivered);
    // Delivery and acknowledgement go together: a packet that is filtered out gets no ACK.
    const bool acked = !peer.matching([&](const PeerDatagram &d) { return isAck(d, 1, quint8(src), 0); }).isEmpty();
    QCOMPARE(acked, delivered);
    // The sender is entered whether the packet was for this station or not.
    QVERIFY(io->isAppPresent(TavixAddress::fromWire(quint8(src), 0)));
}

void TestNetIo::droppedDatagrams_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("79 bytes") << "short" << "packet to short 79";
    QTest::newRow("bad checksum") << "checksum" << "checksum differ";
    // For a size above 1024 the checksum function returns 0xFFFFFFFF, so the fault is logged as a
    // checksum mismatch and not as a wrong size.
    QTest::newRow("size above 1024") << "oversize" << "checksum differ";
    // The receiver takes at most 80 + 1024 = 1104 bytes, which is the length logged for the 2000
    // sent.
    QTest::newRow("2000 bytes cut") << "long" << "size=1104";
    QTest::newRow("version 11") << "version" << QString();
}

void TestNetIo::droppedDatagrams()
{
    QFETCH(QString, what);
    QFETCH(QString, logLine);
    auto io = station(2, 1, 2);
    Inbox in;
    in.attach(io.get());
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    LogCapture log;
    PeerPacket p = data(1, 0x11, 0, 0x21, 2, "peer", "dropped");
    QByteArray bytes;
    if (what == "short") {
        bytes = peer.build(p).left(79);
    } else if (what == "checksum") {
        p.badChecksum = true;
        bytes = peer.build(p);
    } else if (what == "oversize") {
        p.size = 1025;
        p.payload = QByteArray(1025, 'x');
        bytes = peer.build(p);
    } else if (what == "long") {
        p.payload = QByteArray(1920, 'x');
        p.size = 1920 & 0xffff;
        bytes = peer.build(p); // size above 1024 as well: cut and refused
        QCOMPARE(bytes.size(), 2000);
    } else {
        p.version = 11;
        bytes = peer.build(p);
    }
    QVERIFY(peer.sendRaw(bytes));
    // A valid packet behind it shows the first one was handled.
    QVERIFY(peer.send(data(1, 0x11, 5, 0x21, 2, "peer-ok", "fine")));
    // The good packet comes from sub 5, so the checks below for sub 0 concern the dropped one
    // alone. Comparing the whole list also proves that the refused payload is not in it.
    QTRY_COMPARE(in.texts, QStringList({"fine"}));
    if (!logLine.isEmpty())
        QVERIFY2(!log.matching(logLine).isEmpty(), qPrintable(log.lines().join('\n')));
    peer.poll();
    QVERIFY(peer.matching([](const PeerDatagram &d) { return d.kind() == ACK && d.dstSub() == 0; }).isEmpty());
    // Unlike an intact packet meant for another station, a dropped one does not enter its sender.
    QVERIFY(!io->isAppPresent(TavixAddress(1, 1, 0)));
}

// The second copy of a datagram (same seq and counter) is ignored; a
// retransmission (new counter) is acknowledged again but not delivered twice.
void TestNetIo::secondCopyAndRetransmission()
{
    auto io = station(2, 1, 2);
    Inbox in;
    in.attach(io.get());
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    auto acks = [&] { return peer.matching([](const PeerDatagram &d) { return isAck(d, 1, 0x11, 0); }).size(); };
    QVERIFY(peer.send(data(1, 0x11, 0, 0x21, 2, "peer", "once", 40)));
    QTRY_COMPARE(acks(), 1);
    // Same seq and same counter 40: a second copy of one transmission, as happens when a datagram
    // is heard over two links. The marker behind it shows that the copy was handled.
    QVERIFY(peer.send(data(1, 0x11, 0, 0x21, 2, "peer", "once", 40)));
    QVERIFY(peer.send(data(2, 0x11, 0, 0x21, 0, "peer", "marker", 41)));
    QTRY_COMPARE(in.texts, QStringList({"once", "marker"}));
    peer.poll();
    QCOMPARE(acks(), 1);
    LogCapture log;
    // Same seq 2 but a new counter, 42 after 41: the sender transmitted again, as it does when it
    // has seen no ACK. Staying silent would leave it without an answer.
    QVERIFY(peer.send(data(2, 0x11, 0, 0x21, 0, "peer", "marker", 42)));
    QTRY_COMPARE(peer.matching([](const PeerDatagram &d) { return isAck(d, 2, 0x11, 0); }).size(), 2);
    QCOMPARE(in.texts, QStringList({"once", "marker"}));
    QVERIFY(!log.matching("resended packet -> sending ACK (RTT: 42 /41)").isEmpty());
    // Of four datagrams two were new and two were repeats; the statistics show 2 received and 1
    // duplicate, so the ignored copy and the retransmission are not both counted. 0x1100 is the
    // station code of 1.1.0.
    QCOMPARE(int(io->netStatistic()->counters(0x1100).duplicates), 1);
    QCOMPARE(int(io->netStatistic()->counters(0x1100).received), 2);
}

// A body shorter than its size is read as if zero-filled; the checksum is the
// sum over the bytes that arrived.
void TestNetIo::shortBodyReadAsZeroFilled()
{
    auto io = station(2, 1, 2);
    QList<QByteArray> bodies;
    connect(io.get(), &TavixNetIo::dataReceived, this,
            [&](const void *d, int n, TavixAddress &) { bodies << QByteArray(static_cast<const char *>(d), n); });
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    PeerPacket p = data(1, 0x11, 0, 0x21, 2, "peer", "abcd");
    // Announces 8 bytes while 4 follow. The receiver is handed the announced length, so the
    // missing 4 must be zeros and not leftovers of an earlier datagram.
    p.size = 8;
    QVERIFY(peer.send(p));
    QTRY_COMPARE(bodies.size(), 1);
    QCOMPARE(bodies.at(0), QByteArray("abcd\0\0\0\0", 8));
}

void TestNetIo::sequenceWindow_data()
{
    QTest::addColumn<quint32>("known");
    QTest::addColumn<quint32>("seq");
    QTest::addColumn<bool>("sentBefore"); // a transmission from before the known packet's (a lower counter)
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<QString>("logLine");
    QTest::newRow("next") << 7u << 8u << false << true << QString();
    QTest::newRow("5 ahead") << 7u << 12u << false << true << "5 packets lost!!!!!";
    QTest::newRow("3 behind, sent before") << 20u << 17u << true << false << "got old packet - 3 counts.";
    QTest::newRow("9 behind, sent before") << 20u << 11u << true << false << "got old packet - 9 counts.";
    QTest::newRow("10 behind, sent before") << 20u << 10u << true << false << "got old packet - 10 counts.";
    // Sent after the known packet, a lower number begins a new run.
    QTest::newRow("3 behind, sent after") << 20u << 17u << false << true << "packet 17 after 20: seqpeer started anew";
    QTest::newRow("10 behind, sent after") << 20u << 10u << false << true << "packet 10 after 20: seqpeer started anew";
    // Going from 0x7FFFFFFE to 1 counts as progress across the wrap, not as a step back of two
    // billion.
    QTest::newRow("wrap to 1") << 0x7FFFFFFEu << 1u << false << true << QString();
    // The logged numbers: 3 lies 2147483643 below 2147483646, which is old, and 2147483647 -
    // 2147483643 = 4 is wrap. With so small a distance forward the packet counts as new.
    QTest::newRow("wrap 3 ahead") << 0x7FFFFFFEu << 3u << false << true
                                  << "old pcket: 3 - 2147483646  old=2147483643 wrap=4";
    // The same arithmetic backwards: 2147483646 - 1 = 2147483645, and 2147483647 less that leaves
    // 2 counts.
    QTest::newRow("behind across the wrap, sent before") << 1u << 0x7FFFFFFEu << true << false
                                                         << "got old packet - 2 counts.";
}

void TestNetIo::sequenceWindow()
{
    QFETCH(quint32, known);
    QFETCH(quint32, seq);
    QFETCH(bool, sentBefore);
    QFETCH(bool, delivered);
    QFETCH(QString, logLine);
    auto io = station(2, 1, 2);
    Inbox in;
    in.attach(io.get());
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    QVERIFY(peer.send(data(known, 0x11, 0, 0x21, 2, "seqpeer", "first", 10)));
    QTRY_COMPARE(in.texts, QStringList({"first"}));
    LogCapture log;
    // The first packet carried counter 10, so 9 marks a transmission from before it and 11 one
    // from after it. For a lower seq this decides between an old packet and a sender that started
    // anew.
    QVERIFY(peer.send(data(seq, 0x11, 0, 0x21, 2, "seqpeer", "second", sentBefore ? 9 : 11)));
    QVERIFY(peer.send(data(1, 0x11, 3, 0x21, 2, "other", "marker")));
    QTRY_VERIFY(in.texts.contains("marker"));
    QCOMPARE(in.texts.contains("second"), delivered);
    peer.poll();
    // A refused old packet is not acknowledged, unlike the retransmission of a packet that was
    // delivered.
    QCOMPARE(peer.matching([&](const PeerDatagram &d) { return isAck(d, seq, 0x11, 0); }).isEmpty(), !delivered);
    if (logLine.isEmpty())
        QVERIFY(log.matching("old pcket").isEmpty());
    else
        QVERIFY2(!log.matching(logLine).isEmpty(), qPrintable(log.matching("pcket").join('\n')));
}

void TestNetIo::slowReceiver()
{
    auto io = station(2, 1, 2);
    // The slot runs directly inside the transport's emit, since both live in one thread, so the
    // sleep counts as processing time and procMax must reach its 150 ms.
    connect(io.get(), &TavixNetIo::dataReceived, this, [] { QThread::msleep(150); });
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    LogCapture log;
    QVERIFY(peer.send(data(1, 0x11, 0, 0x21, 2, "peer", "slow")));
    QTRY_VERIFY(!log.matching("took too long").isEmpty());
    QVERIFY(io->netStatistic()->counters(0x1100).procMax >= 150);
}

// A receiver that runs a nested event loop lets the next datagram in while
// its own payload stays intact.
void TestNetIo::nestedReceive()
{
    auto io = station(2, 1, 2);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    QStringList seen;
    QStringList afterNested;
    connect(io.get(), &TavixNetIo::dataReceived, this, [&](const void *d, int n, TavixAddress &) {
        const QString text = QString::fromUtf8(static_cast<const char *>(d), n);
        seen << text;
        if (text == "outer") {
            // Sent from within the slot: the QTRY below spins the event loop, and the transport
            // reads this datagram while its handling of the outer one has not yet returned.
            QVERIFY(peer.send(data(2, 0x11, 0, 0x21, 2, "peer", "inner")));
            QTRY_VERIFY(seen.contains("inner"));
            // Reads through the old pointer again after the nested delivery; a receive buffer
            // shared by both would now hold the inner text.
            afterNested << QString::fromUtf8(static_cast<const char *>(d), n);
        }
    });
    LogCapture log;
    QVERIFY(peer.send(data(1, 0x11, 0, 0x21, 2, "peer", "outer")));
    QTRY_COMPARE(seen, QStringList({"outer", "inner"}));
    // Already filled at this point: the QTRY above can look again only once the event processing
    // that contains the outer slot has returned.
    QCOMPARE(afterNested, QStringList({"outer"}));
    QVERIFY(!log.matching("TavixNetIo::recvMsg TWICE").isEmpty());
    QTRY_COMPARE(peer.matching([](const PeerDatagram &d) { return d.kind() == ACK && d.dstAddr() == 0x11; }).size(), 2);
}

// Two transports in two namespaces joined by veth, and one more in this one.
void TestNetIo::twoNamespaces()
{
    QVERIFY(NetTestEnv::vethPair("tvxa", "169.254.205.1", "tvxb", "169.254.205.2"));
    NsPeer remote(true);
    QVERIFY(remote.start());
    // Process, link, transport, address: each step is confirmed before the next, and the remote
    // has its link before its transport starts.
    QVERIFY(remote.takeLink("tvxb", "169.254.205.2"));
    remote.command("start");
    QVERIFY(!remote.waitLine("STARTED").isEmpty());
    remote.command("addr 2 1 2");
    QVERIFY(!remote.waitLine("ADDR ok").isEmpty());

    auto chief = station(1, 1, 0);
    QSignalSpy alerts(chief.get(), &TavixNetIo::networkAlert);
    auto jury1 = station(2, 1, 1);
    Inbox in1;
    in1.attach(jury1.get());
    QTRY_VERIFY_WITH_TIMEOUT(chief->isAppPresent(TavixAddress(2, 1, 2)), 15000);
    QTRY_VERIFY(chief->isAppPresent(TavixAddress(2, 1, 1)));

    QSignalSpy ok(chief.get(), &TavixNetIo::TxSuccess);
    const TavixAddress toJury2(2, 1, 2);
    QVERIFY(chief->send("over veth", 9, &toJury2) > 0);
    QTRY_COMPARE(ok.count(), 1);
    QVERIFY(!remote.waitLine("DATA 1.1.0 over veth").isEmpty());
    QVERIFY(in1.texts.isEmpty());

    const TavixAddress allJuries(2, 1, 0);
    QVERIFY(chief->send("to all", 6, &allJuries) > 0);
    QTRY_COMPARE(ok.count(), 2);
    QVERIFY(!remote.waitLine("DATA 1.1.0 to all").isEmpty());
    QCOMPARE(in1.texts, QStringList({"to all"})); // heard over loopback and veth, delivered once
    QCOMPARE(remote.countLines("DATA "), 2);

    // The remote station answers over the veth link.
    remote.command("send 1 1 0 from remote");
    QVERIFY(!remote.waitLine("TXSUCCESS").isEmpty());

    // The link goes down: the last external interface is gone.
    QVERIFY(NetTestEnv::sh("ip link set tvxa down"));
    // Asks for the scan by hand, so the test does not depend on the watcher's own timing. The
    // first signal argument is true for the alarm and false for the all-clear.
    chief->interfaceWatcher()->rescan();
    QTRY_VERIFY(!alerts.isEmpty());
    QCOMPARE(alerts.last().at(0).toBool(), true);
    QCOMPARE(alerts.last().at(1).toString(), QStringLiteral("Wahrscheinlich ist die Netzwerkverbindung unterbrochen"));
    QVERIFY(NetTestEnv::sh("ip link set tvxa up"));
    QTRY_VERIFY((QNetworkInterface::interfaceFromName("tvxa").flags() & QNetworkInterface::IsRunning));
    chief->interfaceWatcher()->rescan();
    QCOMPARE(alerts.last().at(0).toBool(), false);
    QCOMPARE(alerts.last().at(1).toString(), QStringLiteral("Netzwerkverbindung verfügbar"));
    // Deleting one end of a veth pair removes the other as well, which frees both names for the
    // next test that creates them.
    NetTestEnv::sh("ip link del tvxa");
}

// Two adapters lost and back in one scan: the scan updates both records
// before it reports either, so each returning adapter sees the other one
// usable; the alarm goes all the same once the scan is through.
void TestNetIo::adaptersBackInOneScan()
{
    QVERIFY(NetTestEnv::vethPair("tvxa", "169.254.205.1", "tvxb", "169.254.205.2"));
    auto running = [](const char *name) {
        return (QNetworkInterface::interfaceFromName(QLatin1String(name)).flags() &
                QNetworkInterface::IsRunning) != 0;
    };
    // Both ends stay in this namespace here, so the transport has two external adapters, and both
    // must be running before it is created.
    QTRY_VERIFY(running("tvxa") && running("tvxb"));
    auto chief = station(1, 1, 0);
    QSignalSpy alerts(chief.get(), &TavixNetIo::networkAlert);

    // Pulling one end stops both adapters.
    QVERIFY(NetTestEnv::sh("ip link set tvxa down"));
    QTRY_VERIFY(!running("tvxa") && !running("tvxb"));
    chief->interfaceWatcher()->rescan();
    QVERIFY(!alerts.isEmpty());
    QCOMPARE(alerts.last().at(0).toBool(), true);
    QCOMPARE(alerts.last().at(1).toString(),
             QStringLiteral("Wahrscheinlich ist die Netzwerkverbindung unterbrochen"));

    // Both come back before the next scan.
    alerts.clear();
    QVERIFY(NetTestEnv::sh("ip link set tvxa up"));
    QTRY_VERIFY(running("tvxa") && running("tvxb"));
    chief->interfaceWatcher()->rescan();
    // Two adapters returned but a single all-clear is sent; the clear() above makes the count
    // start with this scan.
    QCOMPARE(alerts.size(), 1);
    QCOMPARE(alerts.last().at(0).toBool(), false);
    QCOMPARE(alerts.last().at(1).toString(), QStringLiteral("Netzwerkverbindung verfügbar"));

    // A scan without a change says nothing more.
    chief->interfaceWatcher()->rescan();
    QCOMPARE(alerts.size(), 1);
    NetTestEnv::sh("ip link del tvxa");
}

// The user's reconnect rebinds every socket even without the repair option;
// the automatic one only with it.
void TestNetIo::reconnect()
{
    auto io = station(2, 1, 2);
    Inbox in;
    in.attach(io.get());
    ScriptedPrompter prompter;
    LogCapture log;
    io->reconnect();
    QVERIFY(log.matching("TavixNetIo::reconnect()").isEmpty());
    prompter.answerNo();
    io->slotReconnect();
    QVERIFY(log.matching("TavixNetIo::reconnect()").isEmpty());
    QCOMPARE(prompter.requests().size(), 1);
    QCOMPARE(prompter.requests().at(0).title, QStringLiteral("Netzwerk rücksetzen"));
    QCOMPARE(prompter.requests().at(0).text, QStringLiteral("Wollen Sie die Netzwerkverbidung wirklich neu initialisieren?"));
    prompter.answerYes();
    io->slotReconnect();
    QCOMPARE(log.matching("TavixNetIo::reconnect()").size(), 1);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    // Delivery to the inbox attached before the rebind shows that the transport still receives and
    // feeds the same signal.
    QVERIFY(peer.send(data(1, 0x11, 0, 0x21, 2, "peer", "after reconnect")));
    QTRY_COMPARE(in.texts, QStringList({"after reconnect"}));

    io->enableRejoin(true);
    // Two requests came from slotReconnect(), one refused and one confirmed; the third is raised
    // by switching the option on. Switching it off below adds none.
    QCOMPARE(prompter.requests().size(), 3);
    QCOMPARE(prompter.requests().at(2).title, QStringLiteral("Netzwerk Bugfix"));
    io->reconnect();
    QCOMPARE(log.matching("TavixNetIo::reconnect()").size(), 2);
    io->enableRejoin(false);
    QCOMPARE(prompter.requests().size(), 3);
}

TAVIX_TEST_MAIN_CORE(TestNetIo)
#include "tst_netio.moc"
