/*
 * Runs the checks of Wertungsbogen against small SQLite rule books and a registration database,
 * both created in a temporary directory. initTestCase fills the shared databases once; after that
 * each test builds its own zeroed Starter_t, wraps it in a sheet for a chosen edition and calls
 * one check or testAll. A check is judged by its return value, its message text, its bits in
 * errorFlags and testedFlags, the fields it writes back into the row and the signals it sends.
 * Check n uses bit 1 << n and messages that begin with its two-digit number, so check 2 means bit
 * 4 and "02: ".
 */
#include "addressdb.h"
#include "logcapture.h"
#include "quonprops.h"
#include "reglementdb.h"
#include "starter_t.h"
#include "testenv.h"
#include "wertungsbogen.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>

#include <sqlite3.h>
#include <unistd.h>

namespace {

// Ages in the tests are differences of years, not completed years: an athlete born on 1 July 2025
// is expected with "Alter=1" on this day, a month before the first birthday. Moving the year
// shifts every athlete's age and so the expected age classes.
const QDate competitionDay(2026, 6, 1);

// A rule book of the given edition. Discipline 2: two-wheel exercises 2101a
// to 2112a (2101a worth 1.5, the others 1.0) and 2101b, the final exercise
// 2250a, one-wheel exercises 2301a to 2316a and 2301b; follow-up rules,
// stand spins (at most 2: group 2301 and 2302a), single exercises (at most
// 1: 2303a) and the age classes of the quota example. bare: only the
// descriptor and the exercises.
QString ruleBookSql(int edition, bool bare)
{
    // The edition becomes the year of the version text, so 2010 gives '2010-01-01'. 1001a is here
    // so that a code of another discipline exists in the book and can still be refused for
    // discipline 2.
    QString sql = QStringLiteral(
                      "CREATE TABLE Descriptor ( magic INTEGER, version VARCHAR(128), rdPasswd VARCHAR(16), "
                      "wrPasswd VARCHAR(16) );"
                      "INSERT INTO Descriptor VALUES ( 640925, '%1-01-01', '', '' );"
                      "CREATE TABLE uebungen ( Nr VARCHAR(8), Text VARCHAR(128), Ziffer REAL );"
                      "INSERT INTO uebungen VALUES ( '2101a', 'Paar 1', 1.5 ), ( '2101b', 'Paar 1b', 1.0 ),"
                      "  ( '2250a', 'Schluss', 2.0 ), ( '2301b', 'Einrad 1b', 1.0 ), ( '1001a', 'Einer', 1.0 );")
                      .arg(edition);
    // 2101a is inserted above with its own value of 1.5, so this loop starts at 2102; together
    // they give twelve two-wheel groups.
    for (int n = 2102; n <= 2112; ++n)
        sql += QStringLiteral("INSERT INTO uebungen VALUES ( '%1a', 'Paar', 1.0 );").arg(n);
    // Sixteen one-wheel codes leave room to exceed the limit of 12 with codes that are all known
    // to the book.
    for (int n = 2301; n <= 2316; ++n)
        sql += QStringLiteral("INSERT INTO uebungen VALUES ( '%1a', 'Einrad', 1.0 );").arg(n);
    // Without the rule tables the queries of the later checks fail, which is how the tests reach
    // the "Reglement-Database Fehler" messages.
    if (bare)
        return sql;
    // 2105a has two rules on purpose: 2106 meets both, 2107 only the first. The two-digit rows
    // carry the limits, 2 in '22' and 1 in '21', as the messages in groupLimits_data show. Class 5
    // also has two rows: ages 15 to 18 without a quota, and ages 11 to 14 with a quota of one
    // athlete. The Elite row has discipline '0' and is still expected to apply to discipline 2.
    sql += QStringLiteral(
        "CREATE TABLE Folgeuebungen ( Nr VARCHAR(8), n1 INTEGER, n2 INTEGER, n3 INTEGER, n4 INTEGER,"
        "  n5 INTEGER, n6 INTEGER );"
        "INSERT INTO Folgeuebungen VALUES ( '2105a', 2106, 2107, NULL, NULL, NULL, NULL ),"
        "  ( '2105a', 2106, NULL, NULL, NULL, NULL, NULL ), ( '2108a', 2109, NULL, NULL, NULL, NULL, NULL );"
        "CREATE TABLE Standdrehungen ( Nr VARCHAR(8), Text VARCHAR(64) );"
        "INSERT INTO Standdrehungen VALUES ( '22', 'zwei' ), ( '2301', 'Gruppe' ), ( '2302a', 'Code' );"
        "CREATE TABLE einzeln ( Nr VARCHAR(8), Text VARCHAR(64) );"
        "INSERT INTO einzeln VALUES ( '21', 'eine' ), ( '2303a', 'Code' );"
        "CREATE TABLE Altersklassen ( Ak CHAR(1), vonAlter INTEGER, bisAlter INTEGER, diszi CHAR(1),"
        "  anzahl INTEGER, nameM VARCHAR(32), nameW VARCHAR(32) );"
        "INSERT INTO Altersklassen VALUES ( '3', 11, 12, '2', 0, 'Schüler', 'Schülerinnen' ),"
        "  ( '5', 15, 18, '2', 0, 'Junioren', 'Juniorinnen' ),"
        "  ( '5', 11, 14, '2', 1, 'Junioren Quote', 'Juniorinnen Quote' ),"
        "  ( '7', 19, 70, '0', 0, 'Elite', 'Elite Frauen' );");
    return sql;
}

// Runs the whole script in one sqlite3_exec call, which stops at the first failing statement. The
// path must be new: on an existing database the CREATE TABLE statements would fail and the result
// would be false.
bool writeDatabase(const QString &path, const QString &sql)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    const bool ok = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // The handle is closed before the caller opens the same file through ReglementDB.
    sqlite3_close(db);
    return ok;
}

// What a piece of code writes to standard output.
class StdoutCapture
{
public:
    // Redirects at the level of the file descriptor, so output is caught whichever way the code
    // writes to stdout. The redirection lasts until text() is called.
    explicit StdoutCapture(const QString &path) : m_path(path)
    {
        // Text still buffered from earlier output must go to the old target, or it would turn up
        // in the captured file.
        std::fflush(stdout);
        // Keeps a second descriptor for the real standard output, the only way back once dup2 has
        // replaced it.
        m_saved = dup(fileno(stdout));
        FILE *file = std::fopen(path.toUtf8().constData(), "w");
        dup2(fileno(file), fileno(stdout));
        // Closes only the extra descriptor; stdout keeps its own duplicate of the open file.
        std::fclose(file);
    }
    // Ends the capture and returns what was written. Call it once per object: it restores stdout
    // and closes the saved descriptor, so there is nothing left to restore from a second time.
    QString text()
    {
        // Flushed while stdout still points to the file; after the switch the rest of the buffer
        // would land on the real output and be missing from the result.
        std::fflush(stdout);
        dup2(m_saved, fileno(stdout));
        close(m_saved);
        QFile file(m_path);
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll());
    }

private:
    QString m_path;
    int m_saved;
};

} // namespace

// The rule checks of the judged score sheet over a real registration
// database and rule books of three editions.
class TestWertungsbogenChecks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void testAllSetsDiscipline();
    void testAllCollects();
    void withoutDatabases();
    // Qt Test runs a slot named like a test plus _data first and then calls the test once for each
    // row it added.
    void team_data();
    void team();
    void startCommunity();
    void age_data();
    void age();
    void exercises_data();
    void exercises();
    void declaredPoints_data();
    void declaredPoints();
    void passages_data();
    void passages();
    void groupLimits_data();
    void groupLimits();

private:
    // Gender is 1 for men and 2 for women, the same coding as m_w in the row.
    int athlete(const QString &name, int club, int gender, int born);
    // Places without an athlete or code stay empty, so gaps are written as 0 or "".
    Starter_t row(int disci, const QList<int> &athletes = {}, const QStringList &codes = {});
    std::unique_ptr<Wertungsbogen> sheet(Starter_t &r, int edition);
    ReglementDB *ruleBook(int edition);

    // Declared first and so destroyed last: the database objects below are gone before the
    // directory with their files is removed.
    QTemporaryDir dir;
    AddressDB db;
    QuonProps props;
    Competition competition;
    ReglementDB rules2005, rules2007, rules2010, bare2010;
    // Ids by athlete name. A name that was never registered yields 0, which the row treats as an
    // empty place, so a misspelt name changes a test without an error.
    QMap<QString, int> ids;
    int clubA = 0, clubB = 0;
};

// Registers an athlete and remembers the id under the name. A second athlete of the same name
// would replace the first in ids, so names must be unique.
int TestWertungsbogenChecks::athlete(const QString &name, int club, int gender, int born)
{
    Athlete a;
    a.setName(name);
    a.verein = club;
    a.gender = gender;
    a.birthDate = QDate(born, 7, 1);
    a.attributes = Athlete::Sportler;
    const int id = db.insertAthlete(a);
    ids[name] = id;
    return id;
}

Starter_t TestWertungsbogenChecks::row(int disci, const QList<int> &athletes, const QStringList &codes)
{
    Starter_t r;
    // Zeroing makes every code an empty string, every athlete 0 and the number fields 0, so a test
    // sets only what it needs and can tell which fields a check has written.
    std::memset(&r, 0, sizeof r);
    r.Diszi = disci;
    for (int i = 0; i < athletes.size(); ++i)
        r.setAthlete(i, athletes.at(i));
    // The list index is the place in the row, so an empty string in the list leaves a gap there.
    // Codes must be shorter than CodeSize for strncpy to end them with a zero.
    for (int i = 0; i < codes.size(); ++i)
        std::strncpy(r.code(i), codes.at(i).toUtf8().constData(), Starter_t::CodeSize);
    return r;
}

// Maps the edition column of the data tables to an open book. -2010 means the 2010 book without
// rule tables; any other value, 0 in the tables, gives a null pointer and so a sheet without a
// rule book.
ReglementDB *TestWertungsbogenChecks::ruleBook(int edition)
{
    switch (edition) {
    case 2005:
        return &rules2005;
    case 2007:
        return &rules2007;
    case 2010:
        return &rules2010;
    case -2010:
        return &bare2010;
    default:
        return nullptr;
    }
}

// The sheet gets the address of the row, not a copy: the row must outlive the sheet, and tests
// read the results of a check from their own r.
std::unique_ptr<Wertungsbogen> TestWertungsbogenChecks::sheet(Starter_t &r, int edition)
{
    return std::make_unique<Wertungsbogen>(&db, &r, ruleBook(edition), &competition);
}

// Clubs are inserted before the athletes because each athlete stores the id of its club.
void TestWertungsbogenChecks::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(db.open(dir.filePath(QStringLiteral("Melde.ldb")), false));
    props.setDB(&db);
    QuonProps::setNameFormat(0);
    competition.Name = QStringLiteral("Pokal");
    competition.Datum = competitionDay;
    // Pairs each member database with the arguments for its script; the last entry is the 2010
    // book without rule tables.
    struct Book
    {
        ReglementDB *db;
        int edition;
        bool bare;
    } books[] = {{&rules2005, 2005, false}, {&rules2007, 2007, false}, {&rules2010, 2010, false},
                 {&bare2010, 2010, true}};
    for (const Book &book : books) {
        // The bare flag is part of the file name. Without it both 2010 books would use one file
        // and the second script would fail on its first CREATE TABLE.
        const QString path = dir.filePath(QStringLiteral("Reglement%1%2.ldb").arg(book.edition).arg(book.bare));
        QVERIFY(writeDatabase(path, ruleBookSql(book.edition, book.bare)));
        QVERIFY(book.db->open(path, true));
    }
    Club a, b;
    a.setName(QStringLiteral("RV Alpha"));
    b.setName(QStringLiteral("RV Beta"));
    clubA = db.insertVerein(a);
    clubB = db.insertVerein(b);
    // The ids must be positive because startCommunity expects the negated club id as the mark of a
    // mixed team.
    QVERIFY(clubA > 0 && clubB > 0);
    // Born in 2000 means age 26 in the competition year, which fits only class 7. The athletes
    // further down cover the other cases: 12 (class 3, or class 5 by quota), 16 (class 5), 40
    // (class 7) and 1 (no class).
    athlete("Anna Alt", clubA, 2, 2000);
    athlete("Berta Alt", clubA, 2, 2000);
    athlete("Clara Alt", clubA, 2, 2000);
    athlete("Max Alt", clubA, 1, 2000);
    athlete("Moritz Alt", clubA, 1, 2000);
    athlete("Beate Beta", clubB, 2, 2000);
    athlete("Zora Zwoelf", clubA, 2, 2014);
    athlete("Zita Zwoelf", clubA, 2, 2014);
    athlete("Sara Sechzehn", clubA, 2, 2010);
    athlete("Vera Vierzig", clubA, 2, 1986);
    athlete("Klara Klein", clubA, 2, 2025);
}

// Qt Test calls this before every test and every data row. The setting is static and would
// otherwise stay on after startCommunity, and the "other club" row would then pass.
void TestWertungsbogenChecks::init()
{
    QuonProps::setStartgemeinschaft(2, false);
    QuonProps::setStartgemeinschaft(4, false);
}

// The row starts with discipline 0, and testAll takes it from the first code that is not empty:
// 2101a gives 2. The codes it looks at are printed one per line, hence two empty lines before
// 2101a.
void TestWertungsbogenChecks::testAllSetsDiscipline()
{
    Starter_t r = row(0, {ids["Anna Alt"], ids["Berta Alt"]}, {"", "", "2101a", "2102a"});
    r.m_w = 2;
    auto s = sheet(r, 2010);
    LogCapture log; // debug lines would go to the test's standard output
    StdoutCapture out(dir.filePath(QStringLiteral("stdout.txt")));
    s->testAll(true);
    // text() restores stdout before the comparison is reported, so a failure message reaches the
    // real output and not the file.
    QCOMPARE(out.text(), QStringLiteral("\n\n2101a\nWertungsbogen::testAll Diszi set to=2\n"));
    QCOMPARE(r.Diszi, 2);
    // Marks entered by hand: only the athletes and the age class are checked.
    QCOMPARE(s->testedFlags, 0x3);
}

void TestWertungsbogenChecks::testAllCollects()
{
    // A pair of the wrong clubs and a list with a gap: check 0 and check 2 fail.
    Starter_t r = row(2, {ids["Anna Alt"], ids["Beate Beta"]}, {"2101a", "", "2102a"});
    r.m_w = 2;
    r.AK = 7;
    auto s = sheet(r, 2010);
    LogCapture log;
    QVERIFY(!s->testAll(false));
    // 0x5 is bit 0 plus bit 2, while 0x3f below is all six bits: a failed check does not keep the
    // later ones from running.
    QCOMPARE(s->errorFlags, 0x5);
    QCOMPARE(s->testedFlags, 0x3f);
    // Messages stand in the order of the checks. Class 7 requires 8 one-wheel exercises, whereas
    // the class 5 used in the exercises test requires 4. Both riders are 26, so the age check adds
    // nothing.
    const QString expected = QStringLiteral("00: Beate Beta --- ist von anderem Verein\n"
                                            "02: Übung 2 bis 2 nicht definiert\n"
                                            "02: weniger als die erforderlichen 8 Übungen auf einem Rad\n");
    QCOMPARE(s->getErrorText(), expected);
    QVERIFY(log.contains(QStringLiteral("Wertungsbogen::testAll( bool Handwertung )")));
    QVERIFY(log.contains(expected));
}

// A missing database is reported in the text but sets no error bit. Without the registration
// database testTeam and testAge return false; without a rule book a check returns true and leaves
// its tested bit clear.
void TestWertungsbogenChecks::withoutDatabases()
{
    Starter_t r = row(2, {ids["Anna Alt"], ids["Berta Alt"]}, {"2101a"});
    Wertungsbogen noDb(nullptr, &r, nullptr, nullptr);
    QVERIFY(!noDb.testTeam());
    QCOMPARE(noDb.getErrorText(), QStringLiteral("no Melde-Database"));
    QVERIFY(!noDb.testAge());
    QCOMPARE(noDb.errorFlags, 0);
    // Without error bits the whole check passes.
    QVERIFY(noDb.testAll(true));
    QCOMPARE(noDb.testedFlags, 0);
    // Exactly two copies, one from the team check and one from the age check, although testTeam
    // had already left one: testAll begins with an empty text.
    QCOMPARE(noDb.getErrorText(), QStringLiteral("no Melde-Databaseno Melde-Database"));

    // With false as argument the four exercise checks run too, and each adds a notice about the
    // missing rule book. The age check stops at the missing registration database and never gets
    // to its own notice.
    QVERIFY(noDb.testAll(false));
    QCOMPARE(noDb.getErrorText(), QStringLiteral("no Melde-Databaseno Melde-Database"
                                                 "02: Übungen nicht getestet --- no Reglement-Database\n"
                                                 "03: Übergänge nicht getestet --- no Reglement-Database\n"
                                                 "04: Standdrehungen nicht getestet --- no Reglement-Database\n"
                                                 "05: Einzeln nicht getestet --- no Reglement-Database\n"));
    QCOMPARE(noDb.testedFlags, 0);

    Wertungsbogen noRules(&db, &r, nullptr, &competition);
    QVERIFY(noRules.testAge());
    QCOMPARE(noRules.getErrorText(), QStringLiteral("01: Altersklasse nicht getestet --- no Reglement-Database\n"));
    QCOMPARE(noRules.testedFlags, 0);
    // A failed exercise check without rule book keeps its tested bit.
    Starter_t gap = row(2, {}, {"", "2101a"});
    Wertungsbogen gapSheet(&db, &gap, nullptr, &competition);
    QVERIFY(!gapSheet.testUebungen());
    QCOMPARE(gapSheet.getErrorText(), QStringLiteral("02: Übung 1 bis 1 nicht definiert\n"
                                                     "02: Übungen nicht getestet --- no Reglement-Database\n"));
    QCOMPARE(gapSheet.testedFlags, 0x4);
    // row() leaves this field at 0, so any other value was written while the sheet was built or
    // checked.
    QCOMPARE(gap.Prufsumme != 0, true);
}

// An empty text means that the check must pass. In members, "" is an empty place and "?" an id
// that is not in the database.
void TestWertungsbogenChecks::team_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<int>("genderBefore");
    QTest::addColumn<int>("genderAfter");
    QTest::addColumn<QString>("text");
    // One man among the four is enough to turn m_w from 2 to 1.
    QTest::newRow("three women and a man ride as men") << 4 << QStringList{"Anna Alt", "Berta Alt", "Max Alt", "Clara Alt"}
                                                       << 2 << 1 << "";
    // The reverse does not happen: two women entered with m_w 1 keep it.
    QTest::newRow("a men's pair keeps its gender") << 2 << QStringList{"Anna Alt", "Berta Alt"} << 1 << 1 << "";
    QTest::newRow("a single takes the athlete's gender") << 1 << QStringList{"Max Alt"} << 2 << 1 << "";
    // The first athlete sets the gender of a single, so the second one is both of the wrong gender
    // and one too many.
    QTest::newRow("a single of two genders")
        << 1 << QStringList{"Anna Alt", "Max Alt"} << 0 << 2
        << "00: Max Alt --- hat falsches Geschlecht\n00: zu viele Sportler\n";
    QTest::newRow("other club") << 2 << QStringList{"Anna Alt", "Beate Beta"} << 2 << 2
                                << "00: Beate Beta --- ist von anderem Verein\n";
    QTest::newRow("twice the same") << 2 << QStringList{"Anna Alt", "Anna Alt"} << 2 << 2
                                    << "00: Anna Alt   --- mehrfach enthalten\n";
    // The empty place is skipped and the walk goes on, but two riders are short of the four
    // needed.
    QTest::newRow("too few") << 4 << QStringList{"Anna Alt", "", "Berta Alt"} << 2 << 2 << "00: zu wenig Sportler\n";
    // Places are counted from 1 in the message. The walk stops at the unknown id, so only the
    // first rider counts and the "zu wenig" message follows.
    QTest::newRow("unknown athlete ends the walk")
        << 4 << QStringList{"Anna Alt", "?", "Berta Alt", "Clara Alt"} << 2 << 2
        << "00: Sportler Nummer 2 nicht in der Datenbank!\n00: zu wenig Sportler\n";
}

void TestWertungsbogenChecks::team()
{
    QFETCH(int, disci);
    QFETCH(QStringList, members);
    QFETCH(int, genderBefore);
    QFETCH(int, genderAfter);
    QFETCH(QString, text);
    QList<int> athletes;
    // 99999 is an id that none of the few inserted athletes has; 0 marks an empty place.
    for (const QString &name : members)
        athletes << (name.isEmpty() ? 0 : name == "?" ? 99999 : ids.value(name));
    Starter_t r = row(disci, athletes);
    r.m_w = genderBefore;
    // Set to the first rider's club beforehand, so the check has nothing to change and must send
    // no VereinChanged, even when it fails.
    r.Verein = clubA;
    auto s = sheet(r, 2010);
    QSignalSpy clubChanged(s.get(), &Wertungsbogen::VereinChanged);
    QCOMPARE(s->testTeam(), text.isEmpty());
    QCOMPARE(s->getErrorText(), text);
    QCOMPARE(r.m_w, genderAfter);
    QCOMPARE(s->errorFlags, text.isEmpty() ? 0 : 1);
    // The tested bit is set for failing teams as well: it says that the check ran, not that it
    // passed.
    QCOMPARE(s->testedFlags, 1);
    QCOMPARE(r.Verein, clubA);
    QCOMPARE(clubChanged.count(), 0);
}

// The same kind of pair that fails as "other club" passes once discipline 2 allows mixed teams.
// The row then holds the first rider's club id negated, while the signal carries a plain club id.
void TestWertungsbogenChecks::startCommunity()
{
    QuonProps::setStartgemeinschaft(2, true);
    Starter_t r = row(2, {ids["Anna Alt"], ids["Beate Beta"]});
    r.m_w = 2;
    auto s = sheet(r, 2010);
    QSignalSpy clubChanged(s.get(), &Wertungsbogen::VereinChanged);
    QVERIFY(s->testTeam());
    QCOMPARE(s->getErrorText(), QString());
    QCOMPARE(r.Verein, -clubA);
    // The club of the athlete read last.
    QCOMPARE(clubChanged.count(), 1);
    QCOMPARE(clubChanged.at(0).at(0).toInt(), clubB);
}

// Columns with Before and After show whether the check corrects the class. On every failure the
// class stays as it was and the list of common classes is empty.
void TestWertungsbogenChecks::age_data()
{
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("akBefore");
    QTest::addColumn<int>("akAfter");
    QTest::addColumn<bool>("quotaUsed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("classes");
    // Ages 12 and 16: class 3 fits only the younger rider, class 5 fits the older one by 15 to 18
    // and the younger one through the quota row for 11 to 14. Class 5 is the only common one, so 3
    // is corrected to 5.
    QTest::newRow("quota admits the younger one") << QStringList{"Zora Zwoelf", "Sara Sechzehn"} << 2 << 3 << 5 << true
                                                  << "01: Altersklasse korrigiert auf 'Juniorinnen'\n"
                                                  << QList<int>{5};
    // The same pair in reverse order gives the same class, so the quota does not depend on who
    // comes first; m_w 1 selects the men's name.
    QTest::newRow("the older one first, men's name") << QStringList{"Sara Sechzehn", "Zora Zwoelf"} << 1 << 3 << 5
                                                     << true << "01: Altersklasse korrigiert auf 'Junioren'\n"
                                                     << QList<int>{5};
    // Both riders are 12 and the quota row admits one, so class 5 fails for the second and class 3
    // remains. The quota still counts as used although the class it belongs to was dropped.
    QTest::newRow("quota of one admits one") << QStringList{"Zora Zwoelf", "Zita Zwoelf"} << 2 << 5 << 3 << true
                                             << "01: Altersklasse korrigiert auf 'Schülerinnen'\n"
                                             << QList<int>{3};
    QTest::newRow("age class kept") << QStringList{"Anna Alt", "Vera Vierzig"} << 2 << 7 << 7 << false << ""
                                    << QList<int>{7};
    // Ages 16 and 40 share no range: 15 to 18 against 19 to 70.
    QTest::newRow("no common class") << QStringList{"Sara Sechzehn", "Vera Vierzig"} << 2 << 5 << 5 << false
                                     << "01: Keine gemeinsame Altersklasse\n" << QList<int>{};
    QTest::newRow("too young") << QStringList{"Klara Klein", "Anna Alt"} << 2 << 7 << 7 << false
                               << "01: Klara Klein  --- kein/falscher Jahrgang (Alter=1)\n" << QList<int>{};
    QTest::newRow("unknown athlete") << QStringList{"Anna Alt", "?"} << 2 << 7 << 7 << false
                                     << "01: Sportler Nummer 2 nicht in der Datenbank!\n" << QList<int>{};
    // With no riders there is nothing to intersect, and this counts as a failure, not as an empty
    // success.
    QTest::newRow("no athlete") << QStringList{"", ""} << 2 << 7 << 7 << false << "01: Keine gemeinsame Altersklasse\n"
                                << QList<int>{};
}

void TestWertungsbogenChecks::age()
{
    QFETCH(QStringList, members);
    QFETCH(int, gender);
    QFETCH(int, akBefore);
    QFETCH(int, akAfter);
    QFETCH(bool, quotaUsed);
    QFETCH(QString, text);
    QFETCH(QList<int>, classes);
    QList<int> athletes;
    for (const QString &name : members)
        athletes << (name.isEmpty() ? 0 : name == "?" ? 99999 : ids.value(name));
    Starter_t r = row(2, athletes);
    r.m_w = gender;
    r.AK = akBefore;
    auto s = sheet(r, 2010);
    QSignalSpy akChanged(s.get(), &Wertungsbogen::AkChanged);
    // A correction also begins with "01: " but is only a notice: the check passes and sets no
    // error bit.
    const bool failed = text.startsWith("01: ") && !text.contains("korrigiert");
    QCOMPARE(s->testAge(), !failed);
    QCOMPARE(s->getErrorText(), text);
    QCOMPARE(r.AK, akAfter);
    QCOMPARE(s->isAgeClassQuotaUsed(), quotaUsed);
    QCOMPARE(s->errorFlags, failed ? 2 : 0);
    QCOMPARE(s->testedFlags, 2);
    QList<int> got;
    for (const Altersklasse_t *entry : s->getAgeClasses()) {
        got << entry->ak;
        // Class 5 is listed through its regular row, even where a rider came in through the quota
        // row.
        QCOMPARE(entry->quota, 0);
    }
    QCOMPARE(got, classes);
    // The signal goes out only when the class really changes.
    QCOMPARE(akChanged.count(), akAfter != akBefore ? 1 : 0);
    // Only then is there a first signal to read; indexing an empty spy would be out of range.
    if (akAfter != akBefore)
        QCOMPARE(akChanged.at(0).at(0).value<AK>(), AK(akAfter));
}

// Expected messages come in the exact order and number the check gives them, so a code that breaks
// two rules lists both.
void TestWertungsbogenChecks::exercises_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("text");
    const QStringList four = {"2101a", "2102a", "2103a", "2104a"};
    const QStringList oneWheelFour = {"2301a", "2302a", "2303a", "2304a"};
    QTest::newRow("valid") << 2010 << four + oneWheelFour << "";
    // In 2005 two wheels must come first, and every exercise on the wrong side of the change is
    // reported. Edition 2010 accepts the one-wheel block first, as the next row shows.
    QTest::newRow("one-wheel first, edition 2005")
        << 2005 << QStringList{"2301a", "2302a", "2101a", "2102a"}
        << "02: Übung 1 auf einem Rad '2301' vor Übung auf zwei Rädern.\n"
           "02: Übung 2 auf einem Rad '2302' vor Übung auf zwei Rädern.\n"
           "02: Übung 3 auf zwei Rädern '2101' nach Übung auf einem Rad.\n"
           "02: Übung 4 auf zwei Rädern '2102' nach Übung auf einem Rad.\n";
    QTest::newRow("one-wheel first, edition 2010") << 2010 << oneWheelFour + four << "";
    // Only one change of wheels is allowed. The two-wheel exercise at place 9 is reported, the
    // one-wheel exercise after it is not.
    QTest::newRow("back to one wheel") << 2010 << four + oneWheelFour + QStringList{"2105a", "2305a"}
                                       << "02: Übung 9 auf zwei Rädern '2105' nach Übung auf einem Rad.\n";
    QTest::newRow("back to two wheels") << 2010 << oneWheelFour + four + QStringList{"2305a"}
                                        << "02: Übung 9 auf einem Rad '2305' nach Übung auf zwei Rädern.\n";
    QTest::newRow("empty first place") << 2010 << QStringList{""} + four + oneWheelFour
                                       << "02: Übung 1 bis 1 nicht definiert\n";
    QTest::newRow("gap between two-wheel exercises") << 2010 << QStringList{"2101a", "", "", "2102a"} + oneWheelFour
                                                     << "02: Übung 2 bis 3 nicht definiert\n";
    // Empty places are accepted where the exercises change from two wheels to one, but not at the
    // start or inside a block.
    QTest::newRow("gap at the change to one wheel") << 2005 << four + QStringList{"", ""} + oneWheelFour << "";
    QTest::newRow("gap at the change to two wheels, 2010") << 2010 << oneWheelFour + QStringList{""} + four << "";
    // 2005 does not know the change in this direction, so the gap is an error there in addition to
    // the wrong order.
    QTest::newRow("gap at the change to two wheels, 2005")
        << 2005 << QStringList{"2301a", "", "2101a"}
        << "02: Übung 1 auf einem Rad '2301' vor Übung auf zwei Rädern.\n"
           "02: Übung 2 bis 2 nicht definiert\n"
           "02: Übung 3 auf zwei Rädern '2101' nach Übung auf einem Rad.\n";
    // 1001a is in the book, but the lookup accepts only codes of the row's discipline, so it is
    // reported twice.
    QTest::newRow("other discipline") << 2010 << QStringList{"2101a", "1001a", "2102a"} + oneWheelFour
                                      << "02: Übung '1001a' von anderer Disziplin\n"
                                         "02: Nr 2: Übung '1001a' nicht im Reglement\n";
    // A group is the number without its letter: 2101a at place 1 and 2101b at place 3 count as the
    // same exercise.
    QTest::newRow("group twice") << 2010 << QStringList{"2101a", "2102a", "2101b"} + oneWheelFour
                                 << "02: Übungsgruppe '2101' mehrfach enthalten (1 + 3)\n";
    // The final exercise closes the two-wheel part only; the next row shows that one-wheel
    // exercises may follow it.
    QTest::newRow("after the final exercise") << 2010 << four + QStringList{"2250a", "2105a"} + oneWheelFour
                                              << "02: Übung 6 nach der Schlußübung!\n";
    QTest::newRow("final, then one wheel") << 2010 << four + QStringList{"2250a"} + oneWheelFour << "";
    QTest::newRow("unknown code") << 2010 << four + oneWheelFour + QStringList{"2399a"}
                                  << "02: Nr 9: Übung '2399a' nicht im Reglement\n";
    QTest::newRow("too few on one wheel") << 2010 << four + QStringList{"2301a", "2302a", "2303a"}
                                          << "02: weniger als die erforderlichen 4 Übungen auf einem Rad\n";
    // Thirteen codes, one more than the 12 allowed for class 5.
    QStringList many;
    for (int n = 2301; n <= 2313; ++n)
        many << QStringLiteral("%1a").arg(n);
    QTest::newRow("too many on one wheel") << 2010 << QStringList{"2101a"} + many
                                           << "02: mehr als die erlaubten 12 Übungen auf einem Rad\n";
    QTest::newRow("no two-wheel exercise") << 2010 << oneWheelFour << "02: keine Übung auf zwei Rädern\n";
    // The same four codes would fail in 2010 for having no one-wheel exercises.
    QTest::newRow("one-wheel limits only from 2008") << 2005 << four << "";
    // Twelve two-wheel and nine one-wheel codes make 21, one over the limit of 20. Nine lies
    // within the one-wheel limits of 4 and 12, so just the message about the total is expected.
    QStringList twentyOne;
    for (int n = 2101; n <= 2112; ++n)
        twentyOne << QStringLiteral("%1a").arg(n);
    for (int n = 2301; n <= 2309; ++n)
        twentyOne << QStringLiteral("%1a").arg(n);
    QTest::newRow("too many") << 2010 << twentyOne << "02: mehr als die erlaubten 20 Übungen definiert\n";
}

void TestWertungsbogenChecks::exercises()
{
    QFETCH(int, edition);
    QFETCH(QStringList, codes);
    QFETCH(QString, text);
    Starter_t r = row(2, {}, codes);
    // The class decides the one-wheel limits; 5 gives the 4 and 12 in the expected messages.
    r.AK = 5;
    auto s = sheet(r, edition);
    QCOMPARE(s->testUebungen(), text.isEmpty());
    QCOMPARE(s->getErrorText(), text);
    QCOMPARE(s->errorFlags, text.isEmpty() ? 0 : 4);
    QCOMPARE(s->testedFlags, 4);
}

// Points are stored in hundredths: 8.5 becomes 850, and with 200 base points 208.5 becomes 20850.
void TestWertungsbogenChecks::declaredPoints_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<int>("points");
    // 1.5 + 7 x 1.0
    QTest::newRow("2005: 200 base points") << 2005 << 20850;
    QTest::newRow("2010: no base points") << 2010 << 850;
}

void TestWertungsbogenChecks::declaredPoints()
{
    QFETCH(int, edition);
    QFETCH(int, points);
    Starter_t r = row(2, {}, {"2101a", "2102a", "2103a", "2104a", "2301a", "2302a", "2303a", "2304a"});
    r.AK = 5;
    // A start value that neither edition can produce, so a match shows that testUebungen has
    // written the sum.
    r.aufgestellt = 1;
    auto s = sheet(r, edition);
    s->testUebungen();
    QCOMPARE(int(r.aufgestellt), points);
}

// The tested column holds the expected testedFlags: 8 when the rules could be read, otherwise 0.
void TestWertungsbogenChecks::passages_data()
{
    QTest::addColumn<int>("edition");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("tested");
    QTest::newRow("both rules met") << 2010 << QStringList{"2105a", "2106a"} << "" << 8;
    // 2107a satisfies the first rule of 2105a but not the second, and one unmet rule is enough to
    // fail.
    QTest::newRow("every rule of the code is tested")
        << 2010 << QStringList{"2105a", "2107a"} << "03: Übung 1 '2105a' --- keine/falsche Folgeübung\n" << 8;
    // The follower must stand in the very next place: 2109a would be right, but the empty place
    // before it is not skipped.
    QTest::newRow("no next exercise") << 2010 << QStringList{"2104a", "2108a", "", "2109a"}
                                      << "03: Übung 2 '2108a' --- keine/falsche Folgeübung\n" << 8;
    // 29 empty places put 2108a at place 30, where no follower can exist; this must count as a
    // missing one.
    QStringList last;
    for (int i = 0; i < 29; ++i)
        last << QString();
    last << "2108a";
    QTest::newRow("last place") << 2010 << last
                                << "03: Übung 30 '2108a' --- keine/falsche Folgeübung\n" << 8;
    QTest::newRow("without rule book") << 0 << QStringList{"2108a"}
                                       << "03: Übergänge nicht getestet --- no Reglement-Database\n" << 0;
    // Unlike the group checks below, this check leaves its tested bit clear when the rule table
    // cannot be read.
    QTest::newRow("rule book without rules") << -2010 << QStringList{"2108a"} << "03: Reglement-Database Fehler\n"
                                             << 0;
}

void TestWertungsbogenChecks::passages()
{
    QFETCH(int, edition);
    QFETCH(QStringList, codes);
    QFETCH(QString, text);
    QFETCH(int, tested);
    Starter_t r = row(2, {}, codes);
    auto s = sheet(r, edition);
    // A missing rule book gives a text but no failure, so edition 0 is left out.
    const bool failed = !text.isEmpty() && edition != 0;
    QCOMPARE(s->testUebergaenge(), !failed);
    QCOMPARE(s->getErrorText(), text);
    QCOMPARE(s->errorFlags, failed ? 8 : 0);
    QCOMPARE(s->testedFlags, tested);
}

// Stand spins and single exercises share one table; the first column picks the check. failed and
// tested are separate because a notice can leave both bits clear.
void TestWertungsbogenChecks::groupLimits_data()
{
    QTest::addColumn<bool>("standSpins");
    QTest::addColumn<int>("edition");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("tested");
    QTest::newRow("stand spins within the limit") << true << 2010 << QStringList{"2301a", "2302a", "2303a"} << ""
                                                  << false << true;
    // The rule '2301' has no letter and covers 2301a and 2301b, while '2302a' names one code: 2 +
    // 1 = 3 is over the limit of 2.
    QTest::newRow("a group counts all its codes")
        << true << 2010 << QStringList{"2301a", "2301b", "2302a"} << "04: mehr als die erlaubten 2 Standdrehungen\n"
        << true << true;
    // Stand spins are limited in 2005 too, unlike single exercises, which are checked only from
    // 2008 on.
    QTest::newRow("stand spins, edition 2005") << true << 2005 << QStringList{"2301a", "2301b", "2302a"}
                                               << "04: mehr als die erlaubten 2 Standdrehungen\n" << true << true;
    QTest::newRow("stand spins without table") << true << -2010 << QStringList{"2301a"}
                                               << "04: Reglement-Database Fehler\n" << true << true;
    QTest::newRow("stand spins without rule book") << true << 0 << QStringList{"2301a"}
                                                   << "04: Standdrehungen nicht getestet --- no Reglement-Database\n"
                                                   << false << false;
    QTest::newRow("single exercise once") << false << 2010 << QStringList{"2303a", "2304a"} << "" << false << true;
    QTest::newRow("single exercise twice") << false << 2010 << QStringList{"2303a", "2304a", "2303a"}
                                           << "05: mehr als die erlaubten 1 Einzel Übungen\n" << true << true;
    // Two single exercises would break the limit, yet the 2007 book only yields a notice and no
    // bit is set.
    QTest::newRow("single exercises, edition 2007") << false << 2007 << QStringList{"2303a", "2303a"}
                                                    << "05: 'Einzeln' gibt es erst ab 2008\n" << false << false;
    QTest::newRow("single exercises without table") << false << -2010 << QStringList{"2303a"}
                                                    << "05: Reglement-Database Fehler\n" << true << true;
    QTest::newRow("single exercises without rule book") << false << 0 << QStringList{"2303a"}
                                                        << "05: Einzeln nicht getestet --- no Reglement-Database\n"
                                                        << false << false;
}

void TestWertungsbogenChecks::groupLimits()
{
    QFETCH(bool, standSpins);
    QFETCH(int, edition);
    QFETCH(QStringList, codes);
    QFETCH(QString, text);
    QFETCH(bool, failed);
    QFETCH(bool, tested);
    Starter_t r = row(2, {}, codes);
    auto s = sheet(r, edition);
    // Check 4 has bit 16 and check 5 has bit 32.
    const int bit = standSpins ? 16 : 32;
    // Both bits are set beforehand to show that a check clears its old result: a pass must remove
    // the error bit, and a check that could not run must also remove the tested bit.
    s->errorFlags = bit;
    s->testedFlags = bit;
    QCOMPARE(standSpins ? s->testStanddrehungen() : s->testEinzeln(), !failed);
    QCOMPARE(s->getErrorText(), text);
    QCOMPARE(s->errorFlags, failed ? bit : 0);
    QCOMPARE(s->testedFlags, tested ? bit : 0);
}

// The moc file included after this holds the meta-object code for the Q_OBJECT class defined in
// this source file; without it the test would not link.
TAVIX_TEST_MAIN_CORE(TestWertungsbogenChecks)
#include "tst_wertungsbogenchecks.moc"
