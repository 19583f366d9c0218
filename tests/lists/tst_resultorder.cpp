/*
 * Runs four list operations on the same set of entry lists and compares each outcome with a slow
 * reference in this file. orders_data() supplies hand-made and seeded random lists, which every
 * test takes through its own _data slot. A test gives one copy to ACStartResultlist and another to
 * the reference, then compares sheet IDs and, except for the start order, ranks. The sheet ID
 * takes no part in the sorting and so shows the order within ties. The seeds are fixed, so a
 * failing row can be repeated.
 */
#include "acstartresultlist.h"
#include "testenv.h"

#include <QRandomGenerator>

#include <cmath>
#include <limits>

// The order operations of the start and result list against the exchange
// sorts they were first written as: the same entries in the same order, ties
// and mixed states included, with the same ranks.
namespace {

// How the entries of a generated list are drawn.
struct Draw
{
    // orders_data() fills this struct by position, so a field that is moved or inserted changes
    // the meaning of its rows.
    quint32 seed = 1;
    int size = 0;
    int starts = 0; // start numbers 100 .. 100 + starts - 1 (few: many ties)
    int results = 0; // distinct results of judged entries
    // A repeated state is drawn more often: {4, 4, 7} gives state 4 two times in three. The list
    // must not be empty when entries are drawn.
    QList<int> states; // drawn in turn at random
    int outOfCompetition = 0; // every n-th entry, 0: none
    QList<int> categories{30};
};

// The order of the draws is part of the data: adding or moving one changes what later draws of the
// same seed return. State 4 takes one draw more than the others, for its points.
ACStartResult drawn(QRandomGenerator &random, const Draw &draw, int index)
{
    ACStartResult e;
    e.sheetId = index + 1; // the entry's identity
    // The upper bound is exclusive, so 30 start numbers give 100 to 129. The max() keeps the bound
    // above zero.
    e.startNumber = 100 + int(random.bounded(quint32(std::max(draw.starts, 1))));
    e.categoryKey = draw.categories.at(int(random.bounded(quint32(draw.categories.size()))));
    e.state = draw.states.at(int(random.bounded(quint32(draw.states.size()))));
    // Three values each for declared points and deduction, so that equal points often leave the
    // decision to them and sometimes end in a full tie.
    e.declaredPoints = 1000 + 100 * int(random.bounded(3u));
    e.executionDeduction = 50 * int(random.bounded(3u));
    // With 4 results the points are 500, 510, 520 or 530. State 7 keeps the points of a fresh
    // entry.
    if (e.state == 4)
        e.points = 500 + 10 * int(random.bounded(quint32(std::max(draw.results, 1))));
    else if (e.state == 5)
        e.points = -99998;
    else if (e.state != 7)
        e.points = -99999;
    // Counted by index and not drawn: with 7 these are entries 0, 7, 14 and so on.
    e.outOfCompetition = draw.outOfCompetition > 0 && index % draw.outOfCompetition == 0;
    return e;
}

QList<ACStartResult> entriesOf(const Draw &draw)
{
    // One generator serves the whole list, so an entry depends on those drawn before it.
    QRandomGenerator random(draw.seed);
    QList<ACStartResult> out;
    for (int i = 0; i < draw.size; ++i)
        out << drawn(random, draw, i);
    return out;
}

// A hand-made entry: start number, state, points, execution deduction,
// declared points, out of competition.
ACStartResult made(int id, int start, int state, int points, int execution = 0, int declared = 0, bool ooc = false)
{
    ACStartResult e;
    e.sheetId = id;
    e.startNumber = start;
    // A single category, so calcRanking() treats a hand-made list as one group.
    e.categoryKey = 30;
    e.state = state;
    e.points = points;
    e.executionDeduction = execution;
    e.declaredPoints = declared;
    e.outOfCompetition = ooc;
    return e;
}

QList<int> identities(const QList<ACStartResult> &entries)
{
    QList<int> out;
    for (const ACStartResult &e : entries)
        out << e.sheetId;
    return out;
}

QList<int> ranks(const QList<ACStartResult> &entries)
{
    QList<int> out;
    for (const ACStartResult &e : entries)
        out << e.rank;
    return out;
}

// --- the exchange sorts, as first written -------------------------------------------------------

void referenceStartOrder(QList<ACStartResult> &entries)
{
    // Equal start numbers are not swapped directly but can still change places. With sheets 1, 2,
    // 3 at 103, 103, 101 the swap of the first and last gives 3, 2, 1, where a stable sort would
    // give 3, 1, 2.
    for (int i = 0; i + 1 < entries.size(); ++i) {
        for (int j = i + 1; j < entries.size(); ++j) {
            if (entries.at(i).startNumber > entries.at(j).startNumber)
                entries.swapItemsAt(i, j);
        }
    }
}

void referenceCategoryOrder(QList<ACStartResult> &entries)
{
    // The rules below do not form a consistent order for every mix of states, so the outcome
    // depends on the sequence of comparisons. Neither the loops nor the checks can be rearranged
    // or replaced by a library sort without changing results.
    const auto inX = &ACStartResult::hasNoResult;
    for (int i = 0; i + 1 < entries.size(); ++i) {
        for (int j = i + 1; j < entries.size(); ++j) {
            {
                const ACStartResult &a = entries.at(i);
                const ACStartResult &b = entries.at(j);
                // Unjudged entries, state 7, go by start number. Two entries in any other equal
                // state go on to the comparison of points below.
                if (a.state == b.state) {
                    if (a.state == 7) {
                        if (a.startNumber > b.startNumber)
                            entries.swapItemsAt(i, j);
                        continue;
                    }
                } else {
                    // Entries without a result move behind those that have one, and among
                    // themselves a lower state comes first.
                    if (inX(a.state) && (!inX(b.state) || a.state > b.state))
                        entries.swapItemsAt(i, j);
                    // Read anew, since the swap may have put other entries at i and j.
                    const ACStartResult &a3 = entries.at(i);
                    const ACStartResult &b3 = entries.at(j);
                    if (inX(a3.state) || inX(b3.state))
                        continue;
                    // This looks at the front entry alone. An unjudged entry at j goes on to the
                    // points, where its 0 beats a final result of -20 and moves ahead of it.
                    if (a3.state == 7) {
                        entries.swapItemsAt(i, j);
                        continue;
                    }
                }
            }
            const ACStartResult &a = entries.at(i);
            const ACStartResult &b = entries.at(j);
            // Decided before the points, so an entry out of competition goes behind one in
            // competition however many points it has.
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
            // At equal points the state of the front entry picks the rule: for state 4 the smaller
            // execution deduction leads, otherwise the higher declared points. In a pair of mixed
            // states the rule thus depends on which entry stands in front.
            if (a.state == 4) {
                if (a.executionDeduction > b.executionDeduction)
                    entries.swapItemsAt(i, j);
            } else if (a.declaredPoints < b.declaredPoints) {
                entries.swapItemsAt(i, j);
            }
        }
    }
}

void referenceRanks(QList<ACStartResult> &entries)
{
    for (int i = 0; i < entries.size(); ++i) {
        ACStartResult &entry = entries[i];
        // Ranking ends at the first entry that is not a final result in competition. Those behind
        // it keep the rank they had, even a final result that was sorted there.
        if (entry.state != 4 || entry.outOfCompetition)
            return;
        const ACStartResult *before = i > 0 ? &entries.at(i - 1) : nullptr;
        // Equal points and equal deduction share a rank and the next one is skipped: 900, 900, 800
        // rank 1, 1, 3.
        if (before && before->points == entry.points && before->executionDeduction == entry.executionDeduction)
            entry.rank = before->rank;
        else
            entry.rank = i + 1;
    }
}

QList<ACStartResult> referenceRanking(const ACStartResultlist &list)
{
    QList<QuonDBString> categories;
    list.getKategorien(categories);
    QList<ACStartResult> ranked;
    for (const QuonDBString &category : qAsConst(categories)) {
        // Each category is sorted and ranked as a list of its own, so ranks restart at 1, and the
        // parts are joined in the order getKategorien() gives. The list passed in stays unchanged.
        ACStartResultlist part = list.filterByCategory(category.id);
        referenceCategoryOrder(part.entries);
        referenceRanks(part.entries);
        ranked << part.entries;
    }
    return ranked;
}

QList<ACStartResult> referenceFactorRanking(const ACStartResultlist &list)
{
    QList<ACStartResult> entries = list.entries;
    const auto factored = [&list](const ACStartResult &entry) {
        const auto factor = list.factors.constFind(entry.categoryKey);
        // A category without a factor counts with 1.0.
        return double(entry.points) * (factor != list.factors.constEnd() ? factor.value() : 1.0);
    };
    for (int i = 0; i + 1 < entries.size(); ++i) {
        for (int j = i + 1; j < entries.size(); ++j) {
            // A comparison with a product that is not a number is false, so such an entry keeps
            // its place while the others are exchanged around it.
            if (factored(entries.at(j)) > factored(entries.at(i)))
                entries.swapItemsAt(i, j);
        }
    }
    int counter = 1;
    int position = 0;
    const int count = entries.size();
    // Each entry is examined once. One that is not ranked moves to the end and position stays, as
    // the next entry has moved up. States 4, 7, 4 become 4, 4, 7 with ranks 1, 2, 0. Equal
    // products get successive ranks here.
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
    return entries;
}

} // namespace

// Lets QList<ACStartResult> be used as a test data column; it has to stand outside the unnamed
// namespace and before the first such use.
Q_DECLARE_METATYPE(ACStartResult)

class TstResultOrder : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test does not run a slot ending in _data as a test of its own, so this one serves as the
    // common source for the four below.
    void orders_data()
    {
        QTest::addColumn<QList<ACStartResult>>("entries");
        // State 3 is not among these; it occurs in a hand-made row instead.
        const QList<int> all{4, 7, 2, 5, 6, 1};
        const auto drawRow = [](const char *name, const Draw &draw) { QTest::newRow(name) << entriesOf(draw); };
        QTest::newRow("empty") << QList<ACStartResult>();
        QTest::newRow("one") << QList<ACStartResult>{made(1, 101, 4, 900)};
        // A tie behind a lower entry: the sort carries the first of the tie past the second.
        QTest::newRow("tie before a lower entry")
            << QList<ACStartResult>{made(1, 103, 4, 700, 50), made(2, 103, 4, 700, 50), made(3, 101, 4, 900)};
        QTest::newRow("ties between lower entries")
            << QList<ACStartResult>{made(1, 105, 4, 700), made(2, 101, 4, 900), made(3, 105, 4, 700),
                                    made(4, 102, 4, 800), made(5, 105, 4, 700), made(6, 103, 4, 850),
                                    made(7, 101, 4, 900)};
        QTest::newRow("reverse") << QList<ACStartResult>{made(1, 105, 4, 500), made(2, 104, 4, 600),
                                                         made(3, 103, 4, 700), made(4, 102, 4, 800)};
        // Provided hasNoResult() is false for 4 and 7, the reference gives sheets 3, 2, 4, 1: the
        // -20 falls behind both unjudged entries, and ranking stops before it is reached.
        QTest::newRow("unjudged above a result below zero")
            << QList<ACStartResult>{made(1, 101, 4, -20), made(2, 102, 7, 0), made(3, 103, 4, 300),
                                    made(4, 104, 7, 0)};
        QTest::newRow("judging in progress between unjudged")
            << QList<ACStartResult>{made(1, 104, 7, 0), made(2, 101, 1, -99999), made(3, 103, 7, 0),
                                    made(4, 102, 4, 800)};
        QTest::newRow("out of competition judged, others unjudged")
            << QList<ACStartResult>{made(1, 101, 4, 900, 0, 0, true), made(2, 102, 7, 0), made(3, 103, 4, 800),
                                    made(4, 100, 7, 0)};
        QTest::newRow("equal results of a final and another state")
            << QList<ACStartResult>{made(1, 101, 3, 600, 0, 1200), made(2, 102, 4, 600, 100, 1000),
                                    made(3, 103, 4, 600, 50, 1100), made(4, 104, 3, 600, 0, 1300)};
        drawRow("judged, many ties", {11, 60, 30, 4, {4}, 0});
        drawRow("judged, distinct", {12, 60, 400, 400, {4}, 0});
        drawRow("judged and unjudged", {13, 80, 20, 6, {4, 4, 7}, 0});
        drawRow("every state", {14, 90, 25, 5, all, 0});
        drawRow("every state, out of competition", {15, 90, 25, 5, all, 7});
        drawRow("without results", {16, 50, 10, 3, {2, 5, 6, 7}, 0});
        drawRow("final, out of competition", {17, 70, 15, 4, {4, 4, 4, 6}, 5});
        drawRow("categories mixed", {18, 120, 40, 5, {4, 4, 7, 6}, 0, {30, 60, 90}});
        drawRow("category -1 among others", {19, 40, 12, 3, {4, 7}, 0, {-1, 30}});
        // The remainders vary size and ties together. Seed 100 gives 26 entries, two start
        // numbers, one result and states 4, 7 and 6; seed 111 gives an empty list.
        for (quint32 seed = 100; seed < 130; ++seed) {
            const QByteArray name = "drawn " + QByteArray::number(seed);
            // The casts are needed because braces do not allow narrowing from quint32 to int.
            Draw draw{seed, int(seed % 37), int(1 + seed % 9), int(1 + seed % 5), {}, int(seed % 4)};
            draw.states = seed % 3 == 0 ? QList<int>{4} : seed % 3 == 1 ? QList<int>{4, 7, 6} : all;
            QTest::newRow(name.constData()) << entriesOf(draw);
        }
    }

    void startOrder_data() { orders_data(); }
    void startOrder()
    {
        QFETCH(QList<ACStartResult>, entries);
        ACStartResultlist list;
        list.entries = entries;
        list.sortByStartPosition();
        // Sorts the fetched entries in place; the list got its own copy before.
        referenceStartOrder(entries);
        QCOMPARE(identities(list.entries), identities(entries));
    }

    void ranking_data() { orders_data(); }
    void ranking()
    {
        QFETCH(QList<ACStartResult>, entries);
        ACStartResultlist list;
        list.entries = entries;
        // Worked out before calcRanking() reorders the list and sets the ranks.
        const QList<ACStartResult> expected = referenceRanking(list);
        list.calcRanking();
        QCOMPARE(identities(list.entries), identities(expected));
        QCOMPARE(ranks(list.entries), ranks(expected));
    }

    void rankedFirst_data() { orders_data(); }
    void rankedFirst()
    {
        QFETCH(QList<ACStartResult>, entries);
        ACStartResultlist list;
        list.entries = entries;
        ACStartResultlist finals;
        QList<ACStartResult> others;
        // State 4 alone goes through the ranking, entries out of competition included. All others
        // follow by start number, whatever their state.
        for (const ACStartResult &e : qAsConst(entries))
            (e.state == 4 ? finals.entries : others) << e;
        referenceStartOrder(others);
        const QList<ACStartResult> expected = referenceRanking(finals) + others;
        list.rankedFirst();
        QCOMPARE(identities(list.entries), identities(expected));
        QCOMPARE(ranks(list.entries), ranks(expected));
    }

    void factorRanking_data()
    {
        orders_data();
    }
    void factorRanking()
    {
        QFETCH(QList<ACStartResult>, entries);
        // Factors that make results of different categories tie, and one that
        // makes products no number at all.
        const QList<QHash<int, double>> tables{
            {}, {{30, 2.0}, {60, 1.0}, {90, 0.5}}, {{30, std::numeric_limits<double>::quiet_NaN()}, {60, 1.5}}};
        // The empty table ranks by plain points. Where all entries are in category 30, the last
        // table leaves the sorting pass without a swap, so just the unranked entries move.
        for (const QHash<int, double> &factors : tables) {
            // A fresh list for each table, because rankByFactor() changes the order and the ranks.
            ACStartResultlist list;
            list.entries = entries;
            list.factors = factors;
            const QList<ACStartResult> expected = referenceFactorRanking(list);
            list.rankByFactor();
            QCOMPARE(identities(list.entries), identities(expected));
            QCOMPARE(ranks(list.entries), ranks(expected));
        }
    }
};

TAVIX_TEST_MAIN_CORE(TstResultOrder)
#include "tst_resultorder.moc"
