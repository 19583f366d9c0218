/*
 * Supplies pairs of interface index and type number, from an installed provider if there is one
 * and otherwise from Qt's interface list. A mutex guards the provider, which read() and
 * setProvider() share.
 */
#include "iftypetable.h"

#include <QMutex>

namespace {
QMutex providerMutex;
IfTypeTable::Provider &provider()
{
    static IfTypeTable::Provider p;
    return p;
}
} // namespace

namespace IfTypeTable {

int ianaTypeOf(QNetworkInterface::InterfaceType type)
{
    switch (type) {
    case QNetworkInterface::Loopback:
        return 24;
    case QNetworkInterface::Ethernet:
        return 6;
    case QNetworkInterface::Ieee80211: // also Qt's Wifi, a wireless Ethernet link
        return 71;
    case QNetworkInterface::Ppp:
        return 23;
    case QNetworkInterface::Fddi:
        return 15;
    case QNetworkInterface::Virtual:
        return 131;
    case QNetworkInterface::Ieee80216:
        return 237;
    default:
        return 1; // "other": CAN, SLIP, IEEE 802.15.4, raw IP and unknown links
    }
}

bool read(QVector<IfTableRow> *rows)
{
    rows->clear();
    {
        QMutexLocker lock(&providerMutex);
        // The provider runs with the mutex held, so it must not call read() or setProvider(),
        // which would deadlock. Its answer is final: false does not lead to the system list.
        if (provider())
            return provider()(rows);
    }
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all)
        rows->append(IfTableRow{iface.index(), ianaTypeOf(iface.type())});
    return true;
}

void setProvider(Provider p)
{
    QMutexLocker lock(&providerMutex);
    provider() = std::move(p);
}

} // namespace IfTypeTable
