/*
 * Checks the printed header, athlete list, exercise list, checksum and judgement list of a score
 * sheet against a real SQLite registration database and a small rule book, both created once in a
 * temporary directory. A typical test builds a zeroed Starter_t on the stack, passes its address
 * to a Wertungsbogen and compares the texts the sheet fills in. The sheet reads the row through
 * that pointer, so several tests change the row and ask the same sheet again. Clubs and athletes
 * stay in the shared database from one test to the next, while the process-wide default
 * competition is reset after each test.
 */
#include "conversions.h"
#include "defaultcompetition.h"
#include "logcapture.h"
#include "reglementdb.h"
#include "sheetclubtext.h"
#include "starter_t.h"
#include "testenv.h"
#include "wertungsbogen.h"
#include "wertunglistedb.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cstring>

#include <sqlite3.h>

namespace {

// Zeroing all bytes gives every number the value 0 and every character array an empty string, so a
// test sets just the fields it cares about. This works only as long as Starter_t stays a plain
// record without constructors or members that own memory.
Starter_t emptyRow()
{
    Starter_t row;
    std::memset(&row, 0, sizeof row);
    return row;
}

// Writes all code places, not just those in the list: places past its end get an empty string. A
// second call with fewer codes therefore leaves nothing of the first one behind, which
// exerciseList relies on when it goes from six places to three.
void setCodes(Starter_t &row, const QStringList &codes)
{
    // The byte array made by toUtf8 lives until the end of the full expression, so its pointer is
    // still valid while strncpy copies. strncpy pads with zeros up to CodeSize but adds no
    // terminator to a text that fills the whole place.
    for (int i = 0; i < Starter_t::CodePlaces; ++i)
        std::strncpy(row.code(i), i < codes.size() ? codes.at(i).toUtf8().constData() : "", Starter_t::CodeSize);
}

// A small rule book of edition 2010 with exercises of disciplines 1 and 2
// and the category names of discipline 2.
bool writeRuleBook(const QString &path)
{
    // The row '1x00a' has a text and a value on purpose: exerciseList uses the same invalid code
    // in a start row and expects no match. The single age class row serves the category text in
    // bestPerformanceAndSheetTexts.
    const char *sql = R"(
CREATE TABLE Descriptor ( magic INTEGER, version VARCHAR(128), rdPasswd VARCHAR(16), wrPasswd VARCHAR(16) );
INSERT INTO Descriptor VALUES ( 640925, '2010-01-01', '', '' );
CREATE TABLE Disziplinen ( art CHAR(1), name VARCHAR(32) );
INSERT INTO Disziplinen VALUES ( '1', '1er Kunst' ), ( '2', '2er Kunst' );
CREATE TABLE uebungen ( Nr VARCHAR(8), Text VARCHAR(128), Ziffer REAL );
INSERT INTO uebungen VALUES ( '1001a', 'Reitsitz', 1.5 ), ( '1005b', 'Damensitz', 2.3 ),
  ( '1x00a', 'kein Code', 3.0 ), ( '2101a', 'Paar Reitsitz', 4.0 );
CREATE TABLE Altersklassen ( Ak CHAR(1), vonAlter INTEGER, bisAlter INTEGER, diszi CHAR(1),
                             anzahl INTEGER, nameM VARCHAR(32), nameW VARCHAR(32) );
INSERT INTO Altersklassen VALUES ( '5', 15, 18, '2', 0, 'Junioren', 'Juniorinnen' );
)";
    sqlite3 *db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    // sqlite3_exec runs the statements of the string one after the other and stops at the first
    // error. The handle is closed before returning, so the rule book is complete on disk when
    // ReglementDB opens it.
    const bool ok = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

} // namespace

// The judged score sheet over a real registration database and rule book.
class TestWertungsbogen : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the tests and cleanup after each of them. The other
    // slots run as tests in the order of declaration, and a slot ending in _data supplies the rows
    // for the test of the same name.
    void initTestCase();
    void cleanup();

    void metaObject();
    void startCommunityClubs();
    void missingClub_data();
    void missingClub();
    void singleClub();
    void withoutDatabase();
    void athletes();
    void competitionTexts_data();
    void competitionTexts();
    void startNumber_data();
    void startNumber();
    void bestPerformanceAndSheetTexts();
    void checksum();
    void setWertungenSharesRecords();
    void defaultCompetition();
    void exerciseList();
    void ruleBookExercisesFollowDiscipline();
    void genderClass_data();
    void genderClass();
    void resultListClubText();

private:
    // Database ids of the clubs "name1" to "name9", stored under the number in the name. Index 0
    // stays 0, the value that stands for no club in a start row.
    int clubIds[10] = {};
    int athleteOf(int club, const QString &last);
    Starter_t communityOf(const QList<int> &athletes);

    // Declared before the two databases because members are destroyed in reverse order: the
    // database objects go first, then the directory with their files is removed.
    QTemporaryDir dir;
    WertungListeDB db;
    ReglementDB ruleBook;
    // Id of the competition inserted by initTestCase. The data rows of competitionTexts write 1
    // for it, and the test swaps in the real id.
    int kreis = 0;
};

// Inserts a new athlete and returns the id. The club id is passed on unchecked, and the tests for
// missing clubs depend on that: they register athletes under 4711 and 4712, which no club has.
int TestWertungsbogen::athleteOf(int club, const QString &last)
{
    Athlete a;
    a.setVorname(QStringLiteral("Eva"));
    a.setNachname(last);
    a.verein = club;
    a.gender = 2;
    a.birthDate = QDate(2000, 1, 1);
    a.attributes = Athlete::Sportler;
    return db.insertAthlete(a);
}

// Builds a row without a club of its own (Verein 0), so the club text has to come from the
// athletes. The position in the list is the position in the row, and an id of 0 leaves a gap
// there. Tests that need a club or another discipline overwrite the fields afterwards.
Starter_t TestWertungsbogen::communityOf(const QList<int> &athletes)
{
    Starter_t row = emptyRow();
    row.Verein = 0;
    row.Diszi = 4;
    for (int i = 0; i < athletes.size(); ++i)
        row.setAthlete(i, athletes.at(i));
    return row;
}

// A failing QVERIFY leaves the function at once, and Qt Test then skips the tests, so they can
// rely on valid club ids, the competition and an open rule book.
void TestWertungsbogen::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(db.open(dir.filePath(QStringLiteral("Wertung.ldb")), false));
    for (int n = 1; n <= 9; ++n) {
        Club c;
        c.setName(QStringLiteral("name%1").arg(n));
        c.Verband = QStringLiteral("verband%1").arg(n);
        clubIds[n] = db.insertVerein(c);
        QVERIFY(clubIds[n] > 0);
    }
    Competition c;
    c.Name = QStringLiteral("Kreismeisterschaft");
    c.Ort = QStringLiteral("Musterhalle");
    c.Veranstalter = QStringLiteral("RV Muster");
    c.Datum = QDate(2026, 3, 14);
    kreis = db.insertCompetition(c);
    QVERIFY(kreis > 0);
    const QString ruleBookPath = dir.filePath(QStringLiteral("Reglement.ldb"));
    QVERIFY(writeRuleBook(ruleBookPath));
    QVERIFY(ruleBook.open(ruleBookPath, true));
}

// The default competition is static and would leak into later tests. Without the reset, a sheet
// built with no competition of its own could show the one left by defaultCompetition, and the row
// "no judgement, no competition" would no longer get empty texts.
void TestWertungsbogen::cleanup()
{
    Wertungsbogen::setDefaultWettkampf(nullptr);
}

// Pins the signals by their normalized signature, since string-based connections find them by
// exactly that text. Counting from methodOffset leaves out what QObject contributes, so adding,
// renaming or reordering a signal, slot or invokable method fails here.
void TestWertungsbogen::metaObject()
{
    const QMetaObject &meta = Wertungsbogen::staticMetaObject;
    QCOMPARE(meta.className(), "Wertungsbogen");
    QCOMPARE(meta.superClass(), &QObject::staticMetaObject);
    QCOMPARE(meta.methodCount() - meta.methodOffset(), 2);
    QCOMPARE(meta.method(meta.methodOffset()).methodSignature(), QByteArray("AkChanged(AK)"));
    QCOMPARE(meta.method(meta.methodOffset() + 1).methodSignature(), QByteArray("VereinChanged(int)"));
    QCOMPARE(meta.method(meta.methodOffset()).methodType(), QMetaMethod::Signal);
    QCOMPARE(meta.method(meta.methodOffset() + 1).methodType(), QMetaMethod::Signal);
}

// The athletes belong to clubs 7, none, 7 and 9. The gap is skipped and the repeated club named
// once, which gives "name7 / name9"; the federation is that of the first club alone.
void TestWertungsbogen::startCommunityClubs()
{
    const int a = athleteOf(clubIds[7], "Sieben");
    const int b = athleteOf(clubIds[7], "Siebener");
    const int c = athleteOf(clubIds[9], "Neun");
    Starter_t row = communityOf({a, 0, b, c});
    Wertungsbogen sheet(&db, &row, nullptr, nullptr);
    SheetPrintTexts texts;
    QVERIFY(sheet.fillPrintHeader(texts, nullptr));
    QCOMPARE(texts.clubs, QStringLiteral("name7 / name9"));
    QCOMPARE(texts.federation, QStringLiteral("verband7"));
}

void TestWertungsbogen::missingClub_data()
{
    QTest::addColumn<bool>("community");
    QTest::newRow("second club of a start community") << true;
    QTest::newRow("club of the registration") << false;
}

// In the start community the first athlete's club is found before the second lookup fails, so the
// text already holds "name7". With Verein 4711 the very first lookup fails and the caller's
// "vorher" stays. Both cases return false and report the same message.
void TestWertungsbogen::missingClub()
{
    QFETCH(bool, community);
    const int first = athleteOf(clubIds[7], "Vorhanden");
    const int second = athleteOf(4711, "Vereinslos");
    Starter_t row = communityOf({first, second});
    if (!community)
        row.Verein = 4711;
    Wertungsbogen sheet(&db, &row, nullptr, nullptr);
    SheetPrintTexts texts;
    texts.clubs = QStringLiteral("vorher");
    // Has to exist before the call, as the message is logged during fillPrintHeader.
    LogCapture log;
    QVERIFY(!sheet.fillPrintHeader(texts, nullptr));
    QCOMPARE(sheet.getErrorText(), QStringLiteral("Verein ID=4711 not found in Melde-Database"));
    QVERIFY(log.contains(QStringLiteral("Verein ID=4711 not found in Melde-Database")));
    QCOMPARE(texts.clubs, community ? QStringLiteral("name7") : QStringLiteral("vorher"));
    // The texts before the clubs are filled all the same.
    QCOMPARE(texts.prufsumme, QStringLiteral("00000000"));
}

// A club set in the row wins over those of the athletes: the athlete is from club 9, yet name and
// federation are those of club 3.
void TestWertungsbogen::singleClub()
{
    Starter_t row = communityOf({athleteOf(clubIds[9], "Andere")});
    row.Verein = clubIds[3];
    Wertungsbogen sheet(&db, &row, nullptr, nullptr);
    SheetPrintTexts texts;
    QVERIFY(sheet.fillPrintHeader(texts, nullptr));
    QCOMPARE(texts.clubs, QStringLiteral("name3"));
    QCOMPARE(texts.federation, QStringLiteral("verband3"));
}

// Without a database the header call fails at the clubs, but the declared points are filled before
// that and the club text keeps its old value.
void TestWertungsbogen::withoutDatabase()
{
    Starter_t row = communityOf({1});
    row.aufgestellt = 1234;
    Wertungsbogen sheet(nullptr, &row, nullptr, nullptr);
    SheetPrintTexts texts;
    texts.clubs = QStringLiteral("bleibt");
    QVERIFY(!sheet.fillPrintHeader(texts, nullptr));
    QCOMPARE(sheet.getErrorText(), QStringLiteral("no Melde-Database"));
    QCOMPARE(texts.clubs, QStringLiteral("bleibt"));
    QCOMPARE(texts.declaredPoints, QString::fromUtf8(formatPoints(1234)));
    QList<ExpandedAthlete> athletes;
    // The entry put in beforehand shows that getAthletes empties the list even when it fails.
    athletes << ExpandedAthlete();
    QVERIFY(!sheet.getAthletes(athletes, false));
    QVERIFY(athletes.isEmpty());
}

void TestWertungsbogen::athletes()
{
    const int twelve = athleteOf(clubIds[1], "Zwoelf");
    const int fifteen = athleteOf(clubIds[2], "Fuenfzehn");
    // Gaps between athletes count, those at the end do not: six places with ids at 0 and 2 give
    // three entries. The gap at index 1 becomes an entry with id 0, so list index and place in the
    // row stay the same.
    Starter_t row = communityOf({twelve, 0, fifteen, 0, 0, 0});
    Wertungsbogen sheet(&db, &row, nullptr, nullptr);
    QList<ExpandedAthlete> list;
    // With true as second argument the last names come in capitals, "ZWOELF" for "Zwoelf"; with
    // false they stay as registered.
    QVERIFY(sheet.getAthletes(list, true));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(0).id, twelve);
    QCOMPARE(list.at(0).nachname, QStringLiteral("ZWOELF"));
    QCOMPARE(list.at(0).vereinName, QStringLiteral("name1"));
    QCOMPARE(list.at(1).id, 0);
    QVERIFY(list.at(1).nachname.isEmpty());
    QCOMPARE(list.at(2).id, fifteen);
    QVERIFY(sheet.getAthletes(list, false));
    QCOMPARE(list.at(2).nachname, QStringLiteral("Fuenfzehn"));

    Starter_t none = communityOf({});
    Wertungsbogen empty(&db, &none, nullptr, nullptr);
    QVERIFY(empty.getAthletes(list, false));
    QVERIFY(list.isEmpty());

    // The walk stops at the first id that is not found. The entry for the athlete before it stays
    // in the list and the one after it is not added, hence size 1 along with the false result.
    Starter_t missing = communityOf({twelve, 99999, fifteen});
    Wertungsbogen broken(&db, &missing, nullptr, nullptr);
    QVERIFY(!broken.getAthletes(list, false));
    QCOMPARE(broken.getErrorText(), QStringLiteral("Sportler ID=99999 not found in Melde-Database"));
    QCOMPARE(list.size(), 1);
}

// A judgement of an unknown competition counts as training: the place shows the time of judging
// and the date is the day of judging. For a known one the jury number is appended as " Kr=2", but
// not when it is 0. Without a judgement the sheet's own competition is used, if there is one.
void TestWertungsbogen::competitionTexts_data()
{
    QTest::addColumn<int>("wettId"); // -1: no judgement
    QTest::addColumn<int>("jury");
    QTest::addColumn<bool>("ownCompetition");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("place");
    QTest::addColumn<QDate>("date");
    const QDateTime judged(QDate(2025, 11, 8), QTime(14, 37, 12));
    QTest::newRow("unknown competition: training") << 4242 << 1 << false << "Training" << "14:37" << judged.date();
    QTest::newRow("jury 2") << 1 << 2 << false << "Kreismeisterschaft Kr=2" << "Musterhalle" << QDate(2026, 3, 14);
    QTest::newRow("jury 0") << 1 << 0 << false << "Kreismeisterschaft" << "Musterhalle" << QDate(2026, 3, 14);
    QTest::newRow("no judgement, own competition") << -1 << 0 << true << "Eigener" << "Halle" << QDate(2024, 2, 2);
    QTest::newRow("no judgement, no competition") << -1 << 0 << false << "" << "" << QDate();
}

void TestWertungsbogen::competitionTexts()
{
    QFETCH(int, wettId);
    QFETCH(int, jury);
    QFETCH(bool, ownCompetition);
    QFETCH(QString, name);
    QFETCH(QString, place);
    QFETCH(QDate, date);
    Competition own;
    own.Name = QStringLiteral("Eigener");
    own.Ort = QStringLiteral("Halle");
    own.Datum = QDate(2024, 2, 2);
    own.ID = 77;
    Starter_t row = communityOf({});
    Wertungsbogen sheet(&db, &row, nullptr, ownCompetition ? &own : nullptr);
    Wertung_t judgement;
    judgement.WettID = wettId == 1 ? kreis : wettId;
    judgement.Gericht = jury;
    // Built from local time, just like the expected date, so "14:37" holds in any time zone as
    // long as the sheet converts back to local time. The 12 seconds do not appear in the text.
    judgement.timeStamp = int32_t(QDateTime(QDate(2025, 11, 8), QTime(14, 37, 12)).toSecsSinceEpoch());
    SheetPrintTexts texts;
    // Old values are set so that the last data row proves they are cleared, not merely left alone,
    // when there is neither a judgement nor a competition.
    texts.wettkampf.Name = QStringLiteral("alt");
    texts.wettkampf.Datum = QDate(2000, 1, 1);
    sheet.fillPrintHeader(texts, wettId == -1 ? nullptr : &judgement);
    QCOMPARE(texts.wettkampf.Name, name);
    QCOMPARE(texts.wettkampf.Ort, place);
    QCOMPARE(texts.wettkampf.Datum, date);
    if (ownCompetition)
        QCOMPARE(texts.wettkampf.ID, 77);
}

// Start numbers begin at 100. A row number of 99 yields 0 and leaves the text untouched, 100 is
// the lowest that is shown, and a judgement's number takes precedence over the row's: 205 instead
// of 101.
void TestWertungsbogen::startNumber_data()
{
    QTest::addColumn<int>("rowNumber");
    QTest::addColumn<int>("judgedNumber"); // 0: no judgement
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("text");
    QTest::newRow("99 is no start number") << 99 << 0 << 0 << "vorher";
    QTest::newRow("100") << 100 << 0 << 100 << "100";
    QTest::newRow("the first judgement's") << 101 << 205 << 205 << "205";
}

void TestWertungsbogen::startNumber()
{
    QFETCH(int, rowNumber);
    QFETCH(int, judgedNumber);
    QFETCH(int, expected);
    QFETCH(QString, text);
    Starter_t row = communityOf({});
    row.startNumber = rowNumber;
    Wertungsbogen sheet(&db, &row, nullptr, nullptr);
    Wertung_t first, second;
    first.Startnummer = judgedNumber;
    // Differs from the first judgement's number, so the test notices if another judgement than the
    // first were used.
    second.Startnummer = 999;
    // Holds addresses of local records, so auto-delete must not be switched on for this list.
    AutoDeleteList<Wertung_t> judgements;
    if (judgedNumber) {
        judgements << &first << &second;
        sheet.setWertungen(judgements);
    }
    QCOMPARE(sheet.getStartnummer(), expected);
    SheetPrintTexts texts;
    texts.startNumber = QStringLiteral("vorher");
    sheet.fillPrintHeader(texts, nullptr);
    QCOMPARE(texts.startNumber, text);
}

// The category joins two rule book texts: "2er Kunst" for discipline 2 and "Juniorinnen", the
// nameW of age class 5, picked by m_w 2. The reserve text is not touched by fillPrintHeader and
// keeps what the caller put in.
void TestWertungsbogen::bestPerformanceAndSheetTexts()
{
    Starter_t row = communityOf({});
    row.Verein = clubIds[1];
    row.Diszi = 2;
    row.m_w = 2;
    row.AK = 5;
    row.aufgestellt = 2345;
    row.Bestleistung = 15075;
    // Noon UTC falls on 17 May in nearly all time zones, so the expected date does not depend on
    // the machine's setting.
    row.PbDatum = int32_t(QDateTime(QDate(2024, 5, 17), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());
    std::strcpy(row.PbOrt, "Musterstadt");
    std::strcpy(row.WbName, "Paar Muster");
    Wertungsbogen sheet(&db, &row, &ruleBook, nullptr);
    SheetPrintTexts texts;
    texts.reserve = QStringLiteral("frei");
    QVERIFY(sheet.fillPrintHeader(texts, nullptr));
    QCOMPARE(texts.bestPoints, QString::fromUtf8(formatPoints(15075)));
    QCOMPARE(texts.bestPlace, QStringLiteral("Musterstadt"));
    QCOMPARE(texts.bestDate, QStringLiteral("17.05.2024"));
    QCOMPARE(texts.category, QStringLiteral("2er Kunst Juniorinnen"));
    QCOMPARE(texts.declaredPoints, QString::fromUtf8(formatPoints(2345)));
    QCOMPARE(texts.sheetName, QStringLiteral("Paar Muster"));
    QCOMPARE(texts.reserve, QStringLiteral("frei"));

    // A date of 0 means no date: only the date text is emptied, points and place remain.
    row.PbDatum = 0;
    sheet.fillPrintHeader(texts, nullptr);
    QCOMPARE(texts.bestPlace, QStringLiteral("Musterstadt"));
    QVERIFY(texts.bestDate.isEmpty());

    // Without best points, place and date are emptied too, even though the row still holds a place
    // and a date other than 0. Since the same texts object is reused, the checks show that old
    // values are removed.
    row.Bestleistung = 0;
    row.PbDatum = 1;
    sheet.fillPrintHeader(texts, nullptr);
    QVERIFY(texts.bestPoints.isEmpty());
    QVERIFY(texts.bestPlace.isEmpty());
    QVERIFY(texts.bestDate.isEmpty());

    Wertungsbogen noRuleBook(&db, &row, nullptr, nullptr);
    noRuleBook.fillPrintHeader(texts, nullptr);
    QVERIFY(texts.category.isEmpty());
}

// The header text is eight hexadecimal digits in capitals, padded with zeros: a row without codes
// gives "00000000", as missingClub expects.
void TestWertungsbogen::checksum()
{
    Starter_t row = communityOf({});
    setCodes(row, {"1001a", "1104n", "1181a", "1301n"});
    Wertungsbogen sheet(&db, &row, nullptr, nullptr);
    sheet.updatePrufsumme();
    QCOMPARE(quint32(row.Prufsumme), 0xA119DB8Du);
    // With the stored field set to 0, the header can only show the right value by computing it
    // from the codes again.
    row.Prufsumme = 0;
    SheetPrintTexts texts;
    sheet.fillPrintHeader(texts, nullptr);
    QCOMPARE(texts.prufsumme, QStringLiteral("A119DB8D"));
    // Gaps do not count, invalid codes neither.
    setCodes(row, {"", "1001a", "xyz", "1104n", "", "1181a", "1301n"});
    sheet.updatePrufsumme();
    QCOMPARE(quint32(row.Prufsumme), 0xA119DB8Du);
}

void TestWertungsbogen::setWertungenSharesRecords()
{
    // The caller's records live on the stack: deleting one would abort.
    Wertung_t records[2];
    records[0].Startnummer = 101;
    records[1].Startnummer = 102;
    AutoDeleteList<Wertung_t> callers;
    callers << &records[0] << &records[1];
    Starter_t row = communityOf({});
    LogCapture log;
    {
        Wertungsbogen sheet(&db, &row, nullptr, nullptr);
        AutoDeleteList<Wertung_t> &own = sheet.getWertungen();
        // The sheet's list owns its two heap records at first. setWertungen must switch this off
        // along with replacing the entries, otherwise the sheet would later delete the caller's
        // stack records.
        own.setAutoDelete(true);
        own << new Wertung_t << new Wertung_t;
        own.next();
        sheet.setWertungen(callers);
        QVERIFY(log.contains(QStringLiteral("deep copy mapped to simple copy!!")));
        QCOMPARE(sheet.getWertungen().toList(), callers.toList());
        QCOMPARE(sheet.getWertungen().cursor, 0);
        QVERIFY(!sheet.getWertungen().isAutoDelete());
        // Moves the cursor from 0 to 1 before the list is assigned to itself. That assignment must
        // change nothing: clearing first and copying afterwards would lose both entries, and a
        // reset would put the cursor back to 0.
        sheet.getWertungen().next();
        sheet.setWertungen(sheet.getWertungen());
        QCOMPARE(sheet.getWertungen().cursor, 1);
        QCOMPARE(sheet.getWertungen().size(), 2);
    }
    QCOMPARE(callers.size(), 2);
    QCOMPARE(records[1].Startnummer, 102);
}

// setDefaultWettkampf copies into one lasting record, and sheets without a competition of their
// own point to that record. A sheet's own competition takes precedence, even one without a date.
void TestWertungsbogen::defaultCompetition()
{
    Starter_t row = communityOf({});
    Wertungsbogen before(&db, &row, nullptr, nullptr);
    QVERIFY(!before.getWettkampf());

    Competition chosen;
    chosen.Name = QStringLiteral("Landesmeisterschaft");
    chosen.Ort = QStringLiteral("Arena");
    chosen.Veranstalter = QStringLiteral("Verband");
    chosen.Datum = QDate(2026, 5, 1);
    chosen.ID = 12;
    chosen.status = 3;
    Wertungsbogen::setDefaultWettkampf(&chosen);
    const Competition &record = DefaultCompetition::get();
    QCOMPARE(record.ID, 12);
    QCOMPARE(record.status, 3);
    QCOMPARE(record.Veranstalter, QStringLiteral("Verband"));

    Wertungsbogen after(&db, &row, nullptr, nullptr);
    QCOMPARE(after.getWettkampf(), &record);
    Competition own;
    Wertungsbogen withOwn(&db, &row, nullptr, &own);
    QCOMPARE(withOwn.getWettkampf(), &own);

    // The sheet shows later changes of the default record.
    chosen.Name = QStringLiteral("Finale");
    // The sheet "after" was built before this call and still prints the new name, because it holds
    // the address of the record and not a copy.
    Wertungsbogen::setDefaultWettkampf(&chosen);
    SheetPrintTexts texts;
    after.fillPrintHeader(texts, nullptr);
    QCOMPARE(texts.wettkampf.Name, QStringLiteral("Finale"));
    QCOMPARE(texts.wettkampf.Datum, QDate(2026, 5, 1));

    // Passing null makes the date invalid but leaves the name. The date alone decides whether
    // there is a default: a sheet built afterwards gets none, although the record still says
    // "Finale".
    Wertungsbogen::setDefaultWettkampf(nullptr);
    QVERIFY(!record.Datum.isValid());
    QCOMPARE(record.Name, QStringLiteral("Finale"));
    Wertungsbogen undated(&db, &row, nullptr, nullptr);
    QVERIFY(!undated.getWettkampf());
}

void TestWertungsbogen::exerciseList()
{
    Starter_t row = communityOf({});
    row.Diszi = 1;
    // The last filled place sets the length, so "1999z" at index 5 gives six entries, with the
    // empty places 1 and 3 kept as empty entries. Index 4 tests the invalid code that the rule
    // book also contains.
    setCodes(row, {"1001a", "", "1005b", "", "1x00a", "1999z"});
    Wertungsbogen sheet(&db, &row, &ruleBook, nullptr);
    QList<Uebung> list;
    list << Uebung();
    QVERIFY(sheet.getUebungsListe(list));
    QCOMPARE(list.size(), 6);
    QCOMPARE(list.at(0).code.text(), QStringLiteral("1001a"));
    QCOMPARE(list.at(0).text, QStringLiteral("Reitsitz"));
    QCOMPARE(list.at(0).value, 1.5);
    QVERIFY(!list.at(1).code.isValid());
    QVERIFY(list.at(1).text.isEmpty());
    QCOMPARE(list.at(2).text, QStringLiteral("Damensitz"));
    QVERIFY(!list.at(3).code.isValid());
    // No valid code: an empty entry, never the row of an invalid rule-book code.
    QVERIFY(!list.at(4).code.isValid());
    QVERIFY(list.at(4).text.isEmpty());
    QCOMPARE(list.at(4).value, 0.0);
    // A valid code the rule book lacks keeps its code.
    QCOMPARE(list.at(5).code.text(), QStringLiteral("1999z"));
    QVERIFY(list.at(5).text.isEmpty());

    setCodes(row, {"1001a", "", "1005b"});
    QVERIFY(sheet.getUebungsListe(list));
    QCOMPARE(list.size(), 3);

    // Without a rule book the call still succeeds: the codes are kept and only the texts stay
    // empty.
    Wertungsbogen noRuleBook(&db, &row, nullptr, nullptr);
    QVERIFY(noRuleBook.ruleBookExercises().isEmpty());
    QVERIFY(noRuleBook.getUebungsListe(list));
    QCOMPARE(list.size(), 3);
    QCOMPARE(list.at(2).code.text(), QStringLiteral("1005b"));
    QVERIFY(list.at(2).text.isEmpty());
}

// The discipline is read from the row on each call. The same sheet lists "1001a" first for
// discipline 1 and just "2101a" after the change to 2, so a list cached once per sheet would fail
// here.
void TestWertungsbogen::ruleBookExercisesFollowDiscipline()
{
    Starter_t row = communityOf({});
    row.Diszi = 1;
    Wertungsbogen sheet(&db, &row, &ruleBook, nullptr);
    QCOMPARE(sheet.ruleBookExercises().first().code.text(), QStringLiteral("1001a"));
    row.Diszi = 2;
    QCOMPARE(sheet.ruleBookExercises().size(), 1);
    QCOMPARE(sheet.ruleBookExercises().first().code.text(), QStringLiteral("2101a"));
}

// The expected classes are 1 for disciplines 2, 4 and 5, 2 for 6 and 7, and 0 for the rest of the
// values tested, among them 0 and 12.
void TestWertungsbogen::genderClass_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<int>("expected");
    for (int d : {0, 1, 3, 8, 12})
        QTest::addRow("discipline %d", d) << d << 0;
    for (int d : {2, 4, 5})
        QTest::addRow("discipline %d", d) << d << 1;
    for (int d : {6, 7})
        QTest::addRow("discipline %d", d) << d << 2;
}

// Needs no database or rule book, since the class follows from the row's discipline.
void TestWertungsbogen::genderClass()
{
    QFETCH(int, disci);
    QFETCH(int, expected);
    Starter_t row = emptyRow();
    row.Diszi = disci;
    QCOMPARE(Wertungsbogen(nullptr, &row, nullptr, nullptr).genderClass(), expected);
}

void TestWertungsbogen::resultListClubText()
{
    // The result list's club text is the sheet header's.
    const int first = athleteOf(clubIds[5], "Fuenf");
    const int second = athleteOf(clubIds[6], "Sechs");
    const int lost = athleteOf(4712, "Verloren");
    QString club = QStringLiteral("alt");
    QString federation;
    QVERIFY(sheetClubText(&db, communityOf({first, second}), club, &federation));
    QCOMPARE(club, QStringLiteral("name5 / name6"));
    QCOMPARE(federation, QStringLiteral("verband5"));
    // The unknown club 4712 in the middle ends the search: "name5" stays, and "name6" is not added
    // although that club exists. The federation pointer is optional and left out here.
    QVERIFY(!sheetClubText(&db, communityOf({first, lost, second}), club));
    QCOMPARE(club, QStringLiteral("name5"));
    QVERIFY(!sheetClubText(nullptr, communityOf({first}), club));
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it; without that include its meta object would be missing when linking.
TAVIX_TEST_MAIN(TestWertungsbogen)
#include "tst_wertungsbogen.moc"
