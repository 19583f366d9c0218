#include "datagramrun.h"

namespace {
// Positions start here, so that one a Window behind the first is above 0.
constexpr qint64 FirstPosition = 0x10000;

quint64 slotValue(qint64 position, quint32 digest)
{
    return (quint64(quint32(position)) << 32) | digest;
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
    m_candidates.clear();
    m_foreign.clear();
    m_alienStrays = 0;
    m_alienWarned = m_alienDue = false;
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
    if (quint32(slot >> 32) != quint32(position))
        return -1;
    return quint32(slot) == digest ? 2 : 0;
}

bool DatagramRun::Run::contradicts(const Sighting &s, qint64 position) const
{
    // A later stamp is a new start; an earlier one sent after the recorded
    // PING cannot be of the run.
    if (s.clock == Stamp && stamp >= 0 && s.time != stamp && (s.time > stamp || position > stampFirst))
        return true;
    // A heartbeat or a PING's first transmission (their times say when they
    // were sent) sent before a heartbeat, with a time after its clock. A
    // PING repeated carries the time of its first transmission: a clock set
    // back since may show it after a later heartbeat's.
    if ((s.clock == Beat || (s.clock == Stamp && s.firstSend)) && beatAt >= 0 && position < beatAt &&
        s.time > beatClock)
        return true;
    // The first transmission of a PING not recorded, sent after the newest
    // datagram heard of the run (nothing of a run comes before its PING) or
    // after a heartbeat and stamped after its clock: an address taken anew.
    if (s.clock == Stamp && s.firstSend && s.time != stamp &&
        (position > newest || (beatAt >= 0 && position > beatAt && s.time > beatClock)))
        return true;
    // A PING first sent well after the run's first datagram arrived here:
    // the run's own PING went out before anything of it. Measured both on
    // arrival and on read, the smaller: a clock step between a datagram's
    // arrival and its read can mislead the one, a held receiver the other.
    if (s.clock == Stamp && s.sentAgoMs >= 0 && s.time != stamp) {
        const qint64 byRead = s.atMs - s.sentAgoMs - firstReadAt;
        const qint64 byArrival = s.arrival() - s.sentAgoMs - firstArrivedAt;
        if (qMin(byRead, byArrival) > LateArrivalMs)
            return true;
    }
    return false;
}

void DatagramRun::Run::note(const Sighting &s, qint64 position)
{
    if (position > newest - Window) {
        pairs[int(position % Window)] = slotValue(position, s.digest);
        readAt[int(position % Window)] = s.atMs;
    }
    if (position > newest)
        newest = position;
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
}

void DatagramRun::begin(const Sighting &sighting)
{
    m_run = Run();
    m_run.started = true;
    m_run.pairs.fill(0, Window);
    m_run.readAt.fill(0, Window);
    m_run.newest = FirstPosition + sighting.counter;
    m_run.firstReadAt = sighting.atMs;
    m_run.firstArrivedAt = sighting.arrival();
    m_position = m_run.newest;
    m_run.note(sighting, m_position);
}

void DatagramRun::startAnew(const Sighting &sighting)
{
    m_previous = m_run;
    begin(sighting);
}

bool DatagramRun::isSource(quint32 address) const
{
    for (const Source &s : m_sources)
        if (s.address == address)
            return true;
    return false;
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
    for (int i = m_candidates.size() - 1; i >= 0; --i)
        if (m_candidates.at(i).address == address)
            m_candidates.remove(i);
}

void DatagramRun::countCopy(quint32 address, qint64 position, qint64 atMs)
{
    int i = 0;
    while (i < m_candidates.size() && m_candidates.at(i).address != address)
        ++i;
    if (i == m_candidates.size()) {
        if (m_candidates.size() >= Sources)
            m_candidates.remove(0);
        m_candidates.append(Candidate{address, 0, -1});
        i = m_candidates.size() - 1;
    }
    Candidate &c = m_candidates[i];
    if (c.lastPosition == position)
        return;
    c.lastPosition = position;
    if (++c.copies >= CardCopies)
        addSource(address, atMs);
}

void DatagramRun::ageForeign(qint64 atMs)
{
    while (!m_foreign.isEmpty() &&
           (m_foreign.size() >= ForeignKept || atMs - m_foreign.first().atMs > 4 * CardCopyMs)) {
        const Sighting f = m_foreign.takeFirst();
        if (isSource(f.source))
            continue;
        if (f.source != m_alien || f.atMs - m_alienSince > AlienWindowMs) {
            m_alien = f.source;
            m_alienStrays = 0;
            m_alienSince = f.atMs;
        }
        if (++m_alienStrays >= AlienStrays && (!m_alienWarned || f.atMs - m_alienWarnedAt >= AlienRepeatMs)) {
            m_alienWarned = true;
            m_alienWarnedAt = f.atMs;
            m_alienDue = true;
        }
    }
}

bool DatagramRun::takeAlienWarning(quint32 *address)
{
    if (!m_alienDue)
        return false;
    m_alienDue = false;
    if (address)
        *address = m_alien;
    return true;
}

// From an address the station is not known by: a verbatim copy read soon
// after the known one counts towards another card, anything else is kept a
// while (a card's copy may come first) and dropped.
DatagramRun::Verdict DatagramRun::foreign(const Sighting &s, qint64 position, int seen)
{
    if (seen == 2) {
        if (qAbs(s.atMs - m_run.readAt.at(int(position % Window))) <= CardCopyMs)
            countCopy(s.source, position, s.atMs);
        return Copy;
    }
    if (m_previous.started && m_previous.kept(m_previous.positionOf(s.counter), s.digest) == 2)
        return Copy;
    if (m_foreign.size() >= ForeignKept)
        m_foreign.remove(0);
    m_foreign.append(s);
    return Stray;
}

DatagramRun::Verdict DatagramRun::take(const Sighting &s)
{
    if (!isStarted()) {
        begin(s);
        if (!knownSource(s.source, s.atMs))
            addSource(s.source, s.atMs);
        return Forward;
    }
    ageForeign(s.atMs);
    const qint64 position = m_run.positionOf(s.counter);
    const int seen = m_run.kept(position, s.digest);
    bool known = knownSource(s.source, s.atMs);
    // With every address of the station silent for long, the run goes on
    // from the one it is heard from now.
    if (!known && m_sources.isEmpty()) {
        addSource(s.source, s.atMs);
        known = true;
    }
    if (!known)
        return foreign(s, position, seen);
    m_position = position;
    // A datagram of the run before, read late, is a copy too; but where the
    // counter lies just ahead of the new run, a program started anew may
    // well send the same bytes under it again (its first DATA packets carry
    // no time), and that is the new run's.
    const qint64 ahead = position - m_run.newest;
    const bool ofPrevious = m_previous.started && !(ahead > 0 && ahead <= NewSourceReach) &&
                            m_previous.kept(m_previous.positionOf(s.counter), s.digest) == 2;
    if (seen == 2 || ofPrevious)
        return Copy;
    const bool farBehind = ahead <= -Window;
    const bool startAfterWrap = ahead > WrapRoom && s.counter < StartWindow;
    const bool sign = seen == 0 || m_run.contradicts(s, position);
    Verdict verdict;
    if (farBehind || startAfterWrap || sign) {
        startAnew(s);
        verdict = NewRun;
    } else {
        m_run.note(s, position);
        verdict = ahead > 0 ? Forward : Late;
    }
    // The same bytes read before from another address, soon before: a copy
    // of that address, as when it comes after.
    for (int i = m_foreign.size() - 1; i >= 0; --i) {
        const Sighting &f = m_foreign.at(i);
        if (f.counter == s.counter && f.digest == s.digest && f.source != s.source) {
            if (qAbs(s.atMs - f.atMs) <= CardCopyMs)
                countCopy(f.source, m_position, s.atMs);
            m_foreign.remove(i);
        }
    }
    return verdict;
}
