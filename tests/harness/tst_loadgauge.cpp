#include <QtTest>

#include <cstdio>
#include <cstdlib>

#include "busycore.h"
#include "busyprocesses.h"
#include "loadgauge.h"
#include "testenv.h"

#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Keeps this thread at work until it has used the given processor time.
void work(int cpuMs)
{
    timespec start{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    volatile unsigned long spins = 0;
    for (;;) {
        for (int i = 0; i < 10000; ++i)
            spins = spins + 1;
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        if ((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000 >= cpuMs)
            return;
    }
}

// A hold of the program's own, a wait that is no wait for a processor,
// then 20 ms of work; how long it took, as a gauge started on this thread
// before it checks it against limitMs.
struct Held
{
    qint64 ms = 0;
    qint64 queuedMs = 0;
    QString over;
};
Held hold(int holdMs, int limitMs)
{
    const LoadGauge gauge;
    QElapsedTimer clock;
    clock.start();
    QThread::msleep(holdMs);
    work(20);
    Held held;
    held.ms = clock.elapsed();
    held.queuedMs = gauge.queuedMs();
    held.over = gauge.overLimit(held.ms, limitMs);
    return held;
}

// A program the test started: a child process that waits for the word to
// go, does its work, says so and stays until the object goes (a thread
// that ended counts nothing). It runs on the core the calling thread is
// held on, where there is one.
class Program
{
public:
    explicit Program(void (*work)())
    {
        if (::pipe(m_go) != 0 || ::pipe(m_done) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(m_go[1]);
            ::close(m_done[0]);
            char byte = 0;
            if (::read(m_go[0], &byte, 1) != 1)
                ::_exit(1);
            work();
            if (::write(m_done[1], &byte, 1) == 1)
                ::pause();
            ::_exit(0);
        }
        ::close(m_go[0]);
        ::close(m_done[1]);
        m_go[0] = m_done[1] = -1;
    }
    ~Program()
    {
        for (const int fd : {m_go[0], m_go[1], m_done[0], m_done[1]})
            if (fd >= 0)
                ::close(fd);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Program(const Program &) = delete;
    Program &operator=(const Program &) = delete;

    qint64 pid() const { return m_pid > 0 ? m_pid : 0; }
    bool go()
    {
        const char byte = 1;
        return m_pid > 0 && ::write(m_go[1], &byte, 1) == 1;
    }
    // True once the work is done, waiting up to waitMs for it.
    bool done(int waitMs)
    {
        if (m_finished)
            return true;
        pollfd ready{m_done[0], POLLIN, 0};
        char byte = 0;
        m_finished = m_pid > 0 && ::poll(&ready, 1, waitMs) == 1 && ::read(m_done[0], &byte, 1) == 1;
        return m_finished;
    }

private:
    int m_go[2] = {-1, -1};
    int m_done[2] = {-1, -1};
    pid_t m_pid = -1;
    bool m_finished = false;
};

// Set for a run of this test as the first process of a namespace of its
// own: "<hold ms>,<limit ms>".
constexpr char firstProcessMark[] = "TAVIX_LOADGAUGE_FIRST_PROCESS";

} // namespace

// The rule of the suite's time checks on a busy machine: a time may pass its
// limit by what the measured work waited for a processor meanwhile, and by
// the limit once at most, so that a hold of twice its limit fails at any
// load, whatever runs beside the work.
class TstLoadGauge : public QObject
{
    Q_OBJECT
public:
    // As the first process of a namespace of its own (heldBesideBusy), the
    // program holds beside three busy processes, which fall to it as their
    // parent ends, writes what came of it and ends.
    TstLoadGauge()
    {
        if (!qEnvironmentVariableIsSet(firstProcessMark))
            return;
        const QList<QByteArray> times = qgetenv(firstProcessMark).split(',');
        const BusyProcesses busy;
        const Held held = hold(times.value(0).toInt(), times.value(1).toInt());
        std::printf("pid %ld busy %d held %lld queued %lld\nover %s\n", long(::getpid()), int(busy.isBusy()),
                    held.ms, held.queuedMs, held.over.toUtf8().constData());
        std::fflush(stdout);
        std::_Exit(0);
    }

private slots:
    void rule_data()
    {
        QTest::addColumn<int>("ms");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<int>("queuedMs");
        QTest::addColumn<bool>("over");
        QTest::newRow("quiet, within") << 14999 << 15000 << 0 << false;
        QTest::newRow("quiet, at the limit") << 15000 << 15000 << 0 << true;
        QTest::newRow("quiet, a print held 40 s") << 40000 << 15000 << 0 << true;
        QTest::newRow("quiet, a question of 20 s") << 20000 << 8000 << 0 << true;
        QTest::newRow("busy, a print slightly over") << 15400 << 15000 << 900 << false;
        QTest::newRow("busy, a print over by less than the wait") << 20000 << 15000 << 6000 << false;
        QTest::newRow("busy, a print over by more than the wait") << 20000 << 15000 << 4000 << true;
        QTest::newRow("busy, a question slightly over") << 8700 << 8000 << 1500 << false;
        // The wait counts up to the limit: the print held 40 s on a core
        // shared with three busy threads, whatever the wait measured.
        QTest::newRow("busy, a print held 40 s") << 40000 << 15000 << 60000 << true;
        QTest::newRow("busy, a question of 20 s") << 20000 << 8000 << 30000 << true;
        QTest::newRow("busy, a print at twice the limit") << 30000 << 15000 << 15001 << true;
        QTest::newRow("a wait below nothing counts nothing") << 8100 << 8000 << -5000 << true;
    }
    void rule()
    {
        QFETCH(int, ms);
        QFETCH(int, limitMs);
        QFETCH(int, queuedMs);
        QFETCH(bool, over);
        const QString said = LoadGauge::overLimit(ms, limitMs, queuedMs);
        QVERIFY2(said.isEmpty() != over, qPrintable(said));
        if (over)
            QVERIFY2(said.startsWith(QStringLiteral("%1 ms, over the limit of ").arg(ms)), qPrintable(said));
    }

    // A hold of the program, a wait of its own, under load: what the busy
    // core adds is excused, the hold is not. Here scaled down from a print
    // held 40 s for a limit of 15 s and a service question of 20 s for
    // 8 s: the thread sleeps that long, then works 20 ms.
    void holdUnderLoad_data()
    {
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("limitMs");
        QTest::newRow("a print held 40 s, 15 s limit") << 800 << 300;
        QTest::newRow("a question of 20 s, 8 s limit") << 500 << 200;
    }
    void holdUnderLoad()
    {
        QFETCH(int, holdMs);
        QFETCH(int, limitMs);
        const BusyProcesses busy;
        QVERIFY(busy.isBusy());
        const LoadGauge gauge;
        QElapsedTimer clock;
        clock.start();
        QThread::msleep(holdMs);
        work(20);
        const qint64 ms = clock.elapsed();
        const QString over = gauge.overLimit(ms, limitMs);
        qDebug("held %lld ms, %lld ms waited for a processor: %s", ms, gauge.queuedMs(), qPrintable(over));
        QVERIFY2(!over.isEmpty(), qPrintable(QString::number(ms)));
        // The measured times themselves: the print held 40 s and the
        // question of 20 s fail with the wait of this run.
        for (const QPair<int, int> &held : {qMakePair(40000, 15000), qMakePair(20000, 8000)}) {
            const QString said = LoadGauge::overLimit(held.first, held.second, gauge.queuedMs());
            QVERIFY2(!said.isEmpty(), qPrintable(QString::number(held.first)));
        }
    }

    // Work of the program's own under load, the core shared with three busy
    // processes: it takes about four times its processor time, and the
    // wait is counted. A time 25 % over its limit is excused; a time of
    // more than twice its limit is not, though the wait alone would cover
    // it.
    void workUnderLoad()
    {
        const BusyProcesses busy;
        QVERIFY(busy.isBusy());
        const LoadGauge gauge;
        QElapsedTimer clock;
        clock.start();
        work(150);
        const qint64 ms = clock.elapsed();
        const qint64 queued = gauge.queuedMs();
        qDebug("150 ms of work took %lld ms, %lld ms waited for a processor", ms, queued);
        QVERIFY2(queued > ms / 2, qPrintable(QStringLiteral("%1 of %2 ms").arg(queued).arg(ms)));
        const QString slightly = gauge.overLimit(ms, ms * 4 / 5);
        QVERIFY2(slightly.isEmpty(), qPrintable(slightly));
        // Without the bound the wait would excuse it.
        QVERIFY2(ms - queued < ms * 2 / 5, qPrintable(QStringLiteral("%1 of %2 ms").arg(queued).arg(ms)));
        const QString twice = gauge.overLimit(ms, ms * 2 / 5);
        QVERIFY2(!twice.isEmpty(), qPrintable(QStringLiteral("%1 of %2 ms").arg(queued).arg(ms)));
    }

    void heldBesideBusy_data()
    {
        QTest::addColumn<bool>("firstProcess");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("limitMs");
        for (const bool firstProcess : {false, true}) {
            const char *beside = firstProcess ? "busy processes, the test the first of a namespace"
                                              : "three busy threads of the test";
            QTest::addRow("%s, 1.5 times the limit", beside) << firstProcess << 600 << 400;
            QTest::addRow("%s, 1.9 times the limit", beside) << firstProcess << 2850 << 1500;
        }
    }

    // A hold of nearly twice its limit fails whatever runs beside it: busy
    // threads of the test's own process on the measured thread's core, or
    // busy processes that a test running as the first process of a
    // namespace inherits as their parent ends. They wait for a processor
    // all the time, several at once, and the measured work only for its
    // 20 ms.
    void heldBesideBusy()
    {
        QFETCH(bool, firstProcess);
        QFETCH(int, holdMs);
        QFETCH(int, limitMs);
        QString said;
        QString over;
        if (!firstProcess) {
            const BusyCore busy(3);
            const Held held = hold(holdMs, limitMs);
            said = QStringLiteral("held %1 queued %2").arg(held.ms).arg(held.queuedMs);
            over = held.over;
        } else {
            TAVIX_REQUIRE_TOOL("unshare");
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QString::fromLatin1(firstProcessMark),
                               QStringLiteral("%1,%2").arg(holdMs).arg(limitMs));
            child.setProcessEnvironment(environment);
            QStringList arguments{QStringLiteral("--pid"), QStringLiteral("--fork"),
                                  QStringLiteral("--mount-proc")};
            if (::geteuid() != 0)
                arguments.prepend(QStringLiteral("--map-root-user"));
            child.start(TestEnv::systemTool(QStringLiteral("unshare")),
                        arguments << QCoreApplication::applicationFilePath());
            QVERIFY2(child.waitForFinished(60000), qPrintable(child.errorString()));
            const QStringList lines =
                QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'));
            said = lines.value(0);
            QVERIFY2(child.exitCode() == 0 && said.startsWith(QStringLiteral("pid 1 busy 1 ")) &&
                         lines.value(1).startsWith(QStringLiteral("over ")),
                     qPrintable(lines.join('\n') + QString::fromUtf8(child.readAllStandardError())));
            over = lines.value(1).mid(5);
        }
        qDebug("%s: %s: %s", QTest::currentDataTag(), qPrintable(said), qPrintable(over));
        QVERIFY2(!over.isEmpty(), qPrintable(said));
    }

    // The slowdown of a fixed piece of work, for bounds that cannot be
    // measured over their own time: about four on the busy core.
    void slowdownUnderLoad()
    {
        const BusyProcesses busy;
        QVERIFY(busy.isBusy());
        const double slowdown = LoadGauge::slowdown();
        QVERIFY2(slowdown > 1.8, qPrintable(QString::number(slowdown)));
    }

    // The wait of a program the test started counts too, where the gauge
    // is given it: a child works 100 ms on the busy core while the test
    // waits for it.
    void programStarted()
    {
        const BusyProcesses busy;
        QVERIFY(busy.isBusy());
        int go[2];
        int done[2];
        QCOMPARE(::pipe(go), 0);
        QCOMPARE(::pipe(done), 0);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            ::close(go[1]);
            ::close(done[0]);
            char byte = 0;
            if (::read(go[0], &byte, 1) != 1)
                ::_exit(1);
            work(100);
            if (::write(done[1], &byte, 1) == 1)
                ::pause();
            ::_exit(0);
        }
        ::close(go[0]);
        ::close(done[1]);
        const LoadGauge gauge(child);
        const char byte = 1;
        const bool started = ::write(go[1], &byte, 1) == 1;
        char back = 0;
        const bool worked = started && ::read(done[0], &back, 1) == 1;
        ::close(go[1]);
        ::close(done[0]);
        const qint64 queued = gauge.queuedMs();
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        QVERIFY(worked);
        qDebug("the child's 100 ms of work: %lld ms waited for a processor", queued);
        QVERIFY2(queued > 100, qPrintable(QString::number(queued)));
    }
    // A program the test started holds 1.5 times a limit of 400 ms (a print
    // held by a silent service, then 2 ms of work), while the test's
    // thread waits for it as a test does: it wakes every 10 ms and works
    // for a moment (events, the program's output). On a core shared with
    // busy processes that thread waits for a processor at each wake,
    // hundreds of ms in all, which is none of the program's: the gauge of
    // the program counts the program's wait alone, and the hold fails its
    // check, with and without work on waking.
    void programHeldWhileTestWakes_data()
    {
        QTest::addColumn<int>("busyCount");
        QTest::addColumn<int>("wakeWorkMs");
        for (const int busyCount : {4, 8}) {
            for (const int wakeWorkMs : {2, 0})
                QTest::addRow("%d busy processes, %d ms of work at each wake", busyCount, wakeWorkMs)
                    << busyCount << wakeWorkMs;
        }
    }
    void programHeldWhileTestWakes()
    {
        QFETCH(int, busyCount);
        QFETCH(int, wakeWorkMs);
        const int holdMs = 600;
        const int limitMs = 400;
        const BusyProcesses busy(busyCount);
        QVERIFY(busy.isBusy());
        Program held([] {
            ::usleep(600 * 1000);
            work(2);
        });
        QVERIFY(held.pid() > 0);
        LoadGauge gauge(held.pid());
        LoadGauge testThread; // what the test's thread waited, to show it
        QElapsedTimer clock;
        clock.start();
        QVERIFY(held.go());
        while (!held.done(10) && clock.elapsed() < 30000) {
            if (wakeWorkMs > 0)
                work(wakeWorkMs);
        }
        const qint64 ms = clock.elapsed();
        gauge.stop();
        testThread.stop();
        QVERIFY(held.done(0));
        const QString over = gauge.overLimit(ms, limitMs);
        qDebug("held %d ms: took %lld ms, the program waited %lld ms for a processor, the test's thread %lld "
               "ms: %s",
               holdMs, ms, gauge.queuedMs(), testThread.queuedMs(), qPrintable(over));
        QVERIFY2(!over.isEmpty(),
                 qPrintable(QStringLiteral("%1 ms, the program waited %2 ms, the test's thread %3 ms")
                                .arg(ms)
                                .arg(gauge.queuedMs())
                                .arg(testThread.queuedMs())));
    }

    // Work that runs in two programs at once on a core shared with busy
    // processes: each waits for a processor most of its time, and mostly
    // at the same time as the other. The gauge of both counts the longest
    // wait of one, not their sum, which would count the same time twice: a
    // time over its limit by more than the longest wait fails, one over by
    // less is excused.
    void longestWaitOfSeveral()
    {
        const BusyProcesses busy;
        QVERIFY(busy.isBusy());
        Program first([] { work(150); });
        Program second([] { work(150); });
        QVERIFY(first.pid() > 0 && second.pid() > 0);
        LoadGauge firstGauge(first.pid());
        LoadGauge secondGauge(second.pid());
        LoadGauge both({first.pid(), second.pid()});
        QVERIFY(first.go() && second.go());
        const bool done = first.done(60000) && second.done(60000);
        firstGauge.stop();
        secondGauge.stop();
        both.stop();
        QVERIFY(done);
        const qint64 longer = qMax(firstGauge.queuedMs(), secondGauge.queuedMs());
        const qint64 shorter = qMin(firstGauge.queuedMs(), secondGauge.queuedMs());
        const qint64 counted = both.queuedMs();
        const QString waits = QStringLiteral("waits %1 and %2 ms, counted %3 ms")
                                  .arg(firstGauge.queuedMs())
                                  .arg(secondGauge.queuedMs())
                                  .arg(counted);
        qDebug("%s", qPrintable(waits));
        // Each waited: three busy processes and the other program share the core.
        QVERIFY2(shorter >= 100, qPrintable(waits));
        QVERIFY2(qAbs(counted - longer) < shorter / 4, qPrintable(waits));
        // A limit the sum of the waits would stretch in full.
        const qint64 limitMs = 4 * (longer + shorter) + 1000;
        const QString beyondLonger = both.overLimit(limitMs + longer + shorter / 2, limitMs);
        QVERIFY2(!beyondLonger.isEmpty(), qPrintable(waits));
        const QString withinLonger = both.overLimit(limitMs + longer - shorter / 2, limitMs);
        QVERIFY2(withinLonger.isEmpty(), qPrintable(waits + QStringLiteral(": ") + withinLonger));
    }
};

QTEST_GUILESS_MAIN(TstLoadGauge)
#include "tst_loadgauge.moc"
