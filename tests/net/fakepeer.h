#pragma once

#include "netpacketheader.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QVector>
#include <functional>

class QSocketNotifier;

// One datagram the fake peer received: kernel arrival time, source, bytes.
struct PeerDatagram
{
    qint64 stampNs = 0; // CLOCK_REALTIME arrival time as the kernel stamped it
    QHostAddress source;
    QByteArray bytes;
    int socketIndex = 0;

    bool isValidHeader() const { return bytes.size() >= TavixNet::HeaderSize; }
    // Header fields in host order (the datagram as received is big-endian).
    quint32 checksum() const;
    quint32 seq() const;
    quint16 size() const;
    quint8 version() const { return quint8(bytes.at(10)); }
    quint8 srcAddr() const { return quint8(bytes.at(11)); }
    quint8 srcSub() const { return quint8(bytes.at(12)); }
    quint8 dstAddr() const { return quint8(bytes.at(13)); }
    quint8 dstSub() const { return quint8(bytes.at(14)); }
    quint8 kind() const { return quint8(bytes.at(15)); }
    QString host() const;
    quint16 age() const;
    quint16 counter() const;
    QByteArray payload() const { return bytes.mid(TavixNet::HeaderSize); }
};

// A packet to craft: every header field may be set, the checksum is computed
// unless given.
struct PeerPacket
{
    quint8 kind = DATA;
    quint32 seq = 0;
    int size = -1; // -1: the payload's length
    quint8 version = TavixNet::ProtocolVersion;
    quint8 srcAddr = 0;
    quint8 srcSub = 0;
    quint8 dstAddr = 0;
    quint8 dstSub = 0;
    QByteArray host = "fakepeer";
    quint16 age = 0;
    int counter = -1; // -1: the peer's own running counter
    QByteArray payload;
    bool badChecksum = false;
};

// A scripted station for tests: speaks the 80-byte header on the station
// port, records every datagram with its kernel time stamp and sends crafted
// packets. It listens on the loopback broadcast address and, when asked, on
// the group of one named interface.
class FakePeer : public QObject
{
    Q_OBJECT

public:
    explicit FakePeer(QObject *parent = nullptr);
    ~FakePeer() override;

    bool openLoopback();
    bool openMulticast(const QString &interfaceName);
    // A socket that only sends, to the loopback broadcast address, from this
    // local address: any 127.x address stands for another host.
    bool openSender(const QString &address);

    // A packet of a kind between two stations (the peer's running counter unless given).
    static PeerPacket packet(quint8 kind, quint32 seq, quint8 src, quint8 srcSub, quint8 dst, quint8 dstSub,
                             const QByteArray &host, const QByteArray &payload = QByteArray(), int counter = -1);
    // Builds the datagram of a packet (header in network order, checksum).
    QByteArray build(const PeerPacket &packet);
    // Sends raw bytes on every open socket; false when none took them.
    bool sendRaw(const QByteArray &datagram);
    bool send(const PeerPacket &packet) { return sendRaw(build(packet)); }
    // Convenience packets of a station at src/srcSub with this peer's host.
    bool sendPing(quint8 src, quint8 srcSub, const QByteArray &host = "fakepeer");
    bool sendPong(quint8 src, quint8 srcSub, const QByteArray &host = "fakepeer", quint8 version = 12);
    bool sendShutdown(quint8 src, quint8 srcSub, const QByteArray &host = "fakepeer");
    bool sendAck(quint32 seq, quint8 src, quint8 srcSub, quint8 dst, quint8 dstSub,
                 const QByteArray &host = "fakepeer");

    // The running counter of the next packet; 0 is where a transport
    // started anew begins.
    void setCounter(quint16 counter) { m_counter = counter; }
    quint16 nextCounter() const { return m_counter; }

    const QVector<PeerDatagram> &datagrams() const { return m_received; }
    QVector<PeerDatagram> matching(const std::function<bool(const PeerDatagram &)> &pred) const;
    void clear() { m_received.clear(); }
    // Processes events until a datagram matching pred arrived (counting those
    // already recorded) or the time is up.
    bool waitFor(const std::function<bool(const PeerDatagram &)> &pred, int timeoutMs = 5000, int count = 1);
    // Drains the sockets now (also done from the event loop).
    void poll();

signals:
    void received(const PeerDatagram &datagram);

private:
    bool openSocket(bool loopback, const QString &interfaceName);
    void readSocket(int index);

    struct Sock
    {
        int fd;
        bool loopback;
        QSocketNotifier *notifier;
    };
    QVector<Sock> m_sockets;
    QVector<PeerDatagram> m_received;
    quint16 m_counter = 0;
};
