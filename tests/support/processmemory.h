#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Memory figures of a process as the kernel counts them, for the tests that
// bound what reading a given file or answer takes.
namespace ProcessMemory {

// A field of /proc/<pid>/status in kilobytes ("VmRSS:" resident now,
// "VmHWM:" the peak), of this process when pid is 0; -1 when it cannot be
// read.
inline qint64 statusKb(const char *field, qint64 pid = 0)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Sets the peak resident memory of this process (VmHWM) back to what it
// holds now; false where the kernel does not let it.
inline bool resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

} // namespace ProcessMemory
