#include "datagramrun.h"

namespace {
// Positions start here, so that one a Window behind the first is above 0.
constexpr qint64 FirstPosition = 0x10000;

// Marks the pair of a datagram from an address not heard from before: a
// copy of it is a copy, but another datagram of its counter is no sign.
constexpr quint32 Weak = 0x80000000u;

quint64 slotValue(qint64 position, quint32 digest, bool weak)
{
    return (quint64(quint32(position) | (weak ? Weak : 0)) << 32) | digest;
}
} // namespace

quint32 DatagramRun::digestOf(const char *bytes, int length)
{
    quint32 h = 2166136261u;
    for (int i = 0; i < length; ++i) {
        h ^= quint8(bytes[i]);
        h *= 16777619u;
    }
    return h;
}

void DatagramRun::clear()
{
    m_run = Run();
    m_previous = Run();
    m_sources.clear();
    m_position = 0;
}

qint64 DatagramRun::Run::positionOf(quint16 counter) const
{
    return newest + qint16(quint16(counter - quint16(newest)));
}

int DatagramRun::Run::kept(qint64 position, quint32 digest) const
{
    if (!started || position > newest || position <= newest - Window)
        return -1;
    const quint64 slot = pairs.at(int(position % Window));
    const quint32 at = quint32(slot >> 32);
    if ((at & ~Weak) != quint32(position))
        return -1;
    if (quint32(slot) == digest)
        return (at & Weak) ? 1 : 2;
    return (at & Weak) ? -1 : 0;
}

bool DatagramRun::Run::contradicts(const Sighting &s, qint64 position) const
{
    // A later stamp is a new start; an earlier one sent after the recorded
    // PING cannot be of the run.
    if (s.clock == Stamp && stamp >= 0 && s.time != stamp && (s.time > stamp || position > stampFirst))
        return true;
    // Sent before a heartbeat, with a time after its clock.
    if (s.clock != NoClock && beatAt >= 0 && position < beatAt && s.time > beatClock)
        return true;
    // The first transmission of a PING after a heartbeat: an address taken anew.
    if (s.clock == Stamp && s.firstSend && beatAt >= 0 && position > beatAt && s.time > beatClock)
        return true;
    // Sent after a datagram of an older run age.
    return s.runAge >= 0 && ageAt >= 0 && position > ageAt && s.runAge < age;
}

void DatagramRun::Run::note(const Sighting &s, qint64 position, bool evidence)
{
    if (position > newest - Window) {
        pairs[int(position % Window)] = slotValue(position, s.digest, !evidence);
        senders[int(position % Window)] = s.source;
    }
    if (position > newest)
        newest = position;
    if (!evidence)
        return;
    // A stamp before the recorded one, read late, changes nothing.
    if (s.clock == Stamp && (stamp < 0 || s.time == stamp)) {
        if (stamp < 0) {
            stamp = s.time;
            stampFirst = stampLast = position;
        } else {
            stampFirst = qMin(stampFirst, position);
            stampLast = qMax(stampLast, position);
        }
    }
    if (s.clock == Beat && position > beatAt) {
        beatAt = position;
        beatClock = s.time;
    }
    if (s.runAge >= 0 && position > ageAt) {
        ageAt = position;
        age = s.runAge;
    }
}

void DatagramRun::begin(const Sighting &sighting)
{
    m_run = Run();
    m_run.started = true;
    m_run.pairs.fill(0, Window);
    m_run.senders.fill(0, Window);
    m_run.newest = FirstPosition + sighting.counter;
    m_position = m_run.newest;
    m_run.note(sighting, m_position, true);
}

void DatagramRun::startAnew(const Sighting &sighting)
{
    m_previous = m_run;
    begin(sighting);
}

bool DatagramRun::knownSource(quint32 address, qint64 atMs)
{
    bool known = false;
    for (int i = m_sources.size() - 1; i >= 0; --i) {
        Source &s = m_sources[i];
        if (s.address == address) {
            s.heardAt = atMs;
            known = true;
        } else if (atMs - s.heardAt > SourceKeptMs) {
            m_sources.remove(i);
        }
    }
    return known;
}

void DatagramRun::addSource(quint32 address, qint64 atMs)
{
    if (m_sources.size() >= Sources) {
        int oldest = 0;
        for (int i = 1; i < m_sources.size(); ++i)
            if (m_sources.at(i).heardAt < m_sources.at(oldest).heardAt)
                oldest = i;
        m_sources.remove(oldest);
    }
    m_sources.append(Source{address, atMs});
}

DatagramRun::Verdict DatagramRun::take(const Sighting &s)
{
    if (!isStarted()) {
        begin(s);
        if (!knownSource(s.source, s.atMs))
            addSource(s.source, s.atMs);
        return Forward;
    }
    const qint64 position = m_run.positionOf(s.counter);
    m_position = position;
    const int seen = m_run.kept(position, s.digest);
    bool known = knownSource(s.source, s.atMs);
    // A datagram of the run before, read late, is a copy too; but where the
    // counter lies just ahead of the new run, a program started anew may
    // well send the same bytes under it again (its first DATA packets carry
    // no time), and that is the new run's.
    const qint64 ahead = position - m_run.newest;
    const bool ofPrevious = m_previous.started && !(ahead > 0 && ahead <= NewSourceReach) &&
                            m_previous.kept(m_previous.positionOf(s.counter), s.digest) >= 1;
    if (seen >= 1 || ofPrevious) {
        // The same bytes from two addresses, one of them known: the other
        // is another card of the station.
        const quint32 first = seen >= 1 ? m_run.senders.at(int(position % Window)) : s.source;
        if (!known && seen == 2) {
            addSource(s.source, s.atMs);
        } else if (known && seen == 1) {
            // What it tells counts now, as from a known address.
            if (first != s.source && !knownSource(first, s.atMs))
                addSource(first, s.atMs);
            m_run.note(s, position, true);
        }
        return Copy;
    }
    // With every address of the station silent for long, the run goes on
    // from the one it is heard from now.
    if (!known && m_sources.isEmpty()) {
        addSource(s.source, s.atMs);
        known = true;
    }
    const bool farBehind = ahead <= -Window;
    const bool startAfterWrap = ahead > WrapRoom && s.counter < StartWindow;
    const bool sign = seen == 0 || m_run.contradicts(s, position);
    if (!known) {
        // Another host may write the station's header: from an address it
        // was not heard from, only what fits the run is taken, and nothing
        // of it counts as a sign.
        if (farBehind || startAfterWrap || ahead > NewSourceReach || sign)
            return Stray;
        m_run.note(s, position, false);
        return ahead > 0 ? Forward : Late;
    }
    if (farBehind || startAfterWrap || sign) {
        startAnew(s);
        return NewRun;
    }
    m_run.note(s, position, true);
    return ahead > 0 ? Forward : Late;
}
