/*
 * Tests the read side of ReglementDB against three rule books: the shipped one, an odd one that
 * lacks tables and holds faulty rows, and a wide one with additional trailing columns. A test
 * opens a book, or a temporary copy when it must change the data, runs query methods and compares
 * the lists they fill. Changes go through execRaw, a separate SQLite connection, which also shows
 * what the object has cached since open(). Faults are observed in captured log lines and in the
 * requests of a ScriptedPrompter, created afresh for each test.
 */
#include "conversions.h"
#include "logcapture.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

const QString shipped = QStringLiteral(TAVIX_SHIPPED_RULEBOOK);

QString fixture(const char *name)
{
    return QStringLiteral(TAVIX_FIXTURE_DIR "/%1.ldb").arg(QLatin1String(name));
}

// Runs SQL on a file through a connection of its own, past every lock of the
// database object.
bool execRaw(const QString &path, const QString &sql)
{
    sqlite3 *handle = nullptr;
    // Without SQLITE_OPEN_CREATE a missing file is an error instead of a new empty database. The
    // && skips the statement when opening failed.
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // Needed after a failed open as well, because SQLite usually hands out a handle even then;
    // closing a null handle does nothing.
    sqlite3_close(handle);
    return ok;
}

// A writable copy of a rule-book file in a temporary folder, optionally with
// another edition date.
QString copyOf(const QTemporaryDir &dir, const QString &source, const char *version = nullptr)
{
    const QString path = dir.filePath(QStringLiteral("Reglement.ldb"));
    // QFile::copy refuses to overwrite, and it carries over the permissions of the source, which
    // may be read-only; hence the removal before and the owner rights after. An empty result tells
    // the caller that a step failed.
    QFile::remove(path);
    if (!QFile::copy(source, path) || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
        return QString();
    // Null keeps the edition of the source, while an empty string is written as an empty edition.
    // The text goes into the SQL unescaped, so it must not contain an apostrophe.
    if (version && !execRaw(path, QStringLiteral("UPDATE Descriptor SET version = '%1';").arg(QLatin1String(version))))
        return QString();
    return path;
}

QStringList texts(const QList<QuonDBString> &list)
{
    QStringList out;
    for (const QuonDBString &entry : list)
        out << QStringLiteral("%1=%2").arg(entry.id).arg(entry.text);
    return out;
}

// Gives one comparable line per class, such as "5 15-18 [2:13-14] Jugend/Jugend w": class, ages,
// quotas as count:from-to, then the male and female names.
QString quotaText(const AltersklasseRow &row)
{
    QStringList parts;
    for (const AgeQuota &q : row.quotas)
        parts << QStringLiteral("%1:%2-%3").arg(q.count).arg(q.minAge).arg(q.maxAge);
    return QStringLiteral("%1 %2-%3 [%4] %5/%6")
        .arg(row.ak)
        .arg(row.minAge)
        .arg(row.maxAge)
        .arg(parts.join(QLatin1Char(',')), row.nameMale, row.nameFemale);
}

} // namespace

class TestReglementDB : public QObject
{
    Q_OBJECT

private slots:
    void init() { prompter = new ScriptedPrompter; }
    void cleanup() { delete prompter; }

    void edition_data();
    void edition();
    void editionCachedUntilReopen();
    void refusesOtherDatabases();
    void alwaysWriteLocked();
    void athletesPerDiscipline_data();
    void athletesPerDiscipline();
    void disciplines();
    void disciplinesBuiltInAndCached();
    void figureLimits_data();
    void figureLimits();
    void standSpinsAndSingleExercises();
    void failedQueriesEmptyTheirLists();
    void tactical();
    void exerciseStatement_data();
    void exerciseStatement();
    void exercises();
    void passages();
    void ageClasses();
    void ageClassesFixedForm();
    void categories();
    void extraTrailingColumns();
    void shippedRuleBookConsistent();

private:
    ScriptedPrompter *prompter = nullptr;
};

// The year is found wherever it stands in the text: 2017 in 01.01.2017, 2022 in 20220101. Years
// from 2008 on mean new rules and base 0, earlier ones old rules and base 200. The last year is
// year + years - 1, so 2017 with 3 ends in 2019; without a year the calculation runs with 0 and
// gives 31.12.0.
void TestReglementDB::edition_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("newRules");
    QTest::addColumn<int>("years");
    QTest::addColumn<QString>("validity");
    QTest::addColumn<int>("base");

    QTest::newRow("2017") << "01.01.2017" << true << 3 << "01.01.2017 - 31.12.2019" << 0;
    QTest::newRow("2006 iso") << "2006-05-01" << false << 1 << "2006-05-01 - 31.12.2006" << 200;
    QTest::newRow("empty") << "" << false << 1 << " - 31.12.0" << 200;
    QTest::newRow("no date") << "Ausgabe A" << false << 1 << "Ausgabe A - 31.12.0" << 200;
    QTest::newRow("2020 slashes") << "1/1/2020" << true << 2 << "1/1/2020 - 31.12.2021" << 0;
    QTest::newRow("2022 digits") << "20220101" << true << 3 << "20220101 - 31.12.2024" << 0;
    QTest::newRow("2007 last old") << "31.12.2007" << false << 1 << "31.12.2007 - 31.12.2007" << 200;
    QTest::newRow("2008 first new") << "01.01.2008" << true << 1 << "01.01.2008 - 31.12.2008" << 0;
}

void TestReglementDB::edition()
{
    QFETCH(QString, version);
    QTemporaryDir dir;
    const QString path = copyOf(dir, fixture("odd_rulebook"), version.toUtf8().constData());
    QVERIFY(!path.isEmpty());
    ReglementDB db;
    QVERIFY(db.open(path, true));
    QTEST(db.isNewRules(), "newRules");
    QTEST(db.validityYears(), "years");
    QTEST(db.validityText(), "validity");
    QTEST(basePoints(&db), "base");
    // Without a database the base is 0, not the 200 of an old book.
    QCOMPARE(basePoints(nullptr), 0);
}

void TestReglementDB::editionCachedUntilReopen()
{
    QTemporaryDir dir;
    const QString path = copyOf(dir, fixture("odd_rulebook"));
    ReglementDB db;
    QVERIFY(db.open(path, true));
    // Asking once puts the edition into the cache; the raw update below then goes unnoticed until
    // the file is opened again.
    QVERIFY(!db.isNewRules());
    QVERIFY(execRaw(path, QStringLiteral("UPDATE Descriptor SET version = '01.01.2017';")));
    QVERIFY(!db.isNewRules());
    QCOMPARE(db.validityYears(), 1);
    QVERIFY(db.open(path, true));
    QVERIFY(db.isNewRules());
    QCOMPARE(db.validityYears(), 3);
}

void TestReglementDB::refusesOtherDatabases()
{
    QTemporaryDir dir;
    const QString path = copyOf(dir, shipped);
    // The number in Descriptor.magic marks a file as a rule book. The rest of this copy is
    // unchanged, so the refusal is due to that number alone.
    QVERIFY(execRaw(path, QStringLiteral("UPDATE Descriptor SET magic = 640111;")));
    LogCapture log;
    ReglementDB db;
    QVERIFY(!db.open(path, true));
    QVERIFY(log.contains(QStringLiteral("This is not a Reglement-DB\n")));
    QVERIFY(!db.isOpen());
    // The refusal reaches the user once, with the path in front, and leaves the object closed, so
    // the query below fails.
    QCOMPARE(prompter->requests().size(), 1);
    QVERIFY(prompter->requests().first().text.startsWith(path + QStringLiteral("<br>")));
    QList<Uebung> list;
    QVERIFY(!db.getUebungen(list));
}

void TestReglementDB::alwaysWriteLocked()
{
    QTemporaryDir dir;
    const QString path = copyOf(dir, shipped);
    ReglementDB db;
    // Even with false as the second argument the database ends up write locked: the DELETE is
    // refused and the exercises can still be read.
    QVERIFY(db.open(path, false));
    QVERIFY(db.isWriteLocked());
    QVERIFY(!db.exec("DELETE FROM uebungen;"));
    QList<Uebung> list;
    QVERIFY(db.getUebungen(list));
    QVERIFY(!list.isEmpty());
}

void TestReglementDB::athletesPerDiscipline_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<int>("count");
    // Numbers without a discipline of their own, here -1, 0, 3 and 8, fall back to 1 rather than
    // 0.
    const int table[][2] = {{-1, 1}, {0, 1}, {1, 1}, {2, 2}, {3, 1}, {4, 4}, {5, 4}, {6, 6}, {7, 6}, {8, 1}};
    for (const auto &row : table)
        QTest::addRow("%d", row[0]) << row[0] << row[1];
}

void TestReglementDB::athletesPerDiscipline()
{
    QFETCH(int, disci);
    // The :: reaches the free function, which the test method of the same name hides.
    QTEST(::athletesPerDiscipline(disci), "count");
}

void TestReglementDB::disciplines()
{
    ReglementDB db;
    QVERIFY(db.open(shipped, true));
    QCOMPARE(texts(db.getDisziplinen()),
             QStringList({"1=1er Kunst", "2=2er Kunst", "4=4er Kunst", "5=4er Einrad", "6=6er Kunst", "7=6er Einrad"}));
    QCOMPARE(db.getDisziplinName(5), QStringLiteral("4er Einrad"));
    // Discipline 3 has no row, which gives an empty name.
    QCOMPARE(db.getDisziplinName(3), QString());
}

void TestReglementDB::disciplinesBuiltInAndCached()
{
    QTemporaryDir dir;
    const QString path = copyOf(dir, fixture("odd_rulebook"));
    const QStringList builtIn = {"1=1er Kunst", "2=2er Kunst", "4=4er Kunst", "5=4er Einrad", "6=6er Kunst", "7=6er Einrad"};
    // This book has no Disziplinen table, so the names come from the code. Once read they stay
    // cached until open() runs again.
    ReglementDB db;
    QVERIFY(db.open(path, true));
    QCOMPARE(texts(db.getDisziplinen()), builtIn);
    // The table appears behind the object's back: the cache answers, no statement runs.
    QVERIFY(execRaw(path, QStringLiteral("CREATE TABLE Disziplinen (art INTEGER, name TEXT);"
                                         "INSERT INTO Disziplinen VALUES (1, 'Einer');")));
    QCOMPARE(texts(db.getDisziplinen()), builtIn);
    QCOMPARE(db.getDisziplinName(1), QStringLiteral("1er Kunst"));
    // A new open marks the cache stale.
    QVERIFY(db.open(path, true));
    QCOMPARE(texts(db.getDisziplinen()), QStringList({"1=Einer"}));
}

void TestReglementDB::figureLimits_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("disci");
    QTest::addColumn<int>("ak");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("minOneWheel");
    QTest::addColumn<int>("maxOneWheel");

    // In the rows below just discipline 2 has one-wheel limits; the others report 0 for both, and
    // an unknown discipline has -1 as its maximum. Classes 5 and 6 lie on the two sides of a step,
    // as in 25 against 30 for a 2010 single.
    const QString odd = fixture("odd_rulebook");
    // Built-in limits of a rule book without the table.
    QTest::newRow("2010 pair young") << odd << "01.01.2010" << 2 << 3 << 20 << 4 << 12;
    QTest::newRow("2010 pair older") << odd << "01.01.2010" << 2 << 6 << 25 << 8 << 15;
    QTest::newRow("2010 single") << odd << "01.01.2010" << 1 << 5 << 25 << 0 << 0;
    QTest::newRow("2010 single older") << odd << "01.01.2010" << 1 << 6 << 30 << 0 << 0;
    QTest::newRow("2010 team") << odd << "01.01.2010" << 7 << 2 << 25 << 0 << 0;
    QTest::newRow("2005 pair young") << odd << "01.01.2005" << 2 << 3 << 18 << 9 << 11;
    QTest::newRow("2005 pair older") << odd << "01.01.2005" << 2 << 6 << 22 << 11 << 13;
    QTest::newRow("2005 single") << odd << "01.01.2005" << 1 << 1 << 22 << 0 << 0;
    QTest::newRow("2005 single older") << odd << "01.01.2005" << 1 << 7 << 28 << 0 << 0;
    QTest::newRow("2005 team young") << odd << "01.01.2005" << 4 << 5 << 22 << 0 << 0;
    QTest::newRow("2005 team older") << odd << "01.01.2005" << 6 << 6 << 25 << 0 << 0;
    QTest::newRow("discipline 3") << odd << "01.01.2010" << 3 << 1 << -1 << 0 << 0;
    QTest::newRow("discipline 8") << odd << "01.01.2005" << 8 << 1 << -1 << 0 << 0;
    // Rows of the file; a stored -1 falls back to the built-in limit.
    QTest::newRow("row") << fixture("wide_rulebook") << QString() << 2 << 4 << 21 << 5 << 13;
    // The stored -1 is passed over, and 25 is the built-in value for a single of this class under
    // the new rules.
    QTest::newRow("row of -1") << fixture("wide_rulebook") << QString() << 1 << 4 << 25 << 0 << 0;
    QTest::newRow("shipped") << shipped << QString() << 1 << 7 << 30 << 0 << 0;
    QTest::newRow("shipped pair") << shipped << QString() << 2 << 2 << 18 << 2 << 10;
}

void TestReglementDB::figureLimits()
{
    QFETCH(QString, file);
    QFETCH(QString, version);
    QFETCH(int, disci);
    QFETCH(int, ak);
    QTemporaryDir dir;
    // An empty version becomes a null pointer, so the file keeps its own edition.
    const QString path = copyOf(dir, file, version.isEmpty() ? nullptr : version.toUtf8().constData());
    ReglementDB db;
    QVERIFY(db.open(path, true));
    // 77 is not an expected value, so a parameter left unwritten would show, also where 0 is
    // expected. The pointers are optional, as the last call shows.
    int maxOneWheel = 77;
    int minOneWheel = 77;
    QTEST(db.getFigureLimits(disci, ak, &maxOneWheel, &minOneWheel), "max");
    QTEST(minOneWheel, "minOneWheel");
    QTEST(maxOneWheel, "maxOneWheel");
    QTEST(db.getFigureLimits(disci, ak), "max");
}

void TestReglementDB::standSpinsAndSingleExercises()
{
    ReglementDB db;
    QVERIFY(db.open(fixture("odd_rulebook"), true));

    // The 42 must vanish, since the call replaces the list. The return value is not the number of
    // entries: 3 comes with two of them.
    QList<int> numbers{42};
    QCOMPARE(db.getTurnsOnSpotList(numbers, 1), 3);
    QCOMPARE(numbers, QList<int>({1021, 1034}));
    QCOMPARE(db.getTurnsOnSpotList(numbers, 2), 5); // two short rows: the last one wins
    QCOMPARE(numbers, QList<int>({2021}));
    // No rows is a success with 0; a failed query returns -1 instead.
    QCOMPARE(db.getTurnsOnSpotList(numbers, 4), 0);
    QVERIFY(numbers.isEmpty());

    AutoDeleteList<GroupLimit> limits;
    QCOMPARE(db.getStanddrehungen(limits, 1), 3);
    // The entries are allocated for the list, so the call has to switch on auto-delete or they
    // would leak.
    QVERIFY(limits.isAutoDelete());
    QCOMPARE(limits.size(), 2);
    QCOMPARE(QString::fromUtf8(limits.at(0)->nr), QStringLiteral("1021"));
    // The text keeps its letter here, whereas the number list above holds a bare 1034.
    QCOMPARE(QString::fromUtf8(limits.at(1)->nr), QStringLiteral("1034a"));

    QList<Figure> figures;
    QCOMPARE(db.getSeparateList(figures, 1), 2);
    QCOMPARE(figures.size(), 2);
    QVERIFY(!figures.at(0).isValid()); // 1021 has no letter: no code
    QCOMPARE(figures.at(1).text(), QStringLiteral("1104n"));

    QCOMPARE(db.getEinzeln(limits, 1), 2);
    QCOMPARE(limits.size(), 2);
    QCOMPARE(QString::fromUtf8(limits.at(0)->nr), QStringLiteral("1021"));

    ReglementDB book;
    QVERIFY(book.open(shipped, true));
    QCOMPARE(book.getTurnsOnSpotList(numbers, 1), 3);
    QCOMPARE(numbers, QList<int>({1181, 1182, 1183}));
    QCOMPARE(book.getSeparateList(figures, 2), 1);
    QCOMPARE(figures.size(), 2);
}

void TestReglementDB::failedQueriesEmptyTheirLists()
{
    LogCapture log;
    ReglementDB db; // no file open: every statement fails
    QList<int> numbers{1};
    QList<Figure> figures{Figure(QStringLiteral("1104n"))};
    AutoDeleteList<GroupLimit> limits;
    // A heap entry with auto-delete on, so emptying the list also frees it.
    limits.append(new GroupLimit{});
    limits.setAutoDelete(true);
    QList<RestrictedPassage> passages{RestrictedPassage()};
    QList<AltersklasseRow> classes{AltersklasseRow()};
    QList<Uebung> exercises{Uebung()};

    QCOMPARE(db.getTurnsOnSpotList(numbers, 1), -1);
    QCOMPARE(db.getSeparateList(figures, 1), -1);
    QCOMPARE(db.getStanddrehungen(limits, 1), -1);
    QCOMPARE(db.getEinzeln(limits, 1), -1);
    QVERIFY(!db.getRestrictedPassagesList(passages, 1));
    QVERIFY(!db.getUebungen(exercises));
    // This one returns nothing that is checked, so its failure shows in the emptied list alone; it
    // has no prefix in the loop below.
    db.getAgeClassList(classes, 1, 0);
    QVERIFY(numbers.isEmpty() && figures.isEmpty() && limits.isEmpty() && passages.isEmpty()
            && classes.isEmpty() && exercises.isEmpty());

    for (const char *prefix : {"getTurnsOnSpotList failed: ", "getSeparateList failed: ", "getStanddrehungen failed: ",
                               "getEinzeln failed: ", "getRestrictedPassagesList failed: ", "getUebungen failed: "})
        QCOMPARE(log.countStartingWith(QLatin1String(prefix)), 1);
    // Failed queries are logged and do not bring up a message.
    QCOMPARE(prompter->requests().size(), 0);
}

void TestReglementDB::tactical()
{
    ReglementDB db;
    QVERIFY(db.open(shipped, true));
    TaktischTable table;
    QVERIFY(db.getTaktisch(table, Figure(QStringLiteral("1181a"))));
    QCOMPARE(table.code, QStringLiteral("1181a"));
    QCOMPARE(table.firstAnzahl, 1);
    QCOMPARE(table.values, QList<int>({50, 120, 200, 290}));
    QVERIFY(db.getTaktisch(table, Figure(QStringLiteral("2181a"))));
    QCOMPARE(table.firstAnzahl, 2);
    QCOMPARE(table.values, QList<int>({100, 180, 270}));
    // An invalid figure matches no row: success with an empty table, unlike the missing table
    // further down, which gives false.
    QVERIFY(db.getTaktisch(table, Figure()));
    QCOMPARE(table.firstAnzahl, 0);
    QVERIFY(table.values.isEmpty());

    ReglementDB odd; // no "taktisch" table
    QVERIFY(odd.open(fixture("odd_rulebook"), true));
    // Leftovers from before: the failing call must still clear the values and set firstAnzahl to
    // 0, while the code is filled in from the argument.
    table.values << 5;
    table.firstAnzahl = 9;
    QVERIFY(!odd.getTaktisch(table, Figure(QStringLiteral("1181a"))));
    QCOMPARE(table.code, QStringLiteral("1181a"));
    QCOMPARE(table.firstAnzahl, 0);
    QVERIFY(table.values.isEmpty());
}

// Empty text, 0 and 0.0 mean that a condition is left out. A number prefix takes the place of the
// discipline, and an exact value takes the place of min and max. Numbers are padded to width 5
// with two decimals, which explains the second blank in "=  4.80" and its absence before 12.25.
// Discipline 9 searches for codes starting with 0.
void TestReglementDB::exerciseStatement_data()
{
    QTest::addColumn<QString>("nr");
    QTest::addColumn<int>("disci");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("min");
    QTest::addColumn<double>("max");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("where");

    QTest::newRow("prefix text min") << "1" << 0 << "Steiger" << 2.5 << 0.0 << 0.0
                                     << " WHERE Nr LIKE '1%' AND Text LIKE '%Steiger%' AND Ziffer >=  2.50 ";
    QTest::newRow("discipline 9") << "" << 9 << "" << 0.0 << 0.0 << 0.0 << " WHERE Nr LIKE '0%' ";
    QTest::newRow("discipline") << "" << 4 << "" << 0.0 << 0.0 << 0.0 << " WHERE Nr LIKE '4%' ";
    QTest::newRow("prefix before discipline") << "110" << 2 << "" << 0.0 << 0.0 << 0.0 << " WHERE Nr LIKE '110%' ";
    QTest::newRow("value wins") << "" << 1 << "" << 1.0 << 9.0 << 4.8 << " WHERE Nr LIKE '1%' AND Ziffer =  4.80 ";
    QTest::newRow("between") << "" << 1 << "" << 1.0 << 12.25 << 0.0
                             << " WHERE Nr LIKE '1%' AND Ziffer BETWEEN  1.00 and 12.25 ";
    QTest::newRow("max only") << "" << 1 << "" << 0.0 << 3.0 << 0.0 << " WHERE Nr LIKE '1%' AND Ziffer <=  3.00 ";
    // Doubling the apostrophe keeps it inside the SQL literal; single, it would end the text after
    // the d and break the statement.
    QTest::newRow("apostrophes quoted") << "1'" << 0 << "d'Art" << 0.0 << 0.0 << 0.0
                                        << " WHERE Nr LIKE '1''%' AND Text LIKE '%d''Art%' ";
}

void TestReglementDB::exerciseStatement()
{
    QFETCH(QString, nr);
    QFETCH(int, disci);
    QFETCH(QString, text);
    QFETCH(double, min);
    QFETCH(double, max);
    QFETCH(double, value);
    QFETCH(QString, where);
    UebungFilter filter;
    filter.nr = nr;
    filter.disci = disci;
    filter.text = text;
    filter.min = min;
    filter.max = max;
    filter.value = value;
    QCOMPARE(ReglementDB::uebungenStatement(&filter),
             QStringLiteral("SELECT Nr, Text, Ziffer FROM uebungen") + where + QStringLiteral(" ORDER BY Nr;"));
    QCOMPARE(ReglementDB::uebungenStatement(nullptr), QStringLiteral("SELECT Nr, Text, Ziffer FROM uebungen ORDER BY Nr;"));
}

void TestReglementDB::exercises()
{
    ReglementDB db;
    QVERIFY(db.open(shipped, true));
    QList<Uebung> list;
    QVERIFY(db.getUebungen(list));
    QStringList codes;
    for (const Uebung &u : qAsConst(list)) {
        QVERIFY2(u.isValid(), qPrintable(u.code.text()));
        codes << u.code.text();
    }
    QStringList sorted = codes;
    // The codes are plain ASCII, where QString order and SQLite's byte order agree, so a sorted
    // copy checks the ORDER BY.
    sorted.sort();
    QCOMPARE(codes, sorted);
    // The demo registrations and every discipline are served.
    for (const char *code : {"1001a", "1104n", "1181a", "1301n", "2250a", "2261a", "4001a", "5001a", "6001a", "7001a"})
        QVERIFY2(codes.contains(QLatin1String(code)), code);

    UebungFilter filter;
    filter.nr = QStringLiteral("1");
    filter.text = QStringLiteral("Steiger");
    filter.min = 5.0;
    {
        // Opened in a block of its own so that it counts the lines of this one query.
        LogCapture log;
        QVERIFY(db.getUebungen(list, &filter));
        QCOMPARE(log.countStartingWith(QStringLiteral("Querytext=")), 1);
    }
    codes.clear();
    for (const Uebung &u : qAsConst(list))
        codes << u.code.text();
    QCOMPARE(codes, QStringList({"1104na", "1105a", "1110a"}));
    QCOMPARE(list.at(0).value, 5.6);
    QCOMPARE(list.at(0).text, QStringLiteral("Steiger vorwärts im Kreis"));
    QVERIFY(list.at(2) == Figure(QStringLiteral("1110a")));

    filter = UebungFilter();
    filter.disci = 1;
    filter.value = 4.8;
    QVERIFY(db.getUebungen(list, &filter));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().code.text(), QStringLiteral("1104n"));

    filter = UebungFilter();
    filter.disci = 9;
    QVERIFY(db.getUebungen(list, &filter));
    // No shipped code starts with 0, so the query succeeds with an empty list.
    QVERIFY(list.isEmpty());

    // Odd rows: an apostrophe in the search text, an empty text, an invalid code.
    ReglementDB odd;
    QVERIFY(odd.open(fixture("odd_rulebook"), true));
    filter = UebungFilter();
    filter.text = QStringLiteral("d'Art");
    filter.disci = 1;
    QVERIFY(odd.getUebungen(list, &filter));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().code.text(), QStringLiteral("1400a"));
    QCOMPARE(list.first().value, 2.5);

    LogCapture log;
    filter = UebungFilter();
    filter.disci = 1;
    QVERIFY(odd.getUebungen(list, &filter));
    // Faulty rows stay in the list: 1500a has a good code but no text, 1x00a has text but no
    // usable code. The missing text is what gets logged as "no data", hence a single line.
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(4).code.text(), QStringLiteral("1500a"));
    QVERIFY(list.at(4).text.isEmpty());
    QVERIFY(!list.at(4).isValid());
    QVERIFY(!list.at(5).code.isValid()); // "1x00a"
    QCOMPARE(list.at(5).text, QStringLiteral("kein Code"));
    QCOMPARE(log.matching(QStringLiteral("no data")).size(), 1);
    QVERIFY(log.matching(QStringLiteral("no data")).first().contains(QStringLiteral("1500a")));
}

void TestReglementDB::passages()
{
    ReglementDB db;
    QVERIFY(db.open(fixture("odd_rulebook"), true));
    QList<RestrictedPassage> list;
    LogCapture log;
    // A bad code makes the whole call return false, yet the rows with good codes are still
    // delivered.
    QVERIFY(!db.getRestrictedPassagesList(list, 1)); // the row "1x10a" is rejected
    QCOMPARE(log.matching(QStringLiteral("getRestrictedPassagesList failed")).size(), 1);
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0).code.text(), QStringLiteral("1210a"));
    QCOMPARE(list.at(0).next, QList<int>({1050, 1051, 0, 0, 0, 0}));
    // 70000 fits the int list, whereas getUebergaenge below stores 16 bits: 70000 - 65536 = 4464.
    QCOMPARE(list.at(1).next, QList<int>({1301, 1302, 1303, 1304, 1305, 70000}));

    AutoDeleteList<PassageRule> rules;
    // This form does not reject codes, so 1x10a is kept at index 1 and the row with 70000 moves to
    // index 2.
    QVERIFY(db.getUebergaenge(rules, 1));
    QCOMPARE(rules.size(), 3);
    QCOMPARE(QString::fromUtf8(rules.at(1)->code), QStringLiteral("1x10a"));
    QCOMPARE(int(rules.at(1)->next[0]), 1001);
    QCOMPARE(int(rules.at(1)->next[1]), 0);
    QCOMPARE(int(rules.at(2)->next[5]), int(int16_t(70000)));

    ReglementDB book;
    QVERIFY(book.open(shipped, true));
    QVERIFY(book.getRestrictedPassagesList(list, 2));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().next.mid(0, 4), QList<int>({2261, 2262, 2270, 2280}));
}

void TestReglementDB::ageClasses()
{
    ReglementDB db;
    QVERIFY(db.open(fixture("odd_rulebook"), true));
    QList<AltersklasseRow> list;

    // Class 5: the unrestricted row gives ages and names, the restricted row a
    // quota, in either order of the rows.
    db.getAgeClassList(list, 1, 0);
    QStringList rows;
    for (const AltersklasseRow &row : qAsConst(list))
        rows << quotaText(row);
    QCOMPARE(rows, QStringList({"1 3-10 [] Kinder/Kinder w", "2 11-12 [] Schüler U13/Schülerinnen U13",
                                "3 13-14 [] Schüler U15/Schülerinnen U15", "5 15-18 [2:13-14] Jugend/Jugend w"}));
    db.getAgeClassList(list, 2, 0);
    rows.clear();
    for (const AltersklasseRow &row : qAsConst(list))
        rows << quotaText(row);
    QCOMPARE(rows, QStringList({"1 3-10 [] Kinder/Kinder w", "5 15-18 [2:13-14] Jugend/Jugend w",
                                "0 20-30 [] keine Klasse/keine Klasse w"}));

    db.getAgeClassList(list, 1, 5);
    QCOMPARE(list.size(), 1);
    QCOMPARE(quotaText(list.first()), QStringLiteral("5 15-18 [2:13-14] Jugend/Jugend w"));
    // Asked without a discipline, class 3 carries a quota of 1 aged 15 to 16, which the list for
    // discipline 1 above does not have.
    db.getAgeClassList(list, 0, 3);
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().quotas, QList<AgeQuota>({AgeQuota{1, 15, 16}}));
    db.getAgeClassList(list, 6, 0); // only the rows for every discipline
    QCOMPARE(list.size(), 1);

    ReglementDB book; // the team quotas of the shipped rule book
    QVERIFY(book.open(shipped, true));
    book.getAgeClassList(list, 4, 4);
    QCOMPARE(list.size(), 1);
    QCOMPARE(quotaText(list.first()), QStringLiteral("4 13-14 [1:15-16] Schüler U15/Schülerinnen U15"));
    book.getAgeClassList(list, 1, 0);
    QCOMPARE(list.size(), 6);
}

void TestReglementDB::ageClassesFixedForm()
{
    ReglementDB db;
    QVERIFY(db.open(fixture("odd_rulebook"), true));
    AutoDeleteList<Altersklasse_t> list;
    db.getAltersklassen(list, 1, 5);
    QVERIFY(list.isAutoDelete());
    // The fixed form does not merge: class 5 comes as two records, the base row with quota 0 and
    // the quota row with its own ages and names. getAgeClassList folds both into one entry and
    // takes the names of the base row.
    QCOMPARE(list.size(), 2);
    QCOMPARE(list.at(0)->quota, 0);
    QCOMPARE(list.at(0)->minAge, 15);
    QCOMPARE(list.at(1)->quota, 2);
    QCOMPARE(list.at(1)->minAge, 13);
    QCOMPARE(list.at(1)->maxAge, 14);
    QCOMPARE(QString::fromUtf8(list.at(1)->nameMale), QStringLiteral("Jugend Quote"));
    QCOMPARE(QString::fromUtf8(list.at(1)->nameFemale), QStringLiteral("Jugend Quote w"));

    db.getAltersklassen(list, 0, 0); // without a discipline: the first row only
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0)->ak, 1);
    db.getAltersklassen(list, 1, 0);
    // Classes 1, 2, 3 and 5, with class 5 counted twice: 4 + 1 = 5.
    QCOMPARE(list.size(), 5);
}

void TestReglementDB::categories()
{
    ReglementDB db;
    QVERIFY(db.open(shipped, true));
    // The key is built from discipline, sex and class, in that order; 1 selects the male name and
    // 2 the female one.
    QCOMPARE(db.getKategorieName(categoryKey(1, 2, 2)), QStringLiteral("1er Kunst Schülerinnen U11"));
    QCOMPARE(db.getKategorieName(1, 1, 7), QStringLiteral("1er Kunst Elite Männer"));
    QCOMPARE(db.getKategorieName(4, 2, 4), QStringLiteral("4er Kunst Schülerinnen U15"));
    // The shipped book has no class 1, so there is no name.
    QCOMPARE(db.getKategorieName(1, 1, 1), QString());
    QList<QuonDBString> list{QuonDBString(QStringLiteral("x"), 1)};
    db.getKategorien(list);
    // Six disciplines, six classes and two sexes make 72; the entry put in before is gone. Female
    // comes before male within a class.
    QCOMPARE(list.size(), 6 * 6 * 2);
    QCOMPARE(list.at(0).id, categoryKey(1, 2, 2));
    QCOMPARE(list.at(1).id, categoryKey(1, 1, 2));
    QCOMPARE(list.at(1).text, QStringLiteral("1er Kunst Schüler U11"));
}

void TestReglementDB::extraTrailingColumns()
{
    // The tables of this book have additional columns behind the expected ones; the methods must
    // take the leading columns and not stumble over the rest.
    ReglementDB db;
    QVERIFY(db.open(fixture("wide_rulebook"), true));
    QVERIFY(db.isNewRules());
    QCOMPARE(texts(db.getDisziplinen()), QStringList({"1=1er Kunst", "2=2er Kunst", "3=Dreier"}));
    QList<int> numbers;
    QCOMPARE(db.getTurnsOnSpotList(numbers, 1), 4);
    QCOMPARE(numbers, QList<int>({1181}));
    QList<Figure> figures;
    QCOMPARE(db.getSeparateList(figures, 1), 1);
    QCOMPARE(figures, QList<Figure>({Figure(QStringLiteral("1104n"))}));
    TaktischTable table;
    QVERIFY(db.getTaktisch(table, Figure(QStringLiteral("1181a"))));
    QCOMPARE(table.firstAnzahl, 2);
    QCOMPARE(table.values, QList<int>({125, 200}));
    QList<Uebung> exercises;
    QVERIFY(db.getUebungen(exercises));
    QCOMPARE(exercises.size(), 2);
    QCOMPARE(exercises.at(1).value, 3.5);
    QList<AltersklasseRow> classes;
    db.getAgeClassList(classes, 1, 0);
    QCOMPARE(classes.size(), 1);
    QCOMPARE(quotaText(classes.first()), QStringLiteral("4 15-16 [1:13-14] Junioren/Juniorinnen"));
    AutoDeleteList<Altersklasse_t> fixed;
    db.getAltersklassen(fixed, 1, 0);
    QCOMPARE(fixed.size(), 2);
    QCOMPARE(QString::fromUtf8(fixed.at(0)->nameFemale), QStringLiteral("Juniorinnen"));
}

// Every exercise the shipped rule book names in its other tables is one of its
// exercises, of the discipline the row is listed under.
void TestReglementDB::shippedRuleBookConsistent()
{
    ReglementDB db;
    QVERIFY(db.open(shipped, true));
    // Tied to the edition of the shipped file, so a new edition has to change this line too.
    QCOMPARE(db.version(), QStringLiteral("01.01.2026"));
    QList<Uebung> exercises;
    QVERIFY(db.getUebungen(exercises));
    QList<int> numbers;
    for (const Uebung &u : qAsConst(exercises))
        numbers << u.code.number();
    for (const QuonDBString &discipline : db.getDisziplinen()) {
        const int d = discipline.id;
        QList<int> spins;
        QVERIFY(db.getTurnsOnSpotList(spins, d) >= 0);
        QList<Figure> singles;
        QVERIFY(db.getSeparateList(singles, d) >= 0);
        QList<RestrictedPassage> passages;
        QVERIFY(db.getRestrictedPassagesList(passages, d));
        for (int n : qAsConst(spins)) {
            // The thousands digit is the discipline: 1181 / 1000 = 1.
            QVERIFY2(numbers.contains(n) && n / 1000 == d, qPrintable(QString::number(n)));
            TaktischTable table;
            // The spin list holds bare numbers, and a Figure needs a letter to be valid, so an a
            // is appended.
            QVERIFY(db.getTaktisch(table, Figure(QString::number(n) + QLatin1Char('a'))));
        }
        for (const Figure &f : qAsConst(singles))
            QVERIFY2(f.isValid() && numbers.contains(f.number()) && f.disci() == d, qPrintable(f.text()));
        for (const RestrictedPassage &p : qAsConst(passages)) {
            QVERIFY(numbers.contains(p.code.number()));
            // 0 marks an unused slot in next.
            for (int n : p.next)
                QVERIFY2(n == 0 || numbers.contains(n), qPrintable(QString::number(n)));
        }
        QList<AltersklasseRow> classes;
        db.getAgeClassList(classes, d, 0);
        QVERIFY(!classes.isEmpty());
        for (const AltersklasseRow &row : qAsConst(classes)) {
            QVERIFY(row.ak >= 1 && row.ak <= 7 && row.minAge <= row.maxAge);
            int maxOneWheel = 0;
            // Greater than 0 rules out the -1 given for an unknown discipline.
            QVERIFY(db.getFigureLimits(d, row.ak, &maxOneWheel) > 0);
        }
    }
}

TAVIX_TEST_MAIN_CORE(TestReglementDB)
#include "tst_reglementdb.moc"
