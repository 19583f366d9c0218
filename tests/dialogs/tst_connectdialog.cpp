/*
 * Runs the connect dialog on top of a TavixNetIo and checks its layout, the result of exec(), and
 * the station address, pupil mode and datagrams it leaves behind. Because exec() blocks, the steps
 * for the dialog and for the boxes it opens are queued on a ModalDriver beforehand. Where other
 * stations matter, a FakePeer on the loopback plays them and records what the station under test
 * sends. It is opened before the TavixNetIo exists, so that early traffic is not missed, and a
 * test waits for a pong to take effect before it relies on that station.
 */
#include "connectdialog.h"
#include "fakepeer.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "tavixtitle.h"
#include "testenv.h"

#include <QComboBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

namespace {
const QString own = localHostName();

bool fromOwnHost(const PeerDatagram &d)
{
    return d.host() == localHostName();
}

// A driver step on the connect dialog: choose the numbers, then press a
// button once the driver's step is over (so that the driver can answer the
// boxes the button opens).
ModalDriver::Step choose(int area, int jury, const QString &button, bool pupil = false)
{
    ModalDriver::Step step;
    step.action = [=](QWidget *w) {
        auto *dialog = qobject_cast<ConnectDialog *>(w);
        if (!dialog)
            return;
        // 0 leaves the number as the dialog shows it. For jury it has to be 0 unless the dialog is
        // of type 2, because juryChoice() is null for the other types tested in layoutByType().
        if (area)
            dialog->areaChoice()->setCurrentText(QString::number(area));
        if (jury)
            dialog->juryChoice()->setCurrentText(QString::number(jury));
        if (pupil)
            dialog->pupilSwitch()->setChecked(true);
        // The zero timer fires once control is back in an event loop, so a box opened by the click
        // starts after the driver's step has ended. With the dialog as context object the call is
        // dropped if the dialog is destroyed first. The text has to match exactly: "Ok" here, but
        // "OK" in the name box.
        QTimer::singleShot(0, dialog, [dialog, button] {
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->text() == button)
                    b->click();
        });
    };
    return step;
}

ModalDriver::Step typeName(const QString &name)
{
    ModalDriver::Step step;
    step.action = [=](QWidget *w) {
        if (auto *edit = w->findChild<QLineEdit *>())
            edit->setText(name);
    };
    step.button = QStringLiteral("OK");
    return step;
}

QString titleText(const QString &text)
{
    return QStringLiteral("<HTML><font size=\"+2\" color=\"#FFFFFF\"><b>") + text + QStringLiteral("</b></font></html>");
}

// The 4/2 messages (jury names) among the datagrams, one per sequence number.
QMap<quint32, QByteArray> juryNames(const FakePeer &peer)
{
    // A packet sent again under its old sequence number replaces its entry, so the size counts
    // messages and not transmissions: number 7 received twice gives 1, numbers 7 and 8 give 2.
    QMap<quint32, QByteArray> bySeq;
    for (const PeerDatagram &d : peer.datagrams()) {
        const QByteArray p = d.payload();
        if (d.kind() == DATA && fromOwnHost(d) && p.size() >= 4 && p.at(0) == 4 && p.at(1) == 2)
            bySeq.insert(d.seq(), d.bytes);
    }
    return bySeq;
}
} // namespace

class TestConnectDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layoutByType_data();
    void layoutByType();
    void chiefFirstStart();
    void unchangedJuryKeepsAddress();
    void cancel_data();
    void cancel();
    void escapeRejects();
    void codeNumbers_data();
    void codeNumbers();
    void addressTakenElsewhere();
    void pupilButtonFollowsTrainer();
    void pupilModeSendsName();
    void pupilModeOff();
};

void TestConnectDialog::initTestCase()
{
    // A failure here makes Qt Test skip the test slots, so they send no datagrams from an
    // environment that isolated() has refused.
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
}

void TestConnectDialog::layoutByType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("instruction");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("jury");

    QTest::newRow("chief") << 1 << "Wählen Sie bitte die Fahrfläche aus." << "Fahrfläche:" << false;
    QTest::newRow("jury") << 2 << "Wählen Sie bitte Fahrfläche und Kampfgericht aus." << "Fahrfläche:" << true;
    QTest::newRow("display") << 4 << "Wählen Sie bitte die Fahrfläche aus." << "Fahrfläche:" << false;
    QTest::newRow("terminal") << 5 << "Wählen Sie bitte eine eindeutige Kennziffer aus." << "Kennziffer:" << false;
    QTest::newRow("training times") << 7 << "Wählen Sie bitte eine eindeutige Kennziffer aus." << "Kennziffer:"
                                    << false;
}

void TestConnectDialog::layoutByType()
{
    QFETCH(int, type);
    QFETCH(QString, instruction);
    QFETCH(QString, label);
    QFETCH(bool, jury);

    TavixNetIo io;
    LogCapture log;
    ConnectDialog dialog(nullptr, type, &io);
    QVERIFY(dialog.isModal());
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavix-Qt Connection-Dialog"));
    QCOMPARE(dialog.layout()->contentsMargins(), QMargins(10, 10, 10, 10));
    QCOMPARE(dialog.layout()->spacing(), 10);
    const auto titles = dialog.findChildren<TavixTitle *>();
    QCOMPARE(titles.size(), 1);
    QCOMPARE(titles.first()->text(), titleText(QStringLiteral("Verbinden")));
    // TavixTitle also turns up in the search for QLabel, so it is left out here and checked above.
    // The list follows the order of the child objects, which makes the comparison cover the order
    // of the labels too.
    QStringList texts;
    for (QLabel *l : dialog.findChildren<QLabel *>())
        if (!qobject_cast<TavixTitle *>(l))
            texts << l->text();
    QStringList expected = {instruction, label};
    if (jury)
        expected << QStringLiteral("Kampfgericht:");
    QCOMPARE(texts, expected);
    QStringList items;
    for (int i = 0; i < dialog.areaChoice()->count(); ++i)
        items << dialog.areaChoice()->itemText(i);
    QCOMPARE(items, QStringList({"1", "2", "3"}));
    QCOMPARE(dialog.areaChoice()->currentText(), QStringLiteral("1"));
    QCOMPARE(dialog.juryChoice() != nullptr, jury);
    QCOMPARE(dialog.pupilSwitch() != nullptr, jury);
    // The dialog is not shown in this test, so isVisible() would be false for any child;
    // isHidden() tells whether the switch itself is hidden.
    if (jury) {
        QToolButton *pupil = dialog.pupilSwitch();
        QVERIFY(pupil->isCheckable() && !pupil->isChecked() && pupil->isHidden());
        QCOMPARE(pupil->iconSize(), QSize(48, 48));
        QCOMPARE(pupil->toolTip(), QStringLiteral("Betätigen Sie diesen Button damit der Schülermodus aktiv wird "
                                                  "(der Button ist dann nicht mehr durchgestrichen)."));
        QVERIFY(dialog.juryChoice()->minimumWidth() >= dialog.areaChoice()->sizeHint().width());
    }
    QStringList buttons;
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        buttons << b->text() + (b->isDefault() ? "*" : "");
    QCOMPARE(buttons, QStringList({"Cancel", "Ok*"}));
    QVERIFY(log.contains(QStringLiteral("ConnectDialog::appChange()")));
}

// First start of the chief judge's program: area 1 shown, OK with 2 makes it
// the chief of area 2.
void TestConnectDialog::chiefFirstStart()
{
    TavixNetIo io;
    ConnectDialog dialog(nullptr, 1, &io);
    QCOMPARE(dialog.areaChoice()->currentText(), QStringLiteral("1"));
    ModalDriver driver;
    driver.step(choose(2, 0, QStringLiteral("Ok")));
    LogCapture log;
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(io.ownAddress(), TavixAddress(1, 2, 0));
    QVERIFY(log.contains(QStringLiteral("try to changeAdress...")));
    // Opened again, it shows the own area.
    ConnectDialog again(nullptr, 1, &io);
    QCOMPARE(again.areaChoice()->currentText(), QStringLiteral("2"));
}

void TestConnectDialog::unchangedJuryKeepsAddress()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io(2, 2, 1);
    io.setPupilMode(true);
    ConnectDialog dialog(nullptr, 2, &io);
    QCOMPARE(dialog.areaChoice()->currentText(), QStringLiteral("2"));
    QCOMPARE(dialog.juryChoice()->currentText(), QStringLiteral("1"));
    // The PING sent at start-up has to arrive before clear(). If it came later, it would be
    // counted together with the marker below and the total would be 2 instead of 1.
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return fromOwnHost(d) && d.kind() == PING; }));
    peer.clear();
    ModalDriver driver;
    driver.press(QStringLiteral("Ok"));
    int changed = 0;
    connect(&io, &TavixNetIo::ownAddrChanged, this, [&] { ++changed; });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(changed, 0);
    QVERIFY(!io.isPupilMode()); // the switch was off
    QVERIFY(io.triggerPing()); // a marker: everything before it has been sent
    QVERIFY(peer.waitFor([](const PeerDatagram &d) { return fromOwnHost(d) && d.kind() == PING; }));
    // The single match is the marker PING itself, so accepting unchanged numbers has sent neither
    // a SHUTDOWN nor another PING.
    QCOMPARE(peer.matching([](const PeerDatagram &d) {
                      return fromOwnHost(d) && (d.kind() == SHUTDOWN || d.kind() == PING);
                  }).size(),
             1);
    QCOMPARE(io.ownAddress(), TavixAddress(2, 2, 1));
}

void TestConnectDialog::cancel_data()
{
    // The result depends on whether the station already has an address of the dialog's type.
    // (1,3,0) with type 1 counts as connected, so Cancel accepts; (4,3,0) has an area but another
    // type and is rejected just like (0,0,0).
    QTest::addColumn<TavixAddress>("start");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("result");
    QTest::newRow("monitor address") << TavixAddress(0, 0, 0) << 1 << int(QDialog::Rejected);
    QTest::newRow("already a chief") << TavixAddress(1, 3, 0) << 1 << int(QDialog::Accepted);
    QTest::newRow("a display asked as chief") << TavixAddress(4, 3, 0) << 1 << int(QDialog::Rejected);
}

void TestConnectDialog::cancel()
{
    QFETCH(TavixAddress, start);
    QFETCH(int, type);
    QFETCH(int, result);
    TavixNetIo io(start.type, start.area, start.sub);
    ConnectDialog dialog(nullptr, type, &io);
    ModalDriver driver;
    // Area 2 differs from the start area of each row, so an unchanged address afterwards shows
    // that Cancel discards the choice.
    driver.step(choose(2, 0, QStringLiteral("Cancel")));
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(io.ownAddress(), start);
}

// Escape rejects even a station that has its address (only Cancel keeps it).
void TestConnectDialog::escapeRejects()
{
    // (1,1,0) fits type 1, the case in which Cancel returns Accepted. Rejected therefore tells
    // Escape, and closing the window below, apart from that button.
    TavixNetIo io(1, 1, 0);
    ConnectDialog dialog(nullptr, 1, &io);
    ModalDriver driver;
    ModalDriver::Step escape;
    escape.action = [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); };
    driver.step(escape);
    QCOMPARE(dialog.exec(), int(QDialog::Rejected));
    ConnectDialog closed(nullptr, 1, &io);
    ModalDriver::Step close;
    close.action = [](QWidget *w) { w->close(); };
    driver.step(close);
    QCOMPARE(closed.exec(), int(QDialog::Rejected));
    QCOMPARE(io.ownAddress(), TavixAddress(1, 1, 0));
}

void TestConnectDialog::codeNumbers_data()
{
    // The chosen number does not land in the same place for each type: 3 becomes the area of a
    // terminal, (5,3,0), but the last part of the address for training times, (7,0,3). Only the
    // jury row fills both.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("area");
    QTest::addColumn<int>("jury");
    QTest::addColumn<TavixAddress>("address");
    QTest::newRow("terminal code 3") << 5 << 3 << 0 << TavixAddress(5, 3, 0);
    QTest::newRow("training times code 3") << 7 << 3 << 0 << TavixAddress(7, 0, 3);
    QTest::newRow("display area 2") << 4 << 2 << 0 << TavixAddress(4, 2, 0);
    QTest::newRow("jury 3 of area 2") << 2 << 2 << 3 << TavixAddress(2, 2, 3);
}

void TestConnectDialog::codeNumbers()
{
    QFETCH(int, type);
    QFETCH(int, area);
    QFETCH(int, jury);
    QFETCH(TavixAddress, address);
    TavixNetIo io;
    ConnectDialog dialog(nullptr, type, &io);
    ModalDriver driver;
    driver.step(choose(area, jury, QStringLiteral("Ok")));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(io.ownAddress(), address);
}

// Another computer is already the chief of area 2: the dialog stays open.
void TestConnectDialog::addressTakenElsewhere()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io;
    // 0x12 holds type 1 in the high four bits and area 2 in the low four, which is the address
    // (1,2,0) awaited next. Without that wait "Ok" could be pressed while area 2 still looks free.
    QVERIFY(peer.sendPong(0x12, 0, "other-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(1, 2, 0)));
    QSignalSpy warnings(&io, &TavixNetIo::Warning);
    ConnectDialog dialog(nullptr, 1, &io);
    ModalDriver driver;
    bool stillOpen = false;
    driver.step(choose(2, 0, QStringLiteral("Ok")));
    ModalDriver::Step look;
    // Runs after the first "Ok" was refused. It notes that the same dialog is still on screen,
    // then moves to the free area 3 so that the second "Ok" can end exec().
    look.action = [&](QWidget *w) {
        stillOpen = w == &dialog && w->isVisible();
        dialog.areaChoice()->setCurrentText(QStringLiteral("3"));
    };
    look.button = QStringLiteral("Ok");
    driver.step(look);
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QVERIFY(stillOpen);
    QCOMPARE(warnings.count(), 1);
    QCOMPARE(io.ownAddress(), TavixAddress(1, 3, 0));
}

// A trainer on the network shows the pupil switch; every join or leave
// turns it off; the trainer's leaving hides it.
void TestConnectDialog::pupilButtonFollowsTrainer()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    TavixNetIo io;
    ConnectDialog dialog(nullptr, 2, &io);
    // show() instead of exec() returns at once, so the test can send datagrams while the dialog is
    // open. It is also what lets isVisible() become true for the switch.
    dialog.show();
    QToolButton *pupil = dialog.pupilSwitch();
    QVERIFY(pupil->isHidden());
    LogCapture log;
    QVERIFY(peer.sendPong(0x60, 0, "trainer-pc"));
    QTRY_VERIFY(pupil->isVisible());
    QVERIFY(!pupil->isChecked());
    QVERIFY(log.contains(
        QStringLiteral(">>>>>>>>>>>> found app: Ausbilder Fl=0 @ 'trainer-pc'<<<<<<<<<<<<<<<<<<<<<")));
    // Turned on again before each join or leave, since finding it off afterwards would otherwise
    // prove nothing. 0x41 is type 4 in area 1, so even a display resets the switch without hiding
    // it.
    pupil->setChecked(true);
    QVERIFY(peer.sendPong(0x41, 0, "display-pc"));
    QTRY_VERIFY(!pupil->isChecked());
    QVERIFY(pupil->isVisible());
    pupil->setChecked(true);
    QVERIFY(peer.sendShutdown(0x41, 0, "display-pc"));
    QTRY_VERIFY(!pupil->isChecked());
    QVERIFY(peer.sendShutdown(0x60, 0, "trainer-pc"));
    QTRY_VERIFY(pupil->isHidden());
    dialog.reject();
}

// Pupil mode on and OK: the name is asked until one is given (an empty answer
// and a cancelled box ask again), then one jury-names message goes to the trainer.
void TestConnectDialog::pupilModeSendsName()
{
    FakePeer trainer;
    QVERIFY(trainer.openLoopback());
    // Plays the trainer's side: a DATA packet for 0x60 is acknowledged under its own sequence
    // number, which lets the sender's queue run empty.
    connect(&trainer, &FakePeer::received, this, [&](const PeerDatagram &d) {
        if (d.kind() == DATA && d.dstAddr() == 0x60 && fromOwnHost(d))
            trainer.sendAck(d.seq(), 0x60, 0, d.srcAddr(), d.srcSub(), "trainer-pc");
        if (d.kind() == PING && fromOwnHost(d)) // a station answers every PING
            trainer.sendPong(0x60, 0, "trainer-pc");
    });
    TavixNetIo io;
    QVERIFY(trainer.sendPong(0x60, 0, "trainer-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(6, 0, 0)));
    ConnectDialog dialog(nullptr, 2, &io);
    QVERIFY(!dialog.pupilSwitch()->isHidden());
    ModalDriver driver;
    // The steps follow the order of the windows: connect dialog, empty name, cancelled box, real
    // name. The fallback answers any further box, so that a surplus question ends in a failed
    // count of 4 and not in a test that hangs.
    driver.step(choose(1, 2, QStringLiteral("Ok"), true));
    driver.step(typeName(QString()));
    driver.press(QStringLiteral("Cancel"));
    driver.step(typeName(QStringLiteral("Erika Muster")));
    driver.setFallback([](const ModalDriver::Seen &) { return typeName(QStringLiteral("unexpected")); });
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(io.ownAddress(), TavixAddress(2, 1, 2));
    QVERIFY(io.isPupilMode());
    QCOMPARE(driver.seen().size(), 4);
    for (int i = 1; i < 4; ++i) {
        QCOMPARE(driver.seen().at(i).title, QStringLiteral("Kampfrichter Name"));
        QCOMPARE(driver.seen().at(i).text, QStringLiteral("Bitte geben Sie ihren Namen ein."));
    }
    // This wait ends with the first message, too early to rule out a second one. After the queue
    // has emptied, the map is built again and must still hold a single entry.
    QTRY_COMPARE(juryNames(trainer).size(), 1);
    QTRY_COMPARE(io.queuedPackets(), 0); // acknowledged: nothing more will come
    const auto sent = juryNames(trainer);
    QCOMPARE(sent.size(), 1);
    const PeerDatagram d = [&] {
        PeerDatagram x;
        x.bytes = sent.first();
        return x;
    }();
    QCOMPARE(int(d.dstAddr()), 0x60);
    QCOMPARE(int(d.dstSub()), 0);
    // Behind the 4 header bytes come three fields of 32 bytes, 3 * 32 = 96, all with the same
    // name. A QByteArray built from a bare pointer ends at the first zero byte, so the 12
    // characters compare without whatever fills the rest of the field.
    const QByteArray body = d.payload().mid(4);
    QCOMPARE(body.size(), 96);
    for (int field = 0; field < 3; ++field)
        QCOMPARE(QByteArray(body.constData() + 32 * field), QByteArray("Erika Muster"));
}

// OK with the switch off on a jury station switches pupil mode off and asks nothing.
void TestConnectDialog::pupilModeOff()
{
    FakePeer peer;
    QVERIFY(peer.openLoopback());
    // Pupil mode is on and a trainer is present before OK, so the end of the mode comes from the
    // switch being off and not from a missing trainer.
    TavixNetIo io(2, 1, 1);
    io.setPupilMode(true);
    QVERIFY(io.isPupilMode());
    QVERIFY(peer.sendPong(0x60, 0, "trainer-pc"));
    QTRY_VERIFY(io.isAppPresent(TavixAddress(6, 0, 0)));
    ConnectDialog dialog(nullptr, 2, &io);
    ModalDriver driver;
    driver.step(choose(1, 3, QStringLiteral("Ok")));
    QCOMPARE(dialog.exec(), int(QDialog::Accepted));
    QCOMPARE(io.ownAddress(), TavixAddress(2, 1, 3));
    QVERIFY(!io.isPupilMode());
    QCOMPARE(driver.seen().size(), 1); // the connect dialog only
    QCOMPARE(juryNames(peer).size(), 0);
}

// The moc include after this line is needed because the Q_OBJECT class is defined in a source file
// and not in a header; without it the meta-object code would be missing at link time.
TAVIX_TEST_MAIN(TestConnectDialog)
#include "tst_connectdialog.moc"
