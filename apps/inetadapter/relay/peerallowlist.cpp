/*
 * Turns a text of addresses and networks into address and prefix pairs and tests peers against
 * them.
 */
#include "peerallowlist.h"

#include <QRegularExpression>

QHostAddress PeerAllowList::plainAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : address;
}

bool PeerAllowList::parse(const QString &text)
{
    m_networks.clear();
    m_error.clear();
    // Entries gather in a local list, so a bad one after good ones leaves m_networks empty, not
    // half filled.
    QVector<QPair<QHostAddress, int>> networks;
    const QStringList entries =
        text.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    for (const QString &entry : entries) {
        // The address starts out null, so a host that does not parse is caught by the check below.
        QPair<QHostAddress, int> network;
        if (entry.contains(QLatin1Char('/'))) {
            network = QHostAddress::parseSubnet(entry);
        } else {
            const QHostAddress address(entry);
            if (!address.isNull())
                network = qMakePair(address, address.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128);
        }
        if (network.first.isNull() || network.second < 0) {
            m_error = QStringLiteral("not an address or network: %1").arg(entry);
            return false;
        }
        networks.append(network);
    }
    m_networks = networks;
    return true;
}

bool PeerAllowList::allows(const QHostAddress &peer) const
{
    const QHostAddress address = plainAddress(peer);
    if (m_networks.isEmpty())
        return address.isLoopback();
    for (const auto &network : m_networks)
        if (address.isInSubnet(network))
            return true;
    return false;
}
