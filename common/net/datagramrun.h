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
// - within one run the times a datagram carries keep the order of its
//   counter: PING stamps rise (a PING with a later stamp is a new start,
//   and one with an earlier stamp sent after the recorded one cannot be of
//   the run), nothing sent before a heartbeat carries a time after that
//   heartbeat's clock, and the run age (milliseconds since the transport
//   started, which every datagram but a PING and a DATA packet carries)
//   never goes back;
// - a transport sends nothing under an address before the first
//   transmission of the PING that takes it: that first transmission (age
//   0), sent after a heartbeat and stamped after its clock, starts anew.
// Where none of this tells, the datagram is taken as one of the run: a
// restart is announced only on a sign that reordering, loss, copies and
// silence cannot give.
//
// The senders' addresses a station was heard from are kept for a while; an
// address joins them when it brings a copy of a datagram from one of them
// (another card of the station), or when they have all been silent for
// long. A datagram from another address (another host written with the
// station's header) is taken only where it fits the run, and is no sign of
// anything; one that does not fit it is a stray and is dropped.
class DatagramRun
{
public:
    enum Verdict {
        Copy,    // a datagram already seen: nothing to do with it again
        Forward, // the newest datagram of the run
        Late,    // of this run, sent before the newest one seen
        NewRun,  // the station started anew (or took its address again); the run begins with it
        Stray,   // from an address the station was not heard from, and not fitting its run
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
        Clock clock = NoClock;
        qint64 time = 0;  // ms since 1970 on the sender's clock, for a Stamp or Beat
        bool firstSend = false; // a PING's first transmission (age 0)
        int runAge = -1;  // the run age it carries, -1 for none
    };

    // How far behind the newest a datagram of the run may come; the pairs
    // of that many counters are kept to tell copies.
    static constexpr int Window = 1024;
    // The first datagrams of a transport: a counter this small that comes
    // more than WrapRoom after the newest one is the start of a new run,
    // not the counter having gone round.
    static constexpr quint16 StartWindow = 16;
    static constexpr int WrapRoom = 4096;
    // How far ahead of the newest a datagram from an address not heard
    // from before may come.
    static constexpr int NewSourceReach = 256;
    // The addresses kept, and how long one is kept after it was last heard.
    static constexpr int Sources = 8;
    static constexpr qint64 SourceKeptMs = 60000;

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

    // The digest of a datagram's bytes.
    static quint32 digestOf(const char *bytes, int length);

private:
    struct Run
    {
        bool started = false;
        // position << 32 | digest by position modulo Window; 0 for none.
        QVector<quint64> pairs;
        qint64 newest = 0; // position of the newest datagram
        qint64 stamp = -1, stampFirst = 0, stampLast = 0;
        qint64 beatAt = -1, beatClock = 0;
        qint64 ageAt = -1;
        int age = 0;

        qint64 positionOf(quint16 counter) const;
            // -1: not kept (or kept weak with another digest); 0: kept with
        // another digest; 1: kept weak with this one; 2: kept with this one.
        int kept(qint64 position, quint32 digest) const;
        bool contradicts(const Sighting &s, qint64 position) const;
        void note(const Sighting &s, qint64 position, bool evidence);
    };
    struct Source
    {
        quint32 address;
        qint64 heardAt;
    };
    void begin(const Sighting &sighting);
    // Whether the address was heard from lately; refreshes it when it was.
    bool knownSource(quint32 address, qint64 atMs);
    void addSource(quint32 address, qint64 atMs);

    Run m_run;
    Run m_previous;
    QVector<Source> m_sources;
    qint64 m_position = 0;
};
