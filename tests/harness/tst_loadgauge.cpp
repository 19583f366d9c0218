#include <QtTest>

#include "loadgauge.h"

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

// The gauge that stretches the suite's time limits on a busy machine.
class TstLoadGauge : public QObject
{
    Q_OBJECT
private slots:
    // Two busy threads on this thread's core: the work takes about three
    // times its processor time, and a time over a limit by less than that
    // keeps to it.
    void busyCore()
    {
        cpu_set_t kept;
        QCOMPARE(pthread_getaffinity_np(pthread_self(), sizeof kept, &kept), 0);
        const auto restore = qScopeGuard([&kept] { pthread_setaffinity_np(pthread_self(), sizeof kept, &kept); });
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        QCOMPARE(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
        std::atomic<bool> stop{false};
        std::vector<std::thread> busy;
        for (int i = 0; i < 2; ++i) {
            busy.emplace_back([&stop, one] {
                pthread_setaffinity_np(pthread_self(), sizeof one, &one);
                while (!stop.load(std::memory_order_relaxed)) {
                }
            });
        }
        const double slowdown = LoadGauge::slowdown();
        const QString over = LoadGauge::overLimit(1500, 1000);
        stop = true;
        for (std::thread &t : busy)
            t.join();
        QVERIFY2(slowdown > 1.8, qPrintable(QString::number(slowdown)));
        QVERIFY2(over.isEmpty(), qPrintable(over));
    }

    // Within the limit nothing is measured; far over it no load excuses.
    void overLimit()
    {
        QVERIFY(LoadGauge::overLimit(999, 1000).isEmpty());
        const QString over = LoadGauge::overLimit(1000000, 1000);
        QVERIFY2(over.startsWith(QStringLiteral("1000000 ms, over the limit of ")), qPrintable(over));
    }
};

QTEST_GUILESS_MAIN(TstLoadGauge)
#include "tst_loadgauge.moc"
