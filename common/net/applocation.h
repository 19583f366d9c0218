#pragma once

#include "datagramrun.h"
#include "netpacketheader.h"
#include "tavixaddress.h"

#include <QMetaType>
#include <QString>
#include <QVector>
#include <cstring>

// One station known to a transport, identified by its address and host name
// together: when it was last heard, when its entry was created or last
// replaced by a DATA packet for this station, and that packet's counter and
// sequence number.
// lastHeard and lastData are wall-clock times; whether the station is still
// there is judged by aliveAt, on a clock that a change of the system time
// does not move.
struct AppLocation
{
    TavixAddress address;
    char host[TavixNet::HostNameSize] = {};
    qint64 lastHeard = 0; // seconds since 1970; 0 when just created or replaced
    qint64 lastData = 0;  // seconds since 1970
    qint64 aliveAt = 0;   // the later of the two, in seconds of the transport's monotonic clock
    quint32 counter = 0;
    // The last DATA number taken from it for this station (DATA for others
    // leaves it), where that packet stands in the station's run and the
    // digest of its payload: a resend of it comes later with the same
    // payload, and nothing of the run sent after it has a lower number.
    quint32 seq = 0;
    qint64 seqPosition = 0;
    quint32 seqDigest = 0;
    // The last DATA packets delivered from it, (number << 32 | payload
    // digest): a start told only after some of the new run's packets were
    // delivered leaves no numbering to judge their resends by, and a resend
    // carries its number and payload.
    quint64 takenData[4] = {};
    // The transmission counter each of them came with: a resend comes with
    // another, so the same number and payload under the same counter (not a
    // copy) is a program started anew sending its first packet again.
    quint16 takenCounter[4] = {};
    // Whether each came behind the newest datagram of the run it was judged
    // in: only such a packet can be of a new run not told yet (its counter
    // began at 0 again); one that was the newest of its run is of the run
    // a start ends, and no packet of the new run is a resend of it.
    bool takenBehind[4] = {};
    // The DATA packets taken from it for this station in its current run,
    // (number << 32 | payload digest): the first RunDataKept of them. Within
    // a run every transmission of a number carries the same payload, so a
    // number taken before that comes again with another payload is of a new
    // run, which numbers from 1 again. The bound is enough: a new run repeats
    // the lowest numbers first, which a run gives first, and a run met only
    // briefly (the one whose next start nothing else tells) gave few. What
    // the run before a start gave is kept as well: a late transmission of
    // that run is no start.
    static constexpr int RunDataKept = 64;
    QVector<quint64> runData;
    QVector<quint64> runDataBefore;
    // Send time (ms since 1970, the station's own clock) of the PING heard
    // from it in its current run (run.stamp()); -1 while none was. A PING of
    // a later time announces the station anew (a new start, or it took its
    // address again); a copy or a repeat of the same PING, or an earlier one
    // read late, changes nothing.
    qint64 pingStamp = -1;
    // The datagrams of its current run, by their transmission counter and
    // what they carry besides: what tells a copy, a late datagram, a new
    // start and a datagram of another host apart.
    DatagramRun run;
    // When the station was last announced (newApp or appRestarted), in ms of
    // the transport's monotonic clock.
    qint64 announcedAt = 0;
    // A start heard within a second of the last announcement: announced
    // once that second is over.
    bool restartPending = false;
    // Send time of the own PING that this station last answered with a PONG:
    // once it equals the own current PING's, the station has taken the own
    // start (and reset what it knew of the own numbering).
    qint64 greetedStamp = -1;

    QString hostName() const;
    // Takes note of a DATA number taken in the current run.
    void noteRunData(quint32 seq, quint32 payloadDigest);
    // The payload digest the current run (or the run before) gave under the
    // number, if kept.
    bool runDataOf(quint32 seq, quint32 *payloadDigest) const;
    bool runDataBeforeOf(quint32 seq, quint32 *payloadDigest) const;
    // A new run begins: the current one becomes the run before.
    void beginRunData();
    // Same address and the same host name (compared as terminated text).
    bool isSameStation(const AppLocation &other) const
    {
        return address == other.address && std::strncmp(host, other.host, sizeof(host)) == 0;
    }
};

Q_DECLARE_METATYPE(AppLocation)

// One queued DATA packet: when it was queued and the wire packet (header in
// host byte order between transmissions, then the payload).
struct QueuePacket
{
    qint64 queuedAt = 0;    // milliseconds of the transport's monotonic clock
    quint16 latestKind = 0; // sendLatest's kind; 0 for a packet that keeps its place whatever comes
    alignas(8) char packet[TavixNet::MaxDatagram] = {};

    NetPacketHeader *header() { return reinterpret_cast<NetPacketHeader *>(packet); }
};
