#include "acteamdata.h"
#include "logcapture.h"
#include "quondb.h"
#include "testenv.h"

#include <QTemporaryDir>

namespace {

class TeamDB : public QuonDB
{
public:
    TeamDB() = default;
};

const char *const createText =
    "CREATE TABLE Teams ( ID INTEGER PRIMARY KEY,s0 INTEGER,s1 INTEGER,s2 INTEGER,s3 INTEGER,s4 INTEGER,s5 "
    "INTEGER,Diszi CHAR,Name VARCHAR(32),UCIName  VARCHAR(4),BestDatum INTEGER,BestOrt VARCHAR(32),Best "
    "INTEGER,m_w CHAR,ak CHAR,r1 INTEGER,r2 INTEGER,Email VARCHAR(32) )";

ACTeamData team(int diszi, const QList<int> &athletes, const QList<int> &substitutes = {})
{
    ACTeamData t;
    t.Diszi = diszi;
    t.ak = 3;
    t.setName(QStringLiteral("Team"));
    t.athletes = athletes;
    t.substitutes = substitutes;
    return t;
}

} // namespace

Q_DECLARE_METATYPE(ACTeamData)

class TstTeam : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    bool openNew(TeamDB &db, bool withTable = true)
    {
        if (!db.open(m_dir.filePath(QStringLiteral("t%1.ldb").arg(++m_files)), false))
            return false;
        return !withTable || ACTeamData::createTable(&db);
    }

private slots:
    void validation_data()
    {
        QTest::addColumn<int>("diszi");
        QTest::addColumn<QList<int>>("athletes");
        QTest::addColumn<QList<int>>("substitutes");
        QTest::addColumn<int>("flags");
        QTest::newRow("pair 5,7") << 2 << QList<int>{5, 7} << QList<int>{} << 0;
        QTest::newRow("pair 5,0,7: gap") << 2 << QList<int>{5, 0, 7} << QList<int>{} << 0x01;
        QTest::newRow("pair 5,7,0: trailing zero") << 2 << QList<int>{5, 7, 0} << QList<int>{} << 0;
        QTest::newRow("pair 5 alone") << 2 << QList<int>{5} << QList<int>{} << 0x01;
        QTest::newRow("pair 5,7,9") << 2 << QList<int>{5, 7, 9} << QList<int>{} << 0x01;
        QTest::newRow("pair with a substitute") << 2 << QList<int>{5, 7} << QList<int>{9} << 0x10;
        QTest::newRow("repeated athlete") << 2 << QList<int>{5, 5} << QList<int>{} << 0x01;
        QTest::newRow("four, one substitute") << 4 << QList<int>{1, 2, 3, 4} << QList<int>{5} << 0;
        QTest::newRow("four, two substitutes") << 4 << QList<int>{1, 2, 3, 4} << QList<int>{5, 6} << 0x10;
        QTest::newRow("six, two substitutes") << 6 << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{7, 8} << 0;
        QTest::newRow("substitute also athlete") << 4 << QList<int>{1, 2, 3, 4} << QList<int>{4} << 0x10;
        QTest::newRow("repeated substitute") << 6 << QList<int>{1, 2, 3, 4, 5, 6} << QList<int>{7, 7} << 0x10;
        QTest::newRow("single") << 1 << QList<int>{5} << QList<int>{} << 0;
    }
    void validation()
    {
        QFETCH(int, diszi);
        QFETCH(QList<int>, athletes);
        QFETCH(QList<int>, substitutes);
        QFETCH(int, flags);
        ACTeamData t = team(diszi, athletes, substitutes);
        QCOMPARE(t.validate(), flags == 0);
        QCOMPARE(t.flags, flags);
    }

    void clearedTeamAndCounts()
    {
        ACTeamData t = team(4, {1, 2});
        t.status = 9;
        t.clear();
        QVERIFY(!t.validate());
        QCOMPARE(t.flags, 0x0F);
        QCOMPARE(t.status, 9);
        const int expected[][3] = {{0, 1, 0}, {1, 1, 0}, {2, 2, 0}, {3, 1, 0}, {4, 4, 1},
                                   {5, 4, 1}, {6, 6, 2}, {7, 6, 2}, {8, 1, 0}, {-1, 1, 0}};
        for (const auto &e : expected) {
            t.Diszi = e[0];
            QCOMPARE(t.athleteCount(), e[1]);
            QCOMPARE(t.maxAthletes(), e[1]);
            QCOMPARE(t.maxSubstitutes(), e[2]);
        }
    }

    void membership()
    {
        ACTeamData t;
        t.addSubstitute(7);
        t.addAthlete(5);
        t.addAthlete(7); // moves 7 from the substitutes
        QCOMPARE(t.athletes, (QList<int>{5, 7}));
        QVERIFY(t.substitutes.isEmpty());
        t.addAthlete(0);
        t.addAthlete(5);
        QCOMPARE(t.athletes, (QList<int>{5, 7}));
        t.makeSubstitute(5);
        QCOMPARE(t.athletes, QList<int>{7});
        QCOMPARE(t.substitutes, QList<int>{5});
        t.addSubstitute(7); // already a member
        t.addSubstitute(0);
        QCOMPARE(t.substitutes, QList<int>{5});
        QVERIFY(t.contains(5) && t.contains(7) && !t.contains(9));
        t.addAthletes({9, 5});
        QCOMPARE(t.athletes, (QList<int>{7, 9, 5}));
        QVERIFY(t.substitutes.isEmpty());
    }

    void comparisons_data()
    {
        QTest::addColumn<ACTeamData>("a");
        QTest::addColumn<ACTeamData>("b");
        QTest::addColumn<bool>("same");
        QTest::addColumn<bool>("similar");
        QTest::newRow("three of four shared")
            << team(4, {1, 2, 3, 4}) << team(4, {1, 2, 3, 9}) << false << true;
        QTest::newRow("with a substitute all needed")
            << team(4, {1, 2, 3, 4}, {8}) << team(4, {1, 2, 3, 9}) << false << false;
        QTest::newRow("substitute swapped")
            << team(4, {1, 2, 3}, {4}) << team(4, {1, 2, 4}, {3}) << true << true;
        QTest::newRow("six with substitutes found")
            << team(6, {1, 2, 3, 4, 5, 6}, {7}) << team(6, {1, 2, 3, 4, 5, 7}, {6}) << true << true;
        QTest::newRow("empty teams") << team(4, {}) << team(4, {}) << true << false;
        QTest::newRow("other discipline") << team(4, {1, 2, 3, 4}) << team(5, {1, 2, 3, 4}) << false << false;
        QTest::newRow("pairs one shared") << team(2, {1, 2}) << team(2, {1, 3}) << false << false;
    }
    void comparisons()
    {
        QFETCH(ACTeamData, a);
        QFETCH(ACTeamData, b);
        QFETCH(bool, same);
        QFETCH(bool, similar);
        QCOMPARE(a.isSame(b), same);
        QCOMPARE(b.isSame(a), same);
        QCOMPARE(a.isSimilar(b), similar);
    }

    void equality()
    {
        ACTeamData a = team(2, {5, 7});
        ACTeamData b = team(2, {5, 7, 0});
        QVERIFY(a == b);
        b.athletes = {5, 0, 7};
        LogCapture log;
        QVERIFY(a != b);
        QCOMPARE(log.matching(QStringLiteral("TeamDataBase==")).size(), 2); // athletes, substitutes
        b = a;
        b.ID = 4;
        log.clear();
        QVERIFY(a != b);
        QCOMPARE(log.matching(QStringLiteral("TeamDataBase==")).size(), 8); // ID and every later item
        b = a;
        b.status = 9;
        b.flags = 3;
        QVERIFY(a == b);
        b.Best = 1;
        QVERIFY(a != b);
        QVERIFY(a.hasAthletes(team(2, {7, 5})));
        QVERIFY(!a.hasAthletes(team(2, {7, 5, 0})));
    }

    void statementAndTable()
    {
        TeamDB db;
        QVERIFY(openNew(db));
        QuonDBResult r;
        QVERIFY(db.select("SELECT sql FROM sqlite_master WHERE name = 'Teams';", r));
        QCOMPARE(r.rows.value(0).value(0), QString::fromLatin1(createText));

        ACTeamData t = team(6, {1, 2, 3, 4, 5, 6, 7}, {8, 9, 10});
        t.setName(QStringLiteral("RSV \"Sechs\""));
        t.UCIName = QStringLiteral("RSV");
        t.BestDatum = QDate(2020, 1, 2);
        t.BestOrt = QStringLiteral("Musterstadt");
        t.Best = 65535;
        t.m_w = 2;
        t.Email = QStringLiteral("team@example.org");
        QCOMPARE(t.sqlInsertUpdate(),
                 QStringLiteral(
                     "INSERT OR REPLACE INTO Teams VALUES ( NULL, 1, 2, 3, 4, 5, 6, 6, \"RSV 'Sechs'\", "
                     "\"RSV\", 1577966400, \"Musterstadt\", 65535, \"w\", \"3\", 8, 9, "
                     "\"team@example.org\" );"));
        t.ID = 12; // insert ignores it
        QCOMPARE(t.insert(&db), 1);
        ACTeamData read;
        QVERIFY(ACTeamData::getTeam(&db, read, 1));
        QCOMPARE(read.athletes, (QList<int>{1, 2, 3, 4, 5, 6})); // seven stored as six
        QCOMPARE(read.substitutes, (QList<int>{8, 9}));
        QCOMPARE(read.Name, QStringLiteral("RSV 'Sechs'"));
        QCOMPARE(read.BestDatum, QDate(2020, 1, 2));
        QCOMPARE(read.Best, quint16(65535));
        QCOMPARE(read.m_w, 2);
        QCOMPARE(read.ak, 3);
        QCOMPARE(read.Email, QStringLiteral("team@example.org"));

        ACTeamData none = team(2, {5, 0, 7});
        none.m_w = 0;
        none.ak = 0;
        QVERIFY(none.sqlInsertUpdate().contains(QStringLiteral(", \"?\", \"0\", 0, 0, ")));
        QCOMPARE(none.insert(&db), 2);
        QVERIFY(ACTeamData::getTeam(&db, read, 2));
        QCOMPARE(read.athletes, (QList<int>{5, 7}));
        QCOMPARE(read.m_w, 0);
        QCOMPARE(read.ak, 0);
        QVERIFY(!read.BestDatum.isValid());

        ACTeamData third = team(2, {17, 5});
        QCOMPARE(third.insert(&db), 3);
        QuonDBList<ACTeamData> list;
        ACTeamData filter;
        filter.athletes = {0, 17};
        QVERIFY(ACTeamData::getTeams(&db, list, &filter));
        QVERIFY(list.isEmpty()); // 17 stands first, not second
        filter.athletes = {17};
        QVERIFY(ACTeamData::getTeams(&db, list, &filter));
        QCOMPARE(list.size(), 1);
        QVERIFY(ACTeamData::getTeamsOfDiszi(&db, list, 2));
        QCOMPARE(list.size(), 2);
        QVERIFY(ACTeamData::getTeamsOfDiszi(&db, list, 0));
        QCOMPARE(list.size(), 3);

        read = third;
        QVERIFY(!ACTeamData::getTeam(&db, read, -1));
        QCOMPARE(read.ID, 0);
        QVERIFY(read.athletes.isEmpty());
        ACTeamData fresh;
        QVERIFY(!fresh.update(&db));
        QCOMPARE(fresh.status, 9);
        third.Best = 900;
        QVERIFY(third.update(&db));
        QVERIFY(!ACTeamData::remove(&db, 0));
        QVERIFY(ACTeamData::remove(&db, 3));
        QCOMPARE(db.count(QStringLiteral("Teams")), 2);
        QVERIFY(ACTeamData::removeAll(&db));
        QCOMPARE(db.count(QStringLiteral("Teams")), 0);
    }

    void upgrades()
    {
        TeamDB db;
        QVERIFY(openNew(db, false));
        QVERIFY(!ACTeamData::upgradeTable(&db));
        QVERIFY(
            db.exec("CREATE TABLE Teams ( ID INTEGER PRIMARY KEY,s0 INTEGER,s1 INTEGER,s2 INTEGER,s3 INTEGER,"
                    "s4 INTEGER,s5 INTEGER,Diszi CHAR,Name VARCHAR(32),UCIName VARCHAR(4),BestDatum INTEGER,"
                    "BestOrt VARCHAR(32),Best INTEGER );"));
        QVERIFY(db.exec("INSERT INTO Teams VALUES ( 1, 3, 4, 0, 0, 0, 0, 2, \"Alt\", \"\", 0, \"\", 0 );"));
        LogCapture log;
        QVERIFY(ACTeamData::createTable(&db));
        QCOMPARE(log.countStartingWith(QStringLiteral("ALTE MELDELISTE update TEAMS")), 2);
        QuonDBResult r;
        QVERIFY(db.describeTable(QStringLiteral("Teams"), r));
        QCOMPARE(r.names.mid(13), (QStringList{"m_w", "ak", "r1", "r2", "Email"}));
        ACTeamData read;
        QVERIFY(ACTeamData::getTeam(&db, read, 1));
        QCOMPARE(read.athletes, (QList<int>{3, 4}));
        QVERIFY(read.substitutes.isEmpty());

        // Email present, m_w missing: the four columns are added.
        TeamDB other;
        QVERIFY(openNew(other, false));
        QVERIFY(other.exec(
            "CREATE TABLE Teams ( ID INTEGER PRIMARY KEY,s0 INTEGER,s1 INTEGER,s2 INTEGER,s3 INTEGER,"
            "s4 INTEGER,s5 INTEGER,Diszi CHAR,Name VARCHAR(32),UCIName VARCHAR(4),BestDatum INTEGER,"
            "BestOrt VARCHAR(32),Best INTEGER,Email VARCHAR(32) );"));
        QVERIFY(ACTeamData::upgradeTable(&other));
        QVERIFY(other.describeTable(QStringLiteral("Teams"), r));
        QCOMPARE(r.names.mid(13), (QStringList{"Email", "m_w", "ak", "r1", "r2"}));
        log.clear();
        QVERIFY(ACTeamData::upgradeTable(&other));
        QVERIFY(log.matching(QStringLiteral("ALTE")).isEmpty());
    }
};

TAVIX_TEST_MAIN(TstTeam)
#include "tst_team.moc"
