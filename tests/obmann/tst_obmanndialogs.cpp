/*
 * Checks two dialogs through their widgets, getters and signals. For the synchronisation tests
 * initTestCase builds five pairs of transport and protocol, four chiefs and one display, and waits
 * until chief 1 sees the others; the tests share these pairs until cleanupTestCase takes them
 * down. A sync dialog is attached to the protocol of chief 1: one test lets the others send to it
 * and reads its label colours, the other clicks its buttons and counts what reaches the other
 * chiefs. The workflow options test uses none of the transports.
 */
#include "modaldriver.h"
#include "nettestenv.h"
#include "obmannsyncdialog.h"
#include "obmannworkflowdialog.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "testenv.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>
#include <memory>

// The chief judge's workflow options dialog and the start synchronisation
// dialog of the riding areas, the latter over real transports in the private
// loopback namespace.
class TestObmannDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void workflowOptions_data();
    void workflowOptions();
    void syncColoursBySender();
    void syncButtons();

private:
    static QString colourOf(ObmannSyncDialog &dialog, int area);
    // Each protocol is built on the raw pointer of its transport, so the transport has to outlive
    // it. Declaring the transports first gives that order on destruction too, since members are
    // destroyed in reverse.
    std::unique_ptr<TavixNetIo> ownIo, chief2Io, chief3Io, chief4Io, display2Io;
    std::unique_ptr<TavixProtocol> own, chief2, chief3, chief4, display2;
};

void TestObmannDialogs::initTestCase()
{
    QString why;
    // Comes before the first transport is created, so that nothing is sent when the isolation
    // check fails; why then carries the reason into the test message.
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // Signal spies store arguments as QVariant, which needs the type registered before a spy is
    // built. syncButtons reads a sender address back that way.
    qRegisterMetaType<TavixAddress>();
    ownIo = std::make_unique<TavixNetIo>(AppChief, 1, 0);
    chief2Io = std::make_unique<TavixNetIo>(AppChief, 2, 0);
    chief3Io = std::make_unique<TavixNetIo>(AppChief, 3, 0);
    chief4Io = std::make_unique<TavixNetIo>(AppChief, 4, 0);
    display2Io = std::make_unique<TavixNetIo>(AppAnzeige, 2, 0);
    own = std::make_unique<TavixProtocol>(ownIo.get());
    chief2 = std::make_unique<TavixProtocol>(chief2Io.get());
    chief3 = std::make_unique<TavixProtocol>(chief3Io.get());
    chief4 = std::make_unique<TavixProtocol>(chief4Io.get());
    display2 = std::make_unique<TavixProtocol>(display2Io.get());
    QTRY_VERIFY_WITH_TIMEOUT(ownIo->isAppPresent(TavixAddress(AppChief, 2, 0))
                                 && ownIo->isAppPresent(TavixAddress(AppChief, 3, 0))
                                 && ownIo->isAppPresent(TavixAddress(AppChief, 4, 0))
                                 && ownIo->isAppPresent(TavixAddress(AppAnzeige, 2, 0))
                                 && chief2Io->isAppPresent(TavixAddress(AppChief, 1, 0))
                                 && chief4Io->isAppPresent(TavixAddress(AppChief, 1, 0))
                                 && display2Io->isAppPresent(TavixAddress(AppChief, 1, 0)),
                             15000);
}

// Releases all protocols before the transports they point to. A reset on an empty pointer does
// nothing, so a setup that stopped early is no problem here.
void TestObmannDialogs::cleanupTestCase()
{
    own.reset();
    chief2.reset();
    chief3.reset();
    chief4.reset();
    display2.reset();
    ownIo.reset();
    chief2Io.reset();
    chief3Io.reset();
    chief4Io.reset();
    display2Io.reset();
}

// Finds the label by object name, e.g. area2, and asks for its own background role, as a widget
// need not paint with the default one. A missing label gives an empty string, which fails against
// any expected colour such as #ffffff.
QString TestObmannDialogs::colourOf(ObmannSyncDialog &dialog, int area)
{
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("area%1").arg(area));
    return label ? label->palette().color(label->backgroundRole()).name() : QString();
}

// The second row inverts all three options, so a setter that ignored its argument could pass one
// row at most.
void TestObmannDialogs::workflowOptions_data()
{
    QTest::addColumn<bool>("remind");
    QTest::addColumn<bool>("sync");
    QTest::addColumn<bool>("licences");
    QTest::newRow("defaults") << true << false << true;
    QTest::newRow("inverted") << false << true << false;
}

void TestObmannDialogs::workflowOptions()
{
    QFETCH(bool, remind);
    QFETCH(bool, sync);
    QFETCH(bool, licences);
    ObmannWorkflowDialog dialog(nullptr);
    dialog.setRemindJudgeNames(remind);
    dialog.setSyncAreas(sync);
    dialog.setLicencesAtChief(licences);
    QCOMPARE(dialog.remindJudgeNames(), remind);
    QCOMPARE(dialog.syncAreas(), sync);
    QCOMPARE(dialog.licencesAtChief(), licences);

    // The boxes stand in the order of their texts, and each box follows the
    // user's click; the one button accepts.
    const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
    // Has to hold before at(1) below, which must not be called with an index out of range.
    QCOMPARE(boxes.size(), 3);
    QStringList texts;
    for (QLabel *label : dialog.findChildren<QLabel *>())
        texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Es gibt <b>mehrere Fahrflächen</b> und Sie wollen die Starts "
                                          "<b>synchronisieren</b>.")));
    QVERIFY(texts.contains(QStringLiteral("Die <b>Lizenzen</b> werden <b>beim Obmann</b> zur Kontrolle abgegeben.")));
    QVERIFY(texts.contains(QStringLiteral("Sie arbeiten mit <b>verschiedenen Kampfrichtern</b> und wollen <br>zu "
                                          "<b>Disziplinwechsel</b> an die Eingabe der Namen <b>erinnert werden.</b>")));
    // Index 1 is the synchronisation box. The click flips what the row has set: false becomes true
    // for the defaults, true becomes false for the inverted row.
    boxes.at(1)->click();
    QCOMPARE(dialog.syncAreas(), !sync);
    auto *ok = dialog.findChild<QPushButton *>();
    QVERIFY(ok);
    QCOMPARE(ok->text(), QStringLiteral("Ok"));
    ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestObmannDialogs::syncColoursBySender()
{
    ObmannSyncDialog dialog(nullptr, own.get());
    for (int area = 1; area <= 3; ++area)
        QCOMPARE(colourOf(dialog, area), QStringLiteral("#ffffff"));

    const TavixAddress ownChief(AppChief, 1, 0);
    // Both spies are connected after the dialog was built. Qt calls directly connected slots in
    // the order of connection, so what the dialog connected in its constructor has run by the time
    // a spy counts, and the colours can be compared at once.
    QSignalSpy ready(own.get(), &TavixProtocol::ReadyReceived);
    QSignalSpy light(own.get(), &TavixProtocol::AmpelReceived);

    // A chief of area 4 and a display of area 2 colour nothing.
    chief4->sendReady(&ownChief);
    QVERIFY(ready.wait(5000));
    display2->sendAmpel(true, &ownChief);
    QVERIFY(light.wait(5000));
    display2->sendReady(&ownChief);
    // Counts add up over the whole test: the chief of area 4 gave the first ready message, this
    // display the second, and chief 2 below gives the third.
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, 5000);
    for (int area = 1; area <= 3; ++area)
        QCOMPARE(colourOf(dialog, area), QStringLiteral("#ffffff"));

    // The chief of area 2 turns its label yellow, then red; area 3 goes green.
    chief2->sendReady(&ownChief);
    QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 3, 5000);
    QCOMPARE(colourOf(dialog, 2), QColor("yellow").name());
    chief2->sendAmpel(true, &ownChief);
    QTRY_COMPARE_WITH_TIMEOUT(light.count(), 2, 5000);
    QCOMPARE(colourOf(dialog, 2), QStringLiteral("#ff4040"));

    // Closed, the dialog goes on listening; reopened it shows the last state.
    ModalDriver driver;
    // Arranged ahead because exec() blocks until the dialog is closed; the second exec() below
    // needs its own press.
    driver.press(QStringLiteral("Close"));
    // A zero timer fires only when events are processed, here inside exec(), so the colour is read
    // during the modal run.
    QTimer::singleShot(0, this, [&] {
        QCOMPARE(colourOf(dialog, 2), QStringLiteral("#ff4040"));
    });
    dialog.exec();
    chief3->sendAmpel(false, &ownChief);
    // Waits for the message while the dialog is closed, so the green label seen later cannot stem
    // from something received after reopening.
    QTRY_COMPARE_WITH_TIMEOUT(light.count(), 3, 5000);
    driver.press(QStringLiteral("Close"));
    dialog.exec();
    QCOMPARE(colourOf(dialog, 2), QStringLiteral("#ff4040"));
    QCOMPARE(colourOf(dialog, 3), QStringLiteral("#00e900"));
    QCOMPARE(colourOf(dialog, 1), QStringLiteral("#ffffff"));
}

void TestObmannDialogs::syncButtons()
{
    ObmannSyncDialog dialog(nullptr, own.get());
    QSignalSpy red(&dialog, &ObmannSyncDialog::AmpelRot);
    QSignalSpy green(&dialog, &ObmannSyncDialog::AmpelGruen);
    dialog.findChild<QToolButton *>(QStringLiteral("ampelRot"))->click();
    QCOMPARE(red.count(), 1);
    QCOMPARE(green.count(), 0);
    dialog.findChild<QToolButton *>(QStringLiteral("ampelGruen"))->click();
    QCOMPARE(green.count(), 1);
    QCOMPARE(red.count(), 1);

    // "Bereit" announces this area to the chiefs of areas 1 to 3, not to 4.
    QSignalSpy at2(chief2.get(), &TavixProtocol::ReadyReceived);
    QSignalSpy at3(chief3.get(), &TavixProtocol::ReadyReceived);
    QSignalSpy at4(chief4.get(), &TavixProtocol::ReadyReceived);
    QPushButton *readyButton = nullptr;
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == QStringLiteral("Bereit"))
            readyButton = b;
    QVERIFY(readyButton);
    readyButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(at2.count() == 1 && at3.count() == 1, 5000);
    QCOMPARE(at2.first().at(0).value<TavixAddress>(), TavixAddress(AppChief, 1, 0));
    // Everything sent has been acknowledged; area 4 heard nothing.
    QTRY_COMPARE_WITH_TIMEOUT(ownIo->queuedPackets(), 0, 5000);
    // Zero proves something only after the wait above: checked right after the click, it could
    // just mean that a packet was still under way.
    QCOMPARE(at4.count(), 0);
}

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included here, after
// the definition.
TAVIX_TEST_MAIN(TestObmannDialogs)
#include "tst_obmanndialogs.moc"
