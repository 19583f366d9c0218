#pragma once

#include <QDateTime>

// The planned pause before a starter and the starter's planned start time,
// as the documents hand them to a start list.
struct StartSlot
{
    // Minutes of pause before the starter; 0 = none.
    int pauseMinutes = 0;
    // Planned start of the starter; may be invalid.
    QDateTime begin;
};
