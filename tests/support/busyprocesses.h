#pragma once

#include <algorithm>
#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

// Busy processes (three, or up to eight) on the core this thread runs on,
// this thread held there, for the life of the object: the load of other
// tests sharing the core. Programs the thread starts meanwhile inherit the
// core. They are no children of the test (their parent ends at once), as
// another test's processes would not be; each ends by itself after two
// minutes should the test not end them.
class BusyProcesses
{
public:
    explicit BusyProcesses(int count = 3)
        : m_wanted(std::min(std::max(count, 1), maxCount))
    {
        if (pthread_getaffinity_np(pthread_self(), sizeof m_kept, &m_kept) != 0)
            return;
        CPU_ZERO(&m_core);
        CPU_SET(sched_getcpu(), &m_core);
        if (pthread_setaffinity_np(pthread_self(), sizeof m_core, &m_core) != 0)
            return;
        int pids[2];
        if (::pipe(pids) != 0)
            return;
        const pid_t parent = ::fork();
        if (parent == 0) {
            ::close(pids[0]);
            for (int i = 0; i < m_wanted; ++i) {
                const pid_t busy = ::fork();
                if (busy == 0) {
                    ::close(pids[1]);
                    ::sched_setaffinity(0, sizeof m_core, &m_core);
                    ::alarm(120);
                    volatile unsigned long spins = 0;
                    for (;;)
                        spins = spins + 1;
                }
                if (::write(pids[1], &busy, sizeof busy) != sizeof busy)
                    ::_exit(1);
            }
            ::_exit(0);
        }
        ::close(pids[1]);
        for (int i = 0; parent > 0 && i < m_wanted; ++i) {
            pid_t busy = 0;
            if (::read(pids[0], &busy, sizeof busy) != sizeof busy || busy <= 0)
                break;
            m_busy[m_count++] = busy;
        }
        ::close(pids[0]);
        if (parent > 0)
            ::waitpid(parent, nullptr, 0);
    }
    ~BusyProcesses()
    {
        for (int i = 0; i < m_count; ++i)
            ::kill(m_busy[i], SIGKILL);
        pthread_setaffinity_np(pthread_self(), sizeof m_kept, &m_kept);
    }
    BusyProcesses(const BusyProcesses &) = delete;
    BusyProcesses &operator=(const BusyProcesses &) = delete;

    bool isBusy() const { return m_count == m_wanted; }

private:
    static constexpr int maxCount = 8;
    const int m_wanted;
    cpu_set_t m_kept{};
    cpu_set_t m_core{};
    pid_t m_busy[maxCount] = {};
    int m_count = 0;
};
