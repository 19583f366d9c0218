#include "datagramrun.h"

namespace {
constexpr quint64 None = ~quint64(0);

quint64 slotValue(quint16 counter, quint32 checksum)
{
    return (quint64(counter) << 32) | checksum;
}
} // namespace

bool DatagramRun::isAfter(quint16 counter, quint16 reference)
{
    const quint16 ahead = quint16(counter - reference);
    if (ahead == 0 || ahead >= 0x8000)
        return false;
    // Far ahead into the first numbers: a transport that began again.
    return !(counter < StartWindow && ahead > WrapRoom);
}

void DatagramRun::clear()
{
    m_run = Run();
    m_previous = Run();
}

void DatagramRun::begin(quint16 counter, quint32 checksum, quint64 path)
{
    m_run.pairs.fill(None, Recent + StartWindow);
    m_run.paths.clear();
    m_run.newest = counter;
    m_run.note(counter, checksum, path);
}

void DatagramRun::Run::note(quint16 counter, quint32 checksum, quint64 path)
{
    const quint64 value = slotValue(counter, checksum);
    pairs[counter % Recent] = value;
    if (counter < StartWindow)
        pairs[Recent + counter] = value;
    if (isAfter(counter, newest))
        newest = counter;
    notePath(counter, path);
}

void DatagramRun::Run::notePath(quint16 counter, quint64 path)
{
    for (Path &p : paths) {
        if (p.id == path) {
            if (isAfter(counter, p.newest))
                p.newest = counter;
            return;
        }
    }
    // A station reaches a receiver over a few paths; the one heard of first
    // gives its place to a new one.
    if (paths.size() >= 8)
        paths.removeFirst();
    paths.append(Path{path, counter});
}

const DatagramRun::Path *DatagramRun::Run::path(quint64 id) const
{
    for (const Path &p : paths)
        if (p.id == id)
            return &p;
    return nullptr;
}

int DatagramRun::Run::kept(quint16 counter, quint32 checksum) const
{
    if (pairs.isEmpty())
        return -1;
    const quint64 value = slotValue(counter, checksum);
    int found = -1;
    for (const int index : {counter % Recent, counter < StartWindow ? Recent + counter : -1}) {
        if (index < 0)
            continue;
        const quint64 slot = pairs.at(index);
        if (slot == value)
            return 1;
        if (slot != None && quint16(slot >> 32) == counter)
            found = 0;
    }
    return found;
}

DatagramRun::Verdict DatagramRun::take(quint16 counter, quint32 checksum, quint64 path)
{
    if (!isStarted()) {
        begin(counter, checksum, path);
        return Forward;
    }
    const int seen = m_run.kept(counter, checksum);
    if (seen == 1) {
        m_run.notePath(counter, path);
        return Copy;
    }
    if (m_previous.kept(counter, checksum) == 1)
        return Copy;
    const bool forward = isAfter(counter, m_run.newest);
    const Path *own = m_run.path(path);
    // One path delivers in order: a counter not after what it brought
    // before was counted anew. A counter of this run comes with the same
    // checksum on every path: another one was counted anew too (unless the
    // counter went round since).
    if ((own && !isAfter(counter, own->newest)) || (seen == 0 && !forward)) {
        m_previous = m_run;
        begin(counter, checksum, path);
        return NewRun;
    }
    m_run.note(counter, checksum, path);
    return forward ? Forward : Late;
}
