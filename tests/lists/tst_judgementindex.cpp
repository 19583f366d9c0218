/*
 * Checks on files in a temporary directory that opening a database for writing leaves it with two
 * indexes and unchanged rows, and that two ways of reading current judgements agree. The raw
 * helpers reach a file through the SQLite C API, so what they report does not pass through
 * WettkampfDB, the class under test. registrations() fills a file, closes it and hands back its
 * path and the sheet IDs. Judgements are then added either as raw rows from judgementRow() or
 * through WettkampfDB. The tests share the directory but use different file names, so none relies
 * on what another left behind.
 */
#include "acjudgementlist.h"
#include "acstartresultlist.h"
#include "athlete.h"
#include "club.h"
#include "competition.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstring>

// The indexes of the judgement queries: a file written before them gets them
// when it is opened and reads back what it held; the judgements that a list
// reads for a whole competition at once are those read sheet by sheet.
namespace {

// Runs statements on a file with SQLite alone; false and a warning on failure.
bool rawExec(const QString &path, const QString &sql)
{
    sqlite3 *handle = nullptr;
    // A failed open can still leave a handle behind, so the close below runs on both paths;
    // closing a null handle does nothing.
    bool ok = sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr)
              == SQLITE_OK;
    char *error = nullptr;
    if (ok && sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        qWarning() << "rawExec:" << error;
        ok = false;
    }
    // sqlite3_exec() allocates the message and leaves it to the caller to free. On success the
    // pointer is still null, which sqlite3_free() accepts.
    sqlite3_free(error);
    sqlite3_close(handle);
    return ok;
}

// Every row of a query, read with SQLite alone: the columns as "type:text"
// joined with "|", or without types the text of the first column.
QStringList rawRows(const QString &path, const char *sql, bool withTypes = true)
{
    QStringList rows;
    sqlite3 *handle = nullptr;
    // Opened read-only, so a wrong path is not created as an empty file. A failed open or prepare
    // returns an empty list, which callers cannot tell from a query without rows.
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                if (!withTypes) {
                    rows << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
                    continue;
                }
                QStringList row;
                // The type code keeps apart values whose text is alike: a NULL reads "5:" and an
                // empty text "3:", the number 1 reads "1:1" and the text 1 "3:1".
                for (int i = 0; i < sqlite3_column_count(stmt); ++i)
                    row << QStringLiteral("%1:%2")
                               .arg(sqlite3_column_type(stmt, i))
                               .arg(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i))));
                rows << row.join(QLatin1Char('|'));
            }
        }
        // The statement has to go before the connection: sqlite3_close() refuses to close while a
        // statement is still open.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(handle);
    return rows;
}

QStringList indexNames(const QString &path)
{
    // Names beginning with sqlite_ belong to indexes that SQLite makes itself for keys and unique
    // columns. The fixed order lets a test compare the whole list.
    return rawRows(path, "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name;",
                   false);
}

// The statements that make a file's tables, without the indexes of the judgement queries.
QString layoutWithoutJudgementIndexes(const QString &path)
{
    QString sql;
    // Automatic indexes have no SQL text and are skipped, as SQLite makes them again with their
    // table. Creation order puts a table ahead of anything built on it. The stored text lacks the
    // closing semicolon, which is added below.
    const QStringList statements = rawRows(path,
                                           "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL AND name NOT IN "
                                           "('wertung_WbID_WettID', 'zeiten_ID') ORDER BY rowid;",
                                           false);
    for (const QString &statement : statements)
        sql += statement + QStringLiteral(";\n");
    return sql;
}

// Values of one judgement row of the old layout: the first twelve columns,
// 150 exercise marks, 8 start and end marks and nine tactical groups.
QString judgementRow(int id, int wb, int competition, int time, int state, int jury, const char *chief, int difficulty,
                     int execution, int tacticalExercise, int tacticalPoints)
{
    // The INSERT names no columns, so the count must fit the table exactly: 12 values here, 158
    // marks, 3 for the first tactical group and 24 for the other eight, 197 in all.
    QStringList values{QString::number(id), QString::number(wb), QString::number(competition), QString::number(wb),
                       QString::number(time), QString::number(state), QString::number(jury),
                       QStringLiteral("'Ansager'"), QStringLiteral("'Schreiber'"),
                       QStringLiteral("'%1'").arg(QLatin1String(chief)), QString::number(difficulty),
                       QString::number(execution)};
    // The marks depend on the ID, so neighbouring rows differ: ID 1 starts 3, 0, 1, 2 and ID 2
    // starts 2, 3, 0, 1.
    for (int i = 0; i < 158; ++i)
        values << QString::number((id * 7 + i) % 4);
    values << QString::number(tacticalExercise) << QStringLiteral("1") << QString::number(tacticalPoints);
    for (int i = 1; i < 9; ++i)
        values << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
    return QStringLiteral("INSERT INTO wertung VALUES (%1);\n").arg(values.join(QLatin1Char(',')));
}

} // namespace

// The directory lives as long as the test object and is removed with it, so the files of a run
// need no cleaning up.
class TstJudgementIndex : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A file of the suite with a competition, a club, three single starters and their athletes.
    QString registrations(const QString &name, QList<int> &sheets)
    {
        // A failed open yields a null string, which the callers test with isEmpty() before they
        // use the path or the sheets.
        const QString path = m_dir.filePath(name);
        WettkampfDB db;
        if (!db.open(path, false))
            return QString();
        Club club;
        club.setName(QStringLiteral("RV Alpha"));
        club.Verband = QStringLiteral("BY");
        const int clubId = db.insertVerein(club);
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Datum = QDate(2026, 6, 1);
        // The tests below file judgements under competitions 1 and 2.
        db.insertCompetition(c);
        db.insertCompetition(c);
        for (const char *name : {"Anna Adler", "Berta Becker", "Clara Claasen"}) {
            Athlete a;
            a.setName(QString::fromLatin1(name));
            a.verein = clubId;
            a.gender = 2;
            a.birthDate = QDate(2000, 1, 1);
            Starter_t r;
            // Members that are not assigned below are stored as zero. The clearing has to come
            // first, or it would wipe the assigned ones.
            std::memset(&r, 0, sizeof r);
            std::strcpy(r.WbName, name);
            r.Verein = clubId;
            // The athlete is inserted first because the starter refers to it by the ID that the
            // insert returns.
            r.setAthlete(0, db.insertAthlete(a));
            r.Diszi = 1;
            r.m_w = 2;
            r.AK = 6;
            r.aufgestellt = 10000;
            // The IDs are appended in the order of the names, so sheets.at(0) is Anna Adler's.
            sheets << db.insertStarter(r);
        }
        db.close();
        return path;
    }

private slots:
    // Qt Test runs this first and skips the tests if it fails, so no test has to check the
    // directory again.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void newFileHasTheIndexes()
    {
        QList<int> sheets;
        const QString path = registrations(QStringLiteral("new.ldb"), sheets);
        QVERIFY(!path.isEmpty());
        const QStringList names = indexNames(path);
        QVERIFY2(names.contains(QStringLiteral("wertung_WbID_WettID")), qPrintable(names.join(' ')));
        QVERIFY(names.contains(QStringLiteral("zeiten_ID")));
        // The judgement query of one sheet runs on the index.
        const QStringList plan =
            rawRows(path, "EXPLAIN QUERY PLAN SELECT * FROM wertung WHERE WbID = \"1\" AND WettID = \"1\";");
        // The plan's detail text names the index a search uses; a plain table scan would not
        // mention it. The joined plan is also the failure message.
        QVERIFY2(plan.join(' ').contains(QStringLiteral("wertung_WbID_WettID")), qPrintable(plan.join(' ')));
    }

    // The old file is built from the statements and rows of a model file, dumped, opened first
    // read-only and then for writing, and dumped again at the end for comparison.
    void oldFileGetsTheIndexesAndReadsBackUnchanged()
    {
        // The old layout: the tables of the suite without the two indexes,
        // written with SQLite alone, and judgements of two competitions with
        // their times, one of them replaced by a newer judgement of its jury.
        QList<int> sheets;
        const QString model = registrations(QStringLiteral("model.ldb"), sheets);
        QVERIFY(!model.isEmpty());
        const QString path = m_dir.filePath(QStringLiteral("old.ldb"));
        QString sql = layoutWithoutJudgementIndexes(model);
        QVERIFY(sql.contains(QStringLiteral("CREATE TABLE wertung")));
        // The layout leaves out two indexes by name, so a further explicit index in the suite's
        // tables would make this check fail until it is excluded there too.
        QVERIFY(!sql.contains(QStringLiteral("CREATE INDEX")));
        for (const char *table : {"Descriptor", "starter", "sportler", "vereine", "wettkampf"}) {
            // Both files have tables made by the same statements, so SELECT * fits column by
            // column. The detach frees the name model for the next round.
            sql += QStringLiteral("ATTACH DATABASE '%1' AS model;").arg(model);
            sql += QStringLiteral("INSERT INTO main.%1 SELECT * FROM model.%1;").arg(QLatin1String(table));
            sql += QStringLiteral("DETACH DATABASE model;");
        }
        sql += judgementRow(1, sheets.at(0), 1, 1000, 4, 1, "Obfrau", 300, 400, 3, 20);
        sql += judgementRow(2, sheets.at(0), 1, 1001, 4, 2, "obfrau", 320, 420, 0, 0);
        // The ID is higher than that of row 2, but time 999 lies before 1001, so row 2 remains
        // jury 2's current judgement. The two 900s would show in the averages if the choice went
        // by ID.
        sql += judgementRow(3, sheets.at(0), 1, 999, 4, 2, "Alt", 900, 900, 0, 0);
        sql += judgementRow(4, sheets.at(1), 1, 1002, 4, 1, "Obmann", 200, 250, 5, 35);
        // The same sheet and jury as row 4 and later in time, but in competition 2, so it must not
        // replace row 4 in the results of competition 1.
        sql += judgementRow(5, sheets.at(1), 2, 1003, 4, 1, "Anderer", 100, 100, 0, 0);
        sql += judgementRow(6, sheets.at(2), 1, 1004, 6, 1, "", 0, 0, 0, 0);
        sql += QStringLiteral("INSERT INTO zeiten VALUES (1, 240, 1, 2, 3, 4, 5, 6);"
                              "INSERT INTO zeiten VALUES (4, 250, 0, 0, 0, 0, 0, 0);");
        QVERIFY(rawExec(path, sql));
        QVERIFY(indexNames(path).isEmpty());
        const char *judgements = "SELECT * FROM wertung ORDER BY ID;";
        // The rowid is read as well, so a table that was rebuilt with new row numbers would not
        // pass as unchanged.
        const char *times = "SELECT rowid, * FROM zeiten ORDER BY rowid;";
        const QStringList judgementsBefore = rawRows(path, judgements);
        const QStringList timesBefore = rawRows(path, times);
        QCOMPARE(judgementsBefore.size(), 6);

        {
            // Read-only, the file is read as it is.
            WettkampfDB db;
            // The block ends the life of this object before the file is opened for writing. The
            // old file has to answer the query without the indexes.
            QVERIFY(db.open(path, true));
            ACJudgementList list;
            int state = 0;
            QVERIFY(db.getCurrentJudgements(list, sheets.at(0), 1, &state));
            QCOMPARE(list.size(), 2);
        }
        // Opening read-only must not have added anything.
        QVERIFY(indexNames(path).isEmpty());

        WettkampfDB db;
        QVERIFY(db.open(path, false));
        // The names are read over a second connection while db is still open, so the indexes must
        // already be committed.
        QCOMPARE(indexNames(path), (QStringList{QStringLiteral("wertung_WbID_WettID"), QStringLiteral("zeiten_ID")}));

        ACJudgementList list;
        int state = 0;
        QVERIFY(db.getCurrentJudgements(list, sheets.at(0), 1, &state));
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).ID, 1);
        QCOMPARE(list.at(1).ID, 2);
        QCOMPARE(list.at(0).times.total, 240u);
        QCOMPARE(list.at(0).times.m6, qint8(6));
        // Row 1 names exercise 3 with 20 points, and they have to arrive at the mark with that
        // index.
        QCOMPARE(list.at(0).marks.at(3).tacticalPoints, quint16(20));
        QCOMPARE(state, 4);

        ACStartResultlist results(&db, nullptr, 1, -1);
        QCOMPARE(results.entries.size(), 3);
        const ACStartResult &first = results.entries.at(0);
        QCOMPARE(first.state, 4);
        // Averages of the two current judgements: (400 + 420) / 2 = 410 for execution and (20 + 0)
        // / 2 = 10 for tactics. The superseded row would have changed the first.
        QCOMPARE(first.executionDeduction, 410);
        QCOMPARE(first.tacticalPoints, 10);
        // 10000 is what registrations() stored in aufgestellt.
        QCOMPARE(first.points, 10000 - list.averageJudgements().total);
        // Each name is expected once: "obfrau" counts as "Obfrau" despite the case, "Alt" belongs
        // to the superseded row, "Anderer" to competition 2, and the empty name of row 6 adds
        // nothing.
        QCOMPARE(results.jury, (QStringList{QStringLiteral("Ansager"), QStringLiteral("Schreiber"),
                                            QStringLiteral("Obfrau"), QStringLiteral("Obmann")}));
        QCOMPARE(results.entries.at(2).state, 6);
        QCOMPARE(results.entries.at(2).points, -99999);
        db.close();

        QCOMPARE(rawRows(path, judgements), judgementsBefore);
        QCOMPARE(rawRows(path, times), timesBefore);
    }

    // The current judgements of a competition read at once are those read
    // sheet by sheet, as far as a result is made of them.
    void competitionReadEqualsSheetReads()
    {
        QList<int> sheets;
        const QString path = registrations(QStringLiteral("judged.ldb"), sheets);
        QVERIFY(!path.isEmpty());
        WettkampfDB db;
        QVERIFY(db.open(path, false));
        int minute = 0;
        // A failing QVERIFY returns from the lambda alone; the test is marked as failed but its
        // remaining lines still run.
        auto judge = [&](int wb, int competition, int jury, int state, int execution, int tacticalPoints) {
            ACJudgementData j;
            j.WbID = wb;
            j.WettID = competition;
            j.Gericht = jury;
            j.State = state;
            j.AbzugSchw = 100 + execution / 2;
            j.AbzugAusf = execution;
            j.Obmann = QStringLiteral("Chef %1").arg(jury);
            // Juries 1 to 3 write to marks 3 to 5, so a mix-up of juries shows in the tactical
            // points.
            j.marks[2 + jury].T = 1;
            j.marks[2 + jury].tacticalPoints = quint16(tacticalPoints);
            j.times.total = 200 + execution;
            QVERIFY(db.insertJudgement(j) > 0);
            // The stamps are a minute apart, 100000, 100060 and so on, so which of two judgements
            // is newer never depends on a tie.
            j.timeStamp = QDateTime::fromSecsSinceEpoch(100000 + 60 * minute++);
            QVERIFY(db.updateJudgement(j));
        };
        // Sheet 0 is judged by the same juries in both competitions in turn, with executions of
        // 301 to 303 and 501 to 503, so a read that mixes competitions gives other values.
        for (int jury = 1; jury <= 3; ++jury) {
            judge(sheets.at(0), 1, jury, 4, 300 + jury, 10 * jury);
            judge(sheets.at(0), 2, jury, 4, 500 + jury, 0);
        }
        judge(sheets.at(1), 1, 1, 1, 100, 5);
        // Jury 1 judges sheet 1 again a minute later, so state 3 with execution 150 replaces state
        // 1 with 100. Jury 2 has no judgement for this sheet.
        judge(sheets.at(1), 1, 1, 3, 150, 5);
        judge(sheets.at(1), 1, 3, 2, 0, 0);
        judge(sheets.at(2), 2, 2, 4, 220, 15);

        // Competition 1 has judgements for sheets 0 and 1, competition 2 for sheets 0 and 2, and
        // competition 3 for none, where the read must still succeed with an empty result.
        for (int competition : {1, 2, 3}) {
            QHash<int, ACJudgementData::LatestOfJuries> all;
            QVERIFY(db.getCurrentResultsOfCompetition(competition, all));
            int judged = 0;
            for (int wb : qAsConst(sheets)) {
                ACJudgementList one;
                int state = 0;
                QVERIFY(db.getCurrentJudgements(one, wb, competition, &state));
                if (one.isEmpty()) {
                    // A sheet without judgements has to be absent, not present with an empty list.
                    QVERIFY(!all.contains(wb));
                    continue;
                }
                ++judged;
                // value() gives a default entry for a missing sheet, whose empty list then fails
                // the size comparison; the reference keeps the temporary alive.
                const ACJudgementData::LatestOfJuries &latest = all.value(wb);
                QCOMPARE(latest.state, state);
                QCOMPARE(latest.judgements.size(), one.size());
                // Compared by position, so both reads must also return the juries in the same
                // order.
                for (int i = 0; i < one.size(); ++i) {
                    const ACJudgementData &a = latest.judgements.at(i), &b = one.at(i);
                    QCOMPARE(a.ID, b.ID);
                    QCOMPARE(a.Gericht, b.Gericht);
                    QCOMPARE(a.State, b.State);
                    QCOMPARE(a.timeStamp, b.timeStamp);
                    QCOMPARE(a.AbzugSchw, b.AbzugSchw);
                    QCOMPARE(a.AbzugAusf, b.AbzugAusf);
                    QCOMPARE(a.tacticalPoints(), b.tacticalPoints());
                    QCOMPARE(a.Obmann, b.Obmann);
                }
                QCOMPARE(latest.judgements.averageJudgements().total, one.averageJudgements().total);
            }
            // The loop looks up known sheets; the count catches any other sheet in the result.
            QCOMPARE(all.size(), judged);
        }
        QHash<int, ACJudgementData::LatestOfJuries> none;
        // Competition 0 is refused with false, unlike competition 3, which is merely empty.
        QVERIFY(!db.getCurrentResultsOfCompetition(0, none));
        QVERIFY(none.isEmpty());
    }
};

TAVIX_TEST_MAIN_CORE(TstJudgementIndex)
#include "tst_judgementindex.moc"
