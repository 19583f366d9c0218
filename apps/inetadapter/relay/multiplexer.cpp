#include "multiplexer.h"

#include <QDebug>
#include <QHostAddress>
#include <QUdpSocket>

namespace {
// On Linux a socket bound to 127.0.0.1 does not see datagrams sent to the
// loopback broadcast address, which is where the stations send on loopback.
const QHostAddress loopbackBroadcast(QStringLiteral("127.255.255.255"));
} // namespace

Multiplexer::Multiplexer(QObject *parent)
    : QObject(parent)
{
    for (int port = FirstPort; port <= LastPort; ++port) {
        auto *socket = new QUdpSocket(this);
        socket->setProperty("relayPort", port);
        connect(socket, &QUdpSocket::readyRead, this, &Multiplexer::multiplex);
        m_sockets.append(socket);
    }
}

void Multiplexer::bindAll()
{
    for (QUdpSocket *socket : qAsConst(m_sockets)) {
        if (socket->state() == QAbstractSocket::BoundState)
            continue;
        const quint16 port = quint16(socket->property("relayPort").toInt());
        if (!socket->bind(loopbackBroadcast, port,
                          QAbstractSocket::ShareAddress | QAbstractSocket::ReuseAddressHint))
            qDebug() << "Multiplexer::bindAll: cannot bind port" << port << socket->errorString();
    }
}

void Multiplexer::closeAll()
{
    for (QUdpSocket *socket : qAsConst(m_sockets))
        socket->close();
}

int Multiplexer::boundCount() const
{
    int count = 0;
    for (const QUdpSocket *socket : m_sockets)
        if (socket->state() == QAbstractSocket::BoundState)
            ++count;
    return count;
}

void Multiplexer::multiplex()
{
    auto *socket = qobject_cast<QUdpSocket *>(sender());
    if (!socket)
        return;
    demultiplex_t record;
    record.setPort(socket->localPort());
    while (socket->hasPendingDatagrams() || socket->bytesAvailable() > 0) {
        quint16 senderPort = 0;
        const qint64 length =
            socket->readDatagram(record.payload(), demultiplex_t::MaxPayload, nullptr, &senderPort);
        if (length < 0)
            break;
        // A relay's own deliveries come from its sending port: passing them
        // on would echo them back and forth between two relays.
        if (length == 0 || senderPort == RelaySendPort)
            continue;
        record.setSize(quint16(length + 2));
        emit dataToSend(record);
    }
}
