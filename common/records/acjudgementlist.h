#pragma once

#include "acjudgementdata.h"
#include "judgementresult.h"
#include "quondblist.h"

// The judgements of one score sheet, one per jury, and how they combine into
// the sheet's deductions.
class ACJudgementList : public QuonDBList<ACJudgementData>
{
public:
    ACJudgementList() = default;
    ~ACJudgementList() override = default;
    ACJudgementList(const ACJudgementList &) = default;
    ACJudgementList &operator=(const ACJudgementList &) = default;

    // All judgements of the list combined; zeros for an empty list. The total
    // is the juries' mean deduction, rounded up only from a fraction above
    // 0.55; execution and tactical points are the rounded means; the
    // difficulty keeps the four numbers consistent.
    JudgementResult averageJudgements() const;
    // Whether a judgement other than a medical certificate or an absence is held.
    bool hasScoredJudgement() const;
};

// The current judgements of one sheet: the newest of each jury 1..3 in jury
// order, and the state of the last of them (7 when there is none).
struct ACJudgementData::LatestOfJuries
{
    ACJudgementList judgements;
    int state = 7;
};
