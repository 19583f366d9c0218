#include "loadgauge.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

namespace {

// About 50 ms of arithmetic on a quiet core, which the compiler cannot drop:
// long enough to span several of the scheduler's time slices, so that
// processes sharing the core show in it.
void work()
{
    volatile std::uint64_t sink = 0;
    std::uint64_t x = 88172645463325252ull;
    for (int i = 0; i < 25000000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        sink = sink + (x & 0xff);
    }
}

double seconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

} // namespace

double LoadGauge::slowdown()
{
    const double wall = seconds(CLOCK_MONOTONIC);
    const double cpu = seconds(CLOCK_THREAD_CPUTIME_ID);
    work();
    const double used = seconds(CLOCK_THREAD_CPUTIME_ID) - cpu;
    const double took = seconds(CLOCK_MONOTONIC) - wall;
    return used > 0 ? std::max(1.0, took / used) : 1.0;
}

QString LoadGauge::overLimit(long long ms, long long limitMs)
{
    if (ms < limitMs)
        return QString();
    const double factor = slowdown();
    const long long limit = static_cast<long long>(double(limitMs) * factor);
    if (ms < limit)
        return QString();
    return QStringLiteral("%1 ms, over the limit of %2 ms (%3 ms, the machine busy: work took %4 times its "
                          "processor time)")
        .arg(ms)
        .arg(limit)
        .arg(limitMs)
        .arg(factor, 0, 'f', 2);
}
