/*
 * Checks how a registration moves between its three forms: the fixed-size Starter_t row, the
 * ACCompetitorData record with its embedded team, and the SQLite tables starter and Teams. The
 * first slots work in memory on conversion, setters, comparison and merging; the later ones go
 * through real database files for the table layout, the SQL text and the filtered queries. Most
 * records come from registration(), and a database test gets a new file from openNew(), so no slot
 * relies on rows left by an earlier one. Within a slot the order does matter, because records,
 * filters and result lists are reused from step to step.
 */
#include "accompetitordata.h"
#include "conversions.h"
#include "logcapture.h"
#include "quondb.h"
#include "testenv.h"

#include <QTemporaryDir>

#include <cstring>

namespace {

class StarterDB : public QuonDB
{
public:
    StarterDB() = default;
};

// Read as a signed 32-bit number, this checksum is 2702826381 - 4294967296 = -1592140915, which is
// the form the row and the SQL text carry.
const QStringList example = {"1001a", "1104n", "1181a", "1301n"}; // checksum A119DB8D

// Zeroing the whole struct makes the text fields empty strings and the numbers 0, so a test sets
// just the fields it cares about.
Starter_t zeroRow()
{
    Starter_t row;
    std::memset(&row, 0, sizeof row);
    return row;
}

// Positions in the two lists become slot numbers, so {5, 0, 9} leaves a gap in slot 1. Both the
// record ID and team.ID stay 0, meaning not yet stored and without a team row.
ACCompetitorData registration(const QString &name, int club, const QList<int> &athletes,
                              const QStringList &codes = example)
{
    ACCompetitorData r;
    r.setName(name);
    r.clubID = club;
    for (int i = 0; i < athletes.size(); ++i)
        r.setAthlete(i, athletes.at(i));
    for (int i = 0; i < codes.size(); ++i)
        r.setFigure(i, codes.at(i));
    r.setGender(1);
    r.setAgeClass(3);
    // Points are kept in hundredths, so 12.5 is stored as 1250.
    r.setGiven(12.5);
    return r;
}

// Keeps the order of the list, so a comparison checks the sorting of a query as well as its
// selection.
QList<int> idsOf(const QuonDBList<ACCompetitorData> &list)
{
    QList<int> ids;
    for (const ACCompetitorData &r : list)
        ids << r.ID;
    return ids;
}

} // namespace

class TstRegistration : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Qt Test runs the slots on one object, so this counter has to live here: it gives each opened
    // database its own file name, s1.ldb, s2.ldb and so on.
    int m_files = 0;

    // Pass withTables = false to get a file without the starter table, for tests that build an old
    // layout by hand or need the table to be absent.
    bool openNew(StarterDB &db, bool withTables = true)
    {
        if (!db.open(m_dir.filePath(QStringLiteral("s%1.ldb").arg(++m_files)), false))
            return false;
        return !withTables || ACCompetitorData::createTable(&db);
    }

private slots:
    // --- the fixed row ---------------------------------------------------------------------------

    void rowFromAndToTeam()
    {
        // Slot s1 stays 0 and s0 and s2 hold the same athlete. The team list drops both the gap
        // and the repeat, so 7, 0, 7, 9, 11 becomes {7, 9, 11}.
        Starter_t row = zeroRow();
        row.s0 = 7;
        row.s2 = 7;
        row.s3 = 9;
        row.s4 = 11;
        std::strcpy(row.WbName, "  Paar   Eins ");
        std::strcpy(row.PbOrt, "Musterstadt");
        row.PbDatum = int32_t(dateToTime(QDate(2025, 3, 1)));
        // The largest 16-bit value shows that the score is carried unsigned; a signed 16-bit step
        // on the way would turn it into -1.
        row.Bestleistung = 65535;
        row.m_w = 2;
        row.AK = 4;
        row.Diszi = 2;
        ACTeamData team;
        // ID and Email are filled beforehand to prove that fromStarter() replaces the old contents
        // of the team instead of adding to them.
        team.ID = 4;
        team.Email = QStringLiteral("x");
        team.fromStarter(row);
        QCOMPARE(team.athletes, (QList<int>{7, 9, 11}));
        QCOMPARE(team.Name, QStringLiteral("Paar Eins"));
        QCOMPARE(team.BestDatum, QDate(2025, 3, 1));
        QCOMPARE(team.BestOrt, QStringLiteral("Musterstadt"));
        QCOMPARE(team.Best, quint16(65535));
        QCOMPARE(team.m_w, 2);
        QCOMPARE(team.ak, 4);
        QCOMPARE(team.ID, 0);
        QVERIFY(team.Email.isEmpty());

        // The row still holds 7, 9 and 11 in s2 to s4. Writing a shorter team must zero these
        // slots, or athletes of the previous team would stay registered.
        team.athletes = {3, 5};
        team.BestDatum = QDate();
        // 70 characters are cut to 63, which leaves room for the terminating zero.
        team.setName(QString(70, QLatin1Char('x')));
        row.teamID = 8;
        row.fromTeam(team);
        QCOMPARE(row.s0, 3);
        QCOMPARE(row.s1, 5);
        QCOMPARE(row.s2 + row.s3 + row.s4 + row.s5, 0);
        QCOMPARE(row.PbDatum, 0);
        QCOMPARE(int(std::strlen(row.WbName)), 63);
        QCOMPARE(row.teamID, 8); // left to the caller
        QCOMPARE(row.Diszi, 2);
    }

    void rowNormalisation()
    {
        Starter_t row = zeroRow();
        // Without a terminator strlen() would run past the field, so the length is measured after
        // normalize() has put one in the last byte.
        std::memset(row.WbName, 'a', sizeof row.WbName); // no terminator
        row.WbName[0] = '"';
        // Each of these characters has a replacement of the same length: & becomes +, ; becomes a
        // comma, and a backslash becomes a slash.
        std::strcpy(row.PbOrt, "A & B; \\C");
        // Eight bytes fill the code field with no terminator; normalize() gives up the last one,
        // so 1104nXYZ becomes 1104nXY.
        std::memcpy(row.u0, "1104nXYZ", 8);
        row.normalize();
        QCOMPARE(int(std::strlen(row.WbName)), 63);
        QCOMPARE(row.WbName[0], '\'');
        QCOMPARE(QByteArray(row.PbOrt), QByteArray("A + B, /C"));
        QCOMPARE(QByteArray(row.u0), QByteArray("1104nXY"));
        QCOMPARE(row.code(29), row.u29);
        // A row has 30 codes, numbered 0 to 29, and an index beyond them yields a null pointer
        // that callers have to check.
        QVERIFY(!row.code(30));
        // Pins the size of the fixed row, so a field that is added or widened shows up here.
        QCOMPARE(int(sizeof(Starter_t)), 416);
    }

    // --- the registration record -----------------------------------------------------------------

    void newRecordAndSetters()
    {
        ACCompetitorData r;
        QCOMPARE(r.getDisci(), 0);
        QVERIFY(r.hasNoFigures());
        QVERIFY(r.WbName.isEmpty());
        QCOMPARE(r.getAthleteId(0), 0);

        // The record replaces double quotes by apostrophes because its SQL text puts names between
        // double quotes. The team keeps the name as typed.
        r.setName(QStringLiteral("Paar \"Eins\""));
        QCOMPARE(r.WbName, QStringLiteral("Paar 'Eins'"));
        QCOMPARE(r.team.Name, QStringLiteral("Paar \"Eins\""));
        // Once the team has an ID it stands for a stored row, and renaming the registration no
        // longer renames the team.
        r.team.ID = 3;
        r.setName(QStringLiteral("Anders"));
        QCOMPARE(r.team.Name, QStringLiteral("Paar \"Eins\""));

        // Setting slot 3 of an empty list pads the slots before it with 0. Valid slots are 0 to 5,
        // so 6 and -1 are refused.
        QVERIFY(r.setAthlete(3, 17));
        QCOMPARE(r.team.athletes, (QList<int>{0, 0, 0, 17}));
        QVERIFY(!r.setAthlete(6, 17));
        QVERIFY(!r.setAthlete(-1, 17));

        // The first digit of a code gives the discipline: 1104n sets 1, in the record and in its
        // team alike.
        QVERIFY(r.setFigure(0, QStringLiteral("1104n")));
        QCOMPARE(r.getDisci(), 1);
        QCOMPARE(r.team.Diszi, 1);
        // A change of discipline would make the entered codes invalid. With false it is refused
        // while codes exist; with true it goes through and the codes are dropped.
        QVERIFY(!r.setDisci(2, false));
        QCOMPARE(r.team.Diszi, 1);
        QCOMPARE(r.getFigure(0), QStringLiteral("1104n"));
        QVERIFY(r.setDisci(2, true));
        QCOMPARE(r.team.Diszi, 2);
        QVERIFY(r.hasNoFigures());
        QVERIFY(!r.setFigure(30, QStringLiteral("1104n")));

        r.setGiven(12.5);
        QCOMPARE(r.given, 1250);
        // 0.125 is 12.5 hundredths and gives 12, while 0.135 gives 14: a half goes to the even
        // neighbour, not always up.
        r.setGiven(0.125);
        QCOMPARE(r.given, 12);
        r.setGiven(0.135);
        QCOMPARE(r.given, 14);
        // clear() resets the data of the record and its team but leaves sqlText alone.
        r.sqlText = QStringLiteral("kept");
        r.clear();
        QCOMPARE(r.sqlText, QStringLiteral("kept"));
        QVERIFY(r.team.athletes.isEmpty());
        QCOMPARE(r.team.ID, 0);
    }

    void recordAndRow()
    {
        // The negative club number must survive the trip through the row with its sign, since a
        // query treats such registrations differently from those of a single club.
        ACCompetitorData r = registration(QStringLiteral("Paar"), -4, {5, 9});
        r.ID = 11;
        r.startNumber = 23;
        r.team.ID = 5;
        r.team.setName(QStringLiteral("Team Name"));
        const Starter_t row = r.toStarter();
        QCOMPARE(QByteArray(row.WbName), QByteArray("Team Name")); // the team's name wins
        // One bit pattern is checked in both readings, because the row field is signed while the
        // checksum of the figures is unsigned.
        QCOMPARE(quint32(row.Prufsumme), 0xA119DB8Du);
        QCOMPARE(row.Prufsumme, -1592140915);
        QCOMPARE(row.teamID, 5);
        QCOMPARE(row.aufgestellt, quint16(1250));
        QCOMPARE(QByteArray(row.u3), QByteArray("1301n"));
        QCOMPARE(row.startNumber, 23);
        QCOMPARE(row.Verein, -4);

        // row -> record -> row keeps ids, club, codes, points, start number
        const ACCompetitorData back(row);
        QCOMPARE(back.ID, 11);
        QCOMPARE(back.clubID, -4);
        QCOMPARE(back.team.ID, 5);
        QCOMPARE(back.given, 1250);
        QCOMPARE(back.startNumber, 23);
        QCOMPARE(back.getFigure(2), QStringLiteral("1181a"));
        QCOMPARE(back.team.athletes, (QList<int>{5, 9}));
        const Starter_t again = back.toStarter();
        QCOMPARE(again.Prufsumme, row.Prufsumme);
        QCOMPARE(QByteArray(again.u0), QByteArray("1001a"));

        QVERIFY(back.isSameStarter(row));
        Starter_t other = row;
        other.startNumber = 24;
        QVERIFY(!back.isSameStarter(other));
        other = row;
        // A checksum of 0 in the row counts as unknown and is not compared. Another value that
        // differs, such as 1, makes it a different registration.
        other.Prufsumme = 0;
        QVERIFY(back.isSameStarter(other));
        other.Prufsumme = 1;
        QVERIFY(!back.isSameStarter(other));
        other = row;
        other.ID = 12;
        QVERIFY(!back.isSameStarter(other));

        ACCompetitorData copy = back;
        QVERIFY(copy == back);
        QVERIFY(copy.isSame(back));
        // One changed code separates the three comparisons: operator== and isSame() notice it,
        // isSimilar() does not.
        copy.setFigure(3, QStringLiteral("1302n"));
        QVERIFY(copy != back);
        QVERIFY(!copy.isSame(back));
        QVERIFY(copy.isSimilar(back));
    }

    void mergeReports()
    {
        // The two records differ in the first and last code, the name, the club, the best score
        // and the other reported fields, while codes 2 to 4 agree and must not appear in the
        // report.
        ACCompetitorData own = registration(QStringLiteral("Eins"), 1, {});
        own.team.Best = 1000;
        own.setPbOrt(QStringLiteral("Hier"));
        own.team.BestDatum = QDate(2024, 1, 2);
        own.setFigure(29, QStringLiteral("1002a"));
        ACCompetitorData other =
            registration(QStringLiteral("Zwei"), 2, {}, {"1201a", "1104n", "1181a", "1301n"});
        other.setFigure(29, QStringLiteral("1003a"));
        other.team.Best = 1100;
        other.setPbOrt(QStringLiteral("Dort"));
        other.team.BestDatum = QDate(2024, 2, 3);
        other.setGender(2);
        other.setAgeClass(5);
        other.setGiven(13.0);
        const ACCompetitorData before = own;

        QString report = QStringLiteral(">");
        // With false, conflicting values are reported and left as they are. The return value tells
        // whether the record changed, so it is false here although the report is long. Text is
        // appended to what the string already holds, hence the leading >.
        QVERIFY(!own.merge(other, false, &report));
        // Scores are printed from hundredths with a decimal comma, 1000 as 10,00, and codes are
        // numbered from 1, so index 29 shows as Figure[30]. The differing clubs get no line.
        QCOMPARE(report, QStringLiteral("><b>Name:</b>  Eins --> Zwei<br>\n"
                                        "<b>PbBest:</b>  10,00--> 11,00<br>\n"
                                        "<b>PbPlace:</b>  Hier --> Dort<br>\n"
                                        "<b>PbDate:</b>  02.01.2024 --> 03.02.2024<br>\n"
                                        "<b>Gender:</b> 1 --> 2 <br>\n"
                                        "<b>AgeClass:</b> 3 --> 5 <br>\n"
                                        "<b>Given:</b>  12,50--> 13,00<br>\n"
                                        "<b>Figure[1]:</b>1001a --> 1201a<br>\n"
                                        "<b>Figure[30]:</b>1002a --> 1003a<br>\n"));
        QVERIFY(own == before);

        // athletes and substitutes are always added
        other.team.athletes = {4};
        other.team.substitutes = {6};
        // The same conflicts as before, yet the result is true, because the added athlete and
        // substitute count as a change.
        QVERIFY(own.merge(other, false, nullptr));
        QCOMPARE(own.team.athletes, QList<int>{4});
        QCOMPARE(own.team.substitutes, QList<int>{6});

        // empty values of the other never clear own ones; empty own ones are filled
        ACCompetitorData empty;
        ACCompetitorData kept = before;
        QVERIFY(!kept.merge(empty, true, nullptr));
        QVERIFY(kept == before);
        ACCompetitorData blank;
        // Filling an empty field is not a conflict, so it happens without permission to overwrite.
        QVERIFY(blank.merge(other, false, nullptr));
        QCOMPARE(blank.WbName, QStringLiteral("Zwei"));
        QCOMPARE(blank.getFigure(29), QStringLiteral("1003a"));
        QCOMPARE(blank.given, 1300);

        QVERIFY(own.merge(other, true, nullptr));
        QCOMPARE(own.getFigure(0), QStringLiteral("1201a"));
        QCOMPARE(own.team.BestOrt, QStringLiteral("Dort"));
        QCOMPARE(own.clubID, 1); // never taken over
    }

    // --- the table "starter" ---------------------------------------------------------------------

    void tables()
    {
        StarterDB db;
        QVERIFY(openNew(db));
        QuonDBResult r;
        // SQLite keeps the text of the CREATE statement, so the comparison covers column order,
        // types and even the spacing.
        QVERIFY(db.select("SELECT sql FROM sqlite_master WHERE name = 'starter';", r));
        QString expected =
            QStringLiteral("CREATE TABLE starter ( ID INTEGER PRIMARY KEY,Verein INTEGER,WbName "
                           "VARCHAR(32),s0 INTEGER,s1 INTEGER,"
                           "s2 INTEGER,s3 INTEGER,s4 INTEGER,s5 INTEGER,Prufsumme INTEGER,PbDatum "
                           "INTEGER,PbOrt VARCHAR(32),m_w "
                           "CHAR,Diszi CHAR,AK CHAR,Bestleistung INTEGER,aufgestellt INTEGER,");
        for (int i = 0; i < 30; ++i)
            expected += QStringLiteral("u%1 CHAR(8),").arg(i);
        expected += QStringLiteral("teamID INTEGER )");
        QCOMPARE(r.rows.value(0).value(0), expected);
        QVERIFY(db.hasTable(QStringLiteral("Teams")));
        LogCapture log;
        QVERIFY(ACCompetitorData::createTable(&db)); // both exist: only the columns are checked
        // This prefix catches both the heading ALTE MELDELISTE and the ALTER TABLE statements, so
        // an up-to-date table must log neither.
        QVERIFY(log.matching(QStringLiteral("ALTE")).isEmpty());

        StarterDB old;
        QVERIFY(openNew(old, false));
        QString oldTable =
            QStringLiteral("CREATE TABLE starter ( ID INTEGER PRIMARY KEY,Verein INTEGER,WbName "
                           "VARCHAR(32),s0 INTEGER,s1 INTEGER,s2 INTEGER,s3 INTEGER,s4 INTEGER,s5 "
                           "INTEGER,Prufsumme INTEGER,PbDatum INTEGER,PbOrt VARCHAR(32),m_w CHAR,"
                           "Diszi CHAR,AK CHAR,Bestleistung INTEGER,aufgestellt INTEGER");
        // The old layout ends at u27: 17 fixed columns plus 28 codes make 45, which is why the
        // added columns are read from position 45 below.
        for (int i = 0; i < 28; ++i)
            oldTable += QStringLiteral(",u%1 CHAR(8)").arg(i);
        QVERIFY(old.exec(oldTable + QStringLiteral(" );")));
        QVERIFY(ACTeamData::createTable(&old));
        log.clear();
        QVERIFY(ACCompetitorData::createTable(&old));
        const QStringList lines = log.lines();
        const int a = lines.indexOf(QStringLiteral("ALTE MELDELISTE"));
        QVERIFY(a >= 0);
        // The order of these statements matters. Rows are inserted with VALUES and no column
        // names, so u28, u29 and teamID must end up in the same places as in a new table.
        QCOMPARE(lines.mid(a + 1, 3), (QStringList{"ALTER TABLE starter ADD COLUMN u28 CHAR(8);",
                                                   "ALTER TABLE starter ADD COLUMN u29 CHAR(8);",
                                                   "ALTER TABLE starter ADD COLUMN teamID INTEGER;"}));
        QVERIFY(old.describeTable(QStringLiteral("starter"), r));
        QCOMPARE(r.names.mid(45), (QStringList{"u28", "u29", "teamID"}));

        StarterDB none;
        QVERIFY(openNew(none, false));
        QVERIFY(!ACCompetitorData::upgradeTable(&none));
    }

    void storeStatement()
    {
        // The unset ID is written as NULL, which lets SQLite assign the next number. The gap in
        // the athletes stays in its slot as 0, and gender 1 is stored as the letter m.
        ACCompetitorData r = registration(QStringLiteral("Paar"), 3, {5, 0, 9});
        const QString sql = r.sqlInsertUpdate();
        QVERIFY(sql.startsWith(
            QStringLiteral("INSERT OR REPLACE INTO starter VALUES ( NULL, 3, \"Paar\", 5, 0, 9, 0, "
                           "0, 0, -1592140915, 0, \"\", \"m\", \"1\", \"3\", 0, 1250, \"1001a\", ")));
        QVERIFY(sql.endsWith(QStringLiteral(", \"\",  0  ); ")));
        // With a team ID the text holds a second statement that copies the best score, its date
        // and place into the team's row. The date is stored as seconds, here noon UTC of 2 January
        // 2024.
        r.team.ID = 4;
        r.team.Best = 9850;
        r.team.BestDatum = QDate(2024, 1, 2);
        r.setPbOrt(QStringLiteral("Ort"));
        QVERIFY(
            r.sqlInsertUpdate().endsWith(QStringLiteral(",  4  ); UPDATE Teams SET BestDatum = 1704196800, "
                                                        "BestOrt = 'Ort', Best = 9850 WHERE ID = 4;")));
    }

    void storeAndQuery()
    {
        StarterDB db;
        QVERIFY(openNew(db));
        ACTeamData team;
        team.Diszi = 1;
        team.addAthletes({5, 9});
        team.setName(QStringLiteral("Das Team"));
        QCOMPARE(team.insert(&db), 1);

        // The four records are chosen so that each filter below separates them: a has a gap
        // between its athletes, b has them reversed and no single club, c has a third athlete and
        // another discipline, d has one athlete.
        ACCompetitorData a = registration(QStringLiteral("A \"Eins\""), 3, {5, 0, 9});
        ACCompetitorData b = registration(QStringLiteral("B"), -1, {9, 5});
        b.team.ID = 1;
        b.team.Best = 9850;
        b.setPbOrt(QStringLiteral("Hier"));
        ACCompetitorData c = registration(QStringLiteral("C"), 4, {7, 9, 5}, {"2101a"});
        ACCompetitorData d = registration(QStringLiteral("D"), 3, {5});
        d.team.ID = 77; // a team row that does not exist
        // insert() ignores an ID set beforehand: the row gets number 1, not 40.
        a.ID = 40;
        QCOMPARE(a.insert(&db), 1);
        QCOMPARE(b.insert(&db), 2);
        QCOMPARE(c.insert(&db), 3);
        QCOMPARE(d.insert(&db), 4);
        QCOMPARE(ACCompetitorData::getStarterIds(&db), (QList<int>{1, 2, 3, 4}));

        ACTeamData storedTeam;
        QVERIFY(ACTeamData::getTeam(&db, storedTeam, 1));
        QCOMPARE(storedTeam.Best, quint16(9850)); // the registration wrote its team's best score

        QuonDBList<ACCompetitorData> list;
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list));
        QCOMPARE(idsOf(list), (QList<int>{1, 2, 3, 4}));
        QCOMPARE(list.at(0).WbName, QStringLiteral("A 'Eins'"));
        QCOMPARE(list.at(0).team.athletes, (QList<int>{5, 9}));
        QCOMPARE(list.at(0).figures.checksum(), 0xA119DB8Du);
        QCOMPARE(list.at(1).team.Name, QStringLiteral("Das Team"));
        QCOMPARE(list.at(1).team.Best, quint16(9850));
        QCOMPARE(list.at(1).team.BestOrt, QStringLiteral("Hier"));
        QCOMPARE(list.at(2).getDisci(), 2);
        QCOMPARE(list.at(3).team.ID, 0); // missing team row
        QVERIFY(list.at(3).team.Name.isEmpty());
        QCOMPARE(list.at(3).team.Best, quint16(0));
        // The list still holds the previous result; a query replaces it, so four ids come back and
        // not eight.
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, nullptr, 6));
        QCOMPARE(idsOf(list), (QList<int>{4, 3, 2, 1}));

        // an athlete set, in either order, and no team with a third athlete
        ACCompetitorData filter;
        filter.team.athletes = {9, 5};
        LogCapture log;
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QCOMPARE(idsOf(list), (QList<int>{1, 2}));
        QCOMPARE(log.matching(QStringLiteral("ACCompetitorData::getACCompetitors team filter:")).size(), 1);
        // a club: its registrations and those of no single club
        filter.clear();
        filter.clubID = 3;
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QCOMPARE(idsOf(list), (QList<int>{1, 2, 4}));
        // one athlete: registrations led by it
        filter.clear();
        // Registration 2 holds athlete 5 in its second slot and 3 in its third, so neither is led
        // by it.
        filter.team.athletes = {5};
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QCOMPARE(idsOf(list), (QList<int>{1, 4}));
        // the checksum, stored negative, finds the same rows; a name is text
        filter.clear();
        for (int i = 0; i < example.size(); ++i)
            filter.setFigure(i, example.at(i));
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QCOMPARE(idsOf(list), (QList<int>{1, 2, 4}));
        filter.clear();
        filter.setName(QStringLiteral("A \"Eins\""));
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QCOMPARE(idsOf(list), QList<int>{1});
        // declared points set: no age-class condition
        filter.clear();
        // All four rows have age class 3, so 5 finds nothing until the declared points are set and
        // switch the condition off.
        filter.setAgeClass(5);
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QVERIFY(list.isEmpty());
        filter.setGiven(1);
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QCOMPARE(list.size(), 4);
        // an id is the only condition
        filter.clear();
        filter.ID = 3;
        // No row has club 99, so finding row 3 proves that the club is ignored once an ID is
        // given.
        filter.clubID = 99;
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QCOMPARE(idsOf(list), QList<int>{3});
        filter.clear();
        filter.team.ID = 1;
        QVERIFY(ACCompetitorData::getACCompetitors(&db, list, &filter));
        QCOMPARE(idsOf(list), QList<int>{2});

        // Without an ID there is no row to update, so the call fails and sets the status.
        ACCompetitorData fresh;
        QVERIFY(!fresh.update(&db));
        QCOMPARE(fresh.status, 9);
        // The list holds registration 2 from the last query. Its row is replaced under the same
        // ID, so the count stays at 4.
        ACCompetitorData changed = list.first();
        changed.setName(QStringLiteral("B neu"));
        QVERIFY(changed.update(&db));
        QCOMPARE(db.count(QStringLiteral("starter")), 4);
        // Reading registrations needs the Teams table too. When the query fails, the list is
        // emptied and does not keep the earlier row.
        QVERIFY(db.exec("DROP TABLE Teams;"));
        QVERIFY(!ACCompetitorData::getACCompetitors(&db, list));
        QVERIFY(list.isEmpty());
    }

    void codesAreQuoted()
    {
        // A malformed code read from a row cannot end its literal.
        StarterDB db;
        QVERIFY(openNew(db));
        ACCompetitorData r = registration(QStringLiteral("X"), 1, {1});
        QVERIFY(!r.sqlInsertUpdate().contains(QStringLiteral("\"\"1")));
        Starter_t row = r.toStarter();
        // Seven bytes are six characters and the terminator, which also cuts off what the row held
        // there before.
        std::memcpy(row.u1, "1\",\"9\"", 7);
        const ACCompetitorData fromRow(row);
        QCOMPARE(fromRow.getFigure(1), QString()); // not a code: the place stays empty
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its generated moc code has to be included
// here, after the declaration.
TAVIX_TEST_MAIN(TstRegistration)
#include "tst_registration.moc"
