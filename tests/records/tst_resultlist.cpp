/*
 * Checks the result list that a competition database computes from registration sheets and the
 * judgements of several juries: points, places, category headers and club texts. Each test calls
 * prepare() first, since it creates the clubs, athletes and competition that sheet() and judge()
 * refer to; then sheets are added, judged by the returned id, and read back with
 * getErgebnisListe(). The list mixes header rows, recognised by start number 0, with result rows,
 * so the tests look rows up by start number or skip the headers. Expected points follow from
 * declared points minus the two deductions.
 */
#include "conversions.h"
#include "logcapture.h"
#include "testenv.h"
#include "wettkampfdb.h"

#include <QTemporaryDir>

#include <cstring>

namespace {

// A copy by value of the compared fields. It stays usable when the list, which owns its rows, is
// filled again by the next query.
struct Row
{
    int startNumber, place, points, category;
    QByteArray club;
    bool ooc;
};

QList<Row> rowsOf(const StartErgebnisList &list)
{
    QList<Row> rows;
    for (int i = 0; i < list.size(); ++i) {
        const StartErgebnisList_t *r = list.at(i);
        rows << Row{r->startNumber,          r->place, r->points, r->category, QByteArray(r->club),
                    r->outOfCompetition != 0};
    }
    return rows;
}

} // namespace

// The member ids belong to the database prepared last. A test that opens a second one overwrites
// them, so sheets for the first should be added before that.
class TstResultList : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    int m_clubA = 0, m_clubB = 0;
    int m_anna = 0, m_bert = 0;

    // A failing QVERIFY in a helper leaves just the helper, not the calling test, which then goes
    // on with the ids it has.
    void prepare(WertungListeDB &db)
    {
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("r%1.ldb").arg(++m_files)), false));
        Club a, b;
        a.setName(QStringLiteral("RV Alpha"));
        a.Verband = QStringLiteral("BAY");
        b.setName(QStringLiteral("RV Beta"));
        b.Verband = QStringLiteral("WTB");
        m_clubA = db.insertVerein(a);
        m_clubB = db.insertVerein(b);
        Athlete anna, bert;
        anna.setName(QStringLiteral("Anna Alpha"));
        anna.verein = m_clubA;
        anna.setNation(QStringLiteral("AUT"));
        bert.setName(QStringLiteral("Bert Beta"));
        bert.verein = m_clubB;
        m_anna = db.insertAthlete(anna);
        m_bert = db.insertAthlete(bert);
        Competition c;
        c.Name = QStringLiteral("Pokal");
        c.Datum = QDate(2026, 1, 1);
        // judge() and the queries name competition 1 directly, so the first insert must get this
        // number.
        QCOMPARE(db.insertCompetition(c), 1);
    }

    // A registration of discipline, gender 2 and age class; returns its id.
    int sheet(WertungListeDB &db, const char *name, int club, int discipline, int ageClass, int declared,
              QList<int> athletes = {})
    {
        Starter_t r;
        std::memset(&r, 0, sizeof r);
        // The copy has no length check, so test names must fit the field with their terminator.
        std::strcpy(r.WbName, name);
        r.Verein = club;
        // An empty list means Anna alone, so a sheet always has a first athlete.
        if (athletes.isEmpty())
            athletes = {m_anna};
        for (int i = 0; i < athletes.size(); ++i)
            r.setAthlete(i, athletes.at(i));
        r.Diszi = discipline;
        r.m_w = 2;
        r.AK = ageClass;
        r.aufgestellt = quint16(declared);
        return db.insertStarter(r);
    }

    // A judgement of a jury: total = declared - (schw + ausf).
    void judge(WertungListeDB &db, int wb, int jury, int state, int schw, int ausf, qint64 time = 1000,
               int startNumber = 0)
    {
        ACJudgementData j;
        j.WbID = wb;
        j.WettID = 1;
        j.Gericht = jury;
        j.State = state;
        j.AbzugSchw = schw;
        j.AbzugAusf = ausf;
        j.Startnummer = startNumber;
        QVERIFY(db.insertJudgement(j) > 0);
        // The time is set in a second step through updateJudgement(), so that a test decides which
        // of two judgements is the newer one, whatever the order of insertion.
        j.timeStamp = QDateTime::fromSecsSinceEpoch(time);
        QVERIFY(db.updateJudgement(j));
    }

private slots:
    void unjudgedAndCodes()
    {
        WettkampfDB db;
        prepare(db);
        const int none = sheet(db, "Ohne", m_clubA, 1, 1, 2100);
        StartErgebnisList list;
        QVERIFY(db.getErgebnisListe(list, 1, -1, QString()));
        QList<Row> rows = rowsOf(list);
        // One sheet gives two rows: the header of its category, then the sheet itself. As it has
        // no judgement, its own id serves as start number.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).category, categoryKey(1, 2, 1));
        QCOMPARE(rows.at(0).startNumber, 0);
        QCOMPARE(rows.at(1).startNumber, none);
        QCOMPARE(rows.at(1).points, -100000);
        QCOMPARE(rows.at(1).place, 1);
        QVERIFY(list.isAutoDelete());

        // Two juries give 2010 and 2015; the mean 2012.5 is rounded up to 2013.
        const int two = sheet(db, "Zwei", m_clubA, 1, 1, 2100);
        judge(db, two, 1, 4, 50, 40); // 2010
        judge(db, two, 2, 4, 50, 35); // 2015
        // The mean of 2000, 2000 and 2001 is 2000.33, which rounds down to 2000.
        const int three = sheet(db, "Drei", m_clubA, 1, 1, 2100);
        judge(db, three, 1, 4, 50, 50); // 2000
        judge(db, three, 2, 4, 50, 50); // 2000
        judge(db, three, 3, 4, 49, 50); // 2001
        const int certificate = sheet(db, "Attest", m_clubA, 1, 1, 2100);
        judge(db, certificate, 1, 5, 0, 0);
        // One jury gave full points and the other state 6. The state decides for the whole sheet;
        // it is not averaged with the 2100 points.
        const int absent = sheet(db, "Fehlt", m_clubA, 1, 1, 2100);
        judge(db, absent, 1, 4, 0, 0);
        judge(db, absent, 2, 6, 0, 0);
        // State 2 as the sole judgement yields the same code as no judgement at all.
        const int interrupted = sheet(db, "Abbruch", m_clubA, 1, 1, 2100);
        judge(db, interrupted, 1, 2, 0, 0);
        // Both judgements come from jury 1, so they are not averaged, which would give 1950. The
        // one with the later time counts, although it was inserted first.
        const int twice = sheet(db, "Zweimal", m_clubA, 1, 1, 2100);
        judge(db, twice, 1, 4, 0, 300, 2000); // newer: 1800
        judge(db, twice, 1, 4, 0, 0, 1000);   // older: does not count
        QVERIFY(db.getErgebnisListe(list, 1, 1, 1, 2, QString()));
        QMap<int, int> points;
        for (const Row &row : rowsOf(list))
            points[row.startNumber] = row.points;
        QCOMPARE(points.value(two), 2013);
        QCOMPARE(points.value(three), 2000);
        QCOMPARE(points.value(certificate), -99998);
        QCOMPARE(points.value(absent), -99999);
        QCOMPARE(points.value(interrupted), -100000);
        QCOMPARE(points.value(twice), 1800);
        // codes rank below every judged row: -99998, -99999, -100000
        QMap<int, int> places;
        for (const Row &row : rowsOf(list))
            places[row.startNumber] = row.place;
        // The codes are plain negative numbers, so the usual descending order by points puts them
        // in this sequence.
        QVERIFY(places.value(certificate) < places.value(absent));
        QVERIFY(places.value(absent) < places.value(none));
        QCOMPARE(places.value(two), 1);

        // Under a plain judgement database a sheet without judgement has no start number.
        WertungListeDB plain;
        prepare(plain);
        sheet(plain, "Ohne", m_clubA, 1, 1, 2100);
        QVERIFY(plain.getErgebnisListe(list, 1, -1, QString()));
        QVERIFY(list.isEmpty());
    }

    void placesAndCategories()
    {
        WettkampfDB db;
        prepare(db);
        const int a = sheet(db, "A", m_clubA, 1, 1, 2100);
        // This sheet of the other age class lies between those of the first, which splits category
        // 41 into two blocks in the list.
        const int b = sheet(db, "B", m_clubA, 1, 2, 2100);
        const int c = sheet(db, "C", m_clubA, 1, 1, 2100);
        const int d = sheet(db, "D", m_clubA, 1, 1, 2100);
        const int e = sheet(db, "E", m_clubA, 1, 1, 2200);
        const int hidden = sheet(db, "Neun", m_clubA, 1, 1, 2100);
        judge(db, a, 1, 4, 50, 50); // 2000
        judge(db, b, 1, 4, 0, 0);   // 2100, other category
        judge(db, c, 1, 4, 60, 40); // 2000, same execution? no: 40
        judge(db, d, 1, 4, 60, 50); // 1990
        // 2200 declared minus 100 gives the highest points of the category, so place 4 can come
        // only from being out of competition.
        judge(db, e, 1, 4, 50, 50); // 2100, out of competition
        // With 2100 points this sheet would take first place among the competing ones; start
        // number 999 keeps it off the list.
        judge(db, hidden, 1, 4, 0, 0, 1000, 999);
        db.addOOC(1, e);
        StartErgebnisList list;
        LogCapture log;
        QVERIFY(db.getErgebnisListe(list, 1, -1, QString()));
        const QList<Row> rows = rowsOf(list);
        // categories 41, 42, 41 in sheet order: three header rows
        QList<int> headers;
        QMap<int, int> places;
        for (const Row &row : rows) {
            if (row.startNumber == 0)
                headers << row.category;
            places[row.startNumber] = row.place;
            QVERIFY(row.startNumber != 999);
        }
        QCOMPARE(headers, (QList<int>{41, 42, 41}));
        // Sheets a and c both have 2000 points, with execution deductions of 50 and 40. Places run
        // on through the whole category, even though the header of 42 stands between the two.
        QCOMPARE(places.value(c), 1); // lower execution wins the tie on points
        QCOMPARE(places.value(a), 2);
        QCOMPARE(places.value(d), 3);
        QCOMPARE(places.value(e), 4); // out of competition after the competing rows
        QCOMPARE(places.value(b), 1);
        QVERIFY(log.contains(QStringLiteral("OOC: %1 true").arg(e)));
        QVERIFY(!places.contains(hidden));

        // equal results share a place: 1, 1, 3
        WettkampfDB same;
        prepare(same);
        // The execution deduction is 10 for each sheet, so equal points mean a real tie: 2100 - 90
        // - 10 = 2000 twice, then 2100 - 100 - 10 = 1990.
        for (int p : {2000, 2000, 1990})
            judge(same, sheet(same, "S", m_clubA, 1, 1, 2100), 1, 4, 2100 - p - 10, 10);
        QVERIFY(same.getErgebnisListe(list, 1, -1, QString()));
        QList<int> shared;
        for (const Row &row : rowsOf(list))
            if (row.startNumber > 0)
                shared << row.place;
        QCOMPARE(shared, (QList<int>{1, 1, 3}));

        // a federation with an apostrophe is text, not a failing query
        QVERIFY(same.getErgebnisListe(list, 1, -1, QStringLiteral("B'AY")));
        QVERIFY(list.isEmpty());
        QVERIFY(same.getErgebnisListe(list, 1, -1, QStringLiteral("BAY")));
        // One header and the three sheets of club Alpha, whose federation is BAY.
        QCOMPARE(list.size(), 4);
    }

    void clubTexts()
    {
        WettkampfDB db;
        prepare(db);
        // A negative club number marks a sheet that is not of one club alone. Its text then
        // depends on the discipline: SG and the club for a single, both athletes' clubs for the
        // pair, and the sheet's own name for discipline 4.
        const int single = sheet(db, "Einzel", -m_clubA, 1, 1, 2100);
        const int pair = sheet(db, "Paar", -m_clubA, 2, 1, 2100, {m_anna, m_bert});
        const int team = sheet(db, "Vierer", -m_clubB, 4, 1, 2100, {m_bert, m_anna});
        // A positive number shows the plain club name, without looking at the athletes.
        const int own = sheet(db, "Verein", m_clubB, 1, 1, 2100, {m_bert});
        StartErgebnisList list;
        QVERIFY(db.getErgebnisListe(list, 1, -1, QString()));
        QMap<int, QByteArray> clubs;
        QMap<int, QByteArray> nations;
        for (int i = 0; i < list.size(); ++i) {
            clubs[list.at(i)->startNumber] = QByteArray(list.at(i)->club);
            nations[list.at(i)->startNumber] = QByteArray(list.at(i)->nation);
        }
        QCOMPARE(clubs.value(single), QByteArray("SG RV Alpha"));
        QCOMPARE(clubs.value(pair), QByteArray("RV Alpha / RV Beta"));
        QCOMPARE(clubs.value(team), QByteArray("Vierer"));
        QCOMPARE(clubs.value(own), QByteArray("RV Beta"));
        QCOMPARE(nations.value(single), QByteArray("AUT")); // the first athlete's nation
    }
};

TAVIX_TEST_MAIN(TstResultList)
#include "tst_resultlist.moc"
