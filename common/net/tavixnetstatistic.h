#pragma once

#include "netstatistic.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QTimer>
#include <QVector>

// The traffic counters of a transport per station code, reported every 60 s
// (then zeroed) through sendStatistic(). The transport serialises the
// counting from its heartbeat thread with its other work by handing in its
// send lock as guard.
class TavixNetStatistic : public QObject
{
    Q_OBJECT

public:
    enum { QueueWaitSamples = 4096 };

    TavixNetStatistic();

    // Every counting operation and the report take this lock when set.
    void setGuard(QMutex *guard) { m_guard = guard; }

    void countSent(quint32 code);
    void countResent(quint32 code);
    void countDropped(quint32 code);
    void countAck(quint32 code, int ms);
    void countReceived(quint32 code, int ms);
    void countDuplicate(quint32 code);
    void countHeartbeat(quint32 code);
    void countLoopTime(int ms);
    void countPongSent();
    // How long a DATA packet waited in the send queue before its first
    // transmission. Kept apart from the reported counters (nothing of it goes
    // on the wire): the latest QueueWaitSamples waits.
    void countQueueWait(int ms);
    QVector<int> queueWaits() const;

    // A copy of the counters of one code (all zero when never counted).
    NetStatistic counters(quint32 code) const;

public slots:
    void timeout();
    void printStatistic(const NetStatisticList &list);

signals:
    void sendStatistic(const NetStatisticList &list);

private:
    NetStatistic &entry(quint32 code) { return m_counters[code]; }

    QTimer reportTimer;
    QHash<quint32, NetStatistic> m_counters;
    QVector<int> m_queueWaits;
    QMutex *m_guard = nullptr;
};
