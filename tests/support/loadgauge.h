#pragma once

#include <QString>

// How much longer a fixed piece of work takes this process now than the
// processor time it needs: 1 on a quiet machine, more while other processes
// share its cores. A test that bounds how long the programs take for
// something that holds a wait of their own (a print held by a silent
// service) scales its bound by it, so that a busy machine stretches the
// bound as it stretches the programs' own work, while a wait far past the
// bound still fails on a quiet one.
class LoadGauge
{
public:
    // Wall time over processor time of the work, now (at least 1).
    static double slowdown();
    // Empty when `ms` kept to the limit, or, when it took longer, to the
    // limit scaled by slowdown() measured then; else what was measured.
    static QString overLimit(long long ms, long long limitMs);
};
