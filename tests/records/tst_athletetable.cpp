/*
 * Exercises how Athlete objects reach the sportler table of an SQLite file and come back from it:
 * creating and upgrading the table, inserting, updating, filtering and deleting. Every test slot
 * gets its databases from openNew, so slots share only the temporary directory and the file
 * counter. Results are checked twice where possible, by the rows read back and by the statement
 * text kept in sqlText or in the captured log. Failure cases use a database without the table,
 * where the statement itself must fail.
 */
#include "athlete.h"
#include "conversions.h"
#include "logcapture.h"
#include "quondb.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QTemporaryDir>

namespace {

// Adds only a public default constructor; opening, selecting and counting all come from QuonDB.
class AthleteDB : public QuonDB
{
public:
    AthleteDB() = default;
};

// Compared character for character with the text SQLite keeps, so blanks count: two stand before
// the type of Nachname and one inside VARCHAR (32) of Attributes. The literals join without a
// separator, which is why the first ends in a blank after Vorname.
const char *const createText =
    "CREATE TABLE sportler ( Verein INTEGER,ID INTEGER PRIMARY KEY,Jahrgang INTEGER,Lizense VARCHAR(12),Vorname "
    "VARCHAR(32),Nachname  VARCHAR(32),m_w CHAR,PLZ VARCHAR(10),Ort VARCHAR(32),Str VARCHAR(32),Tel "
    "VARCHAR(32),Email VARCHAR(64),Nation VARCHAR(4),Language VARCHAR(32),POC VARCHAR(32),EmergencyPhone "
    "VARCHAR(32),Attributes VARCHAR (32) )";

// Birth date, gender and id stay as the Athlete constructor leaves them; a test that needs them
// sets them afterwards.
Athlete make(const QString &vorname, const QString &nachname, int verein, int attributes)
{
    Athlete a;
    a.setVorname(vorname);
    a.setNachname(nachname);
    a.verein = verein;
    a.attributes = attributes;
    return a;
}

// Keeps the order of the list, so one comparison checks both which rows were found and how they
// were sorted.
QStringList names(const QuonDBList<Athlete> &list)
{
    QStringList out;
    for (const Athlete &a : list)
        out << a.nachname;
    return out;
}

} // namespace

class TstAthleteTable : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before use, so the first file is a1.ldb. Qt Test runs all slots on one object, so the
    // count goes on from slot to slot and two databases in one slot get different files.
    int m_files = 0;

    // A fresh database file with the table.
    bool openNew(AthleteDB &db, bool withTable = true)
    {
        if (!db.open(m_dir.filePath(QStringLiteral("a%1.ldb").arg(++m_files)), false))
            return false;
        // With withTable false the short circuit skips createTable and leaves a database without
        // sportler, for the upgrade and failure cases.
        return !withTable || Athlete::createTable(&db);
    }

private slots:
    void createTableText()
    {
        AthleteDB db;
        QVERIFY(openNew(db));
        QuonDBResult r;
        QVERIFY(db.select("SELECT sql FROM sqlite_master WHERE name = 'sportler';", r));
        // value(0) yields an empty entry when no row came back, so a missing table fails this
        // comparison instead of reading out of range.
        QCOMPARE(r.rows.value(0).value(0), QString::fromLatin1(createText));
        // A second call upgrades a complete table: nothing to do.
        ScriptedPrompter prompter;
        // Created after openNew, so the checks below concern the second createTable call and not
        // the first.
        LogCapture log;
        QVERIFY(Athlete::createTable(&db));
        QVERIFY(prompter.requests().isEmpty());
        QVERIFY(log.matching(QStringLiteral("ALTER")).isEmpty());
    }

    // Starts from a table of twelve columns that ends with Email. The upgrade has to append
    // Nation, Language, POC, EmergencyPhone and Attributes without losing the rows.
    void upgradeOfAnOldTable()
    {
        AthleteDB db;
        QVERIFY(openNew(db, false));
        QVERIFY(db.exec("CREATE TABLE sportler ( Verein INTEGER,ID INTEGER PRIMARY KEY,Jahrgang INTEGER,"
                        "Lizense VARCHAR(12),Vorname VARCHAR(32),Nachname VARCHAR(32),m_w CHAR,PLZ VARCHAR(10),"
                        "Ort VARCHAR(32),Str VARCHAR(32),Tel VARCHAR(32),Email VARCHAR(64));"));
        // The values are given by position, so each row needs exactly the twelve old columns. The
        // two Jahrgang values, 1990 and 0, are the bare year and the missing date checked further
        // down.
        QVERIFY(db.exec("INSERT INTO sportler VALUES (1, 1, 1990, '', 'Anna', 'Berg', 'w', '', '', '', '', '');"
                        "INSERT INTO sportler VALUES (1, 2, 0, '', 'Paul', 'Krause', 'm', '', '', '', '', '');"));
        {
            // The block ends this prompter before another is created at the end of the test, so
            // that one sees the requests of the second upgrade alone.
            ScriptedPrompter prompter;
            LogCapture log;
            QVERIFY(Athlete::createTable(&db));
            QCOMPARE(prompter.requests().size(), 1);
            QCOMPARE(prompter.requests().first().title, QStringLiteral("Sportler Daten"));
            QVERIFY(prompter.requests().first().text.startsWith(
                QStringLiteral("Das Datenfeld <b>Sportler</b> wurde verallgemeinert")));
            // count takes lines equal to the whole text, so the ALTER TABLE lines logged beside
            // them do not add to the three. Three announcements cover five new columns.
            QCOMPARE(log.lines().count(QStringLiteral("ALTER AdressDB")), 3);
            QVERIFY(log.contains(QStringLiteral("ALTER TABLE sportler ADD COLUMN Nation VARCHAR (4);")));
            QVERIFY(log.contains(QStringLiteral("ALTER TABLE sportler ADD COLUMN EmergencyPhone VARCHAR (32);")));
        }
        QuonDBResult columns;
        QVERIFY(db.describeTable(QStringLiteral("sportler"), columns));
        // 12 old columns and 5 new ones. Attributes must come last because insert writes its
        // values by position, without column names.
        QCOMPARE(columns.names.size(), 17);
        QCOMPARE(columns.names.last(), QStringLiteral("Attributes"));

        QuonDBList<Athlete> list;
        QVERIFY(Athlete::getAthletes(&db, list, nullptr, 0, 1));
        QCOMPARE(names(list), QStringList({QStringLiteral("Berg"), QStringLiteral("Krause")}));
        // The old rows never held an Attributes value; after the upgrade they must read as
        // Sportler.
        for (const Athlete &a : list)
            QCOMPARE(a.attributes, int(Athlete::Sportler));
        // A bare year reads as 1 January of that year, and 0 reads as no date.
        QCOMPARE(list.first().birthDate, QDate(1990, 1, 1));
        QVERIFY(!list.last().birthDate.isValid());

        // The next opening finds nothing to do.
        ScriptedPrompter prompter;
        QVERIFY(Athlete::upgradeTable(&db));
        QVERIFY(prompter.requests().isEmpty());
    }

    void storeAndReload()
    {
        AthleteDB db;
        QVERIFY(openNew(db));
        // The quotes in the surname and the & and ; further down are characters that the statement
        // text must replace. Two attribute flags are combined to show that both survive the round
        // trip.
        Athlete a = make(QStringLiteral("Anna"), QStringLiteral("Berg \"B\""), 3, Athlete::Sportler | Athlete::Verantwortlich);
        a.birthDate = QDate(1990, 5, 17);
        a.gender = 2;
        a.lizense = QStringLiteral("10012345678");
        a.setNation(QStringLiteral("GER"));
        a.setFax(QStringLiteral("0561 2"));
        a.setEmail(QStringLiteral("a&b@example.org"));
        a.setPOC(QStringLiteral("Paul; Krause"));
        a.id = 44; // insert always lets the database choose
        const int id = a.insert(&db);
        QVERIFY(id > 0);
        QCOMPARE(a.id, id);
        // The id is NULL although 44 was set. Inner double quotes turn into single ones, since
        // they would otherwise end the literal; & becomes + and ; becomes a comma. Gender 2 is
        // written as w, the two flags as AR, and the fax number appears nowhere.
        QCOMPARE(a.sqlText,
                 QStringLiteral("INSERT OR REPLACE INTO sportler VALUES ( 3, NULL, %1, \"10012345678\", \"Anna\", "
                                "\"Berg 'B'\", \"w\", \"\", \"\", \"\", \"\", \"a+b@example.org\", \"GER\", \"\", "
                                "\"Paul, Krause\", \"\", \"AR\" );")
                     .arg(dateToTime(QDate(1990, 5, 17))));

        Athlete back;
        // Reads into a new object, so nothing compared below can be left over from the one that
        // was stored.
        QVERIFY(Athlete::getAthlete(&db, back, id));
        QCOMPARE(back.id, id);
        QCOMPARE(back.nachname, QStringLiteral("Berg 'B'"));
        QCOMPARE(back.birthDate, QDate(1990, 5, 17));
        QCOMPARE(back.gender, 2);
        QCOMPARE(back.attributes, a.attributes);
        QCOMPARE(back.lizense, a.lizense);
        QVERIFY(back.fax.isEmpty()); // no column for it

        back.setOrt(QStringLiteral("Kassel"));
        QVERIFY(back.update(&db));
        // The count stays at 1 because the update replaces the row of the same id instead of
        // adding another.
        QCOMPARE(db.count(QStringLiteral("sportler")), 1);
        Athlete again;
        QVERIFY(Athlete::getAthlete(&db, again, id));
        QCOMPARE(again.ort, QStringLiteral("Kassel"));

        // A bare year and no date in Jahrgang.
        QVERIFY(db.exec(QStringLiteral("UPDATE sportler SET Jahrgang = 1990 WHERE ID = %1;").arg(id)));
        QVERIFY(Athlete::getAthlete(&db, again, id));
        QCOMPARE(again.birthDate, QDate(1990, 1, 1));
        QVERIFY(db.exec(QStringLiteral("UPDATE sportler SET Jahrgang = 0 WHERE ID = %1;").arg(id)));
        QVERIFY(Athlete::getAthlete(&db, again, id));
        // The object held 1 January 1990 from the previous read, so the 0 must actively overwrite
        // a valid date.
        QVERIFY(!again.birthDate.isValid());
    }

    void refusedOperations()
    {
        AthleteDB db;
        QVERIFY(openNew(db));
        Athlete a = make(QStringLiteral("Anna"), QStringLiteral("Berg"), 1, 1);
        LogCapture log;
        // The athlete was never inserted and has no id. The update is refused before a statement
        // is built: status is 9, sqlText stays empty and nothing is logged.
        QVERIFY(!a.update(&db));
        QCOMPARE(a.status, 9);
        QVERIFY(a.sqlText.isEmpty());
        QVERIFY(!Athlete::remove(&db, 0));
        QVERIFY(log.lines().isEmpty());
        QCOMPARE(db.count(QStringLiteral("sportler")), 0);

        AthleteDB bare;
        QVERIFY(openNew(bare, false));
        // Here the statement is built and fails in the database for want of the table. insert
        // returns -1, puts -1 into the id as well, and the failure is logged.
        QCOMPARE(a.insert(&bare), -1);
        QCOMPARE(a.id, -1);
        QVERIFY(!log.matching(QStringLiteral("SQL FAILED")).isEmpty());
    }

    void removeOneAndAll()
    {
        AthleteDB db;
        QVERIFY(openNew(db));
        Athlete a = make(QStringLiteral("Anna"), QStringLiteral("Berg"), 1, 1);
        Athlete b = make(QStringLiteral("Paul"), QStringLiteral("Krause"), 1, 1);
        const int idA = a.insert(&db);
        QVERIFY(b.insert(&db) > 0);
        QVERIFY(Athlete::remove(&db, idA));
        QVERIFY(Athlete::remove(&db, 999)); // no such row: still a success
        QCOMPARE(db.count(QStringLiteral("sportler")), 1);
        // The object still carries the id of its deleted row; insert does not mind and stores it
        // as a new row. removeAll then has two rows to delete.
        QVERIFY(a.insert(&db) > 0);
        QVERIFY(Athlete::removeAll(&db));
        QCOMPARE(db.count(QStringLiteral("sportler")), 0);

        AthleteDB bare;
        QVERIFY(openNew(bare, false));
        // An empty table is a success, a missing one is not.
        QVERIFY(!Athlete::removeAll(&bare));
    }

    void queries()
    {
        AthleteDB db;
        QVERIFY(openNew(db));
        // The three athletes are inserted as Zeller, O'Brien, Krause, an order that none of the
        // sorted results below repeats.
        Athlete a = make(QStringLiteral("Anna"), QStringLiteral("Zeller"), 2, Athlete::Sportler);
        a.birthDate = QDate(2001, 1, 1);
        a.gender = 2;
        Athlete b = make(QStringLiteral("Sean"), QStringLiteral("O'Brien"), 1, Athlete::Sportler | Athlete::Kommissaer);
        b.birthDate = QDate(1980, 1, 1);
        b.gender = 1;
        Athlete c = make(QStringLiteral("Paul"), QStringLiteral("Krause"), 3, Athlete::Verantwortlich);
        c.birthDate = QDate(1990, 1, 1);
        c.gender = 1;
        // Goes through pointers so that insert works on a, b and c themselves; a list of values
        // would hold copies.
        for (Athlete *x : {&a, &b, &c})
            QVERIFY(x->insert(&db) > 0);

        QuonDBList<Athlete> list;
        QVERIFY(Athlete::getAthletes(&db, list, nullptr, 0, 1));
        // Sort 1 goes by surname, sort 2 by verein (1, 2, 3) and sort 3 by birth date (1980, 1990,
        // 2001).
        QCOMPARE(names(list), QStringList({"Krause", "O'Brien", "Zeller"}));
        QVERIFY(Athlete::getAthletes(&db, list, nullptr, 0, 2));
        QCOMPARE(names(list), QStringList({"O'Brien", "Zeller", "Krause"}));
        QVERIFY(Athlete::getAthletes(&db, list, nullptr, 0, 3));
        QCOMPARE(names(list), QStringList({"O'Brien", "Krause", "Zeller"}));
        // Krause carries only Verantwortlich and drops out. In the next query O'Brien is found
        // although he has a second flag, so the filter asks for one flag among several.
        QVERIFY(Athlete::getAthletes(&db, list, nullptr, Athlete::Sportler, 1));
        QCOMPARE(names(list), QStringList({"O'Brien", "Zeller"}));
        QVERIFY(Athlete::getAthletes(&db, list, nullptr, Athlete::Kommissaer, 0));
        QCOMPARE(names(list), QStringList({"O'Brien"}));

        // Fields left at their defaults do not restrict the query, and those that are set must all
        // match: gender 1 finds two athletes, verein 3 on top leaves Krause.
        Athlete filter;
        filter.gender = 1;
        QVERIFY(Athlete::getAthletes(&db, list, &filter, 0, 1));
        QCOMPARE(names(list), QStringList({"Krause", "O'Brien"}));
        filter.verein = 3;
        QVERIFY(Athlete::getAthletes(&db, list, &filter, 0, 1));
        QCOMPARE(names(list), QStringList({"Krause"}));

        // Filter names are literals of the statement, whatever they hold.
        Athlete byName;
        byName.nachname = QStringLiteral("O'Brien");
        byName.vorname = QStringLiteral("Sean");
        LogCapture log;
        QVERIFY(Athlete::getAthletes(&db, list, &byName, 0, 0));
        QCOMPARE(names(list), QStringList({"O'Brien"}));
        QVERIFY(log.lines().first().startsWith(QStringLiteral("getAthletes SELECT * FROM sportler WHERE")));
        // Tried with double and then with single quotes. If the text left its literal, the OR part
        // would be true for each of the three rows; an empty list shows that it was compared as a
        // name.
        byName.nachname = QStringLiteral("x\" OR \"1\"=\"1");
        QVERIFY(Athlete::getAthletes(&db, list, &byName, 0, 0));
        QVERIFY(list.isEmpty());
        byName.nachname = QStringLiteral("x' OR '1'='1");
        QVERIFY(Athlete::getAthletes(&db, list, &byName, 0, 0));
        QVERIFY(list.isEmpty());
        QCOMPARE(db.count(QStringLiteral("sportler")), 3);

        // A failed query leaves the list empty.
        AthleteDB bare;
        QVERIFY(openNew(bare, false));
        // The list was empty after the last query. Adding an element first makes the check below
        // show that the failed call clears it.
        list << a;
        QVERIFY(!Athlete::getAthletes(&bare, list, nullptr, 0, 0));
        QVERIFY(list.isEmpty());
    }

    // Covers one, several and no matching rows, and what happens to the output object in the
    // failing cases.
    void getAthleteNeedsExactlyOneRow()
    {
        AthleteDB db;
        QVERIFY(openNew(db));
        Athlete a = make(QStringLiteral("Anna"), QStringLiteral("Berg"), 1, 1);
        const int id = a.insert(&db);
        Athlete out;
        QVERIFY(Athlete::getAthlete(&db, out, 0)); // no condition: the only row
        QCOMPARE(out.id, id);
        Athlete b = make(QStringLiteral("Paul"), QStringLiteral("Krause"), 1, 1);
        QVERIFY(b.insert(&db) > 0);
        // The marker values must still be there after both failures, two rows for id 0 and no row
        // for id 999.
        Athlete untouched = make(QStringLiteral("Keep"), QStringLiteral("Me"), 9, 0);
        QVERIFY(!Athlete::getAthlete(&db, untouched, 0));
        QCOMPARE(untouched.nachname, QStringLiteral("Me"));
        QVERIFY(!Athlete::getAthlete(&db, untouched, 999));
        QCOMPARE(untouched.verein, 9);
    }
};

// The moc file is included after it because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same unit.
TAVIX_TEST_MAIN_CORE(TstAthleteTable)
#include "tst_athletetable.moc"
