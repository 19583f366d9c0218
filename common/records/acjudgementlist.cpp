/*
 * Sums the deductions and tactical points of the juries as integers and divides afterwards, so
 * that rounding happens once per result and not per judgement.
 */
#include "acjudgementlist.h"

#include <cmath>

JudgementResult ACJudgementList::averageJudgements() const
{
    JudgementResult r;
    const int n = size();
    if (n == 0)
        return r;
    int32_t d = 0, e = 0, t = 0;
    for (const ACJudgementData &j : *this) {
        d += j.AbzugSchw;
        e += j.AbzugAusf;
        t += j.tacticalPoints();
    }
    // For example, three juries with 302 in deductions and no tactical points give 29899.38, hence
    // a total of 101.
    const double x = double(int32_t(t + 30000 * n - (d + e))) / n + 0.05;
    r.total = 30000 - int32_t(std::rint(x));
    r.execution = int32_t(std::rint(double(e) / n));
    r.tactical = int32_t(std::rint(double(t) / n));
    r.difficulty = r.tactical + r.total - r.execution;
    return r;
}

bool ACJudgementList::hasScoredJudgement() const
{
    for (const ACJudgementData &j : *this) {
        if (j.State != 5 && j.State != 6)
            return true;
    }
    return false;
}
