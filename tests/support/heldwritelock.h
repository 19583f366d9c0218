#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Another connection's write transaction on a database file, held on a
// thread of its own, as a second program holds it: the constructor returns
// once the lock is taken (or could not be), the lock is given up after the
// given time or when the object goes, whichever comes first.
class HeldWriteLock
{
public:
    HeldWriteLock(const QString &path, int holdMs);
    ~HeldWriteLock();
    HeldWriteLock(const HeldWriteLock &) = delete;
    HeldWriteLock &operator=(const HeldWriteLock &) = delete;

    bool isHeld() const { return m_held; }
    QString error() const { return m_error; }
    // True once the holder has begun to give the lock up: a statement of
    // another connection that waited for the lock finds it true.
    bool givenUp() const { return m_givenUp; }

private:
    void hold(const QString &path, int holdMs);

    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_stop = false;
    bool m_held = false;
    std::atomic<bool> m_givenUp{false};
    QString m_error;
};
