#pragma once

#include "netstatistic.h"
#include "tavixaddress.h"

#include <QByteArray>
#include <QList>

// Remembers the statistics reports taken within the last second, so that a
// copy of a report (the same records from the same sender, arriving over a
// second interface in any order) is dropped while the parts of a report that
// came as several packets are all taken. Time is read from the monotonic
// clock.
class RecentReports
{
public:
    // True when the report is new (and remembers it), false for a copy of a
    // report taken from the same sender within the last second.
    bool take(const NetStatisticList &list, const TavixAddress &sender);

private:
    struct Report
    {
        TavixAddress sender;
        QByteArray records;
        qint64 takenMs;
    };
    QList<Report> m_reports;
};
