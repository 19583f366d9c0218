#pragma once

#include <QHostAddress>
#include <QPair>
#include <QString>
#include <QVector>

// The client addresses a relay server accepts: single addresses and networks
// ("10.0.0.7", "192.168.1.0/24", "fd00::/8"), separated by commas, semicolons
// or blanks. An empty list accepts loopback peers only.
class PeerAllowList
{
public:
    // Replaces the list; false (and the list left empty) when an entry is not
    // an address or network, named in errorText().
    bool parse(const QString &text);
    bool isEmpty() const { return m_networks.isEmpty(); }
    bool allows(const QHostAddress &peer) const;
    QString errorText() const { return m_error; }
    // The address as a peer has it: an IPv4 peer reached over a dual-stack
    // listener (::ffff:a.b.c.d) as a.b.c.d.
    static QHostAddress plainAddress(const QHostAddress &address);

private:
    QVector<QPair<QHostAddress, int>> m_networks;
    QString m_error;
};
