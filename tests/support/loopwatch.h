#pragma once

#include "loadgauge.h"

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>

// Watches the thread of a test's windows while the programs work on it: the
// longest time its event loop went without running a timer of 10 ms (how
// long a window would have stood still), and how much the process's
// resident memory grew at its highest since start(). The peak comes from the
// kernel's high-water mark, reset at start(), so that a peak inside a long
// step is seen too; where the kernel does not let the test reset it, the
// memory is sampled at every timer tick instead.
class LoopWatch : public QObject
{
public:
    LoopWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }

    void start()
    {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        m_kernelPeak = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        m_baseKb = statusKb("VmRSS:");
        m_sampledPeakKb = m_baseKb;
        m_longestMs = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start(10);
    }
    void stop()
    {
        tick();
        m_timer.stop();
    }

    // How much a bounded piece of work may grow the memory. AddressSanitizer
    // keeps freed memory in quarantine (256 MB by default), so there the
    // bound only tells a bounded growth from one without bound.
#ifdef __SANITIZE_ADDRESS__
    static constexpr double growthLimitMb = 512;
#else
    static constexpr double growthLimitMb = 64;
#endif

    qint64 longestGapMs() const { return m_longestMs; }
    // Growth of the resident memory at its peak since start(), in MB.
    double peakGrowthMb() const
    {
        const qint64 peak = m_kernelPeak ? statusKb("VmHWM:") : m_sampledPeakKb;
        return double(std::max<qint64>(0, peak - m_baseKb)) / 1024.0;
    }

    // How much slower the sanitizers make the work a window does: their tree
    // checks a hold against twice the limit, which still tells a bounded
    // piece of work from one without bound; the release tree checks the
    // limit itself.
#ifdef __SANITIZE_ADDRESS__
    static constexpr double sanitizerStretch = 2.0;
#else
    static constexpr double sanitizerStretch = 1.0;
#endif

    // Empty when `ms` kept to `limitMs` (in the sanitizers' tree twice
    // that), stretched by how much slower the machine is now than quiet (at
    // most `maxStretch` times); else what was measured.
    static QString overLimit(qint64 ms, qint64 limitMs, double maxStretch = 3.0)
    {
        limitMs = qint64(double(limitMs) * sanitizerStretch);
        if (ms < limitMs)
            return QString();
        const double factor = std::min(maxStretch, LoadGauge::slowdown());
        const qint64 limit = qint64(double(limitMs) * factor);
        if (ms < limit)
            return QString();
        return QStringLiteral(
                   "%1 ms, over the limit of %2 ms (%3 ms stretched %4 times for the busy machine)")
            .arg(ms)
            .arg(limit)
            .arg(limitMs)
            .arg(factor, 0, 'f', 2);
    }

    static qint64 statusKb(const char *field)
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field))
                return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
        return 0;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longestMs = std::max(m_longestMs, now - m_last);
        m_last = now;
        if (!m_kernelPeak)
            m_sampledPeakKb = std::max(m_sampledPeakKb, statusKb("VmRSS:"));
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestMs = 0;
    qint64 m_baseKb = 0;
    qint64 m_sampledPeakKb = 0;
    bool m_kernelPeak = false;
};
