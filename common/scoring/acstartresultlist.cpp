#include "acstartresultlist.h"

#include "accompetitordata.h"
#include "acjudgementlist.h"
#include "acteam.h"
#include "competition.h"
#include "conversions.h"
#include "reglementdb.h"
#include "wertunglistedb.h"

#include <QDebug>
#include <QMultiMap>
#include <QSet>

namespace {

// The start number of the demonstration starter, never listed.
constexpr int DemonstrationStarter = 999;

void addOfficial(QStringList &jury, const QString &name)
{
    if (name.isEmpty())
        return;
    for (const QString &known : qAsConst(jury)) {
        if (known.compare(name, Qt::CaseInsensitive) == 0)
            return;
    }
    jury << name;
}

} // namespace

ACStartResultlist::ACStartResultlist(WertungListeDB *db, ReglementDB *ruleBook, int competition, int categoryKey)
{
    load(db, ruleBook, competition, categoryKey);
}

ACStartResultlist::ACStartResultlist(WertungListeDB *db, ReglementDB *ruleBook, int competition, int discipline,
                                     int ageClass, int gender)
{
    load(db, ruleBook, competition, ::categoryKey(discipline, gender, ageClass));
}

void ACStartResultlist::load(WertungListeDB *db, ReglementDB *ruleBook, int competition, int key)
{
    if (!db)
        return;
    QList<QPair<int, int>> pairs;
    db->getStarterIds(pairs);
    QMultiMap<int, int> starts;
    for (const QPair<int, int> &pair : qAsConst(pairs))
        starts.insert(pair.first, pair.second);
    if (starts.isEmpty())
        return;

    Competition record;
    QDate date;
    if (db->getCompetition(record, competition))
        date = record.Datum;

    QuonDBList<ACCompetitorData> registrations;
    if (!db->getACCompetitorsOfCategory(registrations, key, 0) || registrations.isEmpty())
        return;
    // The current judgements and the out-of-competition starts of every sheet, each read once.
    QHash<int, ACJudgementData::LatestOfJuries> judged;
    db->getCurrentResultsOfCompetition(competition, judged);
    QList<int> outOfCompetition;
    db->getOOC(competition, outOfCompetition);
    const QSet<int> ooc(outOfCompetition.cbegin(), outOfCompetition.cend());
    // The persons, clubs and teams of this build, each table read once.
    ACTeamLookup lookup(db, ruleBook);
    for (const ACCompetitorData &registration : qAsConst(registrations)) {
        // QMultiMap gives the latest inserted value first.
        const QList<int> numbers = starts.values(registration.ID);
        for (int number : numbers) {
            if (number == DemonstrationStarter)
                continue;
            ACStartResult entry(registration, db, ruleBook, date, &lookup);
            entry.startNumber = number;
            entry.outOfCompetition = ooc.contains(entry.sheetId);
            const auto current = judged.constFind(entry.sheetId);
            if (current != judged.constEnd())
                takeJudgements(current->judgements, current->state, entry);
            entries << entry;
        }
    }
    sortByStartPosition();
}

void ACStartResultlist::takeJudgements(const ACJudgementList &judgements, int state, ACStartResult &entry)
{
    if (judgements.isEmpty())
        return;
    entry.state = state;
    qDebug().noquote() << QStringLiteral("ReadFromDB: %1 judgements for : %2 state: %3")
                              .arg(QString::number(judgements.size()), entry.name,
                                   QString::number(judgements.first().State));
    if (state != 4) {
        entry.points = state == 5 ? -99998 : -99999;
        return;
    }
    for (const ACJudgementData &judgement : qAsConst(judgements)) {
        addOfficial(jury, judgement.Ansager);
        addOfficial(jury, judgement.Schreiber);
        addOfficial(jury, judgement.Obmann);
    }
    const JudgementResult result = judgements.averageJudgements();
    entry.tacticalPoints = result.tactical;
    entry.difficultyDeduction = result.difficulty;
    entry.executionDeduction = result.execution;
    entry.points = entry.declaredPoints - result.total;
    entry.judgedAt = judgements.first().timeStamp;
}

// --- filters ------------------------------------------------------------------------------------

ACStartResultlist ACStartResultlist::emptyCopy() const
{
    ACStartResultlist copy;
    copy.qualiPoints = qualiPoints;
    copy.factors = factors;
    copy.schedule = schedule;
    copy.jury = jury;
    return copy;
}

template <typename Keep> ACStartResultlist ACStartResultlist::filtered(Keep keep) const
{
    ACStartResultlist copy = emptyCopy();
    for (const ACStartResult &entry : entries) {
        if (keep(entry))
            copy.entries << entry;
    }
    return copy;
}

ACStartResultlist ACStartResultlist::rankedOnly() const
{
    return filtered([](const ACStartResult &e) { return e.state == 4 && !e.outOfCompetition; });
}

ACStartResultlist ACStartResultlist::filterByCategory(int key) const
{
    return filtered([key](const ACStartResult &e) { return key == -1 || e.categoryKey == key; });
}

ACStartResultlist ACStartResultlist::filterByFederation(const QString &federation) const
{
    return filtered([&federation](const ACStartResult &e) {
        return federation.isEmpty() || e.federations.contains(federation, Qt::CaseSensitive);
    });
}

ACStartResultlist ACStartResultlist::filterByClub(const QString &club) const
{
    return filtered(
        [&club](const ACStartResult &e) { return club.isEmpty() || e.clubs.contains(club, Qt::CaseSensitive); });
}

ACStartResultlist ACStartResultlist::filterByArea(int area) const
{
    ACStartResultlist copy = filtered([area](const ACStartResult &e) { return area == 0 || e.startNumber / 100 == area; });
    if (area != 0) {
        for (auto it = copy.schedule.begin(); it != copy.schedule.end();) {
            if (it.key() / 100 == area)
                ++it;
            else
                it = copy.schedule.erase(it);
        }
    }
    return copy;
}

// --- queries ------------------------------------------------------------------------------------

void ACStartResultlist::getKategorien(QList<QuonDBString> &out) const
{
    out.clear();
    QList<int> seen;
    for (const ACStartResult &entry : entries) {
        if (seen.contains(entry.categoryKey))
            continue;
        seen << entry.categoryKey;
        out << QuonDBString(entry.title, entry.categoryKey);
    }
}

void ACStartResultlist::getVereine(QStringList &out) const
{
    out.clear();
    for (const ACStartResult &entry : entries) {
        for (const QString &club : entry.clubs) {
            if (!out.contains(club))
                out << club;
        }
    }
    out.sort(Qt::CaseSensitive);
}

void ACStartResultlist::getVerbaende(QStringList &out) const
{
    out.clear();
    for (const ACStartResult &entry : entries) {
        for (const QString &federation : entry.federations) {
            if (!federation.isEmpty() && !out.contains(federation))
                out << federation;
        }
    }
    out.sort(Qt::CaseSensitive);
}

bool ACStartResultlist::hasMixedCategories() const
{
    QList<QuonDBString> categories;
    getKategorien(categories);
    const int n = categories.size();
    QHash<int, int> runs;
    for (int i = 0; i < entries.size(); ++i) {
        const int key = entries.at(i).categoryKey;
        if (i == 0 || entries.at(i - 1).categoryKey != key)
            ++runs[key];
    }
    int m = 0, r = 0, withThree = 0;
    for (const QuonDBString &category : qAsConst(categories)) {
        const int count = runs.value(category.id);
        if (count > 1) {
            ++m;
            r = qMax(r, count);
        }
        if (count == 3)
            ++withThree;
    }
    if (r > 3)
        return true;
    if (withThree >= 2)
        return true;
    return m > n / 2;
}

// --- order --------------------------------------------------------------------------------------

void ACStartResultlist::sortByStartPosition()
{
    for (int i = 0; i + 1 < entries.size(); ++i) {
        for (int j = i + 1; j < entries.size(); ++j) {
            if (entries.at(i).startNumber > entries.at(j).startNumber)
                entries.swapItemsAt(i, j);
        }
    }
}

// The exchange sort of one category: each pair (the entries now at i and j)
// is examined by four rules in turn. The rules are not a strict ordering;
// the result depends on this exact sequence of examinations.
void ACStartResultlist::sortCategory()
{
    const auto inX = &ACStartResult::hasNoResult;
    for (int i = 0; i + 1 < entries.size(); ++i) {
        for (int j = i + 1; j < entries.size(); ++j) {
            {
                const ACStartResult &a = entries.at(i);
                const ACStartResult &b = entries.at(j);
                if (a.state == b.state) {
                    // Rule 1: two entries not yet judged keep their start order.
                    if (a.state == 7) {
                        if (a.startNumber > b.startNumber)
                            entries.swapItemsAt(i, j);
                        continue;
                    }
                } else {
                    // Rule 2: entries without a result go last, in the order of their states.
                    if (inX(a.state) && (!inX(b.state) || a.state > b.state))
                        entries.swapItemsAt(i, j);
                    // Rule 3, on the entries now at i and j.
                    const ACStartResult &a3 = entries.at(i);
                    const ACStartResult &b3 = entries.at(j);
                    if (inX(a3.state) || inX(b3.state))
                        continue;
                    if (a3.state == 7) {
                        entries.swapItemsAt(i, j);
                        continue;
                    }
                }
            }
            // Rule 4: results.
            const ACStartResult &a = entries.at(i);
            const ACStartResult &b = entries.at(j);
            if (a.outOfCompetition != b.outOfCompetition) {
                if (a.outOfCompetition)
                    entries.swapItemsAt(i, j);
                continue;
            }
            if (a.points < b.points) {
                entries.swapItemsAt(i, j);
                continue;
            }
            if (a.points > b.points)
                continue;
            if (a.state == 4) {
                if (a.executionDeduction > b.executionDeduction)
                    entries.swapItemsAt(i, j);
            } else if (a.declaredPoints < b.declaredPoints) {
                entries.swapItemsAt(i, j);
            }
        }
    }
}

void ACStartResultlist::assignRanks()
{
    for (int i = 0; i < entries.size(); ++i) {
        ACStartResult &entry = entries[i];
        if (entry.state != 4 || entry.outOfCompetition)
            return;
        const ACStartResult *before = i > 0 ? &entries.at(i - 1) : nullptr;
        if (before && before->points == entry.points && before->executionDeduction == entry.executionDeduction)
            entry.rank = before->rank;
        else
            entry.rank = i + 1;
    }
}

void ACStartResultlist::calcRanking()
{
    QList<QuonDBString> categories;
    getKategorien(categories);
    QList<ACStartResult> ranked;
    for (const QuonDBString &category : qAsConst(categories)) {
        ACStartResultlist part = filterByCategory(category.id);
        part.sortCategory();
        part.assignRanks();
        ranked << part.entries;
    }
    entries = ranked;
}

void ACStartResultlist::rankedFirst()
{
    ACStartResultlist finals;
    for (int i = 0; i < entries.size();) {
        if (entries.at(i).state == 4)
            finals.entries << entries.takeAt(i);
        else
            ++i;
    }
    finals.calcRanking();
    sortByStartPosition();
    entries = finals.entries + entries;
}

void ACStartResultlist::rankByFactor()
{
    const auto factored = [this](const ACStartResult &entry) {
        const auto factor = factors.constFind(entry.categoryKey);
        return double(entry.points) * (factor != factors.constEnd() ? factor.value() : 1.0);
    };
    for (int i = 0; i + 1 < entries.size(); ++i) {
        for (int j = i + 1; j < entries.size(); ++j) {
            if (factored(entries.at(j)) > factored(entries.at(i)))
                entries.swapItemsAt(i, j);
        }
    }
    int counter = 1;
    int position = 0;
    const int count = entries.size();
    for (int examined = 0; examined < count; ++examined) {
        ACStartResult &entry = entries[position];
        if (entry.state == 4 && !entry.outOfCompetition) {
            entry.rank = counter++;
            ++position;
        } else {
            entry.rank = 0;
            entries.append(entries.takeAt(position));
        }
    }
}
