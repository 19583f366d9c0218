/*
 * Runs the demo import against real SQLite files in a temporary directory and checks what it
 * collects and stores. One test takes the whole path: importer and engine fill a fresh
 * WettkampfDB, and sheet, athlete and club are read back and matched through their ids. The other
 * tests call the importer alone, for the year it takes from the rule book and for the order club,
 * athlete, sheet that its steps depend on. Rule books are opened as copies, so a test can redate
 * one and leave the shipped file as it is.
 */
#include "demoimporter.h"
#include "meldeimportengine.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QTemporaryDir>

#include <sqlite3.h>

namespace {
// Opens without SQLITE_OPEN_CREATE, so a wrong path gives false instead of a new empty database.
// The statement is skipped if the open failed, but the close still runs: SQLite can hand out a
// handle even then, and closing a null one does nothing.
bool execRaw(const QString &path, const QString &sql)
{
    sqlite3 *handle = nullptr;
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
              && sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(handle);
    return ok;
}
} // namespace

class TstDemoImporter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    // The counter keeps paths unique across the tests, e.g. obmann1.ldb, then rules2.ldb.
    // openRuleBook relies on this, as QFile::copy refuses to overwrite an existing file.
    QString newPath(const char *stem) { return m_dir.filePath(QStringLiteral("%1%2.ldb").arg(stem).arg(++m_files)); }

    // The shipped rule book, its edition dated 1 January of year (0: as shipped).
    bool openRuleBook(ReglementDB &db, int year)
    {
        const QString path = newPath("rules");
        // QFile::copy carries the permissions over, so a read-only rule book would give a copy
        // that the UPDATE below could not change.
        if (!QFile::copy(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), path)
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner))
            return false;
        if (year && !execRaw(path, QStringLiteral("UPDATE Descriptor SET version = '01.01.%1';").arg(year)))
            return false;
        return db.open(path, true);
    }

private slots:
    // The demo import as the chief judge's command runs it: keep the sheet
    // name, start numbers on, exact address matches only.
    void storesTheDemoSheetWithoutQuestions()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath("obmann"), false));
        ReglementDB rules;
        QVERIFY(openRuleBook(rules, 0));
        // Taken from the book itself so that the birth date check below follows a new edition:
        // 2024 would expect 1 January 2015.
        const int year = DemoImporter(&rules).getReglementYear();
        QVERIFY(year >= 2020);

        ScriptedPrompter prompter;
        DemoImporter importer(&rules);
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&importer, &db, &rules, true, true, true));
        QCOMPARE(prompter.texts(), QStringList());
        QCOMPARE(engine.importedIds, QList<int>{999});

        QuonDBList<ACCompetitorData> sheets;
        QVERIFY(db.getACCompetitors(sheets));
        QCOMPARE(sheets.size(), 1);
        const ACCompetitorData &sheet = sheets.first();
        QCOMPARE(sheet.ID, 999);
        QStringList codes;
        for (int i = 0; i < 5; ++i)
            codes << sheet.getFigure(i);
        QCOMPARE(codes, QStringList({"1001a", "1104n", "1181a", "1301n", ""}));
        QCOMPARE(sheet.figures.checksum(), 0xA119DB8Du);
        QCOMPARE(sheet.getDisci(), 1);
        QCOMPARE(sheet.getGender(), 2);
        QCOMPARE(sheet.WbName, DemoImporter::firstName + QLatin1Char(' ') + DemoImporter::lastName);

        QuonDBList<Athlete> persons;
        QVERIFY(db.getAthletes(persons));
        QCOMPARE(persons.size(), 1);
        const Athlete &athlete = persons.first();
        QCOMPARE(sheet.getAthleteId(0), athlete.id);
        QCOMPARE(athlete.lizense, QStringLiteral("99999999999"));
        QCOMPARE(athlete.nation, QStringLiteral("GER"));
        QCOMPARE(athlete.gender, 2);
        QCOMPARE(athlete.birthDate, QDate(year - 9, 1, 1));
        QCOMPARE(athlete.vorname, DemoImporter::firstName);
        QCOMPARE(athlete.nachname, DemoImporter::lastName);

        QuonDBList<Club> clubs;
        QVERIFY(db.getVereine(clubs));
        QCOMPARE(clubs.size(), 1);
        QCOMPARE(clubs.first().Name, DemoImporter::clubName);
        QCOMPARE(athlete.verein, clubs.first().ID);
        QCOMPARE(sheet.clubID, clubs.first().ID);

        // A second demo import finds the club and athlete and stores the
        // sheet again under its number.
        DemoImporter again(&rules);
        MeldeImportEngine second;
        QVERIFY(second.importMeldung(&again, &db, &rules, true, true, true));
        QCOMPARE(second.importedIds, QList<int>{999});
        // Refills the list that athlete refers into, so that reference must not be used from here
        // on.
        QVERIFY(db.getAthletes(persons));
        QCOMPARE(persons.size(), 1);
        QCOMPARE(db.starterCount(), 1);
    }

    void yearOfTheRuleBook_data()
    {
        QTest::addColumn<int>("edition");
        QTest::addColumn<int>("year");
        // An edition of -1 makes the test pass a null rule book, which expects the fallback 2020.
        // The 2016 row lies below that and so shows that 2020 is no lower limit.
        QTest::newRow("no rule book") << -1 << 2020;
        QTest::newRow("2024") << 2024 << 2024;
        QTest::newRow("2016") << 2016 << 2016;
    }
    void yearOfTheRuleBook()
    {
        QFETCH(int, edition);
        QFETCH(int, year);
        ReglementDB rules;
        if (edition > 0)
            QVERIFY(openRuleBook(rules, edition));
        DemoImporter importer(edition > 0 ? &rules : nullptr);
        QCOMPARE(importer.getReglementYear(), year);
        QCOMPARE(importer.getStarterId(), 999);
        QVERIFY(importer.import());
        QCOMPARE(importer.athletes.size(), 1);
        QCOMPARE(importer.athletes.first().birthDate, QDate(year - 9, 1, 1));
        QCOMPARE(importer.starters.size(), 1);
        QCOMPARE(importer.starters.first().ID, 999);
    }

    // Without a collected club no athlete follows, without an athlete no sheet.
    void dependantsNeedTheirOwners()
    {
        DemoImporter importer(nullptr);
        // A refused step has to return false and also leave its list empty. The same importer is
        // used on below, so a refusal must not keep it from succeeding once the club is there.
        QVERIFY(!importer.ImportSportler());
        QVERIFY(importer.athletes.isEmpty());
        QVERIFY(!importer.ImportStarter());
        QVERIFY(importer.starters.isEmpty());
        QVERIFY(importer.ImportVereine());
        QVERIFY(importer.ImportSportler());
        QCOMPARE(importer.athletes.first().verein, importer.clubs.first().ID);
        QVERIFY(importer.ImportStarter());
        QCOMPARE(importer.starters.first().getAthleteId(0), importer.athletes.first().id);
    }
};

TAVIX_TEST_MAIN(TstDemoImporter)
#include "tst_demoimporter.moc"
