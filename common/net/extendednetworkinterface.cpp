/*
 * Works out what kind of link a network interface is and whether it can be used. Construction, or
 * assignment of an interface with another index, looks that index up in the type table and stores
 * a medium code, a tunnel mark and sometimes a finished kind. getType() derives a missing kind
 * from these and the interface flags, and isUsable() combines it with the active test and the
 * multicast flag.
 */
#include "extendednetworkinterface.h"

#include "iftypetable.h"

#include <QDebug>
#include <QHostInfo>

ExtendedNetworkInterface::ExtendedNetworkInterface() = default;

ExtendedNetworkInterface::ExtendedNetworkInterface(const QNetworkInterface &other)
    : QNetworkInterface(other)
{
    readSystemType();
}

ExtendedNetworkInterface &ExtendedNetworkInterface::operator=(const QNetworkInterface &other)
{
    // Compared before the base assignment, which overwrites index(). With an unchanged index the
    // stored medium and kind are kept and the table is not read again.
    const bool indexChanged = other.index() != index();
    QNetworkInterface::operator=(other);
    if (indexChanged)
        readSystemType();
    return *this;
}

int ExtendedNetworkInterface::applyIfType(int ifType, int *medium, bool *tunnelLike)
{
    switch (ifType) {
    case 6:
    case 9:
    case 15:
        *medium = 1;
        return 0;
    case 71:
        *medium = 2;
        return 0;
    // Both types end as Tunnel although 0 is returned: deriveKind() tests the mark first, while
    // medium 3 alone could give Mobile.
    case 23:
    case 37:
        *medium = 3;
        *tunnelLike = true;
        return 0;
    case 24:
        return Loopback;
    case 131:
        return Tunnel;
    case 237:
        *medium = 8;
        return 0;
    case 243:
        *medium = 3;
        return 0;
    case 244:
        *medium = 4;
        return 0;
    // Type 1, for example, gets medium 6, which deriveKind() turns into Mobile unless a flag
    // decides first.
    default:
        *medium = 6;
        return 0;
    }
}

void ExtendedNetworkInterface::readSystemType()
{
    // Reset first, so that an unreadable table or an index without a row leaves medium 0 and the
    // flags alone decide the kind.
    m_medium = 0;
    m_tunnelLike = false;
    m_kind = 0;
    QVector<IfTableRow> rows;
    if (!IfTypeTable::read(&rows))
        return;
    for (const IfTableRow &row : rows) {
        if (row.index != index())
            continue;
        m_kind = applyIfType(row.ifType, &m_medium, &m_tunnelLike);
        qDebug() << "IFTYPE to decod:" << humanReadableName() << row.ifType << getType();
        return;
    }
}

int ExtendedNetworkInterface::deriveKind(bool tunnelLike, InterfaceFlags flags, int medium)
{
    if (tunnelLike)
        return Tunnel;
    if (flags & IsPointToPoint)
        return PointToPoint;
    if (flags & IsLoopBack)
        return Loopback;
    switch (medium) {
    case 1:
        return Lan;
    case 2:
        return Wlan;
    case 0:
        return Unknown;
    default:
        return Mobile;
    }
}

int ExtendedNetworkInterface::getType() const
{
    // 0 stands for both Unknown and not yet derived, so Unknown is worked out again at each call,
    // while another kind stays until readSystemType() runs.
    if (m_kind == 0)
        m_kind = deriveKind(m_tunnelLike, flags(), m_medium);
    return m_kind;
}

QString ExtendedNetworkInterface::kindName(int kind)
{
    static const char *const names[] = {"UNKNOWN", "Loopback", "LAN", "WLAN", "Mobile", "point-to-point", "Tunnel"};
    if (kind < 0 || kind > 6)
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[kind]);
}

QString ExtendedNetworkInterface::typeName() const
{
    return kindName(getType());
}

bool ExtendedNetworkInterface::hasIPv4() const
{
    const auto entries = addressEntries();
    for (const QNetworkAddressEntry &entry : entries)
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return true;
    return false;
}

bool ExtendedNetworkInterface::isActive() const
{
    return (flags() & IsUp) && (flags() & IsRunning) && hasIPv4();
}

bool ExtendedNetworkInterface::usableRule(bool active, int kind, InterfaceFlags flags)
{
    if (!active)
        return false;
    // Loopback is accepted before the multicast test, which Unknown, Lan and Wlan still have to
    // pass.
    if (kind == Loopback)
        return true;
    if (kind == Mobile || kind == PointToPoint || kind == Tunnel)
        return false;
    return flags & CanMulticast;
}

bool ExtendedNetworkInterface::isUsable() const
{
    return usableRule(isActive(), getType(), flags());
}

QHostAddress ExtendedNetworkInterface::ipv4Address() const
{
    const auto entries = addressEntries();
    for (const QNetworkAddressEntry &entry : entries)
        if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
            return entry.ip();
    return QHostAddress();
}

QString localHostName()
{
    return QHostInfo::localHostName();
}
