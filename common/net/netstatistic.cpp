/*
 * Turns the counters of one station into its name, rich-text table cells and the wire record of a
 * STATISTIC packet. Code 0 is the heartbeat row rather than a station, so its name and round-trip
 * text follow other rules. The text methods only read the counters, and each guards its divisor
 * before averaging. Reader and writer of the record must keep identical offsets.
 */
#include "netstatistic.h"

#include "tavixaddress.h"

#include <QtEndian>

namespace {
const char *const redOpen = "<font color=\"red\"><b>";
const char *const redClose = "</b></font>";
} // namespace

QString formatMs(int ms, int threshold)
{
    // A value equal to the threshold stays plain; 1045 ms prints as "1.045".
    const bool red = ms > threshold;
    return QString::asprintf("%s%d.%03d%s", red ? redOpen : "", ms / 1000, ms % 1000, red ? redClose : "");
}

QString stationName(quint32 code)
{
    // Splits the key built by TavixAddress::stationCode(): 0x2103 gives type 2, area 1, sub 3,
    // hence "Jury_3_1".
    const TavixAddress address(int(code >> 12), (code >> 8) & 15, int(code & 255));
    if (address.type == AppJury && address.sub == 0)
        return QString();
    QString name = address.getAppName();
    // Packets for the Buero are addressed with area 0 whatever the sender's area, so its name
    // carries none.
    if (address.type != AppBuero)
        name += QString::asprintf("_%d", int(address.area));
    return name;
}

QString stationNameOrAlive(quint32 code)
{
    return code == 0 ? QStringLiteral("Alive") : stationName(code);
}

QString NetStatistic::getName() const
{
    return stationNameOrAlive(code);
}

QString NetStatistic::txText() const
{
    QString text = sent ? QString::asprintf("%d/", int(sent)) : QStringLiteral("-/");
    text += resent ? QString::asprintf("<b>%d</b>/", int(resent)) : QStringLiteral("-/");
    text += dropped ? QString::asprintf("%s%d%s", redOpen, int(dropped), redClose) : QStringLiteral("-");
    return text;
}

QString NetStatistic::rxText() const
{
    QString text = received ? QString::asprintf("%d/", int(received)) : QStringLiteral("-/");
    text += duplicates ? QString::asprintf("%s%d%s", redOpen, int(duplicates), redClose) : QStringLiteral("-");
    text += QStringLiteral("&nbsp;&nbsp;");
    // Zero heartbeats means a silent station and is shown in red, while zero received packets is
    // just a dash.
    text += heartbeats ? QString::number(heartbeats) : QString::asprintf("%s0%s", redOpen, redClose);
    return text;
}

QString NetStatistic::rttText() const
{
    // The average runs over sent packets for a station and over heartbeats for code 0. With sent 4
    // and rttSum 1000 it is 250 ms, which is still plain because red starts above 250.
    const int samples = code != 0 ? sent : heartbeats;
    if (samples == 0)
        return code != 0 ? QString() : QString::asprintf("%sDEAD%s", redOpen, redClose);
    const int t1 = code != 0 ? 250 : 100;
    const int t2 = code != 0 ? 500 : 100;
    return formatMs(int(rttSum / quint32(samples)), t1) + QLatin1Char('/') + formatMs(rttMax, t2);
}

QString NetStatistic::delayText() const
{
    if (received == 0)
        return QString();
    return formatMs(int(procSum / received), 150) + QLatin1Char('/') + formatMs(procMax, 250);
}

void NetStatistic::toWire(char *record) const
{
    qToBigEndian(code, record + 0);
    qToBigEndian(rttSum, record + 4);
    qToBigEndian(procSum, record + 8);
    qToBigEndian(rttMax, record + 12);
    qToBigEndian(procMax, record + 14);
    qToBigEndian(sent, record + 16);
    qToBigEndian(resent, record + 18);
    qToBigEndian(dropped, record + 20);
    qToBigEndian(reserved, record + 22);
    qToBigEndian(received, record + 24);
    qToBigEndian(duplicates, record + 26);
    qToBigEndian(heartbeats, record + 28);
    // Bytes 30 and 31 are sent as zero and fromWire() skips them, so the record must have room for
    // all 32 bytes.
    qToBigEndian(quint16(0), record + 30);
}

NetStatistic NetStatistic::fromWire(const char *record)
{
    NetStatistic s;
    s.code = qFromBigEndian<quint32>(record + 0);
    s.rttSum = qFromBigEndian<quint32>(record + 4);
    s.procSum = qFromBigEndian<quint32>(record + 8);
    s.rttMax = qFromBigEndian<quint16>(record + 12);
    s.procMax = qFromBigEndian<quint16>(record + 14);
    s.sent = qFromBigEndian<quint16>(record + 16);
    s.resent = qFromBigEndian<quint16>(record + 18);
    s.dropped = qFromBigEndian<quint16>(record + 20);
    s.reserved = qFromBigEndian<quint16>(record + 22);
    s.received = qFromBigEndian<quint16>(record + 24);
    s.duplicates = qFromBigEndian<quint16>(record + 26);
    s.heartbeats = qFromBigEndian<quint16>(record + 28);
    return s;
}
