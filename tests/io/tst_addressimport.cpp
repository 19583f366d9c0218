/*
 * Tests two layers of the address import: the reader base, which collects clubs, athletes and
 * registrations without duplicates, and the engine, which merges them into a database file. Reader
 * tests fill the source lists, call import() and look at the collected lists. Merge tests open a
 * new database, hand it to mergeAddresses() with a reader, and check the engine's own records, its
 * report, the stored rows and the recorded prompts. Three kinds of id meet here: those of the
 * file, negative temporary ones from the reader and positive ones from the database.
 */
#include "addressdb.h"
#include "addressimportengine.h"
#include "importtestreader.h"
#include "logcapture.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QTemporaryDir>

namespace {
// Only the opening of the question; %1 takes the club's name. The list of differences follows it
// in the real text, so it is compared with startsWith.
const QString clubQuestion = QStringLiteral("Die aktuelle Meldung enthält <b>Änderungen</b> für den Verein <b>%1</b>:");

// The full report of a merge that got as far as the persons. It is compared as a whole, so any
// change of wording or order in the engine's text must be made here too.
QString report(int newClubs, int sameClubs, int newPersons, int samePersons)
{
    return QStringLiteral("<html><br><b>%1 neue</b> Vereine übernommen<br><b>%2 identische</b> Vereine ignoriert<br>"
                          "<br><b>%3 neue</b> Sportler übernommen<br><b>%4 identische</b> Sportler ignoriert<br>")
        .arg(newClubs)
        .arg(sameClubs)
        .arg(newPersons)
        .arg(samePersons);
}

// A reader of one club (id 0 in the file) with two of its athletes.
void oneClubTwoPersons(ImportTestReader &reader)
{
    // The 7 here and in both athletes is what ties them together. It is the file's number, which
    // the merge has to replace by the id the database gives the club.
    reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt"), 7);
    reader.sourceAthletes << makeAthlete(QStringLiteral("Anna"), QStringLiteral("Adler"), 7, QDate(2008, 3, 4))
                          << makeAthlete(QStringLiteral("Berta"), QStringLiteral("Bauer"), 7, QDate(2009, 5, 6));
}
} // namespace

// Qt Test runs the private slots one by one on a single object, and a slot ending in _data
// supplies the rows for the slot of the same name. Tests share nothing but the directory and the
// file counter.
class TstAddressImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Raised before use, so the files are a1.ldb, a2.ldb and so on. No two tests, nor two rows of
    // one test, open the same database.
    int m_files = 0;

    QString newPath() { return m_dir.filePath(QStringLiteral("a%1.ldb").arg(++m_files)); }

private slots:
    // Reader base.
    void clubFailureWithoutTextKeepsStarters()
    {
        // The club step fails but leaves no message. The import still succeeds with its one
        // registration and puts in the standard text about missing clubs.
        ImportTestReader reader;
        reader.clubsResult = false;
        reader.sourceStarters << ACCompetitorData();
        QVERIFY(reader.import());
        QCOMPARE(reader.message, QStringLiteral("keinen Verein gefunden<br><br>"));
        QCOMPARE(reader.starters.size(), 1);

        ImportTestReader own;
        own.clubsResult = false;
        own.message = QStringLiteral("eigener Text");
        // The qualified call bypasses virtual dispatch and runs AddressImport's own import().
        // There the failed club step makes the whole call fail, and the text already set is not
        // overwritten.
        QVERIFY(!own.AddressImport::import());
        QCOMPARE(own.message, QStringLiteral("eigener Text"));
    }

    // Three spellings of one name, with file ids 0, 0 and 12, end as a single club. It keeps the
    // temporary id -1 of the first, and the 12 read last does not replace it.
    void clubsMergedByNameKey()
    {
        ImportTestReader reader;
        Club second = makeClub(QStringLiteral("r.v. musterstadt"));
        second.Verband = QStringLiteral("BDR");
        reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt")) << second
                           << makeClub(QStringLiteral("RV Musterstadt"), 12);
        QVERIFY(reader.import());
        QCOMPARE(reader.clubs.size(), 1);
        QCOMPARE(reader.clubs.at(0).ID, -1);
        // The first record had no Verband, so the value comes from the second: merging fills gaps
        // in the club already collected.
        QCOMPARE(reader.clubs.at(0).Verband, QStringLiteral("BDR"));
        QVERIFY(reader.clubs.at(0).Fachwart.attributes & Athlete::Fachwart);
        // findClub returns the id of the collected club, here -1, and 0 when there is none. Zero
        // can therefore never serve as the id of a collected club.
        QCOMPARE(reader.findClub(makeClub(QStringLiteral("RV  Musterstadt"))), -1);
        QCOMPARE(reader.findClub(makeClub(QStringLiteral("SC Anderswo"))), 0);
    }

    // A collected club is found exactly when the comparison of clubs takes
    // the two for the same: by the name without blanks, digits and
    // punctuation, in either case; never the club of the same id.
    void foundAsClubsCompare_data()
    {
        QTest::addColumn<QString>("collectedName");
        QTest::addColumn<QString>("readName");
        QTest::addColumn<int>("readId");
        QTest::newRow("digits, blanks and dots") << QStringLiteral("RV 1896 Musterstadt")
                                                 << QStringLiteral("R.V. Musterstadt 2") << 0;
        QTest::newRow("umlauts in other case") << QStringLiteral("RV Übach") << QStringLiteral("rv üBACH") << 0;
        // The capital sigma has two small forms, one used at the end of a word. The names differ
        // in that form, so plain lower-casing would keep them apart.
        QTest::newRow("final sigma") << QStringLiteral("Σοφος") << QStringLiteral("σοφοσ") << 0;
        // A capital and its small letter that each take two UTF-16 units, so a comparison going
        // unit by unit would not see them as a pair.
        QTest::newRow("outside the basic plane") << QStringLiteral("\U00010400x") << QStringLiteral("\U00010428X")
                                                 << 0;
        QTest::newRow("other letters") << QStringLiteral("RV Musterstadt") << QStringLiteral("RV Musterstedt") << 0;
        // The club under test is the second one collected and so has the id -2. Reading it with
        // that same id makes it the very same record, which findClub must not report as a match.
        QTest::newRow("own id") << QStringLiteral("RV Musterstadt") << QStringLiteral("RV Musterstadt") << -2;
    }
    void foundAsClubsCompare()
    {
        QFETCH(QString, collectedName);
        QFETCH(QString, readName);
        QFETCH(int, readId);
        ImportTestReader reader;
        // The club under test stands between two others, so a search that only looks at the first
        // or last entry is noticed. The three get the ids -1, -2 and -3.
        reader.sourceClubs << makeClub(QStringLiteral("SC Anderswo")) << makeClub(collectedName)
                           << makeClub(QStringLiteral("SC Irgendwo"));
        QVERIFY(reader.import());
        QCOMPARE(reader.clubs.size(), 3);
        const Club read = makeClub(readName, readId);
        const Club collected = reader.clubs.at(1);
        // The expectation is worked out with isSameName instead of being written in the rows. The
        // test thus holds findClub to the comparison of clubs, and both must change together.
        const bool same = read.isSameName(collected) && readId != collected.ID;
        QCOMPARE(reader.findClub(read), same ? collected.ID : 0);
        // Added, it is merged into the club found, or collected anew.
        QVERIFY(reader.addClub(read));
        QCOMPARE(reader.clubs.size(), same ? 3 : 4);
    }

    // A club without a contact takes over that of the first club, while one with a contact of its
    // own keeps it: the second club gets Karl's address, the third stays with Dora.
    void laterClubsTakeFirstContact()
    {
        ImportTestReader reader;
        Club first = makeClub(QStringLiteral("RV Musterstadt"));
        first.Fachwart.setVorname(QStringLiteral("Karl"));
        first.Fachwart.setNachname(QStringLiteral("Kontakt"));
        first.Fachwart.setEmail(QStringLiteral("karl@example.org"));
        Club third = makeClub(QStringLiteral("SC Drittort"));
        third.Fachwart.setVorname(QStringLiteral("Dora"));
        third.Fachwart.setNachname(QStringLiteral("Dritt"));
        reader.sourceClubs << first << makeClub(QStringLiteral("SC Anderswo")) << third;
        QVERIFY(reader.import());
        QCOMPARE(reader.clubs.size(), 3);
        QCOMPARE(reader.clubs.at(1).Fachwart.email, QStringLiteral("karl@example.org"));
        QCOMPARE(reader.clubs.at(2).Fachwart.vorname, QStringLiteral("Dora"));
    }

    // A nation is derived only when the athlete has none and the licence starts with a country
    // code in capitals. An all-digit licence or small letters leave it empty.
    void athletesTemporaryIdsAndNation_data()
    {
        QTest::addColumn<QString>("licence");
        QTest::addColumn<QString>("nation");
        QTest::addColumn<QString>("expected");
        QTest::newRow("licence gives nation") << "GER12345678" << "" << "GER";
        QTest::newRow("UCI ID gives none") << "10012345678" << "" << "";
        QTest::newRow("own nation kept") << "GER12345678" << "AUT" << "AUT";
        QTest::newRow("small letters") << "ger12345678" << "" << "";
    }
    void athletesTemporaryIdsAndNation()
    {
        QFETCH(QString, licence);
        QFETCH(QString, nation);
        QFETCH(QString, expected);
        ImportTestReader reader;
        // The club is added without an id and becomes -1 on import, so the athletes name -1 as
        // their club beforehand.
        Athlete first = makeAthlete(QStringLiteral("Anna"), QStringLiteral("Adler"), -1, QDate(2008, 1, 2));
        first.lizense = licence;
        first.setNation(nation);
        Athlete second = makeAthlete(QStringLiteral("Berta"), QStringLiteral("Bauer"), -1, QDate(2009, 1, 2));
        second.attributes = Athlete::Kommissaer;
        reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt"));
        // The same person twice is collected once.
        reader.sourceAthletes << first << second << first;
        QVERIFY(reader.import());
        QCOMPARE(reader.athletes.size(), 2);
        // Athletes are numbered on their own from -1 downwards. The first athlete and the first
        // club both have -1, so an id means something only together with its list.
        QCOMPARE(reader.athletes.at(0).id, -1);
        QCOMPARE(reader.athletes.at(1).id, -2);
        // An athlete read without attributes becomes a Sportler; the Kommissaer set on the second
        // one is kept and gets no Sportler added.
        QCOMPARE(reader.athletes.at(0).attributes, int(Athlete::Sportler));
        QCOMPARE(reader.athletes.at(1).attributes, int(Athlete::Kommissaer));
        QCOMPARE(reader.athletes.at(0).nation, expected);
    }

    // A person read again is found among the collected ones whatever their
    // number, also when the names differ only in case and separators; one
    // of another birth year or name is collected anew.
    void samePersonCollectedOnce_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("collected");
        QTest::newRow("same") << "Anna Maria" << "Adler" << 2008 << 40;
        QTest::newRow("case") << "ANNA MARIA" << "adler" << 2008 << 40;
        QTest::newRow("separators") << "Anna-Maria" << "Ad.ler" << 2008 << 40;
        // A negative year is a marker of this table: the birth year stays 2008, but the month
        // becomes July instead of March. The person must still be found, since only the year
        // counts.
        QTest::newRow("other day, same year") << "Anna Maria" << "Adler" << -2008 << 40;
        QTest::newRow("other year") << "Anna Maria" << "Adler" << 2009 << 41;
        QTest::newRow("other name") << "Anna Marie" << "Adler" << 2008 << 41;
        QTest::newRow("longer name") << "Anna Maria" << "Adlers" << 2008 << 41;
    }
    void samePersonCollectedOnce()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, year);
        QFETCH(int, collected);
        ImportTestReader reader;
        reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt"));
        // Berta0 and Berta3 are both born in 2000, so only the digit tells them apart. Digits
        // count in the names of persons, while the comparison of clubs drops them.
        for (int i = 0; i < 20; ++i)
            reader.sourceAthletes << makeAthlete(QStringLiteral("Berta%1").arg(i), QStringLiteral("Bauer"), -1,
                                                 QDate(2000 + i % 3, 1, 2));
        // The person looked for is the 21st of 40: 20 before, 19 after. Those after share the last
        // name and birth date, so a match on these alone would find too many.
        reader.sourceAthletes << makeAthlete(QStringLiteral("Anna Maria"), QStringLiteral("Adler"), -1,
                                             QDate(2008, 3, 4));
        for (int i = 0; i < 19; ++i)
            reader.sourceAthletes << makeAthlete(QStringLiteral("Clara%1").arg(i), QStringLiteral("Adler"), -1,
                                                 QDate(2008, 3, 4));
        reader.sourceAthletes << makeAthlete(first, last, -1, QDate(qAbs(year), year < 0 ? 7 : 3, 4));
        QVERIFY(reader.import());
        QCOMPARE(reader.athletes.size(), collected);
        // Found again, it keeps the id of the first one; read twice, the list
        // is built anew.
        QCOMPARE(reader.findAthlete(reader.sourceAthletes.last()), collected == 40 ? -21 : -41);
        // A second import() on the same reader must not add to the lists of the first, nor carry
        // on its numbering.
        QVERIFY(reader.import());
        QCOMPARE(reader.athletes.size(), collected);
    }

    // A collected athlete is found exactly when the comparison of persons
    // takes the two for the same: letters of other scripts, case foldings
    // and characters outside the basic plane included; another club never.
    void foundAsPersonsCompare_data()
    {
        QTest::addColumn<QString>("collectedName");
        QTest::addColumn<QString>("readName");
        QTest::addColumn<int>("readClub");
        QTest::newRow("umlauts in other case") << QStringLiteral("Ärger") << QStringLiteral("äRGER") << -1;
        QTest::newRow("final sigma") << QStringLiteral("Σοφος") << QStringLiteral("σοφοσ") << -1;
        // U+1E9E is the capital form of the sharp s. The next row sets the sharp s against a
        // double s, a different spelling with one letter more.
        QTest::newRow("sharp s, capital") << QStringLiteral("Strauß") << QStringLiteral("STRAU\u1E9E") << -1;
        QTest::newRow("sharp s against ss") << QStringLiteral("Strauß") << QStringLiteral("Strauss") << -1;
        QTest::newRow("outside the basic plane") << QStringLiteral("\U00010400x") << QStringLiteral("\U00010428X")
                                                 << -1;
        // 0xDC00 is the second half of a surrogate pair without its first half. Such broken text
        // must be handled in the same way by the search and by the comparison.
        QTest::newRow("lone surrogate") << QStringLiteral("a") + QChar(0xDC00) << QStringLiteral("A") + QChar(0xDC00)
                                        << -1;
        QTest::newRow("dotted I") << QStringLiteral("\u0130lse") << QStringLiteral("ilse") << -1;
        QTest::newRow("other club") << QStringLiteral("Adler") << QStringLiteral("adler") << -2;
    }
    void foundAsPersonsCompare()
    {
        QFETCH(QString, collectedName);
        QFETCH(QString, readName);
        QFETCH(int, readClub);
        ImportTestReader reader;
        reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt")) << makeClub(QStringLiteral("RV Neustadt"));
        const Athlete collected = makeAthlete(QStringLiteral("Anna"), collectedName, -1, QDate(2008, 3, 4));
        reader.sourceAthletes << collected;
        QVERIFY(reader.import());
        // Day and month differ from the collected person on purpose, and the first name is in
        // capitals. The row's last name and club decide the outcome.
        const Athlete read = makeAthlete(QStringLiteral("ANNA"), readName, readClub, QDate(2008, 5, 6));
        // Compared with the record in the reader's list, not with the local one, because only the
        // former has the temporary id that findAthlete returns. As with the clubs, the comparison
        // itself sets the expectation.
        QCOMPARE(reader.findAthlete(read), read.isSamePerson(reader.athletes.at(0)) ? reader.athletes.at(0).id : 0);
    }

    // Two registrations with the same id must agree in content. Merging an equal one again
    // succeeds without a second entry; one that differs is refused, and the first stays unchanged.
    void mergeCompetitorConflict()
    {
        ImportTestReader reader;
        ACCompetitorData a;
        a.ID = 5;
        a.setName(QStringLiteral("Sheet"));
        a.setGiven(1234);
        ACCompetitorData b = a;
        b.setGiven(999);
        QVERIFY(reader.mergeCompetitor(a));
        QVERIFY(reader.mergeCompetitor(a));
        // Created just before the merge that is to fail, so the message found can only come from
        // that call.
        LogCapture log;
        QVERIFY(!reader.mergeCompetitor(b));
        QCOMPARE(reader.starters.size(), 1);
        QCOMPARE(reader.starters.at(0).given, 1234);
        QVERIFY(!log.matching(QStringLiteral("MeldeImporter::mergeCompetitor failed:")).isEmpty());
        // Registrations without id get temporary ids after those collected.
        QVERIFY(reader.mergeCompetitor(ACCompetitorData()));
        // The refused registration used up no number: one entry is in the list, so the next gets
        // -2.
        QCOMPARE(reader.starters.last().ID, -2);
    }

    void setCategory_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("gender");
        // As the rows show, 1 is U9 or pupils D, 2 U11 or C, 3 U13 or B, 4 U15 or A, 5 pupils
        // without a letter, 6 juniors or U19, 7 the open class and 0 no class found. Gender is 2
        // for a female word and 1 otherwise.
        QTest::addColumn<int>("ageClass");
        QTest::newRow("Frauen") << "Frauen" << 2 << 7;
        QTest::newRow("Junior") << "Junior" << 1 << 6;
        QTest::newRow("Juniorinnen") << "Juniorinnen" << 2 << 6;
        QTest::newRow("Elite men") << "elite men" << 1 << 7;
        QTest::newRow("Women") << "Women" << 2 << 7;
        QTest::newRow("Sch U15") << "Sch U15" << 1 << 4;
        QTest::newRow("U9") << "U9 girls" << 2 << 1;
        QTest::newRow("U11") << "U11" << 1 << 2;
        QTest::newRow("U13 weibl") << "U13 weiblich" << 2 << 3;
        QTest::newRow("Sch C") << "Schüler C" << 1 << 2;
        QTest::newRow("Sch A") << "Schülerinnen A" << 2 << 4;
        QTest::newRow("pupil D") << "PUPIL D" << 1 << 1;
        QTest::newRow("Sch none") << "Schüler" << 1 << 5;
        QTest::newRow("none") << "Kinder" << 1 << 0;
        // The class word decides; the open class's words only count alone and
        // as whole words.
        QTest::newRow("Single Junior Men") << "Single Junior Men" << 1 << 6;
        // The two words serve different ends: Women gives the gender 2, while Junior gives the
        // class 6 and keeps Women from making it 7.
        QTest::newRow("Single Women Junior") << "Single Women Junior" << 2 << 6;
        QTest::newRow("Single Women U15") << "Single Women U15" << 2 << 4;
        QTest::newRow("Einer Juniorinnen") << "Einer Juniorinnen" << 2 << 6;
        QTest::newRow("Einer Junioren") << "Einer Junioren" << 1 << 6;
        QTest::newRow("Einer U15") << "Einer U15" << 1 << 4;
        QTest::newRow("Einer U19") << "Einer U19" << 1 << 6;
        QTest::newRow("Einer Männer") << QString::fromUtf8("Einer Männer") << 1 << 7;
        // The hyphen ends a word just as a blank does, so Frauen still counts as a whole word.
        QTest::newRow("Einer Frauen") << "1er-Frauen" << 2 << 7;
        QTest::newRow("Single Women") << "Single Women" << 2 << 7;
        QTest::newRow("Einer alone") << "Einer" << 1 << 0;
        QTest::newRow("Maenner") << "Einer Maenner" << 1 << 7;
        QTest::newRow("Schüler in a men's text") << QString::fromUtf8("Einer Schüler B") << 1 << 3;
        QTest::newRow("U150 is no U15") << "U150" << 1 << 0;
        // A class word inside another word names no class: "men" in "Damen".
        QTest::newRow("Einer Damen") << "Einer Damen" << 1 << 0;
        QTest::newRow("Damen alone") << "Damen" << 1 << 0;
        QTest::newRow("2er Damen") << "2er Damen" << 1 << 0;
    }
    void setCategory()
    {
        QFETCH(QString, text);
        QFETCH(int, gender);
        QFETCH(int, ageClass);
        ImportTestReader reader;
        ACCompetitorData registration;
        // Set to a class beforehand, so that a row expecting 0 shows that a text without a class
        // word clears the old value.
        registration.setAgeClass(3);
        reader.setCategory(registration, text);
        QCOMPARE(registration.getGender(), gender);
        QCOMPARE(registration.getAgeClass(), ageClass);
        // An empty text differs from one without a class word: it leaves the class as it is, so a
        // 7 found above stays 7.
        reader.setCategory(registration, QString());
        QCOMPARE(registration.getAgeClass(), ageClass);
    }

    // Address merge.
    void mergeIntoFreshFileAndAgain()
    {
        // Merging the same file twice must add nothing the second time. The file brings its club
        // under 7 again, so the match has to come from the contents and not from the id.
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        // The engine is not handed the prompter, yet its questions are recorded there, so it has
        // to be set up before the merge starts.
        ScriptedPrompter prompter;
        {
            ImportTestReader reader;
            oneClubTwoPersons(reader);
            AddressImportEngine engine;
            QVERIFY(engine.mergeAddresses(&reader, &db, false));
            QCOMPARE(engine.report, report(1, 0, 2, 0));
            QVERIFY(engine.clubs.at(0).ID > 0);
            // The engine works on its own lists: there each athlete has a database id, and the
            // file's club number 7 has been replaced by the id of the stored club.
            for (const Athlete &a : qAsConst(engine.athletes)) {
                QVERIFY(a.id > 0);
                QCOMPARE(a.verein, engine.clubs.at(0).ID);
            }
            // The reader keeps its file ids.
            QCOMPARE(reader.athletes.at(0).verein, 7);
        }
        QuonDBList<Athlete> stored;
        db.getAthletes(stored);
        QCOMPARE(stored.size(), 2);
        {
            ImportTestReader reader;
            oneClubTwoPersons(reader);
            AddressImportEngine engine;
            QVERIFY(engine.mergeAddresses(&reader, &db, false));
            // The counts move from new to identical: 1, 0, 2, 0 becomes 0, 1, 0, 2.
            QCOMPARE(engine.report, report(0, 1, 0, 2));
        }
        // The last argument was false, so questions were allowed; equal data simply gave no reason
        // for one.
        QCOMPARE(prompter.requests().size(), 0);
    }

    // When a file has persons, a club none of them belongs to is neither stored nor counted. Here
    // that is the club with id 8.
    void clubWithoutPersonsLeftOut()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        ScriptedPrompter prompter;
        ImportTestReader reader;
        oneClubTwoPersons(reader);
        reader.sourceClubs << makeClub(QStringLiteral("SC Anderswo"), 8);
        AddressImportEngine engine;
        QVERIFY(engine.mergeAddresses(&reader, &db, false));
        QCOMPARE(engine.report, report(1, 0, 2, 0));
        QuonDBList<Club> stored;
        db.getVereine(stored);
        QCOMPARE(stored.size(), 1);

        // Without persons every club is merged.
        ImportTestReader clubsOnly;
        clubsOnly.sourceClubs << makeClub(QStringLiteral("SC Anderswo"), 8) << makeClub(QStringLiteral("TV Dritt"), 9);
        AddressImportEngine second;
        QVERIFY(second.mergeAddresses(&clubsOnly, &db, true));
        stored.clear();
        db.getVereine(stored);
        // The club from the first merge plus the two of this file. SC Anderswo counts as new
        // because the first merge left it out.
        QCOMPARE(stored.size(), 3);
    }

    // The last argument of mergeAddresses decides what happens to a club whose name is only
    // similar to a stored one. With true it is added as a new club without a question; with false
    // the user is asked.
    void similarClubSilentOrAsked()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        Club storedClub = makeClub(QStringLiteral("RV Musterstadt 1900"));
        // The tests read storedClub.ID afterwards as the database id, so the insertion has to
        // write it into the object passed.
        QVERIFY(db.insertVerein(storedClub) > 0);
        ScriptedPrompter prompter;
        {
            ImportTestReader reader;
            reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt 1900 e.V. Abteilung"), 3);
            AddressImportEngine engine;
            QVERIFY(engine.mergeAddresses(&reader, &db, true));
            QVERIFY(engine.clubs.at(0).ID != storedClub.ID);
            QCOMPARE(prompter.requests().size(), 0);
        }
        {
            ImportTestReader reader;
            reader.sourceClubs << makeClub(QStringLiteral("RV Musterstadt 1900 e.V."), 3);
            AddressImportEngine engine;
            // The answer has to be lined up before the merge, which asks while it runs. Yes takes
            // the stored club instead of adding another.
            prompter.answerYes();
            QVERIFY(engine.mergeAddresses(&reader, &db, false));
            QCOMPARE(prompter.requests().at(0).title, QStringLiteral("findSimilar"));
            QCOMPARE(engine.clubs.at(0).ID, storedClub.ID);
        }
    }

    // A person without a birth date is not stored and makes the merge fail, and the error is shown
    // although the last argument is true. What came before stays: the report counts one new club
    // and one new person.
    void incompletePersonFailsMerge()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        ScriptedPrompter prompter;
        ImportTestReader reader;
        oneClubTwoPersons(reader);
        reader.sourceAthletes[1].birthDate = QDate();
        AddressImportEngine engine;
        QVERIFY(!engine.mergeAddresses(&reader, &db, true));
        QCOMPARE(prompter.texts(),
                 QStringList() << QStringLiteral("Die Sportlerdaten für<br>%1<br>sind nicht vollständig!")
                                      .arg(engine.athletes.at(1).displayName()));
        QCOMPARE(prompter.requests().at(0).icon, int(PromptRequest::Critical));
        // The id 0 marks the person as not stored, since ids from the database are above zero.
        QCOMPARE(engine.athletes.at(1).id, 0);
        QCOMPARE(engine.report, report(1, 0, 1, 0));
    }

    // A licence in the older style with a country code draws one warning but does not stop the
    // merge: the person is stored all the same. The helper's default number is all digits and
    // draws none.
    void licenceNoUciIdStoredAfterWarning()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        ScriptedPrompter prompter;
        ImportTestReader reader;
        oneClubTwoPersons(reader);
        reader.sourceAthletes[0].lizense = QStringLiteral("GER12345678");
        AddressImportEngine engine;
        QVERIFY(engine.mergeAddresses(&reader, &db, false));
        QCOMPARE(prompter.requests().size(), 1);
        QCOMPARE(prompter.requests().at(0).title, QStringLiteral("UCI-Licence"));
        QVERIFY(engine.athletes.at(0).id > 0);
    }

    // The question about a changed UCI-ID names the stored one as written,
    // also one that looks like markup (the database keeps no "&" or ";").
    void licenceChangeShownAsWritten()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        ScriptedPrompter prompter;
        // The italic tag is left open on purpose, so a question that took the value as markup
        // would show neither the tags nor the text as stored.
        const QString marked = QStringLiteral("<b>X</b> <i>Y");
        {
            ImportTestReader reader;
            oneClubTwoPersons(reader);
            reader.sourceAthletes[0].lizense = marked;
            AddressImportEngine engine;
            QVERIFY(engine.mergeAddresses(&reader, &db, false));
        }
        // The first merge may have left prompts of its own about the odd licence. They are dropped
        // so that the count below covers the second merge alone.
        prompter.clear();
        ImportTestReader reader;
        oneClubTwoPersons(reader);
        reader.sourceAthletes[0].lizense = QStringLiteral("10012345678");
        AddressImportEngine engine;
        QVERIFY(engine.mergeAddresses(&reader, &db, false));
        QCOMPARE(prompter.requests().size(), 1);
        const QString shown = ScriptedPrompter::shownText(prompter.requests().at(0));
        QVERIFY2(shown.contains(QStringLiteral("UCI-ID: ") + marked + QStringLiteral(" --> 10012345678")),
                 qPrintable(shown));
    }

    // A reader that fails passes its message on as the engine's errorText. The report then holds
    // nothing but its opening tag, as neither clubs nor persons were merged.
    void readerFailure()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        ImportTestReader reader;
        reader.startersResult = false;
        reader.message = QStringLiteral("kaputt");
        AddressImportEngine engine;
        QVERIFY(!engine.mergeAddresses(&reader, &db, true));
        QCOMPARE(engine.errorText, QStringLiteral("kaputt"));
        QCOMPARE(engine.report, QStringLiteral("<html>"));
        // Without a reader the engine fails with a message of its own, which replaces the one left
        // in errorText by the call before.
        QVERIFY(!engine.mergeAddresses(nullptr, &db, true));
        QCOMPARE(engine.errorText, QStringLiteral("Das Format wird nicht unterstützt!"));
    }

    void clubDifferencesAsked_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes updates") << true;
        QTest::newRow("No keeps") << false;
    }
    // The stored club has WRV and the file BDR under the same name. Yes writes the file's value to
    // the database, No leaves the stored one.
    void clubDifferencesAsked()
    {
        QFETCH(bool, yes);
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        Club storedClub = makeClub(QStringLiteral("RV Musterstadt"));
        storedClub.Verband = QStringLiteral("WRV");
        QVERIFY(db.insertVerein(storedClub) > 0);
        ScriptedPrompter prompter;
        ImportTestReader reader;
        oneClubTwoPersons(reader);
        reader.sourceClubs[0].Verband = QStringLiteral("BDR");
        yes ? prompter.answerYes() : prompter.answerNo();
        AddressImportEngine engine;
        QVERIFY(engine.mergeAddresses(&reader, &db, false));
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &q = prompter.requests().at(0);
        QCOMPARE(q.title, QStringLiteral("Import"));
        QCOMPARE(q.kind, PromptRequest::YesNo);
        QVERIFY2(q.text.startsWith(clubQuestion.arg(QStringLiteral("RV Musterstadt"))), qPrintable(q.text));
        QVERIFY(q.text.endsWith(QStringLiteral("<p>Sollen die neuen Daten übernommen werden?")));
        Club now;
        QVERIFY(db.getVerein(now, storedClub.ID));
        QCOMPARE(now.Verband, yes ? QStringLiteral("BDR") : QStringLiteral("WRV"));
        // The report is the same for both answers: a club already in the database counts as
        // identical even when its data were just updated.
        QCOMPARE(engine.report, report(0, 1, 2, 0));
    }

    // Clubs 2 and 1 of the file become 1 and 2 in the database. Renumbering the athletes club by
    // club in place would go wrong: Anna's 2 would turn into 1 and then, with the second club,
    // back into 2, the wrong club. Each athlete must be mapped exactly once from its file id.
    void clubIdsMappedOnce()
    {
        // The database ids given to the first clubs are file ids of later ones:
        // every person still ends at its own club.
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        ScriptedPrompter prompter;
        ImportTestReader reader;
        reader.sourceClubs << makeClub(QStringLiteral("RV Eins"), 2) << makeClub(QStringLiteral("SC Zwei"), 1);
        reader.sourceAthletes << makeAthlete(QStringLiteral("Anna"), QStringLiteral("Adler"), 2, QDate(2008, 3, 4))
                              << makeAthlete(QStringLiteral("Berta"), QStringLiteral("Bauer"), 1, QDate(2009, 5, 6));
        AddressImportEngine engine;
        QVERIFY(engine.mergeAddresses(&reader, &db, true));
        QCOMPARE(engine.clubs.at(0).ID, 1);
        QCOMPARE(engine.clubs.at(1).ID, 2);
        QCOMPARE(engine.athletes.at(0).verein, 1);
        QCOMPARE(engine.athletes.at(1).verein, 2);
    }

    // In edit mode the engine calls hooks, and with the default ones the merge fails at the clubs
    // and stores nothing.
    void editModeWithDefaultHooks()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        ImportTestReader reader;
        oneClubTwoPersons(reader);
        AddressImportEngine engine;
        engine.editMode = true;
        QVERIFY(!engine.mergeAddresses(&reader, &db, true));
        // Written out because report() always adds the part about persons, which is not reached
        // here. The 1 counts a club recognised as new, not one stored, as the empty table below
        // shows.
        QCOMPARE(engine.report, QStringLiteral("<html><br><b>1 neue</b> Vereine übernommen<br><b>0 identische</b> "
                                               "Vereine ignoriert<br>"));
        QuonDBList<Club> stored;
        db.getVereine(stored);
        QVERIFY(stored.isEmpty());
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so the code moc generates for it has to be
// included here, after the class; without it the test does not link.
TAVIX_TEST_MAIN(TstAddressImport)
#include "tst_addressimport.moc"
