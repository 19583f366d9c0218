/*
 * Gives the system time, or a replacement function's value, in milliseconds; seconds come from
 * integer division, so 1999 ms gives 1.
 */
#include "wallclock.h"

#include <QDateTime>

namespace {

std::function<qint64()> &source()
{
    static std::function<qint64()> s;
    return s;
}

} // namespace

namespace WallClock {

qint64 nowMs()
{
    return source() ? source()() : QDateTime::currentMSecsSinceEpoch();
}

qint64 now()
{
    return nowMs() / 1000;
}

void setSource(std::function<qint64()> s)
{
    source() = std::move(s);
}

} // namespace WallClock
