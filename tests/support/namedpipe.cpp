/*
 * Makes the FIFO and runs a thread that tries its writing end, first after rescueMs and then about
 * every 200 ms, until the destructor stops it.
 */
#include "namedpipe.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

NamedPipe::NamedPipe(const QString &path, int rescueMs)
    : m_path(path)
{
    m_made = ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0;
    // A path that already exists makes mkfifo() fail; then no thread runs and the destructor
    // leaves the file alone.
    if (m_made)
        m_thread = std::thread(&NamedPipe::watch, this, rescueMs);
}

NamedPipe::~NamedPipe()
{
    {
        // Changed under the lock so that the thread cannot miss the wake-up between testing m_stop
        // and going to sleep.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    if (m_made)
        QFile::remove(m_path);
}

void NamedPipe::watch(int rescueMs)
{
    const QByteArray native = QFile::encodeName(m_path);
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(rescueMs);
    while (!m_stop) {
        const bool stopped = m_stopped.wait_until(lock, deadline, [this] { return m_stop; });
        if (stopped)
            return;
        // Opening the writing end without blocking succeeds only while a
        // reader has the pipe open or waits in opening it.
        const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        // Closing the only writer gives the reader end of file, which ends its wait.
        if (fd >= 0) {
            m_rescued = true;
            ::close(fd);
        }
        m_stopped.wait_for(lock, std::chrono::milliseconds(200), [this] { return m_stop; });
    }
}
