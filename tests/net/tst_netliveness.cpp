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

bool from(const PeerDatagram &d, quint8 addr, quint8 sub, int kind)
{
    return d.srcAddr() == addr && d.srcSub() == sub && d.kind() == kind;
}
// A heartbeat: a PONG whose address field is 0.
bool isHeartbeat(const PeerDatagram &d, quint8 addr)
{
    return d.srcAddr() == addr && d.kind() == PONG && d.bytes.size() == 152 && d.bytes.right(4) == QByteArray(4, '\0');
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
    void addressEdgeCases();
    void silentStationDropped();
    void clockSteps_data();
    void clockSteps();
    void shutdownDropsAtOnce();
    void pingRestartsSequence();
    void duplicateApplicationWarning_data();
    void duplicateApplicationWarning();
    void versionConflicts();
    void stuckSendQueue();
    void periodicRejoin();
    void firewallWarning();

private:
    // The transport's clocks: the wall clock of its station records and the
    // monotonic one of its housekeeping.
    void useClocks(TavixNetIo &io)
    {
        io.setClock([this] { return m_now; });
        io.setMonotonicClock([this] { return m_tickMs; });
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
    connect(&io, &TavixNetIo::dataReceived, this,
            [&](const void *d, int n, TavixAddress &) { inbox << QString::fromUtf8(static_cast<const char *>(d), n); });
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
    QCOMPARE(restarted.count(), 2);
    int chiefAdded = 0;
    for (const QList<QVariant> &args : added)
        chiefAdded += args.at(0).value<AppLocation>().address == TavixAddress(1, 1, 0);
    QCOMPARE(chiefAdded, 1);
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
    QTRY_VERIFY((QNetworkInterface::interfaceFromName("tvxa").flags() & QNetworkInterface::IsRunning));
    m_tickMs = steadyMs(); // what the transport reads while it starts
    TavixNetIo io;
    useClocks(io);
    QSignalSpy warnings(&io, &TavixNetIo::Warning);
    // A firewall on the adapter: nothing of the station network arrives there.
    QVERIFY(NetTestEnv::sh("nft add table inet tvxfw && nft add chain inet tvxfw in "
                           "'{ type filter hook input priority 0; }' && "
                           "nft add rule inet tvxfw in iifname != lo udp dport 20593 drop"));
    LogCapture log;
    m_tickMs += 30000;
    QSignalSpy added(&io, &TavixNetIo::newApp);
    QVERIFY(io.changeAddress(1, 1, 0)); // its own PING and the answer come back over loopback
    QTRY_VERIFY(io.isAppPresent(TavixAddress(1, 1, 0)));
    io.checkAlive();
    QCOMPARE(warnings.count(), 1);
    QVERIFY(warnings.at(0).at(0).toString().startsWith("Keine Daten über das externe Netzwerk!"));
    QVERIFY(!log.matching("TavixNetIo::reconnect()").isEmpty());
    NetTestEnv::sh("nft delete table inet tvxfw; ip link del tvxa");
}

TAVIX_TEST_MAIN_CORE(TestNetLiveness)
#include "tst_netliveness.moc"
