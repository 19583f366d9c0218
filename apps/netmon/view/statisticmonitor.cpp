/*
 * Turns reported counters into a state for each direction between two stations. updateStatistic()
 * adds a report to the newest window of the directions it concerns; maintain(), driven by a 30
 * second timer, rates the sum over an entry's windows and then opens a new one. dump() sums the
 * windows afresh but shows the state of the last rating, so the two can differ until the next
 * timeout.
 */
#include "statisticmonitor.h"

#include <QDebug>

namespace {
const quint32 juryGroupArea1 = 0x2100;

void addTx(NetStatistic *to, const NetStatistic &from)
{
    // The cast wraps at 16 bits: 65535 + 1 gives 0.
    to->sent = quint16(to->sent + from.sent);
    to->resent = quint16(to->resent + from.resent);
    to->dropped = quint16(to->dropped + from.dropped);
}

void addRx(NetStatistic *to, const NetStatistic &from)
{
    to->received = quint16(to->received + from.received);
    to->duplicates = quint16(to->duplicates + from.duplicates);
    to->heartbeats = quint16(to->heartbeats + from.heartbeats);
}
} // namespace

StatisticMonitor::StatisticMonitor()
{
    connect(&m_timer, &QTimer::timeout, this, &StatisticMonitor::maintain);
    m_timer.start(30000);
}

StatisticMonitor::~StatisticMonitor()
{
    qDeleteAll(m_entries);
}

NetStatistic &StatisticMonitor::recordFor(quint32 key)
{
    // operator[] inserts a null pointer for a new key, and the reference lets the new entry be
    // stored without a second lookup.
    StatisticEntry *&entry = m_entries[key];
    if (!entry) {
        entry = new StatisticEntry;
        entry->records.append(NetStatistic());
    }
    return entry->records.first();
}

NetStatistic StatisticMonitor::sumOf(const StatisticEntry &entry)
{
    NetStatistic sum;
    for (const NetStatistic &record : entry.records) {
        addTx(&sum, record);
        addRx(&sum, record);
    }
    return sum;
}

void StatisticMonitor::count(const NetStatisticList &list, quint32 sender)
{
    for (const NetStatistic &record : list) {
        const quint32 partner = record.code;
        if (partner == 0 || partner == juryGroupArea1)
            continue;
        // A record describes both directions seen from the sender. With sender 0x0101 and partner
        // 0x2101, what was sent goes under key 0x01012101 and what was received under 0x21010101.
        addTx(&recordFor(sender * 65536 + partner), record);
        addRx(&recordFor(partner * 65536 + sender), record);
    }
}

void StatisticMonitor::updateStatistic(const NetStatisticList &list, TavixAddress &sender)
{
    const quint32 code = sender.stationCode();
    if (code == 0)
        return;
    count(list, code);
    // What the sender sent to the jury group of area 1 counts once more for
    // every jury of area 1 it reported on.
    int group = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).code == juryGroupArea1) {
            group = i;
            break;
        }
    }
    if (group < 0)
        return;
    NetStatisticList juries;
    for (int i = 0; i < list.size(); ++i) {
        // The high byte selects the area: 0x2103 matches, 0x2203 does not. The group's own record
        // is left out, since count() skips its code.
        if (i != group && (list.at(i).code & 0xff00) == juryGroupArea1) {
            NetStatistic copy = list.at(group);
            copy.code = list.at(i).code;
            juries.append(copy);
        }
    }
    count(juries, code);
}

void StatisticMonitor::maintain()
{
    for (StatisticEntry *entry : qAsConst(m_entries)) {
        const NetStatistic sum = sumOf(*entry);
        const bool traffic = sum.received + sum.heartbeats > 0;
        // Drops outrank resends, and resends outrank plain traffic. A silent direction keeps a
        // warning or alert it already has, while an OK one turns to DEAD; new traffic without
        // drops and resends brings it back to OK.
        int state;
        if (sum.dropped > 0)
            state = RxAlert;
        else if (sum.resent > 0)
            state = traffic ? RxWarn : RxAlert;
        else if (traffic)
            state = Ok;
        else
            state = entry->alertState > 0 ? entry->alertState : Dead;
        if (state != entry->alertState) {
            qDebug("alertState changed %d --> %d", entry->alertState, state);
            if (state > entry->alertState)
                qDebug("need to alert");
            entry->alertState = state;
        }
    }
    // The new window is opened after the rating, so the rating covers up to five windows, about
    // 150 seconds.
    for (StatisticEntry *entry : qAsConst(m_entries)) {
        entry->records.prepend(NetStatistic());
        while (entry->records.size() > 5)
            entry->records.removeLast();
    }
}

QString StatisticMonitor::stateText(int state, quint32 key)
{
    switch (state) {
    case Ok:
        return QStringLiteral("OK");
    case Dead:
        return QStringLiteral("DEAD");
    case RxWarn:
        return QStringLiteral("<b><font color=\"red\">Rx WARN %1</font></b>").arg(stationName(key & 0xffff));
    case RxAlert:
        return QStringLiteral("<b><font color=\"red\">Rx ALERT %1</font></b>").arg(stationName(key & 0xffff));
    default:
        return QString();
    }
}

QString StatisticMonitor::dump() const
{
    QString text = QStringLiteral("<p>StatisticMonitor::dump()<br>");
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it) {
        const NetStatistic sum = sumOf(*it.value());
        text += QStringLiteral("<b>") + stationName(it.key() >> 16) + QStringLiteral(" --> ") +
                stationName(it.key() & 0xffff) +
                QStringLiteral("&nbsp;&nbsp;Tx:</b>%1 &nbsp;&nbsp;&nbsp; <b>Rx:</b> %2 ")
                    .arg(sum.txText(), sum.rxText()) +
                stateText(it.value()->alertState, it.key()) + QStringLiteral("<br>");
    }
    return text;
}
