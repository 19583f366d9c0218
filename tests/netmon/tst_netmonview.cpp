/*
 * Drives the network monitor's windows with live transports and checks what a user would see:
 * station rows and their count, warning boxes, button toggles, German texts and the language
 * dialog. Stations come from TavixNetIo objects or from a FakePeer sending hand-made packets, and
 * QTRY macros await them because their arrival needs the event loop. Modal dialogs are answered by
 * a ModalDriver, whose answers are queued before the call that opens the dialog. The stored
 * language is shared state: initTestCase() presets it, and the test that removes it sets it again.
 */
#include "appviewer.h"
#include "fakepeer.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "netmonmainwindow.h"
#include "netmonwindow.h"
#include "nettestenv.h"
#include "scriptedprompter.h"
#include "statisticwindow.h"
#include "ifviewer.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QPushButton>
#include <QSettings>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
// The rows of the station list as "area|name|host", in the list's order.
QStringList rows(const appViewer &viewer)
{
    QStringList out;
    QTreeWidget *tree = viewer.tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = tree->topLevelItem(i);
        out << item->text(0) + '|' + item->text(1) + '|' + item->text(2);
    }
    // Sorting the strings makes the result independent of the tree's current sort column. '|'
    // sorts after the digits, so the monitor's own row with its empty area comes last in the
    // expected lists.
    out.sort();
    return out;
}

// The label must show the bare number of top-level rows, so this fails if a row is added or
// removed without the count following.
bool countMatches(const appViewer &viewer)
{
    return viewer.countLabel()->text() == QString::number(viewer.tree()->topLevelItemCount());
}

void presetLanguage()
{
    // The temporary QSettings is destroyed at the end of the statement, which writes the value
    // out; windows built later and the separate processes of twoMonitorsSideBySide() can then read
    // it.
    QSettings(QStringLiteral("Lumo_Tavix"), QStringLiteral("TavixNetMon")).setValue(QStringLiteral("LANGUAGE"), "DE");
}
} // namespace

// Qt Test runs the slots in the order declared here, with initTestCase() first; if that one fails,
// no test runs.
class TestNetMonView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stationList();
    void silentStationDropped();
    void viewOwnsTransport();
    void warningsOneAtATime();
    void buttons();
    void languageChange();
    void windowAndAbout();
    void languageDialogWithoutSetting();
    void twoMonitorsSideBySide();
};

void TestNetMonView::initTestCase()
{
    QString why;
    // A failed check returns from here, before the working folder or the stored language is
    // touched.
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // The programs' working folder holds the language folders (read only).
    QVERIFY(QDir::setCurrent(TestEnv::binaryDir() + QStringLiteral("/bin")));
    presetLanguage();
}

// The monitor's PING at start lists the stations; its own entry (type 0)
// has an empty area; a station that shuts down goes at once.
void TestNetMonView::stationList()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    auto chief = std::make_unique<TavixNetIo>(1, 1, 0);
    auto jury = std::make_unique<TavixNetIo>(2, 1, 2);
    // A source address holds the type in the high and the area in the low four bits: 0x21 is type
    // 2, area 1, the jury built above. Waiting for its PING and then clearing means that the later
    // wait sees only packets that came after this point.
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.srcAddr() == 0x21 && d.kind() == PING; }));
    peer.clear();
    NetMonMainWindow view;
    appViewer *viewer = view.stations();
    QCOMPARE(viewer->tree()->headerItem()->text(0), QStringLiteral("Fläche"));
    QCOMPARE(viewer->tree()->headerItem()->text(1), QStringLiteral("    Programm   "));
    QCOMPARE(viewer->tree()->headerItem()->text(2), QStringLiteral("Rechner"));
    QCOMPARE(viewer->captionLabel()->text(), QStringLiteral("gefundene Tavix Komponenten:"));
    // Still 0, because no event loop has run since the view was built, so no answer to its PING
    // has been handled.
    QCOMPARE(viewer->countLabel()->text(), QStringLiteral("0"));
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.srcAddr() == 0x00 && d.kind() == PING; }));
    const QString host = localHostName();
    QTRY_COMPARE(rows(*viewer), QStringList({"1|Chief|" + host, "1|Jury_2|" + host, "|NetMon|" + host}));
    QVERIFY(countMatches(*viewer));
    QVERIFY(viewer->tree()->isSortingEnabled());
    QVERIFY(!viewer->tree()->rootIsDecorated());
    QCOMPARE(viewer->tree()->topLevelItem(0)->textAlignment(0), int(Qt::AlignHCenter | Qt::AlignVCenter));

    LogCapture log;
    jury.reset(); // sends its SHUTDOWN
    QTRY_COMPARE(rows(*viewer), QStringList({"1|Chief|" + host, "|NetMon|" + host}));
    QVERIFY(countMatches(*viewer));
    // The log names the station as type.area.number, so the jury built with (2, 1, 2) appears as
    // 2.1.2.
    QVERIFY(log.contains(QStringLiteral("app 2.1.2 at '%1' lost!!!").arg(host)));
}

// A silent station goes when the transport drops it.
void TestNetMonView::silentStationDropped()
{
    NetMonMainWindow view;
    qint64 nowMs = 1000000;
    // The transport reads its time from nowMs by reference, so the test moves the clock just by
    // adding to the variable.
    view.netIo()->setMonotonicClock([&] { return nowMs; });
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    // 0x93 is type 9 in area 3. The row therefore shows area 3, and the program name falls back to
    // UNKNOWN.
    QVERIFY(peer.sendPong(0x93, 4, "odd-pc")); // a type above 8
    QTRY_VERIFY(rows(*view.stations()).contains(QStringLiteral("3|UNKNOWN|odd-pc")));
    QVERIFY(countMatches(*view.stations()));
    nowMs += 27000;
    // Calling the check directly avoids waiting 27 real seconds. The next line has no retry, so
    // the row must be gone by the time checkAlive() returns.
    view.netIo()->checkAlive();
    QVERIFY(!rows(*view.stations()).contains(QStringLiteral("3|UNKNOWN|odd-pc")));
    QVERIFY(countMatches(*view.stations()));
}

// The view takes its transport and statistics window with it: the
// transport's heartbeat thread ends with the window, not with the process.
void TestNetMonView::viewOwnsTransport()
{
    // A QPointer turns null when its object is destroyed, so it can be tested after the view's
    // block has ended, where a plain pointer would dangle.
    QPointer<TavixNetIo> io;
    QPointer<StatisticWindow> statistics;
    QPointer<QThread> heartbeat;
    {
        NetMonMainWindow view;
        io = view.netIo();
        // The statistics window has no parent widget, as buttons() checks, so the widget tree does
        // not delete it; the view itself must.
        statistics = view.statistics();
        heartbeat = view.netIo()->findChild<QThread *>();
        QVERIFY(heartbeat && heartbeat->isRunning());
    }
    QVERIFY(io.isNull());
    QVERIFY(statistics.isNull());
}

// Two warnings in quick succession show one box; the next after it closed is shown.
void TestNetMonView::warningsOneAtATime()
{
    TavixNetIo io;
    appViewer viewer(nullptr, &io);
    ModalDriver driver;
    ModalDriver::Step second;
    // This runs while the first box is still open: it raises the second warning from inside the
    // first one's modal loop, then OK closes the box. The step has to be queued before the first
    // emit, which returns only once the box is closed.
    second.action = [&](QWidget *) { emit io.Warning(QStringLiteral("zweite Warnung")); };
    second.button = QStringLiteral("OK");
    driver.step(second);
    emit io.Warning(QStringLiteral("<b>erste</b> Warnung"));
    // One box seen means that the second warning was dropped, not kept for later.
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen().at(0).title, QStringLiteral("NetIoWarning"));
    QCOMPARE(driver.seen().at(0).text, QStringLiteral("<b>erste</b> Warnung"));
    QCOMPARE(driver.seen().at(0).icon, 2);
    QCOMPARE(driver.seen().at(0).defaultButton, QStringLiteral("OK"));
    driver.press(QStringLiteral("OK"));
    emit io.Warning(QStringLiteral("dritte Warnung"));
    QCOMPARE(driver.seen().size(), 2);
    QCOMPARE(driver.seen().at(1).text, QStringLiteral("dritte Warnung"));
}

void TestNetMonView::buttons()
{
    NetMonMainWindow view;
    // A child widget reports isVisible() only while its parents are shown, so without this the
    // details check below would fail.
    view.show();
    QCOMPARE(view.detailsButton()->text(), QStringLiteral("Details"));
    QCOMPARE(view.statisticButton()->text(), QStringLiteral("Statistik"));
    QVERIFY(view.interfaces()->isHidden());
    QCOMPARE(view.interfaces()->parentWidget(), &view);
    view.detailsButton()->click();
    QVERIFY(view.interfaces()->isVisible());
    view.detailsButton()->click();
    QVERIFY(view.interfaces()->isHidden());

    StatisticWindow *statistics = view.statistics();
    QVERIFY(!statistics->parentWidget());
    QVERIFY(statistics->isHidden());
    view.statisticButton()->click();
    QVERIFY(statistics->isVisible());
    QVERIFY(!statistics->isMinimized() && !statistics->isMaximized());
    statistics->showMinimized();
    // Qt still counts a minimised window as visible, so the button hides it here instead of
    // restoring it. The click after that must show it un-minimised.
    view.statisticButton()->click(); // visible, though minimised: hidden
    QVERIFY(statistics->isHidden());
    view.statisticButton()->click();
    QVERIFY(statistics->isVisible() && !statistics->isMinimized());
    view.statisticButton()->click();
    QVERIFY(statistics->isHidden());
}

// A language change retranslates the texts (here: back from changed ones).
void TestNetMonView::languageChange()
{
    NetMonMainWindow view;
    view.detailsButton()->setText(QStringLiteral("x"));
    view.stations()->captionLabel()->setText(QStringLiteral("x"));
    view.stations()->tree()->setHeaderLabels({"a", "b", "c"});
    // No translator is exchanged: the event alone has to make both widgets set their texts again,
    // which replaces the placeholders with the German ones.
    QEvent change(QEvent::LanguageChange);
    QApplication::sendEvent(&view, &change);
    QApplication::sendEvent(view.stations(), &change);
    QCOMPARE(view.detailsButton()->text(), QStringLiteral("Details"));
    QCOMPARE(view.stations()->captionLabel()->text(), QStringLiteral("gefundene Tavix Komponenten:"));
    QCOMPARE(view.stations()->tree()->headerItem()->text(1), QStringLiteral("    Programm   "));
}

void TestNetMonView::windowAndAbout()
{
    // Both helpers stand before the window because its constructor may already open dialogs.
    ScriptedPrompter prompter; // the rule book's notes, if any
    ModalDriver driver;        // no dialog may stay open
    NetMonWindow window;
    // The condition inside the message keeps at(0) away from an empty list, since the message may
    // be evaluated even when the check passes.
    QVERIFY2(driver.seen().isEmpty(), driver.seen().isEmpty() ? "" : qPrintable(driver.seen().at(0).className + " " + driver.seen().at(0).title + " " + driver.seen().at(0).text));
    QCOMPARE(QCoreApplication::applicationName(), QStringLiteral("TavixNetMon"));
    QCOMPARE(window.centralWidget(), window.view());
    QVERIFY(!window.windowIcon().isNull());
    QCOMPARE(NetMonWindow::aboutText(),
             QStringLiteral("Netzwerk Version:<b> 12</b> <br><br>Dieses Programm ermöglicht die Überwachung der "
                            "Tavix Netzwerkkommunikation."));
    const QMetaObject *meta = window.metaObject();
    // methodOffset() is the index of the first method the class adds to its bases. moc lists
    // signals before slots, so a new signal, or a slot declared ahead of about(), would break this
    // check.
    QCOMPARE(meta->method(meta->methodOffset()).methodSignature(), QByteArray("about()"));
}

// Without a stored language the window waits in the language dialog.
void TestNetMonView::languageDialogWithoutSetting()
{
    QSettings(QStringLiteral("Lumo_Tavix"), QStringLiteral("TavixNetMon")).remove(QStringLiteral("LANGUAGE"));
    ScriptedPrompter prompter;
    ModalDriver driver;
    // Queued first, because the dialog runs inside the window's constructor, which would otherwise
    // not return.
    driver.press(QStringLiteral("reject"));
    {
        NetMonWindow window;
    }
    QVERIFY(!driver.seen().isEmpty());
    QCOMPARE(driver.seen().at(0).className, QStringLiteral("LanguageDialog"));
    // Puts the language back for whatever runs next. A failed check above skips this, so
    // twoMonitorsSideBySide() presets it for itself.
    presetLanguage();
}

// The program runs twice on one computer: no single-instance guard.
void TestNetMonView::twoMonitorsSideBySide()
{
    presetLanguage();
    const QString program = TestEnv::binaryDir() + QStringLiteral("/bin/TavixNetMon");
    QVERIFY2(QFileInfo::exists(program), qPrintable(program));
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    // Each writes its debug log into the temporary folder: this test's own.
    QTemporaryDir tmp;
    // The folder is declared before the processes and so is removed after their destructors have
    // ended them, also when a check fails and returns early.
    QVERIFY(tmp.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp.path());
    QProcess first, second;
    for (QProcess *p : {&first, &second}) {
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->setWorkingDirectory(TestEnv::binaryDir() + QStringLiteral("/bin"));
        p->start(program, {QStringLiteral("-platform"), QStringLiteral("offscreen")});
        QVERIFY(p->waitForStarted());
    }
    // Each sends two monitor PINGs when it starts (its transport's and the view's).
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return d.srcAddr() == 0 && d.kind() == PING; }, 20000, 4));
    QCOMPARE(first.state(), QProcess::Running);
    QCOMPARE(second.state(), QProcess::Running);
    for (QProcess *p : {&first, &second}) {
        // Asks for a normal end first and kills the process only if it has not finished within
        // five seconds.
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished();
        }
    }
}

TAVIX_TEST_MAIN(TestNetMonView)
#include "tst_netmonview.moc"
