/*
 * Checks how judgements are stored in, read from and removed from the tables wertung and zeiten of
 * a real database file. init() gives a test its own directory and database with both tables
 * created, and cleanup() drops them. judgement() derives its numbers from sheet, competition, jury
 * and state, so a stored row can be recognised, while count() and raw selects look at the tables
 * without going through the record. A judgement and its times belong together: several tests make
 * one of the two writes fail and check that neither table has changed.
 */
#include "acjudgementlist.h"
#include "logcapture.h"
#include "quondb.h"
#include "smalldisk.h"
#include "testenv.h"
#include "wallclock.h"

#include <QTemporaryDir>

#include <ctime>

namespace {

class TestDB : public QuonDB
{
public:
    // Set in the constructor, so the value is in place before a test calls open().
    TestDB() { m_expectedMagic = 640112; }
};

ACJudgementData judgement(int wbId, int wettId, int jury, int state)
{
    ACJudgementData j;
    j.WbID = wbId;
    j.WettID = wettId;
    j.Gericht = jury;
    j.State = state;
    // The numbers follow from the arguments: sheet 5, jury 1 and state 4 give start number 45,
    // difficulty 101 and execution 204. Some tests compare with these as literal text.
    j.Startnummer = 40 + wbId;
    j.AbzugSchw = 100 + jury;
    j.AbzugAusf = 200 + state;
    // The double quotes are stored as single ones, so a test that compares a whole record must
    // first set the name to something plain or put it back.
    j.Ansager = QStringLiteral("Jörg \"Der Ansager\"");
    j.Schreiber = QStringLiteral("Schreiber");
    j.Obmann = QStringLiteral("Obmann");
    for (int k = 0; k < 32; ++k) {
        j.marks[k].X = uint8_t(k % 3);
        j.marks[k].W = uint8_t(k % 2);
        j.marks[k].S = uint8_t(k == 5);
        j.marks[k].O = uint8_t(k == 31);
        // P is set for exercises only. The table has four columns each for start and end, X, W, S
        // and O, so a P in entry 0 or 31 would be lost and the marks would differ after reading.
        j.marks[k].P = k >= 1 && k <= 30 && k % 7 == 0 ? 50 : 0;
    }
    j.marks[4].T = 2;
    j.marks[4].tacticalPoints = 60;
    j.marks[29].T = 1;
    j.marks[29].tacticalPoints = 35;
    j.times.total = 312;
    j.times.m1 = 3;
    j.times.m2 = -1;
    j.times.m6 = 9;
    return j;
}

// Keeps the order of the list, so comparing the result also checks the sorting.
QList<int> ids(const ACJudgementList &list)
{
    QList<int> out;
    for (const ACJudgementData &j : list)
        out << j.ID;
    return out;
}

} // namespace

class TestJudgementTables : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void createAndUpgrade();
    void upgradeOldTable();
    void insertRefusedWithoutSheet();
    void insertAndReadBack();
    void timesRows_data();
    void timesRows();
    void timesRefusedStoresNothing_data();
    void timesRefusedStoresNothing();
    void insertTimeStamp_data();
    void insertTimeStamp();
    void updateWithoutId();
    void filters_data();
    void filters();
    void tooManyTactical();
    void tacticalOutOfRange();
    void consistencyCheck();
    void latestOfJuries();
    void readTimeStamps_data();
    void readTimeStamps();
    void guardedRemove_data();
    void guardedRemove();
    void attestFehlt();
    void removeAll();
    void removeAllRefused_data();
    void removeAllRefused();
    void refusedWithoutDatabase();

private:
    int count(const QString &table, const QString &where = QString()) { return m_db->count(table, where); }

    QTemporaryDir *m_dir = nullptr;
    TestDB *m_db = nullptr;
};

// Qt Test runs this before each test function and again before each data row, so rows of one table
// never see each other's judgements.
void TestJudgementTables::init()
{
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_db = new TestDB;
    QVERIFY(m_db->open(m_dir->filePath(QStringLiteral("wertung.db")), false));
    QVERIFY(ACJudgementData::createTable(*m_db));
}

void TestJudgementTables::cleanup()
{
    // The database goes before the directory, because QTemporaryDir deletes the files in it when
    // it is destroyed.
    delete m_db;
    delete m_dir;
    m_db = nullptr;
    m_dir = nullptr;
}

void TestJudgementTables::createAndUpgrade()
{
    QuonDBResult columns;
    QVERIFY(m_db->describeTable(QStringLiteral("wertung"), columns));
    // 12 leading columns, 30 times 5 for the exercises from index 12, 8 for start and end from 162
    // and 9 times 3 tactical ones from 170 make 197. Rows are inserted without column names, so
    // this order must match the statement.
    QCOMPARE(columns.names.size(), 197);
    QCOMPARE(columns.names.at(12), QStringLiteral("X1"));
    QCOMPARE(columns.names.at(161), QStringLiteral("P30"));
    QCOMPARE(columns.names.at(162), QStringLiteral("A_X"));
    QCOMPARE(columns.names.at(169), QStringLiteral("E_O"));
    QCOMPARE(columns.names.at(170), QStringLiteral("T1_LFD"));
    QCOMPARE(columns.names.at(196), QStringLiteral("T9_PKT"));
    QVERIFY(m_db->hasTable(QStringLiteral("zeiten")));
    QVERIFY(m_db->describeTable(QStringLiteral("zeiten"), columns));
    QCOMPARE(columns.names,
             (QStringList{"ID", "total", "u1", "u2", "u3", "u4", "u5", "u6"}));
    // Running it again changes nothing.
    LogCapture log;
    QVERIFY(ACJudgementData::createTable(*m_db));
    QVERIFY(log.matching(QStringLiteral("ALTER TABLE")).isEmpty());
}

void TestJudgementTables::upgradeOldTable()
{
    // A table without the tactical triples and without "zeiten".
    QVERIFY(m_db->exec("DROP TABLE zeiten;"));
    QuonDBResult columns;
    QVERIFY(m_db->describeTable(QStringLiteral("wertung"), columns));
    // Takes columns 1 to 169: all but ID, which is declared separately below, and the 27 tactical
    // ones.
    const QStringList keep = columns.names.mid(1, 169);
    QVERIFY(m_db->exec("DROP TABLE wertung;"));
    QVERIFY(m_db->exec(QStringLiteral("CREATE TABLE wertung ( ID INTEGER PRIMARY KEY, %1 );").arg(keep.join(','))));

    LogCapture log;
    m_db->unlockWrite(QString());
    QVERIFY(ACJudgementData::upgradeTable(*m_db)); // locked: nothing done
    QVERIFY(!m_db->hasTable(QStringLiteral("zeiten")));
    QVERIFY(log.lines().isEmpty());
    // Opens the same file through a new object, which does not carry over the lock of the old one.
    // The old object is deleted first, so only one has the file open.
    delete m_db;
    m_db = new TestDB;
    QVERIFY(m_db->open(m_dir->filePath(QStringLiteral("wertung.db")), false));

    QVERIFY(ACJudgementData::upgradeTable(*m_db));
    QVERIFY(m_db->hasTable(QStringLiteral("zeiten")));
    QVERIFY(m_db->describeTable(QStringLiteral("wertung"), columns));
    QCOMPARE(columns.names.size(), 197);
    QCOMPARE(columns.names.at(194), QStringLiteral("T9_LFD"));
    // Nine slots of three columns are added one by one, hence 27 statements.
    QCOMPARE(log.matching(QStringLiteral("ALTER TABLE wertung ADD COLUMN T")).size(), 27);
    QVERIFY(log.contains(QStringLiteral("ALTER TABLE wertung ADD COLUMN T1_LFD INT;")));

    // The upgraded table stores and reads like a new one.
    ACJudgementData j = judgement(5, 3, 1, 4);
    // A name without quotes is stored as it is, so the record read back can be compared as a
    // whole.
    j.Ansager = QStringLiteral("Jörg");
    QVERIFY(j.insert(*m_db) > 0);
    ACJudgementList list;
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, nullptr));
    QCOMPARE(list.size(), 1);
    QVERIFY(list.first() == j);
}

void TestJudgementTables::insertRefusedWithoutSheet()
{
    ACJudgementData j = judgement(0, 3, 1, 4);
    j.ID = 55;
    // A record without a sheet is turned away before it is touched: ID stays 55 and no time stamp
    // is set. This differs from an insert that fails in the database, after which ID is -1.
    QCOMPARE(j.insert(*m_db), -1);
    QCOMPARE(j.ID, 55);
    QVERIFY(!j.timeStamp.isValid());
    QCOMPARE(count(QStringLiteral("wertung")), 0);
    QCOMPARE(count(QStringLiteral("zeiten")), 0);
}

void TestJudgementTables::insertAndReadBack()
{
    ACJudgementData j = judgement(5, 3, 2, 4);
    j.ID = 99; // a new row all the same
    // The clock is read on both sides of the insert, so the check holds even if the second changes
    // in between.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    const int id = j.insert(*m_db);
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    QVERIFY(id > 0);
    QVERIFY(id != 99);
    QCOMPARE(j.ID, id);
    QVERIFY(j.timeStamp.toSecsSinceEpoch() >= before && j.timeStamp.toSecsSinceEpoch() <= after);

    QuonDBResult raw;
    QVERIFY(m_db->select("SELECT ID, timeStamp, Ansager FROM wertung;", raw));
    QCOMPARE(raw.rows.size(), 1);
    QCOMPARE(raw.rows.first().at(0).toInt(), id);
    QCOMPARE(raw.rows.first().at(1).toLongLong(), j.timeStamp.toSecsSinceEpoch());
    // Reads the column directly, because the list below is compared with the name replaced and
    // would not show how it was stored.
    QCOMPARE(raw.rows.first().at(2), QStringLiteral("Jörg 'Der Ansager'")); // made SQL-safe

    ACJudgementList list;
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, nullptr));
    QCOMPARE(list.size(), 1);
    ACJudgementData back = list.first();
    QCOMPARE(back.marks, j.marks);
    QCOMPARE(back.times, j.times);
    QCOMPARE(back.timeStamp, j.timeStamp);
    // The stored name has other quotes than j; with this one field levelled, the rest of the
    // record must be equal.
    back.Ansager = j.Ansager;
    QVERIFY(back == j);
}

void TestJudgementTables::timesRows_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("rows");
    // Times are written for states 2 and 4 only. The helper sets times for every state, so a
    // missing row is due to the state and not to empty times.
    QTest::newRow("open") << 0 << 0;
    QTest::newRow("marks entered") << 1 << 0;
    QTest::newRow("interrupted") << 2 << 1;
    QTest::newRow("ended") << 3 << 0;
    QTest::newRow("final") << 4 << 1;
    QTest::newRow("attest") << 5 << 0;
}

void TestJudgementTables::timesRows()
{
    QFETCH(int, state);
    QFETCH(int, rows);
    ACJudgementData j = judgement(5, 3, 1, state);
    const int id = j.insert(*m_db);
    QVERIFY(id > 0);
    QCOMPARE(count(QStringLiteral("zeiten")), rows);
    j.times.total = 400;
    // Updates twice, so that a second write of the times must replace the first row instead of
    // adding another or failing on the same ID.
    QVERIFY(j.update(*m_db));
    QVERIFY(j.update(*m_db));
    QCOMPARE(count(QStringLiteral("zeiten")), rows);
    QCOMPARE(count(QStringLiteral("wertung")), 1);
    if (rows) {
        QuonDBResult raw;
        QVERIFY(m_db->select("SELECT * FROM zeiten;", raw));
        // The columns are ID, total and u1 to u6. m1, m2 and m6 are set by the helper, the three
        // in between stay 0.
        QCOMPARE(raw.rows.first(), (QStringList{QString::number(id), "400", "3", "-1", "0", "0", "0", "9"}));
        ACJudgementList list;
        QVERIFY(ACJudgementData::getJudgement(*m_db, list, nullptr));
        QCOMPARE(list.first().times.total, 400u);
        QCOMPARE(int(list.first().times.m2), -1);
    }
    // A row that leaves the states with times keeps its row.
    j.State = 1;
    QVERIFY(j.update(*m_db));
    QCOMPARE(count(QStringLiteral("zeiten")), rows);
}

void TestJudgementTables::timesRefusedStoresNothing_data()
{
    QTest::addColumn<bool>("update");
    QTest::newRow("insert") << false;
    QTest::newRow("update") << true;
}

// A judgement and its times are one commit: when the times cannot be stored,
// the judgement's row is not stored (or not changed) either.
void TestJudgementTables::timesRefusedStoresNothing()
{
    QFETCH(bool, update);
    ACJudgementData j = judgement(5, 3, 1, 4);
    if (update) {
        // State 1 stores no times, so the later update to state 4 has to insert the first row into
        // zeiten, which is what the trigger refuses. AbzugAusf stays at 204 here, since the helper
        // worked it out from state 4.
        j.State = 1;
        QVERIFY(j.insert(*m_db) > 0);
        j.State = 4;
        j.AbzugAusf = 777;
    }
    // RAISE(ABORT) undoes only the statement that fired the trigger. The change to wertung made
    // before it has to be rolled back by the code under test.
    QVERIFY(m_db->exec("CREATE TRIGGER refuse BEFORE INSERT ON zeiten BEGIN SELECT RAISE(ABORT, 'no times'); END;"));
    if (update)
        QVERIFY(!j.update(*m_db));
    else
        QCOMPARE(j.insert(*m_db), -1);
    // The message of the trigger must still be there after the rollback, as callers read the
    // reason from lastError().
    QCOMPARE(m_db->lastError(), QStringLiteral("no times"));
    QVERIFY(!m_db->inTransaction());
    QuonDBResult raw;
    QVERIFY(m_db->select("SELECT State, AbzugAusf FROM wertung;", raw));
    QCOMPARE(raw.rows, update ? (QList<QStringList>{{"1", "204"}}) : QList<QStringList>());
    QCOMPARE(count(QStringLiteral("zeiten")), 0);

    // Once the times can be stored, the same record stores whole.
    QVERIFY(m_db->exec("DROP TRIGGER refuse;"));
    // The same object is used again, so the failed attempt must not have left it in a state that
    // blocks the next one.
    QVERIFY(update ? j.update(*m_db) : j.insert(*m_db) > 0);
    QVERIFY(m_db->select("SELECT State, AbzugAusf FROM wertung;", raw));
    QCOMPARE(raw.rows, (QList<QStringList>{{"4", update ? "777" : "204"}}));
    QCOMPARE(count(QStringLiteral("zeiten")), 1);
}

void TestJudgementTables::insertTimeStamp_data()
{
    QTest::addColumn<qint64>("held"); // the record's time stamp, 0 none
    QTest::addColumn<qint64>("stored");
    QTest::newRow("none: the clock's") << qint64(0) << qint64(1800000001);
    QTest::newRow("held: kept") << qint64(1700000000) << qint64(1700000000);
}

// An insert keeps the time stamp its record holds and stamps the clock's time
// only on a record without one.
void TestJudgementTables::insertTimeStamp()
{
    QFETCH(qint64, held);
    QFETCH(qint64, stored);
    // The clock counts milliseconds. The expected 1800000001 shows that the half second is cut off
    // and not rounded up.
    WallClock::setSource([] { return qint64(1800000001500); });
    ACJudgementData j = judgement(5, 3, 1, 4);
    if (held)
        j.timeStamp = QDateTime::fromSecsSinceEpoch(held);
    const int id = j.insert(*m_db);
    // The clock is put back before the first check, because a failing QVERIFY leaves the function
    // at once and later tests would run with the fixed time.
    WallClock::setSource({});
    QVERIFY(id > 0);
    // The record must carry the same time as the row, whichever of the two sources it came from.
    QCOMPARE(j.timeStamp.toSecsSinceEpoch(), stored);
    QuonDBResult raw;
    QVERIFY(m_db->select("SELECT timeStamp FROM wertung;", raw));
    QCOMPARE(raw.rows, QList<QStringList>{{QString::number(stored)}});
}

void TestJudgementTables::updateWithoutId()
{
    ACJudgementData j = judgement(5, 3, 1, 4);
    // The record was not inserted and has no row ID, so update() refuses and sets status to 9
    // instead of creating a row.
    QVERIFY(!j.update(*m_db));
    QCOMPARE(j.status, 9);
    QCOMPARE(count(QStringLiteral("wertung")), 0);
}

void TestJudgementTables::filters_data()
{
    QTest::addColumn<bool>("useFilter");
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("wbId");
    QTest::addColumn<int>("wettId");
    QTest::addColumn<QList<int>>("expected"); // indices of the stored judgements
    QTest::newRow("all") << false << 0 << 0 << 0 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("sheet 5 every competition") << true << 0 << 5 << -1 << QList<int>{0, 1, 2};
    // 0 means any sheet, but for the competition it means judgements without one; -1 is the value
    // for any competition. That is why this row finds 2 and 4 and not everything.
    QTest::newRow("no competition") << true << 0 << 0 << 0 << QList<int>{2, 4};
    QTest::newRow("sheet 5 competition 3") << true << 0 << 5 << 3 << QList<int>{0, 1};
    // -2 is replaced in the test by the real ID of judgement 3. That one belongs to sheet 6, so it
    // is found only if the sheet 5 in the filter is ignored.
    QTest::newRow("row alone") << true << -2 << 5 << 3 << QList<int>{3};
    QTest::newRow("any") << true << 0 << 0 << -1 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("unknown sheet") << true << 0 << 77 << -1 << QList<int>{};
}

void TestJudgementTables::filters()
{
    QFETCH(bool, useFilter);
    QFETCH(int, id);
    QFETCH(int, wbId);
    QFETCH(int, wettId);
    QFETCH(QList<int>, expected);
    const QList<ACJudgementData> stored{judgement(5, 3, 1, 4), judgement(5, 3, 2, 4), judgement(5, 0, 1, 4),
                                        judgement(6, 3, 1, 4), judgement(6, 0, 1, 0)};
    QList<int> storedIds;
    // Loops over copies, because insert() writes the new ID and time stamp into the record and the
    // list is const.
    for (ACJudgementData j : stored)
        storedIds << j.insert(*m_db);
    if (id == -2)
        id = storedIds.at(3); // the row's own id wins over the other fields
    const JudgementFilter filter(id, wbId, wettId);
    ACJudgementList list;
    list << ACJudgementData(); // emptied first
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, useFilter ? &filter : nullptr));
    QList<int> want;
    for (int i : expected)
        want << storedIds.at(i);
    QCOMPARE(ids(list), want);
}

void TestJudgementTables::tooManyTactical()
{
    LogCapture log;
    ACJudgementData j = judgement(5, 3, 1, 4);
    for (int k = 1; k <= 10; ++k) {
        j.marks[k].T = 1;
        j.marks[k].tacticalPoints = uint16_t(k);
    }
    // The helper has already put a step on exercise 29. Without this line there would be eleven
    // steps instead of ten.
    j.marks[29].T = 0;
    const int id = j.insert(*m_db);
    QVERIFY(id > 0);
    QCOMPARE(log.matching(QStringLiteral("ACJudgementData::sqlInsertUpdate too many tactical!")).size(), 1);
    // Besides its own statement, the record has one built from the fixed block to compare with.
    // Both must leave out the same tenth step, or the difference would be logged.
    QVERIFY(log.matching(QStringLiteral("SQL statement differ")).isEmpty());
    ACJudgementList list;
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, nullptr));
    QCOMPARE(list.size(), 1);
    for (int k = 1; k <= 9; ++k)
        QCOMPARE(int(list.first().marks[k].T), 1);
    QCOMPARE(int(list.first().marks[10].T), 0);
    QCOMPARE(count(QStringLiteral("zeiten")), 1);
}

void TestJudgementTables::tacticalOutOfRange()
{
    ACJudgementData j = judgement(5, 3, 1, 4);
    // Clears the steps of the helper, so the slots read back are those written by the UPDATE
    // below.
    j.marks[4].T = 0;
    j.marks[29].T = 0;
    const int id = j.insert(*m_db);
    QVERIFY(m_db->exec(QStringLiteral("UPDATE wertung SET T1_LFD = 31, T1_CNT = 2, T1_PKT = 40, T2_LFD = 0, "
                                      "T2_CNT = 1, T2_PKT = 30, T3_LFD = 30, T3_CNT = 3, T3_PKT = 70 WHERE ID = %1;")
                           .arg(id)));
    LogCapture log;
    ACJudgementList list;
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, nullptr));
    const ACJudgementData &back = list.first();
    // Slot 1 names exercise 31 and is dropped with a message, slot 2 names 0 and is taken as
    // unused, slot 3 names 30, the last valid one.
    QCOMPARE(int(back.marks[31].T), 0);
    QCOMPARE(int(back.marks[0].T), 0);
    QCOMPARE(int(back.marks[30].T), 3);
    QCOMPARE(int(back.marks[30].tacticalPoints), 70);
    // Comparing the whole list of messages also shows that the slot with exercise 0 is passed over
    // silently.
    QCOMPARE(log.matching(QStringLiteral("tactical out-of-range")), QStringList{"tactical out-of-range: 31 2 40 "});
}

void TestJudgementTables::consistencyCheck()
{
    LogCapture log;
    ACJudgementData j = judgement(5, 3, 1, 4);
    j.marks[0].T = 1; // the start's tactical step is stored too
    QVERIFY(j.insert(*m_db) > 0);
    QVERIFY(j.update(*m_db));
    // Covers the insert and the update. The two statements must agree for a record whose names fit
    // the block.
    QCOMPARE(log.countStartingWith(QStringLiteral("SQL statement differ ACJudgementData:")), 0);
    // The statement kept in j is that of the update, so it holds the real ID. 45 is the start
    // number, 40 plus sheet 5.
    QVERIFY(j.sql.startsWith(QStringLiteral("INSERT OR REPLACE INTO wertung VALUES ( %1, 5, 3, 45, ").arg(j.ID)));
    QVERIFY(j.sql.endsWith(QStringLiteral(", 0, 1, 0 , 4, 2, 60 , 29, 1, 35 , 0, 0, 0 , 0, 0, 0 , 0, 0, 0 , "
                                          "0, 0, 0 , 0, 0, 0 , 0, 0, 0 );")));

    // A name the fixed record cannot hold whole shows in the log.
    j.Obmann = QString(40, QLatin1Char('o'));
    // The update succeeds all the same: the comparison with the block only writes to the log and
    // does not stop the storing.
    QVERIFY(j.update(*m_db));
    QCOMPARE(log.countStartingWith(QStringLiteral("SQL statement differ ACJudgementData:")), 1);
    QCOMPARE(log.countStartingWith(QStringLiteral("Wertung:")), 1);
    ACJudgementList list;
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, nullptr));
    QCOMPARE(list.first().Obmann, j.Obmann); // the record's statement was stored
}

void TestJudgementTables::latestOfJuries()
{
    // A value the call cannot leave by chance: no judgement found is a success that empties the
    // list and reports state 7.
    int state = -5;
    ACJudgementList list;
    list << ACJudgementData();
    QVERIFY(ACJudgementData::getLatestOfJuries(*m_db, list, 5, 3, &state));
    QVERIFY(list.isEmpty());
    QCOMPARE(state, 7);
    // Both sheet and competition are required here; 0 does not mean any, unlike the sheet in a
    // JudgementFilter.
    QVERIFY(!ACJudgementData::getLatestOfJuries(*m_db, list, 0, 3, &state));
    QVERIFY(!ACJudgementData::getLatestOfJuries(*m_db, list, 5, 0, nullptr));

    // Inserts first and then sets the time stamp by an update, so the order of the rows and the
    // order of their times can differ.
    auto store = [this](int jury, int state, qint64 seconds) {
        ACJudgementData j = judgement(5, 3, jury, state);
        j.insert(*m_db);
        j.timeStamp = QDateTime::fromSecsSinceEpoch(seconds);
        j.update(*m_db);
        return j.ID;
    };
    const int j2first = store(2, 1, 1000);
    store(2, 3, 1000); // same time stamp: the one read first stays
    store(1, 2, 900);
    // The newest of jury 1 is neither the first nor the last of its rows: 900, 1200 and 1100 are
    // stored in this order, so taking either end would fail.
    const int j1newest = store(1, 4, 1200);
    store(1, 1, 1100);
    // A later judgement of another sheet in the same competition, which must not appear as jury 3
    // of sheet 5.
    ACJudgementData other = judgement(6, 3, 3, 4);
    other.insert(*m_db);
    QVERIFY(ACJudgementData::getLatestOfJuries(*m_db, list, 5, 3, &state));
    // One judgement per jury, sorted by jury, although jury 2 was stored first.
    QCOMPARE(ids(list), (QList<int>{j1newest, j2first}));
    QCOMPARE(state, 1); // of the highest jury found

    // Time stamp 10 is far older than the others. It still appears, since judgements are only
    // compared within their own jury, and its state 0 is now the one reported.
    const int j3 = store(3, 0, 10);
    QVERIFY(ACJudgementData::getLatestOfJuries(*m_db, list, 5, 3, &state));
    QCOMPARE(ids(list), (QList<int>{j1newest, j2first, j3}));
    QCOMPARE(state, 0);
}

void TestJudgementTables::readTimeStamps_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QList<qint64>>("stamps"); // one sheet each, read in this order
    QTest::addColumn<QStringList>("local");    // the local time and offset each reads as
    QTest::newRow("Berlin, into summer time")
        << QByteArray("Europe/Berlin") << QList<qint64>{1774745999, 1774746000, 1774745999, 1774746000}
        << QStringList{"2026-03-29 01:59:59 3600", "2026-03-29 03:00:00 7200", "2026-03-29 01:59:59 3600",
                       "2026-03-29 03:00:00 7200"};
    QTest::newRow("Berlin, the repeated hour")
        << QByteArray("Europe/Berlin") << QList<qint64>{1792888200, 1792891800, 1792888200, 1792891800}
        << QStringList{"2026-10-25 02:30:00 7200", "2026-10-25 02:30:00 3600", "2026-10-25 02:30:00 7200",
                       "2026-10-25 02:30:00 3600"};
    QTest::newRow("New York, both edges")
        << QByteArray("America/New_York") << QList<qint64>{1772953199, 1772953200, 1793511000, 1793514600, 1793511000}
        << QStringList{"2026-03-08 01:59:59 -18000", "2026-03-08 03:00:00 -14400", "2026-11-01 01:30:00 -14400",
                       "2026-11-01 01:30:00 -18000", "2026-11-01 01:30:00 -14400"};
    QTest::newRow("UTC, none and one shared")
        << QByteArray("UTC") << QList<qint64>{0, 1700000000, 0, 1700000000}
        << QStringList{"1970-01-01 00:00:00 0", "2023-11-14 22:13:20 0", "1970-01-01 00:00:00 0",
                       "2023-11-14 22:13:20 0"};
}

// A stored time stamp reads as the local time of its seconds, the same as a
// conversion of its own, also where judgements of one query share stamps and
// where a local time occurs twice, both through the sheet's judgements and
// through the latest results of a competition.
void TestJudgementTables::readTimeStamps()
{
    QFETCH(QByteArray, zone);
    QFETCH(QList<qint64>, stamps);
    QFETCH(QStringList, local);
    // Both the value and whether it was set are kept, since an empty TZ and a missing one are
    // different settings.
    const QByteArray oldZone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // Makes the C library read the changed TZ; setting the variable alone need not change the
    // local time.
    tzset();
    // A guard instead of lines at the end, because a failing check returns early and would leave
    // the zone changed for the tests that follow.
    auto restore = qScopeGuard([&] {
        if (hadZone)
            qputenv("TZ", oldZone);
        else
            qunsetenv("TZ");
        tzset();
    });
    auto text = [](const QDateTime &t) {
        return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + QString::number(t.offsetFromUtc());
    };
    QHash<int, int> sheetOf;
    // Sheets count from 1, as insert() refuses sheet 0. The sheet i + 1 is used again below to
    // find the latest result.
    for (int i = 0; i < stamps.size(); ++i) {
        ACJudgementData j = judgement(i + 1, 3, 1, 4);
        j.insert(*m_db);
        // Writes the seconds straight into the table, so the expected value does not pass through
        // the time conversion that is being tested.
        QVERIFY(m_db->exec(QStringLiteral("UPDATE wertung SET timeStamp = %1 WHERE ID = %2;").arg(stamps[i]).arg(j.ID)));
        sheetOf.insert(j.ID, i);
    }
    ACJudgementList all;
    const JudgementFilter filter(0, 0, 3);
    QVERIFY(ACJudgementData::getJudgement(*m_db, all, &filter));
    QCOMPARE(all.size(), stamps.size());
    QHash<int, ACJudgementData::LatestOfJuries> sheets;
    QVERIFY(ACJudgementData::getLatestResultsOfCompetition(*m_db, 3, sheets));
    QCOMPARE(sheets.size(), stamps.size());
    for (const ACJudgementData &j : qAsConst(all)) {
        const int i = sheetOf.value(j.ID);
        // value() returns an empty judgement for a missing sheet or list entry; its invalid time
        // then fails the comparison instead of reading out of range.
        const QDateTime latest = sheets.value(i + 1).judgements.value(0).timeStamp;
        const QDateTime own = QDateTime::fromSecsSinceEpoch(stamps[i]);
        QCOMPARE(j.timeStamp, own);
        QCOMPARE(latest, own);
        QCOMPARE(j.timeStamp.timeSpec(), Qt::LocalTime);
        QCOMPARE(latest.timeSpec(), Qt::LocalTime);
        // QDateTime compares moments, so two equal values may still show different local times or
        // offsets. The text with the offset closes that gap.
        QCOMPARE(text(j.timeStamp), local[i]);
        QCOMPARE(text(latest), local[i]);
        QCOMPARE(j.timeStamp.toString(Qt::ISODate), own.toString(Qt::ISODate));
    }
}

void TestJudgementTables::guardedRemove_data()
{
    QTest::addColumn<int>("wettId");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("removed");
    // Within a competition states 2 and 4 are protected, 5 and 6 are not. Without a competition
    // even state 4 can be removed.
    QTest::newRow("competition final") << 3 << 4 << false;
    QTest::newRow("competition interrupted") << 3 << 2 << false;
    QTest::newRow("competition attest") << 3 << 5 << true;
    QTest::newRow("competition absent") << 3 << 6 << true;
    QTest::newRow("no competition final") << 0 << 4 << true;
}

void TestJudgementTables::guardedRemove()
{
    QFETCH(int, wettId);
    QFETCH(int, state);
    QFETCH(bool, removed);
    ACJudgementData j = judgement(5, wettId, 1, state);
    const int id = j.insert(*m_db);
    // insert() stores no times for states 5 and 6. Adding them by hand lets the test see that a
    // removal takes the row in zeiten along.
    ACJudgementData::storeTimes(*m_db, id, j.times); // every judgement here has times
    ACJudgementData keep = judgement(5, wettId, 2, 4);
    const int keptId = keep.insert(*m_db);
    ACJudgementData::storeTimes(*m_db, keptId, keep.times);

    LogCapture log;
    QVERIFY(!ACJudgementData::remove(*m_db, 0));
    QCOMPARE(ACJudgementData::remove(*m_db, id), removed);
    // A refusal is logged and a successful removal is not, so the false result never comes without
    // its reason.
    QCOMPARE(log.contains(QStringLiteral("Wettkampf Wertungen können nicht gelöscht werden!")), !removed);
    QCOMPARE(count(QStringLiteral("wertung"), QStringLiteral("WHERE ID = %1").arg(id)), removed ? 0 : 1);
    QCOMPARE(count(QStringLiteral("zeiten"), QStringLiteral("WHERE ID = %1").arg(id)), removed ? 0 : 1);
    QCOMPARE(count(QStringLiteral("zeiten"), QStringLiteral("WHERE ID = %1").arg(keptId)), 1);
    // An id that does not exist: nothing to refuse.
    QVERIFY(ACJudgementData::remove(*m_db, 4711));
}

void TestJudgementTables::attestFehlt()
{
    // A real judgement: refused, nothing changes.
    ACJudgementData real = judgement(5, 3, 1, 4);
    real.insert(*m_db);
    // Jury 1 has scored this sheet in state 4, so the certificate must not replace it.
    QVERIFY(!ACJudgementData::setAttestFehlt(*m_db, 5, 3, true));
    QCOMPARE(count(QStringLiteral("wertung")), 1);

    // An absence becomes a medical certificate of jury 1.
    ACJudgementData absent = judgement(6, 3, 2, 6);
    QVERIFY(absent.insert(*m_db) > 0);
    // With true the sheet gets state 5, with false state 6. The old row is replaced: jury 2 with
    // execution 206 turns into a single row of jury 1 with 0.
    QVERIFY(ACJudgementData::setAttestFehlt(*m_db, 6, 3, true));
    ACJudgementList list;
    const JudgementFilter sheet6(0, 6, 3);
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, &sheet6));
    QCOMPARE(list.size(), 1);
    QCOMPARE(count(QStringLiteral("wertung"), QStringLiteral("WHERE State = 6")), 0);
    QCOMPARE(list.first().State, 5);
    QCOMPARE(list.first().Gericht, 1);
    QCOMPARE(list.first().AbzugAusf, 0);
    QVERIFY(!list.hasScoredJudgement());

    // And back to absent; then removed.
    QVERIFY(ACJudgementData::setAttestFehlt(*m_db, 6, 3, false));
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, &sheet6));
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.first().State, 6);
    QVERIFY(ACJudgementData::removeAttestFehlt(*m_db, 6, 3));
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, &sheet6));
    QVERIFY(list.isEmpty());
    // Removing again finds nothing and still succeeds, so callers need not check first whether
    // there is an absence.
    QVERIFY(ACJudgementData::removeAttestFehlt(*m_db, 6, 3));
    // The row left is the scored judgement of sheet 5, which none of the calls for sheet 6 may
    // touch.
    QCOMPARE(count(QStringLiteral("wertung")), 1);
}

void TestJudgementTables::removeAll()
{
    QList<int> sheet5, sheet6;
    for (int jury = 1; jury <= 3; ++jury) {
        ACJudgementData a = judgement(5, 3, jury, 4);
        sheet5 << a.insert(*m_db);
        ACJudgementData b = judgement(6, 3, jury, 4);
        sheet6 << b.insert(*m_db);
    }
    // State 4 stores times, so the six judgements have six rows in zeiten.
    QCOMPARE(count(QStringLiteral("zeiten")), 6);

    QVERIFY(ACJudgementData::removeAll(*m_db, 5));
    QCOMPARE(count(QStringLiteral("wertung")), 3);
    QCOMPARE(count(QStringLiteral("wertung"), QStringLiteral("WHERE WbID = 6")), 3);
    // The sheet's times went with its judgements, the others' stayed.
    QCOMPARE(count(QStringLiteral("zeiten")), 3);
    QCOMPARE(count(QStringLiteral("zeiten"), QStringLiteral("WHERE ID = %1").arg(sheet6.at(0))), 1);

    // A new judgement that gets a freed id finds no old times.
    ACJudgementData fresh = judgement(7, 3, 1, 1);
    fresh.insert(*m_db);
    ACJudgementList list;
    const JudgementFilter sheet7(0, 7, -1);
    QVERIFY(ACJudgementData::getJudgement(*m_db, list, &sheet7));
    QCOMPARE(list.first().times.total, 0u);

    // Sheet 0 means the judgements of every sheet.
    QVERIFY(ACJudgementData::removeAll(*m_db, 0));
    QCOMPARE(count(QStringLiteral("wertung")), 0);
    QCOMPARE(count(QStringLiteral("zeiten")), 0);

    // A failing removal is rolled back and leaves the transaction closed.
    ACJudgementData again = judgement(5, 3, 1, 4);
    QVERIFY(again.insert(*m_db) > 0);
    // With the table renamed the removal has nothing to work on and must fail. Renaming it back
    // shows the rows as they were.
    QVERIFY(m_db->exec("ALTER TABLE wertung RENAME TO wertung_x;"));
    QVERIFY(!ACJudgementData::removeAll(*m_db, 5));
    QVERIFY(m_db->exec("ALTER TABLE wertung_x RENAME TO wertung;"));
    QCOMPARE(count(QStringLiteral("wertung")), 1);
    QCOMPARE(count(QStringLiteral("zeiten")), 1);
    // SQLite refuses BEGIN inside an open transaction, so this passes only if removeAll() ended
    // its own.
    QVERIFY(m_db->exec("BEGIN TRANSACTION t; COMMIT TRANSACTION t;"));
}

// A removal the database refuses, at its commit (a full disk: the rows are
// written out only there) or at the times (a trigger), reports the reason and
// leaves the judgements and their times as they were.
void TestJudgementTables::removeAllRefused_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<int>("wbId");
    QTest::addColumn<QString>("reason");
    const QString full = QStringLiteral("database or disk is full");
    const QString times = QStringLiteral("times kept");
    QTest::newRow("full disk, one sheet") << true << 5 << full;
    QTest::newRow("full disk, all") << true << 0 << full;
    QTest::newRow("times refused, one sheet") << false << 5 << times;
    QTest::newRow("times refused, all") << false << 0 << times;
}

void TestJudgementTables::removeAllRefused()
{
    QFETCH(bool, fullDisk);
    QFETCH(int, wbId);
    QFETCH(QString, reason);
    SmallDisk disk;
    if (fullDisk)
        TAVIX_REQUIRE_SMALL_DISK(disk);
    // Declared after the disk and so destroyed before it, which closes the database file before
    // the disk goes away.
    TestDB db;
    QVERIFY(db.open(fullDisk ? disk.filePath(QStringLiteral("wertung.db"))
                             : m_dir->filePath(QStringLiteral("own.db")),
                    false));
    QVERIFY(ACJudgementData::createTable(db));
    for (int jury = 1; jury <= 3; ++jury)
        for (const int sheet : {5, 6}) {
            ACJudgementData j = judgement(sheet, 3, jury, 4);
            QVERIFY(j.insert(db) > 0);
        }
    const QString trigger = QStringLiteral("CREATE TRIGGER keep BEFORE DELETE ON zeiten BEGIN "
                                           "SELECT RAISE(ABORT, '%1'); END;")
                                .arg(reason);
    // The checkpoint comes before the filling, because it may need to write itself. The table and
    // its rows must be on the disk by then, so that the removal is the first thing to run out of
    // room.
    if (fullDisk)
        QVERIFY(db.checkpoint() && disk.fill());
    else
        QVERIFY(db.exec(trigger));

    QVERIFY(!ACJudgementData::removeAll(db, wbId));
    // The reason must survive the rollback that follows the failure, for the commit as well as for
    // the trigger.
    QCOMPARE(db.lastError(), reason);
    QVERIFY(!db.inTransaction());
    // The obstacle is taken away before counting, and the second removeAll() below then shows that
    // the connection is still usable.
    if (fullDisk)
        disk.makeRoom();
    else
        QVERIFY(db.exec("DROP TRIGGER keep;"));
    // Three juries for two sheets give six rows in each table, so a half-done removal would show
    // in one of the counts.
    QCOMPARE(db.count(QStringLiteral("wertung")), 6);
    QCOMPARE(db.count(QStringLiteral("zeiten")), 6);

    QVERIFY(ACJudgementData::removeAll(db, wbId));
    QCOMPARE(db.count(QStringLiteral("wertung")), wbId > 0 ? 3 : 0);
    QCOMPARE(db.count(QStringLiteral("zeiten")), wbId > 0 ? 3 : 0);
}

void TestJudgementTables::refusedWithoutDatabase()
{
    m_db->close();
    LogCapture log;
    ACJudgementData j = judgement(5, 3, 1, 4);
    QCOMPARE(j.insert(*m_db), -1);
    // The insert got as far as the database and failed there, so the record holds -1 instead of an
    // ID that could be taken for a row.
    QCOMPARE(j.ID, -1);
    ACJudgementList list;
    QVERIFY(!ACJudgementData::getJudgement(*m_db, list, nullptr));
    QVERIFY(list.isEmpty());
    QCOMPARE(log.countStartingWith(QStringLiteral("getJudgement failed: ")), 1);
    // Upgrading reports success when it cannot work on the database, as it does for a locked one,
    // while removeAll() reports failure. Callers cannot take true here as proof that the tables
    // exist.
    QVERIFY(ACJudgementData::upgradeTable(*m_db));
    QVERIFY(!ACJudgementData::removeAll(*m_db, 0));
}

TAVIX_TEST_MAIN_CORE(TestJudgementTables)
#include "tst_judgementtables.moc"
