/*
 * Takes SQLite's write lock on a second thread and keeps it until the time is up or m_stop is set.
 * The outcome is written to m_held and m_error before m_started is set under the same mutex, and
 * the constructor waits for that, so both are settled when it returns.
 */
#include "heldwritelock.h"

#include <chrono>
#include <sqlite3.h>

HeldWriteLock::HeldWriteLock(const QString &path, int holdMs)
{
    m_thread = std::thread(&HeldWriteLock::hold, this, path, holdMs);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_started; });
}

HeldWriteLock::~HeldWriteLock()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void HeldWriteLock::hold(const QString &path, int holdMs)
{
    sqlite3 *handle = nullptr;
    // IMMEDIATE takes the write lock now, not at a first write.
    bool held =
        sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
        sqlite3_exec(handle, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr) == SQLITE_OK;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held = held;
        if (!held)
            m_error = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("out of memory");
        m_started = true;
    }
    m_changed.notify_all();
    if (held) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::milliseconds(holdMs), [this] { return m_stop; });
        // Set before the COMMIT, so that a writer let in by it already finds it true.
        m_givenUp = true;
        lock.unlock();
        sqlite3_exec(handle, "COMMIT;", nullptr, nullptr, nullptr);
    }
    sqlite3_close(handle);
}
