/*
 * Recognises repeated reports by comparing the sender and the serialised records with those taken
 * before; take() first drops entries older than a second, and a rejected copy does not prolong the
 * entry it matched.
 */
#include "recentreports.h"

#include "monotonicclock.h"

namespace {
QByteArray wireOf(const NetStatisticList &list)
{
    QByteArray bytes(list.size() * int(sizeof(NetStatistic)), '\0');
    for (int i = 0; i < list.size(); ++i)
        list.at(i).toWire(bytes.data() + i * int(sizeof(NetStatistic)));
    return bytes;
}
} // namespace

bool RecentReports::take(const NetStatisticList &list, const TavixAddress &sender)
{
    const qint64 now = MonotonicClock::nowMs();
    // Backwards, so that a removal does not shift entries still to be checked.
    for (int i = m_reports.size() - 1; i >= 0; --i) {
        if (now - m_reports.at(i).takenMs > 1000)
            m_reports.removeAt(i);
    }
    const QByteArray records = wireOf(list);
    for (const Report &report : qAsConst(m_reports)) {
        if (report.sender == sender && report.records == records)
            return false;
    }
    m_reports.append(Report{sender, records, now});
    return true;
}
