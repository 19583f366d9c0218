#pragma once

#include "difficultyentry.h"
#include "exercisemarks.h"
#include "judgementfilter.h"
#include "judgementtimes.h"
#include "wertung_t.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

class ACJudgementList;
class QuonDB;

// One jury's judgement of one score sheet as a value record: who judged, what
// was judged, its state, the two deductions, the marks of the 32 entries of
// the routine (0 the start, 1 to 30 the exercises, 31 the end) and the
// routine's duration. Its table code stores it in "wertung" (one row per
// judgement) and its duration in "zeiten".
//
// In the totals layout (a marker in entry 31) a judgement holds only the
// routine's fault counts in entry 0 and, in entries 1 to 30, the difficulty
// deduction percentage and the value of each exercise.
class ACJudgementData
{
public:
    enum { EntryCount = 32, MaxTactical = 9 };

    ACJudgementData();
    explicit ACJudgementData(const Wertung_t &w);

    void clear();
    bool operator==(const ACJudgementData &o) const;
    bool operator!=(const ACJudgementData &o) const { return !(*this == o); }
    bool operator==(const Wertung_t &w) const { return *this == ACJudgementData(w); }

    bool hasSheet() const { return WbID > 0; }
    // Neither marks entered (1) nor ended and waiting for release (3).
    bool isClosed() const { return State != 1 && State != 3; }

    // X, W, S, O sums (8 bits each) in bits 0-31, the tactical points sum
    // (16 bits) in bits 48-63.
    quint64 markTotals() const;
    int tacticalPoints() const { return int(markTotals() >> 48); }

    bool isTotalsLayout() const;
    void setTotalsLayout();
    void difficultyList(QList<DifficultyEntry> &list) const;
    QList<DifficultyEntry> difficultyList() const
    {
        QList<DifficultyEntry> list;
        difficultyList(list);
        return list;
    }
    bool setDifficultyList(const QList<DifficultyEntry> &list);

    Wertung_t &toWertung(Wertung_t &w) const;
    Wertung_t toWertung() const
    {
        Wertung_t w;
        return toWertung(w);
    }
    void dump() const;

    // Table code.
    QString &sqlInsertUpdate();
    int insert(QuonDB &db);
    bool update(QuonDB &db);

    static bool createTable(QuonDB &db);
    static bool upgradeTable(QuonDB &db);
    static bool storeTimes(QuonDB &db, int id, const JudgementTimes &times);
    static bool removeTimes(QuonDB &db, int id);
    // Removes the judgements of one score sheet (all where wbId <= 0) with
    // their times in one group; false, with the database's reason as its last
    // error, when the group was not stored.
    static bool removeAll(QuonDB &db, int wbId);
    static bool getJudgement(QuonDB &db, ACJudgementList &list, const JudgementFilter *filter);
    static bool getLatestOfJuries(QuonDB &db, ACJudgementList &list, int wbId, int wettId, int *stateOut);
    // The judgements that getLatestOfJuries chooses, for every sheet judged in
    // a competition at once, keyed by the sheet's id, as far as a result is
    // made of them: ids, jury, state, time, officials, both deductions and the
    // tactical points. The marks of the exercises stay 0 and the times empty.
    // False when the competition is 0 or the judgements cannot be read.
    struct LatestOfJuries;
    static bool getLatestResultsOfCompetition(QuonDB &db, int wettId, QHash<int, LatestOfJuries> &sheets);
    static bool remove(QuonDB &db, int id);
    static bool removeAttestFehlt(QuonDB &db, int wbId, int wettId);
    static bool setAttestFehlt(QuonDB &db, int wbId, int wettId, bool attest);

    static const char *tableName() { return "wertung"; }
    static const char *timesTableName() { return "zeiten"; }

    int32_t WbID = 0;
    int32_t WettID = 0;
    int32_t Startnummer = 0;
    QDateTime timeStamp;
    int32_t Gericht = 0;
    int32_t State = 0;
    int32_t AbzugSchw = 0;
    int32_t AbzugAusf = 0;
    QVector<ExerciseMarks> marks;
    QString Ansager;
    QString Schreiber;
    QString Obmann;
    JudgementTimes times;
    int32_t ID = 0;
    int32_t status = 0;
    QString sql;

private:
    qint64 timeStampSeconds() const;
    // Runs the row's INSERT or REPLACE statement and stores the times of a
    // final or interrupted judgement, all in one transaction; the row id, or
    // -1 when nothing was stored.
    int storeRow(QuonDB &db, const QString &statement);
    // Columns of "wertung" by position: ID to AbzugAusf, then from T1_LFD on the tactical groups.
    enum { LeadingColumns = 12, FirstTacticalColumn = 170 };
    // The local times of the stamps read so far, by stored seconds: a query's
    // judgements share few distinct stamps (the juries of one release share
    // theirs), and each conversion asks the C library for the time zone.
    using LocalTimes = QHash<qint64, QDateTime>;
    static ACJudgementData fromRow(const QStringList &row, bool full, LocalTimes &times);
    // The newest judgement of each jury 1..3 of all, in jury order; the state
    // becomes that of the last one kept.
    static void latestOfJuries(const ACJudgementList &all, ACJudgementList &list, int *stateOut);
};
