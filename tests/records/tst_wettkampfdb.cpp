#include "logcapture.h"
#include "oldteamtable.h"
#include "scriptedprompter.h"
#include "smalldisk.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

namespace {

const QString judged =
    QStringLiteral("Der Starter kann nicht geändert werden, weil Wertungen zugeordnet sind!");

QStringList columnsOf(QuonDB &db, const QString &table)
{
    QuonDBResult r;
    db.describeTable(table, r);
    return r.names;
}

// The declared type of a column, from SQLite's table description.
QString typeOf(QuonDB &db, const QString &table, const QString &column)
{
    QuonDBResult r;
    db.select(QStringLiteral("PRAGMA table_info(%1);").arg(table), r);
    for (const QStringList &row : r.rows)
        if (row.value(1) == column)
            return row.value(2);
    return QStringLiteral("<missing>");
}

// A competition database whose statements the connection refuses from the
// start of its set-up on: a trigger of the connection alone (a file that
// carries one of its own is not opened), created before the upgrade runs.
class RefusingWettkampfDB : public WettkampfDB
{
public:
    explicit RefusingWettkampfDB(const QString &refused)
        : m_refused(refused)
    {
    }
    bool setup() override
    {
        if (!m_refused.isEmpty()
            && !exec(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE %1 BEGIN "
                                    "SELECT RAISE(ABORT, 'database or disk is full'); END;")
                         .arg(m_refused)))
            return false;
        return WettkampfDB::setup();
    }

private:
    QString m_refused;
};

Starter_t sheet(const char *name, int athlete)
{
    Starter_t r;
    std::memset(&r, 0, sizeof r);
    std::strcpy(r.WbName, name);
    r.Verein = 1;
    r.s0 = athlete;
    r.Diszi = 1;
    r.AK = 3;
    r.m_w = 1;
    std::strcpy(r.u0, "1104n");
    return r;
}

// Stores a judgement of a sheet by a jury at a given time stamp.
int judge(WertungListeDB &db, int wbId, int wettId, int jury, int state, qint64 time = 0)
{
    ACJudgementData j;
    j.WbID = wbId;
    j.WettID = wettId;
    j.Gericht = jury;
    j.State = state;
    j.Obmann = QStringLiteral("Chef");
    const int id = db.insertJudgement(j);
    if (id > 0 && time > 0) {
        j.timeStamp = QDateTime::fromSecsSinceEpoch(time);
        db.updateJudgement(j);
    }
    return id;
}

// A competition of that name; its id.
int addCompetition(WertungListeDB &db, const QString &name)
{
    Competition c;
    c.Name = name;
    return db.insertCompetition(c);
}

// Club 1 and person 1, who starts for it: what a sheet needs in the result list.
bool addClubAndPerson(WertungListeDB &db)
{
    Club club;
    club.setName(QStringLiteral("RV Halle"));
    Athlete athlete;
    athlete.verein = 1;
    return db.insertVerein(club) == 1 && db.insertAthlete(athlete) == 1;
}

} // namespace

class TstWettkampfDB : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

    QString newPath() { return m_dir.filePath(QStringLiteral("w%1.ldb").arg(++m_files)); }
    // The file does not open: the database's reason, "database or disk is
    // full", is the error and is shown in one box.
    static void verifyFullDiskRefusal(WettkampfDB &db, const QString &path, ScriptedPrompter &prompter)
    {
        QVERIFY(!db.open(path, false));
        QVERIFY2(db.lastError().contains(QStringLiteral("database or disk is full")), qPrintable(db.lastError()));
        QCOMPARE(prompter.requests().size(), 1);
        QVERIFY2(prompter.texts().value(0).contains(QStringLiteral("database or disk is full")),
                 qPrintable(prompter.texts().value(0)));
    }

private slots:
    void newFile()
    {
        LogCapture log;
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        // the judgement columns are added once the file is typed, never before
        QVERIFY(log.matching(QStringLiteral("no such table: wertung")).isEmpty());
        QVERIFY(log.matching(QStringLiteral("ALTE WertungsLISTE")).isEmpty());
        QCOMPARE(db.magic(), 640112);
        for (const char *table :
             {"vereine", "sportler", "namen", "wettkampf", "starter", "Teams", "wertung", "zeiten", "OOC"})
            QVERIFY2(db.hasTable(QLatin1String(table)), table);
        const QStringList columns = columnsOf(db, QStringLiteral("wertung"));
        QCOMPARE(columns.size(), 197);
        QCOMPARE(columns.at(12), QStringLiteral("X1"));
        QCOMPARE(columns.last(), QStringLiteral("T9_PKT"));
        for (int n = 1; n <= 9; ++n)
            QCOMPARE(typeOf(db, QStringLiteral("wertung"), QStringLiteral("T%1_PKT").arg(n)),
                     n <= 5 ? QString() : QStringLiteral("INT"));
        QCOMPARE(db.startNumberOf(17), 17);
        QCOMPARE(WettkampfDB::staticMetaObject.className(), "WertungListeDB");
    }

    void registrationFileIsRefused()
    {
        const QString path = newPath();
        {
            MeldeListeDB registrations;
            QVERIFY(registrations.open(path, false));
        }
        ScriptedPrompter prompter;
        LogCapture log;
        WettkampfDB db;
        QVERIFY(!db.open(path, false));
        QVERIFY(log.contains(QStringLiteral("Dies ist keine Datenbank vom erforderlichen Typ!")));
        MeldeListeDB again;
        QVERIFY(again.open(path, false));
        QVERIFY(!again.hasTable(QStringLiteral("wertung")));
    }

    void oldFilesAreUpgraded()
    {
        const QString path = newPath();
        {
            WettkampfDB db;
            QVERIFY(db.open(path, false));
            QVERIFY(db.exec("DROP TABLE wertung;"));
            QStringList exercises;
            for (int n = 1; n <= 28; ++n)
                exercises << QStringLiteral("X%1 INT, W%1 INT, S%1 INT, O%1 INT, P%1 INT").arg(n);
            QVERIFY(db.exec(
                QStringLiteral("CREATE TABLE wertung ( ID INTEGER PRIMARY KEY,WbID INTEGER,WettID INTEGER,"
                               "Startnummer INTEGER,timeStamp INTEGER,State INT,Gericht INT,Ansager "
                               "VARCHAR(32),Schreiber VARCHAR(32),Obmann VARCHAR(32),AbzugSchw INT , "
                               "AbzugAusf INT,") +
                exercises.join(QStringLiteral(", ")) + QStringLiteral(" );")));
            QVERIFY(db.exec(
                "CREATE TABLE mannschaft ( s0 INTEGER, s1 INTEGER, s2 INTEGER, s3 INTEGER, s4 INTEGER, "
                "s5 INTEGER, Diszi INTEGER, Name VARCHAR(32) );"));
            QVERIFY(db.exec("INSERT INTO mannschaft VALUES ( 11, 12, 13, 14, 0, 0, 4, 'Vierer A' );"));
            QVERIFY(db.exec("INSERT INTO mannschaft VALUES ( 21, 22, 0, 0, 0, 0, 2, 'Paar B' );"));
            Starter_t r = sheet("Paar", 21);
            r.s1 = 22;
            r.Diszi = 2;
            std::memset(r.u0, 0, sizeof r.u0);
            QVERIFY(db.insertStarter(r) > 0);
        }
        LogCapture log;
        WettkampfDB db;
        QVERIFY(db.open(path, false));
        const QStringList columns = columnsOf(db, QStringLiteral("wertung"));
        QCOMPARE(columns.size(), 197);
        QStringList added;
        for (const char *c : {"X29", "W29", "S29", "O29", "P29", "X30", "W30", "S30", "O30", "P30", "A_X",
                              "A_W", "A_S", "A_O", "E_X", "E_W", "E_S", "E_O", "T1_LFD"})
            added << QLatin1String(c);
        QCOMPARE(columns.mid(152, added.size()), added);
        const QStringList lines = log.lines();
        const int old = lines.indexOf(QStringLiteral("ALTE WertungsLISTE"));
        const int start = lines.indexOf(QStringLiteral("add Anfang"));
        const int end = lines.indexOf(QStringLiteral("add Ende"));
        QVERIFY(old >= 0 && start > old && end > start);
        QCOMPARE(lines.value(old + 1), QStringLiteral("ALTER TABLE wertung ADD COLUMN X29 INT;"));
        QCOMPARE(lines.value(start + 1), QStringLiteral("ALTER TABLE wertung ADD COLUMN A_X INT;"));
        QVERIFY(lines.contains(QStringLiteral("ALTER TABLE wertung ADD COLUMN T9_PKT INT;")));

        // the old team table became two teams and is gone
        QVERIFY(log.contains(QStringLiteral("convertMannschaft2Team ...")));
        QVERIFY(log.contains(QStringLiteral("got 2 teams.")));
        QVERIFY(!db.hasTable(QStringLiteral("mannschaft")));
        QuonDBList<ACTeamData> teams;
        QVERIFY(db.getTeams(teams));
        QCOMPARE(teams.size(), 2);
        QCOMPARE(teams.at(0).athletes, (QList<int>{11, 12, 13, 14}));
        QCOMPARE(teams.at(0).Diszi, 4);
        QCOMPARE(teams.at(0).Name, QStringLiteral("Vierer A"));
        QCOMPARE(teams.at(1).Name, QStringLiteral("Paar B"));
        Starter_t linked;
        QVERIFY(db.getStarterById(linked, 1));
        QCOMPARE(linked.teamID, teams.at(1).ID);
        db.close();
        log.clear();
        QVERIFY(db.open(path, false));
        QVERIFY(log.matching(QStringLiteral("ALTER")).isEmpty());
        QVERIFY(db.getTeams(teams));
        QCOMPARE(teams.size(), 2);
    }

    // The chief's and the station's database, upgraded from the old
    // format above or made new, stays below a tenth of every bound on a
    // given file's schema, so that a backup of it always opens.
    void ownFileFarWithinTheSchemaBounds()
    {
        const QString path = newPath();
        WettkampfDB db;
        QVERIFY(db.open(path, false));
        QuonDBResult r;
        QVERIFY(db.select("SELECT count(*), max(length(sql)), total(length(sql)) FROM sqlite_master;", r));
        qInfo("judgement database: %s entries, longest %s, all %s characters", qPrintable(r.rows.value(0).value(0)),
              qPrintable(r.rows.value(0).value(1)), qPrintable(r.rows.value(0).value(2)));
        QVERIFY(r.rows.value(0).value(0).toInt() * 10 < QuonDB::schemaEntryLimit());
        QVERIFY(r.rows.value(0).value(1).toInt() * 10 < QuonDB::schemaEntryTextLimit());
        QVERIFY(r.rows.value(0).value(2).toDouble() * 10 < QuonDB::schemaTextLimit());
    }

    void halfAddedGroupIsCompleted()
    {
        const QString path = newPath();
        {
            WettkampfDB db;
            QVERIFY(db.open(path, false));
            // a file whose end group was cut off after E_X
            QVERIFY(db.exec("CREATE TABLE w2 AS SELECT * FROM wertung;"));
            QStringList keep = columnsOf(db, QStringLiteral("wertung"));
            keep = keep.mid(0, keep.indexOf(QStringLiteral("E_W")));
            QVERIFY(db.exec("DROP TABLE wertung;"));
            QVERIFY(
                db.exec(QStringLiteral("CREATE TABLE wertung AS SELECT %1 FROM w2;").arg(keep.join(','))));
            QVERIFY(db.exec("DROP TABLE w2;"));
        }
        WettkampfDB db;
        QVERIFY(db.open(path, false));
        const QStringList columns = columnsOf(db, QStringLiteral("wertung"));
        QCOMPARE(columns.size(), 197);
        for (const char *c : {"E_W", "E_S", "E_O", "T1_LFD", "T9_PKT"})
            QVERIFY2(columns.contains(QLatin1String(c)), c);
    }

    void judgedSheetsAreGuarded()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        Starter_t r = sheet("Eins", 5);
        QCOMPARE(db.insertStarter(r), 1);
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Datum = QDate(2026, 1, 1);
        QCOMPARE(db.insertCompetition(c), 1);
        QVERIFY(judge(db, 1, 1, 1, 2) > 0);

        // the row as stored is taken; any change of a scored sheet is
        // refused, as for the sheet as a record
        Starter_t read;
        QVERIFY(db.getStarterById(read, 1));
        QCOMPARE(db.updateStarter(read), 1);
        std::strcpy(r.WbName, "Eins neu");
        QCOMPARE(db.updateStarter(r), -1);
        QCOMPARE(db.lastError(), judged);
        QVERIFY(db.getStarterById(read, 1));
        QCOMPARE(QByteArray(read.WbName), QByteArray("Eins"));
        std::strcpy(r.u0, "1105n");
        QCOMPARE(db.updateStarter(r), -1);
        QCOMPARE(db.lastError(), judged);
        // the same guard for the sheet as a record: its judgements of any
        // competition count
        ACCompetitorData record;
        QVERIFY(db.getCompetitorById(record, 1));
        QVERIFY(record.setFigure(0, QStringLiteral("1106n")));
        QVERIFY(!db.updateStarter(record));
        QCOMPARE(db.lastError(), judged);
        QVERIFY(db.getStarterById(read, 1));
        QCOMPARE(QByteArray(read.u0), QByteArray(sheet("Eins", 5).u0));
        QVERIFY(!db.removeStarter(1));
        QVERIFY(!db.removeWettkampf(1));
        QCOMPARE(db.lastError(),
                 QStringLiteral("Der Wettkampf kann nicht gelöscht werden, weil Wertungen zugeordnet sind!"));
        QVERIFY(!db.removeAllWettkaempfe());
        QVERIFY(!db.removeAllSportler());
        ACTeamData team;
        team.Diszi = 1;
        team.addAthlete(5);
        QVERIFY(db.insertTeam(team) > 0);
        QVERIFY(!db.removeAllStarter());
        QCOMPARE(db.count(QStringLiteral("Teams")), 1); // nothing deleted
        QCOMPARE(db.starterCount(), 1);

        // a sheet whose only judgement is an absence: the judgement goes, the change is stored
        Starter_t other = sheet("Zwei", 6);
        QCOMPARE(db.insertStarter(other), 2);
        const int absent = judge(db, 2, 1, 1, 6);
        std::strcpy(other.u0, "1106n");
        QCOMPARE(db.updateStarter(other), 1);
        ACJudgementData gone;
        QVERIFY(!db.getJudgementById(gone, absent));

        // a competition without judgements goes with its OOC rows
        Competition second;
        second.Name = QStringLiteral("Zweiter");
        second.Datum = QDate(2026, 2, 1);
        QCOMPARE(db.insertCompetition(second), 2);
        db.addOOC(2, 1);
        QVERIFY(db.removeWettkampf(2));
        QVERIFY(!db.isOOC(2, 1));
        QVERIFY(!db.removeWettkampf(0));
    }

    // A registration is stored whole or not at all: its starter row, its
    // team's best result and the removal of its unscored marks. A store the
    // database refuses part of leaves all three as they were, says the
    // database's reason and signals nothing; one it takes removes the marks.
    void registrationStoredWhole_data()
    {
        QTest::addColumn<QString>("store");   // "record" or "row" form, insert or update
        QTest::addColumn<bool>("marks");      // the stored sheet has an absence
        QTest::addColumn<QString>("refused"); // the table whose writes fail; none: stored
        QTest::addColumn<int>("id");          // the id the update names
        QTest::newRow("record insert, team refused") << "record insert" << false << "Teams" << 0;
        QTest::newRow("record update, team refused") << "record update" << false << "Teams" << 1;
        QTest::newRow("row insert, team refused") << "row insert" << false << "Teams" << 0;
        QTest::newRow("row update, team refused") << "row update" << false << "Teams" << 1;
        QTest::newRow("record update with absence, starter refused")
            << "record update" << true << "starter" << 1;
        QTest::newRow("record update with absence, team refused") << "record update" << true << "Teams" << 1;
        QTest::newRow("row update with absence, starter refused") << "row update" << true << "starter" << 1;
        QTest::newRow("record update with absence, stored") << "record update" << true << "" << 1;
        QTest::newRow("row update with absence, stored") << "row update" << true << "" << 1;
        // Without an id the update is refused, and no sheet's marks go.
        QTest::newRow("unsaved record with absence") << "record update" << true << "" << 0;
    }
    void registrationStoredWhole()
    {
        QFETCH(QString, store);
        QFETCH(bool, marks);
        QFETCH(QString, refused);
        QFETCH(int, id);
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        ACTeamData team;
        team.Diszi = 1;
        team.addAthlete(5);
        team.setName(QStringLiteral("Eins"));
        team.Best = 9000;
        team.BestOrt = QStringLiteral("Halle");
        QCOMPARE(db.insertTeam(team), 1);
        Starter_t row = sheet("Eins", 5);
        row.teamID = 1;
        row.Bestleistung = 9000;
        std::strcpy(row.PbOrt, "Halle");
        QCOMPARE(db.insertStarter(row), 1);
        if (marks)
            QVERIFY(judge(db, 1, 1, 1, 6) > 0);
        ACCompetitorData before;
        QVERIFY(db.getCompetitorById(before, 1));
        QCOMPARE(int(before.team.Best), 9000);

        ACCompetitorData changed = before;
        changed.ID = id;
        changed.setGiven(9.5);
        changed.team.Best = 9500;
        changed.setPbOrt(QStringLiteral("Kassel"));
        if (!refused.isEmpty()) {
            const char *event = refused == QLatin1String("Teams") ? "UPDATE" : "INSERT";
            QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE %1 ON %2 "
                                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;")
                                .arg(QLatin1String(event), refused)));
        }
        QSignalSpy starterChanged(&db, &MeldeListeDB::signalStarterChanged);
        QSignalSpy marksRemoved(&db, &WertungListeDB::signalWertungRemoved);
        Starter_t changedRow = changed.toStarter();
        bool stored = false;
        if (store == QLatin1String("record insert"))
            stored = db.insertStarter(changed) > 0;
        else if (store == QLatin1String("record update"))
            stored = db.updateStarter(changed);
        else if (store == QLatin1String("row insert"))
            stored = db.insertStarter(changedRow) > 0;
        else
            stored = db.updateStarter(changedRow) == 1;

        const bool expected = refused.isEmpty() && id > 0;
        QCOMPARE(stored, expected);
        QCOMPARE(starterChanged.size(), expected ? 1 : 0);
        QCOMPARE(marksRemoved.size(), expected && marks ? 1 : 0);
        if (!refused.isEmpty())
            QVERIFY2(db.lastError().endsWith(QStringLiteral("database or disk is full")),
                     qPrintable(db.lastError()));
        QCOMPARE(db.starterCount(), 1);
        ACCompetitorData after;
        QVERIFY(db.getCompetitorById(after, 1));
        ACTeamData teamAfter;
        QVERIFY(db.getTeam(teamAfter, 1));
        QCOMPARE(after.given, expected ? 950 : before.given);
        QCOMPARE(int(after.team.Best), expected ? 9500 : 9000);
        QCOMPARE(int(teamAfter.Best), expected ? 9500 : 9000);
        QCOMPARE(teamAfter.BestOrt, expected ? QStringLiteral("Kassel") : QStringLiteral("Halle"));
        ACJudgementList left;
        const JudgementFilter all;
        db.getWertungList(left, &all);
        QCOMPARE(left.size(), marks && !expected ? 1 : 0);
    }

    // Clearing a table is stored whole or not at all, and a clearing the
    // database refuses at its commit (a full disk: the deletions are written
    // out only there) or at a later table of the group reports the reason
    // and leaves every row where it was.
    void removeAllRefused_data()
    {
        QTest::addColumn<QString>("table"); // what is cleared
        QTest::addColumn<bool>("fullDisk"); // else a trigger refuses the table's deletion
        QTest::newRow("competitions, full disk") << "wettkampf" << true;
        QTest::newRow("competitions refused after their marks") << "wettkampf" << false;
        QTest::newRow("starters and teams, full disk") << "starter" << true;
        QTest::newRow("starters refused after their teams") << "starter" << false;
        QTest::newRow("athletes, full disk") << "sportler" << true;
        QTest::newRow("clubs, full disk") << "vereine" << true;
    }
    void removeAllRefused()
    {
        QFETCH(QString, table);
        QFETCH(bool, fullDisk);
        SmallDisk disk;
        if (fullDisk)
            TAVIX_REQUIRE_SMALL_DISK(disk);
        WettkampfDB db;
        QVERIFY(db.open(fullDisk ? disk.filePath(QStringLiteral("w.ldb")) : newPath(), false));
        const auto clear = [&db, &table] {
            if (table == QLatin1String("wettkampf"))
                return db.removeAllWettkaempfe();
            if (table == QLatin1String("starter"))
                return db.removeAllStarter();
            if (table == QLatin1String("sportler"))
                return db.removeAllSportler();
            return db.removeAllVereine();
        };
        const auto rows = [&db] {
            return QList<int>{db.count(QStringLiteral("wettkampf")), db.count(QStringLiteral("starter")),
                              db.count(QStringLiteral("Teams")),     db.count(QStringLiteral("sportler")),
                              db.count(QStringLiteral("vereine")),   db.count(QStringLiteral("OOC"))};
        };
        Club club;
        club.setName(QStringLiteral("RV Halle"));
        QVERIFY(db.insertVerein(club) > 0);
        if (table != QLatin1String("vereine")) {
            Athlete athlete;
            QVERIFY(db.insertAthlete(athlete) > 0);
        }
        Competition competition;
        competition.Name = QStringLiteral("Pokal");
        if (table == QLatin1String("wettkampf"))
            QVERIFY(db.insertCompetition(competition) > 0);
        // the marks go with the competitions and the sheets, or stay with them
        if (table == QLatin1String("wettkampf") || table == QLatin1String("starter"))
            db.addOOC(1, 1);
        if (table == QLatin1String("starter")) {
            ACTeamData team;
            team.Diszi = 1;
            team.addAthlete(5);
            QVERIFY(db.insertTeam(team) > 0);
            Starter_t row = sheet("Eins", 5);
            QVERIFY(db.insertStarter(row) > 0);
        }
        const QList<int> before = rows();
        if (fullDisk)
            QVERIFY(db.checkpoint() && disk.fill());
        else
            QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON %1 BEGIN "
                                           "SELECT RAISE(ABORT, 'database or disk is full'); END;")
                                .arg(table)));

        QVERIFY(!clear());
        QVERIFY2(db.lastError().endsWith(QStringLiteral("database or disk is full")),
                 qPrintable(db.lastError()));
        QVERIFY(!db.inTransaction());
        if (fullDisk)
            disk.makeRoom();
        else
            QVERIFY(db.exec("DROP TRIGGER keep;"));
        QCOMPARE(rows(), before);

        QVERIFY(clear());
        QCOMPARE(db.count(table), 0);
    }

    // A sheet with a scored judgement in one competition and a newer
    // absence in another: the row form refuses a change, as the record form
    // does, and keeps both judgements.
    void judgedRowKeepsOtherCompetitions()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        Starter_t r = sheet("Eins", 5);
        QCOMPARE(db.insertStarter(r), 1);
        const int scored = judge(db, 1, 2, 1, 2, 100);
        const int absent = judge(db, 1, 3, 1, 6, 200);
        QVERIFY(scored > 0 && absent > 0);
        QSignalSpy removed(&db, &WertungListeDB::signalWertungRemoved);
        std::strcpy(r.WbName, "Eins neu");
        QCOMPARE(db.updateStarter(r), -1);
        QCOMPARE(db.lastError(), judged);
        ACCompetitorData record;
        QVERIFY(db.getCompetitorById(record, 1));
        QCOMPARE(record.WbName, QStringLiteral("Eins"));
        record.setName(QStringLiteral("Eins neu"));
        QVERIFY(!db.updateStarter(record));
        QCOMPARE(db.lastError(), judged);
        QCOMPARE(db.count(QStringLiteral("wertung")), 2);
        QCOMPARE(removed.size(), 0);
        QVERIFY(db.isJudged(1));
    }

    // The guards count every judgement of a sheet or competition, also those
    // of jury numbers outside 1..3 (a station that has not learnt its jury
    // stores 0), however many there are.
    void guardsCountEveryJury_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("jury");
        QTest::addColumn<int>("judgements");
        for (const char *operation :
             {"removeStarter", "removeWettkampf", "removeAllStarter", "removeAllWettkaempfe", "row codes"})
            for (const int jury : {0, 4})
                for (const int judgements : {1, 2})
                    QTest::addRow("%s, %d of jury %d", operation, judgements, jury)
                        << QString::fromLatin1(operation) << jury << judgements;
    }
    void guardsCountEveryJury()
    {
        QFETCH(QString, operation);
        QFETCH(int, jury);
        QFETCH(int, judgements);
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        Starter_t r = sheet("Eins", 5);
        QCOMPARE(db.insertStarter(r), 1);
        QCOMPARE(addCompetition(db, QStringLiteral("Pokal")), 1);
        for (int n = 0; n < judgements; ++n)
            QVERIFY(judge(db, 1, 1, jury, 2, 100 + n) > 0);
        bool done = true;
        if (operation == QLatin1String("removeStarter"))
            done = db.removeStarter(1);
        else if (operation == QLatin1String("removeWettkampf"))
            done = db.removeWettkampf(1);
        else if (operation == QLatin1String("removeAllStarter"))
            done = db.removeAllStarter();
        else if (operation == QLatin1String("removeAllWettkaempfe"))
            done = db.removeAllWettkaempfe();
        else {
            std::strcpy(r.u0, "1105n");
            done = db.updateStarter(r) == 1;
        }
        QVERIFY(!done);
        QVERIFY2(db.lastError().contains(QStringLiteral("weil Wertungen zugeordnet sind!")),
                 qPrintable(db.lastError()));
        QCOMPARE(db.starterCount(), 1);
        QCOMPARE(db.count(QStringLiteral("wettkampf")), 1);
        QCOMPARE(db.count(QStringLiteral("wertung")), judgements);
        Starter_t read;
        QVERIFY(db.getStarterById(read, 1));
        QCOMPARE(QByteArray(read.u0), QByteArray("1104n"));
    }

    // A clearing removes the out-of-competition marks of what it removes:
    // SQLite hands the ids of emptied tables out again, and a new competition
    // or sheet must not find an old mark.
    void clearingRemovesMarks_data()
    {
        QTest::addColumn<QString>("clearing");
        QTest::newRow("judgements") << "judgements";
        QTest::newRow("sheets and judgements") << "sheets and judgements";
        QTest::newRow("competitions") << "competitions";
        QTest::newRow("sheets") << "sheets";
    }
    void clearingRemovesMarks()
    {
        QFETCH(QString, clearing);
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        QVERIFY(addClubAndPerson(db));
        Starter_t r = sheet("Eins", 1);
        QCOMPARE(db.insertStarter(r), 1);
        QCOMPARE(addCompetition(db, QStringLiteral("Pokal")), 1);
        db.addOOC(1, 1);
        if (clearing == QLatin1String("judgements") || clearing == QLatin1String("sheets and judgements")) {
            QVERIFY(judge(db, 1, 1, 1, 2) > 0);
            QCOMPARE(db.clearJudging(clearing != QLatin1String("judgements")), QString());
        } else if (clearing == QLatin1String("competitions")) {
            QVERIFY(db.removeAllWettkaempfe());
        } else {
            QVERIFY(db.removeAllStarter());
        }
        QCOMPARE(db.count(QStringLiteral("OOC")), 0);
        if (db.count(QStringLiteral("vereine")) == 0)
            QVERIFY(addClubAndPerson(db));
        if (db.starterCount() == 0)
            QCOMPARE(db.insertStarter(r), 1);
        if (db.count(QStringLiteral("wettkampf")) == 0)
            QCOMPARE(addCompetition(db, QStringLiteral("Neu")), 1);
        QVERIFY(!db.isOOC(1, 1));
        StartErgebnisList list;
        QVERIFY(db.getErgebnisListe(list, 1, 0, QString()));
        QCOMPARE(list.size(), 2); // the category's header and the sheet
        QCOMPARE(int(list.at(1)->outOfCompetition), 0);
    }

    // A competition whose removal the database refuses keeps its marks.
    void refusedRemovalKeepsMarks()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        QCOMPARE(addCompetition(db, QStringLiteral("Pokal")), 1);
        db.addOOC(1, 7);
        QVERIFY(db.exec("CREATE TRIGGER keep BEFORE DELETE ON wettkampf BEGIN "
                        "SELECT RAISE(ABORT, 'database or disk is full'); END;"));
        QSignalSpy removed(&db, &AddressDB::signalWettkampfRemoved);
        QVERIFY(!db.removeWettkampf(1));
        QVERIFY2(db.lastError().endsWith(QStringLiteral("database or disk is full")),
                 qPrintable(db.lastError()));
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.count(QStringLiteral("wettkampf")), 1);
        QVERIFY(db.isOOC(1, 7));
        QCOMPARE(removed.size(), 0);
        QVERIFY(db.exec("DROP TRIGGER keep;"));
        QVERIFY(db.removeWettkampf(1));
        QVERIFY(!db.isOOC(1, 7));
        QCOMPARE(removed.size(), 1);
    }

    // The old team table is dropped only once every team and its sheets'
    // links are stored; otherwise the file does not open, says why and keeps
    // the old table, and a later opening converts it.
    void teamConversionRefused_data()
    {
        QTest::addColumn<QString>("refused"); // a trigger's table and event, or "disk"
        QTest::newRow("teams refused") << "INSERT ON Teams";
        QTest::newRow("links refused") << "INSERT ON starter";
        // The second registration's link is stored: the first one's reason stays.
        QTest::newRow("first link refused") << "INSERT ON starter WHEN NEW.ID = 1";
        QTest::newRow("full disk") << "disk";
    }
    void teamConversionRefused()
    {
        QFETCH(QString, refused);
        SmallDisk disk;
        const bool full = refused == QLatin1String("disk");
        if (full)
            TAVIX_REQUIRE_SMALL_DISK(disk);
        const QString path = full ? disk.filePath(QStringLiteral("alt.ldb")) : newPath();
        {
            WettkampfDB db;
            QVERIFY(db.open(path, false));
            QVERIFY(db.exec("CREATE TABLE mannschaft ( s0 INTEGER, s1 INTEGER, s2 INTEGER, s3 INTEGER, "
                            "s4 INTEGER, s5 INTEGER, Diszi INTEGER, Name VARCHAR(32) );"));
            QVERIFY(db.exec("INSERT INTO mannschaft VALUES ( 21, 22, 0, 0, 0, 0, 2, 'Paar B' );"));
            Starter_t r = sheet("Paar", 21);
            r.s1 = 22;
            r.Diszi = 2;
            QVERIFY(db.insertStarter(r) > 0);
            QVERIFY(db.insertStarter(r) > 0);
            if (full)
                QVERIFY(db.checkpoint());
        }
        if (full)
            QVERIFY(disk.fill());
        {
            ScriptedPrompter prompter;
            RefusingWettkampfDB db(full ? QString() : refused);
            verifyFullDiskRefusal(db, path, prompter);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(db.hasTable(QStringLiteral("mannschaft")));
            QCOMPARE(db.count(QStringLiteral("mannschaft")), 1);
            QCOMPARE(db.count(QStringLiteral("Teams")), 0);
            for (int id = 1; id <= 2; ++id) {
                Starter_t linked;
                QVERIFY(db.getStarterById(linked, id));
                QCOMPARE(linked.teamID, 0);
            }
        }
        if (!full)
            return;
        disk.makeRoom();
        WettkampfDB db;
        QVERIFY(db.open(path, false));
        QVERIFY(!db.hasTable(QStringLiteral("mannschaft")));
        QCOMPARE(db.count(QStringLiteral("Teams")), 1);
        for (int id = 1; id <= 2; ++id) {
            Starter_t linked;
            QVERIFY(db.getStarterById(linked, id));
            QCOMPARE(linked.teamID, 1);
        }
    }

    // An old file whose pair has a judged registration opens: the judged
    // sheet keeps its judgement and stays unlinked, the other one is linked
    // to the new team, whichever comes first.
    void teamConversionKeepsJudgedSheet_data()
    {
        QTest::addColumn<int>("judgedSheet");
        QTest::newRow("judged first") << 1;
        QTest::newRow("judged second") << 2;
    }
    void teamConversionKeepsJudgedSheet()
    {
        QFETCH(int, judgedSheet);
        const QString path = newPath();
        {
            WettkampfDB db;
            QVERIFY(db.open(path, false));
            QVERIFY(addOldTeamPair(db));
            QCOMPARE(addCompetition(db, QStringLiteral("Pokal")), 1);
            QVERIFY(judge(db, judgedSheet, 1, 1, 4) > 0);
        }
        LogCapture log;
        ScriptedPrompter prompter;
        WettkampfDB db;
        QVERIFY2(db.open(path, false), qPrintable(db.lastError()));
        QCOMPARE(prompter.requests().size(), 0);
        QVERIFY(!db.hasTable(QStringLiteral("mannschaft")));
        QCOMPARE(db.count(QStringLiteral("Teams")), 1);
        const int unjudged = 3 - judgedSheet;
        Starter_t row;
        QVERIFY(db.getStarterById(row, unjudged));
        QCOMPARE(row.teamID, 1);
        QVERIFY(db.getStarterById(row, judgedSheet));
        QCOMPARE(row.teamID, 0);
        QVERIFY(db.isJudged(judgedSheet));
        ACJudgementList kept;
        QVERIFY(db.getCurrentJudgements(kept, judgedSheet, 1));
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.at(0).State, 4);
        QVERIFY(log.contains(
            QStringLiteral("ACCompetitorData::assignCompetitorsToTeam: sheet %1 stays unlinked: %2")
                .arg(judgedSheet)
                .arg(judged)));
        QVERIFY(log.contains(
            QStringLiteral("ACCompetitorData::assignCompetitorsToTeam 2 found, 0 withTeam, 1 assigned")));
    }

    // A judged sheet's refusal holds for that sheet only: the other
    // registration's link, which the database fails to store, is a failure,
    // so the file does not open (saying why) and keeps the old table, never
    // with that registration silently unlinked.
    void teamConversionRefusalDoesNotStick()
    {
        const QString path = newPath();
        {
            WettkampfDB db;
            QVERIFY(db.open(path, false));
            QVERIFY(addOldTeamPair(db));
            QCOMPARE(addCompetition(db, QStringLiteral("Pokal")), 1);
            QVERIFY(judge(db, 1, 1, 1, 4) > 0);
        }
        LogCapture log;
        ScriptedPrompter prompter;
        {
            RefusingWettkampfDB db(QStringLiteral("INSERT ON starter WHEN NEW.ID = 2"));
            verifyFullDiskRefusal(db, path, prompter);
            if (QTest::currentTestFailed())
                return;
            QVERIFY(log.contains(QStringLiteral("ACCompetitorData::assignCompetitorsToTeam: sheet 1 stays unlinked: ")
                                 + judged));
            QVERIFY(db.hasTable(QStringLiteral("mannschaft")));
            QCOMPARE(db.count(QStringLiteral("Teams")), 0);
            QCOMPARE(oldPairTeams(db), QList<int>({0, 0}));
        }
        // Once the store works the file opens: the judged sheet stays unlinked.
        WettkampfDB db;
        QVERIFY2(db.open(path, false), qPrintable(db.lastError()));
        QVERIFY(!db.hasTable(QStringLiteral("mannschaft")));
        QCOMPARE(oldPairTeams(db), QList<int>({0, 1}));
    }

    // The clearing stops at the first table the database refuses, names it
    // with the reason, and leaves it and every later table as they were.
    void clearJudgingRefused_data()
    {
        QTest::addColumn<QString>("refused"); // the table whose deletion fails
        QTest::addColumn<bool>("withSheets");
        QTest::addColumn<QString>("what");
        QTest::newRow("judgements") << "wertung" << false << "Die Wertungen konnten nicht gelöscht werden:";
        QTest::newRow("competitions")
            << "wettkampf" << false << "Die Wettkämpfe konnten nicht gelöscht werden:";
        QTest::newRow("competitions, with sheets")
            << "wettkampf" << true << "Die Wettkämpfe konnten nicht gelöscht werden:";
        QTest::newRow("sheets") << "starter" << true << "Die Starter konnten nicht gelöscht werden:";
        QTest::newRow("persons") << "sportler" << true << "Die Sportler konnten nicht gelöscht werden:";
        QTest::newRow("clubs") << "vereine" << true << "Die Vereine konnten nicht gelöscht werden:";
        QTest::newRow("nothing refused") << "" << true << "";
    }
    void clearJudgingRefused()
    {
        QFETCH(QString, refused);
        QFETCH(bool, withSheets);
        QFETCH(QString, what);
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        QVERIFY(addClubAndPerson(db));
        Starter_t r = sheet("Eins", 1);
        QCOMPARE(db.insertStarter(r), 1);
        QCOMPARE(addCompetition(db, QStringLiteral("Pokal")), 1);
        QVERIFY(judge(db, 1, 1, 1, 2) > 0);
        if (!refused.isEmpty())
            QVERIFY(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON %1 BEGIN "
                                           "SELECT RAISE(ABORT, 'gesperrt'); END;")
                                .arg(refused)));
        int judgementsRemoved = 0;
        const QString text = db.clearJudging(withSheets, [&judgementsRemoved] { ++judgementsRemoved; });
        QCOMPARE(text, what.isEmpty() ? QString() : what + QStringLiteral("<br>gesperrt"));
        QCOMPARE(judgementsRemoved, refused == QLatin1String("wertung") ? 0 : 1);
        // The tables in the order they are cleared: those before the refused
        // one are empty, it and those after it keep their row; without the
        // sheets only the judgements and competitions are cleared.
        const QStringList order{"wertung", "wettkampf", "starter", "sportler", "vereine"};
        const int stop = refused.isEmpty() ? order.size() : order.indexOf(refused);
        for (int i = 0; i < order.size(); ++i) {
            const bool cleared = i < stop && (withSheets || i < 2);
            QVERIFY2(db.count(order.at(i)) == (cleared ? 0 : 1), qPrintable(order.at(i)));
        }
    }

    void outOfCompetition()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        QSignalSpy changed(&db, &MeldeListeDB::signalStarterChanged);
        db.addOOC(3, 7);
        db.addOOC(3, 7);
        db.addOOC(3, 9);
        QCOMPARE(changed.size(), 2);
        QVERIFY(db.isOOC(3, 7));
        QVERIFY(!db.isOOC(4, 7));
        QCOMPARE(db.count(QStringLiteral("OOC")), 2);
        QList<int> list{42};
        db.getOOC(3, list);
        QCOMPARE(list, (QList<int>{7, 9}));
        db.removeOOC(3, 7);
        db.removeOOC(3, 99); // not listed: still a signal
        QCOMPARE(changed.size(), 4);
        QCOMPARE(changed.last().first().toInt(), 99);
        db.getOOC(3, list);
        QCOMPARE(list, QList<int>{9});
    }

    // The judgements the start-up question counts: the newest record of
    // each sheet, competition and jury with a time stamp, also those under
    // no stored competition; the competitions with a judgement record in
    // their order; the newest judgement of a stored competition.
    void storedJudgements()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        WettkampfDB::StoredJudgements stored;
        stored.count = 7;
        QVERIFY(db.storedJudgements(stored));
        QCOMPARE(stored.count, 0);
        QVERIFY(stored.competitions.isEmpty());
        QCOMPARE(stored.newestId, 0);

        QCOMPARE(addCompetition(db, QStringLiteral("Pokal")), 1);
        QCOMPARE(addCompetition(db, QStringLiteral("Ohne Wertung")), 2);
        QCOMPARE(addCompetition(db, QStringLiteral("Ohne Zeit")), 3);
        for (int number = 1; number <= 6; ++number) {
            Starter_t r = sheet("Eins", number);
            QCOMPARE(db.insertStarter(r), number);
        }
        // Five sheets of one jury, each with an older record.
        int newest = 0;
        for (int wb = 1; wb <= 5; ++wb) {
            QVERIFY(judge(db, wb, 1, 1, 4, 1000 + wb) > 0);
            QVERIFY((newest = judge(db, wb, 1, 1, 4, 2000 + wb)) > 0);
        }
        QVERIFY(db.storedJudgements(stored));
        QCOMPARE(stored.count, 5);
        QCOMPARE(stored.competitions, QList<int>{1});
        QVERIFY(!stored.withoutCompetition);
        QCOMPARE(stored.newestId, newest);
        QCOMPARE(stored.newestCompetition, 1);

        // A second jury, a judging under no competition (the newest of all),
        // and one without a time stamp, which is listed but not counted.
        QVERIFY(judge(db, 1, 1, 2, 4, 1500) > 0);
        QVERIFY(judge(db, 6, 0, 1, 6, 9000) > 0);
        QVERIFY(judge(db, 6, 3, 1, 4) > 0);
        QVERIFY(db.exec("UPDATE wertung SET timeStamp = 0 WHERE WettID = 3;"));
        QVERIFY(db.storedJudgements(stored));
        QCOMPARE(stored.count, 7);
        QCOMPARE(stored.competitions, (QList<int>{1, 3}));
        QVERIFY(stored.withoutCompetition);
        QCOMPARE(stored.newestId, newest);
        QCOMPARE(stored.newestCompetition, 1);
    }

    void newestJudgementPerJury()
    {
        WettkampfDB db;
        QVERIFY(db.open(newPath(), false));
        Starter_t r = sheet("Eins", 5);
        QCOMPARE(db.insertStarter(r), 1);
        const int old1 = judge(db, 1, 3, 1, 2, 100);
        const int new1 = judge(db, 1, 3, 1, 2, 200);
        const int only2 = judge(db, 1, 3, 2, 2, 150);
        AutoDeleteList<Wertung_t> list;
        Wertung_t filter;
        filter.WbID = 1;
        filter.WettID = -1;
        LogCapture log;
        QVERIFY(db.getWertung(list, &filter));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0)->ID, new1);
        QCOMPARE(list.at(0)->timeStamp, 200);
        QCOMPARE(list.at(1)->ID, only2);
        QCOMPARE(log.countStartingWith(QStringLiteral("WettkampfDB::getWertung: possible duplicates")), 1);
        Q_UNUSED(old1);

        ACJudgementList judgements;
        const JudgementFilter byId(new1, 0, 0);
        QVERIFY(!db.getWertungList(judgements, &byId));
        QVERIFY(judgements.isEmpty());
        const JudgementFilter bySheet(0, 1, 3);
        QVERIFY(db.getWertungList(judgements, &bySheet));
        QCOMPARE(judgements.size(), 2);
        QVERIFY(!db.getWertungList(judgements, nullptr));

        // a judgement is found by its id, also in this class
        ACJudgementData one;
        QVERIFY(db.getJudgementById(one, only2));
        QCOMPARE(one.Gericht, 2);
        Wertung_t w;
        QVERIFY(db.getWertungById(w, old1));
        QCOMPARE(w.timeStamp, 100);
        QVERIFY(!db.getWertungById(w, 99));
        QCOMPARE(w.ID, 99);

        // two records of jury 4 are both dropped; a single one stays
        judge(db, 1, 4, 4, 2, 300);
        filter.WettID = 4;
        QVERIFY(db.getWertung(list, &filter));
        QCOMPARE(list.size(), 1);
        judge(db, 1, 4, 4, 2, 400);
        QVERIFY(db.getWertung(list, &filter));
        QVERIFY(list.isEmpty());

        QStringList names;
        QVERIFY(db.getJudgeNames(names, 3));
        QCOMPARE(names, QStringList{"Chef"});
        QList<QPair<int, int>> ids;
        QVERIFY(db.getStarterIds(ids));
        QCOMPARE(ids, (QList<QPair<int, int>>{{1, 1}}));
    }

    void judgeNamesIgnoreCase()
    {
        WertungListeDB db;
        QVERIFY(db.open(newPath(), false));
        for (const auto &names : {QStringList{"Abc", "", "abc"}, QStringList{"Def", "Abc", ""}}) {
            ACJudgementData j;
            j.WbID = 1;
            j.WettID = 2;
            j.Obmann = names.at(0);
            j.Ansager = names.at(1);
            j.Schreiber = names.at(2);
            QVERIFY(db.insertJudgement(j) > 0);
        }
        QStringList list;
        QVERIFY(db.getJudgeNames(list, 2));
        QCOMPARE(list, (QStringList{"Abc", "Def"}));
    }
};

TAVIX_TEST_MAIN(TstWettkampfDB)
#include "tst_wettkampfdb.moc"
