/*
 * Tests a stopwatch widget against a fake time source, so that minutes of running pass without
 * waiting. The fixture installs a millisecond counter as the monotonic clock and a recording sink
 * in place of real sound. run() moves the counter and calls updateTime() as the clock's timer
 * would, after which the tests compare time, display text, signals and recorded sounds. Counter
 * and sink are shared by all tests: the sink is emptied before each one, while the counter just
 * runs on. The set-up dialog tests also connect a temporary settings database and disconnect it
 * before it is destroyed.
 */
#include "clocksoundsink.h"
#include "labelbutton.h"
#include "modaldriver.h"
#include "monotonicclock.h"
#include "quondb.h"
#include "quonprops.h"
#include "tavixclock.h"
#include "tavixclockconfig.h"
#include "testenv.h"

#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>

namespace {

// Notes which sounds were asked for and plays nothing, so the sound files need not exist and the
// paths can be compared in order.
class RecordingSink : public ClockSoundSink
{
public:
    QStringList played;
    int beeps = 0;
    void play(const QString &file) override { played << file; }
    void beep() override { ++beeps; }
};

// Smallest database that can hold settings. setup() calls setMagic() when magic() gives -1, as on
// a new file, and its number must match the expected one stored by the constructor.
class SettingsDB : public QuonDB
{
public:
    SettingsDB() { m_expectedMagic = 940829; }
    bool setup() override { return magic() != -1 || setMagic(940829); }
};

} // namespace

class TstTavixClock : public QObject
{
    Q_OBJECT

private:
    // Fake time in milliseconds. It is not reset between tests, so a clock has to measure from its
    // own start and not from a fixed value.
    qint64 m_now = 1000000;
    RecordingSink m_sink;
    QTemporaryDir m_dir;

    // Steps the fake clock in half seconds, updating like the 500 ms timer.
    void run(TavixClock &clock, int seconds)
    {
        // Two steps of 500 ms make one second. Time moves on even after the clock has stopped
        // itself, but updateTime() is then no longer called.
        for (int i = 0; i < seconds * 2; ++i) {
            m_now += 500;
            if (clock.isRunning())
                clock.updateTime();
        }
    }

private slots:
    void initTestCase()
    {
        // The lambda reads m_now at each call, so raising the counter is enough to let time pass
        // for the clocks.
        MonotonicClock::setSource([this] { return m_now; });
        ClockSoundSink::setInstance(&m_sink);
        QDir::setCurrent(m_dir.path());
    }
    void init()
    {
        m_sink.played.clear();
        m_sink.beeps = 0;
    }

    void maxTimeInMinutesOrSeconds()
    {
        TavixClock clock(nullptr, true, 0);
        // Small values are minutes and larger ones seconds: 5 gives 5 * 60 = 300 and 59 gives 59 *
        // 60 = 3540, while 90 stays 90.
        clock.setMaxTime(5);
        QCOMPARE(clock.maximumTime(), 300u);
        clock.setMaxTime(90);
        QCOMPARE(clock.maximumTime(), 90u);
        clock.setMaxTime(59);
        QCOMPARE(clock.maximumTime(), 3540u);
    }

    void countingUpWithRecordedSounds()
    {
        TavixClock clock(nullptr, true, 0);
        // A widget clock switches itself to counting down once events are processed, so tests that
        // count up set the direction explicitly.
        clock.setCountDown(false);
        clock.setMaxTime(300);
        // sound on, recorded sounds
        clock.config();
        clock.configDialog()->soundToggled(true);
        clock.configDialog()->setMode(1);
        clock.configDialog()->close();
        QSignalSpy minutes(&clock, &TavixClock::minute);
        QSignalSpy achtung(&clock, &TavixClock::Achtung);
        QSignalSpy stopped(&clock, &TavixClock::stopped);
        clock.start();
        // The Achtung signal comes 15 seconds before the maximum: 300 - 15 = 285, so nothing may
        // have been sent at 284.
        run(clock, 284);
        QCOMPARE(achtung.count(), 0);
        run(clock, 1);
        QCOMPARE(achtung.count(), 1);
        // 285 seconds are 4:45. At this tick the colon is blanked, so removing the spaces leaves
        // "445".
        QCOMPARE(clock.displayText().remove(QLatin1Char(' ')), QStringLiteral("445"));
        run(clock, 15);
        // Reaching the maximum does not stop the clock. It stops on passing it, at 301 seconds,
        // and seconds() keeps that value.
        QVERIFY(clock.isRunning());
        QCOMPARE(stopped.count(), 0);
        run(clock, 1);
        QVERIFY(!clock.isRunning());
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(clock.seconds(), 301);
        // One sound per full minute, at 60, 120, 180, 240 and 300 seconds, named by the minutes
        // elapsed. The Achtung signal adds no entry to the list.
        QStringList expected;
        for (int n = 1; n <= 5; ++n)
            expected << QDir::currentPath() + QStringLiteral("/WAVE/%1.wav").arg(n);
        QCOMPARE(m_sink.played, expected);
        QCOMPARE(minutes.count(), 5);
        for (int n = 0; n < 5; ++n)
            QCOMPARE(minutes.at(n).first().toInt(), n + 1);
    }

    void countingDown()
    {
        TavixClock clock(nullptr, true, 0);
        clock.setMaxTime(300);
        clock.setCountDown(true);
        QCOMPARE(clock.displayText(), QStringLiteral("5:00"));
        clock.config();
        clock.configDialog()->soundToggled(true);
        clock.configDialog()->setMode(1);
        clock.configDialog()->close();
        QSignalSpy achtung(&clock, &TavixClock::Achtung);
        clock.start();
        run(clock, 285);
        // The warning depends on the time left, so it comes at 285 elapsed seconds in this
        // direction too, with 0:15 on the display.
        QCOMPARE(achtung.count(), 1);
        QCOMPARE(clock.displayText().remove(QLatin1Char(' ')), QStringLiteral("015"));
        // 285 + 16 = 301 seconds, one past the maximum. The display stays at 0:00 and does not go
        // below zero.
        run(clock, 16);
        QVERIFY(!clock.isRunning());
        QCOMPARE(clock.displayText(), QStringLiteral("0:00"));
        // Counting down, the file is named by the minutes left: 4.wav after the first minute and
        // 0.wav at 300 seconds. The start at 5:00 plays nothing.
        QStringList expected;
        for (int n = 4; n >= 0; --n)
            expected << QDir::currentPath() + QStringLiteral("/WAVE/%1.wav").arg(n);
        QCOMPARE(m_sink.played, expected);
    }

    void toneOffStillBeepsAtMaximum()
    {
        TavixClock clock(nullptr, true, 0);
        clock.setCountDown(false);
        clock.config();
        clock.configDialog()->soundToggled(false);
        clock.configDialog()->close();
        clock.setMaxTime(120);
        clock.start();
        // The clock stops itself just after 120 seconds, and the remaining steps only move the
        // fake time. The single beep shows that the full minute at 60 was silent.
        run(clock, 125);
        QCOMPARE(m_sink.beeps, 1);
        QVERIFY(m_sink.played.isEmpty());
    }

    void resetRules()
    {
        TavixClock clock(nullptr, true, 0);
        QSignalSpy reseted(&clock, &TavixClock::reseted);
        clock.start();
        run(clock, 10);
        // resetClock() leaves a running clock alone and sends no signal, whereas reset() below
        // stops it, sets it to zero and reports this once.
        clock.resetClock();
        QVERIFY(clock.isRunning());
        QCOMPARE(reseted.count(), 0);
        clock.reset();
        QVERIFY(!clock.isRunning());
        QCOMPARE(clock.seconds(), 0);
        QCOMPARE(reseted.count(), 1);
    }

    // A stop reads the time at the moment of the stop, not at the last tick,
    // and "Weiter" continues from there.
    void stopReadsTimeOfStop()
    {
        TavixClock clock(nullptr, true, 0);
        clock.setCountDown(false);
        QSignalSpy started(&clock, &TavixClock::started);
        QSignalSpy stopped(&clock, &TavixClock::stopped);
        clock.start();
        run(clock, 2); // last tick at 2.0 s
        m_now += 900;
        // The last tick saw 2000 ms, but the stop itself reads 2900 ms, which is rounded to 3
        // seconds.
        clock.startStop();
        QVERIFY(!clock.isRunning());
        QCOMPARE(stopped.count(), 1);
        QCOMPARE(clock.seconds(), 3);
        QCOMPARE(clock.displayText(), QStringLiteral("0:03"));
        QCOMPARE(clock.startStopButton()->text(), QStringLiteral("Weiter"));

        m_now += 5000; // standing still
        clock.startStop();
        QVERIFY(clock.isRunning());
        // The started signal carries the seconds the clock resumes from. The 5000 ms spent
        // standing still must not be counted.
        QCOMPARE(started.last().first().toInt(), 3);
        QCOMPARE(clock.seconds(), 3);
        run(clock, 1);
        QCOMPARE(clock.seconds(), 4);
    }

    // A stop that finds the time past the maximum stops once: the operator's
    // stop, not a second one of its own.
    void stopPastMaximumStopsOnce()
    {
        TavixClock clock(nullptr, true, 0);
        clock.setCountDown(false);
        clock.setMaxTime(120);
        QSignalSpy stopped(&clock, &TavixClock::stopped);
        clock.start();
        // At exactly 120 seconds the clock is still running. The 900 ms added next make 120.9,
        // rounded to 121 and so past the maximum, at the very moment of the stop.
        run(clock, 120);
        QVERIFY(clock.isRunning());
        m_now += 900;
        clock.startStop();
        QVERIFY(!clock.isRunning());
        QCOMPARE(clock.seconds(), 121);
        QCOMPARE(stopped.count(), 1);
    }

    void passiveClockIsSilent()
    {
        // The second constructor argument is false here. Such a clock runs like the others but
        // sends no reseted signal and makes no sound, even when run past its maximum.
        TavixClock clock(nullptr, false, 0);
        QSignalSpy reseted(&clock, &TavixClock::reseted);
        clock.setCountDown(false);
        clock.setMaxTime(120);
        clock.start();
        run(clock, 130);
        clock.reset();
        QCOMPARE(reseted.count(), 0);
        QCOMPARE(m_sink.beeps, 0);
        QVERIFY(m_sink.played.isEmpty());
    }

    void labelClockCountsUp()
    {
        QLabel label;
        TavixClock clock(&label);
        QTest::qWait(150); // a label clock never switches to count-down
        QVERIFY(!clock.isCountingDown());
        clock.start();
        run(clock, 65);
        // While the clock runs the colon may be shown or blanked, so both forms are stripped: 65
        // seconds give "105". After stop() the text has its colon again.
        QCOMPARE(label.text().remove(QLatin1Char(' ')).remove(QLatin1Char(':')), QStringLiteral("105"));
        clock.stop();
        QCOMPARE(label.text(), QStringLiteral("1:05"));
    }

    void widgetClockCountsDownAfterConstruction()
    {
        TavixClock clock(nullptr, true, 0);
        QVERIFY(!clock.isCountingDown());
        // The constructor leaves the switch to counting down for later, so it needs the event
        // loop, which QTRY_VERIFY keeps running while it waits.
        QTRY_VERIFY(clock.isCountingDown());
        QCOMPARE(clock.resetButton()->text(), QStringLiteral("5:00"));
    }

    void setupDialogOfCompactClock()
    {
        QTemporaryDir dir;
        SettingsDB db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("props.ldb")), false));
        // QuonProps is a shared instance and db is local to this test, so the pointer is set back
        // to null at the end, before db is destroyed.
        QuonProps::instance()->setDB(&db);

        // The third argument 1 gives the compact clock, whose set-up dialog has no tone box. The
        // tests that pass 0 get the full controls.
        TavixClock clock(nullptr, true, 1);
        clock.setCountDown(false);
        clock.show();
        QVERIFY(QTest::qWaitForWindowExposed(&clock));
        QSignalSpy started(&clock, &TavixClock::started);
        // A double click only presses (starts).
        QTest::mouseDClick(clock.timeButton(), Qt::LeftButton);
        QVERIFY(clock.configDialog() == nullptr);
        clock.stop();
        // A context-menu request opens the set-up.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2));
        QApplication::sendEvent(clock.timeButton(), &menu);
        QVERIFY(clock.configDialog() != nullptr);
        QTRY_VERIFY(clock.configDialog()->isVisible());
        QCOMPARE(clock.configDialog()->windowTitle(), QStringLiteral("Tavix Qt - ClockSetup"));
        QCOMPARE(clock.configDialog()->timeEdit()->maximumTime(), QTime(0, 5, 0));
        QVERIFY(clock.configDialog()->toneBox() == nullptr); // no full controls

        clock.configDialog()->timeEdit()->setTime(QTime(0, 2, 30));
        // Sets the clock without starting it: 2 * 60 + 30 = 150 seconds.
        clock.configDialog()->setClock();
        QVERIFY(!clock.isRunning());
        QCOMPARE(clock.seconds(), 150);
        QCOMPARE(clock.displayText(), QStringLiteral("2:30"));

        clock.configDialog()->soundButton()->setChecked(true);
        // Read back with 0 as the default, so a setting that was not written would fail the check.
        QCOMPARE(QuonProps::instance()->getInt(QStringLiteral("ClockSoundOn"), 0), 1);
        QuonProps::instance()->setDB(nullptr);
    }

    void setupDialogWritesModeSetting()
    {
        QTemporaryDir dir;
        SettingsDB db;
        QVERIFY(db.open(dir.filePath(QStringLiteral("props.ldb")), false));
        QuonProps::instance()->setDB(&db);
        TavixClock clock(nullptr, true, 0);
        clock.config();
        TavixClockConfig *dlg = clock.configDialog();
        QVERIFY(dlg->toneBox() != nullptr);
        QVERIFY(!dlg->toneBox()->isEnabled()); // tone off: the box waits
        dlg->soundButton()->setChecked(true);
        QVERIFY(dlg->toneBox()->isEnabled());
        const QList<QRadioButton *> radios = dlg->toneBox()->findChildren<QRadioButton *>();
        QCOMPARE(radios.size(), 2);
        // The button is found by its label, so the test does not depend on the order in which
        // findChildren() returns the two.
        for (QRadioButton *r : radios)
            if (r->text() == QLatin1String(".wav"))
                r->click();
        QVERIFY(clock.useWav());
        QCOMPARE(QuonProps::instance()->getInt(QStringLiteral("ClockUseWav"), 0), 1);
        dlg->soundToggled(false);
        QVERIFY(!dlg->toneBox()->isEnabled());
        // The default is 5 this time, which tells a stored 0 apart from an entry that does not
        // exist.
        QCOMPARE(QuonProps::instance()->getInt(QStringLiteral("ClockSoundOn"), 5), 0);
        QuonProps::instance()->setDB(nullptr);
    }
};

TAVIX_TEST_MAIN(TstTavixClock)
#include "tst_tavixclock.moc"
