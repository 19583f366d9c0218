#pragma once

#include "demultiplex.h"

#include <QObject>
#include <QVector>

class QUdpSocket;

// Picks up the datagrams that the local stations send on the loopback interface
// to the five station ports and hands each one on as a record.
class Multiplexer : public QObject
{
    Q_OBJECT
public:
    enum : quint16 { FirstPort = 20593, LastPort = 20597, RelaySendPort = 25964 };

    explicit Multiplexer(QObject *parent = nullptr);

    // Binds the five sockets so that they receive the loopback broadcasts of
    // the stations; closes them again.
    void bindAll();
    void closeAll();
    // Number of sockets currently bound (0 to 5).
    int boundCount() const;

    static bool isStationPort(int port) { return port >= FirstPort && port <= LastPort; }

signals:
    void dataToSend(const demultiplex_t &record);

private slots:
    void multiplex();

private:
    QVector<QUdpSocket *> m_sockets;
};
