/*
 * Answers HTTP requests on the test's own event loop. Bytes gather per socket in m_buffer until
 * the blank line that ends the head; then the second word of the request is added to targets, and
 * status and body go out as they stand at that moment, so a test can change them between requests.
 */
#pragma once

#include <QHash>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>

// A calendar service on 127.0.0.1: answers every GET with the given status
// and body and keeps the request targets it saw.
class CalendarStub : public QTcpServer
{
public:
    int status = 200;
    QByteArray body = "[]";
    QList<QByteArray> targets;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_buffer[socket] += socket->readAll();
            const QByteArray &request = m_buffer[socket];
            // A head may arrive in several pieces; until it is complete, nothing is recorded or
            // answered.
            if (!request.contains("\r\n\r\n"))
                return;
            targets << request.split(' ').value(1);
            socket->write("HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Error") +
                          "\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QHash<QTcpSocket *, QByteArray> m_buffer;
};
