#pragma once

#include <QtGlobal>
#include <functional>

// Local time of day from the system clock, in milliseconds or whole seconds
// since 1970. The audience screens compare it with time stamps of other
// stations (training plans) and stored judgements carry it as their time
// stamp, so it is the wall clock, not a monotonic one.
// Tests replace the source to step time without waiting.
namespace WallClock {
qint64 nowMs();
qint64 now();
// Replaces the source (milliseconds since 1970); an empty function restores
// the system clock.
void setSource(std::function<qint64()> msSource);
}
