#include "loadgauge.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The scheduler's counts of the calling thread, as this process's /proc
// names it: /proc/thread-self resolves to the thread's numbers in the
// namespace that /proc was mounted for, also where this process runs as
// the first of a namespace of its own with the outer /proc.
std::string ownThreadFile()
{
    char link[64] = {};
    const ssize_t n = ::readlink("/proc/thread-self", link, sizeof link - 1);
    if (n > 0)
        return std::string("/proc/") + std::string(link, size_t(n)) + "/schedstat";
    return "/proc/self/task/" + std::to_string(long(::syscall(SYS_gettid))) + "/schedstat";
}

// The scheduler's counts of a program's main thread (its thread of the same
// number as the process).
std::string mainThreadFile(qint64 program)
{
    return "/proc/" + std::to_string(program) + "/task/" + std::to_string(program) + "/schedstat";
}

// "<time on a processor> <time waiting for one> <times run>", in ns; -1
// where the thread is gone.
long long waitedNs(const std::string &file)
{
    FILE *counts = std::fopen(file.c_str(), "re");
    if (!counts)
        return -1;
    unsigned long long ran = 0;
    unsigned long long waited = 0;
    const bool read = std::fscanf(counts, "%llu %llu", &ran, &waited) == 2;
    std::fclose(counts);
    return read ? static_cast<long long>(waited) : -1;
}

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

LoadGauge::LoadGauge(qint64 program)
    : LoadGauge(program > 0 ? std::vector<qint64>{program} : std::vector<qint64>{})
{
}

LoadGauge::LoadGauge(const std::vector<qint64> &programs)
{
    for (const qint64 program : programs) {
        if (program > 0)
            m_files.push_back(mainThreadFile(program));
    }
    // Where no program is named, the work is the calling thread's own.
    if (m_files.empty())
        m_files.push_back(ownThreadFile());
    m_start = waits();
}

void LoadGauge::restart()
{
    m_stopped = false;
    m_start = waits();
}

void LoadGauge::stop()
{
    m_stop = waits();
    m_stopped = true;
}

std::vector<long long> LoadGauge::waits() const
{
    std::vector<long long> waits;
    for (const std::string &file : m_files)
        waits.push_back(waitedNs(file));
    return waits;
}

qint64 LoadGauge::queuedMs() const
{
    const std::vector<long long> now = m_stopped ? m_stop : waits();
    long long longest = 0;
    for (size_t i = 0; i < now.size() && i < m_start.size(); ++i) {
        if (m_start[i] >= 0 && now[i] > m_start[i])
            longest = std::max(longest, now[i] - m_start[i]);
    }
    return longest / 1000000;
}

QString LoadGauge::overLimit(qint64 ms, qint64 limitMs) const
{
    return ms < limitMs ? QString() : overLimit(ms, limitMs, queuedMs());
}

QString LoadGauge::overLimit(qint64 ms, qint64 limitMs, qint64 queuedMs)
{
    const qint64 stretch = std::clamp<qint64>(queuedMs, 0, limitMs);
    if (ms < limitMs + stretch)
        return QString();
    return QStringLiteral(
               "%1 ms, over the limit of %2 ms (%3 ms, and the %4 ms the measured work waited for a "
               "processor meanwhile, counted up to %3 ms)")
        .arg(ms)
        .arg(limitMs + stretch)
        .arg(limitMs)
        .arg(queuedMs);
}
