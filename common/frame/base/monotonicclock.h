#pragma once

#include <QtGlobal>
#include <functional>

// Milliseconds from a monotonic clock (QElapsedTimer), never the time of day:
// spans measured with it stay right across midnight and clock changes.
// Tests replace the source to step time without waiting.
namespace MonotonicClock {
qint64 nowMs();
// Replaces the source; an empty function restores the real clock.
void setSource(std::function<qint64()> source);
}
