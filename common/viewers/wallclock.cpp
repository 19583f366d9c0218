/*
 * Gives the local time in seconds since the epoch, from a replaceable function if set, otherwise
 * from the system.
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

qint64 now()
{
    return source() ? source()() : QDateTime::currentDateTime().toSecsSinceEpoch();
}

void setSource(std::function<qint64()> s)
{
    // An empty function brings the system clock back.
    source() = std::move(s);
}

} // namespace WallClock
