#pragma once

#include <QVector>
#include <QtGlobal>

// What a transport saw of one station's current run of datagrams, told by
// the header's transmission counter and by the times some datagrams carry.
//
// What the judgement rests on:
// - the sending transport counts every datagram it writes (wrapping at
//   65536) and writes each one with the same bytes on all its sockets, a
//   resend gets the next number, and a program started anew counts from 0
//   again: an identical copy repeats a (counter, digest) pair already seen,
//   and one run never has two datagrams of one counter;
// - the network may deliver late, lose and copy datagrams, but not by more
//   than Window counters: a datagram that far behind the newest, or one
//   whose counter this run already had with other bytes, is of a new run;
// - PING stamps name a start: a PING with a later stamp is a new start, and
//   one with an earlier stamp sent after the recorded one cannot be of the
//   run; nothing sent before a heartbeat carries a time after its clock,
//   where the time says when it was sent (another heartbeat, or a PING's
//   first transmission): a repeated PING carries the time of its first
//   transmission, and a clock set back since may show that after a later
//   heartbeat's, so a repeat is never held against a heartbeat;
// - a transport sends nothing under an address before the first
//   transmission of the PING that takes it (age 0, a repeat says how long
//   ago it went out first): that first transmission, sent after the newest
//   datagram heard of the run or after a heartbeat and stamped after its
//   clock, starts anew;
// - no datagram reaches this station more than LateArrivalMs after it was
//   sent (a network that delays, reorders or copies does so by less): a
//   PING whose first transmission went out, told by its arrival less its
//   age, that long after the run's first datagram arrived cannot be the
//   PING the run began with. It takes the address anew, whatever the
//   counters say, also where nothing else of the run was recorded (a run
//   met only through its answers, ACKs and DATA).
// Where none of this tells, the datagram is taken as one of the run: a
// restart is announced only on a sign that reordering, loss, copies and
// silence cannot give.
//
// The senders' addresses a station was heard from are kept for a while. A
// datagram from another address (another host written with the station's
// header) is a stray: dropped, and nothing the station's own datagrams are
// judged by moves for it (not the newest counter, not the kept pairs). The
// station has no proof of its sender in its header, so one rule stays that
// any host of the network can meet: an address that repeats CardCopies
// datagrams of the run verbatim, each read within CardCopyMs of the known
// one, is taken for another card of the station (a computer with two
// network cards sends each datagram over both) and is one of its
// addresses from then on, its datagrams judged as the station's. So is the
// address heard, when every address of the station has been silent for
// SourceKeptMs.
class DatagramRun
{
public:
    enum Verdict {
        Copy,    // a datagram already seen: nothing to do with it again
        Forward, // the newest datagram of the run
        Late,    // of this run, sent before the newest one seen
        NewRun,  // the station started anew (or took its address again); the run begins with it
        Stray,   // from an address the station is not known by: nothing of it counts
    };
    // What a datagram carries of its sender's clock.
    enum Clock {
        NoClock,
        Stamp, // a PING: the send time of the start or address it announces
        Beat,  // a heartbeat: its send time
    };
    struct Sighting
    {
        quint16 counter = 0;
        quint32 digest = 0; // of its bytes: copies have the same
        quint32 source = 0; // the sender's IPv4 address
        qint64 atMs = 0;    // when it was read, on the receiver's monotonic clock
        // When it arrived on that clock (the kernel's receive time), -1 where
        // not known: then the read time stands for it.
        qint64 arrivedMs = -1;
        Clock clock = NoClock;
        qint64 time = 0;  // ms since 1970 on the sender's clock, for a Stamp or Beat
        bool firstSend = false; // a PING's first transmission (age 0)
        // For a PING: how long before this transmission it went out first
        // (its age); -1 where not known (the age at its ceiling).
        qint64 sentAgoMs = -1;

        qint64 arrival() const { return arrivedMs >= 0 ? arrivedMs : atMs; }
    };

    // How far behind the newest a datagram of the run may come; the pairs
    // of that many counters are kept to tell copies.
    static constexpr int Window = 1024;
    // The first datagrams of a transport: a counter this small that comes
    // more than WrapRoom after the newest one is the start of a new run,
    // not the counter having gone round.
    static constexpr quint16 StartWindow = 16;
    static constexpr int WrapRoom = 4096;
    // How far ahead of the newest a resend may come (the counters of the
    // datagrams sent between two transmissions of a DATA packet).
    static constexpr int NewSourceReach = 256;
    // The addresses kept, and how long one is kept after it was last heard:
    // longer than the longest heartbeat interval (10.5 s), so that a station
    // that is quiet between heartbeats keeps them, and shorter than the
    // liveness window (26 s), so that a station heard from another address
    // only (its address changed) keeps its entry.
    static constexpr int Sources = 8;
    static constexpr qint64 SourceKeptMs = 12000;
    // What makes an address another card of the station: this many verbatim
    // copies of its datagrams, each read this soon after the known one (or
    // before it).
    static constexpr int CardCopies = 3;
    static constexpr qint64 CardCopyMs = 500;
    // The datagrams of other addresses kept to tell a card whose copy came
    // first.
    static constexpr int ForeignKept = 64;
    // Longer than any datagram takes through the venue's network, queues
    // and repeaters included; shorter than the resends of one DATA packet
    // (11 transmissions 200 ms apart), so that a start told by its PING
    // still takes the packet that follows it.
    static constexpr qint64 LateArrivalMs = 1500;

    bool isStarted() const { return m_run.started; }
    // Judges a datagram of the station and takes note of it; a new run
    // begins with it (the first datagram heard too).
    Verdict take(const Sighting &sighting);
    // The datagram last taken begins a new run: its DATA numbering showed it.
    void startAnew(const Sighting &sighting);
    // Forgets everything: the next datagram begins a run.
    void clear();
    quint16 newest() const { return quint16(m_run.newest); }
    // Where the datagram last taken stands in its run: a later datagram of
    // the run stands further on.
    qint64 position() const { return m_position; }
    // The PING stamp of the run, -1 while none was heard.
    qint64 stamp() const { return m_run.stamp; }
    // Whether the address is one the station is known by now.
    bool isSource(quint32 address) const;
    // Whether an address the station is not known by keeps sending its
    // header: AlienStrays datagrams within AlienWindowMs that no known
    // address repeated. True at most once per AlienRepeatMs, with the address.
    bool takeAlienWarning(quint32 *address);
    static constexpr int AlienStrays = 3;
    static constexpr qint64 AlienWindowMs = 30000;
    static constexpr qint64 AlienRepeatMs = 60000;

    // The digest of a datagram's bytes.
    static quint32 digestOf(const char *bytes, int length);

private:
    struct Run
    {
        bool started = false;
        // position << 32 | digest by position modulo Window; 0 for none.
        QVector<quint64> pairs;
        // When each pair was read (receiver's clock).
        QVector<qint64> readAt;
        qint64 newest = 0; // position of the newest datagram
        qint64 stamp = -1, stampFirst = 0, stampLast = 0;
        qint64 beatAt = -1, beatClock = 0;
        // When the run's first datagram was read and when it arrived.
        qint64 firstReadAt = 0, firstArrivedAt = 0;

        qint64 positionOf(quint16 counter) const;
        // -1: not kept; 0: kept with another digest; 2: kept with this one.
        int kept(qint64 position, quint32 digest) const;
        bool contradicts(const Sighting &s, qint64 position) const;
        void note(const Sighting &s, qint64 position);
    };
    struct Source
    {
        quint32 address;
        qint64 heardAt;
    };
    // An address the station is not known by, and its copies so far.
    struct Candidate
    {
        quint32 address;
        int copies;
        qint64 lastPosition;
    };
    void begin(const Sighting &sighting);
    // Whether the address was heard from lately; refreshes it when it was.
    bool knownSource(quint32 address, qint64 atMs);
    void addSource(quint32 address, qint64 atMs);
    // A verbatim copy of the run's datagram at position from an address the
    // station is not known by; joins it once it made CardCopies.
    void countCopy(quint32 address, qint64 position, qint64 atMs);
    Verdict foreign(const Sighting &s, qint64 position, int seen);
    // Counts the kept datagrams of other addresses that no known address
    // repeated in time: they were the other host's own.
    void ageForeign(qint64 atMs);

    Run m_run;
    Run m_previous;
    QVector<Source> m_sources;
    QVector<Candidate> m_candidates;
    // Datagrams of other addresses, not judged: a card's copy read before
    // the known one.
    QVector<Sighting> m_foreign;
    quint32 m_alien = 0;
    int m_alienStrays = 0;
    qint64 m_alienSince = 0;
    qint64 m_alienWarnedAt = 0;
    bool m_alienWarned = false;
    bool m_alienDue = false;
    qint64 m_position = 0;
};
