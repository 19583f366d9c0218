/*
 * Gives milliseconds from a replacement function or, without one, from a timer started at its
 * first reading, so only differences between readings mean anything.
 */
#include "monotonicclock.h"

#include <QElapsedTimer>

namespace {

std::function<qint64()> &source()
{
    static std::function<qint64()> s;
    return s;
}

qint64 realNow()
{
    static QElapsedTimer timer;
    if (!timer.isValid())
        timer.start();
    return timer.elapsed();
}

} // namespace

namespace MonotonicClock {

qint64 nowMs()
{
    return source() ? source()() : realNow();
}

void setSource(std::function<qint64()> s)
{
    source() = std::move(s);
}

} // namespace MonotonicClock
