/*
 * Tests the NetStore cache of starters, results, category names and factors. Starters are
 * announced through NextStarterReceived() first; result lists and single results then change the
 * cached entries, factors weight them, and the tests read them back through find() and the list
 * getters. Input goes straight into the slots or, where the network path matters, is sent by a
 * chief protocol object to the display one that the store listens on. The two protocol ends live
 * for the whole run, and each test gets a new store.
 */
#include "logcapture.h"
#include "monotonicclock.h"
#include "netstore.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "testenv.h"
#include "viewertestdata.h"

#include <QtTest>
#include <limits>
#include <memory>

// The starter requests a real chief judge's protocol receives.
struct Requests : QObject
{
    explicit Requests(TavixProtocol *p)
    {
        // Passing this as context ties the connection to the lifetime of the collector, so signals
        // of a later test cannot reach a destroyed one. One signal appends to both lists, which
        // keeps ids and senders in step index for index.
        connect(p, &TavixProtocol::StarterRequestReceived, this, [this](StarterRequestList &l, TavixAddress a) {
            ids << l;
            senders << a;
        });
    }
    QList<StarterRequestList> ids;
    QList<TavixAddress> senders;
};

// The network data cache, fed straight into its slots and, for the result
// lists and the starter requests, through real protocol objects over the
// loopback station network of the private namespace.
class TestNetStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void announcementNumber999();
    void reannounceKeepsRankAndPoints_data();
    void reannounceKeepsRankAndPoints();
    void resultRows_data();
    void resultRows();
    void outOfCompetitionOverTheWire();
    void runningResults();
    void categoryNames();
    void factors();
    void resultListJudgedOnly();
    void nextResultList();
    void nextResultListEmptyArea();
    void resultListWithFactors();
    void starterList();
    void requestsGoBackToSender();
    void requestThrottle();
    void disziFinished();

private:
    std::unique_ptr<TavixNetIo> chiefIo, displayIo;
    std::unique_ptr<TavixProtocol> chief, display;
    std::unique_ptr<NetStore> store;
    qint64 nowMs = 1000000;
};

void TestNetStore::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    qRegisterMetaType<TavixAddress>();
    MonotonicClock::setSource([this] { return nowMs; });
    chiefIo = std::make_unique<TavixNetIo>(1, 1, 0);
    displayIo = std::make_unique<TavixNetIo>(4, 1, 0);
    chief = std::make_unique<TavixProtocol>(chiefIo.get());
    display = std::make_unique<TavixProtocol>(displayIo.get());
    // Both stations must have seen each other before a test sends anything, or a list addressed to
    // 4/1/0 could go out with nobody there to take it.
    QTRY_VERIFY_WITH_TIMEOUT(chiefIo->isAppPresent(TavixAddress(4, 1, 0))
                                 && displayIo->isAppPresent(TavixAddress(1, 1, 0)),
                             15000);
}

void TestNetStore::cleanupTestCase()
{
    // Users go before what they use: the store was built on the display protocol, and each
    // protocol on its network object. The clock source is removed too, because its lambda captures
    // this test object.
    store.reset();
    chief.reset();
    display.reset();
    chiefIo.reset();
    displayIo.reset();
    MonotonicClock::setSource({});
}

void TestNetStore::init()
{
    store = std::make_unique<NetStore>(display.get());
    nowMs += 100000; // every test starts after a long quiet time
}

void TestNetStore::announcementNumber999()
{
    NetStarterLong s = makeStarter(999, 0, 1000, "Demo", 49, "Kat");
    store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    store->NextStarterReceived(nullptr, TavixAddress(1, 1, 0));
    QVERIFY(store->cache().entries.isEmpty());
    QVERIFY(store->getDisziName(49).isEmpty());
}

void TestNetStore::reannounceKeepsRankAndPoints_data()
{
    QTest::addColumn<int>("stateByte");
    QTest::addColumn<int>("state");
    QTest::newRow("running") << 0 << 7;
    // An announcement with state byte 4 opens the entry again as 7; of the bytes tried here, only
    // 5 and 6 are taken over as they are.
    QTest::newRow("final byte") << 4 << 7;
    QTest::newRow("medical certificate") << 5 << 5;
    QTest::newRow("absent") << 6 << 6;
}

void TestNetStore::reannounceKeepsRankAndPoints()
{
    QFETCH(int, stateByte);
    QFETCH(int, state);
    NetStarterLong s = makeStarter(101, 0, 5000, "Anna", 49, "Einer U15", "RV Nord", "BDR", "GER");
    store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    StartErgebnisList list;
    fillList(list, {{101, 3, 4520}});
    store->ErgebnisListReceived(list, TavixAddress(1, 1, 0));
    QCOMPARE(store->find(101)->state, 4);

    // The second announcement carries new points, a new name and no club. Rank 3 and the 4520
    // points come from the result list and have to survive it, while the announced fields are
    // overwritten.
    NetStarterLong again = makeStarter(101, stateByte, 5100, "Anna B", 49, "Einer U15");
    store->NextStarterReceived(&again, TavixAddress(1, 1, 0));
    QCOMPARE(store->cache().entries.size(), 1);
    const ACStartResult *e = store->find(101);
    QCOMPARE(e->state, state);
    QCOMPARE(e->rank, 3);
    QCOMPARE(e->points, 4520);
    QCOMPARE(e->declaredPoints, 5100);
    QCOMPARE(e->name, QStringLiteral("Anna B"));
    // The missing club replaces "RV Nord" and leaves a list with one empty string, not an empty
    // list.
    QCOMPARE(e->clubs, QStringList{QString()});
}

void TestNetStore::resultRows_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("ooc");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("rank");
    QTest::addColumn<int>("points");
    // The starter had rank 2 and 3000 points from an earlier list.
    QTest::newRow("final") << 4700 << false << 4 << 5 << 4700;
    // -100000 marks a row without a judgement: the old rank 2 and the 3000 points stay, but the
    // out-of-competition mark is still taken over.
    QTest::newRow("not yet judged, out of competition") << -100000 << true << 7 << 2 << 3000;
    // -99999 and -99998 stand for a state, not for points, so the new rank 5 is stored and the
    // 3000 points are kept.
    QTest::newRow("absent") << -99999 << false << 6 << 5 << 3000;
    QTest::newRow("medical certificate") << -99998 << true << 5 << 5 << 3000;
}

void TestNetStore::resultRows()
{
    QFETCH(int, value);
    QFETCH(bool, ooc);
    QFETCH(int, state);
    QFETCH(int, rank);
    QFETCH(int, points);
    NetStarterLong s = makeStarter(101, 0, 5000, "Anna", 49, "Einer U15");
    store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    StartErgebnisList first;
    fillList(first, {{101, 2, 3000}});
    store->ErgebnisListReceived(first, TavixAddress(1, 1, 0));
    StartErgebnisList list;
    fillList(list, {{101, 5, value, ooc}});
    store->ErgebnisListReceived(list, TavixAddress(1, 1, 0));
    const ACStartResult *e = store->find(101);
    QCOMPARE(e->state, state);
    QCOMPARE(e->rank, rank);
    QCOMPARE(e->points, points);
    QCOMPARE(e->outOfCompetition, ooc);
    QCOMPARE(store->isOutOfCompetition(101), ooc);
}

void TestNetStore::outOfCompetitionOverTheWire()
{
    NetStarterLong s = makeStarter(102, 0, 5000, "Bernd", 49, "Einer U15");
    store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    StartErgebnisList list;
    fillList(list, {{102, 1, 4100, true}});
    int got = 0;
    // The store connected itself when init() built it, and slots run in connection order; once got
    // is 1 the store has already handled the list.
    auto c = connect(display.get(), &TavixProtocol::ErgebnisListReceived, this, [&] { ++got; });
    TavixAddress to(4, 1, 0);
    chief->sendErgebnisList(list, &to);
    QTRY_COMPARE_WITH_TIMEOUT(got, 1, 5000);
    disconnect(c);
    const ACStartResult *e = store->find(102);
    // The list was sent with rank 1. In resultRows() a row given straight to the slot keeps its
    // rank even when out of competition, so the 100 is what the way through the protocol makes of
    // it.
    QCOMPARE(e->rank, 100);
    QVERIFY(e->outOfCompetition);
    QCOMPARE(e->points, 4100);
    QVERIFY(!store->isOutOfCompetition(555));
}

void TestNetStore::runningResults()
{
    NetStarterLong s = makeStarter(103, 0, 5000, "Carla", 49, "Einer U15");
    store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    // A running result leaves the state at 7 and the points at 0; the result with state 4 further
    // down brings in its 4650 points.
    NetStarter running = makeResult(103, 1, 3, 4800);
    store->AnzeigeWertungReceived(&running, TavixAddress(1, 1, 0));
    QCOMPARE(store->find(103)->state, 7);
    QCOMPARE(store->find(103)->points, 0);
    NetStarter final = makeResult(103, 4, 5, 4650);
    store->AnzeigeWertungReceived(&final, TavixAddress(1, 1, 0));
    QCOMPARE(store->find(103)->state, 4);
    QCOMPARE(store->find(103)->points, 4650);
    // A result cannot create an entry: number 104 was never announced, so the cache still holds
    // one starter.
    NetStarter unknown = makeResult(104, 4, 5, 4650);
    store->AnzeigeWertungReceived(&unknown, TavixAddress(1, 1, 0));
    store->AnzeigeWertungReceived(nullptr, TavixAddress(1, 1, 0));
    QCOMPARE(store->cache().entries.size(), 1);
}

void TestNetStore::categoryNames()
{
    LogCapture log;
    // With key 0 the entry is kept, but its title stays empty although a category name was sent.
    NetStarterLong old = makeStarter(101, 0, 5000, "Anna", 0, "Einer U15");
    store->NextStarterReceived(&old, TavixAddress(1, 1, 0));
    QCOMPARE(store->find(101)->categoryKey, 0);
    QVERIFY(store->find(101)->title.isEmpty());
    QVERIFY(!log.contains("valid combined Diszi ==> valid Obman version"));

    NetStarterLong a = makeStarter(102, 0, 5000, "Bernd", 49, "Einer U15");
    // Same key, different spelling: the first name received for 49 stays, and Carla's entry gets
    // it too.
    NetStarterLong b = makeStarter(103, 0, 5000, "Carla", 49, "anders geschrieben");
    store->NextStarterReceived(&a, TavixAddress(1, 1, 0));
    store->NextStarterReceived(&b, TavixAddress(1, 1, 0));
    QVERIFY(log.contains("valid combined Diszi ==> valid Obman version"));
    QCOMPARE(store->find(103)->title, QStringLiteral("Einer U15"));
    QCOMPARE(store->getDisziName(49), QStringLiteral("Einer U15"));
    QCOMPARE(store->getDisziName(-1), QStringLiteral("all"));
    QVERIFY(store->getDisziName(50).isEmpty());
}

void TestNetStore::factors()
{
    LogCapture log;
    QVERIFY(!store->hasFactors());
    QCOMPARE(store->getFactor(77), 1.0);
    QVERIFY(log.contains("NetStore::getFactor(77) --> 1.000"));
    FactorList list;
    // Key 10 appears twice and the later entry wins, hence 1.5.
    list.entries << FactorList::Entry{10, 2.0} << FactorList::Entry{10, 1.5} << FactorList::Entry{11, 0.8};
    store->FactorListReceived(list, TavixAddress(3, 0, 0));
    QVERIFY(store->hasFactors());
    QCOMPARE(store->getFactor(10), 1.5);
    // Halves are rounded to the even neighbour: 4.5 becomes 4, 7.5 becomes 8 and 6001.5 becomes
    // 6002. Rounding halves up would give 5 for the first.
    QCOMPARE(store->applyFactor(3, 10), 4);
    QCOMPARE(store->applyFactor(5, 10), 8);
    QCOMPARE(store->applyFactor(4001, 10), 6002);
    QCOMPARE(store->applyFactor(4520, 77), 4520);
    // The largest factor the network carries, on the largest points: the
    // nearest int.
    FactorList largest;
    largest.entries << FactorList::Entry{12, 65.535} << FactorList::Entry{13, 1.5};
    store->FactorListReceived(largest, TavixAddress(3, 0, 0));
    QCOMPARE(store->applyFactor(std::numeric_limits<int>::max(), 12), std::numeric_limits<int>::max());
    QCOMPARE(store->applyFactor(std::numeric_limits<int>::min(), 12), std::numeric_limits<int>::min());
    // 2000000000 * 1.5 is 3000000000, past the int range, so the result stops at the largest int
    // instead of wrapping round.
    QCOMPARE(store->applyFactor(2000000000, 13), std::numeric_limits<int>::max());
    QCOMPARE(store->applyFactor(1000000, 12), 65535000);
    // A factor list replaces the previous one as a whole; keys it doesn't name fall back to 1.0.
    FactorList other;
    other.entries << FactorList::Entry{11, 0.9};
    store->FactorListReceived(other, TavixAddress(3, 0, 0));
    QCOMPARE(store->getFactor(10), 1.0);
}

void TestNetStore::resultListJudgedOnly()
{
    for (int n : {101, 102, 103}) {
        NetStarterLong s = makeStarter(n, 0, 5000, "X", 49, "Einer U15");
        store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    }
    NetStarterLong other = makeStarter(201, 0, 5000, "Y", 50, "Einer U17");
    store->NextStarterReceived(&other, TavixAddress(1, 2, 0));
    StartErgebnisList list;
    fillList(list, {{101, 2, 4000}, {102, 1, 4500}});
    store->ErgebnisListReceived(list, TavixAddress(1, 1, 0));

    QString title;
    ACStartResultlist result;
    // The return value tells whether all matching starters are judged. Starter 103 is still open,
    // so the answer is false even though the last argument keeps 103 out of the list.
    QVERIFY(!store->getResultList(title, result, 49, 0, true));
    QCOMPARE(title, QStringLiteral("Einer U15"));
    QCOMPARE(result.entries.size(), 2);
    QCOMPARE(result.entries.at(0).startNumber, 102);
    QCOMPARE(result.entries.at(0).rank, 1);
    QVERIFY(!store->getResultList(title, result, 49, 1, false));
    QCOMPARE(result.entries.size(), 3);
    // Area 2 has no starter of category 49; nothing is open there, so the empty list counts as
    // complete.
    QVERIFY(store->getResultList(title, result, 49, 2, false));
    QVERIFY(result.entries.isEmpty());
    // Key -1 and area 0 lift both filters, which brings in starter 201 of category 50.
    QVERIFY(!store->getResultList(title, result, -1, 0, false));
    QCOMPARE(title, QStringLiteral("all"));
    QCOMPARE(result.entries.size(), 4);
}

void TestNetStore::nextResultList()
{
    QString title = QStringLiteral("old");
    ACStartResultlist list;
    list.entries << ACStartResult();
    QVERIFY(!store->nextResultList(title, list, 1, false)); // no categories yet
    QVERIFY(title.isEmpty());
    QVERIFY(list.entries.isEmpty());

    NetStarterLong a = makeStarter(101, 0, 5000, "A", 49, "Einer U15");
    NetStarterLong b = makeStarter(102, 0, 5000, "B", 50, "Einer U17");
    store->NextStarterReceived(&a, TavixAddress(1, 1, 0));
    store->NextStarterReceived(&b, TavixAddress(1, 1, 0));

    title = QStringLiteral("old");
    list.entries << ACStartResult();
    // Area 4 is turned down with false and cleared outputs although two categories are known. In
    // nextResultListEmptyArea() area 2, which merely has no matching starter, returns true.
    QVERIFY(!store->nextResultList(title, list, 4, false));
    QVERIFY(title.isEmpty());
    QVERIFY(list.entries.isEmpty());

    QStringList seen;
    // Two categories and four calls: the cursor goes round twice. The checks compare the titles
    // with each other, so they don't depend on which category comes first.
    for (int i = 0; i < 4; ++i) {
        store->nextResultList(title, list, 1, false);
        QCOMPARE(list.entries.size(), 1);
        seen << title;
    }
    QCOMPARE(seen.at(0), seen.at(2));
    QCOMPARE(seen.at(1), seen.at(3));
    QVERIFY(seen.at(0) != seen.at(1));
    QVERIFY(seen.contains(QStringLiteral("Einer U15")) && seen.contains(QStringLiteral("Einer U17")));
    // The cursors of the choices are separate.
    QCOMPARE(store->cursor(0), 0);
}

void TestNetStore::nextResultListEmptyArea()
{
    NetStarterLong a = makeStarter(101, 0, 5000, "A", 49, "Einer U15");
    NetStarterLong b = makeStarter(102, 0, 5000, "B", 50, "Einer U17");
    NetStarterLong c = makeStarter(103, 0, 5000, "C", 51, "Einer U19");
    for (auto *s : {&a, &b, &c})
        store->NextStarterReceived(s, TavixAddress(1, 1, 0));
    QString title;
    ACStartResultlist list;
    store->nextResultList(title, list, 1, false); // moves the cursor of area 1 only
    const int before = store->cursor(2);
    // Nothing matches in area 2: an empty list, complete, after every key was
    // tried once; the last key tried is the one the cursor started on.
    QVERIFY(store->nextResultList(title, list, 2, true));
    QVERIFY(list.entries.isEmpty());
    QCOMPARE(store->cursor(2), before);
    // The keys 49, 50 and 51 are consecutive, so 49 + cursor is the key at the cursor. Three steps
    // through three keys end where they began.
    QCOMPARE(title, store->getDisziName(49 + before));
}

void TestNetStore::resultListWithFactors()
{
    NetStarterLong a = makeStarter(101, 0, 5000, "A", 49, "Einer U15");
    NetStarterLong b = makeStarter(201, 0, 5000, "B", 50, "Einer U17");
    store->NextStarterReceived(&a, TavixAddress(1, 1, 0));
    store->NextStarterReceived(&b, TavixAddress(1, 2, 0));
    StartErgebnisList list;
    // Both lead their own category. Weighted, 201 gets 3000 * 1.5 = 4500 and passes 101, whose
    // category has no factor and stays at 4000; the ranks are given anew across the categories.
    fillList(list, {{101, 1, 4000}, {201, 1, 3000}});
    store->ErgebnisListReceived(list, TavixAddress(1, 1, 0));
    FactorList factors;
    factors.entries << FactorList::Entry{50, 1.5};
    store->FactorListReceived(factors, TavixAddress(3, 0, 0));
    QString title;
    ACStartResultlist result;
    QVERIFY(store->getResultListWithFactors(title, result, true));
    QCOMPARE(title, QStringLiteral("Ergebnis mit Faktoren"));
    QCOMPARE(result.entries.size(), 2);
    QCOMPARE(result.entries.at(0).startNumber, 201);
    QCOMPARE(result.entries.at(0).points, 4500);
    QCOMPARE(result.entries.at(0).rank, 1);
    QCOMPARE(result.entries.at(0).categoryKey, 0);
    QCOMPARE(result.entries.at(1).rank, 2);
    QCOMPARE(store->find(201)->points, 3000); // the cache keeps its own values
    QCOMPARE(store->find(201)->categoryKey, 50);
}

void TestNetStore::starterList()
{
    for (int n : {203, 101, 201}) {
        NetStarterLong s = makeStarter(n, 0, 5000, "X", 49, "K");
        store->NextStarterReceived(&s, TavixAddress(1, 1, 0));
    }
    ACStartResultlist list;
    list.entries << ACStartResult();
    // The area follows from the hundreds of the start number, not from the sender: all three were
    // announced by 1/1/0, yet 201 and 203 belong to area 2.
    store->getStarterList(list, 2);
    QCOMPARE(list.entries.size(), 2);
    QCOMPARE(list.entries.at(0).startNumber, 201);
    QCOMPARE(list.entries.at(1).startNumber, 203);
    store->getStarterList(list, 0);
    QCOMPARE(list.entries.size(), 3);
    QCOMPARE(list.entries.at(0).startNumber, 101);
}

void TestNetStore::requestsGoBackToSender()
{
    LogCapture log;
    NetStarterLong known = makeStarter(101, 0, 5000, "A", 49, "K");
    store->NextStarterReceived(&known, TavixAddress(1, 1, 0));
    Requests requests(chief.get());
    StartErgebnisList list;
    // 101 is known, so only 105 and 103 are asked for, in the order of the list and not by number.
    fillList(list, {{105, 1, 5000}, {101, 2, 4000}, {103, 3, 3000}});
    TavixAddress to(4, 1, 0);
    chief->sendErgebnisList(list, &to);
    QTRY_COMPARE_WITH_TIMEOUT(requests.ids.size(), 1, 5000);
    QCOMPARE(requests.ids.at(0), (StarterRequestList{105, 103}));
    QCOMPARE(requests.senders.at(0), TavixAddress(4, 1, 0));
    QVERIFY(log.contains("2 starter to request.."));
}

void TestNetStore::requestThrottle()
{
    LogCapture log;
    Requests requests(chief.get());
    const TavixAddress from(1, 1, 0);
    auto listOf = [&](int number) {
        StartErgebnisList list;
        fillList(list, {{number, 1, 4000}});
        store->ErgebnisListReceived(list, from);
    };
    // Each list brings one new unknown number, so a list that is let through yields exactly one
    // request. The clock advances 1.5 and 2 s in turn, which keeps longer pauses out of the burst.
    for (int i = 0; i < 25; ++i) {
        listOf(150 + i);
        nowMs += i % 2 ? 2000 : 1500; // never more than 2 s apart
    }
    // The lists for 150 to 168 led to requests, the last six for 169 to 174 to none. They aren't
    // made up for later: the twentieth request received is for 190.
    QCOMPARE(log.matching("starter to request..").size(), 19);
    nowMs += 1000; // 3.5 s after the last list of the burst
    nowMs += 2000;
    // This list comes 1.5 + 1 + 2 = 4.5 s after the one for 174, and after that pause requests go
    // out again.
    listOf(190);
    QCOMPARE(log.matching("starter to request..").size(), 20);
    QTRY_COMPARE_WITH_TIMEOUT(requests.ids.size(), 20, 10000);
    QCOMPARE(requests.ids.at(0), StarterRequestList{150});
    QCOMPARE(requests.ids.at(18), StarterRequestList{168});
    QCOMPARE(requests.ids.at(19), StarterRequestList{190});
}

void TestNetStore::disziFinished()
{
    QSignalSpy finished(store.get(), &NetStore::disziFinished);
    NetStarterLong a = makeStarter(101, 0, 5000, "A", 49, "Einer U15");
    NetStarterLong b = makeStarter(102, 0, 5000, "B", 49, "Einer U15");
    NetStarterLong c = makeStarter(103, 0, 5000, "C", 50, "Einer U17");
    for (auto *s : {&a, &b, &c})
        store->NextStarterReceived(s, TavixAddress(1, 1, 0));
    StartErgebnisList first;
    fillList(first, {{101, 1, 4000}});
    store->ErgebnisListReceived(first, TavixAddress(1, 1, 0));
    QCOMPARE(finished.size(), 0);
    StartErgebnisList second;
    // Absent counts as settled, so with 101 judged and 102 absent category 49 is finished.
    fillList(second, {{101, 1, 4000}, {102, 0, -99999}});
    store->ErgebnisListReceived(second, TavixAddress(1, 1, 0));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), QStringLiteral("Einer U15"));
    // The signal isn't limited to the moment of change: the same list again announces the category
    // again.
    store->ErgebnisListReceived(second, TavixAddress(1, 1, 0));
    QCOMPARE(finished.size(), 2);
    // A list whose last known row is of an open category tells nothing.
    StartErgebnisList third;
    fillList(third, {{101, 1, 4000}, {103, 0, -100000}});
    store->ErgebnisListReceived(third, TavixAddress(1, 1, 0));
    QCOMPARE(finished.size(), 2);
}

TAVIX_TEST_MAIN(TestNetStore)
#include "tst_netstore.moc"
