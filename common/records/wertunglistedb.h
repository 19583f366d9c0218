#pragma once

#include "acjudgementdata.h"
#include "acjudgementlist.h"
#include "judgementfilter.h"
#include "meldelistedb.h"
#include "startergebnislist_t.h"
#include "wertung_t.h"

#include <QPair>


// The judgement database (type 640112): the registration database plus the
// juries' stored judgements ("wertung", "zeiten") and the score sheets that
// start out of competition ("OOC"). It upgrades older files to the current
// layout and refuses to change or remove score sheets and competitions once
// judgements refer to them.
class WertungListeDB : public MeldeListeDB
{
    Q_OBJECT

public:
    static constexpr int Magic = 640112;

    WertungListeDB();
    ~WertungListeDB() override = default;

    bool setup() override;
    bool removeWettkampf(int id) override;
    bool upgrade() override;
    // 1 stored, 0 not stored, -1 refused: the exercise codes of a judged sheet.
    int updateStarter(Starter_t &row) override;
    using MeldeListeDB::updateStarter;
    bool updateACCompetitor(ACCompetitorData &record) override;
    // Whether the sheet has a judgement other than an absent or certificate
    // marking; its registration can then no longer be changed.
    bool isJudged(int wbId);
    bool removeStarter(int id) override;
    virtual bool getWertung(AutoDeleteList<Wertung_t> &list, const Wertung_t *filter = nullptr);
    virtual bool getWertungList(ACJudgementList &list, const JudgementFilter *filter = nullptr);
    // Pairs (sheet id, start position) of every sheet, in id order.
    virtual bool getStarterIds(QList<QPair<int, int>> &ids);

    // Turns the rows of the old team table "mannschaft" into teams and drops
    // it, all in one group; false (the table kept) when any of it fails.
    bool convertMannschaft2Team();

    int insertJudgement(ACJudgementData &judgement);
    bool updateJudgement(ACJudgementData &judgement);
    // The newest judgement of each jury 1..3; state gets that of the last one (7: none).
    bool getCurrentJudgements(ACJudgementList &list, int wbId, int wettId, int *state = nullptr);
    // The current judgements of every sheet judged in the competition, read at
    // once, as far as the sheet's result is made of them (see
    // ACJudgementData::getLatestResultsOfCompetition).
    bool getCurrentResultsOfCompetition(int wettId, QHash<int, ACJudgementData::LatestOfJuries> &sheets);
    bool getJudgementById(ACJudgementData &judgement, int id);

    int insertWertung(const Wertung_t &w);
    bool updateWertung(const Wertung_t &w);
    bool getWertungById(Wertung_t &w, int id);

    bool removeWertung(int id);
    // wbId 0: every judgement.
    bool removeWertungenOfSheet(int wbId);
    bool setAttestFehlt(int wbId, int wettId, bool attest);
    bool removeAttestFehlt(int wbId, int wettId);

    bool isOOC(int competition, int wb);
    void addOOC(int competition, int wb);
    void removeOOC(int competition, int wb);
    void getOOC(int competition, QList<int> &list);

    // The distinct judge names (chief judge, announcer, writer) of a competition.
    bool getJudgeNames(QStringList &names, int wettId);

    // The ranked result list of a competition: a header row before each
    // category and one row per score sheet. A category key that does not
    // split selects every category, an empty federation every federation.
    bool getErgebnisListe(StartErgebnisList &list, int competition, int categoryKey,
                          const QString &federation);
    bool getErgebnisListe(StartErgebnisList &list, int competition, int discipline, int ageClass, int gender,
                          const QString &federation);
    // Places per category: competing rows first, then higher points, then
    // lower execution deduction; equal results share a place.
    static void assignPlaces(StartErgebnisList &list);
    // Finishes the sheet collected in currentRow and appends it.
    void appendResultRow(StartErgebnisList &list);

    // The bulk removals take the out-of-competition marks of what they remove.
    bool removeAllStarter();
    bool removeAllWettkaempfe();
    bool removeAllSportler();

    // The figures of one jury's counted judgement for the result list.
    struct JuryFigures
    {
        int32_t timeStamp;
        int32_t abzugSchw;
        int32_t abzugAusf;
        int32_t tactical[9];
        int32_t state;
    };

signals:
    void signalWertungChanged(int id);
    void signalWertungRemoved(int id);

private:
    // The sheet being read by the result-list query.
    StartErgebnisList_t currentRow = {};
    // Shared by all objects: one result list is built at a time.
    static JuryFigures juryFigures[3];

    // Adds the indexes of the judgement queries when they are missing.
    void addJudgementIndexes();
    // Whether a stored judgement of the sheet (0: any) and competition (-1:
    // any) forbids a removal; lastError then holds the refusal, or the reason
    // the judgements could not be counted.
    bool refusedByJudgements(int wbId, int wettId, const QString &refusal);
    enum class SheetJudgements {
        None,
        MarksOnly, // medical certificates and absences only
        Scored,
        Unreadable // the query failed; lastError says why
    };
    // The judgements of a sheet in every competition, of every jury.
    SheetJudgements judgementsOfSheet(int wbId);
};
