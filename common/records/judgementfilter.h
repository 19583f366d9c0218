#pragma once

// Which judgements a judgement query selects.
struct JudgementFilter
{
    int ID = 0;     // not 0: only this row, the other fields are ignored
    int WbID = 0;   // above 0: only this score sheet
    int WettID = -1; // 0 or above: only this competition (0: none); below 0: any

    JudgementFilter() = default;
    JudgementFilter(int id, int wbId, int wettId) : ID(id), WbID(wbId), WettID(wettId) {}
};
