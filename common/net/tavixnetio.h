#pragma once

#include "applocation.h"
#include "autodeletelist.h"
#include "ifmanager.h"
#include "netpacketheader.h"
#include "netstatistic.h"
#include "tavixaddress.h"
#include "tavixnetstatistic.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVector>
#include <atomic>
#include <functional>

#include <QUdpSocket>
class QWidget;

// The transport of every station: one UDP socket per usable network interface
// (multicast group on the external ones, the loopback broadcast address on
// loopback), every packet written on every socket, every datagram read and
// checked, the list of known stations with heartbeat and liveness, reliable
// delivery of DATA packets (one in flight, acknowledged by every station it
// addresses, resent every 200 ms, given up after 11 transmissions) and the
// traffic counters. The PING of a start or an address change is sent again
// while a known station has not answered it, and before each transmission of
// a DATA packet to such a station: one that missed it would take the new
// run's first DATA packets for old ones. The repeats back off (1, 2, 4, 8 s)
// and end once a station's liveness window has passed since the start, the
// address change or the last newcomer, so a station that is heard but never
// answers does not keep every program sending PINGs. Whether a datagram is a
// copy of one already read (over another socket, or read late), a datagram
// of the station's current run or the first of a new start is told by the
// header's transmission counter together with the stamps and clocks
// some datagrams carry and the DATA numbers (DatagramRun,
// takeDataNumber), never by when a datagram is read: a copy is dropped
// before anything else, a datagram of another host that does not fit the
// station's run is dropped too, and only what reordering, loss, copies and
// silence cannot give is a new start (so is a later PING in the same run:
// the station took its address again). Starts of one station are announced
// at most once a second. The heartbeat runs on a thread of its own and
// writes its packets under the same send lock as the GUI thread; every
// datagram but a DATA packet and a repeated PING carries the age 0, and
// nothing goes out under a new address before its PING. Datagrams with a
// station's header from an address it is not known by are dropped and
// change nothing of its run (the operator is warned when they keep coming).
class TavixNetIo : public QObject
{
    Q_OBJECT

public:
    TavixNetIo(int type = 0, unsigned area = 0, int sub = 0);
    ~TavixNetIo() override;

    static int getProtocolVersion() { return TavixNet::ProtocolVersion; }
    static void headerToNet(NetPacketHeader *header) { TavixNet::headerToNet(header); }
    static quint32 checksum(const NetPacketHeader *header) { return TavixNet::checksum(header); }

    // Queues a DATA packet; its sequence number, or -1 when nothing was queued.
    int send(const void *data, int size, const TavixAddress *to = nullptr);
    // Queues a message of which only the newest content counts for its
    // receivers (kind, not 0, names such messages for the caller). A packet
    // of the same kind for the same destination that still waits in the
    // queue (not the one in flight) takes the new content in its place and
    // keeps its number; when a message for any of its receivers was queued
    // after it, it is dropped instead and the new one queued at the end.
    // Content equal to the last message queued for those receivers is not
    // queued again. The number of the packet that carries the content, or -1
    // as for send().
    int sendLatest(const void *data, int size, const TavixAddress *to, quint16 kind);
    // Queues a message as send() does, at the end of the queue, that makes
    // the messages of that kind for the same destination out of date: one
    // of them still waiting in the queue (not the one in flight) is dropped.
    int sendSuperseding(const void *data, int size, const TavixAddress *to, quint16 kind);
    // The number after counter (lastSeq when none): 1..0x7FFFFFFE, then 1
    // again; stored back into counter (or lastSeq) when store is set.
    quint32 nextSeq(quint32 *counter = nullptr, bool store = false);

    void getOwnAddress(TavixAddress *out) const;
    TavixAddress ownAddress() const;
    bool isAppPresent(const TavixAddress &addr);
    void setPupilMode(bool on);
    bool isPupilMode() const { return pupilMode; }
    bool changeAddress(int type, unsigned area, int sub);
    bool triggerPing();
    AppLocation *findApp(const AppLocation &loc, bool add);
    quint32 packetAge() const { return lastPacketAge; }
    bool isRejoinEnabled() const { return rejoinEnabled; }

    // For the views and the monitor: the known stations (do not delete them).
    const AutoDeleteList<AppLocation> &stationList() const { return stations; }
    IfManager *interfaceWatcher() { return &ifManager; }
    TavixNetStatistic *netStatistic() { return statistic; }
    int heartbeatIntervalMs() const { return heartbeatInterval.load(); }
    QString ownHostName() const;
    // Number of DATA packets waiting (the one in flight included).
    int queuedPackets();

    // Test seams: the wall clock of the station records (seconds since 1970),
    // the monotonic clock (milliseconds from any start) that measures the
    // silences and periods of the housekeeping and the time packets wait,
    // and the resend interval (200 ms).
    using SecondsClock = std::function<qint64()>;
    using MillisClock = std::function<qint64()>;
    void setClock(SecondsClock clock) { m_clock = std::move(clock); }
    void setMonotonicClock(MillisClock clock) { m_monotonic = std::move(clock); }
    void setResendInterval(int ms) { m_resendInterval = ms; }
    // The wall clock (milliseconds since 1970) that stamps the own PINGs.
    void setPingClock(MillisClock clock) { m_pingClock = std::move(clock); }

public slots:
    void slotReconnect(QWidget *parent = nullptr);
    void enableRejoin(bool rejoin);
    void reconnect();
    void closeSocket(QUdpSocket *socket);
    void recvMoniPort();
    void sendPacketFromQueue(QueuePacket *newPacket = nullptr);
    void ifUp(const ExtendedNetworkInterface *iface);
    void ifDown(const ExtendedNetworkInterface *iface);
    void sendPing();
    void sendPong();
    void sendStatistic(const NetStatisticList &list);
    void checkAlive();
    void sendShutdown();

signals:
    void dataReceived(const void *data, int size, TavixAddress &from);
    void TxSuccess(int sequence);
    void TxFailure(int sequence, const QString &reason);
    void newApp(const AppLocation &loc);
    // A known station announced itself anew (it was started again, or took
    // its address again, before its entry went): what it was told before is
    // gone with the program that heard it.
    void appRestarted(const AppLocation &loc);
    void appLost(const AppLocation &loc);
    void Warning(const QString &text);
    void networkAlert(bool alert, const QString &text);
    void ownAddrChanged(TavixAddress &addr);
    void StatisticReceived(const NetStatisticList &liste, TavixAddress &from);
    void sendTextMessage(const QString &text);

private:
    // A station silent longer than this (seconds) is dropped.
    static constexpr qint64 StationSilenceSecs = 25;

    struct SendTarget
    {
        QUdpSocket *socket;
        qintptr fd;
        bool loopback;
        QString local;
    };

    qint64 now() const;
    qint64 monotonicMs() const;
    qint64 monotonicSecs() const { return monotonicMs() / 1000; }
    void newIface(const ExtendedNetworkInterface *iface);
    bool bindSocket(QUdpSocket *socket, const ExtendedNetworkInterface *iface);
    bool joinGroup(qintptr fd, const ExtendedNetworkInterface *iface, bool join);
    void shutSocket(QUdpSocket *socket);
    void refreshSendTargets();
    void interfacesScanned();
    void clearNetworkAlert();
    int countOtherExternal(const ExtendedNetworkInterface *iface);
    void doReconnect();
    void rejoin();
    void checkReceiveQueue();
    void countTrouble(qint32 *count, const QString &text);

    bool sendPacket(NetPacketHeader *header, bool stampOwnAddress = false);
    // 1 valid, 0 dropped, -1 nothing waiting.
    // Reads one datagram; waitedMs: how long ago it arrived, -1 where not known.
    int readPacket(QUdpSocket *socket, char *buffer, QHostAddress *source, qint64 *waitedMs);
    // False when the socket had nothing to read.
    bool recvMsg(QUdpSocket *socket);
    void answerPing(const NetPacketHeader *packet, const QHostAddress &source);
    // Judges a DATA packet for this station by its number against the last
    // one taken from a known station (seq not 0) and the payloads its run
    // gave under the numbers taken: false when it is a late one to drop; a
    // new run it shows is taken (and announced).
    bool takeDataNumber(AppLocation *known, const NetPacketHeader *header, quint32 payloadDigest,
                        const DatagramRun::Sighting &sighting);
    void recvPong(const NetPacketHeader *packet, const QHostAddress &source);
    void recvShutdown(const AppLocation &record);
    void recvStatistic(const NetPacketHeader *packet);
    void sendAck(const NetPacketHeader *header);
    void gotAck(const NetPacketHeader *header);
    bool recvAck(const NetPacketHeader *header) const;
    void buildPong(char *buffer, const PingPayload &ping, quint32 ipv4);
    void noteVersionConflict(const NetPacketHeader *header);
    // Sends the PING of the own current start again (the same send time).
    void repeatPing();
    // Its first transmission carries the age 0, a repeat how long ago that was.
    void transmitPing(qint64 stampMs, bool first);
    // Whether the live entry of this station answered the own current PING;
    // true for a station no longer in the list.
    bool hasGreeted(const AppLocation &station) const;
    // Whether a known station has not answered the own current PING yet.
    bool anyNotGreeted() const;
    // Starts the backed-off repeats of the own PING anew.
    void startPingRound();
    bool pingRoundActive() const;
    // Forgets the numbering of a station that started again and announces it
    // (appRestarted), at once or when a second has passed since the last time.
    void takeNewStart(AppLocation *entry);
    void announcePendingStarts();
    void removeStation(AppLocation *entry);
    bool addresses(const AppLocation &entry, quint8 dstAddr, quint8 dstSub) const;
    // Whether send() may queue this payload (logs why not).
    bool mayQueue(const void *data, int size) const;
    void encodeDestination(const TavixAddress *to, quint8 *dstAddr, quint8 *dstSub) const;
    QueuePacket *makePacket(const void *data, int size, quint8 dstAddr, quint8 dstSub);
    // Index in sendQueue of the packet of this kind for this destination that
    // waits behind the one in flight; -1 when none. The queue lock is held.
    int waitingOfKind(quint8 dstAddr, quint8 dstSub, quint16 kind) const;
    // Keeps latestQueued up to date for a packet queued (or refilled) now;
    // the queue lock is held.
    void noteQueued(const QueuePacket *packet);
    // Forgets what was last queued for the receivers of this destination.
    void forgetLatest(quint8 dstAddr, quint8 dstSub);
    // Forgets it for every destination that addresses a station that came
    // anew or started again: it holds none of that content.
    void forgetLatestFor(const AppLocation &station);

    void lockQueue(int line);
    void unlockQueue(int line);

    TavixAddress defaultDest;
    quint8 ownAddr = 0;
    quint8 ownSub = 0;
    quint32 lastSeq = 0;
    QueuePacket *inFlight = nullptr;
    alignas(8) char controlBuffer[TavixNet::MaxDatagram] = {};
    QMap<QUdpSocket *, const ExtendedNetworkInterface *> sockets;
    AutoDeleteList<QueuePacket> sendQueue;
    QTimer resendTimer;
    qint32 resendBudget = 0;
    AutoDeleteList<AppLocation> stations;
    IfManager ifManager;
    QTimer *heartbeatTimer = nullptr;
    std::atomic<int> heartbeatInterval{5000};
    QTimer aliveTimer;
    // Monotonic seconds when something last came over an external interface
    // and when the own heartbeat last came back over loopback; 0 for not yet.
    qint64 lastExternal = 0;
    qint64 lastLoopback = 0;
    char hostName[TavixNet::HostNameSize] = {};
    QList<AppLocation> pendingAcks;
    bool pupilMode = false;
    bool rejoinEnabled = false;
    qint32 versionCountdown = 0;
    quint16 sendCounter = 0;
    // Set with a new own address until its PING went out (under sendMutex).
    bool pingOwed = false;
    QString versionConflicts;
    quint32 lastPacketAge = 0;
    TavixNetStatistic *statistic = nullptr;
    QElapsedTimer processingClock;
    QMutex queueMutex;
    QThread *heartbeatThread = nullptr;
    qint32 writeFailures = 0;
    qint64 lastRejoin = -1; // monotonic seconds; -1 before the first
    qint32 recvStuckCount = 0;
    qint32 sendBusyCount = 0;
    // Send time (ms since 1970) of the PING of the own current start or
    // address; every new PING takes a later one.
    qint64 ownPingStamp = -1;
    qint64 ownPingAt = 0;    // monotonic milliseconds of its first transmission
    qint64 lastPingSent = 0; // monotonic milliseconds
    // The current round of PING repeats: since when (monotonic ms, -1 for
    // none) and the wait before the next repeat.
    qint64 pingRoundStart = -1;
    int pingRoundStep = 1000;
    // Whether a socket reported datagrams since the last housekeeping tick.
    bool readyReadSeen = false;
    // Whether the last network alert said that no external interface is left.
    bool networkAlertUp = false;

    // Serialises packet completion, socket writes, the send counter and the
    // traffic counters between the GUI thread and the heartbeat thread.
    QMutex sendMutex;
    QVector<SendTarget> sendTargets;
    qint64 lastHeartbeatTick = 0; // monotonic milliseconds, on the heartbeat thread
    int recvDepth = 0;
    int queueLockDepth = 0;
    Qt::HANDLE queueLockThread = nullptr;
    SecondsClock m_clock;
    MillisClock m_monotonic;
    MillisClock m_pingClock;
    int m_resendInterval = 200;

    // For sendLatest: per destination the content of a kind queued last,
    // while no other message for any of its receivers was queued after it,
    // the packet was not given up and no station it addresses came anew.
    struct LatestRecord
    {
        quint8 dstAddr;
        quint8 dstSub;
        quint16 kind;
        quint32 seq;
        QByteArray payload;
    };
    QList<LatestRecord> latestQueued;
};

Q_DECLARE_METATYPE(QUdpSocket *)
