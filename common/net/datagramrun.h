#pragma once

#include <QVector>
#include <QtGlobal>

// What a transport saw of one station's current run of datagrams, told by
// the header's transmission counter: the sending transport counts every
// datagram it writes (wrapping at 65536) and writes each one with the same
// counter and checksum on all its sockets, a resend gets the next number,
// and a program started anew counts from 0 again. So an identical copy
// repeats a (counter, checksum) pair already seen; a datagram of the same
// run comes after what its path (the receiving socket and the sender's
// address) brought before, since one path delivers in order; and a counter
// behind what the same path already brought, or a counter seen with another
// checksum, belongs to a new run. The pairs of the run before are kept too:
// a copy of one read after the new run began is still a copy. Neither clock
// enters the judgement, nor when a datagram is read.
class DatagramRun
{
public:
    enum Verdict {
        Copy,    // a datagram already seen: nothing to do with it again
        Forward, // the newest datagram of the run
        Late,    // of this run, sent before the newest one seen
        NewRun,  // the station started counting anew; the run begins with it
    };

    // The first datagrams of a transport: a counter this small that comes
    // more than WrapRoom after the newest one is the start of a new run,
    // not the counter having gone round.
    static constexpr quint16 StartWindow = 16;
    static constexpr quint16 WrapRoom = 4096;
    // The number of the last counters whose checksums are kept.
    static constexpr int Recent = 256;

    bool isStarted() const { return !m_run.pairs.isEmpty(); }
    // Judges a datagram of the station that came over this path and takes
    // note of it; a new run begins with it (the first datagram heard too).
    Verdict take(quint16 counter, quint32 checksum, quint64 path);
    // Forgets everything: the next datagram begins a run.
    void clear();
    quint16 newest() const { return m_run.newest; }

    // Whether counter comes after reference, allowing for the wrap.
    static bool isAfter(quint16 counter, quint16 reference);
    // The path of a datagram: the socket that read it and its sender's address.
    static quint64 pathOf(qintptr socket, quint32 sourceIpv4)
    {
        return (quint64(quint32(socket)) << 32) | sourceIpv4;
    }

private:
    struct Path
    {
        quint64 id;
        quint16 newest;
    };
    struct Run
    {
        // counter << 32 | checksum; the first Recent by counter modulo
        // Recent, then the start window's; ~0 for none.
        QVector<quint64> pairs;
        QVector<Path> paths;
        quint16 newest = 0;

        // -1: not kept; 0: kept with another checksum; 1: kept with this one.
        int kept(quint16 counter, quint32 checksum) const;
        const Path *path(quint64 id) const;
        void note(quint16 counter, quint32 checksum, quint64 path);
        void notePath(quint16 counter, quint64 path);
    };
    void begin(quint16 counter, quint32 checksum, quint64 path);

    Run m_run;
    Run m_previous;
};
