/*
 * Checks how network adapters are classified and how a watcher reports their changes, against real
 * veth pairs made inside an isolated network environment. The classification is tested from three
 * sides: an interface type table fed by the test, the pure rules with made-up flags, and devices
 * whose state is changed with ip commands. The watcher test drives one IfManager through a
 * sequence of scans, where each block starts from the state the block before it left. Isolation is
 * checked before anything else, and cleanup() takes away the type table and the tvx devices after
 * each test or data row, so the tests can reuse the same names and addresses.
 */
#include "extendednetworkinterface.h"
#include "ifmanager.h"
#include "iftypetable.h"
#include "nettestenv.h"
#include "testenv.h"

#include <QHostInfo>
#include <QSignalSpy>
#include <QtTest>

using Flags = QNetworkInterface::InterfaceFlags;
// Needed for the flags column of rules_data(); the alias gives the macro a plain name for the
// nested type.
Q_DECLARE_METATYPE(Flags)

class TestIfManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void guard();
    void cleanup();
    void kindFromTable_data();
    void kindFromTable();
    void systemTable();
    void rules_data();
    void rules();
    void realFlags();
    void kindNames();
    void watcherEvents();
    void hostName();

private:
    // The result is a snapshot of the moment. Callers waiting for a flag must call this again on
    // each try, as the QTRY_VERIFY conditions do.
    static QNetworkInterface byName(const QString &name) { return QNetworkInterface::interfaceFromName(name); }
};

// A failure here makes QtTest skip all the test functions, so no device is touched outside the
// isolated environment.
void TestIfManager::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

// Fails when anything but loopback and the test's own devices could be used.
void TestIfManager::guard()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    IfManager watcher;
    watcher.rescan();
    // Unusable adapters may have any name; a usable one must be loopback or carry the tests' tvx
    // prefix.
    for (const ExtendedNetworkInterface *iface : *watcher.interfaces()) {
        if (iface->isUsable())
            QVERIFY2(iface->getType() == ExtendedNetworkInterface::Loopback ||
                         iface->name().startsWith(QLatin1String("tvx")),
                     qPrintable(iface->name()));
    }
}

void TestIfManager::cleanup()
{
    // The provider set by kindFromTable() refers to that function's locals, so it has to go before
    // anything reads the table again.
    IfTypeTable::setProvider(nullptr);
    // Names come from /sys and from ip, where "tvx0@tvx1" is cut at the @. Deleting one end of a
    // pair removes the other too, so later deletions may fail; their errors are dropped and the
    // final true keeps the status at 0.
    NetTestEnv::sh(QStringLiteral("for l in $(ls /sys/class/net 2>/dev/null; ip -o link | cut -d: -f2 | cut -d@ -f1); "
                                  "do case $l in tvx*) ip link del $l 2>/dev/null;; esac; done; true"));
}

void TestIfManager::kindFromTable_data()
{
    QTest::addColumn<int>("ifType"); // 0: no row for the interface
    // The number is the index in the list of kindNames(): 0 unknown, 1 loopback, 2 LAN, 3 WLAN, 4
    // mobile, 5 point-to-point, 6 tunnel.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("medium");
    QTest::addColumn<bool>("usable");
    QTest::newRow("Ethernet") << 6 << 2 << 1 << true;
    QTest::newRow("token ring") << 9 << 2 << 1 << true;
    QTest::newRow("FDDI") << 15 << 2 << 1 << true;
    QTest::newRow("IEEE 802.11") << 71 << 3 << 2 << true;
    // The adapter stays active with multicast in every row, so a false in the last column comes
    // from the kind alone: here 6, the tunnel kind.
    QTest::newRow("PPP") << 23 << 6 << 3 << false;
    QTest::newRow("ATM") << 37 << 6 << 3 << false;
    // The veth has no loopback flag, so kind 1 can come from the table's type alone.
    QTest::newRow("software loopback") << 24 << 1 << 0 << true;
    QTest::newRow("tunnel") << 131 << 6 << 0 << false;
    QTest::newRow("WiMAX") << 237 << 4 << 8 << false;
    QTest::newRow("WWAN GSM") << 243 << 4 << 3 << false;
    QTest::newRow("WWAN CDMA") << 244 << 4 << 4 << false;
    // A type that is listed but not known gives medium 6 and the mobile kind, which is not usable.
    // That differs from having no row at all, as next.
    QTest::newRow("type not in the table") << 53 << 4 << 6 << false;
    // Without a row the medium stays 0 and the kind 0, and the adapter is still usable through its
    // flags.
    QTest::newRow("no row") << 0 << 0 << 0 << true;
}

// A real, active adapter with multicast, whose interface type comes from a
// table the test feeds.
void TestIfManager::kindFromTable()
{
    QFETCH(int, ifType);
    QFETCH(int, kind);
    QFETCH(int, medium);
    QFETCH(bool, usable);
    QVERIFY(NetTestEnv::vethPair("tvx0", "169.254.205.1", "tvx1", "169.254.205.2"));
    const QNetworkInterface sys = byName("tvx0");
    // A new veth needs a moment until its carrier is up, and the checks below expect an active
    // adapter.
    QTRY_VERIFY((byName("tvx0").flags() & QNetworkInterface::IsRunning));
    // Captures sys and ifType by reference, so it may be called only while this function runs.
    IfTypeTable::setProvider([&](QVector<IfTableRow> *rows) {
        rows->append(IfTableRow{1, 24});
        // 0 leaves the adapter out of a table that is otherwise read successfully.
        if (ifType)
            rows->append(IfTableRow{sys.index(), ifType});
        return true;
    });
    // Built after the provider is set and from a fresh snapshot, so that it sees both the fed type
    // and the running flag.
    const ExtendedNetworkInterface iface(byName("tvx0"));
    QCOMPARE(iface.getType(), kind);
    QCOMPARE(iface.medium(), medium);
    QVERIFY(iface.isActive());
    QCOMPARE(iface.isUsable(), usable);
    QCOMPARE(iface.ipv4Address(), QHostAddress("169.254.205.1"));
}

// Without a test table the kernel's link types decide.
void TestIfManager::systemTable()
{
    QVERIFY(NetTestEnv::vethPair("tvx0", "169.254.205.1", "tvx1", "169.254.205.2"));
    const ExtendedNetworkInterface veth(byName("tvx0"));
    QCOMPARE(veth.typeName(), QStringLiteral("LAN"));
    const ExtendedNetworkInterface lo(byName("lo"));
    QCOMPARE(lo.typeName(), QStringLiteral("Loopback"));
    QVERIFY(lo.isUsable());
    // A failing table leaves the kind to the flags.
    IfTypeTable::setProvider([](QVector<IfTableRow> *) { return false; });
    // Medium 0 together with the loopback kind shows that the kind came from the interface's flag
    // and not from a type.
    const ExtendedNetworkInterface unread(byName("lo"));
    QCOMPARE(unread.medium(), 0);
    QCOMPARE(unread.getType(), int(ExtendedNetworkInterface::Loopback));
}

// Made-up combinations for the two static rules, with no device behind them. Neighbouring rows
// mostly differ in one input, which shows what decides.
void TestIfManager::rules_data()
{
    QTest::addColumn<bool>("tunnelLike");
    QTest::addColumn<Flags>("flags");
    QTest::addColumn<int>("medium");
    QTest::addColumn<bool>("active");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("usable");
    const Flags mc = QNetworkInterface::CanMulticast;
    QTest::newRow("Ethernet with multicast") << false << mc << 1 << true << 2 << true;
    // The kind stays LAN and only the usability is lost.
    QTest::newRow("Ethernet without multicast") << false << Flags() << 1 << true << 2 << false;
    // The point-to-point flag outranks the medium: media 1 and 2 would give kinds 2 and 3, and
    // both rows give 5.
    QTest::newRow("Ethernet point-to-point") << false << (mc | QNetworkInterface::IsPointToPoint) << 1 << true << 5
                                             << false;
    QTest::newRow("WLAN point-to-point") << false << (mc | QNetworkInterface::IsPointToPoint) << 2 << true << 5
                                         << false;
    QTest::newRow("inactive Ethernet") << false << mc << 1 << false << 2 << false;
    // Loopback is usable without multicast, unlike the Ethernet row above without it.
    QTest::newRow("loopback without multicast") << false << Flags(QNetworkInterface::IsLoopBack) << 0 << true << 1
                                                << true;
    // Both the tunnel mark and the point-to-point flag are set; kind 6 and not 5 shows that the
    // tunnel mark is looked at first.
    QTest::newRow("PPP before point-to-point") << true << (mc | QNetworkInterface::IsPointToPoint) << 3 << true << 6
                                               << false;
    // An unknown kind does not bar an adapter as long as it is active and has multicast.
    QTest::newRow("unknown medium with multicast") << false << mc << 0 << true << 0 << true;
    QTest::newRow("mobile medium") << false << mc << 4 << true << 4 << false;
}

void TestIfManager::rules()
{
    QFETCH(bool, tunnelLike);
    QFETCH(Flags, flags);
    QFETCH(int, medium);
    QFETCH(bool, active);
    QFETCH(int, kind);
    QFETCH(bool, usable);
    const int derived = ExtendedNetworkInterface::deriveKind(tunnelLike, flags, medium);
    QCOMPARE(derived, kind);
    // Uses the derived kind, already found equal to the expected one, so a failure here points to
    // the usability rule.
    QCOMPARE(ExtendedNetworkInterface::usableRule(active, derived, flags), usable);
}

// Real interfaces: multicast switched off, down, without an address.
void TestIfManager::realFlags()
{
    QVERIFY(NetTestEnv::vethPair("tvx0", "169.254.205.1", "tvx1", "169.254.205.2"));
    // Builds the object anew on every try, because one object would keep the flags of its first
    // snapshot. The steps below need this usable starting state.
    QTRY_VERIFY(ExtendedNetworkInterface(byName("tvx0")).isUsable());
    QVERIFY(NetTestEnv::sh("ip link set tvx0 multicast off"));
    // Active and usable are separate: without multicast the adapter still runs with an address,
    // but can no longer be used.
    QVERIFY(ExtendedNetworkInterface(byName("tvx0")).isActive());
    QVERIFY(!ExtendedNetworkInterface(byName("tvx0")).isUsable());
    // Multicast goes back on first, so that the missing address is the sole reason for the adapter
    // being inactive.
    QVERIFY(NetTestEnv::sh("ip link set tvx0 multicast on && ip addr flush dev tvx0"));
    const ExtendedNetworkInterface noAddress(byName("tvx0"));
    QVERIFY(!noAddress.hasIPv4());
    QVERIFY(!noAddress.isActive());
    QVERIFY(noAddress.ipv4Address().isNull());
    QVERIFY(NetTestEnv::sh("ip link set tvx1 down"));
    QVERIFY(!ExtendedNetworkInterface(byName("tvx1")).isActive());
}

void TestIfManager::kindNames()
{
    const QStringList names = {"UNKNOWN", "Loopback", "LAN", "WLAN", "Mobile", "point-to-point", "Tunnel"};
    for (int k = 0; k < names.size(); ++k)
        QCOMPARE(ExtendedNetworkInterface::kindName(k), names.at(k));
    // 7 is one past the last kind and -1 one before the first; both fall back to the name of kind
    // 0.
    QCOMPARE(ExtendedNetworkInterface::kindName(7), QStringLiteral("UNKNOWN"));
    QCOMPARE(ExtendedNetworkInterface::kindName(-1), QStringLiteral("UNKNOWN"));
}

void TestIfManager::watcherEvents()
{
    QVERIFY(NetTestEnv::vethPair("tvx0", "169.254.205.1", "tvx1", "169.254.205.2"));
    // Both ends must run before the first scan, or it would report fewer than three adapters as
    // up.
    QTRY_VERIFY((byName("tvx0").flags() & QNetworkInterface::IsRunning) &&
                (byName("tvx1").flags() & QNetworkInterface::IsRunning));
    IfManager watcher;
    QStringList events;
    // The slots append while rescan() emits, so the list is complete and in order of emission once
    // it returns.
    connect(&watcher, &IfManager::newIface, this, [&](const ExtendedNetworkInterface *i) { events << "new " + i->name(); });
    connect(&watcher, &IfManager::ifUp, this, [&](const ExtendedNetworkInterface *i) { events << "up " + i->name(); });
    connect(&watcher, &IfManager::ifDown, this, [&](const ExtendedNetworkInterface *i) { events << "down " + i->name(); });
    connect(&watcher, &IfManager::rescaned, this, [&] { events << "rescaned"; });

    // First scan: three active adapters.
    watcher.rescan();
    // Three "new", three "up" and the closing "rescaned".
    QCOMPARE(events.size(), 7);
    for (int i = 0; i < 3; ++i)
        QVERIFY2(events.at(i).startsWith("new "), qPrintable(events.join(',')));
    for (int i = 3; i < 6; ++i)
        QVERIFY2(events.at(i).startsWith("up "), qPrintable(events.join(',')));
    QCOMPARE(events.at(6), QStringLiteral("rescaned"));
    // mid(4) cuts off "new ". A set is compared because the order of the adapters is not part of
    // the test.
    QCOMPARE(QSet<QString>({events.at(0).mid(4), events.at(1).mid(4), events.at(2).mid(4)}),
             QSet<QString>({"lo", "tvx0", "tvx1"}));
    QCOMPARE(watcher.interfaces()->count(), 3);

    // Nothing changed: only rescaned().
    events.clear();
    watcher.rescan();
    QCOMPARE(events, QStringList({"rescaned"}));

    // A new IPv4 address on an adapter that stays up.
    events.clear();
    // Both commands run between two scans, so the watcher sees an adapter that is up both times
    // with another address. That is reported as "up", without a "down" before it.
    QVERIFY(NetTestEnv::sh("ip addr flush dev tvx0 && ip addr add 169.254.205.9/24 dev tvx0"));
    watcher.rescan();
    QCOMPARE(events, QStringList({"up tvx0", "rescaned"}));
    const ExtendedNetworkInterface *tvx0 = nullptr;
    for (const ExtendedNetworkInterface *i : *watcher.interfaces())
        if (i->name() == "tvx0")
            tvx0 = i;
    QVERIFY(tvx0);
    QCOMPARE(tvx0->ipv4Address(), QHostAddress("169.254.205.9"));

    // Pulling one end stops both.
    events.clear();
    QVERIFY(NetTestEnv::sh("ip link set tvx1 down"));
    // The peer's carrier drops a moment after the link, as a pulled cable would.
    QTRY_VERIFY(!(byName("tvx0").flags() & QNetworkInterface::IsRunning));
    watcher.rescan();
    // Both ends report, because a veth loses its carrier when its peer goes down.
    QCOMPARE(events.size(), 3);
    QCOMPARE(QSet<QString>({events.at(0), events.at(1)}), QSet<QString>({"down tvx0", "down tvx1"}));

    // Plugging back in.
    events.clear();
    QVERIFY(NetTestEnv::sh("ip link set tvx1 up"));
    // Waiting for tvx0 is enough: its carrier returns when both ends are up. The addresses survive
    // the link going down, so both can become active again.
    QTRY_VERIFY((byName("tvx0").flags() & QNetworkInterface::IsRunning));
    watcher.rescan();
    QCOMPARE(QSet<QString>(events.begin(), events.end()), QSet<QString>({"up tvx0", "up tvx1", "rescaned"}));

    // A removed adapter keeps its record, and nothing reports it.
    events.clear();
    // Deleting tvx0 takes its peer tvx1 along, so two of the three records counted below outlive
    // their devices.
    QVERIFY(NetTestEnv::sh("ip link del tvx0"));
    watcher.rescan();
    QCOMPARE(events, QStringList({"rescaned"}));
    QCOMPARE(watcher.interfaces()->count(), 3);
}

void TestIfManager::hostName()
{
    QCOMPARE(localHostName(), QHostInfo::localHostName());
    QVERIFY(!localHostName().isEmpty());
}

TAVIX_TEST_MAIN_CORE(TestIfManager)
#include "tst_ifmanager.moc"
