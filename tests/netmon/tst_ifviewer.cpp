/*
 * Tests the window that lists the machine's network interfaces, rates them by colour and shows
 * details of the selected one. Real veth links are made with shell commands in an isolated network
 * namespace, while the interface kind comes from a table that the test feeds to IfTypeTable. A
 * test prepares the link, builds or rescans the viewer, selects a row through rowOf() and compares
 * the labels as one string from details(). Links and providers outlast a test function, so
 * cleanup() has to undo them.
 */
#include "extendednetworkinterface.h"
#include "ifitem.h"
#include "ifviewer.h"
#include "iftypetable.h"
#include "logcapture.h"
#include "nettestenv.h"
#include "routetable.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QtTest>

namespace {
// The list row of the interface with that name.
QListWidgetItem *rowOf(const ifViewer &viewer, const QString &name)
{
    for (int i = 0; i < viewer.list()->count(); ++i) {
        auto *item = static_cast<ifItem *>(viewer.list()->item(i));
        if (item->interface()->name() == name)
            return item;
    }
    return nullptr;
}

// A row without a background gives a default brush, whose black matches none of the three expected
// colours.
QColor background(const QListWidgetItem *item)
{
    return item->data(Qt::BackgroundRole).value<QBrush>().color();
}

// "status|picture|kind|address" of the details.
QString details(const ifViewer &viewer)
{
    return QStringList({viewer.statusLabel()->text(), viewer.shownPicture(), viewer.kindLabel()->text(),
                        viewer.addressLabel()->text()})
        .join('|');
}

const QColor yellow = QColor(QStringLiteral("yellow")).lighter(150);
const QColor green = QColor(QStringLiteral("#00E900")).lighter(150);
const QColor red = QColor(QStringLiteral("#Ff4040")).lighter(150);
} // namespace

class TestIfViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void loopback();
    void kinds_data();
    void kinds();
    void selectingNothingKeepsDetails();
    void upAndDownLines();
    void internetCheck();
};

// The tests below add links, addresses and a default route. If this check fails, Qt Test does not
// run them at all.
void TestIfViewer::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

// Qt Test calls this after each test function and each data row. Deleting one end of a veth pair
// removes the other end and the routes over it; the trailing true lets the command succeed when a
// test made no link.
void TestIfViewer::cleanup()
{
    IfTypeTable::setProvider(nullptr);
    RouteTable::setProvider(nullptr);
    NetTestEnv::sh(QStringLiteral("ip link del tvx0 2>/dev/null; true"));
}

// Before a selection the details are placeholders. The internet label is still empty after
// selecting, because no check has run.
void TestIfViewer::loopback()
{
    ifViewer viewer;
    QCOMPARE(viewer.titleLabel()->text(), QStringLiteral("Netzwerkinterface@") + localHostName());
    QVERIFY(!viewer.list()->currentItem());
    QCOMPARE(viewer.statusLabel()->text(), QStringLiteral("????"));
    QCOMPARE(viewer.addressLabel()->text(), QStringLiteral("????"));
    QListWidgetItem *lo = rowOf(viewer, QStringLiteral("lo"));
    QVERIFY(lo);
    QCOMPARE(lo->text(), QStringLiteral("> lo <"));
    // The row type is 0, so it cannot be used to tell these rows from ordinary list items.
    QCOMPARE(lo->type(), 0);
    QCOMPARE(background(lo), yellow);
    QCOMPARE(lo->data(Qt::BackgroundRole).value<QBrush>().style(), Qt::SolidPattern);
    viewer.list()->setCurrentItem(lo);
    QCOMPARE(details(viewer), QStringLiteral("nur LOCAL||Loopback|127.0.0.1"));
    QVERIFY(viewer.pictureLabel()->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(viewer.detailsBox()->title(), QStringLiteral("lo"));
    QCOMPARE(viewer.internetLabel()->text(), QString()); // no check yet
    QCOMPARE(viewer.internetButton()->text(), QStringLiteral("Internet"));
}

// A veth link in the namespace, its kind from a table the test feeds.
void TestIfViewer::kinds_data()
{
    QTest::addColumn<int>("ifType");        // 0: the kernel's link type (Ethernet)
    QTest::addColumn<QString>("set");       // shell set-up of tvx0 after the pair is up
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("details");

    QTest::newRow("wired, usable") << 0 << QString() << green << "Aktive|network-wired|LAN|169.254.205.1";
    QTest::newRow("wireless, usable") << 71 << QString() << green << "Aktive|network-wireless|WLAN|169.254.205.1";
    QTest::newRow("wired without multicast") << 0 << "ip link set tvx0 multicast off" << red
                                             << "KEIN multicast|network-error|LAN|169.254.205.1";
    // Without an address the link counts as not configured and the address part is empty.
    QTest::newRow("wired, no address") << 0 << "ip addr flush dev tvx0" << red
                                       << "Unkonfiguriert|network-error|LAN|";
    // Taking the link down does not remove its IPv4 address, so the address is still listed.
    QTest::newRow("wired, down") << 0 << "ip link set tvx0 down" << red << "nicht verbunden|network-error|LAN|169.254.205.1";
    // tvx0 itself stays switched on here, but a veth end loses its carrier when the other end goes
    // down.
    QTest::newRow("wired, peer down") << 0 << "ip link set tvx1 down" << red
                                      << "nicht verbunden|network-error|LAN|169.254.205.1";
    QTest::newRow("tunnel, up") << 131 << QString() << red << "ungeeignet||Tunnel|169.254.205.1";
    // The text is the same as for the tunnel that is up: an unsuitable kind outranks the link
    // state.
    QTest::newRow("tunnel, down") << 131 << "ip link set tvx0 down" << red << "ungeeignet||Tunnel|169.254.205.1";
    QTest::newRow("PPP") << 23 << QString() << red << "ungeeignet||Tunnel|169.254.205.1";
    QTest::newRow("mobile") << 243 << QString() << red << "ungeeignet||Mobile|169.254.205.1";
}

// The order matters: the pair must be running before the set-up command changes it, and the type
// table and final link state must be in place before the viewer is built, as its rows are read
// without a rescan.
void TestIfViewer::kinds()
{
    QFETCH(int, ifType);
    QFETCH(QString, set);
    QFETCH(QColor, colour);
    QFETCH(QString, details);

    QVERIFY(NetTestEnv::vethPair("tvx0", "169.254.205.1", "tvx1", "169.254.205.2"));
    // Waits for the running flag first. Otherwise the later wait for a link that is down could be
    // satisfied by one that had not come up yet.
    QTRY_VERIFY(QNetworkInterface::interfaceFromName("tvx0").flags() & QNetworkInterface::IsRunning);
    if (!set.isEmpty())
        QVERIFY(NetTestEnv::sh(set));
    const int index = QNetworkInterface::interfaceIndexFromName("tvx0");
    // A 0 in the data column becomes 6, the Ethernet entry. The lambda copies index and ifType and
    // is removed again in cleanup(), so it does not affect the next row.
    IfTypeTable::setProvider([=](QVector<IfTableRow> *rows) {
        rows->append(IfTableRow{QNetworkInterface::interfaceIndexFromName("lo"), 24});
        rows->append(IfTableRow{index, ifType ? ifType : 6});
        return true;
    });
    // A link without carrier reports down a moment later.
    if (set.contains("down"))
        QTRY_VERIFY(!(QNetworkInterface::interfaceFromName("tvx0").flags() & QNetworkInterface::IsRunning));
    // Built last, so that its first scan finds the finished set-up.
    ifViewer viewer;
    QListWidgetItem *row = rowOf(viewer, QStringLiteral("tvx0"));
    QVERIFY(row);
    QCOMPARE(row->text(), QStringLiteral("> tvx0 <"));
    QCOMPARE(background(row), colour);
    viewer.list()->setCurrentItem(row);
    // The scope operator is needed because QFETCH declared a local variable named details that
    // hides the function.
    QCOMPARE(::details(viewer), details);
    QCOMPARE(viewer.detailsBox()->title(), QStringLiteral("tvx0"));
    // A picture is expected exactly when a name is shown and the icon theme has an icon for it.
    // The comparison therefore also holds on a machine without such a theme.
    QCOMPARE(!viewer.pictureLabel()->pixmap(Qt::ReturnByValue).isNull(),
             !viewer.shownPicture().isEmpty() && QIcon::hasThemeIcon(viewer.shownPicture()));
}

void TestIfViewer::selectingNothingKeepsDetails()
{
    ifViewer viewer;
    viewer.list()->setCurrentItem(rowOf(viewer, QStringLiteral("lo")));
    const QString shown = details(viewer);
    // Clears the current row. The viewer then has nothing selected, yet the text and title of "lo"
    // stay.
    viewer.list()->setCurrentItem(nullptr);
    QVERIFY(!viewer.selected());
    QCOMPARE(details(viewer), shown);
    QCOMPARE(viewer.detailsBox()->title(), QStringLiteral("lo"));
    viewer.showDetails(); // after a rescan: nothing selected, nothing changes
    QCOMPARE(details(viewer), shown);
}

// A link that comes and goes: a new row, then the debug lines; the details
// follow at every rescan.
void TestIfViewer::upAndDownLines()
{
    ifViewer viewer;
    const int before = viewer.list()->count();
    QVERIFY(NetTestEnv::vethPair("tvx0", "169.254.205.1", "tvx1", "169.254.205.2"));
    QTRY_VERIFY(QNetworkInterface::interfaceFromName("tvx0").flags() & QNetworkInterface::IsRunning);
    LogCapture log;
    viewer.watcher()->rescan();
    // A veth pair adds two interfaces, tvx0 and tvx1, hence two new rows.
    QCOMPARE(viewer.list()->count(), before + 2);
    QVERIFY(log.contains(QStringLiteral("tvx0 went up")));
    viewer.list()->setCurrentItem(rowOf(viewer, QStringLiteral("tvx0")));
    QCOMPARE(viewer.statusLabel()->text(), QStringLiteral("Aktive"));
    QVERIFY(NetTestEnv::sh(QStringLiteral("ip link set tvx0 down")));
    // Waits until Qt reports the change, as the rescan that follows looks just once.
    QTRY_VERIFY(!(QNetworkInterface::interfaceFromName("tvx0").flags() & QNetworkInterface::IsUp));
    viewer.watcher()->rescan();
    QVERIFY(log.contains(QStringLiteral("tvx0 went DOWN")));
    // The row was selected before the link went down and is not selected again: the rescan itself
    // has to refresh the details.
    QCOMPARE(viewer.statusLabel()->text(), QStringLiteral("nicht verbunden"));
    QCOMPARE(background(rowOf(viewer, QStringLiteral("tvx0"))), red);
}

// The internet check against stand-ins on loopback, with a default route
// over a veth link: the box, then the mark on that interface only.
void TestIfViewer::internetCheck()
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    settings.setValue(QStringLiteral("INTERNET_CHECK_HOST"), QStringLiteral("localhost"));
    settings.setValue(QStringLiteral("INTERNET_CHECK_SERVER"), QStringLiteral("127.0.0.1"));
    // Writes the values out, so that they are visible to a settings object opened elsewhere.
    settings.sync();
    QTcpServer server53, server80;
    // The listeners stay open until the test ends, as the check connects to them. Ports 53 and 80
    // are in the range that normally needs privileges.
    QVERIFY(server53.listen(QHostAddress(QStringLiteral("127.0.0.1")), 53));
    QVERIFY(server80.listen(QHostAddress(QStringLiteral("127.0.0.1")), 80));
    QVERIFY(NetTestEnv::vethPair("tvx0", "169.254.205.1", "tvx1", "169.254.205.2"));
    // The other end of the pair serves as the router. This route makes tvx0 the interface that the
    // check reports.
    QVERIFY(NetTestEnv::sh(QStringLiteral("ip route add default via 169.254.205.2 dev tvx0")));

    ifViewer viewer;
    QStringList marks;
    for (const QString &name : {QStringLiteral("lo"), QStringLiteral("tvx0")}) {
        viewer.list()->setCurrentItem(rowOf(viewer, name));
        marks << viewer.internetLabel()->text();
    }
    QCOMPARE(marks, QStringList({QString(), QString()}));

    // Has to exist before the click, since it takes the message box that the check opens; the
    // request is read right after click() returns.
    ScriptedPrompter prompter;
    viewer.internetButton()->click();
    QCOMPARE(prompter.requests().size(), 1);
    QCOMPARE(prompter.requests().at(0).title, QStringLiteral("Internet"));
    QCOMPARE(prompter.requests().at(0).icon, int(PromptRequest::Information));
    const QString text = prompter.requests().at(0).text;
    QVERIFY(text.startsWith(QStringLiteral("<html><b>Internet Verbindungsübersicht</b><br><br>")));
    QVERIFY(text.contains(QStringLiteral("router: 169.254.205.2<br>interface: tvx0<br>")));
    // Three of the answers in the box are yes.
    QCOMPARE(text.count(QStringLiteral(">JA<")), 3);

    // The loop above ended on tvx0. The label changes without a new selection, so the check
    // updates the details itself.
    QCOMPARE(viewer.internetLabel()->text(), QStringLiteral("Internet connected")); // tvx0 still selected
    marks.clear();
    for (const QString &name : {QStringLiteral("lo"), QStringLiteral("tvx0"), QStringLiteral("tvx1")}) {
        viewer.list()->setCurrentItem(rowOf(viewer, name));
        marks << viewer.internetLabel()->text();
    }
    // The mark belongs to the interface with the default route. The other end of the same pair,
    // tvx1, does not get it.
    QCOMPARE(marks, QStringList({QString(), QStringLiteral("Internet connected"), QString()}));
}

TAVIX_TEST_MAIN(TestIfViewer)
#include "tst_ifviewer.moc"
