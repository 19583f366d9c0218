#pragma once

// The juries' judgements of one score sheet combined, in hundredths:
// total = difficulty + execution - tactical.
struct JudgementResult
{
    int difficulty = 0;
    int execution = 0;
    int tactical = 0;
    int total = 0;

    bool operator==(const JudgementResult &o) const
    {
        return difficulty == o.difficulty && execution == o.execution && tactical == o.tactical && total == o.total;
    }
};
