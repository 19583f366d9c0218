#pragma once

#include "tavixnetstatistic.h"

#include <QJsonObject>
#include <QPointer>
#include <algorithm>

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
    // queue sent first, sent again and given up; duplicates received;
    // "queueWait": {"count","median","max"}, the milliseconds the packets
    // waited in the send queue before their first transmission.
    QJsonObject totals()
    {
        QJsonObject wait{{"count", 0}, {"median", 0}, {"max", 0}};
        if (m_statistic) {
            m_statistic->timeout();
            QVector<int> waits = m_statistic->queueWaits();
            if (!waits.isEmpty()) {
                std::sort(waits.begin(), waits.end());
                wait = {{"count", waits.size()}, {"median", waits.at(waits.size() / 2)}, {"max", waits.last()}};
            }
        }
        return {{"sent", m_sent},           {"resent", m_resent}, {"dropped", m_dropped},
                {"duplicates", m_duplicates}, {"queueWait", wait}};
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
