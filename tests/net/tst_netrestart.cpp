#include "fakepeer.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QThread>
#include <QtTest>
#include <map>
#include <memory>

// Starts and restarts of stations on real sockets in this namespace: a
// station first met through its answer, heartbeat or DATA is not taken as
// started again by the PING it repeats for a newcomer, and a station that
// did start again is recognised, also when its start PING is dropped.
class TestNetRestart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void firstMeetings_data();
    void firstMeetings();
    void restartRecognised_data();
    void restartRecognised();
    void copiesOverTwoSockets();
    void heldChiefTakesNoRestart();

private:
    // One transport with what it announced.
    struct Node
    {
        std::unique_ptr<TavixNetIo> io;
        std::unique_ptr<QSignalSpy> added, restarted;
        QStringList inbox;
    };
    void start(Node &node, int type, unsigned area, int sub);
    static int addedCount(const Node &node, const TavixAddress &address);
    static bool knowsAll(const std::map<QString, Node> &nodes);
};

namespace {
const QString pingRule = QStringLiteral("nft add table inet tvxping && nft add chain inet tvxping in "
                                        "'{ type filter hook input priority 0; }' && "
                                        "nft add rule inet tvxping in udp dport 20593 @th,184,8 0 "
                                        "@th,152,16 0x2101 counter drop");

// How many datagrams the PING rule dropped.
int droppedPings()
{
    QString out;
    if (!NetTestEnv::sh(QStringLiteral("nft list table inet tvxping"), &out))
        return -1;
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("packets (\\d+)")).match(out);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}
} // namespace

void TestNetRestart::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

void TestNetRestart::cleanup()
{
    NetTestEnv::sh(QStringLiteral("nft delete table inet tvxping 2>/dev/null; nft delete table inet tvxkill "
                                  "2>/dev/null; ip link del tvx0 2>/dev/null; true"));
}

void TestNetRestart::start(Node &node, int type, unsigned area, int sub)
{
    node.io = std::make_unique<TavixNetIo>(type, area, sub);
    node.added = std::make_unique<QSignalSpy>(node.io.get(), &TavixNetIo::newApp);
    node.restarted = std::make_unique<QSignalSpy>(node.io.get(), &TavixNetIo::appRestarted);
    node.inbox.clear();
    connect(node.io.get(), &TavixNetIo::dataReceived, this, [&node](const void *d, int n, TavixAddress &) {
        node.inbox << QString::fromUtf8(static_cast<const char *>(d), n);
    });
}

int TestNetRestart::addedCount(const Node &node, const TavixAddress &address)
{
    int n = 0;
    for (const QList<QVariant> &args : *node.added)
        n += args.at(0).value<AppLocation>().address == address;
    return n;
}

bool TestNetRestart::knowsAll(const std::map<QString, Node> &nodes)
{
    for (const auto &a : nodes)
        for (const auto &b : nodes)
            if (!a.second.io->isAppPresent(b.second.io->ownAddress()))
                return false;
    return true;
}

void TestNetRestart::firstMeetings_data()
{
    QTest::addColumn<bool>("chiefFirst");
    QTest::newRow("stations, then the chief") << false;
    QTest::newRow("the chief, then the stations") << true;
}

// A jury, a display and an information terminal, and a chief started before
// or after them: every transport announces every other one once (newApp), and
// none is taken as started again, also after the PINGs repeated for the
// newcomers. A message of the chief to each reaches it once.
void TestNetRestart::firstMeetings()
{
    QFETCH(bool, chiefFirst);
    std::map<QString, Node> nodes;
    const std::map<QString, TavixAddress> addresses = {{"chief", TavixAddress(1, 1, 0)},
                                                       {"jury", TavixAddress(2, 1, 1)},
                                                       {"display", TavixAddress(4, 1, 0)},
                                                       {"terminal", TavixAddress(5, 1, 0)}};
    auto startNode = [&](const QString &name) {
        const TavixAddress &a = addresses.at(name);
        start(nodes[name], a.type, a.area, a.sub);
    };
    if (chiefFirst)
        startNode("chief");
    for (const char *name : {"jury", "display", "terminal"}) {
        startNode(QString::fromLatin1(name));
        QTest::qWait(200);
    }
    if (!chiefFirst) {
        QTRY_VERIFY_WITH_TIMEOUT(knowsAll(nodes), 15000);
        QTest::qWait(1500); // the stations have met and stopped repeating their PINGs
        startNode("chief");
    }
    QTRY_VERIFY_WITH_TIMEOUT(knowsAll(nodes), 15000);
    // The repeats of every start PING for the newcomers come within four seconds.
    QTest::qWait(4500);
    for (const char *name : {"jury", "display", "terminal"}) {
        const QByteArray text = QByteArray("greeting ") + name;
        const TavixAddress to = addresses.at(QString::fromLatin1(name));
        QVERIFY(nodes["chief"].io->send(text.constData(), text.size(), &to) > 0);
    }
    // The terminal takes what goes to the displays as well.
    std::map<QString, QStringList> expected;
    expected["jury"] << QStringLiteral("greeting jury");
    expected["display"] << QStringLiteral("greeting display");
    expected["terminal"] << QStringLiteral("greeting display") << QStringLiteral("greeting terminal");
    for (const auto &[name, messages] : expected)
        QTRY_COMPARE(nodes[name].inbox, messages);
    QTest::qWait(1200);
    for (auto &[name, node] : nodes) {
        for (const QList<QVariant> &args : *node.restarted)
            qWarning() << name << "took" << args.at(0).value<AppLocation>().address.getAppName()
                       << "for started again";
        QCOMPARE(node.restarted->count(), 0);
        for (const auto &[other, address] : addresses)
            QVERIFY2(addedCount(node, address) == 1,
                     qPrintable(QStringLiteral("%1 announced %2 %3 times").arg(name, other).arg(addedCount(node, address))));
    }
    for (const auto &[name, messages] : expected)
        QCOMPARE(nodes[name].inbox, messages);
}

void TestNetRestart::restartRecognised_data()
{
    QTest::addColumn<bool>("metByPong");
    QTest::addColumn<bool>("startPingDropped");
    QTest::newRow("met by its PING") << false << false;
    QTest::newRow("met by its PING, start PING dropped") << false << true;
    QTest::newRow("met by its answer") << true << false;
    QTest::newRow("met by its answer, start PING dropped") << true << true;
}

// A jury killed (its SHUTDOWN never arrives) and started again beside its
// chief, whether the chief met it through its PING or (its PINGs dropped)
// through its answer, and whether the new start's PING arrives or is dropped:
// the chief recognises the start and announces it once, without any DATA
// of the new run (the new run repeats its PING by itself), and delivers the
// new run's first message once.
void TestNetRestart::restartRecognised()
{
    TAVIX_REQUIRE_TOOL("nft");
    QFETCH(bool, metByPong);
    QFETCH(bool, startPingDropped);
    // A kill: the jury's SHUTDOWN is lost.
    TAVIX_FIREWALL(QStringLiteral("nft add table inet tvxkill && nft add chain inet tvxkill in "
                                  "'{ type filter hook input priority 0; }' && "
                                  "nft add rule inet tvxkill in udp dport 20593 @th,184,8 2 "
                                  "@th,152,16 0x2101 drop"));
    Node chief, jury;
    const TavixAddress juryAddress(2, 1, 1), chiefAddress(1, 1, 0);
    if (metByPong) {
        QVERIFY(NetTestEnv::sh(pingRule));
        start(jury, 2, 1, 1);
        QTest::qWait(300);
        start(chief, 1, 1, 0);
    } else {
        start(chief, 1, 1, 0);
        QTest::qWait(300);
        start(jury, 2, 1, 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(chief.io->isAppPresent(juryAddress) && jury.io->isAppPresent(chiefAddress), 15000);
    QVERIFY(jury.io->send("first run", 9, &chiefAddress) > 0);
    QTRY_COMPARE(chief.inbox, QStringList{"first run"});
    QTest::qWait(1500);
    if (metByPong) {
        // The chief never heard a PING of the jury.
        AppLocation entry;
        entry.address = juryAddress;
        qstrncpy(entry.host, jury.io->ownHostName().toUtf8().constData(), sizeof(entry.host));
        QVERIFY(chief.io->findApp(entry, false));
        QCOMPARE(chief.io->findApp(entry, false)->pingStamp, qint64(-1));
        if (!startPingDropped)
            QVERIFY(NetTestEnv::sh(QStringLiteral("nft delete table inet tvxping")));
    } else if (startPingDropped) {
        QVERIFY(NetTestEnv::sh(pingRule));
    }
    QCOMPARE(chief.restarted->count(), 0);

    const int droppedBefore = startPingDropped ? droppedPings() : 0;
    jury.io.reset();
    start(jury, 2, 1, 1);
    if (startPingDropped) {
        // The start PING is dropped, and the repeats until the new run
        // knows its chief; the later ones arrive.
        QTRY_VERIFY_WITH_TIMEOUT(droppedPings() > droppedBefore, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(jury.io->isAppPresent(chiefAddress), 15000);
        const int before = droppedPings() - droppedBefore;
        QVERIFY(NetTestEnv::sh(QStringLiteral("nft delete table inet tvxping")));
        qInfo("%d PINGs of the jury dropped", before);
    }
    QTRY_VERIFY_WITH_TIMEOUT(chief.restarted->count() >= 1, 20000);
    QCOMPARE(chief.restarted->at(0).at(0).value<AppLocation>().address, juryAddress);
    QVERIFY(chief.inbox.size() == 1); // no DATA of the new run yet
    QTRY_VERIFY_WITH_TIMEOUT(jury.io->isAppPresent(chiefAddress), 15000);
    QVERIFY(jury.io->send("second run", 10, &chiefAddress) == 1);
    QTRY_COMPARE(chief.inbox, QStringList({"first run", "second run"}));
    QTest::qWait(2500);
    QCOMPARE(chief.restarted->count(), 1);
    QCOMPARE(chief.inbox.size(), 2);
}

namespace {
// A station's heartbeat: a PONG of its clock and host, address field 0.
PeerPacket heartbeatOf(quint8 src, quint8 sub, const QByteArray &host)
{
    char field[TavixNet::HostNameSize] = {};
    std::memcpy(field, host.constData(), size_t(qMin(59, host.size())));
    PingPayload ping;
    TavixNet::fillPingPayload(&ping, QDateTime::currentMSecsSinceEpoch(), field);
    const QByteArray payload =
        QByteArray(reinterpret_cast<const char *>(&ping), int(sizeof(ping))) + QByteArray(4, '\0');
    return FakePeer::packet(PONG, 0, src, sub, 0, 0, host, payload);
}
} // namespace

// A station on a computer with a network card has a socket on loopback and
// one on the card, and every datagram of a chief on the same computer comes
// over both. Held 2.5 s while 60 datagrams of other stations wait on the
// card's socket, the station reads the card's copies after the later packets
// that loopback brought: each message is delivered once, and the chief is
// neither taken for started again nor announced twice.
void TestNetRestart::copiesOverTwoSockets()
{
    QVERIFY(NetTestEnv::vethPair(QStringLiteral("tvx0"), QStringLiteral("169.254.205.1"),
                                 QStringLiteral("tvx1"), QStringLiteral("169.254.205.2")));
    QTRY_VERIFY((QNetworkInterface::interfaceFromName(QStringLiteral("tvx0")).flags() &
                 QNetworkInterface::IsRunning) &&
                (QNetworkInterface::interfaceFromName(QStringLiteral("tvx1")).flags() &
                 QNetworkInterface::IsRunning));
    // Both ends are in this namespace: the card takes datagrams from the
    // other end's local address.
    QVERIFY(NetTestEnv::sh(QStringLiteral("sysctl -qw net.ipv4.conf.tvx0.accept_local=1 "
                                          "net.ipv4.conf.tvx0.rp_filter=0 net.ipv4.conf.all.rp_filter=0")));
    Node jury;
    start(jury, 2, 1, 1);
    FakePeer chief, others;
    QVERIFY(chief.openLoopback());
    QVERIFY(chief.openMulticast(QStringLiteral("tvx1")));
    QVERIFY(others.openMulticast(QStringLiteral("tvx1")));
    const TavixAddress chiefAddress(1, 1, 0);
    // The card's socket hears the group: a station heard only there is met.
    for (int i = 0; i < 100 && !jury.io->isAppPresent(TavixAddress(2, 15, 1)); ++i) {
        QVERIFY(others.send(heartbeatOf(0x2f, 1, "other-pc")));
        QTest::qWait(100);
    }
    QVERIFY(jury.io->isAppPresent(TavixAddress(2, 15, 1)));
    // As a transport does: the PING that takes the address first, then a
    // heartbeat (a first PING after a heartbeat takes the address anew).
    QVERIFY(chief.sendPing(0x11, 0, "chief-pc"));
    QVERIFY(chief.send(heartbeatOf(0x11, 0, "chief-pc")));
    QTRY_VERIFY(jury.io->isAppPresent(chiefAddress));
    QTest::qWait(500);
    QCOMPARE(jury.restarted->count(), 0);

    for (int i = 0; i < 60; ++i)
        QVERIFY(others.send(heartbeatOf(quint8(0x22 + i % 4), quint8(1 + i % 8), "other-pc")));
    for (int k = 1; k <= 3; ++k) {
        const QByteArray text = "message " + QByteArray::number(k);
        QVERIFY(chief.send(FakePeer::packet(DATA, quint32(k), 0x11, 0, 0x21, 1, "chief-pc", text)));
    }
    QThread::msleep(2500); // the station is busy
    QTRY_COMPARE(jury.inbox.size(), 3);
    QTest::qWait(1500);
    QCOMPARE(jury.inbox, QStringList({"message 1", "message 2", "message 3"}));
    QCOMPARE(jury.restarted->count(), 0);
    QCOMPARE(addedCount(jury, chiefAddress), 1);
}

// A jury starts; its chief starts two seconds later and meets it, and the
// chief's thread is then held 5 s (a database lock, a long load) while the
// jury's PING, repeated for the newcomer, and the jury's packet with its
// resent copies wait: the chief takes the jury for started again neither
// then nor later, and delivers the packet once.
void TestNetRestart::heldChiefTakesNoRestart()
{
    NsPeer jury(false);
    QVERIFY(jury.start());
    jury.command(QStringLiteral("start"));
    QVERIFY(!jury.waitLine(QStringLiteral("STARTED")).isEmpty());
    jury.command(QStringLiteral("addr 2 1 1"));
    QVERIFY(!jury.waitLine(QStringLiteral("ADDR ok")).isEmpty());
    QTest::qWait(2000);
    Node chief;
    start(chief, 1, 1, 0);
    QTRY_VERIFY_WITH_TIMEOUT(chief.io->isAppPresent(TavixAddress(2, 1, 1)), 10000);
    jury.command(QStringLiteral("send 1 1 0 held"));
    QThread::msleep(5000); // the chief is busy
    QTRY_COMPARE(chief.inbox, QStringList{"held"});
    QTest::qWait(3000);
    QCOMPARE(chief.restarted->count(), 0);
    QCOMPARE(chief.inbox, QStringList{"held"});
    QCOMPARE(addedCount(chief, TavixAddress(2, 1, 1)), 1);
    jury.command(QStringLiteral("quit"));
}

TAVIX_TEST_MAIN_CORE(TestNetRestart)
#include "tst_netrestart.moc"
