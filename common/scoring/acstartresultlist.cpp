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

#include <algorithm>
#include <cmath>
#include <deque>
#include <numeric>
#include <vector>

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

ACStartResultlist ACStartResultlist::placesUpTo(int limit) const
{
    return filtered([limit](const ACStartResult &e) { return e.rank <= limit; });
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

namespace {

// The list's orders are those of an exchange sort: for each position i, each
// later position j in turn, the entries now at i and j swap when the one at j
// belongs before the one at i. Where "belongs before" is a strict weak order,
// the sort's result can be had without its n² examinations: the entries
// leave sorted, and a run of equivalent entries leaves in an order the swaps
// fix. Of such a run, taken in list order, each lower entry found behind its
// k-th member moves the first of the k members reached so far behind the
// others (the swaps carry it forward to that lower entry's place). The
// function gives the indexes 0..n-1 in the sort's final order; before(x, y)
// says whether the entry of index x belongs before that of index y.
template <typename Before> std::vector<int> exchangeOrder(int n, Before before)
{
    std::vector<int> order(size_t(std::max(n, 0)));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), before);
    // Counts of the places of the entries of lower runs, as a Fenwick tree.
    std::vector<int> lower(order.size() + 1, 0);
    const auto addLower = [&lower, n](int place) {
        for (int i = place + 1; i <= n; i += i & -i)
            ++lower[size_t(i)];
    };
    const auto lowerBefore = [&lower](int place) {
        int count = 0;
        for (int i = place; i > 0; i -= i & -i)
            count += lower[size_t(i)];
        return count;
    };
    std::vector<int> result;
    result.reserve(order.size());
    std::deque<int> run;
    for (int first = 0; first < n;) {
        int end = first + 1;
        while (end < n && !before(order[size_t(first)], order[size_t(end)]))
            ++end;
        run.clear();
        for (int k = first; k < end; ++k) {
            const int place = order[size_t(k)];
            run.push_back(place);
            const int next = k + 1 < end ? order[size_t(k + 1)] : n;
            const int moves = (lowerBefore(next) - lowerBefore(place + 1)) % int(run.size());
            for (int m = 0; m < moves; ++m) {
                run.push_back(run.front());
                run.pop_front();
            }
        }
        result.insert(result.end(), run.cbegin(), run.cend());
        for (int k = first; k < end; ++k)
            addLower(order[size_t(k)]);
        first = end;
    }
    return result;
}

// Puts the entries in the given order (the entry at order[k] to place k) by
// swapping them, without copies.
void applyOrder(QList<ACStartResult> &entries, const std::vector<int> &order)
{
    std::vector<bool> placed(order.size(), false);
    for (int start = 0; start < int(order.size()); ++start) {
        for (int k = start; !placed[size_t(k)];) {
            placed[size_t(k)] = true;
            const int from = order[size_t(k)];
            if (from == start)
                break;
            entries.swapItemsAt(k, from);
            k = from;
        }
    }
}

// The entries in the order of exchangeOrder for the strict weak order before.
template <typename Before> void exchangeSort(QList<ACStartResult> &entries, Before before)
{
    applyOrder(entries, exchangeOrder(entries.size(), [&entries, &before](int x, int y) {
                   return before(entries.at(x), entries.at(y));
               }));
}

// The exchange sort itself, for rules that are no strict weak order, on
// indexes of entries: swap(a, b) says whether the entries now at i and j (a
// and b) swap.
template <typename Swap>
void exchangeSortByPairs(std::vector<int> &indexes, const QList<ACStartResult> &entries, Swap swap)
{
    for (size_t i = 0; i + 1 < indexes.size(); ++i) {
        for (size_t j = i + 1; j < indexes.size(); ++j) {
            if (swap(entries.at(indexes[i]), entries.at(indexes[j])))
                std::swap(indexes[i], indexes[j]);
        }
    }
}

template <typename Swap> void exchangeSortByPairs(QList<ACStartResult> &entries, Swap swap)
{
    std::vector<int> order(size_t(entries.size()));
    std::iota(order.begin(), order.end(), 0);
    exchangeSortByPairs(order, entries, swap);
    applyOrder(entries, order);
}

bool startsBefore(const ACStartResult &a, const ACStartResult &b)
{
    return a.startNumber < b.startNumber;
}

// Rule 4 of the category order, on the entries a (now at i) and b (now at j):
// results.
bool resultSwaps(const ACStartResult &a, const ACStartResult &b)
{
    if (a.outOfCompetition != b.outOfCompetition)
        return a.outOfCompetition;
    if (a.points != b.points)
        return a.points < b.points;
    if (a.state == 4)
        return a.executionDeduction > b.executionDeduction;
    return a.declaredPoints < b.declaredPoints;
}

// The order of one category: whether the entries a (now at i) and b (now at
// j) swap, by four rules in turn. The rules are no strict ordering in every
// case; where they are not, the result depends on the exact sequence of
// examinations of the exchange sort.
bool categorySwaps(const ACStartResult &a, const ACStartResult &b)
{
    const auto inX = &ACStartResult::hasNoResult;
    if (a.state == b.state) {
        // Rule 1: two entries not yet judged keep their start order.
        if (a.state == 7)
            return a.startNumber > b.startNumber;
    } else {
        // Rule 2: entries without a result go last, in the order of their states.
        if (inX(a.state) || inX(b.state))
            return inX(a.state) && (!inX(b.state) || a.state > b.state);
        // Rule 3: entries not yet judged go behind the others.
        if (a.state == 7)
            return true;
    }
    // Rule 4: results.
    return resultSwaps(a, b);
}

// The groups of the category order: results, not judged, without a result.
int categoryGroup(const ACStartResult &e)
{
    return ACStartResult::hasNoResult(e.state) ? 2 : e.state == 7 ? 1 : 0;
}

// The category order as a strict weak order: categorySwaps(a, b) equals
// categoryBefore(b, a) wherever categoryRulesOrder holds.
bool categoryBefore(const ACStartResult &a, const ACStartResult &b)
{
    const int group = categoryGroup(a);
    if (group != categoryGroup(b))
        return group < categoryGroup(b);
    if (group == 1)
        return startsBefore(a, b);
    if (group == 2 && a.state != b.state)
        return a.state < b.state;
    return resultSwaps(b, a);
}

// Whether the four rules order these entries as categoryBefore does. They do
// not where rule 4 puts an entry not yet judged before one with a result (an
// entry out of competition, or a result below that of the entry not judged),
// or where equal results of a final judgement and of another state meet.
bool categoryRulesOrder(const QList<ACStartResult> &entries, const std::vector<int> &indexes)
{
    // The entries not yet judged, by their flag out of competition: the
    // highest points, and of the entries with them the least execution
    // deduction and the highest declared points.
    struct Unjudged
    {
        bool any = false;
        int points = 0;
        int execution = 0;
        int declared = 0;
    } unjudged[2];
    for (int index : indexes) {
        const ACStartResult &e = entries.at(index);
        if (categoryGroup(e) != 1)
            continue;
        Unjudged &u = unjudged[e.outOfCompetition ? 1 : 0];
        if (!u.any || e.points > u.points) {
            u = {true, e.points, e.executionDeduction, e.declaredPoints};
        } else if (e.points == u.points) {
            u.execution = std::min(u.execution, e.executionDeduction);
            u.declared = std::max(u.declared, e.declaredPoints);
        }
    }
    // Per result (points and flag out of competition): bit 1 final judgements, bit 2 others.
    QHash<qint64, int> kinds;
    for (int index : indexes) {
        const ACStartResult &e = entries.at(index);
        if (categoryGroup(e) != 0)
            continue;
        int &kind = kinds[qint64(e.points) * 2 + (e.outOfCompetition ? 1 : 0)];
        kind |= e.state == 4 ? 1 : 2;
        if (kind == 3)
            return false;
        if (e.outOfCompetition && unjudged[0].any)
            return false;
        const Unjudged &u = unjudged[e.outOfCompetition ? 1 : 0];
        if (!u.any || e.points > u.points)
            continue;
        if (e.points < u.points)
            return false;
        if (e.state == 4 ? e.executionDeduction > u.execution : e.declaredPoints < u.declared)
            return false;
    }
    return true;
}

// The order of one category, of the entries at indexes (in list order).
std::vector<int> categoryOrder(const QList<ACStartResult> &entries, std::vector<int> indexes)
{
    if (!categoryRulesOrder(entries, indexes)) {
        exchangeSortByPairs(indexes, entries, categorySwaps);
        return indexes;
    }
    const std::vector<int> order = exchangeOrder(int(indexes.size()), [&entries, &indexes](int x, int y) {
        return categoryBefore(entries.at(indexes[size_t(x)]), entries.at(indexes[size_t(y)]));
    });
    std::vector<int> out;
    out.reserve(order.size());
    for (int k : order)
        out.push_back(indexes[size_t(k)]);
    return out;
}

// The ranks of the entries at indexes, in the category's order: final
// results in competition, from the first on; equal points and execution
// deductions share a rank. The others keep theirs.
void assignRanks(QList<ACStartResult> &entries, const std::vector<int> &indexes)
{
    for (size_t i = 0; i < indexes.size(); ++i) {
        ACStartResult &entry = entries[indexes[i]];
        if (entry.state != 4 || entry.outOfCompetition)
            return;
        const ACStartResult *before = i > 0 ? &entries.at(indexes[i - 1]) : nullptr;
        if (before && before->points == entry.points && before->executionDeduction == entry.executionDeduction)
            entry.rank = before->rank;
        else
            entry.rank = int(i) + 1;
    }
}

} // namespace

QList<int> ACStartResultlist::startListPageAreas() const
{
    QList<int> numbers;
    for (const ACStartResult &entry : entries)
        numbers << entry.startNumber;
    std::sort(numbers.begin(), numbers.end());
    QList<int> areas{1};
    for (int number : qAsConst(numbers)) {
        if (areas.last() != number / 100)
            areas << number / 100;
    }
    return areas;
}

void ACStartResultlist::sortByStartPosition()
{
    exchangeSort(entries, startsBefore);
}

void ACStartResultlist::calcRanking()
{
    // The categories in the order of their first entries, each with the
    // indexes of its entries in list order.
    QList<int> keys;
    QHash<int, std::vector<int>> parts;
    for (int i = 0; i < entries.size(); ++i) {
        const int key = entries.at(i).categoryKey;
        auto part = parts.find(key);
        if (part == parts.end()) {
            keys << key;
            part = parts.insert(key, std::vector<int>());
        }
        part->push_back(i);
    }
    if (!parts.contains(-1)) {
        std::vector<int> order;
        order.reserve(size_t(entries.size()));
        for (int key : qAsConst(keys)) {
            const std::vector<int> part = categoryOrder(entries, parts.value(key));
            assignRanks(entries, part);
            order.insert(order.end(), part.cbegin(), part.cend());
        }
        applyOrder(entries, order);
        return;
    }
    // Key -1 takes every entry, as its filter does: each category is ranked
    // on copies of its entries.
    QList<ACStartResult> ranked;
    for (int key : qAsConst(keys)) {
        QList<ACStartResult> part;
        if (key == -1) {
            part = entries;
        } else {
            for (int index : parts.value(key))
                part << entries.at(index);
        }
        std::vector<int> all(size_t(part.size()));
        std::iota(all.begin(), all.end(), 0);
        const std::vector<int> order = categoryOrder(part, all);
        assignRanks(part, order);
        for (int index : order)
            ranked << part.at(index);
    }
    entries.swap(ranked);
}

void ACStartResultlist::rankedFirst()
{
    ACStartResultlist finals;
    QList<ACStartResult> others;
    for (const ACStartResult &entry : qAsConst(entries))
        (entry.state == 4 ? finals.entries : others) << entry;
    entries.swap(others);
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
    const bool ordered = std::none_of(entries.cbegin(), entries.cend(),
                                      [&factored](const ACStartResult &e) { return std::isnan(factored(e)); });
    if (ordered) {
        exchangeSort(entries, [&factored](const ACStartResult &a, const ACStartResult &b) {
            return factored(a) > factored(b);
        });
    } else {
        exchangeSortByPairs(entries, [&factored](const ACStartResult &a, const ACStartResult &b) {
            return factored(b) > factored(a);
        });
    }
    // The ranked entries first, numbered, then the others; each part keeps its order.
    std::vector<int> order;
    std::vector<int> others;
    int counter = 1;
    for (int i = 0; i < entries.size(); ++i) {
        ACStartResult &entry = entries[i];
        if (entry.state == 4 && !entry.outOfCompetition) {
            entry.rank = counter++;
            order.push_back(i);
        } else {
            entry.rank = 0;
            others.push_back(i);
        }
    }
    order.insert(order.end(), others.cbegin(), others.cend());
    applyOrder(entries, order);
}
