#include "fakepeer.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QDateTime>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <chrono>
#include <memory>

namespace {
AppLocation station(const TavixAddress &address, const char *host)
{
    AppLocation l;
    l.address = address;
    qstrncpy(l.host, host, sizeof(l.host));
    return l;
}

qint64 steadyMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How many of the station signals a spy took (newApp, appLost) name the address.
int signalsAbout(const QSignalSpy &spy, const TavixAddress &address)
{
    int n = 0;
    for (const QList<QVariant> &args : spy)
        n += args.at(0).value<AppLocation>().address == address;
    return n;
}

bool from(const PeerDatagram &d, quint8 addr, quint8 sub, int kind)
{
    return d.srcAddr() == addr && d.srcSub() == sub && d.kind() == kind;
}
// A heartbeat: a PONG whose address field is 0.
bool isHeartbeat(const PeerDatagram &d, quint8 addr)
{
    return d.srcAddr() == addr && d.kind() == PONG && d.bytes.size() == 152 && d.bytes.right(4) == QByteArray(4, '\0');
}

// A PING payload of a send time and a host name.
QByteArray pingPayloadAt(qint64 ms, const QByteArray &host)
{
    char field[TavixNet::HostNameSize] = {};
    std::memcpy(field, host.constData(), size_t(qMin(59, host.size())));
    PingPayload ping;
    TavixNet::fillPingPayload(&ping, ms, field);
    return QByteArray(reinterpret_cast<const char *>(&ping), int(sizeof(ping)));
}

qint64 stampOf(const QByteArray &pingPayload)
{
    return TavixNet::pingPayloadTime(reinterpret_cast<const PingPayload *>(pingPayload.constData()));
}

// A PING of a station, sent first `age` ms ago (0xFFFF: that long or longer).
PeerPacket pingOf(quint8 src, const QByteArray &host, qint64 stamp, quint16 age)
{
    PeerPacket p = FakePeer::packet(PING, 0, src, 0, 0, 0, host, pingPayloadAt(stamp, host));
    p.age = age;
    return p;
}

// A station's heartbeat: a PONG of its own clock and host, address field 0.
PeerPacket heartbeatOf(quint8 src, quint8 sub, const QByteArray &host, qint64 clockMs)
{
    return FakePeer::packet(PONG, 0, src, sub, 0, 0, host, pingPayloadAt(clockMs, host) + QByteArray(4, '\0'));
}

// A station's answer to a PING (its payload), from 127.0.0.1.
PeerPacket answerOf(quint8 src, quint8 sub, const QByteArray &host, const QByteArray &ping)
{
    return FakePeer::packet(PONG, 0, src, sub, 0, 0, host, ping.left(68) + QByteArray::fromHex("0100007f"));
}

bool isPingOf(const PeerDatagram &d, quint8 addr)
{
    return d.kind() == PING && d.srcAddr() == addr;
}

// A DATA packet of the chief of area 1 to jury 1.
PeerPacket chiefData(quint32 seq, const QByteArray &text)
{
    return FakePeer::packet(DATA, seq, 0x11, 0, 0x21, 1, "chief-pc", text);
}

// The ACK of jury 1 of area 1 for a packet of this number.
std::function<bool(const PeerDatagram &)> ackOfJury(quint32 seq)
{
    return [seq](const PeerDatagram &d) { return d.kind() == ACK && d.seq() == seq && d.srcAddr() == 0x21; };
}

// The chief's DATA packet sent as a transport does, at most 11 times 300 ms
// apart until its ACK comes; whether it came.
bool deliverChiefData(FakePeer &peer, quint32 seq, const QByteArray &text)
{
    const int before = peer.matching(ackOfJury(seq)).size();
    for (int i = 0; i < 11; ++i) {
        if (!peer.send(chiefData(seq, text)))
            return false;
        if (peer.waitFor(ackOfJury(seq), 300, before + 1))
            return true;
    }
    return false;
}

// How a station meets the chief of area 1 first: its answer to a PING, its
// heartbeat (of this clock), its PING of a start `age` ms before the clock,
// or (for "data") nothing before its first DATA packet.
bool meetChief(FakePeer &peer, const QString &how, qint64 clockMs, quint16 age = 0xFFFF)
{
    if (how == QLatin1String("answer"))
        return peer.send(answerOf(0x11, 0, "chief-pc", pingPayloadAt(clockMs, "x")));
    if (how == QLatin1String("heartbeat"))
        return peer.send(heartbeatOf(0x11, 0, "chief-pc", clockMs));
    if (how == QLatin1String("ping"))
        return peer.send(pingOf(0x11, "chief-pc", clockMs - age, age));
    return true;
}
} // namespace

class TestNetLiveness : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void heartbeatIntervals();
    void changeAddress();
    void changeAddressRefusedForOtherHost();
    void nothingBeforeTheNewPing();
    void addressEdgeCases();
    void silentStationDropped();
    void silenceOverTheEntryTime_data();
    void silenceOverTheEntryTime();
    void clockSteps_data();
    void clockSteps();
    void shutdownDropsAtOnce();
    void pingRestartsSequence();
    void pingStampsStrictlyLater();
    void pingRepeatBacksOffAndEnds();
    void firstMeetingIsNoRestart_data();
    void firstMeetingIsNoRestart();
    void restartAfterMeeting_data();
    void restartAfterMeeting();
    void restartAfterBriefMeeting_data();
    void restartAfterBriefMeeting();
    void briefMeetingNumbersNeverTaken_data();
    void briefMeetingNumbersNeverTaken();
    void restartsAnnouncedOncePerSecond();
    void copyReadLate();
    void lateDataDropped_data();
    void lateDataDropped();
    void datagramOfAnotherHost_data();
    void datagramOfAnotherHost();
    void restartWithoutData_data();
    void restartWithoutData();
    void anotherHostsDatagrams_data();
    void anotherHostsDatagrams();
    void headerFromAnotherAddressWarned_data();
    void headerFromAnotherAddressWarned();
    void ageZeroOnTheWire();
    void restartNearWrapPingHeard_data();
    void restartNearWrapPingHeard();
    void firstPacketAgainUnderItsCounter();
    void clockSteppedBack_data();
    void clockSteppedBack();
    void pingBeforeDataAfterWindow();
    void steadyTrafficRaisesNoAlarm();
    void duplicateApplicationWarning_data();
    void duplicateApplicationWarning();
    void versionConflicts();
    void stuckSendQueue();
    void periodicRejoin();
    void firewallWarning();
    void ownTrafficOverTheCard();

private:
    // The transport's clocks: the wall clock of its station records and the
    // monotonic one of its housekeeping.
    void useClocks(TavixNetIo &io)
    {
        io.setClock([this] { return m_now; });
        io.setMonotonicClock([this] { return m_tickMs; });
    }
    // Every message the transport delivers, as text.
    void collect(TavixNetIo &io, QStringList &inbox)
    {
        connect(&io, &TavixNetIo::dataReceived, this, [&inbox](const void *d, int n, TavixAddress &) {
            inbox << QString::fromUtf8(static_cast<const char *>(d), n);
        });
    }
    qint64 m_now = 1000000;     // seconds since 1970
    qint64 m_tickMs = 50000000; // milliseconds from any start
};

void TestNetLiveness::initTestCase()
{
    m_now = QDateTime::currentSecsSinceEpoch();
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

// 5000 ms + 500 ms per type + 100 ms per area, kept while the GUI thread is blocked.
void TestNetLiveness::heartbeatIntervals()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo chief(1, 1, 0);
    TavixNetIo jury(2, 1, 1);
    QCOMPARE(chief.heartbeatIntervalMs(), 5600);
    QCOMPARE(jury.heartbeatIntervalMs(), 6100);
    QThread::sleep(8); // the GUI thread is blocked through the first heartbeats
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isHeartbeat(d, 0x21); }, 20000, 3));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isHeartbeat(d, 0x11); }, 20000, 3));
    for (const auto &[addr, interval] : {std::pair<quint8, int>{0x11, 5600}, {0x21, 6100}}) {
        const auto beats = peer.matching([addr = addr](const PeerDatagram &d) { return isHeartbeat(d, addr); });
        QVERIFY(beats.size() >= 3);
        for (int i = 1; i < beats.size(); ++i) {
            const qint64 ms = (beats.at(i).stampNs - beats.at(i - 1).stampNs) / 1000000;
            qInfo("heartbeat of %02x: %lld ms (expected %d)", addr, ms, interval);
            // Wide enough for a loaded machine, narrow enough to tell the types apart.
            QVERIFY2(qAbs(ms - interval) <= 250, qPrintable(QString::number(ms)));
        }
        QCOMPARE(int(beats.first().size()), 72);
        QCOMPARE(beats.first().bytes.size(), 152);
    }
}

void TestNetLiveness::changeAddress()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io;
    QTRY_VERIFY(io.isAppPresent(TavixAddress(0, 0, 0)));
    QList<TavixAddress> changed;
    connect(&io, &TavixNetIo::ownAddrChanged, this, [&](TavixAddress &a) { changed << a; });
    QSignalSpy lost(&io, &TavixNetIo::appLost);
    peer.clear();
    QVERIFY(io.changeAddress(2, 1, 3));
    QCOMPARE(changed, QList<TavixAddress>({TavixAddress(2, 1, 3)}));
    QCOMPARE(io.heartbeatIntervalMs(), 6100);
    QCOMPARE(io.ownAddress(), TavixAddress(2, 1, 3));
    const QString host = localHostName();
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return from(d, 0x21, 3, PING); }));
    const auto sent = peer.matching([&](const PeerDatagram &d) {
        return d.host() == host && (d.kind() == SHUTDOWN || d.kind() == PING);
    });
    QCOMPARE(sent.size(), 2);
    QVERIFY(from(sent.at(0), 0x00, 0, SHUTDOWN));
    QVERIFY(from(sent.at(1), 0x21, 3, PING));
    QCOMPARE(int(sent.at(1).counter()), (sent.at(0).counter() + 1) & 0xffff);
    // The own old entry goes when the SHUTDOWN comes back; the new one comes with the PING.
    QTRY_VERIFY(!lost.isEmpty());
    QCOMPARE(qvariant_cast<AppLocation>(lost.at(0).at(0)).address.type, 0);
    QTRY_VERIFY(io.isAppPresent(TavixAddress(2, 1, 3)));
    QVERIFY(!io.isAppPresent(TavixAddress(0, 0, 0)));
    // The default destination follows the area.
    FakePeer chief;
    QVERIFY(chief.openLoopback());
    QVERIFY(chief.sendPong(0x11, 0, "chief-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(1, 1, 0)));
    QVERIFY(io.send("x", 1) > 0);
    QVERIFY(chief.waitFor([](const PeerDatagram &d) { return d.kind() == DATA && d.dstAddr() == 0x11; }));
}

// Another computer already runs jury 3 of area 1 (its host name carries markup).
// A heartbeat due while the address changes, between the SHUTDOWN of the
// old address and the PING of the new one, does not go out under the new
// address before its PING: nothing of a run comes before its PING.
void TestNetLiveness::nothingBeforeTheNewPing()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(2, 1, 1);
    bool armed = false;
    // The PING's clock is read after the address changed and before the
    // PING goes out: the heartbeat comes due just then.
    io.setPingClock([&] {
        if (armed) {
            armed = false;
            io.sendPong();
        }
        return QDateTime::currentMSecsSinceEpoch();
    });
    QTest::qWait(50);
    armed = true;
    QVERIFY(io.changeAddress(2, 1, 2)); // the same heartbeat interval
    QVERIFY(!armed);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return from(d, 0x21, 2, PING); }));
    QTest::qWait(50);
    const auto underNew = peer.matching([](const PeerDatagram &d) {
        return d.isValidHeader() && d.srcAddr() == 0x21 && d.srcSub() == 2 && d.kind() != DATA;
    });
    QVERIFY(!underNew.isEmpty());
    quint16 ping = 0;
    for (const PeerDatagram &d : underNew)
        if (d.kind() == PING)
            ping = d.counter();
    for (const PeerDatagram &d : underNew)
        QVERIFY2(d.kind() == PING || quint16(d.counter() - ping) < 0x8000,
                 qPrintable(QStringLiteral("kind %1 at counter %2 before the PING at %3").arg(d.kind()).arg(d.counter()).arg(ping)));
}

void TestNetLiveness::changeAddressRefusedForOtherHost()
{
    const QString otherHost = QStringLiteral("<i>judge</i>-pc");
    NsPeer other(false, otherHost);
    QVERIFY(other.start());
    other.command("start");
    QCOMPARE(other.waitLine("STARTED"), QStringLiteral("STARTED ") + otherHost);
    other.command("addr 2 1 3");
    QVERIFY(!other.waitLine("ADDR ok").isEmpty());

    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io;
    QTRY_VERIFY(io.isAppPresent(TavixAddress(2, 1, 3)));
    QSignalSpy warnings(&io, &TavixNetIo::Warning);
    int changed = 0;
    connect(&io, &TavixNetIo::ownAddrChanged, this, [&] { ++changed; });
    peer.clear();
    QVERIFY(!io.changeAddress(2, 1, 3));
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(warnings.at(0).at(0).toString(),
             QStringLiteral("<b>duplicated Application</b><br><br>Das gleiche Programm läuft auch auf dem Rechner "
                            "Namens '<b>&lt;i&gt;judge&lt;/i&gt;-pc</b>'!"));
    QCOMPARE(changed, 0);
    QCOMPARE(io.ownAddress(), TavixAddress(0, 0, 0));
    QVERIFY(io.triggerPing()); // a marker: everything before it has been sent
    QVERIFY(peer.waitFor([&](const PeerDatagram &d) { return d.kind() == PING && d.host() == localHostName(); }));
    QCOMPARE(peer.matching([&](const PeerDatagram &d) {
                      return d.host() == localHostName() && (d.kind() == SHUTDOWN || d.srcAddr() != 0);
                  }).size(),
             0);
}

void TestNetLiveness::addressEdgeCases()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io;
    QVERIFY(io.changeAddress(4, 2, 0));
    QCOMPARE(io.heartbeatIntervalMs(), 7200);
    io.setPupilMode(true);
    QVERIFY(!io.isPupilMode()); // only a jury takes pupil mode
    int changed = 0;
    connect(&io, &TavixNetIo::ownAddrChanged, this, [&] { ++changed; });
    QVERIFY(io.triggerPing());
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return from(d, 0x42, 0, PING); }, 5000, 2));
    peer.clear();
    QVERIFY(io.changeAddress(4, 2, 0)); // the same address: nothing sent
    QCOMPARE(changed, 1);
    QVERIFY(io.changeAddress(2, 1, 1));
    io.setPupilMode(true);
    QVERIFY(io.isPupilMode());
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return from(d, 0x21, 1, PING); }));
    QCOMPARE(peer.matching([](const PeerDatagram &d) { return d.srcAddr() == 0x42 && d.kind() != PONG; }).size(), 1);
    // In pupil mode a message for the chief goes to the trainer.
    QVERIFY(peer.sendPong(0x60, 0, "trainer-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(6, 0, 0)));
    const TavixAddress chief(1, 1, 0);
    QVERIFY(io.send("to chief", 8, &chief) > 0);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == DATA && d.dstAddr() == 0x60 && d.dstSub() == 0; }));
    // Back to the monitor's address is never refused, even when it is in use.
    QVERIFY(peer.sendPong(0x00, 0, "monitor-pc"));
    QVERIFY(io.changeAddress(0, 0, 0));
}

// A station silent for more than 25 s is dropped; heartbeats keep it.
void TestNetLiveness::silentStationDropped()
{
    TavixNetIo io;
    useClocks(io);
    QSignalSpy lost(&io, &TavixNetIo::appLost);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    QVERIFY(peer.sendPong(0x11, 0, "quiet-pc"));
    QVERIFY(peer.sendPong(0x21, 1, "busy-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(1, 1, 0)) && io.isAppPresent(TavixAddress(2, 1, 1)));
    const AppLocation busy = station(TavixAddress(2, 1, 1), "busy-pc");
    const qint64 start = m_tickMs;
    m_tickMs = start + 20000;
    m_now += 20;
    QVERIFY(peer.sendPong(0x21, 1, "busy-pc"));
    QTRY_VERIFY(io.findApp(busy, false)->aliveAt == (start + 20000) / 1000);
    QCOMPARE(io.findApp(busy, false)->lastHeard, m_now);
    m_tickMs = start + 25000;
    io.checkAlive();
    QVERIFY(io.isAppPresent(TavixAddress(1, 1, 0)));
    m_tickMs = start + 26000;
    io.checkAlive();
    QVERIFY(!io.isAppPresent(TavixAddress(1, 1, 0)));
    QVERIFY(io.isAppPresent(TavixAddress(2, 1, 1))); // heard 6 s ago
    QCOMPARE(qvariant_cast<AppLocation>(lost.last().at(0)).hostName(), QStringLiteral("quiet-pc"));
    m_tickMs = start + 45000;
    io.checkAlive();
    QVERIFY(io.isAppPresent(TavixAddress(2, 1, 1)));
    m_tickMs = start + 46000;
    io.checkAlive();
    QVERIFY(!io.isAppPresent(TavixAddress(2, 1, 1)));
}

void TestNetLiveness::silenceOverTheEntryTime_data()
{
    QTest::addColumn<int>("counters");
    QTest::addColumn<int>("silentMs");
    QTest::newRow("33,000 counters, 27 s") << 33000 << 27000;
    QTest::newRow("60,000 counters, 40 s") << 60000 << 40000;
    QTest::newRow("1,500 counters, 5 min") << 1500 << 300000;
}

// A receiver that heard nothing of the chief for longer than its entry is
// kept (it slept, or was held), and reads the chief's next datagram before
// its housekeeping tick: the chief is met afresh (lost, then new), not taken
// for started again from a counter its run can no longer place; its next
// messages are delivered.
void TestNetLiveness::silenceOverTheEntryTime()
{
    QFETCH(int, counters);
    QFETCH(int, silentMs);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QSignalSpy lost(&io, &TavixNetIo::appLost);
    QSignalSpy added(&io, &TavixNetIo::newApp);
    const TavixAddress chief(1, 1, 0);
    const auto chiefAdded = [&] { return signalsAbout(added, chief); };
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(peer.send(heartbeatOf(0x11, 0, "chief-pc", t0)));
    QVERIFY(peer.send(chiefData(1, "one")));
    QTRY_COMPARE(inbox, QStringList{"one"});
    QCOMPARE(chiefAdded(), 1);

    m_tickMs += silentMs;
    peer.setCounter(quint16(peer.nextCounter() + counters));
    QVERIFY(peer.send(heartbeatOf(0x11, 0, "chief-pc", t0 + silentMs)));
    QTRY_COMPARE(chiefAdded(), 2);
    const auto chiefLost = [&] { return signalsAbout(lost, chief); };
    QCOMPARE(chiefLost(), 1);
    QVERIFY(peer.send(chiefData(2, "two")));
    QTRY_COMPARE(inbox, QStringList({"one", "two"}));
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(restarted.count(), 0);
    QCOMPARE(chiefLost(), 1);
}

void TestNetLiveness::clockSteps_data()
{
    QTest::addColumn<int>("step");
    QTest::newRow("forward an hour") << 3600;
    QTest::newRow("back an hour") << -3600;
}

// The system clock steps (an operator sets the time, a time sync) while the
// heartbeats keep coming: no station is dropped and no firewall warning
// raised; a station that falls silent goes after 26 s as ever. The station
// records keep showing the wall clock.
void TestNetLiveness::clockSteps()
{
    QFETCH(int, step);
    // An external interface, so that the test for data from outside runs.
    QVERIFY(NetTestEnv::vethPair("tvxa", "169.254.205.1", "tvxb", "169.254.205.2"));
    const auto removeLink = qScopeGuard([] { NetTestEnv::sh("ip link del tvxa"); });
    QTRY_VERIFY((QNetworkInterface::interfaceFromName("tvxa").flags() & QNetworkInterface::IsRunning));
    m_now = QDateTime::currentSecsSinceEpoch();
    m_tickMs = steadyMs(); // what the transport read while it started
    {
        TavixNetIo io;
        useClocks(io);
        QSignalSpy warnings(&io, &TavixNetIo::Warning);
        QSignalSpy lost(&io, &TavixNetIo::appLost);
        FakePeer peer;
        QVERIFY(peer.openLoopback());
        const AppLocation self = station(TavixAddress(0, 0, 0), qPrintable(io.ownHostName()));
        const AppLocation steady = station(TavixAddress(2, 1, 1), "steady-pc");
        // The peer's heartbeat, and the own one back over loopback and the link.
        auto heartbeats = [&] {
            if (!peer.sendPong(0x21, 1, "steady-pc") || !io.triggerPing())
                return false;
            // A new entry's time is its lastData, a known one's its lastHeard.
            auto heardNow = [&](const AppLocation &s) {
                const AppLocation *entry = io.findApp(s, false);
                return entry && (entry->lastHeard ? entry->lastHeard : entry->lastData) == m_now;
            };
            const bool heard = QTest::qWaitFor([&] { return heardNow(steady) && heardNow(self); }, 5000);
            QTest::qWait(50);
            return heard;
        };
        QVERIFY(peer.sendPong(0x11, 0, "quiet-pc"));
        QTRY_VERIFY(io.isAppPresent(TavixAddress(1, 1, 0)));
        QVERIFY(heartbeats());

        m_now += step;
        for (int second = 5; second <= 25; second += 5) {
            m_tickMs += 5000;
            m_now += 5;
            QVERIFY(heartbeats());
            io.checkAlive();
            QVERIFY2(io.isAppPresent(TavixAddress(1, 1, 0)), qPrintable(QString::number(second)));
            QVERIFY(io.isAppPresent(TavixAddress(2, 1, 1)));
        }
        m_tickMs += 1000;
        m_now += 1;
        io.checkAlive();
        QVERIFY(!io.isAppPresent(TavixAddress(1, 1, 0)));
        QVERIFY(io.isAppPresent(TavixAddress(2, 1, 1)));
        QCOMPARE(lost.count(), 1);
        QCOMPARE(qvariant_cast<AppLocation>(lost.at(0).at(0)).hostName(), QStringLiteral("quiet-pc"));
        QCOMPARE(warnings.count(), 0);
        QCOMPARE(io.findApp(steady, false)->lastHeard, m_now - 1);
    }
}

void TestNetLiveness::shutdownDropsAtOnce()
{
    TavixNetIo io;
    QSignalSpy lost(&io, &TavixNetIo::appLost);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    QVERIFY(peer.sendPong(0x41, 0, "display-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(4, 1, 0)));
    QVERIFY(peer.sendShutdown(0x41, 0, "other-pc")); // another host: not this station
    QVERIFY(peer.sendShutdown(0x41, 0, "display-pc"));
    QTRY_COMPARE(lost.count(), 1);
    QVERIFY(!io.isAppPresent(TavixAddress(4, 1, 0)));
    QVERIFY(peer.sendShutdown(0x41, 0, "display-pc")); // unknown now: nothing happens
    QVERIFY(peer.sendPong(0x42, 0, "marker-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(4, 2, 0)));
    QCOMPARE(lost.count(), 1);
}

// A station restarted within the silence limit starts its numbering anew
// with its PING and is reported as started again; a second copy of that PING
// does neither again.
void TestNetLiveness::pingRestartsSequence()
{
    TavixNetIo io(2, 1, 2);
    QSignalSpy added(&io, &TavixNetIo::newApp);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    auto data = [](quint32 seq, const QByteArray &text, int counter) {
        return FakePeer::packet(DATA, seq, 0x11, 0, 0x21, 0, "chief-pc", text, counter);
    };
    QVERIFY(peer.sendPing(0x11, 0, "chief-pc"));
    QVERIFY(peer.send(data(1, "one", 1)));
    QVERIFY(peer.send(data(2, "two", 2)));
    QTRY_COMPARE(inbox, QStringList({"one", "two"}));
    QCOMPARE(restarted.count(), 0);
    // Restart: a new PING (sent in a later millisecond than the first, as a
    // program started again is), then numbering from 1 again.
    QTest::qWait(2);
    QVERIFY(peer.sendPing(0x11, 0, "chief-pc"));
    QTRY_COMPARE(restarted.count(), 1);
    QCOMPARE(restarted.at(0).at(0).value<AppLocation>().address, TavixAddress(1, 1, 0));
    const QByteArray ping = peer.build([] {
        PeerPacket p;
        p.kind = PING;
        p.srcAddr = 0x11;
        p.host = "chief-pc";
        p.payload = QByteArray::fromHex("0100000002000000") + QByteArray("chief-pc").leftJustified(60, '\0');
        p.counter = 0;
        return p;
    }());
    QVERIFY(peer.sendRaw(ping));
    QVERIFY(peer.send(data(1, "restarted", 1)));
    QTRY_COMPARE(inbox, QStringList({"one", "two", "restarted"}));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == ACK && d.seq() == 1 && d.dstAddr() == 0x11; }, 5000, 2));
    // The same PING heard again over another path, then the same DATA copy.
    QVERIFY(peer.sendRaw(ping));
    QVERIFY(peer.send(data(1, "restarted", 1)));
    QVERIFY(peer.send(data(2, "next", 2)));
    QTRY_COMPARE(inbox, QStringList({"one", "two", "restarted", "next"}));
    // The second start came within a second of the first one's announcement.
    QTRY_COMPARE(restarted.count(), 2);
    int chiefAdded = 0;
    for (const QList<QVariant> &args : added)
        chiefAdded += args.at(0).value<AppLocation>().address == TavixAddress(1, 1, 0);
    QCOMPARE(chiefAdded, 1);
}

// Two PINGs in one millisecond (a start and an address change) carry
// different times, and an answer to the first one does not answer the second:
// the transport repeats the second until it is answered.
void TestNetLiveness::pingStampsStrictlyLater()
{
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    const qint64 frozen = QDateTime::currentMSecsSinceEpoch() + 3600000;
    io.setPingClock([frozen] { return frozen; });
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    // A chief known from its heartbeat.
    QVERIFY(peer.send(heartbeatOf(0x11, 0, "chief-pc", QDateTime::currentMSecsSinceEpoch())));
    const AppLocation chief = station(TavixAddress(1, 1, 0), "chief-pc");
    QTRY_VERIFY(io.findApp(chief, false));
    peer.clear();
    QVERIFY(io.triggerPing());
    QVERIFY(io.changeAddress(2, 1, 2));
    auto pings = [&] { return peer.matching([](const PeerDatagram &d) { return d.kind() == PING; }); };
    QTRY_COMPARE(pings().size(), 2);
    const QByteArray first = pings().at(0).payload(), second = pings().at(1).payload();
    QCOMPARE(stampOf(first), frozen);
    QCOMPARE(stampOf(second), frozen + 1);

    QVERIFY(peer.send(answerOf(0x11, 0, "chief-pc", first)));
    QTest::qWait(200);
    QVERIFY(io.findApp(chief, false)->greetedStamp != frozen + 1);
    peer.clear();
    m_tickMs += 1000;
    io.checkAlive();
    QVERIFY(peer.waitFor([&](const PeerDatagram &d) { return d.kind() == PING && d.payload() == second; }, 5000));

    QVERIFY(peer.send(answerOf(0x11, 0, "chief-pc", second)));
    QTRY_COMPARE(io.findApp(chief, false)->greetedStamp, frozen + 1);
    QTest::qWait(100); // the own PONG of the second is read too
    peer.clear();
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(200);
    peer.poll();
    QCOMPARE(pings().size(), 0);
}

// A jury that is heard (its heartbeats come) but never answers a PING: the
// chief repeats its PING after a second, then less and less often, and stops
// once a liveness window has passed; a newcomer starts the repeats again.
// Five minutes on the transport's clock, a tick a second with the datagrams
// read in between as the event loop does: a handful of PINGs, and the own
// looped-back PINGs never make the receive queue count as stuck.
void TestNetLiveness::pingRepeatBacksOffAndEnds()
{
    m_tickMs = steadyMs();
    TavixNetIo io(1, 1, 0);
    useClocks(io);
    QSignalSpy texts(&io, &TavixNetIo::sendTextMessage);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    QVERIFY(io.triggerPing()); // the repeats count from here on the test's clock
    const qint64 start = m_tickMs;
    auto beat = [&](quint8 addr, const QByteArray &host) {
        QVERIFY(peer.send(heartbeatOf(addr, 1, host, QDateTime::currentMSecsSinceEpoch())));
    };
    beat(0x21, "deaf-pc");
    QTRY_VERIFY(io.isAppPresent(TavixAddress(2, 1, 1)));
    QTest::qWait(50);
    peer.poll();
    peer.clear();
    QList<int> at; // seconds of each repeated PING
    for (int second = 1; second <= 300; ++second) {
        m_tickMs = start + 1000 * second;
        if (second % 6 == 0)
            beat(0x21, "deaf-pc");
        if (second == 120)
            beat(0x22, "late-pc"); // a newcomer that does not answer either
        if (second > 120 && second % 6 == 0)
            beat(0x22, "late-pc");
        QTest::qWait(2);
        const int before = peer.matching([](const PeerDatagram &d) { return isPingOf(d, 0x11); }).size();
        io.checkAlive();
        peer.poll();
        if (peer.matching([](const PeerDatagram &d) { return isPingOf(d, 0x11); }).size() > before)
            at << second;
    }
    QVERIFY(io.isAppPresent(TavixAddress(2, 1, 1)) && io.isAppPresent(TavixAddress(2, 2, 1)));
    qInfo() << "PINGs repeated at seconds" << at;
    QVERIFY2(at.size() >= 6 && at.size() <= 14, qPrintable(QString::number(at.size())));
    QCOMPARE(at.first(), 1); // a second after the PING
    int inFirstRound = 0, inSecondRound = 0;
    for (int i = 0; i < at.size(); ++i) {
        QVERIFY2(at.at(i) <= 30 || (at.at(i) >= 120 && at.at(i) <= 150), qPrintable(QString::number(at.at(i))));
        (at.at(i) <= 30 ? inFirstRound : inSecondRound)++;
        if (i >= 2 && at.at(i) <= 30)
            QVERIFY(at.at(i) - at.at(i - 1) >= at.at(i - 1) - at.at(i - 2)); // backs off
    }
    QVERIFY(inFirstRound >= 3 && inSecondRound >= 3);
    for (const auto &args : texts)
        QVERIFY2(!args.at(0).toString().contains(QStringLiteral("Empfangsqueue")), qPrintable(args.at(0).toString()));
}

void TestNetLiveness::firstMeetingIsNoRestart_data()
{
    QTest::addColumn<QString>("met");
    QTest::addColumn<int>("pingAge");  // ms since the PING's first sending, as it says
    QTest::addColumn<int>("stampAgo"); // its stamp, ms before the meeting (before the heartbeat's clock)
    QTest::addColumn<int>("heldMs");   // how long the station was busy before it read the PING
    QTest::addColumn<bool>("clockBack");
    for (const char *met : {"answer", "heartbeat", "data"}) {
        auto row = [met](const char *what) -> QTestData & {
            return QTest::newRow(
                       qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(met), QLatin1String(what))))
                   << QString::fromLatin1(met);
        };
        row("started long ago") << 0xFFFF << 0xFFFF << 0 << false;
        row("started just before") << 400 << 400 << 0 << false;
        row("repeated 1 s after the start, station held 3 s") << 1000 << 1000 << 3000 << false;
        row("sender clock set back an hour, station held 2.5 s") << 0xFFFF << 1000 << 2500 << true;
        row("stamped before its heartbeat, age 0, read 1.2 s after") << 0 << 100 << 1200 << false;
    }
}

// A chief first met through its answer to the station's PING, its heartbeat
// or a DATA packet, whose PING (the one of the start it was met in, repeated
// for the newcomer, or a late copy) comes afterwards: not a start, however
// long the station was busy before it read it (its clock moved on), whatever
// age the PING says, and whatever the chief's clock says (its heartbeat an
// hour behind the PING's stamp after the clock was set back). A packet
// delivered whose ACK was lost, then that PING, then the resent copy:
// delivered once; the numbering goes on, and no start is announced.
void TestNetLiveness::firstMeetingIsNoRestart()
{
    QFETCH(QString, met);
    QFETCH(int, pingAge);
    QFETCH(int, stampAgo);
    QFETCH(int, heldMs);
    QFETCH(bool, clockBack);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QSignalSpy added(&io, &TavixNetIo::newApp);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    const qint64 beatClock = clockBack ? t0 - 3600000 : t0;
    peer.setCounter(10);
    QVERIFY(meetChief(peer, met, beatClock));
    QVERIFY(peer.send(chiefData(7, "seven")));
    QTRY_COMPARE(inbox, QStringList({"seven"}));
    QVERIFY(peer.send(heartbeatOf(0x11, 0, "chief-pc", beatClock + 100)));
    QTest::qWait(50);
    // The ACK is lost; the chief sends its PING first, then the packet
    // again. The station is held (this thread sleeps) while the PING waits
    // to be read.
    // Its first transmission is the first datagram of the run: it comes
    // with the counter before the meeting.
    PeerPacket ping = pingOf(0x11, "chief-pc", t0 - stampAgo, quint16(pingAge));
    if (pingAge == 0)
        ping.counter = 9;
    QVERIFY(peer.send(ping));
    QThread::msleep(ulong(heldMs));
    m_tickMs += heldMs;
    QVERIFY(peer.send(chiefData(7, "seven")));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == ACK && d.seq() == 7 && d.srcAddr() == 0x21; },
                         5000, 2));
    QVERIFY(peer.send(chiefData(8, "eight")));
    QTRY_COMPARE(inbox.size(), 2);
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(inbox, QStringList({"seven", "eight"}));
    QCOMPARE(restarted.count(), 0);
    int chiefAdded = 0;
    for (const QList<QVariant> &args : added)
        chiefAdded += args.at(0).value<AppLocation>().address == TavixAddress(1, 1, 0);
    QCOMPARE(chiefAdded, 1);
}

void TestNetLiveness::restartAfterMeeting_data()
{
    QTest::addColumn<QString>("met");
    QTest::addColumn<QString>("start");
    QTest::newRow("met by PING, another PING") << "ping" << "ping";
    QTest::newRow("met by heartbeat, PING sent after it") << "heartbeat" << "ping";
    QTest::newRow("met by answer, PING younger than the meeting") << "answer" << "young ping";
    QTest::newRow("met by answer, PING dropped, numbering from 1") << "answer" << "data 1";
    QTest::newRow("met by DATA, PING dropped, numbering from 1") << "data" << "data 1";
}

// A chief that started again after the station met it is recognised, however
// the station met it (PING, heartbeat, answer or DATA) and whatever of its new
// run comes first (its PING, or with the PING lost its DATA numbered from 1
// again): the new run's transport counts its datagrams from 0 again. The new
// run's packets are delivered once each, and the start is announced once.
void TestNetLiveness::restartAfterMeeting()
{
    QFETCH(QString, met);
    QFETCH(QString, start);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(meetChief(peer, met, t0));
    QVERIFY(peer.send(chiefData(5, "five")));
    QVERIFY(peer.send(chiefData(6, "six")));
    QTRY_COMPARE(inbox, QStringList({"five", "six"}));

    m_tickMs += 3000;
    peer.setCounter(0); // the new run's transport counts its datagrams from 0 again
    if (start == QLatin1String("ping"))
        QVERIFY(peer.send(pingOf(0x11, "chief-pc", t0 + 3000, 0xFFFF)));
    else if (start == QLatin1String("young ping"))
        QVERIFY(peer.send(pingOf(0x11, "chief-pc", t0 + 3000, 1500)));
    QVERIFY(peer.send(chiefData(1, "new one")));
    QTRY_COMPARE(inbox, QStringList({"five", "six", "new one"}));
    QVERIFY(peer.send(chiefData(1, "new one"))); // its ACK was lost
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == ACK && d.seq() == 1 && d.srcAddr() == 0x21; },
                         5000, 2));
    QVERIFY(peer.send(chiefData(2, "new two")));
    QTRY_COMPARE(inbox, QStringList({"five", "six", "new one", "new two"}));
    m_tickMs += 1000;
    io.checkAlive();
    QTRY_COMPARE(restarted.count(), 1);
    QCOMPARE(restarted.at(0).at(0).value<AppLocation>().address, TavixAddress(1, 1, 0));
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(restarted.count(), 1);
    QCOMPARE(inbox.size(), 4);
}

void TestNetLiveness::restartAfterBriefMeeting_data()
{
    QTest::addColumn<int>("oldNewest"); // the old run's newest counter
    QTest::addColumn<bool>("startPing"); // the new run's start PING and heartbeat heard
    for (const int oldNewest : {60, 200, 900})
        for (const bool startPing : {true, false})
            QTest::newRow(qPrintable(QStringLiteral("old run up to %1, start PING %2")
                                         .arg(oldNewest)
                                         .arg(startPing ? "heard" : "lost")))
                << oldNewest << startPing;
}

// A chief met only briefly: its DATA 1 to 5 for this station between its
// answers and ACKs for others, no PING and no heartbeat of it heard, its
// run's newest counter at 60, 200 or 900. Meanwhile a resend of its last
// packet and a late transmission of its first (each with its payload) are
// not delivered again and start nothing. Then it is killed and started
// again: the new run counts from 0, below the old run's newest, where
// nothing of the old run was read, and numbers its packets from 1 again.
// Its DATA 1 carries another payload than the old run's DATA 1 had, so it
// is the new run's first packet: the start is announced once, and the new
// run's packets are delivered and acknowledged once each, resent until the
// ACK comes as a transport does. A late resend of the old run's last packet
// read after that is not delivered again and starts nothing.
void TestNetLiveness::restartAfterBriefMeeting()
{
    QFETCH(int, oldNewest);
    QFETCH(bool, startPing);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    auto data = [&](quint32 seq, const QByteArray &text, int counter) {
        PeerPacket p = chiefData(seq, text);
        p.counter = counter;
        return peer.send(p);
    };
    const auto isAck = ackOfJury;
    auto deliver = [&](quint32 seq, const QByteArray &text) { return deliverChiefData(peer, seq, text); };
    const QStringList old = {"old 1", "old 2", "old 3", "old 4", "old 5"};

    const int c = oldNewest - 14;
    QVERIFY(data(1, "old 1", c));
    // c + 1: a resend of DATA 1, read late below
    QVERIFY(peer.send([&] {
        PeerPacket answer = answerOf(0x11, 0, "chief-pc", pingPayloadAt(t0 - 4000, "other-pc"));
        answer.counter = c + 2;
        return answer;
    }()));
    for (quint32 seq = 2; seq <= 5; ++seq)
        QVERIFY(data(seq, "old " + QByteArray::number(seq), c + 1 + int(seq)));
    QTRY_COMPARE(inbox, old);
    QVERIFY(data(5, "old 5", c + 7)); // its ACK was lost
    QVERIFY(data(1, "old 1", c + 1));
    for (int counter = c + 8; counter <= oldNewest; ++counter) {
        PeerPacket ack = FakePeer::packet(ACK, quint32(counter), 0x11, 0, 0x22, 1, "chief-pc");
        ack.counter = counter;
        QVERIFY(peer.send(ack));
    }
    QVERIFY(peer.waitFor(isAck(5), 5000, 2));
    QTest::qWait(100);
    QCOMPARE(inbox, old);
    QCOMPARE(peer.matching(isAck(1)).size(), 1);
    QCOMPARE(restarted.count(), 0);
    const AppLocation *chief = io.findApp(station(TavixAddress(1, 1, 0), "chief-pc"), false);
    QVERIFY(chief);
    QCOMPARE(chief->pingStamp, qint64(-1));

    m_tickMs += 3000;
    peer.setCounter(0);
    if (startPing) {
        QVERIFY(peer.send(pingOf(0x11, "chief-pc", t0 + 3000, 0)));
        QVERIFY(peer.send(heartbeatOf(0x11, 0, "chief-pc", t0 + 3010)));
    } else {
        peer.setCounter(2);
    }
    QStringList expected = old;
    for (quint32 seq = 1; seq <= 5; ++seq) {
        expected << QStringLiteral("new %1").arg(seq);
        QVERIFY2(deliver(seq, "new " + QByteArray::number(seq)),
                 qPrintable(expected.last() + " not acknowledged"));
    }
    QCOMPARE(inbox, expected);
    QCOMPARE(restarted.count(), 1);
    QCOMPARE(restarted.at(0).at(0).value<AppLocation>().address, TavixAddress(1, 1, 0));

    // The old run's resend of its last packet, read late.
    QVERIFY(data(5, "old 5", oldNewest + 1));
    QVERIFY(deliver(6, "new 6"));
    expected << QStringLiteral("new 6");
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(inbox, expected);
    QCOMPARE(restarted.count(), 1);
}

void TestNetLiveness::briefMeetingNumbersNeverTaken_data()
{
    QTest::addColumn<int>("oldNewest");
    QTest::addColumn<int>("pingAge"); // the new run's PING as read: 0 its first transmission
    for (const int oldNewest : {60, 900})
        for (const int pingAge : {0, 1000})
            QTest::newRow(
                qPrintable(QStringLiteral("old run up to %1, %2")
                               .arg(oldNewest)
                               .arg(pingAge ? "start PING lost, its repeat heard" : "start PING heard")))
                << oldNewest << pingAge;
}

// A chief met only briefly, through its DATA 5 to 7 for this station (its
// packets 1 to 4 went to other stations), no PING and no heartbeat of it
// heard. It is started again 3 s later and counts from 0, below the old
// run's newest counter; its DATA 1 is a number this station never took, so
// its numbering shows no start. Its PING does: it went out first long after
// the old run's first datagram arrived. The start is announced once, and the
// new run's DATA 1 and 2 are delivered once each.
void TestNetLiveness::briefMeetingNumbersNeverTaken()
{
    QFETCH(int, oldNewest);
    QFETCH(int, pingAge);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    peer.setCounter(quint16(oldNewest - 3));
    for (quint32 seq = 5; seq <= 7; ++seq)
        QVERIFY(peer.send(chiefData(seq, "old " + QByteArray::number(seq))));
    QTRY_COMPARE(inbox, QStringList({"old 5", "old 6", "old 7"}));
    QCOMPARE(restarted.count(), 0);

    m_tickMs += 3000;
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    peer.setCounter(pingAge ? 3 : 0);
    QVERIFY(peer.send(pingOf(0x11, "chief-pc", t0, quint16(pingAge))));
    QStringList expected = {"old 5", "old 6", "old 7"};
    for (quint32 seq = 1; seq <= 2; ++seq) {
        const QByteArray text = "new " + QByteArray::number(seq);
        QVERIFY2(deliverChiefData(peer, seq, text), text.constData());
        expected << QString::fromLatin1(text);
    }
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(inbox, expected);
    QCOMPARE(restarted.count(), 1);
}

// PINGs of fresh times from one address, 300 a second: each starts the
// numbering anew, but the start is announced (and so greeted) about once a
// second.
void TestNetLiveness::restartsAnnouncedOncePerSecond()
{
    m_tickMs = steadyMs();
    TavixNetIo io(1, 1, 0);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    qint64 stamp = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(peer.send(pingOf(0x30, "office-pc", ++stamp, 0)));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(3, 0, 0)));
    const int seconds = 5;
    int answers = 0;
    for (int second = 0; second < seconds; ++second) {
        for (int i = 0; i < 300; i += 20) {
            for (int k = 0; k < 20; ++k)
                QVERIFY(peer.send(pingOf(0x30, "office-pc", ++stamp, 0)));
            m_tickMs += 1000 / 15;
            QTest::qWait(5);
        }
        io.checkAlive();
    }
    QTest::qWait(100);
    io.checkAlive();
    for (const PeerDatagram &d : peer.datagrams())
        answers += d.kind() == PONG && d.srcAddr() == 0x11 && d.bytes.right(4) != QByteArray(4, '\0');
    qInfo("%d PINGs answered, %d starts announced", answers, int(restarted.count()));
    QVERIFY(answers > 300); // they were read and taken
    QVERIFY2(restarted.count() >= seconds - 1 && restarted.count() <= seconds + 1,
             qPrintable(QString::number(restarted.count())));
}

// A chief's datagrams come once over each socket of the station (loopback
// and the network card), and the copy over the slower socket may be read
// after later datagrams: a copy of DATA 1 or of the start PING read after
// DATA 2 is dropped, neither delivered again nor taken for a new start.
void TestNetLiveness::copyReadLate()
{
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const QByteArray ping = peer.build(pingOf(0x11, "chief-pc", QDateTime::currentMSecsSinceEpoch(), 0));
    const QByteArray one = peer.build(chiefData(1, "v1"));
    QVERIFY(peer.sendRaw(ping));
    QVERIFY(peer.sendRaw(one));
    QVERIFY(peer.send(chiefData(2, "v2")));
    QTRY_COMPARE(inbox, QStringList({"v1", "v2"}));
    QVERIFY(peer.sendRaw(one));
    QVERIFY(peer.sendRaw(ping));
    QVERIFY(peer.send(chiefData(3, "v3")));
    QTRY_COMPARE(inbox.size(), 3);
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(inbox, QStringList({"v1", "v2", "v3"}));
    QCOMPARE(restarted.count(), 0);
}

void TestNetLiveness::lateDataDropped_data()
{
    QTest::addColumn<int>("behind");
    QTest::addColumn<int>("acks"); // of that packet
    // One of the last four delivered is taken for a resend: acknowledged again.
    QTest::newRow("3 before the last delivered") << 3 << 2;
    QTest::newRow("12 before") << 12 << 1;
    QTest::newRow("40 before") << 40 << 1;
}

// The chief's packets 1 to 45, each sent at an even counter; then a
// transmission of an earlier packet, sent between its first one and the
// next packet's (its ACK was lost) and read only now: it is not delivered
// again, however far back it lies, and starts nothing (nor is it
// acknowledged, unless it is one of the last few); the next packet is
// delivered.
void TestNetLiveness::lateDataDropped()
{
    QFETCH(int, behind);
    QFETCH(int, acks);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox, expected;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    auto data = [](quint32 seq, int counter) {
        PeerPacket p = chiefData(seq, "m" + QByteArray::number(seq));
        p.counter = counter;
        return p;
    };
    for (quint32 seq = 1; seq <= 45; ++seq) {
        QVERIFY(peer.send(data(seq, int(2 * seq))));
        expected << QStringLiteral("m%1").arg(seq);
    }
    QTRY_COMPARE(inbox.size(), 45);
    const quint32 late = quint32(45 - behind);
    QVERIFY(peer.send(data(late, int(2 * late + 1))));
    QVERIFY(peer.send(data(46, 92)));
    expected << QStringLiteral("m46");
    QTRY_COMPARE(inbox.size(), 46);
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(inbox, expected);
    QCOMPARE(peer.matching([late](const PeerDatagram &d) { return d.kind() == ACK && d.seq() == late; }).size(), acks);
    QCOMPARE(restarted.count(), 0);
}

void TestNetLiveness::datagramOfAnotherHost_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("seqAhead");
    QTest::addColumn<int>("counterAhead"); // of the chief's next counter
    QTest::addColumn<int>("dst");          // of a DATA packet
    QTest::newRow("DATA for no station, 1,000 numbers and 30,000 counters ahead") << int(DATA) << 1000 << 30000 << 0x7e;
    QTest::newRow("DATA for this station, 1,000 and 30,000 ahead") << int(DATA) << 1000 << 30000 << 0x21;
    QTest::newRow("DATA for another station, 1,000 ahead, at the next counter") << int(DATA) << 1000 << 0 << 0x22;
    QTest::newRow("a heartbeat 30,000 ahead") << int(PONG) << 0 << 30000 << 0;
    QTest::newRow("a heartbeat at the next counter") << int(PONG) << 0 << 0 << 0;
    QTest::newRow("a PING of a later stamp, just ahead") << int(PING) << 0 << 1 << 0;
    QTest::newRow("a PING of a later stamp, into the first counters") << int(PING) << 0 << -4 << 0;
}

// The chief of area 1 met and 3 of its packets delivered; then one datagram
// of another host written with the chief's header (another address on the
// loopback network): the chief's next 50 packets are all delivered and
// acknowledged once each, and the chief is neither taken for started again
// nor announced anew.
void TestNetLiveness::datagramOfAnotherHost()
{
    QFETCH(int, kind);
    QFETCH(int, seqAhead);
    QFETCH(int, counterAhead);
    QFETCH(int, dst);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QSignalSpy added(&io, &TavixNetIo::newApp);
    QStringList inbox, expected;
    collect(io, inbox);
    FakePeer peer, other;
    QVERIFY(peer.openLoopback());
    QVERIFY(other.openSender(QStringLiteral("127.0.0.9")));
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(peer.send(pingOf(0x11, "chief-pc", t0, 0)));
    for (quint32 seq = 1; seq <= 3; ++seq) {
        QVERIFY(peer.send(chiefData(seq, "m" + QByteArray::number(seq))));
        expected << QStringLiteral("m%1").arg(seq);
    }
    QTRY_COMPARE(inbox.size(), 3);
    PeerPacket forged = kind == PING   ? pingOf(0x11, "chief-pc", t0 + 5000, 0)
                        : kind == PONG ? heartbeatOf(0x11, 0, "chief-pc", t0 + 5000)
                                       : FakePeer::packet(DATA, quint32(3 + seqAhead), 0x11, 0, quint8(dst), 0,
                                                          "chief-pc", "forged");
    forged.counter = quint16(peer.nextCounter() + counterAhead);
    if (kind == PING && counterAhead < 0)
        forged.counter = 2; // a counter the chief's run has had
    QVERIFY(other.send(forged));
    QTest::qWait(50);
    for (quint32 seq = 4; seq <= 53; ++seq) {
        QVERIFY(peer.send(chiefData(seq, "m" + QByteArray::number(seq))));
        expected << QStringLiteral("m%1").arg(seq);
    }
    QTRY_COMPARE(inbox.size(), 53);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == ACK && d.srcAddr() == 0x21; }, 5000, 53));
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(inbox, expected);
    QCOMPARE(peer.matching([](const PeerDatagram &d) { return d.kind() == ACK && d.srcAddr() == 0x21; }).size(), 53);
    QCOMPARE(restarted.count(), 0);
    int chiefAdded = 0;
    for (const QList<QVariant> &args : added)
        chiefAdded += args.at(0).value<AppLocation>().address == TavixAddress(1, 1, 0);
    QCOMPARE(chiefAdded, 1);
}

void TestNetLiveness::restartWithoutData_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<QString>("newRun");
    QTest::addColumn<int>("oldCounter"); // of its heartbeat, the last datagram of the old run
    QTest::addColumn<int>("announced");
    for (const int station : {0x41, 0x51}) {
        const QString name = station == 0x41 ? QStringLiteral("display") : QStringLiteral("terminal");
        for (const int oldCounter : {3, 64000}) {
            for (const char *newRun : {"its PING", "its heartbeat (PINGs lost)", "its answer (PINGs lost)"}) {
                // Its PINGs lost, nothing tells the new run's answer, nor
                // near the wrap its heartbeat, from the old run's next
                // datagrams: that start goes untold (the README's limit).
                const bool told = newRun[4] == 'P' || (newRun[4] == 'h' && oldCounter == 3);
                QTest::newRow(qPrintable(QStringLiteral("%1 at %2, %3").arg(name).arg(oldCounter).arg(newRun)))
                    << station << QString::fromLatin1(newRun) << oldCounter << (told ? 1 : 0);
            }
        }
    }
}

// A display or an information terminal (they send no DATA) first met through
// its heartbeat and started again within a second, its counter at 3 or near
// the wrap, writing the age 0 outside DATA: recognised by its PING (stamped
// after the heartbeat and sent before it, or the first transmission after
// it) or, its PINGs lost, its heartbeat (of a later clock, before the old
// one), and announced once; where nothing of the new run tells it (its
// answer only, or near the wrap its heartbeat only), nothing is announced.
void TestNetLiveness::restartWithoutData()
{
    QFETCH(int, station);
    QFETCH(QString, newRun);
    QFETCH(int, oldCounter);
    QFETCH(int, announced);
    m_tickMs = steadyMs();
    TavixNetIo io(1, 1, 0);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const quint8 addr = quint8(station);
    const TavixAddress address = TavixAddress::fromWire(addr, 0);
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    auto beat = [&](qint64 clock, quint16) { return peer.send(heartbeatOf(addr, 0, "screen-pc", clock)); };
    // Its start PING went out before the chief listened; then its heartbeat.
    peer.setCounter(quint16(oldCounter));
    QVERIFY(beat(t0, 0xFFFF));
    QTRY_VERIFY(io.isAppPresent(address));
    m_tickMs += 700;
    peer.setCounter(0);
    if (newRun.startsWith(QLatin1String("its PING"))) {
        QVERIFY(peer.send(pingOf(addr, "screen-pc", t0 + 700, 0)));
    } else if (newRun.startsWith(QLatin1String("its heartbeat"))) {
        peer.setCounter(2); // its PING and the repeat were dropped
        QVERIFY(beat(t0 + 700, 700));
    } else {
        peer.setCounter(4); // its PINGs were dropped, the answers it gave them lost
        QVERIFY(peer.send(answerOf(addr, 0, "screen-pc", pingPayloadAt(t0, "chief-pc"))));
    }
    QTest::qWait(100);
    m_tickMs += 1000;
    io.checkAlive();
    if (announced) {
        QTRY_COMPARE(restarted.count(), 1);
        QCOMPARE(restarted.at(0).at(0).value<AppLocation>().address, address);
    }
    // The rest of the new run starts nothing again.
    QVERIFY(beat(t0 + 5700, 5700));
    QVERIFY(peer.send(pingOf(addr, "screen-pc", t0 + 700, 2000)));
    QTest::qWait(100);
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(50);
    QCOMPARE(restarted.count(), announced);
}

void TestNetLiveness::anotherHostsDatagrams_data()
{
    // What the other host sends, in order: 'h' the chief's heartbeat counted
    // 200-250 further on than the one before, 'd' a DATA packet for this
    // station at the chief's counter + 5 with its next number, 'c' a
    // verbatim copy of the chief's last datagram, '1' a DATA packet
    // numbered 1, 'F' a flood of 270 a second for a second (heartbeats and
    // DATA as above).
    QTest::addColumn<QString>("script");
    QTest::newRow("six heartbeats, each 200-250 further on") << "hhhhhh";
    QTest::newRow("DATA at the chief's next counters with its next number") << "d";
    QTest::newRow("heartbeats with DATA among them") << "hhdhhh";
    QTest::newRow("a verbatim copy, then DATA numbered 1") << "c1";
    QTest::newRow("a flood of 270 a second") << "F";
}

// The chief of area 1 met and its packets 1 to 7 delivered (the ACK of 7
// lost); then another host (its own address on the loopback network)
// writes datagrams with the chief's header that fit the chief's run: the
// chief's resend of 7 is acknowledged and not delivered again, its packets
// 8 and 9 are delivered once each, nothing of the other host is delivered,
// and no start of the chief is announced.
void TestNetLiveness::anotherHostsDatagrams()
{
    QFETCH(QString, script);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QSignalSpy added(&io, &TavixNetIo::newApp);
    QStringList inbox, expected;
    collect(io, inbox);
    FakePeer peer, other;
    QVERIFY(peer.openLoopback());
    QVERIFY(other.openSender(QStringLiteral("127.0.0.9")));
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(peer.send(pingOf(0x11, "chief-pc", t0, 0)));
    QVERIFY(peer.send(heartbeatOf(0x11, 0, "chief-pc", t0 + 10)));
    QByteArray last;
    for (quint32 seq = 1; seq <= 7; ++seq) {
        last = peer.build(chiefData(seq, "m" + QByteArray::number(seq)));
        QVERIFY(peer.sendRaw(last));
        expected << QStringLiteral("m%1").arg(seq);
    }
    QTRY_COMPARE(inbox.size(), 7);

    int ahead = 0, step = 0;
    auto forged = [&](QChar what) {
        PeerPacket p;
        if (what == QLatin1Char('h')) {
            ahead += 200 + (step++ * 13) % 51;
            p = heartbeatOf(0x11, 0, "chief-pc", t0 + 1000 + ahead);
            p.counter = quint16(peer.nextCounter() + ahead);
        } else if (what == QLatin1Char('d')) {
            p = FakePeer::packet(DATA, 8, 0x11, 0, 0x21, 1, "chief-pc", "forged");
            p.counter = quint16(peer.nextCounter() + 5);
        } else {
            p = FakePeer::packet(DATA, 1, 0x11, 0, 0x21, 1, "chief-pc", "forged one");
            p.counter = quint16(peer.nextCounter() + 3);
        }
        return other.send(p);
    };
    for (const QChar what : script) {
        if (what == QLatin1Char('c')) {
            QVERIFY(other.sendRaw(last));
        } else if (what == QLatin1Char('F')) {
            for (int i = 0; i < 270; ++i) {
                QVERIFY(forged(i % 9 == 4 ? QLatin1Char('d') : QLatin1Char('h')));
                if (i % 27 == 26)
                    QTest::qWait(100);
            }
        } else {
            QVERIFY(forged(what));
        }
        QTest::qWait(5);
    }
    QTest::qWait(50);
    // The chief resends 7, then goes on.
    QVERIFY(peer.send(chiefData(7, "m7")));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == ACK && d.seq() == 7 && d.srcAddr() == 0x21; },
                         5000, 2));
    for (quint32 seq = 8; seq <= 9; ++seq) {
        QVERIFY(peer.send(chiefData(seq, "m" + QByteArray::number(seq))));
        expected << QStringLiteral("m%1").arg(seq);
    }
    QTRY_COMPARE(inbox.size(), 9);
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(inbox, expected);
    QCOMPARE(restarted.count(), 0);
    int chiefAdded = 0;
    for (const QList<QVariant> &args : added)
        chiefAdded += args.at(0).value<AppLocation>().address == TavixAddress(1, 1, 0);
    QCOMPARE(chiefAdded, 1);
}

void TestNetLiveness::headerFromAnotherAddressWarned_data()
{
    QTest::addColumn<bool>("copies"); // the other address repeats the chief's datagrams verbatim
    QTest::addColumn<int>("warnings");
    QTest::newRow("another computer set up as the same station") << false << 1;
    QTest::newRow("the chief's second card") << true << 0;
}

// A second computer with the chief's host name and address: its heartbeats
// are dropped, and the operator is told once a minute that the chief's
// header keeps coming from that address. The copies of the chief's second
// card are not such datagrams.
void TestNetLiveness::headerFromAnotherAddressWarned()
{
    QFETCH(bool, copies);
    QFETCH(int, warnings);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy warned(&io, &TavixNetIo::Warning);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    FakePeer peer, twin;
    QVERIFY(peer.openLoopback());
    QVERIFY(twin.openSender(QStringLiteral("127.0.0.9")));
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(peer.send(pingOf(0x11, "chief-pc", t0, 0)));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(1, 1, 0)));
    twin.setCounter(40);
    for (int beat = 1; beat <= 12; ++beat) {
        m_tickMs += 3000;
        const QByteArray own = peer.build(heartbeatOf(0x11, 0, "chief-pc", t0 + 3000 * beat));
        QVERIFY(peer.sendRaw(own));
        QVERIFY(copies ? twin.sendRaw(own) : twin.send(heartbeatOf(0x11, 0, "chief-pc", t0 + 3000 * beat + 7)));
        QTest::qWait(20);
    }
    QTest::qWait(50);
    int count = 0;
    for (const QList<QVariant> &args : warned)
        count += args.at(0).toString().contains(QStringLiteral("127.0.0.9"));
    QCOMPARE(count, warnings);
    QCOMPARE(restarted.count(), 0);
}

// ACK, PONG (answer and heartbeat), SHUTDOWN and STATISTIC go out with the
// age 0; only DATA and a repeated PING carry one.
void TestNetLiveness::ageZeroOnTheWire()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(0, 0, 0);
    QTest::qWait(300);
    QVERIFY(io.changeAddress(2, 1, 1));
    QVERIFY(peer.send(pingOf(0x11, "chief-pc", QDateTime::currentMSecsSinceEpoch(), 0)));
    QVERIFY(peer.send(chiefData(1, "one")));
    NetStatisticList list;
    list << NetStatistic();
    io.sendStatistic(list);
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return isHeartbeat(d, 0x21); }, 12000));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return from(d, 0x21, 1, ACK); }));
    io.sendShutdown();
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return from(d, 0x21, 1, SHUTDOWN); }));
    QSet<int> kinds;
    for (const PeerDatagram &d : peer.datagrams()) {
        if (!d.isValidHeader() || d.srcAddr() != 0x21 || d.kind() == DATA || d.kind() == PING)
            continue;
        kinds << d.kind();
        QVERIFY2(d.age() == 0, qPrintable(QStringLiteral("kind %1, age %2").arg(d.kind()).arg(d.age())));
    }
    QCOMPARE(kinds, QSet<int>({PONG, ACK, SHUTDOWN, STATISTIC}));
}

void TestNetLiveness::restartNearWrapPingHeard_data()
{
    QTest::addColumn<int>("station");
    QTest::addColumn<int>("oldCounter"); // of the first datagram met of its old run
    for (const int oldCounter : {62000, 63500, 65500})
        QTest::newRow(qPrintable(QStringLiteral("display at %1").arg(oldCounter))) << 0x41 << oldCounter;
    QTest::newRow("jury at 64000, sending DATA") << 0x21 << 64000;
}

// A station writing the age 0 outside DATA, met only by its answers to
// other stations' PINGs and its ACKs (no heartbeat, no PING stamp), killed
// near the wrap and started again: its start PING (under its address,
// after its PING and SHUTDOWN as the monitor) is heard, and the start is
// announced once; the new run's DATA 1 is delivered once.
void TestNetLiveness::restartNearWrapPingHeard()
{
    QFETCH(int, station);
    QFETCH(int, oldCounter);
    m_tickMs = steadyMs();
    TavixNetIo io(1, 1, 0);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const quint8 addr = quint8(station);
    const TavixAddress address = TavixAddress::fromWire(addr, 1);
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    auto data = [&](quint32 seq, const QByteArray &text) {
        return peer.send(FakePeer::packet(DATA, seq, addr, 1, 0x11, 0, "station-pc", text));
    };
    peer.setCounter(quint16(oldCounter));
    QVERIFY(peer.send(answerOf(addr, 1, "station-pc", pingPayloadAt(t0 - 9000, "other-pc"))));
    QVERIFY(peer.send(FakePeer::packet(ACK, 3, addr, 1, 0x22, 1, "station-pc")));
    if (station == 0x21)
        QVERIFY(data(5, "old five"));
    QTRY_VERIFY(io.isAppPresent(address));
    m_tickMs += 3000;
    peer.setCounter(0);
    QVERIFY(peer.send(pingOf(0x00, "station-pc", t0 + 2900, 0)));
    QVERIFY(peer.sendShutdown(0x00, 0, "station-pc"));
    PeerPacket ping = pingOf(addr, "station-pc", t0 + 3000, 0);
    ping.srcSub = 1;
    QVERIFY(peer.send(ping));
    if (station == 0x21) {
        QVERIFY(data(1, "new one"));
        QVERIFY(data(1, "new one")); // its ACK was lost
        QVERIFY(data(2, "new two"));
        QTRY_COMPARE(inbox.size(), 3);
    }
    QVERIFY(peer.send(heartbeatOf(addr, 1, "station-pc", t0 + 3100)));
    QTest::qWait(100);
    m_tickMs += 1000;
    io.checkAlive();
    QTRY_COMPARE(restarted.count(), 1);
    QCOMPARE(restarted.at(0).at(0).value<AppLocation>().address, address);
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(50);
    QCOMPARE(restarted.count(), 1);
    if (station == 0x21)
        QCOMPARE(inbox, QStringList({"old five", "new one", "new two"}));
}

// The chief's DATA 1 read behind a later datagram of its run (so it is kept
// through a start), then the chief started anew, its PINGs lost: the new
// run's DATA 1 with the same payload under the same counter (another age:
// not a copy) is the new run's first packet, delivered; a resend of it
// comes under another counter and is not delivered again.
void TestNetLiveness::firstPacketAgainUnderItsCounter()
{
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    PeerPacket ping = pingOf(0x11, "chief-pc", t0, 0);
    ping.counter = 0;
    QVERIFY(peer.send(ping));
    PeerPacket beat = heartbeatOf(0x11, 0, "chief-pc", t0 + 50);
    beat.counter = 3;
    QVERIFY(peer.send(beat));
    PeerPacket one = chiefData(1, "hello");
    one.counter = 2;
    QVERIFY(peer.send(one));
    QTRY_COMPARE(inbox, QStringList({"hello"}));
    m_tickMs += 3000;
    one.age = 4; // the new run's first packet waited 4 ms in its queue
    QVERIFY(peer.send(one));
    QTRY_COMPARE(inbox, QStringList({"hello", "hello"}));
    one.counter = 4; // its ACK lost
    QVERIFY(peer.send(one));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == ACK && d.seq() == 1 && d.srcAddr() == 0x21; },
                         5000, 3));
    m_tickMs += 1000;
    io.checkAlive();
    QTRY_COMPARE(restarted.count(), 1);
    QCOMPARE(inbox, QStringList({"hello", "hello"}));
}

void TestNetLiveness::clockSteppedBack_data()
{
    QTest::addColumn<int>("backMs");
    QTest::newRow("2 s") << 2000;
    QTest::newRow("1 min") << 60000;
    QTest::newRow("1 h") << 3600000;
}

// The chief's wall clock stepped back just after its start: its PING
// repeat, sent before the heartbeat that follows the step, is read after
// it. No start is announced, and DATA 1, resent (its ACK lost), is
// delivered once.
void TestNetLiveness::clockSteppedBack()
{
    QFETCH(int, backMs);
    m_tickMs = steadyMs();
    TavixNetIo io(2, 1, 1);
    useClocks(io);
    QSignalSpy restarted(&io, &TavixNetIo::appRestarted);
    QStringList inbox;
    collect(io, inbox);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    peer.setCounter(10);
    QVERIFY(peer.send(pingOf(0x11, "chief-pc", t0, 0)));
    QVERIFY(peer.send(chiefData(1, "one")));
    QTRY_COMPARE(inbox, QStringList({"one"}));
    PeerPacket repeat = pingOf(0x11, "chief-pc", t0, 250);
    repeat.counter = peer.nextCounter();
    PeerPacket beat = heartbeatOf(0x11, 0, "chief-pc", t0 + 300 - backMs);
    beat.counter = repeat.counter + 1;
    peer.setCounter(quint16(beat.counter + 1));
    QVERIFY(peer.send(beat));
    QVERIFY(peer.send(repeat));
    QVERIFY(peer.send(chiefData(1, "one")));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.kind() == ACK && d.seq() == 1 && d.srcAddr() == 0x21; },
                         5000, 2));
    QVERIFY(peer.send(chiefData(2, "two")));
    QTRY_COMPARE(inbox.size(), 2);
    m_tickMs += 2000;
    io.checkAlive();
    QTest::qWait(100);
    QCOMPARE(inbox, QStringList({"one", "two"}));
    QCOMPARE(restarted.count(), 0);
}

// Past the round of PING repeats, DATA for a station that never answers
// (heard, but deaf) is preceded by a PING at most once every five seconds,
// not before each transmission.
void TestNetLiveness::pingBeforeDataAfterWindow()
{
    m_tickMs = steadyMs();
    TavixNetIo io(1, 1, 0);
    useClocks(io);
    io.setResendInterval(20);
    QSignalSpy failures(&io, &TavixNetIo::TxFailure);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const TavixAddress deaf(2, 1, 1);
    QVERIFY(peer.send(heartbeatOf(0x21, 1, "deaf-pc", QDateTime::currentMSecsSinceEpoch())));
    QTRY_VERIFY(io.isAppPresent(deaf));
    auto pings = [&] {
        peer.poll();
        return peer.matching([](const PeerDatagram &d) { return isPingOf(d, 0x11); }).size();
    };
    auto sendGivenUp = [&](int n) {
        QVERIFY(io.send("x", 1, &deaf) > 0);
        QTRY_COMPARE_WITH_TIMEOUT(failures.count(), n, 10000);
    };
    // Past the round of PING repeats (26 s), the station and the chief
    // itself heard all along (an entry silent past its time is gone).
    const QByteArray ownHost = io.ownHostName().toUtf8();
    const AppLocation own = station(TavixAddress(1, 1, 0), ownHost.constData());
    const AppLocation deafEntry = station(deaf, "deaf-pc");
    const auto heardNow = [&](const AppLocation &entry) {
        const AppLocation *known = io.findApp(entry, false);
        return known && known->aliveAt == m_tickMs / 1000;
    };
    for (int step : {13000, 14000}) {
        m_tickMs += step;
        QVERIFY(peer.send(heartbeatOf(0x21, 1, "deaf-pc", QDateTime::currentMSecsSinceEpoch())));
        QTRY_VERIFY(heardNow(deafEntry));
        // The chief's own heartbeat, a few seconds apart.
        QTRY_VERIFY_WITH_TIMEOUT(heardNow(own), 15000);
    }
    peer.clear();
    for (int n = 1; n <= 3; ++n)
        sendGivenUp(n); // 33 transmissions
    const int first = pings();
    qInfo("%d PINGs before 33 transmissions", first);
    QCOMPARE(first, 1);
    m_tickMs += 5000;
    sendGivenUp(4);
    QCOMPARE(pings(), 2);
    // Each repeat says how long ago the PING of the start went out first.
    const auto repeats = peer.matching([](const PeerDatagram &d) { return isPingOf(d, 0x11); });
    QVERIFY2(repeats.at(0).age() >= 26000 && repeats.at(0).age() < 28000,
             qPrintable(QString::number(repeats.at(0).age())));
    QVERIFY2(repeats.at(1).age() >= 31000 && repeats.at(1).age() < 33000,
             qPrintable(QString::number(repeats.at(1).age())));
}

// Steady traffic keeps datagrams waiting at almost every tick, but the
// sockets report them: the receive queue does not count as stuck.
void TestNetLiveness::steadyTrafficRaisesNoAlarm()
{
    m_tickMs = steadyMs();
    TavixNetIo io(1, 1, 0);
    useClocks(io);
    QSignalSpy texts(&io, &TavixNetIo::sendTextMessage);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const qint64 t0 = QDateTime::currentMSecsSinceEpoch();
    for (int tick = 0; tick < 30; ++tick) {
        for (int i = 0; i < 10; ++i)
            QVERIFY(peer.send(heartbeatOf(quint8(0x21 + i % 4), quint8(1 + i), "busy-pc", t0 + tick)));
        QTest::qWait(20); // read
        // One more arrives just before the tick.
        QVERIFY(peer.send(heartbeatOf(0x21, 1, "busy-pc", t0 + tick)));
        QThread::msleep(5);
        m_tickMs += 1000;
        io.checkAlive();
    }
    for (const auto &args : texts)
        QVERIFY2(!args.at(0).toString().contains(QStringLiteral("Empfangsqueue")),
                 qPrintable(args.at(0).toString()));
}

void TestNetLiveness::duplicateApplicationWarning_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("area");
    QTest::addColumn<bool>("warned");
    QTest::newRow("jury") << 2 << 1 << true;
    QTest::newRow("chief") << 1 << 1 << true;
    QTest::newRow("info terminal") << 5 << 1 << false;
    QTest::newRow("monitor") << 0 << 0 << false;
}

void TestNetLiveness::duplicateApplicationWarning()
{
    QFETCH(int, type);
    QFETCH(int, area);
    QFETCH(bool, warned);
    TavixNetIo io(type, area, 1);
    QSignalSpy warnings(&io, &TavixNetIo::Warning);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    const quint8 addr = quint8(type << 4 | area);
    QVERIFY(peer.sendPong(addr, 1, "twin&pc"));
    QVERIFY(peer.sendPong(addr, 1, "twin&pc"));
    QVERIFY(peer.sendPong(0x33, 0, "marker"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(3, 3, 0)));
    QCOMPARE(warnings.count(), warned ? 2 : 0);
    if (warned)
        QVERIFY(warnings.at(0).at(0).toString().endsWith("'<b>twin&amp;pc</b>'!"));
}

// PONGs of another protocol version while an interface is new: one warning
// after 10 s, repeated with every later interface-up.
void TestNetLiveness::versionConflicts()
{
    TavixNetIo io;
    QSignalSpy warnings(&io, &TavixNetIo::Warning);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    QVERIFY(peer.sendPong(0x21, 3, "old-pc", 11));
    QVERIFY(peer.sendPong(0x21, 3, "old-pc", 11));
    QVERIFY(peer.sendPong(0x41, 0, "new-pc", 13));
    QVERIFY(peer.sendPong(0x33, 0, "marker"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(3, 3, 0)));
    QVERIFY(!io.isAppPresent(TavixAddress(2, 1, 3)));
    for (int i = 0; i < 10 && warnings.isEmpty(); ++i)
        io.checkAlive();
    QCOMPARE(warnings.count(), 1);
    const QString expected = QStringLiteral("<b>Versions Konflikt!</b><br><br>Folgende Rechner verwenden eine andere, "
                                            "inkompatible Softwareversion:<br><br>FL=1 Jury_3 (old-pc)  <b>&auml;ltere</b> "
                                            "Version<br>FL=1 Anzeige (new-pc)  <b>neuere</b> Version<br>");
    QCOMPARE(warnings.at(0).at(0).toString(), expected);
    for (int i = 0; i < 12; ++i)
        io.checkAlive();
    QCOMPARE(warnings.count(), 1);
    io.reconnect(); // repair option off: nothing
    io.slotReconnect(); // asks; the default answer is No
    QCOMPARE(warnings.count(), 1);
}

// A send queue that stays busy for 20 ticks is reported to the office.
void TestNetLiveness::stuckSendQueue()
{
    TavixNetIo io(1, 1, 0);
    QSignalSpy texts(&io, &TavixNetIo::sendTextMessage);
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    QVERIFY(peer.sendPong(0x21, 1, "silent-jury"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(2, 1, 1)));
    io.setResendInterval(60000); // keeps the packet in flight while the ticks run
    const TavixAddress jury(2, 1, 1);
    QVERIFY(io.send("x", 1, &jury) > 0);
    const QString busy =
        QStringLiteral("Es scheint Probleme mit dem Netzwerk zu geben.<br><b>Die Sendequeue ist permanent voll!</b>");
    auto busyTexts = [&] {
        int n = 0;
        for (const auto &args : texts)
            n += args.at(0).toString() == busy;
        return n;
    };
    for (int i = 0; i < 19; ++i)
        io.checkAlive();
    QCOMPARE(busyTexts(), 0);
    io.checkAlive();
    QCOMPARE(busyTexts(), 1);
}

// With the repair option, rejoin at the first tick and then every 180 s,
// also when the system clock steps in between.
void TestNetLiveness::periodicRejoin()
{
    TavixNetIo io;
    m_tickMs = 1000; // a computer just started: the first rejoin is not held back
    useClocks(io);
    LogCapture log;
    io.checkAlive();
    QCOMPARE(log.matching("TavixNetIo::rejoin()").size(), 0);
    io.enableRejoin(true);
    io.checkAlive();
    QCOMPARE(log.matching("TavixNetIo::rejoin()").size(), 1);
    m_now -= 3600;
    m_tickMs += 179000;
    io.checkAlive();
    QCOMPARE(log.matching("TavixNetIo::rejoin()").size(), 1);
    m_tickMs += 1000;
    io.checkAlive();
    QCOMPARE(log.matching("TavixNetIo::rejoin()").size(), 2);
    m_now += 7200;
    io.checkAlive();
    QCOMPARE(log.matching("TavixNetIo::rejoin()").size(), 2);
    io.enableRejoin(false);
    m_tickMs += 500000;
    io.checkAlive();
    QCOMPARE(log.matching("TavixNetIo::rejoin()").size(), 2);
}

// Nothing over the external network for more than 25 s while the own
// heartbeat comes back over loopback: the firewall warning, and the sockets
// are re-initialised as the warning says. Never with loopback only.
void TestNetLiveness::firewallWarning()
{
    TAVIX_REQUIRE_TOOL("nft");
    {
        TavixNetIo io;
        useClocks(io);
        QSignalSpy warnings(&io, &TavixNetIo::Warning);
        m_tickMs += 100000;
        QVERIFY(io.triggerPing());
        QTest::qWait(100);
        io.checkAlive();
        QCOMPARE(warnings.count(), 0);
    }
    QVERIFY(NetTestEnv::vethPair("tvxa", "169.254.205.1", "tvxb", "169.254.205.2"));
    // The link and the rule go also where the case ends early (a refused rule).
    const auto removeLink = qScopeGuard([] { NetTestEnv::sh("nft delete table inet tvxfw; ip link del tvxa"); });
    QTRY_VERIFY((QNetworkInterface::interfaceFromName("tvxa").flags() & QNetworkInterface::IsRunning));
    m_tickMs = steadyMs(); // what the transport reads while it starts
    TavixNetIo io;
    useClocks(io);
    QSignalSpy warnings(&io, &TavixNetIo::Warning);
    // A firewall on the adapter: nothing of the station network arrives there.
    TAVIX_FIREWALL("nft add table inet tvxfw && nft add chain inet tvxfw in "
                   "'{ type filter hook input priority 0; }' && "
                   "nft add rule inet tvxfw in iifname != lo udp dport 20593 drop");
    LogCapture log;
    m_tickMs += 30000;
    QSignalSpy added(&io, &TavixNetIo::newApp);
    QVERIFY(io.changeAddress(1, 1, 0)); // its own PING and the answer come back over loopback
    QTRY_VERIFY(io.isAppPresent(TavixAddress(1, 1, 0)));
    io.checkAlive();
    QCOMPARE(warnings.count(), 1);
    QVERIFY(warnings.at(0).at(0).toString().startsWith("Keine Daten über das externe Netzwerk!"));
    QVERIFY(!log.matching("TavixNetIo::reconnect()").isEmpty());
}

// A station alone on a network card: its own PING and the answer come back
// over loopback and over the card, one copy each. Both copies show the link
// alive, whichever is read first: no firewall warning after half a minute.
void TestNetLiveness::ownTrafficOverTheCard()
{
    QVERIFY(NetTestEnv::vethPair("tvxa", "169.254.205.1", "tvxb", "169.254.205.2"));
    QTRY_VERIFY((QNetworkInterface::interfaceFromName("tvxa").flags() & QNetworkInterface::IsRunning) &&
                (QNetworkInterface::interfaceFromName("tvxb").flags() & QNetworkInterface::IsRunning));
    const auto removeLink = qScopeGuard([] { NetTestEnv::sh("ip link del tvxa"); });
    m_tickMs = steadyMs();
    TavixNetIo io(1, 1, 0);
    useClocks(io);
    QSignalSpy warnings(&io, &TavixNetIo::Warning);
    QTRY_VERIFY(io.isAppPresent(TavixAddress(1, 1, 0)));
    for (int step = 0; step < 4; ++step) {
        m_tickMs += 10000;
        QVERIFY(io.triggerPing());
        QTest::qWait(300);
        io.checkAlive();
    }
    for (const auto &args : warnings)
        QVERIFY2(!args.at(0).toString().startsWith("Keine Daten"), qPrintable(args.at(0).toString()));
}

TAVIX_TEST_MAIN_CORE(TestNetLiveness)
#include "tst_netliveness.moc"
