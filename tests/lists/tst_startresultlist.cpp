/*
 * Tests how ACStartResultlist builds its entries from a judgement database and how it then
 * filters, sorts and ranks them. Tests that need stored data call prepare() for a fresh database,
 * fill it with sheet() and judge(), then construct a list for competition 1 and compare its
 * entries. The filter, sort and ranking tests use no database and fill the entries by hand through
 * entry(). startsOf() and ranksOf() reduce a list to plain numbers, so an expected order fits on
 * one line. The club and athlete ids from the last prepare() stay in the test object, so sheet()
 * has to come after it.
 */
#include "accompetitordata.h"
#include "acstartresultlist.h"
#include "acteamdata.h"
#include "club.h"
#include "competition.h"
#include "conversions.h"
#include "logcapture.h"
#include "reglementdb.h"
#include "testenv.h"
#include "wertunglistedb.h"

#include <QTemporaryDir>

#include <cstring>

// Lets QList<ACStartResult> be a column type in ranking_data(). The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace below.
Q_DECLARE_METATYPE(ACStartResult)

namespace {

// A judgement database whose start order the test chooses.
class StartOrderDB : public WertungListeDB
{
public:
    // Hands out the chosen order only while useOrder is set and otherwise falls back to the stored
    // order. An empty chosen order still returns true, so a test can tell "no starters" apart from
    // a failed read.
    bool getStarterIds(QList<QPair<int, int>> &ids) override
    {
        if (!useOrder)
            return WertungListeDB::getStarterIds(ids);
        ids = order;
        return true;
    }

    bool useOrder = false;
    // Pairs of sheet id and start number. The same sheet may occur more than once, and the pairs
    // need not be sorted.
    QList<QPair<int, int>> order;
};

// A hand-made entry for the order operations.
ACStartResult entry(int start, int category, int state, int points, int execution = 0, int declared = 0,
                    bool ooc = false)
{
    // The rank is left at its default, because the ranking tests expect the list itself to fill it
    // in.
    ACStartResult e;
    e.startNumber = start;
    e.categoryKey = category;
    e.state = state;
    e.points = points;
    e.executionDeduction = execution;
    e.declaredPoints = declared;
    e.outOfCompetition = ooc;
    return e;
}

QList<int> startsOf(const ACStartResultlist &list)
{
    QList<int> out;
    for (const ACStartResult &e : list.entries)
        out << e.startNumber;
    return out;
}

QList<int> ranksOf(const ACStartResultlist &list)
{
    QList<int> out;
    for (const ACStartResult &e : list.entries)
        out << e.rank;
    return out;
}

// Categories written as letters: A = 30, B = 60, ...
ACStartResultlist listOfCategories(const QString &letters)
{
    // Start numbers run upwards from 101 and each letter becomes a multiple of 30: "AAB" gives 101
    // and 102 with key 30 and 103 with key 60. All entries are in state 7 with 0 points, so only
    // the sequence of categories matters.
    ACStartResultlist list;
    int start = 101;
    for (QChar c : letters)
        list.entries << entry(start++, 30 * (c.unicode() - 'A' + 1), 7, 0);
    return list;
}

} // namespace

class TstStartResultList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts the databases made so far. One test object serves all test functions and data rows,
    // so the number keeps their files apart: w1.ldb, w2.ldb and so on.
    int m_files = 0;
    int m_club = 0;
    // Ids in the order of insertion: 0 is Anna Alpha, 1 Bert Beta, 2 Carl Gamma. Each prepare()
    // clears and refills them, because ids belong to one database only.
    QList<int> m_athletes;

    void prepare(StartOrderDB &db)
    {
        // The counter is raised before the name is built, so each call opens a file that no
        // earlier test has written to.
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("w%1.ldb").arg(++m_files)), false));
        Club club;
        club.setName(QStringLiteral("RV Alpha"));
        club.Verband = QStringLiteral("BY");
        // The club has to be stored before the athletes, since each of them refers to it by this
        // id.
        m_club = db.insertVerein(club);
        m_athletes.clear();
        for (const char *name : {"Anna Alpha", "Bert Beta", "Carl Gamma"}) {
            Athlete a;
            a.setName(QString::fromLatin1(name));
            a.verein = m_club;
            a.gender = 1;
            a.birthDate = QDate(2000, 1, 1);
            a.setNation(QStringLiteral("GER"));
            m_athletes << db.insertAthlete(a);
        }
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Datum = QDate(2026, 6, 1);
        // The id must be 1, because judge(), addOOC() and the lists under test name the
        // competition by that fixed number.
        QCOMPARE(db.insertCompetition(c), 1);
    }

    // Stores a registration for one athlete of the prepared club and returns its id. The athlete
    // argument is an index into m_athletes, not a database id; an index past the end yields id 0.
    int sheet(StartOrderDB &db, const char *name, int discipline, int gender, int ageClass, int declared,
              int athlete = 0)
    {
        Starter_t r;
        // Clears the whole record first, so that the athlete slots and fields not set below are
        // zero instead of leftover stack content.
        std::memset(&r, 0, sizeof r);
        // The name has to fit into WbName together with its terminating null.
        std::strcpy(r.WbName, name);
        r.Verein = m_club;
        r.setAthlete(0, m_athletes.value(athlete));
        r.Diszi = discipline;
        r.m_w = gender;
        r.AK = ageClass;
        r.aufgestellt = quint16(declared);
        return db.insertStarter(r);
    }

    // Stores one jury's judgement of a sheet. Two juries for the same sheet take two calls with
    // different jury numbers, as in finalJudgements().
    void judge(StartOrderDB &db, int wb, int jury, int state, int difficulty, int execution,
               const QString &chief = QString(), const QString &writer = QString(), qint64 time = 1000)
    {
        ACJudgementData j;
        j.WbID = wb;
        j.WettID = 1;
        j.Gericht = jury;
        j.State = state;
        j.AbzugSchw = difficulty;
        j.AbzugAusf = execution;
        j.Obmann = chief;
        j.Schreiber = writer;
        QVERIFY(db.insertJudgement(j) > 0);
        // The time is set after the insert and written by the update, which gives the test a known
        // time stamp to compare with.
        j.timeStamp = QDateTime::fromSecsSinceEpoch(time);
        QVERIFY(db.updateJudgement(j));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void startOrderAndDemonstration()
    {
        StartOrderDB db;
        prepare(db);
        const int twice = sheet(db, "Zweimal", 1, 1, 2, 2000);
        const int demo = sheet(db, "Vorfahrer", 1, 1, 2, 2000, 1);
        db.useOrder = true;
        // The numbers are deliberately out of order, and one sheet starts twice. The expected
        // result is sorted by start number, with one entry per start of the same sheet, and the
        // sheet listed under 999 gets no entry.
        db.order = {{twice, 205}, {demo, 999}, {twice, 101}};
        // A category of -1 takes in all categories. The null rule book is allowed and leaves the
        // titles empty, as checked below.
        ACStartResultlist list(&db, nullptr, 1, -1);
        QCOMPARE(startsOf(list), QList<int>({101, 205}));
        for (const ACStartResult &e : list.entries) {
            QCOMPARE(e.sheetId, twice);
            QCOMPARE(e.name, QStringLiteral("Zweimal"));
            // State 7 is what an entry has while no judgement exists for it; its points are then 0
            // and its judging time is invalid.
            QCOMPARE(e.state, 7);
            QCOMPARE(e.points, 0);
            QCOMPARE(e.title, QString());
            QCOMPARE(e.clubs, QStringList({"RV Alpha"}));
            QCOMPARE(e.federations, QStringList({"BY"}));
            QCOMPARE(e.nations, QStringList({"GER"}));
            QCOMPARE(e.athletes, QStringList({"Alpha|Anna"}));
            QCOMPARE(e.categoryKey, categoryKey(1, 1, 2));
            QVERIFY(!e.judgedAt.isValid());
        }
        QList<QuonDBString> categories;
        list.getKategorien(categories);
        // Both entries share one category, so it is expected once, and with an empty name because
        // no rule book was given.
        QCOMPARE(categories, QList<QuonDBString>({QuonDBString(QString(), categoryKey(1, 1, 2))}));

        // useOrder stays set, so the list now sees an empty order and not the stored one.
        db.order.clear();
        QVERIFY(ACStartResultlist(&db, nullptr, 1, -1).entries.isEmpty());
        // Without a registration of the category the list stays empty too.
        db.order = {{twice, 101}};
        QVERIFY(ACStartResultlist(&db, nullptr, 1, categoryKey(7, 1, 1)).entries.isEmpty());
    }

    // This constructor takes discipline, age class and gender in that order, while sheet() takes
    // gender before age class. The two sheets have swapped values, (gender 1, class 2) and (gender
    // 2, class 1), so mixing up the arguments would select the wrong one.
    void ageClassBeforeGender()
    {
        StartOrderDB db;
        prepare(db);
        const int male2 = sheet(db, "Mann U11", 1, 1, 2, 2000);
        sheet(db, "Frau U9", 1, 2, 1, 2000);
        ACStartResultlist list(&db, nullptr, 1, 1, 2, 1);
        QCOMPARE(list.entries.size(), 1);
        QCOMPARE(list.entries.first().sheetId, male2);
        QCOMPARE(list.entries.first().categoryKey, 34);
    }

    void titlesFromRuleBook()
    {
        StartOrderDB db;
        prepare(db);
        sheet(db, "Einer", 1, 1, 0, 2000);
        ReglementDB ruleBook;
        QVERIFY(ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
        ACStartResultlist list(&db, &ruleBook, 1, -1);
        QCOMPARE(list.entries.size(), 1);
        const QString discipline = ruleBook.getDisziplinName(1);
        QVERIFY(!discipline.isEmpty());
        // The title is the discipline name, a space and then more text. The prefix is taken from
        // the rule book itself, so the test does not depend on its wording; the size check below
        // makes sure that something follows the space.
        QVERIFY2(list.entries.first().title.startsWith(discipline + QLatin1Char(' ')),
                 qPrintable(list.entries.first().title));
        QVERIFY(list.entries.first().title.size() > discipline.size() + 1);
    }

    // Rows for states that carry no final score. State 4 is covered by finalJudgements() and state
    // 7, without a judgement, by startOrderAndDemonstration().
    void statesOfJudgements_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("points");
        QTest::newRow("0") << 0 << -99999;
        QTest::newRow("1") << 1 << -99999;
        QTest::newRow("2 interrupted") << 2 << -99999;
        QTest::newRow("3") << 3 << -99999;
        // State 5 has its own marker, one above the -99999 of the other rows, so the two can be
        // told apart by points alone.
        QTest::newRow("5 certificate") << 5 << -99998;
        QTest::newRow("6 absent") << 6 << -99999;
    }

    void statesOfJudgements()
    {
        QFETCH(int, state);
        StartOrderDB db;
        prepare(db);
        const int wb = sheet(db, "Einer", 1, 1, 2, 2000);
        // The deductions of 100 and the chief's name are given on purpose: the entry must still
        // show an execution deduction of 0 and the jury list must stay empty for these states.
        judge(db, wb, 1, state, 100, 100, QStringLiteral("Obfrau"));
        // The capture has to exist before the list is built, because the log line is written
        // during construction.
        LogCapture log;
        ACStartResultlist list(&db, nullptr, 1, -1);
        QCOMPARE(list.entries.size(), 1);
        QCOMPARE(list.entries.first().state, state);
        QTEST(list.entries.first().points, "points");
        QCOMPARE(list.entries.first().executionDeduction, 0);
        QVERIFY(list.jury.isEmpty());
        QCOMPARE(log.matching(QStringLiteral("ReadFromDB: ")),
                 QStringList(QStringLiteral("ReadFromDB: 1 judgements for : Einer state: %1").arg(state)));
    }

    // Both juries deduct 120 for difficulty, and only the execution differs, by one, so that the
    // mean ends in a half. Points and both deductions still have to add up to the declared 5000:
    // 4540 + 340 + 120 in the first row and 4539 + 342 + 119 in the second. That is why the
    // difficulty shown can be 119.
    void finalJudgements_data()
    {
        QTest::addColumn<int>("execution1");
        QTest::addColumn<int>("execution2");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("execution");
        QTest::addColumn<int>("difficulty");
        QTest::newRow("341 and 340") << 341 << 340 << 4540 << 340 << 120;
        QTest::newRow("342 and 341") << 342 << 341 << 4539 << 342 << 119;
    }

    void finalJudgements()
    {
        QFETCH(int, execution1);
        QFETCH(int, execution2);
        StartOrderDB db;
        prepare(db);
        const int wb = sheet(db, "Einer", 1, 1, 2, 5000);
        judge(db, wb, 1, 4, 120, execution1, QStringLiteral("Maria Obfrau"), QStringLiteral("Paul Schreiber"), 2000);
        judge(db, wb, 2, 4, 120, execution2, QStringLiteral("MARIA OBFRAU"), QStringLiteral("Eva Schreiber"), 3000);
        ACStartResultlist list(&db, nullptr, 1, -1);
        QCOMPARE(list.entries.size(), 1);
        const ACStartResult &e = list.entries.first();
        QCOMPARE(e.state, 4);
        QTEST(e.points, "points");
        QTEST(e.executionDeduction, "execution");
        QTEST(e.difficultyDeduction, "difficulty");
        QCOMPARE(e.tacticalPoints, 0);
        // The two judgements are stamped 2000 and 3000 seconds; the entry carries the earlier one,
        // which is jury 1's.
        QCOMPARE(e.judgedAt, QDateTime::fromSecsSinceEpoch(2000));
        // The chief judge's name is kept once, whatever the case of the second spelling.
        QCOMPARE(list.jury, QStringList({"Paul Schreiber", "Maria Obfrau", "Eva Schreiber"}));
    }

    void outOfCompetition()
    {
        StartOrderDB db;
        prepare(db);
        const int wb = sheet(db, "Gast", 1, 1, 2, 2000);
        const int other = sheet(db, "Heim", 1, 1, 2, 2000, 1);
        // The mark is stored per competition and sheet. The second sheet stays unmarked to show
        // that the flag does not spread to other entries.
        db.addOOC(1, wb);
        ACStartResultlist list(&db, nullptr, 1, -1);
        QCOMPARE(list.entries.size(), 2);
        QVERIFY(list.entries.at(0).outOfCompetition);
        QCOMPARE(list.entries.at(1).sheetId, other);
        QVERIFY(!list.entries.at(1).outOfCompetition);
    }

    // The list reads the persons, clubs and teams once per build; a build
    // after a change elsewhere shows the changed record.
    void changesShowInNextBuild_data()
    {
        QTest::addColumn<QString>("changed");
        QTest::newRow("club renamed") << QStringLiteral("club");
        QTest::newRow("federation changed") << QStringLiteral("federation");
        QTest::newRow("athlete renamed") << QStringLiteral("athlete");
        QTest::newRow("athlete moved to another club") << QStringLiteral("moved");
    }

    void changesShowInNextBuild()
    {
        QFETCH(QString, changed);
        StartOrderDB db;
        prepare(db);
        sheet(db, "Einer", 1, 1, 2, 2000);
        // value(0) returns a default entry if the list is empty, so a failed build shows up as a
        // failed comparison and not as an access past the end.
        const ACStartResult before = ACStartResultlist(&db, nullptr, 1, -1).entries.value(0);
        QCOMPARE(before.clubs, QStringList({"RV Alpha"}));
        QCOMPARE(before.athletes, QStringList({"Alpha|Anna"}));

        QStringList clubs{QStringLiteral("RV Alpha")};
        QStringList federations{QStringLiteral("BY")};
        QStringList athletes{QStringLiteral("Alpha|Anna")};
        Club club;
        // The stored club and athlete are read back, so that the updates below change one field of
        // a complete record with its id.
        QVERIFY(db.getVerein(club, m_club));
        Athlete athlete;
        QVERIFY(db.getAthlete(athlete, m_athletes.first()));
        if (changed == QLatin1String("club")) {
            club.setName(QStringLiteral("RV Omega"));
            QVERIFY(db.updateVerein(club));
            clubs = QStringList{QStringLiteral("RV Omega")};
        } else if (changed == QLatin1String("federation")) {
            club.Verband = QStringLiteral("BW");
            QVERIFY(db.updateVerein(club));
            federations = QStringList{QStringLiteral("BW")};
        } else if (changed == QLatin1String("athlete")) {
            athlete.setNachname(QStringLiteral("Omega"));
            QVERIFY(db.updateAthlete(athlete));
            athletes = QStringList{QStringLiteral("Omega|Anna")};
        } else {
            // Moving the athlete has to change the club and the federation of the entry together,
            // although neither club record nor the registration was edited.
            Club other;
            other.setName(QStringLiteral("RSV Beta"));
            other.Verband = QStringLiteral("HE");
            athlete.verein = db.insertVerein(other);
            QVERIFY(athlete.verein > 0);
            QVERIFY(db.updateAthlete(athlete));
            clubs = QStringList{QStringLiteral("RSV Beta")};
            federations = QStringList{QStringLiteral("HE")};
        }
        const ACStartResult after = ACStartResultlist(&db, nullptr, 1, -1).entries.value(0);
        QCOMPARE(after.clubs, clubs);
        QCOMPARE(after.federations, federations);
        QCOMPARE(after.athletes, athletes);
    }

    // The entries of a list build equal entries made one by one with their own
    // reads, also for a person of an unknown club, an unknown person, a pair
    // of two clubs and a registration whose team record holds more members.
    void buildEqualsSingleReads()
    {
        StartOrderDB db;
        prepare(db);
        Club second;
        second.setName(QStringLiteral("RSV Beta"));
        second.Verband = QStringLiteral("HE");
        const int secondClub = db.insertVerein(second);
        Athlete homeless;
        homeless.setName(QStringLiteral("Dora Delta"));
        // No club has this id, since only two were inserted. The list is expected to show one
        // empty club name for this athlete and to keep the name and nation.
        homeless.verein = secondClub + 100;
        homeless.gender = 2;
        homeless.birthDate = QDate(2012, 1, 1);
        homeless.setNation(QStringLiteral("AUT"));
        const int homelessId = db.insertAthlete(homeless);
        Athlete guest;
        guest.setName(QStringLiteral("Emil Epsilon"));
        guest.verein = secondClub;
        guest.gender = 1;
        guest.birthDate = QDate(2001, 1, 1);
        guest.setNation(QStringLiteral("SUI"));
        const int guestId = db.insertAthlete(guest);

        sheet(db, "Einer", 1, 1, 0, 2000);
        sheet(db, "Ohne Verein", 1, 2, 0, 1500);
        const int homelessSheet = sheet(db, "Unbekannt", 1, 1, 0, 1000);
        // Rewrites the athletes, discipline and team of a stored sheet. All six slots are set:
        // ids.value(i) gives 0 past the end of the list, which removes the athlete that sheet()
        // had put in. The lambda returns nothing because QVERIFY and QCOMPARE leave with a bare
        // return.
        auto members = [&db](int sheetId, const QList<int> &ids, int discipline, int teamId) {
            Starter_t r;
            QVERIFY(db.getStarterById(r, sheetId));
            for (int i = 0; i < 6; ++i)
                r.setAthlete(i, ids.value(i));
            r.Diszi = discipline;
            r.teamID = teamId;
            QCOMPARE(db.updateStarter(r), 1);
        };
        const int withHomeless = sheet(db, "Delta", 1, 2, 0, 1500);
        members(withHomeless, {homelessId}, 1, 0);
        // An id 1000 above the last one inserted belongs to no athlete. The entry then has an
        // empty athlete list instead of a blank name.
        members(homelessSheet, {homelessId + 1000}, 1, 0);
        const int pair = sheet(db, "Paar", 2, 1, 0, 3000);
        members(pair, {m_athletes.at(1), guestId}, 2, 0);
        // The team record holds two athletes and a substitute, while the sheet linked to it names
        // only the first. The entry must follow the sheet, so "Alpha|Anna" alone is expected at
        // the end.
        ACTeamData team;
        team.addAthlete(m_athletes.at(0));
        team.addAthlete(m_athletes.at(2));
        team.addSubstitute(guestId);
        team.Diszi = 4;
        team.setName(QStringLiteral("RV Alpha 2"));
        QVERIFY(db.insertTeam(team) > 0);
        const int teamSheet = sheet(db, "Vierer", 4, 1, 0, 4000);
        members(teamSheet, {m_athletes.at(0)}, 4, team.ID);

        ReglementDB ruleBook;
        QVERIFY(ruleBook.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
        // The same day as prepare() gives the competition. The single constructor takes the date
        // as an argument, whereas the list is given only the competition number, so a different
        // day here could make the two differ.
        const QDate date(2026, 6, 1);
        QuonDBList<ACCompetitorData> registrations;
        QVERIFY(db.getACCompetitorsOfCategory(registrations, -1, 0));
        // Runs the comparison with and without a rule book. The cast is needed because a braced
        // list in a range loop must have elements of one type, and a bare nullptr has a type of
        // its own.
        for (ReglementDB *book : {&ruleBook, static_cast<ReglementDB *>(nullptr)}) {
            const ACStartResultlist list(&db, book, 1, -1);
            QCOMPARE(list.entries.size(), registrations.size());
            for (const ACStartResult &built : list.entries) {
                // Finds the registration by sheet id and not by position, so the comparison does
                // not rely on both lists having the same order.
                const ACCompetitorData *registration = nullptr;
                for (const ACCompetitorData &r : qAsConst(registrations)) {
                    if (r.ID == built.sheetId)
                        registration = &r;
                }
                QVERIFY(registration);
                const ACStartResult single(*registration, &db, book, date);
                QCOMPARE(built.name, single.name);
                QCOMPARE(built.title, single.title);
                QCOMPARE(built.clubs, single.clubs);
                QCOMPARE(built.federations, single.federations);
                QCOMPARE(built.nations, single.nations);
                QCOMPARE(built.athletes, single.athletes);
                QCOMPARE(built.categoryKey, single.categoryKey);
                // Guards against two empty titles passing as equal. The sheet with the unknown
                // athlete is exempt, and without a rule book no title is required.
                if (book && built.sheetId != homelessSheet)
                    QVERIFY2(!built.title.isEmpty(), qPrintable(built.name));
            }
        }
        // The cases the comparison is meant to cover.
        const ACStartResultlist list(&db, &ruleBook, 1, -1);
        QHash<int, ACStartResult> bySheet;
        for (const ACStartResult &e : list.entries)
            bySheet.insert(e.sheetId, e);
        QCOMPARE(bySheet.value(withHomeless).clubs, QStringList({QString()}));
        QCOMPARE(bySheet.value(withHomeless).athletes, QStringList({"Delta|Dora"}));
        QCOMPARE(bySheet.value(homelessSheet).athletes, QStringList());
        QCOMPARE(bySheet.value(pair).clubs, QStringList({"RV Alpha", "RSV Beta"}));
        QCOMPARE(bySheet.value(pair).nations, QStringList({"GER", "SUI"}));
        QCOMPARE(bySheet.value(teamSheet).athletes, QStringList({"Alpha|Anna"}));
    }

    // Copies must be independent: changing the points or the jury of a copy may not reach the
    // original list, which filters() and its callers rely on when they keep using the source list.
    void valueSemantics()
    {
        ACStartResultlist list;
        list.entries << entry(101, 30, 4, 2000);
        list.jury << QStringLiteral("Obfrau");
        ACStartResultlist copy = list;
        copy.entries.first().points = 1;
        copy.jury.clear();
        QCOMPARE(list.entries.first().points, 2000);
        QCOMPARE(list.jury.size(), 1);
        const ACStartResult fresh;
        QCOMPARE(fresh.state, 7);
        QVERIFY(!fresh.outOfCompetition);
        QCOMPARE(ACStartResult::separator(), QStringLiteral("|"));
    }

    void debugPrint()
    {
        // Each field has a different value, so the expected text shows which one is printed where:
        // 2100 is the declared points, 12 the checksum, 1900 the best points. The entry's own 2000
        // points do not appear.
        ACStartResult e = entry(101, 34, 4, 2000, 0, 2100, true);
        e.sheetId = 7;
        e.name = QStringLiteral("Team");
        e.checksum = 12;
        e.bestPoints = 1900;
        e.title = QStringLiteral("1er Kunst Schüler");
        e.clubs = QStringList({"A", "B"});
        e.federations = QStringList({"BY"});
        e.nations = QStringList({"GER"});
        e.athletes = QStringList({"Meier|Anna", "Abt|Alma"});
        LogCapture log;
        e.debugPrint();
        QCOMPARE(log.lines(), QStringList({"101/7   Team 2100 12 1900 true", "34 4 1er Kunst Schüler (A, B) BY GER",
                                           "(Meier|Anna, Abt|Alma)"}));
    }

    void hasNoResult()
    {
        for (int state = 0; state <= 7; ++state)
            QCOMPARE(ACStartResult::hasNoResult(state), state == 2 || state == 5 || state == 6);
    }

    // The four entries differ in one respect each: 205 is out of competition, 299 is in state 7
    // and spells its federation in lower case, and 101 has an empty second club and federation.
    void filters()
    {
        ACStartResultlist list;
        ACStartResult a = entry(101, 30, 4, 2000);
        a.clubs = QStringList({"RV Alpha", ""});
        a.federations = QStringList({"BY", ""});
        ACStartResult b = entry(205, 60, 4, 1500, 0, 0, true);
        b.clubs = QStringList({"RV Beta"});
        b.federations = QStringList({"BW"});
        ACStartResult c = entry(299, 30, 7, 0);
        c.clubs = QStringList({"RV Alpha"});
        c.federations = QStringList({"by"});
        ACStartResult d = entry(301, 60, 4, 1000);
        list.entries << a << b << c << d;
        list.qualiPoints.insert(30, 1000);
        list.factors.insert(60, 1.5);
        list.schedule.insert(101, StartSlot{10, QDateTime()});
        // This slot has no entry of its own start number. It shows that the area filter picks
        // slots by their number and not by the entries that remain.
        list.schedule.insert(250, StartSlot{20, QDateTime()});
        list.schedule.insert(301, StartSlot{30, QDateTime()});
        list.jury << QStringLiteral("Obfrau");

        // Checks a filtered copy: the entries in order, and the qualifying points, factors and
        // jury unchanged from the source. Only the area filter may drop schedule slots, hence the
        // flag.
        const auto same = [&list](const ACStartResultlist &copy, const QList<int> &starts, bool allSlots) {
            QCOMPARE(startsOf(copy), starts);
            QCOMPARE(copy.qualiPoints, list.qualiPoints);
            QCOMPARE(copy.factors, list.factors);
            QCOMPARE(copy.jury, list.jury);
            if (allSlots)
                QCOMPARE(copy.schedule.keys().size(), 3);
        };
        same(list.filterByCategory(-1), {101, 205, 299, 301}, true);
        same(list.filterByCategory(30), {101, 299}, true);
        same(list.filterByFederation(QString()), {101, 205, 299, 301}, true);
        // Spelling is compared exactly, so 299 with "by" is left out; the club filter below
        // likewise finds nothing for "rv alpha".
        same(list.filterByFederation(QStringLiteral("BY")), {101}, true);
        same(list.filterByClub(QString()), {101, 205, 299, 301}, true);
        same(list.filterByClub(QStringLiteral("RV Alpha")), {101, 299}, true);
        same(list.filterByClub(QStringLiteral("rv alpha")), {}, true);
        same(list.rankedOnly(), {101, 301}, true);
        same(list.filterByArea(0), {101, 205, 299, 301}, true);
        // The area matches the hundreds of the start number: 205 and 299 belong to area 2, 101 and
        // 301 do not. Area 0 above keeps all entries.
        const ACStartResultlist area2 = list.filterByArea(2);
        same(area2, {205, 299}, false);
        QCOMPARE(area2.schedule.keys(), QList<int>({250}));
        QCOMPARE(startsOf(list), QList<int>({101, 205, 299, 301}));

        QStringList clubs, federations;
        list.getVereine(clubs);
        // Clubs come back sorted, without duplicates and with the empty name kept. The federations
        // below leave the empty one out and list "BY" and "by" separately.
        QCOMPARE(clubs, QStringList({"", "RV Alpha", "RV Beta"}));
        list.getVerbaende(federations);
        QCOMPARE(federations, QStringList({"BW", "BY", "by"}));
    }

    // Each letter is one start, and a run is an unbroken stretch of the same letter. AABBAB has
    // two runs each of A and B and counts as mixed. ABABACDEF has three runs of A but two of B and
    // does not, while a third run of B in ABABABCDEF tips the result.
    void mixedCategories_data()
    {
        QTest::addColumn<QString>("order");
        QTest::addColumn<bool>("mixed");
        QTest::newRow("A A B B A B") << "AABBAB" << true;
        QTest::newRow("A A A B B B") << "AAABBB" << false;
        QTest::newRow("four runs of A") << "ABACADAEEFFGGHH" << true;
        QTest::newRow("two with three runs") << "ABABABCDEF" << true;
        QTest::newRow("one with three runs") << "ABABACDEF" << false;
        QTest::newRow("empty") << "" << false;
    }

    void mixedCategories()
    {
        QFETCH(QString, order);
        QTEST(listOfCategories(order).hasMixedCategories(), "mixed");
    }

    void sortByStartPosition()
    {
        ACStartResultlist list;
        // The negative number checks that the sort is numeric and signed: -3 comes before 101.
        list.entries << entry(205, 30, 7, 0) << entry(101, 60, 7, 0) << entry(-3, 30, 7, 0) << entry(150, 30, 7, 0);
        list.sortByStartPosition();
        QCOMPARE(startsOf(list), QList<int>({-3, 101, 150, 205}));
    }

    void ranking_data()
    {
        QTest::addColumn<QList<ACStartResult>>("input");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QList<int>>("ranks");
        // Entries 2 and 3 agree in points and execution, so both get rank 1 and rank 2 is skipped:
        // the next entry is third.
        QTest::newRow("ties share a rank") << QList<ACStartResult>{entry(1, 30, 4, 2000, 100), entry(2, 30, 4, 2100, 150),
                                                                   entry(3, 30, 4, 2100, 150), entry(4, 30, 4, 1900, 90)}
                                           << QList<int>{2, 3, 1, 4} << QList<int>{1, 1, 3, 4};
        QTest::newRow("lower execution first") << QList<ACStartResult>{entry(1, 30, 4, 2000, 120), entry(2, 30, 4, 2000, 100)}
                                               << QList<int>{2, 1} << QList<int>{1, 2};
        QTest::newRow("out of competition after the ranked")
            << QList<ACStartResult>{entry(1, 30, 4, 3000, 0, 0, true), entry(2, 30, 4, 2000), entry(3, 30, 4, 1000)}
            << QList<int>{2, 3, 1} << QList<int>{1, 2, 0};
        // The entry in state 3 leads with 2500 points, and as long as the leader is not in state 4
        // nobody gets a rank, not even the final entry behind it.
        QTest::newRow("first not final: no ranks")
            << QList<ACStartResult>{entry(1, 30, 3, 2500), entry(2, 30, 4, 2000)} << QList<int>{1, 2}
            << QList<int>{0, 0};
        // The categories stay in the order of their first appearance, 60 before 30, and ranks
        // start again at 1 within each.
        QTest::newRow("categories B, A keep their order")
            << QList<ACStartResult>{entry(1, 60, 4, 1000), entry(2, 30, 4, 2000), entry(3, 60, 4, 3000), entry(4, 30, 4, 2500)}
            << QList<int>{3, 1, 4, 2} << QList<int>{1, 2, 1, 2};
        // After the ranked entry come the unjudged ones by start number, 100 before 101, then
        // states 2, 5 and 6. State decides here and not points: 104 with -99999 stands before 105
        // with -99998.
        QTest::newRow("states without a result last")
            << QList<ACStartResult>{entry(101, 30, 7, 0), entry(102, 30, 4, 2000), entry(103, 30, 6, -99999),
                                    entry(104, 30, 2, -99999), entry(105, 30, 5, -99998), entry(100, 30, 7, 0)}
            << QList<int>{102, 100, 101, 104, 105, 103} << QList<int>{1, 0, 0, 0, 0, 0};
        QTest::newRow("judged but not final after unjudged")
            << QList<ACStartResult>{entry(1, 30, 1, -99999), entry(2, 30, 7, 0), entry(3, 30, 4, 1500)}
            << QList<int>{3, 2, 1} << QList<int>{1, 0, 0};
        QTest::newRow("same state without result by declared points")
            << QList<ACStartResult>{entry(1, 30, 6, -99999, 0, 3000), entry(2, 30, 6, -99999, 0, 4000)}
            << QList<int>{2, 1} << QList<int>{0, 0};
    }

    void ranking()
    {
        QFETCH(QList<ACStartResult>, input);
        ACStartResultlist list;
        list.entries = input;
        list.qualiPoints.insert(30, 5);
        list.jury << QStringLiteral("Obfrau");
        list.calcRanking();
        QTEST(startsOf(list), "starts");
        QTEST(ranksOf(list), "ranks");
        // Ranking may reorder entries and set ranks, but it has to leave the list's other data
        // alone.
        QCOMPARE(list.qualiPoints.value(30), 5);
        QCOMPARE(list.jury.size(), 1);
    }

    void rankedFirst()
    {
        ACStartResultlist list;
        list.entries << entry(101, 30, 7, 0) << entry(102, 60, 4, 2000) << entry(103, 30, 4, 1500)
                     << entry(104, 60, 6, -99999) << entry(105, 30, 7, 0);
        list.schedule.insert(101, StartSlot{5, QDateTime()});
        list.rankedFirst();
        // 102 and 103 are each first in their own category and move to the front. The rest keep
        // their order and rank 0, although they belong to different categories.
        QCOMPARE(startsOf(list), QList<int>({102, 103, 101, 104, 105}));
        QCOMPARE(ranksOf(list), QList<int>({1, 1, 0, 0, 0}));
        QCOMPARE(list.schedule.size(), 1);
    }

    void rankByFactor_data()
    {
        QTest::addColumn<bool>("withFactor");
        QTest::addColumn<QList<int>>("starts");
        QTest::addColumn<QList<int>>("ranks");
        // Ranks run across categories here. Entry 4 has the highest points, 3000, but is out of
        // competition, so it comes after the ranked entries with rank 0; entry 3 has no judgement
        // and is last.
        QTest::newRow("no factors") << false << QList<int>{2, 1, 5, 4, 3} << QList<int>{1, 2, 3, 0, 0};
        // The factor applies to category 30 only: entry 1 rises from 2000 to 3000 and passes entry
        // 2 with 2500, while entry 5 reaches 1500 and stays third.
        QTest::newRow("A times 1.5") << true << QList<int>{1, 2, 5, 4, 3} << QList<int>{1, 2, 3, 0, 0};
    }

    void rankByFactor()
    {
        QFETCH(bool, withFactor);
        ACStartResultlist list;
        list.entries << entry(1, 30, 4, 2000) << entry(2, 60, 4, 2500) << entry(3, 30, 7, 0)
                     << entry(4, 60, 4, 3000, 0, 0, true) << entry(5, 30, 4, 1000);
        if (withFactor)
            list.factors.insert(30, 1.5);
        list.rankByFactor();
        QTEST(startsOf(list), "starts");
        QTEST(ranksOf(list), "ranks");
    }
};

// Q_OBJECT is used in a source file here, so the generated moc code is included after the class,
// where the full definition is known.
TAVIX_TEST_MAIN_CORE(TstStartResultList)
#include "tst_startresultlist.moc"
