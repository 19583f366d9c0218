/*
 * Fetches the IPv4 route table as text, from the kernel or an installed provider, and parses it
 * into rows. The mutex covers both the swap and the call of the provider, so neither can overlap
 * the other. It is not recursive: a provider that calls read() or setProvider() would deadlock.
 */
#include "routetable.h"

#include <QFile>
#include <QMutex>
#include <QStringList>

namespace {
QMutex providerMutex;
RouteTable::Provider &provider()
{
    static RouteTable::Provider p;
    return p;
}

bool readKernelTable(QString *text)
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    *text = QString::fromLatin1(file.readAll());
    return true;
}

bool parseHex(const QString &field, quint32 *value)
{
    bool ok = false;
    const uint v = field.toUInt(&ok, 16);
    if (!ok || field.size() > 8)
        return false;
    *value = v;
    return true;
}
} // namespace

QString RouteRow::gatewayText() const
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(gateway & 0xff)
        .arg((gateway >> 8) & 0xff)
        .arg((gateway >> 16) & 0xff)
        .arg((gateway >> 24) & 0xff);
}

namespace RouteTable {

bool parse(const QString &text, QVector<RouteRow> *rows)
{
    rows->clear();
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return false;
    const QStringList header = lines.first().split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    const int ifaceCol = header.indexOf(QStringLiteral("Iface"));
    const int destCol = header.indexOf(QStringLiteral("Destination"));
    const int gatewayCol = header.indexOf(QStringLiteral("Gateway"));
    if (ifaceCol < 0 || destCol < 0 || gatewayCol < 0)
        return false;
    // Columns are found by name, so their order may vary. With Iface, Destination and Gateway at
    // 0, 1 and 2, a row needs at least 3 fields.
    const int needed = qMax(ifaceCol, qMax(destCol, gatewayCol)) + 1;
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines.at(i).split(QRegExp(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        if (fields.size() < needed)
            continue;
        RouteRow row;
        row.iface = fields.at(ifaceCol);
        if (!parseHex(fields.at(destCol), &row.destination) || !parseHex(fields.at(gatewayCol), &row.gateway))
            continue;
        rows->append(row);
    }
    // A header without usable rows still counts as success, with an empty list.
    return true;
}

bool read(QVector<RouteRow> *rows)
{
    rows->clear();
    QString text;
    bool got;
    {
        QMutexLocker lock(&providerMutex);
        got = provider() ? provider()(&text) : readKernelTable(&text);
    }
    // Parsing needs only the local text, so it runs after the lock is released.
    return got && parse(text, rows);
}

void setProvider(Provider p)
{
    QMutexLocker lock(&providerMutex);
    provider() = std::move(p);
}

} // namespace RouteTable
