#pragma once

#include "netmessages.h"

#include <QtGlobal>
#include <cstring>

// The information terminal's record of one riding area as the station network
// describes it: the current starter (copied whole from the last announcement;
// running results overwrite its start number, state, points and name), the
// traffic light, the exercise clock, the pause and the declared points of the
// last announced starter.
struct InfoTermArea
{
    InfoTermArea() { std::memset(&starter, 0, sizeof starter); }

    NetStarterLong starter;
    bool ampel = false;    // true = red
    // While running: the local time in seconds since 1970 at which the clock
    // started; while stopped: the elapsed seconds; 0 after a reset.
    qint64 clock = 0;
    bool running = false;
    bool pause = false;
    qint32 given = 0; // hundredths; above 0: the area has had a starter

    // Seconds the clock has run at the given local time.
    qint64 elapsed(qint64 now) const { return running ? now - clock : clock; }
};
