#pragma once

#include "acstartresult.h"
#include "quondbstring.h"
#include "startslot.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

class ACJudgementList;
class ReglementDB;
class WertungListeDB;

// The start and result list of one competition: one entry per start of a
// registration with its combined judgement, read from the judgement
// database. It is a plain value (copies are independent). Filters give new
// lists, the order operations sort and rank in place, and toHtml writes the
// list as the HTML fragment of the start-list, result-list and withdrawals
// documents. The qualification, factor and schedule tables are filled by the
// list's users.
class ACStartResultlist
{
public:
    // Bits of the options of toHtml.
    enum ListOption {
        CategoryHeader = 0x0001,
        ColumnHeader = 0x0002,
        ClubColumn = 0x0004,
        BestColumn = 0x0008,
        QualiMarks = 0x0010,
        Schedule = 0x0020,
        HideDeclared = 0x0040,
        AthleteNames = 0x0080,
        JuryBlock = 0x0100,
        ChecksumColumn = 0x0200,
        DisciplineColumn = 0x0400,
        NationColumn = 0x0800,
        UpperSurnames = 0x1000,
        FactorColumn = 0x2000,
        FederationColumn = 0x4000,
    };
    // List types of toHtml.
    enum ListType { ResultList = 0, StartList = 1, RankedFirstList = 2 };

    ACStartResultlist() = default;
    // The list of a competition; categoryKey -1 takes every category. The
    // rule book may be null (no titles).
    ACStartResultlist(WertungListeDB *db, ReglementDB *ruleBook, int competition, int categoryKey);
    // The same for categoryKey(discipline, gender, ageClass): age class before gender.
    ACStartResultlist(WertungListeDB *db, ReglementDB *ruleBook, int competition, int discipline, int ageClass,
                      int gender);

    // Filters: new lists with copies of the tables and the jury.
    ACStartResultlist rankedOnly() const;
    ACStartResultlist filterByCategory(int key) const;
    ACStartResultlist filterByFederation(const QString &federation) const;
    ACStartResultlist filterByClub(const QString &club) const;
    ACStartResultlist filterByArea(int area) const;
    // The entries ranked on places 1 to limit (after calcRanking): every
    // entry tied on a place within the limit stays.
    ACStartResultlist placesUpTo(int limit) const;

    // Queries.
    void getKategorien(QList<QuonDBString> &out) const;
    void getVereine(QStringList &out) const;
    void getVerbaende(QStringList &out) const;
    bool hasMixedCategories() const;
    // The areas (start number / 100) of the pages of the start list (toHtml
    // type 1) in order. It begins a page at every new area, counting from
    // area 1: a list whose first start is in another area has an empty first
    // page of area 1.
    QList<int> startListPageAreas() const;

    // Order operations (in place).
    void sortByStartPosition();
    void calcRanking();
    void rankedFirst();
    void rankByFactor();

    // Rendering.
    void toHtml(QString &html, int type, int options);
    void htmlHeaderRow(QString &html, int type, const QVector<int> &widths) const;
    static QString formatAthleteNames(const ACStartResult &entry, bool upperSurnames, bool swapOrder);

    QList<ACStartResult> entries;
    QHash<int, int> qualiPoints;
    QHash<int, double> factors;
    QHash<int, StartSlot> schedule;
    QStringList jury;

private:
    void load(WertungListeDB *db, ReglementDB *ruleBook, int competition, int categoryKey);
    // Sets the entry's state, deductions, points and time from the sheet's current judgements.
    void takeJudgements(const ACJudgementList &judgements, int state, ACStartResult &entry);
    // An empty list with copies of the tables and the jury.
    ACStartResultlist emptyCopy() const;
    template <typename Keep> ACStartResultlist filtered(Keep keep) const;
};
