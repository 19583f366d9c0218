#pragma once

#include <QNetworkInterface>
#include <QVector>
#include <functional>

// The computer's interface table: for each interface index its interface
// type as an IANA ifType number (6 Ethernet, 71 IEEE 802.11, 24 software
// loopback, 23 PPP, 131 tunnel, ...). On Linux the numbers are derived from
// the link type that the kernel reports for the interface; tests may install
// a table of their own.
struct IfTableRow
{
    int index = 0;
    int ifType = 0;
};

namespace IfTypeTable {
using Provider = std::function<bool(QVector<IfTableRow> *rows)>;

// Fills rows with the current table; false when it cannot be read.
bool read(QVector<IfTableRow> *rows);
// Replaces the system table (null restores it).
void setProvider(Provider provider);
// The ifType number for Qt's link type of an interface.
int ianaTypeOf(QNetworkInterface::InterfaceType type);
} // namespace IfTypeTable
