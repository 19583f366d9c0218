#include "logcapture.h"

#include <QMutexLocker>

namespace {
// Guards the active capture and every capture's lines. A plain static without
// a destructor: other threads (a transport's heartbeat) may log while a capture
// is made or destroyed, and until the process ends.
QBasicMutex lock;
LogCapture *active = nullptr;
} // namespace

LogCapture::LogCapture(bool echo) : m_echo(echo)
{
    QMutexLocker locker(&lock);
    m_outer = active;
    active = this;
    m_previous = qInstallMessageHandler(&LogCapture::handler);
}

LogCapture::~LogCapture()
{
    QMutexLocker locker(&lock);
    qInstallMessageHandler(m_previous);
    active = m_outer;
}

void LogCapture::handler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    QtMessageHandler echo = nullptr;
    {
        QMutexLocker locker(&lock);
        LogCapture *self = active;
        if (!self)
            return;
        self->m_lines << message;
        if (self->m_echo && self->m_previous != &LogCapture::handler)
            echo = self->m_previous;
    }
    if (echo)
        echo(type, context, message);
}

QStringList LogCapture::lines() const
{
    QMutexLocker locker(&lock);
    return m_lines;
}

void LogCapture::clear()
{
    QMutexLocker locker(&lock);
    m_lines.clear();
}

QStringList LogCapture::matching(const QString &fragment) const
{
    QStringList out;
    for (const QString &l : lines())
        if (l.contains(fragment))
            out << l;
    return out;
}

int LogCapture::countStartingWith(const QString &prefix) const
{
    int n = 0;
    for (const QString &l : lines())
        if (l.startsWith(prefix))
            ++n;
    return n;
}
