#pragma once

#include "netstatistic.h"
#include "tavixaddress.h"

#include <QHash>
#include <QObject>
#include <QTimer>

// The counters of one direction between two stations: a record per window of
// 30 seconds, newest first (at most 5 after a maintenance), and its alert state.
struct StatisticEntry
{
    NetStatisticList records;
    int alertState = 0;
};

// Adds the stations' statistics reports up per direction (the sending
// station's code * 65536 + the receiving station's code) in windows of 30
// seconds and rates every direction: 0 OK, 1 DEAD, 6 resends (warning),
// 7 drops or resends without traffic (alert). All sums are 16-bit.
class StatisticMonitor : public QObject
{
    Q_OBJECT

public:
    enum State { Ok = 0, Dead = 1, RxWarn = 6, RxAlert = 7 };

    StatisticMonitor();
    ~StatisticMonitor() override;

    // The newest record of a direction, created (with state 0) when missing.
    NetStatistic &recordFor(quint32 key);
    // The sum of an entry's records.
    static NetStatistic sumOf(const StatisticEntry &entry);
    // The summary of every direction with its state.
    QString dump() const;
    // The text of a state in the summary.
    static QString stateText(int state, quint32 key);

    const QHash<quint32, StatisticEntry *> &entries() const { return m_entries; }

public slots:
    void updateStatistic(const NetStatisticList &list, TavixAddress &sender);
    void maintain();

private:
    void count(const NetStatisticList &list, quint32 sender);

    QHash<quint32, StatisticEntry *> m_entries;
    QTimer m_timer;
};
