/*
 * Plays a second participant on the network for tests, sending and receiving UDP datagrams over
 * plain sockets. An open call adds a socket; readSocket() drains it, appends each datagram to one
 * shared list and emits received(), and matching() and waitFor() search that list. The send
 * functions fill a PeerPacket, build() turns it into header, payload and checksum, and sendRaw()
 * sends the bytes through each open socket. At least one socket must therefore be open before
 * sending.
 */
#include "fakepeer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>
#include <QtEndian>

#include <arpa/inet.h>
#include <cstring>
#include <vector>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#ifndef IP_MULTICAST_ALL
#define IP_MULTICAST_ALL 49
#endif

// These getters read big-endian fields at fixed offsets and do not check the length themselves.
// matching() therefore tests isValidHeader() before it passes a datagram to a predicate.
quint32 PeerDatagram::checksum() const { return qFromBigEndian<quint32>(bytes.constData()); }
quint32 PeerDatagram::seq() const { return qFromBigEndian<quint32>(bytes.constData() + 4); }
quint16 PeerDatagram::size() const { return qFromBigEndian<quint16>(bytes.constData() + 8); }
quint16 PeerDatagram::age() const { return qFromBigEndian<quint16>(bytes.constData() + 76); }
quint16 PeerDatagram::counter() const { return qFromBigEndian<quint16>(bytes.constData() + 78); }
QString PeerDatagram::host() const
{
    // The name field is 60 bytes long; reading stops at the first null or at the end of the field,
    // so an unterminated name does not run on into the age.
    return QString::fromUtf8(bytes.constData() + 16, int(qstrnlen(bytes.constData() + 16, 60)));
}

FakePeer::FakePeer(QObject *parent) : QObject(parent) {}

FakePeer::~FakePeer()
{
    for (const Sock &s : qAsConst(m_sockets)) {
        // The notifiers have no parent and must be deleted here, each before its descriptor is
        // closed, so that none watches a closed one. Sockets from openSender() hold a null
        // pointer, which delete accepts.
        delete s.notifier;
        ::close(s.fd);
    }
}

bool FakePeer::openLoopback() { return openSocket(true, QString()); }
bool FakePeer::openMulticast(const QString &interfaceName) { return openSocket(false, interfaceName); }

// Opens a socket for sending only, from a chosen local address. The port stays 0, so the system
// picks a free one, and without a notifier poll() passes over it.
bool FakePeer::openSender(const QString &address)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.toLatin1().constData(), &local.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
        ::close(fd);
        return false;
    }
    m_sockets.append(Sock{fd, true, nullptr});
    return true;
}

bool FakePeer::openSocket(bool loopback, const QString &interfaceName)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    const int one = 1, zero = 0, ttl = 8;
    // Lets this socket share the port with another one on the same machine that also sets the
    // option.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof(one));
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(TavixNet::Port);
    inet_pton(AF_INET, loopback ? TavixNet::LoopbackBroadcast : TavixNet::MulticastGroup, &local.sin_addr);
    // With this option off, Linux delivers only groups that this very socket has joined, not those
    // joined by other sockets on the host.
    if (!loopback)
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof(zero));
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
        ::close(fd);
        return false;
    }
    if (!loopback) {
        ip_mreqn request{};
        inet_pton(AF_INET, TavixNet::MulticastGroup, &request.imr_multiaddr);
        request.imr_ifindex = int(if_nametoindex(interfaceName.toUtf8().constData()));
        // Index 0 means that no interface has this name. Opening then fails, as the kernel would
        // otherwise choose an interface itself.
        if (request.imr_ifindex == 0 ||
            setsockopt(fd, IPPROTO_IP, IP_ADD_MEMBERSHIP, &request, sizeof(request)) != 0) {
            ::close(fd);
            return false;
        }
        ip_mreqn out{};
        out.imr_ifindex = request.imr_ifindex;
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &out, sizeof(out));
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
        // The peer's own datagrams are not wanted back.
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &zero, sizeof(zero));
    }
    const int index = m_sockets.size();
    auto *notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    // The notifier remembers the position and not the Sock, because appending may move the
    // elements. This holds as long as sockets are only added at the end.
    connect(notifier, &QSocketNotifier::activated, this, [this, index] { readSocket(index); });
    m_sockets.append(Sock{fd, loopback, notifier});
    return true;
}

void FakePeer::readSocket(int index)
{
    const int fd = m_sockets.at(index).fd;
    for (;;) {
        char data[4096];
        char control[256];
        sockaddr_in from{};
        iovec iov{data, sizeof(data)};
        // Set up anew for each datagram, since recvmsg() overwrites the name and control lengths
        // with what it actually used.
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof(from);
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = control;
        msg.msg_controllen = sizeof(control);
        const ssize_t n = ::recvmsg(fd, &msg, MSG_DONTWAIT);
        // The socket does not block, so a negative result normally means that the queue is empty.
        // An empty datagram returns 0 and is still recorded.
        if (n < 0)
            return;
        PeerDatagram d;
        // A fallback in case the kernel supplies no time stamp; it has only millisecond precision.
        d.stampNs = QDateTime::currentMSecsSinceEpoch() * 1000000;
        for (cmsghdr *c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
                timespec ts;
                std::memcpy(&ts, CMSG_DATA(c), sizeof(ts));
                d.stampNs = qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
            }
        }
        d.source = QHostAddress(ntohl(from.sin_addr.s_addr));
        d.bytes = QByteArray(data, int(n));
        d.socketIndex = index;
        // Stored before the signal is emitted, so a slot that searches the list already finds this
        // datagram.
        m_received.append(d);
        emit received(d);
    }
}

void FakePeer::poll()
{
    for (int i = 0; i < m_sockets.size(); ++i)
        if (m_sockets.at(i).notifier)
            readSocket(i);
}

static void putBigEndian(char *at, quint32 value, int bytes)
{
    // Fills from the last byte backwards: 0x1234 in two bytes writes 0x34, then 0x12 before it.
    // Higher bits that do not fit are dropped.
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        at[i] = char(value & 0xff);
}

// Can also build malformed packets: a given size may differ from the real payload length, and
// badChecksum makes the sum wrong by one.
QByteArray FakePeer::build(const PeerPacket &p)
{
    std::vector<char> bytes(size_t(TavixNet::HeaderSize + p.payload.size()), '\0');
    std::memcpy(bytes.data() + TavixNet::HeaderSize, p.payload.constData(), size_t(p.payload.size()));
    char *b = bytes.data();
    const quint16 size = quint16(p.size < 0 ? p.payload.size() : p.size);
    putBigEndian(b + 4, p.seq, 4);
    putBigEndian(b + 8, size, 2);
    b[10] = char(p.version);
    b[11] = char(p.srcAddr);
    b[12] = char(p.srcSub);
    b[13] = char(p.dstAddr);
    b[14] = char(p.dstSub);
    b[15] = char(p.kind);
    // Copies at most 59 bytes, so the last byte of the 60-byte field stays zero and ends the name.
    std::memcpy(b + 16, p.host.constData(), size_t(qMin(59, p.host.size())));
    putBigEndian(b + 76, p.age, 2);
    // A negative counter means "take the next own number"; an explicit one leaves m_counter
    // untouched.
    putBigEndian(b + 78, quint16(p.counter < 0 ? m_counter++ : p.counter), 2);
    quint32 sum = 0;
    // The sum covers the declared size but never reads past the buffer: with 10 payload bytes and
    // a size of 4 it stops after the fourth, with a size of 20 after the tenth. It starts at
    // offset 4, behind its own field, and needs all other fields in place.
    const int end = qMin(int(bytes.size()), TavixNet::HeaderSize + int(size));
    for (int i = 4; i < end; ++i)
        sum += quint8(b[i]);
    if (p.badChecksum)
        ++sum;
    putBigEndian(b, sum, 4);
    return QByteArray(bytes.data(), int(bytes.size()));
}

// Succeeds if at least one socket sent the whole datagram; without open sockets the result is
// false.
bool FakePeer::sendRaw(const QByteArray &datagram)
{
    bool any = false;
    for (const Sock &s : qAsConst(m_sockets)) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(TavixNet::Port);
        inet_pton(AF_INET, s.loopback ? TavixNet::LoopbackBroadcast : TavixNet::MulticastGroup, &to.sin_addr);
        if (::sendto(s.fd, datagram.constData(), size_t(datagram.size()), 0, reinterpret_cast<sockaddr *>(&to),
                     sizeof(to)) == datagram.size())
            any = true;
    }
    return any;
}

static QByteArray pingPayload(const QByteArray &host)
{
    char field[TavixNet::HostNameSize] = {};
    std::memcpy(field, host.constData(), size_t(qMin(59, host.size())));
    PingPayload ping;
    TavixNet::fillPingPayload(&ping, QDateTime::currentMSecsSinceEpoch(), field);
    return QByteArray(reinterpret_cast<const char *>(&ping), int(sizeof(ping)));
}

bool FakePeer::sendPing(quint8 src, quint8 srcSub, const QByteArray &host)
{
    PeerPacket p;
    p.kind = PING;
    p.srcAddr = src;
    p.srcSub = srcSub;
    p.host = host;
    p.payload = pingPayload(host);
    return send(p);
}

bool FakePeer::sendPong(quint8 src, quint8 srcSub, const QByteArray &host, quint8 version)
{
    PeerPacket p;
    p.kind = PONG;
    p.srcAddr = src;
    p.srcSub = srcSub;
    p.host = host;
    p.version = version;
    // A pong carries the ping payload followed by four zero bytes.
    p.payload = pingPayload(host) + QByteArray(4, '\0');
    return send(p);
}

bool FakePeer::sendShutdown(quint8 src, quint8 srcSub, const QByteArray &host)
{
    PeerPacket p;
    p.kind = SHUTDOWN;
    p.srcAddr = src;
    p.srcSub = srcSub;
    p.host = host;
    return send(p);
}

PeerPacket FakePeer::packet(quint8 kind, quint32 seq, quint8 src, quint8 srcSub, quint8 dst, quint8 dstSub,
                            const QByteArray &host, const QByteArray &payload, int counter)
{
    PeerPacket p;
    p.kind = kind;
    p.seq = seq;
    p.srcAddr = src;
    p.srcSub = srcSub;
    p.dstAddr = dst;
    p.dstSub = dstSub;
    p.host = host;
    p.payload = payload;
    p.counter = counter;
    return p;
}

bool FakePeer::sendAck(quint32 seq, quint8 src, quint8 srcSub, quint8 dst, quint8 dstSub, const QByteArray &host)
{
    return send(packet(ACK, seq, src, srcSub, dst, dstSub, host));
}

QVector<PeerDatagram> FakePeer::matching(const std::function<bool(const PeerDatagram &)> &pred) const
{
    QVector<PeerDatagram> out;
    for (const PeerDatagram &d : m_received)
        if (d.isValidHeader() && pred(d))
            out.append(d);
    return out;
}

// Counts matches among all datagrams received so far, so earlier ones can satisfy it at once. The
// predicate runs over the whole list in each round and should have no side effects.
bool FakePeer::waitFor(const std::function<bool(const PeerDatagram &)> &pred, int timeoutMs, int count)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // Reading and checking come before the deadline test, so even a timeout of 0 looks once at
        // what has already arrived.
        poll();
        if (matching(pred).size() >= count)
            return true;
        if (deadline.hasExpired())
            return false;
        // Lets other objects in this thread run while waiting, such as code under test that has to
        // answer; the short sleep keeps the loop from using a full core.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}
