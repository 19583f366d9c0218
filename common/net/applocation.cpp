/*
 * Records which payload digest came under each DATA number of a station's run, with one lookup
 * shared by the current list and the one set aside when a run begins.
 */
#include "applocation.h"

#include "textroutines.h"

QString AppLocation::hostName() const
{
    // The length is capped at the array size, so a name filling every byte needs no terminator.
    return decodeText(host, int(qstrnlen(host, sizeof(host))));
}

namespace {
bool findRunData(const QVector<quint64> &kept, quint32 seq, quint32 *payloadDigest)
{
    for (const quint64 entry : kept) {
        if (quint32(entry >> 32) == seq) {
            *payloadDigest = quint32(entry);
            return true;
        }
    }
    // Not found leaves *payloadDigest untouched.
    return false;
}
} // namespace

void AppLocation::noteRunData(quint32 seq, quint32 payloadDigest)
{
    quint32 known = 0;
    // The first digest noted under a number stays; a later, different one is not stored.
    if (runData.size() < RunDataKept && !findRunData(runData, seq, &known))
        runData.append((quint64(seq) << 32) | payloadDigest);
}

bool AppLocation::runDataOf(quint32 seq, quint32 *payloadDigest) const
{
    return findRunData(runData, seq, payloadDigest);
}

bool AppLocation::runDataBeforeOf(quint32 seq, quint32 *payloadDigest) const
{
    return findRunData(runDataBefore, seq, payloadDigest);
}

void AppLocation::beginRunData()
{
    // Two starts told without a packet between: the run before stays the
    // last one that gave any.
    if (!runData.isEmpty())
        runDataBefore = runData;
    runData.clear();
}
