#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A named pipe (FIFO) in the file system, as a user may leave one in a
// folder the programs browse. Opening it for reading blocks until a writer
// comes: the pipe watches for that from a thread of its own and, when a
// reader is still blocked after the given time, opens the writing end once
// so that the reader goes on (reading nothing) and the test can fail
// instead of hanging. The pipe is removed when the object goes.
class NamedPipe
{
public:
    NamedPipe(const QString &path, int rescueMs = 30000);
    ~NamedPipe();
    NamedPipe(const NamedPipe &) = delete;
    NamedPipe &operator=(const NamedPipe &) = delete;

    bool isMade() const { return m_made; }
    QString path() const { return m_path; }
    // Whether a reader was found blocked in opening the pipe and let go.
    bool readerWasBlocked() const { return m_rescued; }

private:
    void watch(int rescueMs);

    QString m_path;
    bool m_made = false;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::atomic<bool> m_rescued{false};
};
