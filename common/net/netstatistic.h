#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

// The traffic counters of one station over one report period, as kept in
// memory and as one 32-byte record of a STATISTIC packet (big-endian there).
struct NetStatistic
{
    quint32 code = 0;
    quint32 rttSum = 0;
    quint32 procSum = 0;
    quint16 rttMax = 0;
    quint16 procMax = 0;
    quint16 sent = 0;
    quint16 resent = 0;
    quint16 dropped = 0;
    quint16 reserved = 0;
    quint16 received = 0;
    quint16 duplicates = 0;
    quint16 heartbeats = 0;
    quint16 unused = 0;

    // "Alive" for code 0, else stationName(code).
    QString getName() const;
    QString txText() const;
    QString rxText() const;
    QString rttText() const;
    QString delayText() const;

    // The 32-byte wire record, and back.
    void toWire(char *record) const;
    static NetStatistic fromWire(const char *record);
};
static_assert(sizeof(NetStatistic) == 32, "statistic record is 32 bytes");

using NetStatisticList = QList<NetStatistic>;
Q_DECLARE_METATYPE(NetStatistic)
Q_DECLARE_METATYPE(NetStatisticList)

// Seconds and milliseconds of ms ("0.045"), red and bold above threshold.
QString formatMs(int ms, int threshold);
// Name of the station of a code: "Chief_1", "Jury_2_1", "Buero", "Anzeige_2";
// a null text for a code of every jury of an area (type 2, sub 0).
QString stationName(quint32 code);
// "Alive" for code 0, else stationName(code).
QString stationNameOrAlive(quint32 code);
