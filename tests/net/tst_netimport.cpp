/*
 * Feeds hand-built network bodies to NetImport and checks the club, athlete, starter and judgement
 * records it makes of them. WireBody supplies a filled body in wire order; a test changes the part
 * it is about and then runs import() or one of the single import steps. The century of a birth
 * year depends on a current year set statically on NetImport, which is why it is set to 2026
 * before each test.
 */
#include "netimport.h"
#include "netmessages.h"
#include "netwire.h"
#include "testenv.h"

#include <cstring>

namespace {
// A 4/3 body in wire order: club "RV Musterstadt", sheet "Sheet", athletes in
// the slots given by their names (an empty first name leaves a slot empty).
struct WireBody
{
    NetStarter_t body;

    WireBody()
    {
        // Zeroing first makes every slot, code and flag that a test leaves alone read as empty or
        // 0.
        std::memset(&body, 0, sizeof body);
        std::strcpy(body.club, "RV Musterstadt");
        std::strcpy(body.sheetName, "Sheet");
        std::strcpy(body.federation, "BDR");
        std::strcpy(body.nation, "GER");
        body.gender = 2;
        body.discipline = 1;
        body.ageClass = 7;
        NetWire::put16(&body.startNumber, 150);
        NetWire::put16(&body.ruleYear, 2025);
    }
    void athlete(int slot, const char *first, const char *last, int yearDigits, int month = 5, int day = 17)
    {
        NetSprotler_t &a = body.athletes[slot];
        std::strcpy(a.firstName, first);
        std::strcpy(a.lastName, last);
        a.gender = 2;
        // Day in the low 5 bits, month counted from 0 in the next 4, year digits above: 17 May of
        // year 26 is 26 * 512 + 4 * 32 + 17 = 13457. The day is not checked, so a test can pack 31
        // February.
        NetWire::put16(&a.birth, quint32((yearDigits << 9) | ((month - 1) << 5) | day));
    }
};
} // namespace

class TstNetImport : public QObject
{
    Q_OBJECT

private slots:
    void init() { NetImport::setCurrentYear(2026); }
    void cleanupTestCase() { NetImport::setCurrentYear(0); }

    void centuryRule_data()
    {
        QTest::addColumn<int>("digits");
        QTest::addColumn<int>("year");
        // Two digits up to those of the current year belong to the 2000s, larger ones to the
        // 1900s: with 2026 set, 26 gives 2026 and 27 gives 1927.
        QTest::newRow("26") << 26 << 2026;
        QTest::newRow("27") << 27 << 1927;
        QTest::newRow("0") << 0 << 2000;
        QTest::newRow("99") << 99 << 1999;
    }
    void centuryRule()
    {
        QFETCH(int, digits);
        QFETCH(int, year);
        WireBody w;
        w.athlete(0, "Anna", "Adler", digits);
        NetImport importer(&w.body);
        QVERIFY(importer.import());
        QCOMPARE(importer.athletes.size(), 1);
        QCOMPARE(importer.athletes.at(0).birthDate, QDate(year, 5, 17));
    }

    void recordsOfBody()
    {
        WireBody w;
        w.athlete(0, "Anna", "Adler", 8);
        w.athlete(2, "Cora", "Clausen", 9);
        w.athlete(4, "Emma", "Engel", 10);
        w.athlete(5, "Fina", "Fuchs", 11);
        // Slots 1 and 3 lack one of the two names; the importer skips them and closes the gaps, so
        // slots 0, 2, 4 and 5 become records 0 to 3.
        w.athlete(1, "", "Ohne", 10);
        w.athlete(3, "Ohne", "", 10);
        // Each code is copied as 8 bytes, padding included. The x in the third one is its seventh
        // character and is dropped on import: a figure keeps at most six.
        std::memcpy(w.body.codes[0], "1001a\0\0", 8);
        std::memcpy(w.body.codes[1], "1104na\0", 8);
        std::memcpy(w.body.codes[2], "1181aax", 8);
        const TavixAddress chief(1, 1, 0);
        NetImport importer(&w.body, &chief);
        QVERIFY(importer.networkImport);
        QVERIFY(importer.hasSender());
        QCOMPARE(importer.sender(), chief);
        QCOMPARE(importer.fileName, QString());
        QVERIFY(importer.import());
        QCOMPARE(importer.getStarterId(), 150);
        QCOMPARE(importer.getReglementYear(), 2025);

        QCOMPARE(importer.clubs.size(), 1);
        QCOMPARE(importer.clubs.at(0).Name, QStringLiteral("RV Musterstadt"));
        QCOMPARE(importer.clubs.at(0).Verband, QStringLiteral("BDR"));
        QCOMPARE(importer.clubs.at(0).ID, -1);

        QStringList names;
        for (const Athlete &a : qAsConst(importer.athletes)) {
            names << a.vorname;
            QCOMPARE(a.verein, -1);
            QCOMPARE(a.nation, QStringLiteral("GER"));
            QCOMPARE(a.gender, 2);
        }
        QCOMPARE(names, QStringList({"Anna", "Cora", "Emma", "Fina"}));

        QCOMPARE(importer.starters.size(), 1);
        const ACCompetitorData &r = importer.starters.at(0);
        QCOMPARE(r.ID, -1);
        QCOMPARE(r.clubID, 1);
        QCOMPARE(r.startNumber, 150);
        QCOMPARE(r.WbName, QStringLiteral("Sheet"));
        QCOMPARE(r.getGender(), 2);
        QCOMPARE(r.getAgeClass(), 7);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(r.getAthleteId(i), importer.athletes.at(i).id);
        QCOMPARE(r.getAthleteId(4), 0);
        QCOMPARE(r.getFigure(0), QStringLiteral("1001a"));
        QCOMPARE(r.getFigure(1), QStringLiteral("1104na"));
        QCOMPARE(r.getFigure(2), QStringLiteral("1181aa"));
        QVERIFY(!importer.isOutOfCompetition());
    }

    void judgementOfFlag_data()
    {
        QTest::addColumn<int>("flag");
        QTest::addColumn<int>("state");
        QTest::newRow("absent") << 1 << 6;
        QTest::newRow("certificate") << 2 << 5;
        QTest::newRow("other 4") << 4 << 5;
        // A state of -1 stands for no judgement: the import returns false and the list ends up
        // empty.
        QTest::newRow("none") << 0 << -1;
        QTest::newRow("out of competition") << 3 << -1;
    }
    void judgementOfFlag()
    {
        QFETCH(int, flag);
        QFETCH(int, state);
        WireBody w;
        w.body.flag = uint8_t(flag);
        NetImport importer(&w.body);
        QCOMPARE(importer.isOutOfCompetition(), flag == 3);
        WertungList list;
        list.setAutoDelete(true);
        // This entry must be gone afterwards in every row: the list then holds one new judgement
        // or nothing. The auto-delete setting has to survive the call.
        list.append(new Wertung_t);
        QCOMPARE(importer.ImportWertungen(list), state >= 0);
        QVERIFY(list.isAutoDelete());
        QCOMPARE(list.size(), state >= 0 ? 1 : 0);
        if (state >= 0) {
            QCOMPARE(list.at(0)->State, state);
            QCOMPARE(list.at(0)->WbID, 150);
            QCOMPARE(list.at(0)->Gericht, 0);
        }
    }

    void nullBody()
    {
        NetImport importer(nullptr);
        // Without a body the getters fall back to fixed values, -1 for the number and 2006 for the
        // rule year, and the import steps return false.
        QCOMPARE(importer.getStarterId(), -1);
        QCOMPARE(importer.getReglementYear(), 2006);
        QVERIFY(!importer.isOutOfCompetition());
        QVERIFY(!importer.hasSender());
        QVERIFY(!importer.import());
        QVERIFY(importer.clubs.isEmpty());
        QVERIFY(importer.athletes.isEmpty());
        QVERIFY(importer.starters.isEmpty());
        QVERIFY(!importer.ImportSportler());
        WertungList list;
        QVERIFY(!importer.ImportWertungen(list));
    }

    void athletesWithoutClub()
    {
        WireBody w;
        w.athlete(0, "Anna", "Adler", 8);
        NetImport importer(&w.body);
        QVERIFY(importer.ImportSportler());
        // The body does name a club, but ImportSportler() run alone has no club record to refer to
        // and leaves 0, where import() gives the club's -1.
        QCOMPARE(importer.athletes.at(0).verein, 0);
    }

    void impossibleBirthDateInvalid()
    {
        WireBody w;
        w.athlete(0, "Anna", "Adler", 8, 2, 31);
        NetImport importer(&w.body);
        QVERIFY(importer.import());
        // The athlete is still imported and import() succeeds; just the date is unusable, so users
        // of the record have to test isValid().
        QVERIFY(!importer.athletes.at(0).birthDate.isValid());
    }
};

TAVIX_TEST_MAIN_CORE(TstNetImport)
#include "tst_netimport.moc"
