#include "tavixnetio.h"

#include "textroutines.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QLoggingCategory>
#include <QUdpSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#ifndef IP_MULTICAST_ALL
#define IP_MULTICAST_ALL 49
#endif

namespace {
qint64 nowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A clock that neither steps nor stops while the computer sleeps: a
// receiver suspended for a break finds its stations' entries as old as the
// break, not kept past the point where their counters can still be placed.
qint64 steadyMs()
{
    timespec t{};
    if (clock_gettime(CLOCK_BOOTTIME, &t) != 0)
        clock_gettime(CLOCK_MONOTONIC, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

sockaddr_in destinationFor(bool loopback)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(TavixNet::Port);
    inet_pton(AF_INET, loopback ? TavixNet::LoopbackBroadcast : TavixNet::MulticastGroup, &to.sin_addr);
    return to;
}

// Host-order IPv4 number of a QHostAddress (also of an IPv4-mapped IPv6 one).
quint32 ipv4Number(const QHostAddress &address, bool *ok)
{
    bool isV4 = false;
    const quint32 n = address.toIPv4Address(&isV4);
    if (ok)
        *ok = isV4;
    return isV4 ? n : 0;
}

// The lines written for every packet are formatted only while debug output
// is on: thousands of packets a minute would otherwise format them for nothing.
bool debugOn()
{
    return QLoggingCategory::defaultCategory()->isDebugEnabled();
}

bool isLoopbackSource(const QHostAddress &address)
{
    bool ok = false;
    const quint32 n = ipv4Number(address, &ok);
    return ok ? (n >> 24) == 127 : address.isLoopback();
}
} // namespace

#define LOCK_QUEUE() lockQueue(__LINE__)
#define UNLOCK_QUEUE() unlockQueue(__LINE__)

TavixNetIo::TavixNetIo(int type, unsigned area, int sub)
{
    sendQueue.setAutoDelete(true);
    resendTimer.setSingleShot(true);
    resendTimer.setTimerType(Qt::PreciseTimer);
    heartbeatThread = new QThread(this);
    qRegisterMetaType<QUdpSocket *>("QUdpSocket*");
    qRegisterMetaType<TavixAddress>("TavixAddress");
    qRegisterMetaType<AppLocation>("AppLocation");
    qRegisterMetaType<NetStatisticList>("NetStatisticList");

    defaultDest = TavixAddress(AppChief, area, 0);
    ownAddr = quint8((type << 4) | (area & 0x0f));
    ownSub = quint8(sub);

    statistic = new TavixNetStatistic();
    statistic->setGuard(&sendMutex);
    connect(statistic, &TavixNetStatistic::sendStatistic, this, &TavixNetIo::sendStatistic);

    connect(&resendTimer, &QTimer::timeout, this, [this] { sendPacketFromQueue(); });
    connect(&ifManager, &IfManager::ifUp, this, &TavixNetIo::ifUp);
    connect(&ifManager, &IfManager::ifDown, this, &TavixNetIo::ifDown);
    connect(&ifManager, &IfManager::rescaned, this, &TavixNetIo::interfacesScanned);

    heartbeatTimer = new QTimer();
    heartbeatTimer->setTimerType(Qt::PreciseTimer);
    heartbeatTimer->moveToThread(heartbeatThread);
    connect(heartbeatTimer, &QTimer::timeout, this, &TavixNetIo::sendPong, Qt::DirectConnection);
    heartbeatInterval = 5000 + 500 * type + 100 * int(area);

    connect(&aliveTimer, &QTimer::timeout, this, &TavixNetIo::checkAlive);
    aliveTimer.start(1000);

    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this,
                &TavixNetIo::sendShutdown);

    copyToBuffer(hostName, localHostName(), TavixNet::HostNameSize);

    heartbeatTimer->setInterval(heartbeatInterval.load());
    connect(heartbeatThread, &QThread::started, heartbeatTimer, QOverload<>::of(&QTimer::start));
    heartbeatThread->start(QThread::currentThread()->priority() == QThread::InheritPriority
                               ? QThread::InheritPriority
                               : QThread::currentThread()->priority());

    ifManager.rescan();
    sendPing();
}

TavixNetIo::~TavixNetIo()
{
    sendShutdown();
    if (heartbeatThread->isRunning()) {
        QMetaObject::invokeMethod(heartbeatTimer, "stop", Qt::BlockingQueuedConnection);
        heartbeatThread->quit();
        heartbeatThread->wait();
    }
    delete heartbeatTimer;
    heartbeatTimer = nullptr;
    {
        QMutexLocker lock(&sendMutex);
        sendTargets.clear();
    }
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        it.key()->flush();
        it.key()->close();
        delete it.key();
    }
    sockets.clear();
    delete statistic;
    statistic = nullptr;
    resendTimer.stop();
    sendQueue.clear();
    stations.setAutoDelete(true);
    stations.clear();
}

qint64 TavixNetIo::now() const
{
    return m_clock ? m_clock() : QDateTime::currentSecsSinceEpoch();
}

// Silences and periods are measured on this clock: an operator setting the
// time or a time sync stepping the system clock must neither drop every
// station at once nor keep one that has gone.
qint64 TavixNetIo::monotonicMs() const
{
    return m_monotonic ? m_monotonic() : steadyMs();
}

QString TavixNetIo::ownHostName() const
{
    return decodeText(hostName, int(qstrnlen(hostName, sizeof(hostName))));
}

// ---------------------------------------------------------------- sockets

void TavixNetIo::ifUp(const ExtendedNetworkInterface *iface)
{
    if (iface->isUsable() && iface->getType() != ExtendedNetworkInterface::Loopback) {
        if (countOtherExternal(iface) == 0)
            clearNetworkAlert();
    }
    newIface(iface);
}

void TavixNetIo::clearNetworkAlert()
{
    networkAlertUp = false;
    emit networkAlert(false, tr("Netzwerkverbindung verfügbar"));
}

// A scan updates every record before it reports any: adapters that came
// back together each see the other one usable, and none of them clears the
// alarm by itself.
void TavixNetIo::interfacesScanned()
{
    refreshSendTargets();
    if (networkAlertUp && countOtherExternal(nullptr) > 0)
        clearNetworkAlert();
}

void TavixNetIo::ifDown(const ExtendedNetworkInterface *iface)
{
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        if (it.value() == iface) {
            qDebug() << "TavixNetIo::ifDown went down: " << iface->humanReadableName();
            shutSocket(it.key());
            break;
        }
    }
    if (countOtherExternal(iface) == 0) {
        lastExternal = 0;
        qWarning() << "no more external interfaces!";
        networkAlertUp = true;
        emit networkAlert(true, tr("Wahrscheinlich ist die Netzwerkverbindung unterbrochen"));
    }
}

int TavixNetIo::countOtherExternal(const ExtendedNetworkInterface *iface)
{
    int n = 0;
    for (const ExtendedNetworkInterface *other : *ifManager.interfaces())
        if (other != iface && other->isUsable() && other->getType() != ExtendedNetworkInterface::Loopback)
            ++n;
    return n;
}

void TavixNetIo::newIface(const ExtendedNetworkInterface *iface)
{
    if (!iface->isUsable())
        return;
    qDebug() << " TavixNetIo::newIface: " << iface->humanReadableName() << iface->ipv4Address().toString();
    lastLoopback = 0;
    versionCountdown = 10;
    lastExternal = monotonicSecs();
    QUdpSocket *socket = nullptr;
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        if (it.value() == iface) {
            socket = it.key();
            qDebug() << "Interface come up again: " << iface->humanReadableName();
            shutSocket(socket);
            break;
        }
    }
    if (!socket) {
        socket = new QUdpSocket();
        connect(socket, &QUdpSocket::readyRead, this, [this] {
            readyReadSeen = true;
            recvMoniPort();
        });
        qDebug() << "socket descriptor" << socket->socketDescriptor() << "  ifaceptr" << iface;
        sockets.insert(socket, iface);
    }
    bindSocket(socket, iface);
    qDebug() << "socket descriptor" << socket->socketDescriptor() << "  ifaceptr" << iface;
    refreshSendTargets();
}

// A socket per interface. On loopback the socket takes the loopback broadcast
// address; on the other interfaces it takes the group, receives only what
// arrives for the group on its own interface and sends through it.
bool TavixNetIo::bindSocket(QUdpSocket *socket, const ExtendedNetworkInterface *iface)
{
    const bool loopback = iface->getType() == ExtendedNetworkInterface::Loopback;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        qWarning() << "TavixNetIo::bindSocket: no socket:" << std::strerror(errno);
        return false;
    }
    const int one = 1, zero = 0, ttl = TavixNet::MulticastTtl;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &one, sizeof(one));
    if (!loopback)
        setsockopt(fd, IPPROTO_IP, IP_MULTICAST_ALL, &zero, sizeof(zero));
    sockaddr_in local = destinationFor(loopback);
    if (::bind(fd, reinterpret_cast<sockaddr *>(&local), sizeof(local)) != 0) {
        qWarning() << "TavixNetIo::bindSocket: bind failed on" << iface->humanReadableName()
                   << std::strerror(errno);
        ::close(fd);
        return false;
    }
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_TTL, &ttl, sizeof(ttl));
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_LOOP, &one, sizeof(one));
    // The first ask for a receive time has the kernel note one for every
    // datagram from then on (this one finds none yet).
    timespec arrived{};
    ::ioctl(fd, SIOCGSTAMPNS, &arrived);
    if (!socket->setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadWrite)) {
        ::close(fd);
        return false;
    }
    if (loopback)
        return true;
    qDebug() << "setting up for Multicast ...";
    joinGroup(fd, iface, true);
    ip_mreqn outgoing{};
    outgoing.imr_ifindex = iface->index();
    outgoing.imr_address.s_addr = htonl(iface->ipv4Address().toIPv4Address());
    setsockopt(fd, IPPROTO_IP, IP_MULTICAST_IF, &outgoing, sizeof(outgoing));
    return true;
}

bool TavixNetIo::joinGroup(qintptr fd, const ExtendedNetworkInterface *iface, bool join)
{
    ip_mreqn request{};
    inet_pton(AF_INET, TavixNet::MulticastGroup, &request.imr_multiaddr);
    request.imr_ifindex = iface->index();
    return setsockopt(int(fd), IPPROTO_IP, join ? IP_ADD_MEMBERSHIP : IP_DROP_MEMBERSHIP, &request,
                      sizeof(request)) == 0;
}

// Closes a socket after taking it out of the heartbeat's send list.
void TavixNetIo::shutSocket(QUdpSocket *socket)
{
    {
        QMutexLocker lock(&sendMutex);
        for (int i = sendTargets.size() - 1; i >= 0; --i)
            if (sendTargets.at(i).socket == socket)
                sendTargets.remove(i);
    }
    socket->close();
}

// The sockets that take packets now: bound, on an active interface.
void TavixNetIo::refreshSendTargets()
{
    QVector<SendTarget> targets;
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        QUdpSocket *socket = it.key();
        if (socket->state() != QAbstractSocket::BoundState || !it.value()->isActive())
            continue;
        targets.append(SendTarget{socket, socket->socketDescriptor(),
                                  it.value()->getType() == ExtendedNetworkInterface::Loopback,
                                  socket->localAddress().toString()});
    }
    QMutexLocker lock(&sendMutex);
    sendTargets = targets;
}

void TavixNetIo::slotReconnect(QWidget *parent)
{
    Q_UNUSED(parent)
    // A reconnect the user asked for is carried out even without the repair option.
    if (askYesNo(tr("Netzwerk rücksetzen"),
                 tr("Wollen Sie die Netzwerkverbidung wirklich neu initialisieren?")))
        doReconnect();
}

void TavixNetIo::enableRejoin(bool rejoin)
{
    rejoinEnabled = rejoin;
    if (!rejoin)
        return;
    PromptRequest request;
    request.kind = PromptRequest::Message;
    request.title = tr("Netzwerk Bugfix");
    request.icon = PromptRequest::Information;
    request.text = tr(
        "Unter <b>Windows 10 und neuer</b> gibt es Probleme mit einigen <b>WLAN Karten</b>. Dabei kommt es "
        "nach "
        "ca. 4-5 Minuten zur Verbindungsunterbrechung.<p>Verwenden Sie diese Möglichkeit nur, wenn das "
        "genannte "
        "Problem auftritt. Es kommt sonst zu unnötiger Netzwerkbelastung!<p>Sollte nicht <b>innerhalb der "
        "nächsten "
        "Minute</b> die Verbindung wieder hergestellt sein, liegt wahrscheinlich ein anderes Problem vor.");
    request.richText = true;
    UserPrompt::ask(request);
}

void TavixNetIo::reconnect()
{
    if (!rejoinEnabled)
        return;
    doReconnect();
}

void TavixNetIo::doReconnect()
{
    qWarning() << "TavixNetIo::reconnect()";
    const auto all = sockets;
    for (auto it = all.begin(); it != all.end(); ++it) {
        shutSocket(it.key());
        newIface(it.value());
    }
    refreshSendTargets();
}

void TavixNetIo::closeSocket(QUdpSocket *socket)
{
    if (!socket)
        return;
    qDebug() << "TavixNetIo::closeSocket" << socket->localAddress().toString();
    shutSocket(socket);
}

// ---------------------------------------------------------------- sending

bool TavixNetIo::sendPacket(NetPacketHeader *header, bool stampOwnAddress)
{
    const int length = TavixNet::HeaderSize + header->size;
    int failures = 0;
    bool sent = false;
    {
        QMutexLocker lock(&sendMutex);
        // Nothing goes out under a new address before its PING: a heartbeat
        // due in between waits for the next tick.
        if (header->packetType == PING)
            pingOwed = false;
        else if (stampOwnAddress && pingOwed)
            return false;
        if (stampOwnAddress) {
            header->srcAddr = ownAddr;
            header->srcSub = ownSub;
        }
        std::memcpy(header->host, hostName, TavixNet::HostNameSize);
        // A repeated PING's age is taken as it goes out, not before the wait
        // for this lock: a receiver reckons from it when the PING went out
        // first.
        if (header->packetType == PING && header->age != 0)
            header->age = quint16(qBound<qint64>(1, monotonicMs() - ownPingAt, 0xFFFF));
        header->counter = sendCounter++;
        TavixNet::headerToNet(header);
        header->checksum = TavixNet::checksum(header);
        for (const SendTarget &target : qAsConst(sendTargets)) {
            const sockaddr_in to = destinationFor(target.loopback);
            const ssize_t n = ::sendto(int(target.fd), header, size_t(length), MSG_NOSIGNAL,
                                       reinterpret_cast<const sockaddr *>(&to), sizeof(to));
            if (n == length) {
                sent = true;
                continue;
            }
            qWarning().noquote() << "sendPacket failed:" << target.local << "size=" << length
                                 << std::strerror(errno);
            ++failures;
        }
        TavixNet::headerToNet(header);
        for (int i = 0; i < failures; ++i) {
            QMetaObject::invokeMethod(&ifManager, "rescan", Qt::QueuedConnection);
            if (writeFailures > 10) {
                writeFailures = 0;
                QMetaObject::invokeMethod(this, "reconnect", Qt::QueuedConnection);
            } else {
                ++writeFailures;
            }
        }
    }
    return sent;
}

void TavixNetIo::sendPing()
{
    // A later time than the last PING's, even within one millisecond: the
    // answers name the PING they answer by it.
    ownPingStamp = qMax(m_pingClock ? m_pingClock() : nowMs(), ownPingStamp + 1);
    ownPingAt = monotonicMs();
    startPingRound();
    transmitPing(ownPingStamp, true);
}

void TavixNetIo::startPingRound()
{
    pingRoundStart = monotonicMs();
    pingRoundStep = 1000;
}

// A round lasts a station's liveness window: a station that has not answered
// the PING by then is heard but does not hear (a firewall that drops what
// comes in, for one), and more PINGs would only cost every station answers.
bool TavixNetIo::pingRoundActive() const
{
    return pingRoundStart >= 0 && monotonicMs() - pingRoundStart <= 26000;
}

void TavixNetIo::repeatPing()
{
    if (ownPingStamp >= 0)
        transmitPing(ownPingStamp, false);
}

void TavixNetIo::transmitPing(qint64 ms, bool first)
{
    lastPingSent = monotonicMs();
    auto *header = reinterpret_cast<NetPacketHeader *>(controlBuffer);
    std::memset(controlBuffer, 0, sizeof(controlBuffer));
    header->size = TavixNet::PingPayloadSize;
    header->version = TavixNet::ProtocolVersion;
    header->srcAddr = ownAddr;
    header->srcSub = ownSub;
    header->packetType = PING;
    // The age says how long ago this PING went out first: a station that
    // met the sender after that takes it for the start it was met in. Only
    // the first transmission says 0; a repeat's age (at least 1) is filled
    // in by sendPacket as it goes out.
    header->age = first ? 0 : 1;
    TavixNet::fillPingPayload(reinterpret_cast<PingPayload *>(TavixNet::payloadOf(header)), ms, hostName);
    qDebug("PING: time: 0x%08lX %06ld", long(ms / 1000), long((ms % 1000) * 1000));
    sendPacket(header);
}

bool TavixNetIo::triggerPing()
{
    sendPing();
    return true;
}

// A PONG without its sender: the heartbeat thread builds them too, so
// sendPacket stamps the own address under the send lock that changeAddress
// writes it under.
void TavixNetIo::buildPong(char *buffer, const PingPayload &ping, quint32 ipv4)
{
    std::memset(buffer, 0, TavixNet::HeaderSize + TavixNet::PongPayloadSize);
    auto *header = reinterpret_cast<NetPacketHeader *>(buffer);
    header->size = TavixNet::PongPayloadSize;
    header->version = TavixNet::ProtocolVersion;
    header->packetType = PONG;
    auto *pong = reinterpret_cast<PongPayload *>(TavixNet::payloadOf(header));
    pong->ping = ping;
    pong->ipv4 = qToLittleEndian(ipv4);
}

void TavixNetIo::answerPing(const NetPacketHeader *packet, const QHostAddress &source)
{
    PingPayload ping;
    std::memcpy(&ping, TavixNet::payloadOf(packet), sizeof(ping));
    buildPong(controlBuffer, ping, ipv4Number(source, nullptr));
    sendPacket(reinterpret_cast<NetPacketHeader *>(controlBuffer), true);
    statistic->countPongSent();
}

// The heartbeat, on the heartbeat thread: a PONG of the own time and host
// name, built in a buffer of its own.
void TavixNetIo::sendPong()
{
    const qint64 ms = nowMs();
    const qint64 tick = steadyMs();
    const int interval = heartbeatInterval.load();
    if (lastHeartbeatTick != 0) {
        const qint64 measured = tick - lastHeartbeatTick;
        if (qAbs(measured - heartbeatTimer->interval()) > 10)
            qDebug("TavixNetIo::sendPong: timeout was %d instead of %d", int(measured),
                   heartbeatTimer->interval());
    }
    lastHeartbeatTick = tick;
    if (interval != heartbeatTimer->interval()) {
        qDebug("heartbeat interval changed: %d --> %d", heartbeatTimer->interval(), interval);
        heartbeatTimer->setInterval(interval);
    }
    alignas(8) char buffer[TavixNet::HeaderSize + TavixNet::PongPayloadSize];
    PingPayload ping;
    TavixNet::fillPingPayload(&ping, ms, hostName);
    buildPong(buffer, ping, 0);
    sendPacket(reinterpret_cast<NetPacketHeader *>(buffer), true);
    statistic->countPongSent();
}

void TavixNetIo::sendShutdown()
{
    auto *header = reinterpret_cast<NetPacketHeader *>(controlBuffer);
    std::memset(controlBuffer, 0, TavixNet::HeaderSize);
    header->version = TavixNet::ProtocolVersion;
    header->srcAddr = ownAddr;
    header->srcSub = ownSub;
    header->packetType = SHUTDOWN;
    qDebug() << "SHUZTDOWN send";
    sendPacket(header);
}

void TavixNetIo::sendStatistic(const NetStatisticList &list)
{
    // A report of more than 32 records goes out in several packets.
    const int perPacket = TavixNet::MaxPayload / TavixNet::StatisticRecordSize;
    int first = 0;
    do {
        const int n = qMin(perPacket, list.size() - first);
        auto *header = reinterpret_cast<NetPacketHeader *>(controlBuffer);
        std::memset(controlBuffer, 0, TavixNet::HeaderSize);
        char *payload = TavixNet::payloadOf(header);
        for (int i = 0; i < n; ++i)
            list.at(first + i).toWire(payload + TavixNet::StatisticRecordSize * i);
        header->size = quint16(TavixNet::StatisticRecordSize * n);
        header->version = TavixNet::ProtocolVersion;
        header->srcAddr = ownAddr;
        header->srcSub = ownSub;
        header->packetType = STATISTIC;
        sendPacket(header);
        first += n;
    } while (first < list.size());
}

// ---------------------------------------------------------------- receiving

void TavixNetIo::recvMoniPort()
{
    // Every socket is read until it has nothing more: a read attempt on an
    // empty socket also re-arms its readiness signal, which a notification
    // that found its datagram already taken would otherwise leave disarmed.
    int read = 0;
    for (;;) {
        bool any = false;
        const auto all = sockets.keys();
        for (QUdpSocket *socket : all) {
            if (!sockets.contains(socket) || socket->state() != QAbstractSocket::BoundState)
                continue;
            if (recvMsg(socket)) {
                any = true;
                ++read;
            }
        }
        if (!any)
            break;
    }
    if (!debugOn())
        return;
    if (read == 0)
        qDebug("recvMoniPort: called without messages!");
    else if (read > sockets.size())
        qDebug("recvMoniPort: called with %d messages!", read);
}

int TavixNetIo::readPacket(QUdpSocket *socket, char *buffer, QHostAddress *source, qint64 *waitedMs)
{
    quint16 port = 0;
    const qint64 length = socket->readDatagram(buffer, TavixNet::MaxDatagram, source, &port);
    if (length < 0)
        return -1; // nothing waiting
    // How long the datagram waited for this read: the kernel's receive time
    // is on the wall clock, so only its distance to now is taken.
    *waitedMs = -1;
    timespec arrived{}, now{};
    if (::ioctl(int(socket->socketDescriptor()), SIOCGSTAMPNS, &arrived) == 0 &&
        clock_gettime(CLOCK_REALTIME, &now) == 0) {
        const qint64 waited =
            (qint64(now.tv_sec) - arrived.tv_sec) * 1000 + (now.tv_nsec - arrived.tv_nsec) / 1000000;
        if (waited >= 0)
            *waitedMs = waited;
    }
    if (length < TavixNet::HeaderSize) {
        qDebug("packet to short %ld", long(length));
        return 0;
    }
    auto *header = reinterpret_cast<NetPacketHeader *>(buffer);
    // A body shorter than its size reads as zero-filled, never past the datagram.
    if (length < TavixNet::MaxDatagram)
        std::memset(buffer + length, 0, size_t(TavixNet::MaxDatagram - length));
    const quint16 size = qFromBigEndian(header->size);
    const quint32 computed = TavixNet::checksumOfDatagram(buffer, int(length));
    if (size > TavixNet::MaxPayload || computed != header->checksum) {
        qDebug("checksum differ %x / %x", computed, header->checksum);
        qDebug("size=%ld  packetsize=%d", long(length), int(size));
        return 0;
    }
    if (header->version != TavixNet::ProtocolVersion) {
        if (header->packetType == PONG && versionCountdown > 0)
            noteVersionConflict(header);
        return 0;
    }
    TavixNet::headerToNet(header);
    return 1;
}

void TavixNetIo::noteVersionConflict(const NetPacketHeader *header)
{
    const TavixAddress from = TavixAddress::fromWire(header->srcAddr, header->srcSub);
    const QString host = decodeText(header->host, int(qstrnlen(header->host, TavixNet::HostNameSize)));
    const QString line =
        QString::asprintf("FL=%d %s (%s)  <b>%s</b> Version<br>", int(from.area),
                          qPrintable(from.getAppName()), qPrintable(host.toHtmlEscaped()),
                          header->version > TavixNet::ProtocolVersion ? "neuere" : "&auml;ltere");
    if (!versionConflicts.contains(line))
        versionConflicts += line;
}

bool TavixNetIo::recvMsg(QUdpSocket *socket)
{
    alignas(8) char buffer[TavixNet::MaxDatagram];
    QHostAddress source;
    qint64 waitedMs = -1;
    const int status = readPacket(socket, buffer, &source, &waitedMs);
    if (status <= 0)
        return status == 0;
    const auto *header = reinterpret_cast<const NetPacketHeader *>(buffer);
    const char *payload = TavixNet::payloadOf(header);

    AppLocation record;
    record.address = TavixAddress::fromWire(header->srcAddr, header->srcSub);
    std::memcpy(record.host, header->host, TavixNet::HostNameSize);
    record.host[TavixNet::HostNameSize - 1] = 0;
    record.lastHeard = 0;
    record.lastData = now();
    record.aliveAt = monotonicSecs();
    record.counter = header->counter;
    record.seq = header->seq;

    const TavixAddress dst = TavixAddress::fromWire(header->dstAddr, header->dstSub);
    const bool delayed = (header->packetType == DATA || header->packetType == PING) && header->age > 50;
    if ((delayed || recvDepth > 0) && debugOn()) {
        qDebug("TavixNetIo::recvMsg %s (%d bytes) type=%d seq=%d %d.%d.%d -> %d.%d.%d  delay=%d [ms]  "
               "from=%s/%s  "
               "thread=%p",
               recvDepth > 0 ? "TWICE" : "", int(header->size), int(header->packetType), int(header->seq),
               record.address.type, int(record.address.area), int(record.address.sub), dst.type,
               int(dst.area), int(dst.sub), int(header->age), qPrintable(source.toString()),
               qPrintable(record.hostName()), static_cast<void *>(QThread::currentThreadId()));
    }

    AppLocation *known = findApp(record, false);
    // A station silent past its time is gone, also where its next datagram
    // is read before the housekeeping tick that would have dropped it (the
    // receiver slept or was held): it is met afresh, not judged against a
    // run its counter can no longer be placed in.
    if (known && record.aliveAt - known->aliveAt > StationSilenceSecs) {
        removeStation(known);
        known = nullptr;
    }

    // The transmission counter and the times some datagrams carry tell a
    // copy (dropped, whatever it is), the same run and a new run of the
    // sender apart; a station not known yet begins its run with this
    // datagram. A stray, from another address and not fitting the run, is
    // dropped as well.
    DatagramRun::Sighting sighting;
    sighting.counter = header->counter;
    sighting.digest = DatagramRun::digestOf(buffer, TavixNet::HeaderSize + header->size);
    sighting.source = ipv4Number(source, nullptr);
    sighting.atMs = monotonicMs();
    if (waitedMs >= 0)
        sighting.arrivedMs = sighting.atMs - waitedMs;
    if (header->packetType == PING) {
        sighting.clock = DatagramRun::Stamp;
        sighting.time = TavixNet::pingPayloadTime(reinterpret_cast<const PingPayload *>(payload));
        sighting.firstSend = header->age == 0;
        if (header->age < 0xFFFF)
            sighting.sentAgoMs = header->age;
    } else if (header->packetType == PONG) {
        const auto *pong = reinterpret_cast<const PongPayload *>(payload);
        if (qFromLittleEndian(pong->ipv4) == 0 &&
            std::strncmp(pong->ping.host, header->host, TavixNet::HostNameSize) == 0) {
            sighting.clock = DatagramRun::Beat;
            sighting.time = TavixNet::pingPayloadTime(&pong->ping);
        }
    }
    DatagramRun::Verdict verdict = DatagramRun::Forward;
    // How far the datagram's counter lies ahead of the newest before it: a
    // resend follows its first transmission within a few, while a program
    // started anew jumps (also to below the wrap).
    const int aheadOfNewest =
        known && known->run.isStarted() ? int(qint16(quint16(header->counter - known->run.newest()))) : 0;
    if (known)
        verdict = known->run.take(sighting);
    else
        record.run.take(sighting);
    if (verdict == DatagramRun::Copy) {
        // Which interfaces carry traffic is told by every copy: the own
        // heartbeat that comes back over the card as well as over loopback.
        if (header->packetType == PONG)
            recvPong(header, source);
        if (debugOn())
            qDebug("copy of datagram %d (type %d) from %s", int(header->counter), int(header->packetType),
                   qPrintable(record.hostName()));
        return true;
    }
    quint32 alien = 0;
    if (known && known->run.takeAlienWarning(&alien)) {
        const QString host = known->hostName();
        qDebug("the header of %s keeps coming from %s", qPrintable(host), qPrintable(QHostAddress(alien).toString()));
        emit Warning(tr("<b>duplicated Application</b><br><br>Datagramme von '<b>%1</b>' (%2) kommen auch von "
                        "der Adresse <b>%3</b>, unter der diese Station nicht bekannt ist: Läuft das gleiche "
                        "Programm auf einem zweiten Rechner gleichen Namens? Diese Datagramme werden nicht "
                        "angenommen.")
                         .arg(host.toHtmlEscaped(), known->address.getAppName(), QHostAddress(alien).toString()));
    }
    if (verdict == DatagramRun::Stray) {
        if (debugOn())
            qDebug("datagram %d (type %d) of %s from %s, an address it is not known by: dropped",
                   int(header->counter), int(header->packetType), qPrintable(record.hostName()),
                   qPrintable(source.toString()));
        return true;
    }
    if (verdict == DatagramRun::NewRun) {
        if (debugOn())
            qDebug("datagram %d (type %d): %s started anew", int(header->counter), int(header->packetType),
                   qPrintable(record.hostName()));
        takeNewStart(known);
    }
    if (known)
        known->pingStamp = known->run.stamp();
    record.pingStamp = (known ? known->run : record.run).stamp();

    const quint32 senderCode = record.address.stationCode();
    bool greets = false;
    switch (header->packetType) {
    case PING:
        // A PING of a later time than the run's (a new start, or the
        // address taken again) began a new run above; a repeat of the PING
        // it was met in, however late it is read, or one sent before it,
        // changes nothing.
        answerPing(header, source);
        record.seq = 0;
        break;
    case PONG: {
        recvPong(header, source);
        // An answer to the own current PING: its sender has taken the own start.
        const auto *pong = reinterpret_cast<const PongPayload *>(payload);
        greets = ownPingStamp >= 0 && TavixNet::pingPayloadTime(&pong->ping) == ownPingStamp &&
                 std::strncmp(pong->ping.host, hostName, TavixNet::HostNameSize) == 0;
        break;
    }
    case SHUTDOWN:
        recvShutdown(record);
        return true;
    case ACK:
        if (recvAck(header)) {
            gotAck(header);
            break;
        }
        if (known) {
            known->lastHeard = now();
            known->aliveAt = monotonicSecs();
        }
        return true;
    case DATA: {
        const int ownType = ownAddr >> 4;
        const int senderType = record.address.type;
        const bool forMe =
            (header->dstAddr == ownAddr && (header->dstSub == 0 || header->dstSub == ownSub) &&
             (pupilMode ? senderType == AppAusbilder : senderType != AppAusbilder)) ||
            (header->dstAddr != ownAddr && ownType == AppInfoTerm && (header->dstAddr >> 4) == AppAnzeige);
        if (!forMe) {
            // The sender is alive; the numbers it gives other stations are
            // not what this station took from it.
            if (known) {
                known->lastData = record.lastData;
                known->aliveAt = record.aliveAt;
            } else {
                record.seq = 0;
                findApp(record, true);
            }
            return true;
        }
        record.seqDigest = DatagramRun::digestOf(payload, int(header->size));
        // A packet of a number and payload just delivered is resent: its
        // ACK was lost. (Only the last one taken moves the numbering, or
        // one after a start forgot it.)
        const quint64 taken = (quint64(header->seq) << 32) | record.seqDigest;
        // A packet taken before the last one is resent only before that one
        // was sent: one at a time, a packet follows the last transmission
        // of the one before it.
        const bool afterLast = known && known->seq != 0 && known->run.position() > known->seqPosition;
        const quint64 last = known ? (quint64(known->seq) << 32) | known->seqDigest : 0;
        bool resent = false;
        for (int i = 0; known && i < 4; ++i)
            resent = resent || (known->takenData[i] == taken && known->takenCounter[i] != header->counter &&
                                aheadOfNewest <= DatagramRun::NewSourceReach && (!afterLast || taken == last));
        if (resent) {
            if (debugOn())
                qDebug("resended packet -> sending ACK (RTT: %d /%d)", int(header->counter),
                       int(known->counter));
            if (header->seq == known->seq || known->seq == 0) {
                record.seqPosition = known->run.position();
                findApp(record, true);
            } else {
                known->lastData = record.lastData;
                known->aliveAt = record.aliveAt;
            }
            sendAck(header);
            statistic->countDuplicate(senderCode);
            return true;
        }
        if (known && known->seq != 0 && !takeDataNumber(known, header, record.seqDigest, sighting))
            return true;
        record.seqPosition = (known ? known->run : record.run).position();
        if (known) {
            std::copy(std::begin(known->takenData) + 1, std::end(known->takenData),
                      std::begin(known->takenData));
            std::copy(std::begin(known->takenCounter) + 1, std::end(known->takenCounter),
                      std::begin(known->takenCounter));
            std::copy(std::begin(known->takenBehind) + 1, std::end(known->takenBehind),
                      std::begin(known->takenBehind));
            known->takenData[3] = taken;
            known->takenCounter[3] = header->counter;
            known->takenBehind[3] = verdict == DatagramRun::Late;
            known->noteRunData(header->seq, record.seqDigest);
        } else {
            record.takenData[3] = taken;
            record.takenCounter[3] = header->counter;
            record.noteRunData(header->seq, record.seqDigest);
        }
        if (debugOn())
            qDebug(">>>>>>>>>>>> data #%d received from %s <<<<<<<<<<<<<<<<", int(header->seq),
                   qPrintable(record.hostName()));
        sendAck(header);
        findApp(record, true);
        lastPacketAge = header->age;
        processingClock.restart();
        TavixAddress from = record.address;
        ++recvDepth;
        emit dataReceived(payload, int(header->size), from);
        --recvDepth;
        const int took = int(processingClock.elapsed());
        statistic->countReceived(senderCode, took);
        if (took > 100) {
            qDebug(">>>>>>>>>>> Processing for (%d bytes) type=%d seq=%d %d.%d.%d -> %d.%d.%d  delay=%d [ms] "
                   " took "
                   "too long (%d [ms]) <<<<<<<<<<<<<<<< ",
                   int(header->size), int(header->packetType), int(header->seq), record.address.type,
                   int(record.address.area), int(record.address.sub), dst.type, int(dst.area), int(dst.sub),
                   int(header->age), took);
        }
        return true;
    }
    case STATISTIC:
        recvStatistic(header);
        return true;
    default:
        qDebug("TavixNetIo::recvMsg: got INVALID/UNKNOWN message type=%d", int(header->packetType));
        break;
    }

    // Step 7: refresh a known sender, enter a new one (never for an ACK).
    known = findApp(record, false);
    if (known) {
        known->lastHeard = now();
        known->aliveAt = monotonicSecs();
        if (greets)
            known->greetedStamp = ownPingStamp;
    } else if (header->packetType != ACK) {
        if (greets)
            record.greetedStamp = ownPingStamp;
        findApp(record, true);
    }
    return true;
}

// Within one run a station sends its DATA packets one at a time in the
// order of their numbers, each transmission with a counter of its own: a
// packet sent after the one last taken never has a lower number, and every
// transmission of a number carries the same payload. A number that went
// back (or the last number with another payload) sent after the packet last
// taken is the first of a new run, also where nothing else told it; so is,
// wherever its counter lies, a number this run gave before with another
// payload (a run met only briefly, whose next start's counters lie below
// its newest, is told by that start's PING otherwise: this covers a PING
// not heard yet, or one sent too soon after the meeting to tell). Any other one sent
// before the last taken is a late transmission of a packet already done
// with, dropped without an ACK, however far back it lies; so is a number
// with the payload the run before a start gave under it.
bool TavixNetIo::takeDataNumber(AppLocation *known, const NetPacketHeader *header, quint32 payloadDigest,
                                const DatagramRun::Sighting &sighting)
{
    const bool after = known->run.position() > known->seqPosition;
    bool back = false;
    if (header->seq == known->seq) {
        back = payloadDigest != known->seqDigest;
    } else if (header->seq != nextSeq(&known->seq, false)) {
        quint32 h = header->seq - known->seq;
        quint32 l = known->seq - header->seq;
        if (header->seq > known->seq)
            l += 0x7FFFFFFFu;
        else
            h += 0x7FFFFFFFu;
        back = l < h;
        if (debugOn()) {
            qDebug("old pcket: %d - %d  old=%ld wrap=%ld", int(header->seq), int(known->seq), long(l),
                   long(h));
            if (!back)
                qDebug("%ld packets lost!!!!!", long(h));
            else if (!after)
                qDebug("got old packet - %ld counts.\n", long(l));
        }
    }
    if (!back)
        return true;
    quint32 given = 0;
    if (known->runDataBeforeOf(header->seq, &given) && given == payloadDigest)
        return false;
    if (!after && !(known->runDataOf(header->seq, &given) && given != payloadDigest))
        return false;
    if (debugOn() && after)
        qDebug("packet %d after %d: %s started anew", int(header->seq), int(known->seq),
               qPrintable(known->hostName()));
    else if (debugOn())
        qDebug("packet %d, taken before with another payload: %s started anew", int(header->seq),
               qPrintable(known->hostName()));
    known->run.startAnew(sighting);
    takeNewStart(known);
    known->pingStamp = known->run.stamp();
    return true;
}

void TavixNetIo::recvPong(const NetPacketHeader *packet, const QHostAddress &source)
{
    const auto *pong = reinterpret_cast<const PongPayload *>(TavixNet::payloadOf(packet));
    const quint32 senderCode = TavixAddress::fromWire(packet->srcAddr, packet->srcSub).stationCode();
    if (std::strncmp(pong->ping.host, hostName, TavixNet::HostNameSize) != 0) {
        lastExternal = monotonicSecs();
        statistic->countHeartbeat(senderCode);
    } else if (isLoopbackSource(source)) {
        lastLoopback = monotonicSecs();
    } else {
        lastExternal = monotonicSecs();
        statistic->countHeartbeat(senderCode);
        if (qFromLittleEndian(pong->ipv4) == 0)
            statistic->countLoopTime(int(qMax<qint64>(0, nowMs() - TavixNet::pingPayloadTime(&pong->ping))));
    }
    const int ownType = ownAddr >> 4;
    if (ownType != AppNetMon && ownType != AppInfoTerm && packet->srcAddr == ownAddr &&
        packet->srcSub == ownSub && std::strncmp(packet->host, hostName, TavixNet::HostNameSize) != 0) {
        const QString other = decodeText(packet->host, int(qstrnlen(packet->host, TavixNet::HostNameSize)));
        qDebug("duplicated Application at host '%s'", qPrintable(other));
        emit Warning(
            tr("<b>duplicated Application</b><br><br>Das gleiche Programm läuft auch auf dem Rechner Namens "
               "'<b>%1</b>'!")
                .arg(other.toHtmlEscaped()));
    }
}

void TavixNetIo::recvShutdown(const AppLocation &record)
{
    qDebug() << "GOT SHUTDOWN!!!";
    AppLocation *entry = findApp(record, false);
    if (entry)
        removeStation(entry);
}

void TavixNetIo::removeStation(AppLocation *entry)
{
    // Taken out of the list, never deleted by it: the entry is this
    // transport's to free.
    const int index = stations.indexOf(entry);
    if (index >= 0)
        stations.takeAt(index);
    const AppLocation copy = *entry;
    delete entry;
    emit appLost(copy);
}

void TavixNetIo::recvStatistic(const NetPacketHeader *packet)
{
    NetStatisticList list;
    const int n = packet->size / TavixNet::StatisticRecordSize;
    const char *payload = TavixNet::payloadOf(packet);
    for (int i = 0; i < n; ++i)
        list.append(NetStatistic::fromWire(payload + TavixNet::StatisticRecordSize * i));
    TavixAddress from = TavixAddress::fromWire(packet->srcAddr, packet->srcSub);
    emit StatisticReceived(list, from);
}

// ---------------------------------------------------------------- station list

AppLocation *TavixNetIo::findApp(const AppLocation &loc, bool add)
{
    for (AppLocation *entry = stations.first(); entry; entry = stations.next()) {
        if (!entry->isSameStation(loc))
            continue;
        if (add && loc.seq != 0) {
            std::memcpy(entry->host, loc.host, sizeof(entry->host));
            entry->lastHeard = loc.lastHeard;
            entry->lastData = loc.lastData;
            entry->aliveAt = loc.aliveAt;
            entry->counter = loc.counter;
            entry->seq = loc.seq;
            entry->seqPosition = loc.seqPosition;
            entry->seqDigest = loc.seqDigest;
        }
        return entry;
    }
    if (!add)
        return nullptr;
    auto *entry = new AppLocation(loc);
    entry->announcedAt = monotonicMs();
    entry->restartPending = false;
    stations.append(entry);
    // A newcomer that has not answered the own PING gets it again.
    if (entry->greetedStamp != ownPingStamp)
        startPingRound();
    forgetLatestFor(*entry);
    emit newApp(loc);
    return entry;
}

// Both leave the list's walking position alone: they are called between
// the steps of walks.
bool TavixNetIo::hasGreeted(const AppLocation &station) const
{
    for (const AppLocation *entry : stations)
        if (entry->isSameStation(station))
            return entry->greetedStamp == ownPingStamp;
    return true;
}

bool TavixNetIo::anyNotGreeted() const
{
    for (const AppLocation *entry : stations)
        if (entry->greetedStamp != ownPingStamp)
            return true;
    return false;
}

void TavixNetIo::takeNewStart(AppLocation *entry)
{
    for (int i = 0; i < 4; ++i) {
        if (!entry->takenBehind[i])
            entry->takenData[i] = 0;
    }
    entry->beginRunData();
    entry->seq = 0;
    entry->counter = 0;
    entry->pingStamp = -1;
    const qint64 t = monotonicMs();
    forgetLatestFor(*entry);
    // Every program waits at the monitor's address until it takes its own,
    // several of one computer at once: no start of one station to announce.
    if (entry->address.type == AppNetMon)
        return;
    // Each start is greeted with several messages: a station started again
    // within a second of the last announcement (or PINGs of fresh times from
    // one address) is announced once, when the second is over.
    if (t - entry->announcedAt < 1000) {
        entry->restartPending = true;
        return;
    }
    entry->announcedAt = t;
    entry->restartPending = false;
    const AppLocation copy = *entry;
    emit appRestarted(copy);
}

void TavixNetIo::announcePendingStarts()
{
    const qint64 t = monotonicMs();
    QList<AppLocation> due;
    for (AppLocation *entry : stations) {
        if (entry->restartPending && t - entry->announcedAt >= 1000) {
            entry->restartPending = false;
            entry->announcedAt = t;
            due.append(*entry);
        }
    }
    for (const AppLocation &entry : qAsConst(due))
        emit appRestarted(entry);
}

void TavixNetIo::getOwnAddress(TavixAddress *out) const
{
    *out = ownAddress();
}

TavixAddress TavixNetIo::ownAddress() const
{
    return TavixAddress::fromWire(ownAddr, ownSub);
}

bool TavixNetIo::isAppPresent(const TavixAddress &addr)
{
    for (AppLocation *entry = stations.first(); entry; entry = stations.next())
        if (entry->address == addr)
            return true;
    return false;
}

void TavixNetIo::setPupilMode(bool on)
{
    pupilMode = (ownAddr >> 4) == AppJury ? on : false;
}

bool TavixNetIo::changeAddress(int type, unsigned area, int sub)
{
    const quint8 b = quint8((type << 4) | (area & 0x0f));
    if (b != ownAddr || quint8(sub) != ownSub) {
        if (type != 0) {
            const TavixAddress wanted(type, area, sub);
            for (AppLocation *entry = stations.first(); entry; entry = stations.next()) {
                if (entry->address == wanted) {
                    emit Warning(
                        tr("<b>duplicated Application</b><br><br>Das gleiche Programm läuft auch auf dem "
                           "Rechner Namens '<b>%1</b>'!")
                            .arg(entry->hostName().toHtmlEscaped()));
                    return false;
                }
            }
        }
        sendShutdown();
        {
            QMutexLocker lock(&sendMutex);
            ownAddr = b;
            ownSub = quint8(sub);
            pingOwed = true;
        }
        heartbeatInterval = 5000 + 500 * type + 100 * int(area);
        sendPing();
    }
    defaultDest.area = quint8(area);
    TavixAddress own = ownAddress();
    emit ownAddrChanged(own);
    return true;
}

// ---------------------------------------------------------------- housekeeping

void TavixNetIo::checkAlive()
{
    checkReceiveQueue();
    rejoin();
    // Backed off: 1, 2, 4, 8 s after the last PING (less a tenth for the
    // tick's own lateness), while the round lasts.
    if (anyNotGreeted() && pingRoundActive() && monotonicMs() - lastPingSent >= pingRoundStep - 100) {
        repeatPing();
        pingRoundStep = qMin(pingRoundStep * 2, 8000);
    }
    announcePendingStarts();

    const qint64 t = monotonicSecs();
    for (AppLocation *entry = stations.first(); entry;) {
        if (t - entry->aliveAt > StationSilenceSecs) {
            removeStation(entry);
            entry = stations.first();
            continue;
        }
        entry = stations.next();
    }

    for (const ExtendedNetworkInterface *iface : *ifManager.interfaces()) {
        if (!iface->isUsable() || iface->getType() == ExtendedNetworkInterface::Loopback)
            continue;
        if ((lastExternal != 0 && lastLoopback - lastExternal > 25) ||
            (lastLoopback != 0 && t - lastLoopback > 25)) {
            lastExternal = 0;
            lastLoopback = 0;
            emit Warning(
                tr("Keine Daten über das externe Netzwerk!<br> Entweder ist ein <b>FIREWALL AKTIV</b> oder "
                   "die <b>Netzwerkverbindung ist unterbrochen</b>! <br><br>Bitte deaktivieren sie den "
                   "Firewall bzw. prüfen das Netzwerk!<br><br>Die Netzwerkverbindung wird jetzt neu "
                   "initialisiert...<br><b>Sollte das Problem bestehen bleiben, starten Sie dieses Program "
                   "neu!</b>"));
            // The warning tells the user the connection is re-initialised: do so.
            doReconnect();
        }
        break;
    }

    if (versionCountdown > 0) {
        --versionCountdown;
        if (versionCountdown == 0 && !versionConflicts.isEmpty())
            emit Warning(
                tr("<b>Versions Konflikt!</b><br><br>Folgende Rechner verwenden eine andere, inkompatible "
                   "Softwareversion:<br><br>") +
                versionConflicts);
    }

    if (!sendQueue.isEmpty())
        countTrouble(&sendBusyCount, tr("Es scheint Probleme mit dem Netzwerk zu geben.<br><b>Die Sendequeue "
                                        "ist permanent voll!</b>"));
    else
        sendBusyCount = 0;
}

// One more tick of a lasting trouble: the 20th in a row is told to the
// office, and the count starts again.
void TavixNetIo::countTrouble(qint32 *count, const QString &text)
{
    if (++*count <= 19)
        return;
    qWarning() << text;
    emit sendTextMessage(text);
    *count = 0;
}

// Datagrams left unread although the sockets reported none since the last
// tick: the socket's readiness is lost, and a read is forced. Only a socket
// that stays so counts as stuck; the own PINGs and heartbeats that come back
// over loopback and wait for the next pass of the event loop, and datagrams
// that keep arriving while they are read, do not.
void TavixNetIo::checkReceiveQueue()
{
    const bool reported = readyReadSeen;
    readyReadSeen = false;
    QUdpSocket *stuck = nullptr;
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        if (it.key()->state() == QAbstractSocket::BoundState && it.key()->hasPendingDatagrams()) {
            stuck = it.key();
            break;
        }
    }
    if (!stuck || reported) {
        recvStuckCount = 0;
        return;
    }
    qWarning("checkMoniSocket: %s %p  State=%d bytes pending: %d / %d, forceing readyRead()",
             qPrintable(stuck->localAddress().toString()),
             reinterpret_cast<void *>(stuck->socketDescriptor()), int(stuck->state()),
             int(stuck->bytesAvailable()), int(stuck->hasPendingDatagrams()));
    QMetaObject::invokeMethod(this, "recvMoniPort", Qt::QueuedConnection);
    countTrouble(
        &recvStuckCount,
        tr("Es scheint Probleme mit dem Netzwerk zu geben.<br><b>Die Empfangsqueue ist permanent voll!</b>"));
}

void TavixNetIo::rejoin()
{
    const qint64 t = monotonicSecs();
    if (!rejoinEnabled || (lastRejoin >= 0 && t - lastRejoin < 180))
        return;
    lastRejoin = t;
    qWarning() << "TavixNetIo::rejoin()";
    for (auto it = sockets.begin(); it != sockets.end(); ++it) {
        const ExtendedNetworkInterface *iface = it.value();
        if (iface->getType() == ExtendedNetworkInterface::Loopback)
            continue;
        qDebug() << iface->humanReadableName() << " rejoin Multicast ...";
        const qintptr fd = it.key()->socketDescriptor();
        joinGroup(fd, iface, false);
        if (!joinGroup(fd, iface, true))
            qWarning() << iface->humanReadableName() << "rejoin failed." << fd << std::strerror(errno);
    }
}

// ---------------------------------------------------------------- reliable delivery

void TavixNetIo::lockQueue(int line)
{
    const Qt::HANDLE self = QThread::currentThreadId();
    if (queueLockDepth > 0)
        qWarning("!!!!  %s %d LOCK_MUTEX: thread %p %s lock  !!!!!!", "TavixNetIo", line, queueLockThread,
                 queueLockThread == self ? "RECURSIVE" : "");
    if (queueLockThread != self) {
        qDebug("%s %d LOCK_MUTEX: new thread is: %p", "TavixNetIo", line, self);
        if (queueLockDepth > 0)
            qDebug("%s %d LOCK_MUTEX: thread %p maybe blocked", "TavixNetIo", line, queueLockThread);
    }
    queueMutex.lock();
    queueLockThread = self;
    ++queueLockDepth;
}

void TavixNetIo::unlockQueue(int line)
{
    if (queueLockDepth <= 0) {
        qWarning("%s %d: !!!!FATAL   UNLOCK_MUTEX: try to unlock a none locked mutex  FATAL!!!!!",
                 "TavixNetIo", line);
        return;
    }
    --queueLockDepth;
    queueMutex.unlock();
}

quint32 TavixNetIo::nextSeq(quint32 *counter, bool store)
{
    quint32 *c = counter ? counter : &lastSeq;
    const quint32 next = (*c >= TavixNet::MaxSeq) ? 1 : *c + 1;
    if (store)
        *c = next;
    return next;
}

bool TavixNetIo::mayQueue(const void *data, int size) const
{
    if ((ownAddr >> 4) == AppNetMon) {
        qDebug() << "=============== user data via MoniPort suppressed ===================";
        return false;
    }
    if (unsigned(size) > unsigned(TavixNet::MaxPayload) || !data) {
        qDebug("%d bytes - unable to send!", size);
        return false;
    }
    return true;
}

void TavixNetIo::encodeDestination(const TavixAddress *to, quint8 *dstAddr, quint8 *dstSub) const
{
    const TavixAddress dest = to ? *to : defaultDest;
    if (pupilMode && dest.type == AppChief) {
        *dstAddr = 0x60;
        *dstSub = 0;
    } else if (dest.type == AppBuero) {
        *dstAddr = 0x30;
        *dstSub = 0;
    } else {
        *dstAddr = quint8((dest.type << 4) | (dest.area & 0x0f));
        *dstSub = dest.sub;
    }
}

QueuePacket *TavixNetIo::makePacket(const void *data, int size, quint8 dstAddr, quint8 dstSub)
{
    auto *packet = new QueuePacket;
    packet->queuedAt = monotonicMs();
    NetPacketHeader *header = packet->header();
    header->seq = nextSeq(nullptr, true);
    header->size = quint16(size);
    header->version = TavixNet::ProtocolVersion;
    header->srcAddr = ownAddr;
    header->srcSub = ownSub;
    header->dstAddr = dstAddr;
    header->dstSub = dstSub;
    header->packetType = DATA;
    std::memcpy(TavixNet::payloadOf(header), data, size_t(size));
    return packet;
}

int TavixNetIo::send(const void *data, int size, const TavixAddress *to)
{
    if (!mayQueue(data, size))
        return -1;
    quint8 dstAddr, dstSub;
    encodeDestination(to, &dstAddr, &dstSub);
    QueuePacket *packet = makePacket(data, size, dstAddr, dstSub);
    const int seq = int(packet->header()->seq);
    sendPacketFromQueue(packet);
    return seq;
}

namespace {
// Whether one station can be addressed by both destinations: the same type
// and area with equal subs or any sub on either side, and every information
// terminal for traffic to any display.
bool mayShareReceiver(quint8 addrA, quint8 subA, quint8 addrB, quint8 subB)
{
    const int typeA = addrA >> 4, typeB = addrB >> 4;
    if (addrA == addrB && (subA == 0 || subB == 0 || subA == subB))
        return true;
    if (typeA == AppAnzeige && (typeB == AppAnzeige || typeB == AppInfoTerm))
        return true;
    return typeB == AppAnzeige && typeA == AppInfoTerm;
}
} // namespace

int TavixNetIo::sendLatest(const void *data, int size, const TavixAddress *to, quint16 kind)
{
    if (!mayQueue(data, size))
        return -1;
    quint8 dstAddr, dstSub;
    encodeDestination(to, &dstAddr, &dstSub);
    const QByteArray content = QByteArray::fromRawData(static_cast<const char *>(data), size);
    auto sameSlot = [&](quint8 a, quint8 s, quint16 k) { return a == dstAddr && s == dstSub && k == kind; };

    LOCK_QUEUE();
    for (const LatestRecord &last : qAsConst(latestQueued)) {
        if (sameSlot(last.dstAddr, last.dstSub, last.kind) && last.payload == content) {
            const int seq = int(last.seq);
            UNLOCK_QUEUE();
            return seq;
        }
    }
    const int waiting = waitingOfKind(dstAddr, dstSub, kind);
    if (waiting >= 0) {
        bool overtaken = false;
        for (int i = waiting + 1; i < sendQueue.size() && !overtaken; ++i) {
            const NetPacketHeader *h = sendQueue.at(i)->header();
            overtaken = mayShareReceiver(h->dstAddr, h->dstSub, dstAddr, dstSub);
        }
        if (!overtaken) {
            QueuePacket *packet = sendQueue.at(waiting);
            packet->queuedAt = monotonicMs();
            packet->header()->size = quint16(size);
            std::memcpy(TavixNet::payloadOf(packet->header()), data, size_t(size));
            noteQueued(packet);
            const int seq = int(packet->header()->seq);
            UNLOCK_QUEUE();
            return seq;
        }
        sendQueue.removeAt(waiting);
    }
    UNLOCK_QUEUE();
    QueuePacket *packet = makePacket(data, size, dstAddr, dstSub);
    packet->latestKind = kind;
    const int seq = int(packet->header()->seq);
    sendPacketFromQueue(packet);
    return seq;
}

int TavixNetIo::sendSuperseding(const void *data, int size, const TavixAddress *to, quint16 kind)
{
    if (!mayQueue(data, size))
        return -1;
    quint8 dstAddr, dstSub;
    encodeDestination(to, &dstAddr, &dstSub);
    LOCK_QUEUE();
    const int waiting = waitingOfKind(dstAddr, dstSub, kind);
    if (waiting >= 0) {
        if (debugOn())
            qDebug("packet %d out of date, removed from queue", int(sendQueue.at(waiting)->header()->seq));
        sendQueue.removeAt(waiting);
    }
    UNLOCK_QUEUE();
    QueuePacket *packet = makePacket(data, size, dstAddr, dstSub);
    const int seq = int(packet->header()->seq);
    sendPacketFromQueue(packet);
    return seq;
}

int TavixNetIo::waitingOfKind(quint8 dstAddr, quint8 dstSub, quint16 kind) const
{
    for (int i = sendQueue.size() - 1; i >= 0 && sendQueue.at(i) != inFlight; --i) {
        const QueuePacket *packet = sendQueue.at(i);
        const NetPacketHeader *h = reinterpret_cast<const NetPacketHeader *>(packet->packet);
        if (packet->latestKind == kind && h->dstAddr == dstAddr && h->dstSub == dstSub)
            return i;
    }
    return -1;
}

void TavixNetIo::noteQueued(const QueuePacket *packet)
{
    const NetPacketHeader *h = reinterpret_cast<const NetPacketHeader *>(packet->packet);
    forgetLatest(h->dstAddr, h->dstSub);
    if (packet->latestKind != 0)
        latestQueued.append(LatestRecord{h->dstAddr, h->dstSub, packet->latestKind, h->seq,
                                         QByteArray(TavixNet::payloadOf(h), h->size)});
}

void TavixNetIo::forgetLatestFor(const AppLocation &station)
{
    LOCK_QUEUE();
    for (int i = latestQueued.size() - 1; i >= 0; --i)
        if (addresses(station, latestQueued.at(i).dstAddr, latestQueued.at(i).dstSub))
            latestQueued.removeAt(i);
    UNLOCK_QUEUE();
}

void TavixNetIo::forgetLatest(quint8 dstAddr, quint8 dstSub)
{
    for (int i = latestQueued.size() - 1; i >= 0; --i)
        if (mayShareReceiver(latestQueued.at(i).dstAddr, latestQueued.at(i).dstSub, dstAddr, dstSub))
            latestQueued.removeAt(i);
}

bool TavixNetIo::addresses(const AppLocation &entry, quint8 dstAddr, quint8 dstSub) const
{
    const int T = dstAddr >> 4, A = dstAddr & 15, S = dstSub;
    const TavixAddress &e = entry.address;
    return (e.type == T && e.area == A && (S == 0 || e.sub == S)) ||
           (T == AppAnzeige && e.type == AppInfoTerm);
}

void TavixNetIo::sendPacketFromQueue(QueuePacket *newPacket)
{
    for (;;) {
        LOCK_QUEUE();
        if (newPacket) {
            sendQueue.append(newPacket);
            noteQueued(newPacket);
            newPacket = nullptr;
        }
        if (resendTimer.isActive()) {
            UNLOCK_QUEUE();
            return;
        }
        if (sendQueue.isEmpty()) {
            inFlight = nullptr;
            UNLOCK_QUEUE();
            return;
        }
        QueuePacket *head = sendQueue.firstElement();
        NetPacketHeader *header = head->header();
        const quint32 code = (quint32(header->dstAddr) << 8) | header->dstSub;
        const qint64 sentAt = monotonicMs();
        if (inFlight == head) {
            if (debugOn())
                qDebug("resending Packet %d", int(header->seq));
            statistic->countResent(code);
        } else {
            inFlight = head;
            if (debugOn())
                qDebug("sending packet %d from queue", int(header->seq));
            resendBudget = 10;
            pendingAcks.clear();
            for (AppLocation *entry = stations.first(); entry; entry = stations.next())
                if (addresses(*entry, header->dstAddr, header->dstSub))
                    pendingAcks.append(*entry);
            statistic->countSent(code);
            statistic->countQueueWait(int(qMax<qint64>(0, sentAt - head->queuedAt)));
        }
        header->age = quint16(qBound<qint64>(0, sentAt - head->queuedAt, 0xFFFF));
        // A receiver that has not taken the own start yet would drop the
        // packet as an old one of the last run: the PING goes first (after
        // the round of repeats, one that never answered gets it at most
        // every five seconds).
        if (pingRoundActive() || sentAt - lastPingSent >= 5000) {
            for (const AppLocation &receiver : qAsConst(pendingAcks)) {
                if (!hasGreeted(receiver)) {
                    repeatPing();
                    break;
                }
            }
        }
        sendPacket(header);
        QString reason;
        if (resendBudget-- <= 0) {
            reason = QStringLiteral("too many resends");
            qDebug() << "too many resends, packet dropped";
            statistic->countDropped(code);
        } else if (pendingAcks.isEmpty()) {
            reason = QString::asprintf("no such app: %d fl: %d sub:%d ", header->dstAddr >> 4,
                                       header->dstAddr & 15, int(header->dstSub));
        }
        if (reason.isEmpty()) {
            resendTimer.start(m_resendInterval);
            UNLOCK_QUEUE();
            return;
        }
        const int seq = int(header->seq);
        qDebug() << reason;
        qDebug("removing packet %d from queue", seq);
        // Content that never arrived is not taken as the receivers' last.
        for (int i = latestQueued.size() - 1; i >= 0; --i)
            if (latestQueued.at(i).seq == header->seq)
                latestQueued.removeAt(i);
        sendQueue.removeFirst();
        inFlight = nullptr;
        UNLOCK_QUEUE();
        emit TxFailure(seq, reason);
    }
}

void TavixNetIo::sendAck(const NetPacketHeader *header)
{
    alignas(8) char buffer[TavixNet::HeaderSize] = {};
    auto *ack = reinterpret_cast<NetPacketHeader *>(buffer);
    ack->seq = header->seq;
    ack->version = TavixNet::ProtocolVersion;
    ack->srcAddr = ownAddr;
    ack->srcSub = ownSub;
    ack->dstAddr = header->srcAddr;
    ack->dstSub = header->srcSub;
    ack->packetType = ACK;
    sendPacket(ack);
}

bool TavixNetIo::recvAck(const NetPacketHeader *header) const
{
    return header->dstAddr == ownAddr && header->dstSub == ownSub;
}

void TavixNetIo::gotAck(const NetPacketHeader *header)
{
    LOCK_QUEUE();
    if (!inFlight || inFlight->header()->seq != header->seq) {
        UNLOCK_QUEUE();
        return;
    }
    const TavixAddress from = TavixAddress::fromWire(header->srcAddr, header->srcSub);
    for (int i = 0; i < pendingAcks.size(); ++i) {
        if (pendingAcks.at(i).address == from) {
            pendingAcks.removeAt(i);
            break;
        }
    }
    if (debugOn())
        qDebug("got Ack for packet #%d %x/%d => ACK=%d", int(header->seq), int(header->srcAddr),
               int(header->srcSub), int(pendingAcks.size()));
    if (!pendingAcks.isEmpty()) {
        UNLOCK_QUEUE();
        return;
    }
    const NetPacketHeader *sent = inFlight->header();
    const quint32 code = (quint32(sent->dstAddr) << 8) | sent->dstSub;
    statistic->countAck(code, int(qMax<qint64>(0, monotonicMs() - inFlight->queuedAt)));
    const int seq = int(sent->seq);
    sendQueue.removeFirst();
    inFlight = nullptr;
    resendTimer.stop();
    UNLOCK_QUEUE();
    emit TxSuccess(seq);
    sendPacketFromQueue();
}

int TavixNetIo::queuedPackets()
{
    LOCK_QUEUE();
    const int n = sendQueue.size();
    UNLOCK_QUEUE();
    return n;
}
