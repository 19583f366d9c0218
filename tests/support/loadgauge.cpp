#include "loadgauge.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <unistd.h>
#include <vector>

namespace {

// The numbered entries of a folder of /proc: processes, or a process's threads.
std::vector<long> numbers(const char *folder)
{
    std::vector<long> found;
    DIR *dir = ::opendir(folder);
    if (!dir)
        return found;
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long number = std::strtol(entry->d_name, &end, 10);
        if (number > 0 && end && *end == '\0')
            found.push_back(number);
    }
    ::closedir(dir);
    return found;
}

// A process's parent, from /proc/<pid>/stat: the field after the state,
// which follows the name in brackets (a name may hold brackets itself).
long parentOf(long pid)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
    FILE *file = std::fopen(path, "re");
    if (!file)
        return 0;
    char line[1024];
    const size_t n = std::fread(line, 1, sizeof line - 1, file);
    std::fclose(file);
    line[n] = '\0';
    const char *afterName = std::strrchr(line, ')');
    long parent = 0;
    char state = 0;
    if (!afterName || std::sscanf(afterName + 1, " %c %ld", &state, &parent) != 2)
        return 0;
    return parent;
}

// This process and those it started, and theirs.
std::vector<long> ownProcesses()
{
    std::vector<std::pair<long, long>> parents;
    for (const long pid : numbers("/proc"))
        parents.emplace_back(pid, parentOf(pid));
    std::vector<long> own{long(::getpid())};
    for (size_t i = 0; i < own.size(); ++i) {
        for (const auto &each : parents) {
            if (each.second == own[i] && std::find(own.begin(), own.end(), each.first) == own.end())
                own.push_back(each.first);
        }
    }
    return own;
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

LoadGauge::LoadGauge()
    : m_start(waits())
{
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

LoadGauge::Waits LoadGauge::waits()
{
    Waits waits;
    for (const long pid : ownProcesses()) {
        char folder[64];
        std::snprintf(folder, sizeof folder, "/proc/%ld/task", pid);
        for (const long tid : numbers(folder)) {
            // "<time on a processor> <time waiting for one> <times run>", in ns.
            char path[96];
            std::snprintf(path, sizeof path, "/proc/%ld/task/%ld/schedstat", pid, tid);
            FILE *file = std::fopen(path, "re");
            if (!file)
                continue;
            unsigned long long ran = 0;
            unsigned long long waited = 0;
            if (std::fscanf(file, "%llu %llu", &ran, &waited) == 2)
                waits[tid] = static_cast<long long>(waited);
            std::fclose(file);
        }
    }
    return waits;
}

qint64 LoadGauge::queuedMs() const
{
    long long ns = 0;
    for (const auto &now : m_stopped ? m_stop : waits()) {
        const auto start = m_start.find(now.first);
        // A thread begun since the start waited all its time since then.
        const long long before = start == m_start.end() || start->second > now.second ? 0 : start->second;
        ns += now.second - before;
    }
    return ns / 1000000;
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
               "%1 ms, over the limit of %2 ms (%3 ms, and the %4 ms the threads of the test and its "
               "programs waited for a processor meanwhile, counted up to %3 ms)")
        .arg(ms)
        .arg(limitMs + stretch)
        .arg(limitMs)
        .arg(queuedMs);
}
