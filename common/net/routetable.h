#pragma once

#include <QString>
#include <QVector>
#include <functional>

// One row of the computer's IPv4 route table: the interface name, the
// destination and the next hop (IPv4 numbers, the first octet in the lowest
// byte as the kernel writes them).
struct RouteRow
{
    QString iface;
    quint32 destination = 0;
    quint32 gateway = 0;

    bool isDefault() const { return destination == 0; }
    // The next hop as dotted text ("10.0.0.1").
    QString gatewayText() const;
};

// The computer's IPv4 route table, read from the kernel's text table
// (/proc/net/route: a header line naming the columns, then one row per route
// with Destination and Gateway as little-endian hexadecimal). Tests may
// install a text of their own.
namespace RouteTable {
// Text provider: fills text, false when the table cannot be read.
using Provider = std::function<bool(QString *text)>;

// Parses a table text; false when it is not a route table (no header with
// the Iface, Destination and Gateway columns). Rows that do not parse are skipped.
bool parse(const QString &text, QVector<RouteRow> *rows);
// Reads and parses the current table; false when it cannot be read.
bool read(QVector<RouteRow> *rows);
// Replaces the kernel's table (null restores it).
void setProvider(Provider provider);
} // namespace RouteTable
