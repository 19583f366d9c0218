#pragma once

#include "tavixnetstatistic.h"

#include <QJsonObject>
#include <QPointer>

// Sums the traffic counters a transport reports (every 60 s, then zeroed), so
// that a driver can tell the totals of a whole run: totals() first takes in
// what is counted but not yet reported.
class TrafficTally
{
public:
    explicit TrafficTally(TavixNetStatistic *statistic) : m_statistic(statistic)
    {
        m_connection = QObject::connect(statistic, &TavixNetStatistic::sendStatistic, statistic,
                                        [this](const NetStatisticList &list) { add(list); });
    }
    ~TrafficTally() { QObject::disconnect(m_connection); }
    TrafficTally(const TrafficTally &) = delete;
    TrafficTally &operator=(const TrafficTally &) = delete;

    // {"sent","resent","dropped","duplicates"}: datagrams of the reliable
    // queue sent first, sent again and given up; duplicates received.
    QJsonObject totals()
    {
        if (m_statistic)
            m_statistic->timeout();
        return {{"sent", m_sent}, {"resent", m_resent}, {"dropped", m_dropped}, {"duplicates", m_duplicates}};
    }

private:
    void add(const NetStatisticList &list)
    {
        for (const NetStatistic &s : list) {
            m_sent += s.sent;
            m_resent += s.resent;
            m_dropped += s.dropped;
            m_duplicates += s.duplicates;
        }
    }

    QPointer<TavixNetStatistic> m_statistic;
    QMetaObject::Connection m_connection;
    qint64 m_sent = 0;
    qint64 m_resent = 0;
    qint64 m_dropped = 0;
    qint64 m_duplicates = 0;
};
