#include "extendednetworkinterface.h"
#include "ifmanager.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "routetable.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
// The expected markup is spelled out here, so a change of wording or tags in the report shows up
// as a failure.
const QString yes = QStringLiteral("<font color=\"green\"><b>JA</b></font>");
const QString no = QStringLiteral("<font color=\"red\"><b>NEIN</b></font>");
const QString head = QStringLiteral("<html><b>Internet Verbindungsübersicht</b><br><br>");
const QString firewall =
    QStringLiteral("<br><br>Es scheint, der Internetzugang ist durch <b>firewall und proxy</b> geschützt.");
const QString nameServer =
    QStringLiteral("<br><br>Es scheint, der <b>Nameserver (DNS)</b> ist nicht oder falsch konfiguriert.");

// The kernel's table layout, with the rows given.
QString routeTable(const QStringList &rows)
{
    // The report's reader expects this heading; a text without it counts as no table at all, as
    // unreadableTable() checks.
    QString text = QStringLiteral("Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT"
                                  "\t\t                                                       \n");
    // A row gives interface, destination and gateway, separated by tabs. The remaining columns are
    // the same for each row.
    for (const QString &row : rows)
        text += row + QStringLiteral("\t0003\t0\t0\t0\t00000000\t0\t0\t0                                  \n");
    return text;
}

void useTable(const QString &text)
{
    // The text is captured by value, because the provider is called after this function has
    // returned.
    RouteTable::setProvider([text](QString *out) {
        *out = text;
        return true;
    });
}

// A real socket that records what the overview asks of it.
class RecordingSocket : public QTcpSocket
{
public:
    explicit RecordingSocket(QStringList *calls) : m_calls(calls) {}
    // Noted before the real call, so an attempt that fails is recorded as well.
    void connectToHost(const QString &host, quint16 port, OpenMode mode, NetworkLayerProtocol protocol) override
    {
        *m_calls << QStringLiteral("connect %1:%2").arg(host).arg(port);
        // waitForConnected() is not told the port, so it is kept here to name the connection in
        // the "wait" entry.
        m_port = port;
        QTcpSocket::connectToHost(host, port, mode, protocol);
    }
    bool waitForConnected(int msecs) override
    {
        *m_calls << QStringLiteral("wait %1").arg(m_port);
        return QTcpSocket::waitForConnected(msecs);
    }

private:
    // Not owned. It points to the list of the CheckedManager that made the socket, which must
    // outlive any use of the socket.
    QStringList *m_calls;
    quint16 m_port = 0;
};

// The watcher with its check socket recorded and, when asked, a name
// look-up that never answers.
class CheckedManager : public IfManager
{
public:
    // Shared by the sockets of this manager, so the entries show the order across the connections.
    QStringList calls;
    bool silentLookup = false;
    QList<int> aborted;

protected:
    // With silentLookup nothing is started and a made-up id is returned, so no answer can come for
    // it. Ordinary look-ups are not noted, which is why the call lists in overview_data() hold
    // connections alone.
    int startLookup(const QString &host) override
    {
        if (!silentLookup)
            return IfManager::startLookup(host);
        calls << QStringLiteral("lookup %1").arg(host);
        return 4711;
    }
    // The id is recorded before it is passed on, so the test can tell that the look-up given up is
    // the one it handed out.
    void abortLookup(int id) override
    {
        aborted << id;
        IfManager::abortLookup(id);
    }
    QTcpSocket *newCheckSocket() override { return new RecordingSocket(&calls); }
};
} // namespace

class TestInternetOverview : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void overview_data();
    void overview();
    void lookupTimesOut();
    void endpointsAreSettings();
    void defaultRoutes_data();
    void defaultRoutes();
    void unreadableTable_data();
    void unreadableTable();
    void liveTable();

private:
    void setEndpoints(const QString &host, const QString &server);
};

void TestInternetOverview::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

void TestInternetOverview::init()
{
    // The destination is not zero, so the row is no default route, and the report ends with the
    // sentence that none was found. overview() relies on that.
    useTable(routeTable({QStringLiteral("lo\tE0000000\t00000000")}));
}

void TestInternetOverview::cleanup()
{
    RouteTable::setProvider(nullptr);
}

void TestInternetOverview::setEndpoints(const QString &host, const QString &server)
{
    // Must use the same organisation and application name as IfManager reads. Settings objects of
    // the same name share their values within the process, so the change is visible at once.
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    settings.setValue(QStringLiteral("INTERNET_CHECK_HOST"), host);
    settings.setValue(QStringLiteral("INTERNET_CHECK_SERVER"), server);
}

void TestInternetOverview::overview_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("on53");
    QTest::addColumn<bool>("on80");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("calls");

    // The top-level domain .invalid is reserved and does not resolve, which makes the failure
    // certain without a network.
    const QString bad = QStringLiteral("nowhere.invalid");
    const QString local = QStringLiteral("localhost");
    // Nothing listens on port 53, so the portal connection is started but not waited for, and
    // "wait 80" is missing from the calls. With all three marks negative there is no verdict
    // either.
    QTest::newRow("no servers, name fails")
        << bad << false << false << QStringList({no, no, no}) << QString() << false
        << QStringList({"connect 127.0.0.1:53", "wait 53", "connect nowhere.invalid:80"});
    // A name that resolves while no server is reached leads to the firewall verdict.
    QTest::newRow("name resolves, no servers")
        << local << false << false << QStringList({yes, no, no}) << firewall << false
        << QStringList({"connect 127.0.0.1:53", "wait 53", "connect localhost:80"});
    // The opposite case: the server answers but the name fails, which leads to the name server
    // verdict. The answer on port 53 also makes the portal connection worth waiting for.
    QTest::newRow("port 53 only, name fails")
        << bad << true << false << QStringList({no, yes, no}) << nameServer << false
        << QStringList({"connect 127.0.0.1:53", "wait 53", "connect nowhere.invalid:80", "wait 80"});
    // Name and server are fine and the portal alone is missing; neither verdict fits, and the
    // result is still false.
    QTest::newRow("port 53 and name, no portal")
        << local << true << false << QStringList({yes, yes, no}) << QString() << false
        << QStringList({"connect 127.0.0.1:53", "wait 53", "connect localhost:80", "wait 80"});
    // The one row with a true result, and the one where the third mark is positive.
    QTest::newRow("all three")
        << local << true << true << QStringList({yes, yes, yes}) << QString() << true
        << QStringList({"connect 127.0.0.1:53", "wait 53", "connect localhost:80", "wait 80"});
}

void TestInternetOverview::overview()
{
    QFETCH(QString, host);
    QFETCH(bool, on53);
    QFETCH(bool, on80);
    QFETCH(QStringList, marks);
    QFETCH(QString, verdict);
    QFETCH(bool, result);
    QFETCH(QStringList, calls);

    setEndpoints(host, QStringLiteral("127.0.0.1"));
    QTcpServer server53, server80;
    // The servers listen before the check starts and live until the end of the test. Ports below
    // 1024 normally need privileges, which the test environment has to provide.
    if (on53)
        QVERIFY(server53.listen(QHostAddress(QStringLiteral("127.0.0.1")), 53));
    if (on80)
        QVERIFY(server80.listen(QHostAddress(QStringLiteral("127.0.0.1")), 80));

    CheckedManager manager;
    manager.rescan();
    // The old text must be gone afterwards: the report replaces the string, while
    // checkDefaultRoute() by itself appends to it.
    QString html = QStringLiteral("old text");
    QCOMPARE(manager.getInternetOverview(&html, 3000), result);
    const QString expected = head + QStringLiteral("Namensauflösung: ") + marks.at(0) +
                             QStringLiteral("<br>Internet erreichbar: ") + marks.at(1) +
                             QStringLiteral("<br>voll funktionsfähig: ") + marks.at(2) +
                             QStringLiteral("<br><br>Verbindungsdetails:<br>Es wurde kein 'default' Eintrag gefunden!") +
                             verdict;
    // The whole text is compared, including the route sentence from the table of init() and the
    // verdict, which is empty in three rows.
    QCOMPARE(html, expected);
    // The third connection is tried always, waited for only when the server answered.
    QCOMPARE(manager.calls, calls);
}

// A look-up that never answers: negative after the time-out, the look-up
// aborted, events processed while waiting.
void TestInternetOverview::lookupTimesOut()
{
    // localhost would resolve at once; silentLookup below is what keeps the answer away.
    setEndpoints(QStringLiteral("localhost"), QStringLiteral("127.0.0.1"));
    QTcpServer server53, server80;
    QVERIFY(server53.listen(QHostAddress(QStringLiteral("127.0.0.1")), 53));
    QVERIFY(server80.listen(QHostAddress(QStringLiteral("127.0.0.1")), 80));
    CheckedManager manager;
    manager.silentLookup = true;
    bool eventsRan = false;
    // Can fire only if the wait of 400 ms handles events, since nothing else here runs an event
    // loop.
    QTimer::singleShot(50, this, [&] { eventsRan = true; });
    QString html;
    // True although the name mark is negative: the result follows the portal connection and not
    // the look-up.
    QVERIFY(manager.getInternetOverview(&html, 400));
    QVERIFY(eventsRan);
    // Exactly one abort, with the id startLookup() returned.
    QCOMPARE(manager.aborted, QList<int>({4711}));
    QVERIFY(html.startsWith(head + QStringLiteral("Namensauflösung: ") + no + QStringLiteral("<br>Internet erreichbar: ") +
                            yes + QStringLiteral("<br>voll funktionsfähig: ") + yes));
    // In overview_data() a failed name with a reachable server gives the name server verdict. Here
    // the portal is reached too, so neither verdict may appear.
    QVERIFY(!html.contains(QStringLiteral("Es scheint")));
    // The look-up starts before the first connection.
    QCOMPARE(manager.calls.first(), QStringLiteral("lookup localhost"));
}

// The endpoints are read at every call.
void TestInternetOverview::endpointsAreSettings()
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    // With both keys gone the built-in defaults apply. The test asks for a host that is not empty
    // and a server that is a literal IP address, and leaves their values open.
    settings.remove(QStringLiteral("INTERNET_CHECK_HOST"));
    settings.remove(QStringLiteral("INTERNET_CHECK_SERVER"));
    settings.sync();
    QVERIFY(!IfManager::internetCheckHost().isEmpty());
    QVERIFY(!QHostAddress(IfManager::internetCheckServer()).isNull());
    // The values read after this must be the new ones, so the defaults read above may not have
    // been cached.
    setEndpoints(QStringLiteral("portal.example"), QStringLiteral("127.0.0.9"));
    QCOMPARE(IfManager::internetCheckHost(), QStringLiteral("portal.example"));
    QCOMPARE(IfManager::internetCheckServer(), QStringLiteral("127.0.0.9"));
}

void TestInternetOverview::defaultRoutes_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("defaultIface");
    QTest::addColumn<int>("entries");

    QTest::newRow("two default routes, the second known")
        << QStringList({"ghost0\t00000000\t0100000A", "lo\t0000A8C0\t00000000", "lo\t00000000\tFE01A8C0"})
        << QStringLiteral("router: 10.0.0.1<br>interface: unbekannt<br>router: 192.168.1.254<br>interface: lo<br>")
        << QStringLiteral("lo") << 3;
    // The last default route decides. Its interface is unknown, so there is no default interface,
    // although the first route named lo.
    QTest::newRow("two default routes, the second unknown")
        << QStringList({"lo\t00000000\t0100000A", "ghost0\t00000000\t0200000A"})
        << QStringLiteral("router: 10.0.0.1<br>interface: lo<br>router: 10.0.0.2<br>interface: unbekannt<br>")
        << QString() << 2;
    QTest::newRow("no default route")
        << QStringList({"lo\t0000007F\t00000000"}) << QStringLiteral("Es wurde kein 'default' Eintrag gefunden!")
        << QString() << 1;
    // A heading without rows is a valid table with 0 entries, unlike a text that is no table.
    QTest::newRow("empty table") << QStringList() << QStringLiteral("Es wurde kein 'default' Eintrag gefunden!")
                                 << QString() << 0;
    // G is no hexadecimal digit and the second gateway has ten digits in place of eight. Neither
    // row counts, though both have valid parts.
    QTest::newRow("a broken row is skipped")
        << QStringList({"lo\t0000000G\t0100000A", "lo\t00000000\t1234567890"}) << QStringLiteral("Es wurde kein 'default' Eintrag gefunden!")
        << QString() << 0;
}

void TestInternetOverview::defaultRoutes()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, lines);
    QFETCH(QString, defaultIface);
    QFETCH(int, entries);
    useTable(routeTable(rows));
    IfManager manager;
    // The scan fills the list in which route interfaces are looked up; ghost0 is not there and
    // becomes "unbekannt".
    manager.rescan();
    LogCapture log;
    // The leading text must survive, since the lines are appended to it.
    QString html = QStringLiteral("before: ");
    manager.checkDefaultRoute(&html);
    QCOMPARE(html, QStringLiteral("before: ") + lines);
    // A null pointer, meaning no default interface, is compared as the empty string of the data
    // row.
    QCOMPARE(manager.getDefaultInterface() ? manager.getDefaultInterface()->name() : QString(), defaultIface);
    QVERIFY(log.contains(QStringLiteral("\tNumber of entries: %1\n").arg(entries)));
}

void TestInternetOverview::unreadableTable_data()
{
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("text");
    QTest::newRow("cannot be read") << false << QString();
    // Reading succeeds here, but the text has no table heading; the outcome must be the same as
    // for a failed read.
    QTest::newRow("not a route table") << true << QStringLiteral("garbage\n");
}

void TestInternetOverview::unreadableTable()
{
    QFETCH(bool, readable);
    QFETCH(QString, text);
    RouteTable::setProvider([=](QString *out) {
        *out = text;
        return readable;
    });
    IfManager manager;
    manager.rescan();
    LogCapture log;
    QString html;
    manager.checkDefaultRoute(&html);
    QCOMPARE(html, QStringLiteral("Die Verbindungstabelle wurde nicht gefunden!"));
    QVERIFY(!manager.getDefaultInterface());
    // A table that was not found logs no count at all, which sets it apart from an empty one with
    // its "0".
    QCOMPARE(log.matching("Number of entries").size(), 0);
}

// The kernel's own table in this namespace: a veth link with a default route.
void TestInternetOverview::liveTable()
{
    // Removes the table init() has just installed, so that the kernel's own is read.
    RouteTable::setProvider(nullptr);
    QVERIFY(NetTestEnv::vethPair("tvxr0", "169.254.205.1", "tvxr1", "169.254.205.2"));
    QVERIFY(NetTestEnv::sh("ip route add default via 169.254.205.2 dev tvxr0"));
    IfManager manager;
    manager.rescan();
    QString html;
    manager.checkDefaultRoute(&html);
    // The report must hold this one route, so the environment may not have a default route of its
    // own.
    QCOMPARE(html, QStringLiteral("router: 169.254.205.2<br>interface: tvxr0<br>"));
    QVERIFY(manager.getDefaultInterface());
    QCOMPARE(manager.getDefaultInterface()->name(), QStringLiteral("tvxr0"));
    // Takes the peer and the route with it. cleanup() of this class resets the table provider and
    // leaves devices alone.
    NetTestEnv::sh("ip link del tvxr0");
}

TAVIX_TEST_MAIN_CORE(TestInternetOverview)
#include "tst_internetoverview.moc"
