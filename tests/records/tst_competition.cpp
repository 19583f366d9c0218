/*
 * Tests when two competitions count as the same or as similar, the statement text, and the way
 * through the wettkampf table and back. Qt Test calls init and cleanup around every test function
 * and every data row, so each one starts with an empty table in a new directory and ids begin at
 * 1. The functions therefore do not depend on each other. Most of them build their records with
 * the helper competition and pass the shared m_db to the static methods of Competition.
 */
#include "competition.h"
#include "conversions.h"
#include "quondb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "textroutines.h"

#include <QFileInfo>
#include <QTemporaryDir>

namespace {

// Sets the expected number in the constructor, so it is in place before init calls open.
class TestDB : public QuonDB
{
public:
    TestDB() { m_expectedMagic = 940829; }
};

// Leaves the ID at its default, so the result counts as a record that was never stored.
Competition competition(const QDate &date, const QString &place, const QString &organiser, const QString &name)
{
    Competition c;
    c.Datum = date;
    c.Ort = place;
    c.Veranstalter = organiser;
    c.Name = name;
    return c;
}

const QDate Day(2026, 3, 14);
// 18 characters; the name with " x" added keeps 19 of its 20 three-letter groups.
const QString Name18 = QStringLiteral("abcdefghijklmnopqr");

} // namespace

class TestCompetition : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void validity_data();
    void validity();
    void sameAndSimilar_data();
    void sameAndSimilar();
    void insertText();
    void storeAndRead();
    void filters();
    void getCompetition();
    void removals();
    void findSameInList();

private:
    // Held by pointer so that init can make a new directory and database for each run instead of
    // sharing one over the whole class.
    QTemporaryDir *m_dir = nullptr;
    TestDB *m_db = nullptr;
};

void TestCompetition::init()
{
    m_dir = new QTemporaryDir;
    m_db = new TestDB;
    // The file name can be the same each time because the directory is new.
    QVERIFY(m_db->open(m_dir->filePath(QStringLiteral("adressen.db")), false));
    QVERIFY(Competition::createTable(*m_db));
    // Upgrading a table that was just created must succeed as well.
    QVERIFY(Competition::upgradeTable(*m_db));
}

void TestCompetition::cleanup()
{
    // The database goes first: its file lies in the directory, and on Windows an open file would
    // keep the directory from being removed.
    delete m_db;
    delete m_dir;
    m_db = nullptr;
    m_dir = nullptr;
}

void TestCompetition::validity_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("valid");
    QTest::newRow("complete") << Day << "Erfurt" << "Pokal" << true;
    QTest::newRow("no place") << Day << "" << "Pokal" << false;
    QTest::newRow("no name") << Day << "Erfurt" << "" << false;
    QTest::newRow("no date") << QDate() << "Erfurt" << "Pokal" << false;
}

void TestCompetition::validity()
{
    QFETCH(QDate, date);
    QFETCH(QString, place);
    QFETCH(QString, name);
    QFETCH(bool, valid);
    // The organiser is empty in all rows, also in the valid one, so it is not required. Date,
    // place and name are.
    Competition c = competition(date, place, QString(), name);
    QCOMPARE(c.isValid(), valid);
    c.ID = 4;
    c.status = 9;
    c.sql = QStringLiteral("x");
    // Empties the data but leaves status and sql, so the outcome of the last operation can still
    // be read.
    c.clear();
    QVERIFY(!c.Datum.isValid() && c.Ort.isEmpty() && c.Name.isEmpty() && c.ID == 0);
    QCOMPARE(c.status, 9);
    QCOMPARE(c.sql, QStringLiteral("x"));
    // The shared default object must still be blank, without a date and with ID 0.
    QVERIFY(!Competition::defaultCompetition.Datum.isValid());
    QCOMPARE(Competition::defaultCompetition.ID, 0);
}

// Dates up to two days apart, earlier or later, still allow similarity; three days rule it out. A
// missing date on one side does not rule it out but prevents sameness.
void TestCompetition::sameAndSimilar_data()
{
    QTest::addColumn<QDate>("otherDate");
    QTest::addColumn<QString>("otherName");
    QTest::addColumn<bool>("same");
    QTest::addColumn<bool>("similar");
    QTest::newRow("identical") << Day << Name18 << true << true;
    QTest::newRow("one day later") << Day.addDays(1) << Name18 << false << true;
    QTest::newRow("two days earlier") << Day.addDays(-2) << Name18 << false << true;
    QTest::newRow("three days later") << Day.addDays(3) << Name18 << false << false;
    QTest::newRow("three days earlier") << Day.addDays(-3) << Name18 << false << false;
    QTest::newRow("other has no date") << QDate() << Name18 << false << true;
    QTest::newRow("95 percent") << Day << QString(Name18 + " x") << false << true;
    QTest::newRow("other name") << Day << "Landesmeisterschaft" << false << false;
}

void TestCompetition::sameAndSimilar()
{
    QFETCH(QDate, otherDate);
    QFETCH(QString, otherName);
    QFETCH(bool, same);
    QFETCH(bool, similar);
    // Measures the names alone first: 19 of 20 groups give 95 percent. This pins the value behind
    // the data row of that name, which must still count as similar.
    double percent = 0;
    ::isSimilar(Name18, Name18 + " x", 0, 3, Qt::CaseInsensitive, &percent);
    QCOMPARE(percent, 95.0);

    const Competition c = competition(Day, "Erfurt", "RSV Erfurt", Name18);
    const Competition other = competition(otherDate, "Erfurt", "RSV Erfurt", otherName);
    QCOMPARE(c.isSame(other), same);
    QCOMPARE(c.isSimilar(other), similar);

    // Without any date and with equal texts: same and similar.
    const Competition a = competition(QDate(), "Erfurt", "", "Pokal");
    const Competition b = competition(QDate(), "Erfurt", "", "Pokal");
    QVERIFY(a.isSame(b) && a.isSimilar(b));
}

void TestCompetition::insertText()
{
    Competition c = competition(QDate(), "Bad \"Neu\" Stadt", "RV 1900 & Co", "Pokal; Finale");
    c.ID = 12;
    c.insert(*m_db);
    // A new record says NULL for its id; no date says NULL too.
    c.ID = 0;
    // The double quotes inside the place become single ones so that they do not end the literal, &
    // becomes + and ; becomes a comma.
    QCOMPARE(c.sqlInsertUpdate(), QStringLiteral("INSERT OR REPLACE INTO wettkampf VALUES ( NULL, NULL, "
                                                 "\"Bad 'Neu' Stadt\", \"RV 1900 + Co\", \"Pokal, Finale\" );"));
    c.Datum = QDate(2026, 3, 14);
    c.ID = 3;
    // The date is stored as seconds since 1970 at noon UTC: 14 March 2026 is day 20526, so 20526 *
    // 86400 + 43200 = 1773489600. Noon leaves twelve hours either way before the day would change.
    QCOMPARE(c.sqlInsertUpdate(),
             QStringLiteral("INSERT OR REPLACE INTO wettkampf VALUES ( 3, %1, \"Bad 'Neu' Stadt\", \"RV 1900 + Co\", "
                            "\"Pokal, Finale\" );")
                 .arg(QDate(1970, 1, 1).daysTo(c.Datum) * 86400 + 43200));
}

void TestCompetition::storeAndRead()
{
    Competition c = competition(Day, "Erfurt", "RSV", "Pokal");
    const int id = c.insert(*m_db);
    QVERIFY(id > 0);
    QCOMPARE(c.ID, id);
    Competition noDate = competition(QDate(), "Gera", "", "Cup");
    QVERIFY(noDate.insert(*m_db) > 0);
    QVERIFY(m_db->exec("INSERT INTO wettkampf VALUES ( 50, 2010, \"Jena\", \"\", \"Alt\" );"));

    QuonDBList<Competition> list;
    // A leftover element; the size of 3 below, not 4, shows that the list is replaced and not
    // extended.
    list << Competition();
    QVERIFY(Competition::getCompetitions(*m_db, list, nullptr));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).Datum, Day);
    QCOMPARE(list.at(0).Veranstalter, QStringLiteral("RSV"));
    QVERIFY(!list.at(1).Datum.isValid());
    QCOMPARE(list.at(2).ID, 50);
    QVERIFY(!list.at(2).Datum.isValid()); // 2010 is no stored date

    c.Name = QStringLiteral("Pokal 2");
    QVERIFY(c.update(*m_db));
    // Reads into an object that held another competition, so the new name must come from the row.
    QVERIFY(Competition::getCompetition(*m_db, noDate, id));
    QCOMPARE(noDate.Name, QStringLiteral("Pokal 2"));
    QCOMPARE(m_db->count(QStringLiteral("wettkampf")), 3);

    Competition fresh = competition(Day, "Suhl", "", "Neu");
    // Never stored, so there is no id to update: refused with status 9, and no row is added.
    QVERIFY(!fresh.update(*m_db));
    QCOMPARE(fresh.status, 9);
    QCOMPARE(m_db->count(QStringLiteral("wettkampf")), 3);

    // Everything from here on runs against a closed database and must fail without leaving old
    // results in the list.
    m_db->close();
    QCOMPARE(fresh.insert(*m_db), -1);
    // Refused, it has no row and so no id.
    QCOMPARE(fresh.ID, 0);
    QVERIFY(!Competition::getCompetitions(*m_db, list, nullptr));
    QVERIFY(list.isEmpty());
}

void TestCompetition::filters()
{
    Competition a = competition(Day, "Erfurt", "RSV", "Pokal");
    Competition b = competition(Day, "Erfurt", "RSV", "Name");
    Competition c = competition(Day, "O'Neill Town", "RSV", "Pokal");
    a.insert(*m_db);
    b.insert(*m_db);
    c.insert(*m_db);

    // Returns the ids in the order delivered, so the comparisons below check the sequence along
    // with the selection.
    auto select = [this](const Competition &filter) {
        QuonDBList<Competition> list;
        Competition::getCompetitions(*m_db, list, &filter);
        QList<int> ids;
        for (const Competition &x : list)
            ids << x.ID;
        return ids;
    };
    Competition f;
    f.ID = a.ID;
    f.Name = QStringLiteral("Pokal");
    QCOMPARE(select(f), QList<int>{a.ID});
    f.ID = b.ID;
    // The competition with this ID is called Name, not Pokal; both conditions must hold, so
    // nothing is found.
    QCOMPARE(select(f), QList<int>{});
    f = Competition();
    f.Ort = QStringLiteral("Erfurt");
    QCOMPARE(select(f), (QList<int>{a.ID, b.ID}));
    f.Veranstalter = QStringLiteral("RSV");
    f.Name = QStringLiteral("Pokal");
    // The third competition has the same organiser and name but another place, so all three texts
    // are needed to single out the first.
    QCOMPARE(select(f), QList<int>{a.ID});
    // Filter texts are values, whatever they contain.
    f = Competition();
    f.Ort = QStringLiteral("O'Neill Town");
    QCOMPARE(select(f), QList<int>{c.ID});
    f = Competition();
    f.Name = QStringLiteral("Name");
    // Name is also a column. Read as such, the condition would be true for all three rows instead
    // of one.
    QCOMPARE(select(f), QList<int>{b.ID});
    f.Name = QStringLiteral("x' OR '1'='1");
    QCOMPARE(select(f), QList<int>{});
}

void TestCompetition::getCompetition()
{
    Competition stored = competition(Day, "Erfurt", "RSV", "Pokal");
    const int id = stored.insert(*m_db);
    // The texts serve as markers: a failed read, with id 0 or an unknown id, must leave the object
    // as it was.
    Competition out = competition(QDate(), "keep", "keep", "keep");
    QVERIFY(!Competition::getCompetition(*m_db, out, 0));
    QVERIFY(!Competition::getCompetition(*m_db, out, id + 1));
    QCOMPARE(out.Ort, QStringLiteral("keep"));
    QVERIFY(Competition::getCompetition(*m_db, out, id));
    QCOMPARE(out.ID, id);
    QCOMPARE(out.Datum, Day);
    QCOMPARE(out.Ort, QStringLiteral("Erfurt"));
}

void TestCompetition::removals()
{
    // Fifty rows with 400 characters each make about 20000 bytes, enough to show in the file size
    // once they are gone.
    for (int i = 0; i < 50; ++i) {
        Competition c = competition(Day.addDays(i), "Erfurt", QString(400, QLatin1Char('v')), "Pokal");
        c.insert(*m_db);
    }
    QVERIFY(!Competition::remove(*m_db, 0));
    QVERIFY(Competition::remove(*m_db, 4711));
    QVERIFY(Competition::remove(*m_db, 1));
    QCOMPARE(m_db->count(QStringLiteral("wettkampf")), 49);
    // Called before both measurements, so the two sizes are taken under the same conditions.
    m_db->checkpoint();
    const qint64 before = QFileInfo(m_db->fileName()).size();
    QVERIFY(Competition::removeAll(*m_db));
    m_db->checkpoint();
    QCOMPARE(m_db->count(QStringLiteral("wettkampf")), 0);
    // SQLite by default keeps the pages of deleted rows in the file. A smaller file means that
    // removeAll gives the space back too.
    QVERIFY(QFileInfo(m_db->fileName()).size() < before);

    QVERIFY(m_db->exec("DROP TABLE wettkampf;"));
    QVERIFY(!Competition::removeAll(*m_db));
    // SQLite refuses BEGIN inside an open transaction, so this succeeds only if the failed
    // removeAll has ended its own.
    QVERIFY(m_db->exec("BEGIN TRANSACTION t; COMMIT TRANSACTION t;")); // no transaction left open
}

void TestCompetition::findSameInList()
{
    // Has to exist before findSame is called, because it receives the message that is checked
    // below.
    ScriptedPrompter prompter;
    Competition a = competition(Day, "Erfurt", "RSV", "Pokal");
    Competition b = competition(Day, "Gera", "RSV", "Cup");
    a.insert(*m_db);
    b.insert(*m_db);
    QuonDBList<Competition> list;
    QVERIFY(Competition::getCompetitions(*m_db, list, nullptr));
    const Competition again = competition(Day, "Gera", "RSV", "Cup");
    Competition *found = list.findSame(again, true);
    QVERIFY(found);
    // The searched object has no ID of its own, so this one must come from the list element.
    QCOMPARE(found->ID, b.ID);
    QCOMPARE(prompter.texts(), QStringList{"Wettbewerb 'Cup' existiert bereits!\n"});
    // An element must not be reported as a duplicate of itself, although all its fields are equal.
    QCOMPARE(list.findSame(list.at(1), true), nullptr); // itself
}

TAVIX_TEST_MAIN_CORE(TestCompetition)
#include "tst_competition.moc"
