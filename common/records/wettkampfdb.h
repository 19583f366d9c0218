#pragma once

#include "wertunglistedb.h"

#include <functional>

// The database the chief judge's program and the judge's station open: the
// judgement database running a competition. A score sheet's start number is
// its id, and the judgements of a sheet are those current per jury.
class WettkampfDB : public WertungListeDB
{
public:
    WettkampfDB() = default;
    ~WettkampfDB() override = default;

    int startNumberOf(int id) override { return id; }
    // The judgements found, reduced to the newest of each jury 1..3, in jury order.
    bool getWertung(AutoDeleteList<Wertung_t> &list, const Wertung_t *filter = nullptr) override;
    // The newest judgement of each jury of the filter's sheet and competition;
    // false without a filter.
    bool getWertungList(ACJudgementList &list, const JudgementFilter *filter = nullptr) override;
    // Deletes the judgements and competitions (with their out-of-competition
    // marks), with withSheets also the sheets, persons and clubs, stopping at
    // the first table that refuses; judgementsRemoved runs once the
    // judgements are gone. Returns the box text of the refusal (what was not
    // deleted and the reason), else empty.
    QString clearJudging(bool withSheets, const std::function<void()> &judgementsRemoved = {});

    // What the database holds of judgements, for the question at the start.
    struct StoredJudgements
    {
        // Every judgement: the newest record of each sheet, competition and
        // jury 1..3 that has a time stamp.
        int count = 0;
        // The stored competitions with a judgement record, in their order.
        QList<int> competitions;
        // A counted judgement lies under no stored competition (competition 0,
        // a judging after the competitions were deleted).
        bool withoutCompetition = false;
        // The newest counted judgement under a stored competition (ties: the
        // later one read) and its competition; 0 without one.
        int newestId = 0;
        int newestCompetition = 0;
    };
    bool storedJudgements(StoredJudgements &stored);
};
