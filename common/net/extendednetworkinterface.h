#pragma once

#include <QHostAddress>
#include <QNetworkInterface>
#include <QString>

// One network interface of the computer as Qt reports it, plus its kind
// (Loopback, LAN, WLAN, Mobile, point-to-point, Tunnel) read from the system's
// interface table, and the tests that decide whether it is active and whether
// the station network may use it.
class ExtendedNetworkInterface : public QNetworkInterface
{
public:
    enum Kind { Unknown = 0, Loopback = 1, Lan = 2, Wlan = 3, Mobile = 4, PointToPoint = 5, Tunnel = 6 };

    ExtendedNetworkInterface();
    explicit ExtendedNetworkInterface(const QNetworkInterface &other);
    ExtendedNetworkInterface &operator=(const QNetworkInterface &other);
    bool operator==(const QNetworkInterface &other) const { return index() == other.index(); }

    int getType() const;
    QString typeName() const;
    static QString kindName(int kind);
    bool hasIPv4() const;
    bool isActive() const;
    bool isUsable() const;
    QHostAddress ipv4Address() const;

    int medium() const { return m_medium; }
    bool tunnelLike() const { return m_tunnelLike; }

    // The rules on their own, for any flags (the instance methods use them).
    // Applies one table row's interface type; returns the kind when the type
    // fixes it directly (loopback, tunnel), else 0.
    static int applyIfType(int ifType, int *medium, bool *tunnelLike);
    static int deriveKind(bool tunnelLike, InterfaceFlags flags, int medium);
    static bool usableRule(bool active, int kind, InterfaceFlags flags);

private:
    void readSystemType();

    int m_medium = 0;
    bool m_tunnelLike = false;
    mutable int m_kind = 0;
};

// The computer's host name, as the transport puts it into its packets.
QString localHostName();
