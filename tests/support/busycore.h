#pragma once

#include <atomic>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <vector>

// A loaded machine for a test: the calling thread is held on the core it
// runs on, and busy threads spin on that core beside it until the object
// goes. Threads the test starts meanwhile (a transport's heartbeat thread)
// inherit the core. The affinity the thread had is restored at the end.
class BusyCore
{
public:
    explicit BusyCore(int threads = 2)
    {
        m_pinned = pthread_getaffinity_np(pthread_self(), sizeof m_kept, &m_kept) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        m_pinned = m_pinned && pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
        for (int i = 0; i < threads; ++i) {
            m_busy.emplace_back([this, one] {
                pthread_setaffinity_np(pthread_self(), sizeof one, &one);
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyCore()
    {
        m_stop = true;
        for (std::thread &t : m_busy)
            t.join();
        if (m_pinned)
            pthread_setaffinity_np(pthread_self(), sizeof m_kept, &m_kept);
    }
    BusyCore(const BusyCore &) = delete;
    BusyCore &operator=(const BusyCore &) = delete;

private:
    cpu_set_t m_kept;
    bool m_pinned = false;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_busy;
};
