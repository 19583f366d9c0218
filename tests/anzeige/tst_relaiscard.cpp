/*
 * Drives RelaisCard against emulated serial ports and checks the frames it sends, its log lines
 * and its messages. A test creates its emulators, stores their paths in the settings, sets the
 * card's timings and calls setup(), which probes the ports in list order. A frame has four bytes,
 * the last being the XOR of the first three: 3, 0 and 0xFF give 0xFC. Emulators are declared
 * before the card, so they still exist when its destructor sends. The port list in the settings is
 * the one state that could pass from test to test.
 */
#include "relaiscard.h"

#include "devicetestutil.h"

#include "logcapture.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {



// A count reply starts with the same byte as the probe and carries the number of cards in its
// second byte. In a relay command, which starts with 3, the second byte is the card's number from
// 0 and the third is a mask with one bit per relay.
const QByteArray probe = bytes({1, 0, 0, 1});
const QByteArray oneCard = bytes({1, 1, 0, 0});
const QByteArray allOn = bytes({3, 0, 0xFF, 0xFC});
const QByteArray allOff = bytes({3, 0, 0, 3});

// The order of the list is the order of the scan. The tests call this before they create the card.
void usePorts(const QStringList &ports)
{
    QSettings().setValue("RelaisCard/Ports", ports);
}

// Waits until the monotonic clock, which the timers count in, stands between
// from and to milliseconds into a second. Started there, a coarse timer of a
// whole number of seconds, or of one second, would be rounded down to an
// earlier boundary and end early.
bool waitInSecond(int from, int to)
{
    // Bounds the search to three seconds, so that a missed window ends in false and a failed test
    // rather than a hang.
    QElapsedTimer waited;
    waited.start();
    while (!waited.hasExpired(3000)) {
        const qint64 in = monotonicMs() % 1000;
        if (in >= from && in < to)
            return true;
        // Steps of about a millisecond are fine enough to hit the narrowest window used, 25 ms
        // wide.
        QTest::qWait(1);
    }
    return false;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for the test of
// the same name, which then runs once per row.
class TestRelaisCard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QSettings without arguments finds its storage through these two names, so they must be
        // set before the first port list is written. They also keep that list apart from the
        // settings of other programs.
        QCoreApplication::setOrganizationName("Lumo_Tavix");
        QCoreApplication::setApplicationName("tst_relaiscard");
    }
    // Runs after every test and every data row. Settings outlive the process, so a list left
    // behind would point the next card at emulators that are gone.
    void cleanup() { QSettings().remove("RelaisCard/Ports"); }

    void defaults()
    {
        LogCapture log;
        RelaisCard card;
        QVERIFY(log.contains("using RelaisCard with QSerialPort()"));
        QCOMPARE(card.answerWaitMs(), 3000);
        QCOMPARE(card.allOnMs(), 10000);
        QCOMPARE(card.blinkMs(), 1000);
        QCOMPARE(card.cardCount(), 0);
        // Nothing to send to without a card.
        card.minute(3);
        card.Achtung();
        card.resetPort();
    }

    void scanFindsCardAndSwitchesAllOnThenOff()
    {
        CardEmulator emu(oneCard);
        usePorts({emu.path});
        ScriptedPrompter prompts;
        RelaisCard card;
        // The arguments are the answer wait, the all-on time and the blink period in milliseconds.
        // With 200 ms of all-on, the switch-off comes well within the five seconds QTRY_COMPARE
        // waits by default.
        card.setTimings(3000, 200, 1000);
        QVERIFY(card.setup());
        QCOMPARE(card.cardCount(), 1);
        QCOMPARE(prompts.texts(), QStringList{QString("1 cards found on '%1'").arg(emu.path)});
        QCOMPARE(prompts.requests().first().icon, int(PromptRequest::Information));
        QTRY_COMPARE(emu.frames.size(), 3);
        QCOMPARE(emu.frames.at(0), probe);
        QCOMPARE(emu.frames.at(1), allOn);
        QCOMPARE(emu.frames.at(2), allOff);
    }

    void silentPortThenCard()
    {
        CardEmulator silent;
        CardEmulator answering(oneCard);
        usePorts({silent.path, answering.path});
        ScriptedPrompter prompts;
        RelaisCard card;
        // The silent port has to use up its 300 ms before setup() moves on. Ten seconds of all-on
        // keep the switch-off from arriving as a third frame while two are expected.
        card.setTimings(300, 10000, 1000);
        QElapsedTimer clock;
        clock.start();
        QVERIFY(card.setup());
        QVERIFY(clock.elapsed() >= 300);
        QCOMPARE(prompts.texts(), QStringList({QString("no realiscard found at '%1'").arg(silent.path),
                                               QString("1 cards found on '%1'").arg(answering.path)}));
        QCOMPARE(prompts.requests().at(0).icon, int(PromptRequest::Information));
        // A port without a card gets the probe and no relay command.
        QTRY_COMPARE(silent.frames.size(), 1);
        QCOMPARE(silent.frames.first(), probe);
        QTRY_COMPARE(answering.frames.size(), 2);
        QCOMPARE(answering.frames.at(1), allOn);
    }

    void scanFailures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("icon");
        QTest::newRow("no port") << 0 << "keine serielle Schnittstelle gefunden"
                                 << int(PromptRequest::Critical);
        QTest::newRow("unopenable") << 1 << "unable to open device '%1', " << int(PromptRequest::Critical);
        QTest::newRow("silent") << 2 << "no realiscard found at '%1'" << int(PromptRequest::Information);
    }
    void scanFailures()
    {
        QFETCH(int, kind);
        QFETCH(QString, expected);
        QFETCH(int, icon);
        QTemporaryDir dir;
        CardEmulator silent;
        // The directory exists but nothing creates this file, so opening the port has to fail.
        const QString missing = dir.filePath("ttyMissing");
        if (kind == 0)
            usePorts({});
        else
            usePorts({kind == 1 ? missing : silent.path});
        ScriptedPrompter prompts;
        RelaisCard card;
        card.setTimings(100, 10000, 1000);
        QVERIFY(!card.setup());
        QCOMPARE(prompts.requests().size(), 1);
        // The text for an empty port list has no %1 to fill.
        if (kind != 0)
            expected = expected.arg(kind == 1 ? missing : silent.path);
        // Only the start is compared, because the message for a port that cannot be opened goes on
        // after the comma with an error text the table does not fix.
        QVERIFY2(prompts.texts().first().startsWith(expected), qPrintable(prompts.texts().first()));
        QCOMPARE(prompts.requests().first().icon, icon);
        QCOMPARE(card.cardCount(), 0);
    }

    void secondSetupFindsCardAgain()
    {
        CardEmulator emu(oneCard);
        usePorts({emu.path});
        ScriptedPrompter prompts;
        RelaisCard card;
        card.setTimings(3000, 100000, 1000);
        QVERIFY(card.setup());
        // A second scan starts afresh: the count stays 1 instead of growing to 2, while the probe
        // and the all-on command go out once more.
        QVERIFY(card.setup());
        QCOMPARE(card.cardCount(), 1);
        QCOMPARE(prompts.texts().size(), 2);
        QCOMPARE(prompts.texts().last(), QString("1 cards found on '%1'").arg(emu.path));
        QTRY_COMPARE(emu.count(probe), 2);
        QTRY_COMPARE(emu.count(allOn), 2);
    }

    // The all-on period after the scan and the blink period are never cut
    // short: the reset comes 10 s after the scan began at the earliest, the
    // blink's beats a second apart at the earliest.
    void periodsNotShort()
    {
        const QByteArray toggle = bytes({8, 0, 0x10, 0x18});
        CardEmulator emu(oneCard);
        usePorts({emu.path});
        ScriptedPrompter prompts;
        RelaisCard card;
        QVERIFY(waitInSecond(100, 300));
        // Taken before setup(), so the measured time includes the scan itself.
        const qint64 scanned = monotonicMs();
        QVERIFY(card.setup());
        QTRY_COMPARE_WITH_TIMEOUT(emu.frames.size(), 3, 15000);
        QCOMPARE(emu.frames.at(2), allOff);
        const qint64 allOnFor = emu.arrivals.at(2) - scanned;
        QVERIFY2(allOnFor >= 10000, qPrintable(QString::number(allOnFor)));

        QVERIFY(waitInSecond(520, 545));
        const qint64 attention = monotonicMs();
        card.Achtung();
        QTRY_COMPARE_WITH_TIMEOUT(emu.count(toggle), 3, 5000);
        // frames and arrivals share their indexes. The first beat is the toggle sent at once, so
        // the second must come at least 1000 ms and the third at least 2000 ms after the call.
        QList<qint64> beats;
        for (int i = 0; i < emu.frames.size(); ++i) {
            if (emu.frames.at(i) == toggle)
                beats << emu.arrivals.at(i) - attention;
        }
        for (int beat = 1; beat <= 2; ++beat)
            QVERIFY2(beats.at(beat) >= 1000 * beat,
                     qPrintable(QStringLiteral("beat %1 after %2 ms").arg(beat).arg(beats.at(beat))));
        card.resetPort();
    }

    void relayFrames_data()
    {
        QTest::addColumn<int>("call");
        QTest::addColumn<int>("arg");
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("start(150)") << 0 << 150 << bytes({3, 0, 7, 4});
        // minute(n) switches on bits 0 to n, so 0 gives 0x01 and 7 gives 0xFF. Values outside 0 to
        // 7 switch everything off.
        QTest::newRow("minute(0)") << 1 << 0 << bytes({3, 0, 1, 2});
        QTest::newRow("minute(7)") << 1 << 7 << bytes({3, 0, 0xFF, 0xFC});
        QTest::newRow("minute(8)") << 1 << 8 << bytes({3, 0, 0, 3});
        QTest::newRow("minute(-1)") << 1 << -1 << bytes({3, 0, 0, 3});
        QTest::newRow("resetPort") << 2 << 0 << bytes({3, 0, 0, 3});
    }
    void relayFrames()
    {
        QFETCH(int, call);
        QFETCH(int, arg);
        QFETCH(QByteArray, frame);
        CardEmulator emu(oneCard);
        usePorts({emu.path});
        ScriptedPrompter prompts;
        LogCapture log;
        RelaisCard card;
        card.setTimings(3000, 100000, 1000);
        QVERIFY(card.setup());
        // Both frames of the setup must be in before the call, or a late one could pass for its
        // result. The 100 s of all-on keep the timed switch-off out of the count.
        QTRY_COMPARE(emu.frames.size(), 2);
        if (call == 0)
            card.start(arg);
        else if (call == 1)
            card.minute(arg);
        else
            card.resetPort();
        QTRY_COMPARE(emu.frames.size(), 3);
        QCOMPARE(emu.frames.last(), frame);
        if (call == 0)
            QVERIFY(log.contains("RelaisCard::start (150)"));
    }

    void attentionBlinksUntilMinuteOrReset_data()
    {
        QTest::addColumn<bool>("byMinute");
        QTest::newRow("minute") << true;
        QTest::newRow("resetPort") << false;
    }
    void attentionBlinksUntilMinuteOrReset()
    {
        QFETCH(bool, byMinute);
        const QByteArray toggle = bytes({8, 0, 0x10, 0x18});
        CardEmulator emu(oneCard);
        usePorts({emu.path});
        ScriptedPrompter prompts;
        RelaisCard card;
        card.setTimings(3000, 100000, 1000);
        QVERIFY(card.setup());
        QTRY_COMPARE(emu.frames.size(), 2);
        card.Achtung();
        QVERIFY(card.isBlinking());
        QTRY_COMPARE(emu.count(toggle), 1);                    // at once
        QTRY_COMPARE_WITH_TIMEOUT(emu.count(toggle), 2, 5000); // the timer's next beat
        if (byMinute)
            card.minute(3);
        else
            card.resetPort();
        QVERIFY(!card.isBlinking());
        // minute(3) sets bits 0 to 3, which is 0x0F, and 3 XOR 0x0F gives the check byte 0x0C.
        const QByteArray last = byMinute ? bytes({3, 0, 0x0F, 0x0C}) : allOff;
        QTRY_COMPARE(emu.frames.last(), last);
    }

    void resynchronisesAndCountsCards()
    {
        // A stray byte, then a firmware reply of card 0: the stray byte is dropped.
        CardEmulator emu(bytes({0x55, 0xFE, 0x00, 0x07, 0xF9}));
        usePorts({emu.path});
        ScriptedPrompter prompts;
        LogCapture log;
        RelaisCard card;
        card.setTimings(3000, 100000, 1000);
        QVERIFY(card.setup());
        QCOMPARE(card.cardCount(), 1);
        // The first four bytes fail: 0x55 XOR 0xFE XOR 0x00 is 0xAB, but the fourth is 0x07. One
        // byte further on, 0xFE XOR 0x00 XOR 0x07 is 0xF9 and matches.
        QVERIFY(log.contains("recv (): 55 fe 00 07 CRC=ab"));
        QVERIFY(log.contains("recv (): fe 00 07 f9 CRC=f9"));
        QVERIFY(log.contains("card(0) firmware=7"));

        // A count reply of 2 raises the count; commands then go to both cards.
        emu.write(bytes({1, 2, 0, 3}));
        QTRY_COMPARE(card.cardCount(), 2);
        QVERIFY(log.contains("cardcount differ 2 != 1"));
        // So far there are the probe and one all-on command. start(150) then adds one frame per
        // card, numbered 0 and 1.
        QTRY_COMPARE(emu.frames.size(), 2);
        card.start(150);
        QTRY_COMPARE(emu.frames.size(), 4);
        QCOMPARE(emu.frames.at(2), bytes({3, 0, 7, 4}));
        QCOMPARE(emu.frames.at(3), bytes({3, 1, 7, 5}));
        // A smaller count is only logged.
        emu.write(bytes({1, 1, 0, 0}));
        // The log line shows that the reply has been read; without this wait the unchanged count
        // would prove nothing.
        QTRY_VERIFY(log.contains("cardcount differ 1 != 2"));
        QCOMPARE(card.cardCount(), 2);
    }

    void destructionSwitchesEveryRelayOff()
    {
        CardEmulator emu(bytes({1, 2, 0, 3}));
        usePorts({emu.path});
        ScriptedPrompter prompts;
        {
            // The inner block destroys the card while the emulator still listens.
            RelaisCard card;
            card.setTimings(3000, 100000, 1000);
            QVERIFY(card.setup());
            QCOMPARE(card.cardCount(), 2);
            card.minute(7);
        }
        // One probe, then all-on, minute(7) and all-off for two cards each: 1 + 2 + 2 + 2 = 7. The
        // last two, at 5 and 6, come from the destructor.
        QTRY_COMPARE(emu.frames.size(), 7);
        QCOMPARE(emu.frames.at(5), allOff);
        QCOMPARE(emu.frames.at(6), bytes({3, 1, 0, 2}));
    }
};

TAVIX_TEST_MAIN_CORE(TestRelaisCard)
#include "tst_relaiscard.moc"
