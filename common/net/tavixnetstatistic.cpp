/*
 * Counts traffic per code in a hash and hands the totals out once a minute. A counting method
 * takes the guard, if one is set, and then changes the hash entry of its code, which comes into
 * being on first use. The timer started in the constructor runs timeout(), which copies and resets
 * the entries under the same guard and emits the copies. Queue waits go into a vector of their own
 * that the report leaves alone.
 */
#include "tavixnetstatistic.h"

#include <QDebug>

namespace {
// Locks the guard when there is one.
class GuardLock
{
public:
    explicit GuardLock(QMutex *m) : m_mutex(m)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~GuardLock()
    {
        if (m_mutex)
            m_mutex->unlock();
    }

private:
    QMutex *m_mutex;
};
} // namespace

TavixNetStatistic::TavixNetStatistic()
{
    connect(&reportTimer, &QTimer::timeout, this, &TavixNetStatistic::timeout);
    reportTimer.start(60000);
}

void TavixNetStatistic::countSent(quint32 code)
{
    GuardLock lock(m_guard);
    ++entry(code).sent;
}

void TavixNetStatistic::countResent(quint32 code)
{
    GuardLock lock(m_guard);
    ++entry(code).resent;
}

void TavixNetStatistic::countDropped(quint32 code)
{
    GuardLock lock(m_guard);
    ++entry(code).dropped;
}

void TavixNetStatistic::countAck(quint32 code, int ms)
{
    GuardLock lock(m_guard);
    NetStatistic &e = entry(code);
    e.rttSum += quint32(ms);
    // The maximum is kept in 16 bits, so 70000 ms is stored as 65535, while the sum takes the full
    // value.
    if (ms > e.rttMax)
        e.rttMax = quint16(qMin(ms, 0xFFFF));
}

void TavixNetStatistic::countReceived(quint32 code, int ms)
{
    GuardLock lock(m_guard);
    NetStatistic &e = entry(code);
    ++e.received;
    e.procSum += quint32(ms);
    if (ms > e.procMax)
        e.procMax = quint16(qMin(ms, 0xFFFF));
}

void TavixNetStatistic::countDuplicate(quint32 code)
{
    GuardLock lock(m_guard);
    ++entry(code).duplicates;
}

void TavixNetStatistic::countHeartbeat(quint32 code)
{
    GuardLock lock(m_guard);
    ++entry(code).heartbeats;
}

void TavixNetStatistic::countLoopTime(int ms)
{
    GuardLock lock(m_guard);
    // Code 0 holds the loop times in its rtt fields, their number in heartbeats and the pongs in
    // sent.
    NetStatistic &e = entry(0);
    e.rttSum += quint32(ms);
    if (ms > e.rttMax)
        e.rttMax = quint16(qMin(ms, 0xFFFF));
    ++e.heartbeats;
}

void TavixNetStatistic::countPongSent()
{
    GuardLock lock(m_guard);
    ++entry(0).sent;
}

void TavixNetStatistic::countQueueWait(int ms)
{
    GuardLock lock(m_guard);
    // A full vector drops its oldest 2048 samples in one move, so the shifting is paid once per
    // 2048 appends and not on each.
    if (m_queueWaits.size() >= QueueWaitSamples)
        m_queueWaits.remove(0, QueueWaitSamples / 2);
    m_queueWaits.append(ms);
}

QVector<int> TavixNetStatistic::queueWaits() const
{
    GuardLock lock(m_guard);
    return m_queueWaits;
}

NetStatistic TavixNetStatistic::counters(quint32 code) const
{
    GuardLock lock(m_guard);
    // value() doesn't insert, so asking for an unknown code creates no entry for the next report.
    NetStatistic s = m_counters.value(code);
    s.code = code;
    return s;
}

void TavixNetStatistic::timeout()
{
    NetStatisticList list;
    {
        // The guard is released before the emit, so a directly connected slot can call the
        // counting methods without blocking on it.
        GuardLock lock(m_guard);
        for (auto it = m_counters.begin(); it != m_counters.end(); ++it) {
            NetStatistic copy = it.value();
            copy.code = it.key();
            list.append(copy);
            // The entry is reset and not removed, so a code seen once stays in later reports with
            // zero counters.
            it.value() = NetStatistic();
        }
    }
    emit sendStatistic(list);
}

void TavixNetStatistic::printStatistic(const NetStatisticList &list)
{
    for (const NetStatistic &s : list) {
        const QString name = s.getName();
        if (name.isEmpty())
            continue;
        qDebug("%s:\t %s   %s \t%s %s", qPrintable(name), qPrintable(s.txText()), qPrintable(s.rttText()),
               qPrintable(s.rxText()), qPrintable(s.delayText()));
    }
}
