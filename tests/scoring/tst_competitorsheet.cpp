/*
 * Builds registrations in memory, wraps them in ACCompetitorSheet objects and compares points, age
 * class offers, check messages, flag bits, saved rows and print texts with literal values.
 * initTestCase opens one registration database and two rule books and inserts the clubs and
 * athletes whose ids the later slots put into their registrations. The slots share that database
 * and some process-wide settings, so init resets the form option and the default competition, and
 * slots that switch language, start communities or a database listener put them back themselves.
 * Much of the checking reads the sheet's own members, such as testedFlags, errorFlags and
 * checkMessages, where the bit number equals the two-digit prefix of the message.
 */
#include "accompetitorsheet.h"
#include "club.h"
#include "defaultcompetition.h"
#include "languageregistry.h"
#include "meldelistedb.h"
#include "quonprops.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {

// The macro has to expand to a string literal, since it is joined to the file name at compile time
// inside QStringLiteral.
const QString sheetRuleBook = QStringLiteral(TAVIX_FIXTURE_DIR "/sheet_rulebook.ldb");
// A second edition with other contents: the slots expect 200 base points from it, another text for
// 1104n, a limit of two single exercises and some rows that cannot be read as codes.
const QString oddRuleBook = QStringLiteral(TAVIX_FIXTURE_DIR "/odd_rulebook.ldb");
// Ages are counted against this date. Athletes are born on 3 March, so the birthday has passed by
// 1 June: born 2009 gives 17, born 2000 gives 26, born 2020 gives 6.
const QDate competitionDay(2026, 6, 1);

// count codes of one kind numbered from first on: "2101a", "2102a", ...
QStringList run(int first, int count)
{
    QStringList codes;
    for (int i = 0; i < count; ++i)
        codes << QStringLiteral("%1a").arg(first + i);
    return codes;
}

// Places without an exercise, used to put a gap inside a list of codes.
QStringList empties(int count)
{
    // QVector's size constructor creates count null strings, which are then turned into a list.
    return QStringList(QVector<QString>(count).toList());
}

} // namespace

// The competitor score sheet over a real registration database and rule books.
class TestCompetitorSheet : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these three slots by name: initTestCase runs once before the tests,
    // cleanupTestCase once after them, and init before each test function and again before each
    // data row.
    void initTestCase();
    void cleanupTestCase();
    void init();

    // The sheet.
    void signalsInOrder();
    // A slot ending in _data is not a test of its own; Qt Test calls it to fill the table and then
    // runs the slot without the suffix once per row.
    void declaredPoints_data();
    void declaredPoints();
    void exerciseRowsKeepTheirPlaces();
    void formType_data();
    void formType();
    void ageClassOffers();
    void genderFollowsAthletes();
    void exercisesReadPerLanguage();
    void defaultCompetitionFallback();
    void constructionAndLoading();
    void starterNameOfOtherRegistration();

    // The checks.
    void exerciseCheck_data();
    void exerciseCheck();
    void wheelGapOnlyForPairs();
    void exerciseCheckStoresDeclaredPoints();
    void athletesAndAgeCorrections();
    void startCommunity_data();
    void startCommunity();
    void onlyAthletes();
    void checkAndSave();
    void withoutRuleBook();
    void unreadableRuleBookRows();
    void ruleBookChecks_data();
    void ruleBookChecks();

    // Print texts.
    void printTexts();
    void printTextsEmptyValues();

private:
    int club(const QString &name, const QString &federation);
    int athlete(const QString &last, int clubId, int gender, int bornYear);
    ACCompetitorData registration(int disci, const QList<int> &athletes, const QStringList &codes = QStringList(),
                                  int ageClass = 0);

    ScriptedPrompter *prompter = nullptr;
    // Declared before db, so it is destroyed after it and the directory is removed once the
    // database object is gone.
    QTemporaryDir work;
    QString previousDir;
    // Rows inserted by one slot stay for the following ones, so row counts have to be compared
    // with a count taken beforehand, as checkAndSave does.
    MeldeListeDB db;
    // Sheets keep a pointer to the rule book they are given, so both books live in the test object
    // and outlast the sheets, which are locals of the slots.
    ReglementDB sheetBook;
    ReglementDB oddBook;
    Competition competition;
    int clubA = 0, clubB = 0;
    // Row ids, 0 until initTestCase has inserted the athletes. The men have gender 1, the women 2,
    // and neutral has 0 for the cases where no gender can be derived.
    int man1 = 0, man2 = 0, man3 = 0, manB = 0, woman1 = 0, woman2 = 0, neutral = 0, child = 0;
};

int TestCompetitorSheet::club(const QString &name, const QString &federation)
{
    Club c;
    c.setName(name);
    c.Verband = federation;
    return db.insertVerein(c);
}

// The first name is the same for all, which is why starter names are expected as "Vorname Huber".
// The return value is the new row id; initTestCase takes a value above 0 as success.
int TestCompetitorSheet::athlete(const QString &last, int clubId, int gender, int bornYear)
{
    Athlete a;
    a.setVorname(QStringLiteral("Vorname"));
    a.setNachname(last);
    a.verein = clubId;
    a.gender = gender;
    a.birthDate = QDate(bornYear, 3, 3);
    a.setNation(QStringLiteral("GER"));
    a.attributes = Athlete::Sportler;
    return db.insertAthlete(a);
}

// The result exists in memory alone until insertStarter or checkAndSave stores it. Athletes and
// codes fill their places from 0 on, and an empty code leaves its place free. The default age
// class 0 leaves the class open, so that the athlete check can set it, for example to 5 for man1.
ACCompetitorData TestCompetitorSheet::registration(int disci, const QList<int> &athletes, const QStringList &codes,
                                                   int ageClass)
{
    ACCompetitorData r;
    r.setDisci(disci, true);
    for (int i = 0; i < athletes.size(); ++i)
        r.setAthlete(i, athletes.at(i));
    for (int i = 0; i < codes.size(); ++i)
        r.setFigure(i, codes.at(i));
    r.setAgeClass(ageClass);
    r.setName(QStringLiteral("Testbogen"));
    return r;
}

void TestCompetitorSheet::initTestCase()
{
    prompter = new ScriptedPrompter;
    QVERIFY(work.isValid());
    // Two languages, each with a rule book, read by the process registry on first use.
    previousDir = QDir::currentPath();
    for (const char *folder : {"DE", "FR"}) {
        QVERIFY(QDir(work.path()).mkpath(QLatin1String(folder)));
        // The file object ends with each pass of the loop, which flushes and closes lang.txt
        // before the registry gets to read it.
        QFile name(work.filePath(QStringLiteral("%1/lang.txt").arg(QLatin1String(folder))));
        QVERIFY(name.open(QIODevice::WriteOnly));
        name.write(QByteArray(folder) + "\n");
        // Both languages receive the same rule book, so a differing exercise text in
        // exercisesReadPerLanguage comes from the book set on the sheet and not from the language
        // folder.
        QVERIFY(QFile::copy(sheetRuleBook, work.filePath(QStringLiteral("%1/Reglement.ldb").arg(QLatin1String(folder)))));
    }
    // Has to happen before selectLanguage below, because the registry reads the language folders
    // on first use.
    QVERIFY(QDir::setCurrent(work.path()));

    QVERIFY(db.open(work.filePath(QStringLiteral("Melde.ldb")), false));
    // The settings object works on the same database, which lets startCommunity switch its setting
    // there.
    QuonProps::instance()->setDB(&db);
    QVERIFY(sheetBook.open(sheetRuleBook, true));
    QVERIFY(oddBook.open(oddRuleBook, true));
    selectLanguage(QStringLiteral("DE"), QString());
    // Stops the whole run early if the language folders were not picked up; later slots compare
    // the cache language with this code.
    QCOMPARE(currentLanguage().code, QStringLiteral("DE"));

    clubA = club(QStringLiteral("RV Musterstadt"), QStringLiteral("BY"));
    clubB = club(QStringLiteral("RSV Beispielheim"), QStringLiteral("BW"));
    man1 = athlete(QStringLiteral("Huber"), clubA, 1, 2000);
    man2 = athlete(QStringLiteral("Maier"), clubA, 1, 2000);
    man3 = athlete(QStringLiteral("Bauer"), clubA, 1, 2001);
    manB = athlete(QStringLiteral("Becker"), clubB, 1, 2000);
    // At 17 the two women fit both the junior and the elite class, which gives the age class slots
    // a case with more than one answer.
    woman1 = athlete(QStringLiteral("Lang"), clubA, 2, 2009);
    woman2 = athlete(QStringLiteral("Kurz"), clubA, 2, 2009);
    neutral = athlete(QStringLiteral("Neutral"), clubA, 0, 2000);
    // Aged 6 on the competition day, too young for each class in the rule book.
    child = athlete(QStringLiteral("Klein"), clubA, 1, 2020);
    QVERIFY(clubA > 0 && clubB > 0 && man1 > 0 && child > 0);

    // The date decides whether a sheet uses its own competition: with a valid one the default
    // competition is ignored.
    competition.Datum = competitionDay;
    competition.Ort = QStringLiteral("Musterstadt");
    competition.Veranstalter = QStringLiteral("RV Musterstadt");
    competition.Name = QStringLiteral("Testpokal");
}

void TestCompetitorSheet::cleanupTestCase()
{
    // The settings singleton outlives this test object, so it must let go of the database before
    // that is closed.
    QuonProps::instance()->setDB(nullptr);
    db.close();
    // Leaves the temporary directory before it is removed; some platforms refuse to delete the
    // current directory of a process.
    QDir::setCurrent(previousDir);
    delete prompter;
}

void TestCompetitorSheet::init()
{
    // Both values are static and changed by slots below. Without the reset, the last row of
    // formType would leave the option off, and ageClassOffers would no longer get form type 2 for
    // a pair.
    ACCompetitorSheet::setFormOption(true);
    DefaultCompetition::set(Competition());
}

// ---------------------------------------------------------------------------
// The sheet

void TestCompetitorSheet::signalsInOrder()
{
    // indexOfSignal counts the inherited methods too, so the offset is subtracted to get the
    // position within the class. A signal that is missing or whose signature changed yields -1 and
    // fails as well.
    const QMetaObject &meta = ACCompetitorSheet::staticMetaObject;
    QCOMPARE(meta.indexOfSignal("ageClassChanged(AK)") - meta.methodOffset(), 0);
    QCOMPARE(meta.indexOfSignal("clubChanged(int)") - meta.methodOffset(), 1);
    QCOMPARE(meta.superClass(), &QObject::staticMetaObject);
}

// Points are held in hundredths: a sum of 3.80 is 380, and 8500 stands for 85.00.
void TestCompetitorSheet::declaredPoints_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("withRuleBook");
    QTest::addColumn<int>("expected");
    // 1.5 + 2.3 is slightly below 3.8 as a double: rounded, not cut.
    QTest::newRow("1.5 and 2.3") << QStringList{"1001a", "1002a"} << 0 << true << 380;
    // With no exercises there is nothing to add up, so the declared points come from the
    // registration.
    QTest::newRow("no codes: stored value") << QStringList() << 8500 << true << 8500;
    // The unknown code neither ends the sum nor spoils it: 1.5 + 0 + 2.3 gives 380.
    QTest::newRow("unknown code counts 0") << QStringList{"1001a", "1999a", "1002a"} << 0 << true << 380;
    // The first place alone decides whether a list exists: the code in the second place is not
    // counted and 777 is returned.
    QTest::newRow("first place empty: stored value") << QStringList{"", "1001a"} << 777 << true << 777;
    // With codes present but no book to value them the result is 0; the stored 500 is not used as
    // a substitute.
    QTest::newRow("no rule book") << QStringList{"1001a", "1002a"} << 500 << false << 0;
}

void TestCompetitorSheet::declaredPoints()
{
    QFETCH(QStringList, codes);
    QFETCH(int, stored);
    QFETCH(bool, withRuleBook);
    QFETCH(int, expected);
    ACCompetitorData r = registration(1, {man1}, codes);
    r.setGiven(stored);
    ACCompetitorSheet sheet(&db, r, withRuleBook ? &sheetBook : nullptr, competition);
    QCOMPARE(sheet.getAufgestellt(), expected);
}

void TestCompetitorSheet::exerciseRowsKeepTheirPlaces()
{
    ACCompetitorSheet sheet(&db, registration(1, {man1}, {"1001a", "1999a", "1002a"}), &sheetBook, competition);
    QList<Uebung> rows;
    sheet.getUebungsListe(rows);
    // The list has one row per place, however few codes are set, so row i belongs to place i.
    QCOMPARE(rows.size(), 30);
    QCOMPARE(rows.at(0).code.text(), QStringLiteral("1001a"));
    QCOMPARE(rows.at(0).text, QStringLiteral("Reitsitz"));
    QCOMPARE(rows.at(0).value, 1.5);
    // A code the book does not know leaves a blank row instead of being dropped; otherwise 1002a
    // would move up from place 2 to place 1.
    QVERIFY(!rows.at(1).code.isValid());
    QVERIFY(rows.at(1).text.isEmpty());
    QCOMPARE(rows.at(1).value, 0.0);
    QCOMPARE(rows.at(2).code.text(), QStringLiteral("1002a"));
    QCOMPARE(rows.at(2).value, 2.3);
    QVERIFY(!rows.at(29).code.isValid());

    ACCompetitorSheet without(&db, registration(1, {man1}, {"1001a"}), nullptr, competition);
    // rows still holds the 30 entries of the first call, so a size of 30 also shows that the call
    // replaces them instead of appending.
    without.getUebungsListe(rows);
    QCOMPARE(rows.size(), 30);
    QVERIFY(!rows.at(0).code.isValid());
    // Without a rule book the limit is the number of places, 30.
    QCOMPARE(without.maxUebungen(), 30);
    QCOMPARE(sheet.maxUebungen(), 25); // no limits row: the edition's built-in limit
}

// The option moves disciplines 3 and 4: with it both use type 2, without it 4 falls back to type 1
// and 3 to type 0.
void TestCompetitorSheet::formType_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<bool>("option");
    QTest::addColumn<int>("expected");
    QTest::newRow("single, option on") << 1 << true << 0;
    QTest::newRow("four, option on") << 4 << true << 2;
    QTest::newRow("four, option off") << 4 << false << 1;
    QTest::newRow("three, option on") << 3 << true << 2;
    QTest::newRow("three, option off") << 3 << false << 0;
    QTest::newRow("six, option off") << 6 << false << 2;
}

void TestCompetitorSheet::formType()
{
    QFETCH(int, disci);
    QFETCH(bool, option);
    QFETCH(int, expected);
    ACCompetitorSheet::setFormOption(option);
    ACCompetitorData r;
    r.setDisci(disci, true);
    ACCompetitorSheet sheet(&db, r, &sheetBook, competition);
    QCOMPARE(sheet.formType(), expected);
    QCOMPARE(ACCompetitorSheet::formTypeOf(disci), expected);
    // The discipline of the exercise list wins over the team's.
    r.setDisci(1, true);
    // Writes the code into the exercise list directly. The list then speaks for discipline 4 while
    // the team stays at 1, and the form has to follow the list.
    r.figures.setFigure(0, QStringLiteral("4101a"));
    sheet.setCompetitor(r);
    QCOMPARE(sheet.formType(), ACCompetitorSheet::formTypeOf(4));

    // Indexed by discipline. The same values are expected with the option on and off, so this
    // function must not depend on it; 3 and 4 give 0 and 1 here in all rows.
    const QList<int> free{0, 0, 1, 0, 1, 1, 2, 2, 0, 0};
    for (int d = 0; d < free.size(); ++d)
        QCOMPARE(formTypeOfDiscipline(d), free.at(d));
}

void TestCompetitorSheet::ageClassOffers()
{
    QList<QuonDBString> offers;
    // Two women of 17: both classes, each with the female name first.
    ACCompetitorSheet women(&db, registration(2, {woman1, woman2}), &sheetBook, competition);
    QCOMPARE(women.formType(), 2);
    women.getAltersklassen(offers);
    // The number packs gender and class: 0x204 is gender 2 in the high byte and class 4 in the low
    // one, 0x105 is gender 1 with class 5.
    const QList<QuonDBString> expected{{QStringLiteral("Juniorinnen"), 0x204},
                                       {QStringLiteral("Junioren"), 0x104},
                                       {QStringLiteral("Elite Frauen"), 0x205},
                                       {QStringLiteral("Elite Männer"), 0x105}};
    QCOMPARE(offers, expected);

    // Without a gender on a form of type 0: nothing to offer.
    offers << QuonDBString(QStringLiteral("alt"), 1);
    ACCompetitorSheet unknown(&db, registration(1, {neutral}), &sheetBook, competition);
    QCOMPARE(unknown.formType(), 0);
    // offers still holds the entry added above, so an empty result shows that the call clears the
    // list even when it finds nothing.
    unknown.getAltersklassen(offers);
    QVERIFY(offers.isEmpty());
    // The same on a form of type 2 gets the male names.
    ACCompetitorSheet unknownPair(&db, registration(2, {neutral}), &sheetBook, competition);
    // The athlete is 26, so elite is the one class that fits, and without a known gender it is
    // offered once instead of under both names.
    unknownPair.getAltersklassen(offers);
    QCOMPARE(offers, QList<QuonDBString>{QuonDBString(QStringLiteral("Elite Männer"), 0x105)});

    // Men on a form of type 0.
    ACCompetitorSheet man(&db, registration(1, {man1}), &sheetBook, competition);
    man.getAltersklassen(offers);
    QCOMPARE(offers, QList<QuonDBString>{QuonDBString(QStringLiteral("Elite Männer"), 0x105)});

    QList<AltersklasseRow> rows;
    // Combinations are counted per class and not per gender, so the women who got four offers
    // above have two rows here.
    women.getAgeClassCombinations(rows);
    QCOMPARE(rows.size(), 2);
    // Nobody in the pair is above the upper age of the first row.
    QVERIFY(!women.hasOlderAthlete(rows.at(0)));
    man.getAgeClassCombinations(rows);
    QCOMPARE(rows.size(), 1);
    // A row built by hand, from 15 to 18 years; man1 is 26 and therefore too old for it.
    AltersklasseRow juniors;
    juniors.ak = 4;
    juniors.minAge = 15;
    juniors.maxAge = 18;
    QVERIFY(man.hasOlderAthlete(juniors));
}

void TestCompetitorSheet::genderFollowsAthletes()
{
    ACCompetitorSheet single(&db, registration(1, {man1}), &sheetBook, competition);
    // The call succeeds although the choice does not hold: on a form of type 0 the gender comes
    // from the athlete, so 2 turns back into 1.
    QVERIFY(single.setGeschlecht(2));
    QCOMPARE(single.competitor.getGender(), 1);
    // The gender is kept in the registration and in the team, and both have to agree. The same
    // goes for the age class below.
    QCOMPARE(single.team.getTeam().m_w, 1);

    // A form of type 2 keeps the chosen gender; a mixed value becomes male.
    ACCompetitorSheet pair(&db, registration(2, {man1, man2}), &sheetBook, competition);
    QVERIFY(pair.setGeschlecht(2));
    QCOMPARE(pair.competitor.getGender(), 2);
    // 3 is the mixed value, which the sheet does not keep; it is stored as 1.
    QVERIFY(pair.setGeschlecht(3));
    QCOMPARE(pair.competitor.getGender(), 1);

    QVERIFY(pair.setAltersklasse(5));
    QCOMPARE(pair.competitor.getAgeClass(), 5);
    QCOMPARE(pair.team.getTeam().ak, 5);
}

void TestCompetitorSheet::exercisesReadPerLanguage()
{
    // Set explicitly so that the outcome does not depend on the language an earlier slot left
    // selected.
    selectLanguage(QStringLiteral("DE"), QString());
    ACCompetitorSheet sheet(&db, registration(1, {man1}, {"1104n"}), &sheetBook, competition);
    QList<Uebung> rows;
    sheet.getUebungsListe(rows);
    QCOMPARE(rows.at(0).text, QStringLiteral("Steiger vorwärts frei"));
    QCOMPARE(sheet.exerciseCacheLanguage, QStringLiteral("DE"));

    // Another rule book alone: the cached exercises stay.
    sheet.setReglement(&oddBook);
    sheet.getUebungsListe(rows);
    QCOMPARE(rows.at(0).text, QStringLiteral("Steiger vorwärts frei"));

    // Another language: read again, now from the other rule book.
    selectLanguage(QStringLiteral("FR"), QString());
    sheet.getUebungsListe(rows);
    // Restored before the comparisons, because a failing QCOMPARE returns from the slot at once
    // and would leave FR selected for the slots that follow.
    selectLanguage(QStringLiteral("DE"), QString());
    QCOMPARE(rows.at(0).text, QStringLiteral("Steiger vorwärts"));
    // The cache keeps the language it was read in. DE is selected again by now, but nothing has
    // asked for the exercises since.
    QCOMPARE(sheet.exerciseCacheLanguage, QStringLiteral("FR"));

    // Another discipline: read again as well.
    sheet.setReglement(&sheetBook);
    ACCompetitorData pair = registration(2, {man1, man2}, {"2101a"});
    sheet.competitor = pair; // without setCompetitor, which empties the cache
    sheet.getUebungsListe(rows);
    QCOMPARE(rows.at(0).text, QStringLiteral("Paar 1"));
}

void TestCompetitorSheet::defaultCompetitionFallback()
{
    ACCompetitorSheet sheet(&db, registration(2, {woman1, woman2}), &sheetBook, Competition());
    // init has emptied the default competition, so there is no date to fall back to yet.
    QVERIFY(!sheet.getWettkampf().Datum.isValid());

    Competition chosen;
    chosen.Datum = QDate(2030, 5, 1);
    chosen.Name = QStringLiteral("Landesmeisterschaft");
    chosen.Ort = QStringLiteral("Beispielheim");
    DefaultCompetition::set(chosen);
    // The default was set after the sheet was built, so the fallback is looked up at the call and
    // not copied by the constructor.
    QCOMPARE(sheet.getWettkampf().Name, chosen.Name);
    QCOMPARE(sheet.getWettkampf().Datum, chosen.Datum);
    // The women are 21 at the chosen competition: only the elite class.
    QList<AltersklasseRow> rows;
    sheet.getAgeClassCombinations(rows);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().ak, 5);
    CompetitorPrintTexts texts;
    QVERIFY(sheet.fillPrintHeader(texts));
    QCOMPARE(texts.competition.Name, chosen.Name);
    QCOMPARE(texts.competition.Ort, chosen.Ort);

    // A sheet with a dated competition of its own keeps it.
    ACCompetitorSheet own(&db, registration(2, {woman1, woman2}), &sheetBook, competition);
    QCOMPARE(own.getWettkampf().Name, competition.Name);
    // The default of 2030 is still set, yet the women count as 17 here, because the sheet's own
    // date of 2026 is used; hence two classes instead of one.
    own.getAgeClassCombinations(rows);
    QCOMPARE(rows.size(), 2);

    // setWettkampf copies the whole record.
    sheet.setWettkampf(competition);
    QCOMPARE(sheet.getWettkampf().Name, competition.Name);
    QCOMPARE(sheet.competition.Veranstalter, competition.Veranstalter);
}

void TestCompetitorSheet::constructionAndLoading()
{
    ACCompetitorData r = registration(1, {man1}, {"1001a"});
    r.startNumber = 12;
    // Inserting writes the new row id into r.ID, which the loading below relies on.
    QVERIFY(db.insertStarter(r) > 0);

    ACCompetitorSheet loaded(&db, r.ID, &sheetBook, competition);
    QCOMPARE(loaded.competitor.ID, r.ID);
    QCOMPARE(loaded.competitor.getFigure(0), QStringLiteral("1001a"));
    QCOMPARE(loaded.getAthleteIds(ACTeam::Regular), QList<int>{man1});
    QuonDBList<ExpandedAthlete> athletes;
    // One athlete is delivered while the result is 0, so the return value must not be read as the
    // number of athletes.
    QCOMPARE(loaded.getAthletes(athletes, ACTeam::Regular, true), 0);
    QCOMPARE(athletes.size(), 1);
    // The name is stored as Huber; fetched with true as the last argument, it arrives in capitals.
    QCOMPARE(athletes.first().nachname, QStringLiteral("HUBER"));

    ACCompetitorSheet missing(&db, 99999, &sheetBook, competition);
    // A failed load still changes the sheet: it takes over the id asked for and has no exercises.
    // The sheet remains usable, as the successful load afterwards shows.
    QVERIFY(!missing.loadCompetitor(99998));
    QCOMPARE(missing.competitor.ID, 99998);
    QVERIFY(missing.competitor.hasNoFigures());
    QVERIFY(missing.loadCompetitor(r.ID));

    // A copy: databases, the competition its source falls back to, the
    // registration; flags, messages and judgements start afresh.
    Competition undated;
    // A name without a date does not count as a competition of its own, so the source falls back
    // to the default set below.
    undated.Name = QStringLiteral("ohne Datum");
    ACCompetitorSheet source(&db, r, &sheetBook, undated);
    Competition chosen;
    chosen.Datum = QDate(2027, 1, 2);
    chosen.Name = QStringLiteral("Vorgabe");
    DefaultCompetition::set(chosen);
    // Fills flags and messages, and the next line adds a judgement, so that the copy has something
    // it could wrongly take over.
    source.checkSheet(false);
    source.judgements << ACJudgementData();
    QVERIFY(source.testedFlags != 0);
    ACCompetitorSheet copy(source);
    // The copy holds the default competition as its own value, although the source's own member is
    // the undated one.
    QCOMPARE(copy.competition.Name, chosen.Name);
    QCOMPARE(copy.competition.Datum, chosen.Datum);
    QVERIFY(copy.competitor == source.competitor);
    QCOMPARE(copy.registrationDb, &db);
    QCOMPARE(copy.ruleBook, &sheetBook);
    QCOMPARE(copy.testedFlags, 0);
    QCOMPARE(copy.errorFlags, 0);
    QVERIFY(copy.checkMessages.isEmpty());
    QVERIFY(copy.judgements.isEmpty());
    // The copy belongs to no parent object, so whoever creates it has to manage its lifetime.
    QVERIFY(copy.parent() == nullptr);

    // Taking a registration discards what the last one left.
    QVERIFY(source.setCompetitor(r));
    QCOMPARE(source.testedFlags, 0);
    QVERIFY(source.checkMessages.isEmpty());
    QVERIFY(source.judgements.isEmpty());
}

void TestCompetitorSheet::starterNameOfOtherRegistration()
{
    ACCompetitorSheet sheet(&db, registration(2, {woman1, woman2}), &sheetBook, competition);
    const ACCompetitorData other = registration(1, {man1});
    // The name is built from the registration passed in, not from the pair the sheet holds.
    QCOMPARE(sheet.getStarterName(other, false), QStringLiteral("Vorname Huber"));
    // Kurz comes first although Lang is athlete 0, so the names are not in the order of
    // registration. The ids checked next show that the sheet itself is not reordered.
    QCOMPARE(sheet.getStarterName(sheet.competitor, false), QStringLiteral("Kurz / Lang"));
    QCOMPARE(sheet.getAthleteIds(ACTeam::Regular), QList<int>({woman1, woman2}));
}

// ---------------------------------------------------------------------------
// The checks

void TestCompetitorSheet::exerciseCheck_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<int>("ageClass");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<int>("wheelGap");

    // Places 1 to 10 are on two wheels, 11 and 12 are empty, 13 to 20 are on one wheel. Empty
    // places at the change of wheels are no fault; their number, 2, is reported as wheelGap.
    const QStringList pairList = run(2101, 10) + empties(2) + run(2261, 8);
    QTest::newRow("gap at the change of wheels") << 2 << 5 << pairList << QString() << 2;
    // Place 21 returns to two wheels. The list now has 10 + 8 + 1 = 19 exercises, empty places not
    // counted, so it also breaks the limit of 18, and both messages appear in that order.
    QTest::newRow("two wheels again after one wheel")
        << 2 << 5 << pairList + QStringList{"2111a"}
        << QStringLiteral("02: Übung 21 auf zwei Rädern '2111' nach Übung auf einem Rad.\n"
                          "02: mehr als die erlaubten 18 Übungen definiert\n")
        << 2;
    // Starting on one wheel is accepted and so is one change. The second change, at place 15, is
    // reported once and not again for places 16 to 18.
    QTest::newRow("one wheel again after two wheels")
        << 2 << 5 << run(2261, 4) + run(2101, 10) + run(2265, 4)
        << QStringLiteral("02: Übung 15 auf einem Rad '2265' nach Übung auf zwei Rädern.\n") << 0;
    // Messages count places from 1, so an empty index 0 reads "1 bis 1".
    QTest::newRow("empty first place") << 1 << 5 << QStringList{"", "1001a", "1002a"}
                                       << QStringLiteral("02: Übung 1 bis 1 nicht definiert\n") << 0;
    // The two empty places after the last code are not a gap; a gap needs an exercise behind it.
    QTest::newRow("gap inside") << 1 << 5 << QStringList{"1001a", "", "", "1002a", "", ""}
                                << QStringLiteral("02: Übung 2 bis 3 nicht definiert\n") << 0;
    // 2250 is the final exercise on two wheels, at place 9. A further exercise on two wheels at
    // place 10 is a fault, while the one-wheel part behind it is not.
    QTest::newRow("two wheels after the final exercise")
        << 2 << 5 << run(2101, 8) + QStringList{"2250a", "2109a"} + run(2261, 8)
        << QStringLiteral("02: Übung 10 nach der Schlußübung!\n") << 0;
    QTest::newRow("one wheel after the final exercise")
        << 2 << 5 << run(2101, 9) + QStringList{"2250a"} + run(2261, 8) << QString() << 0;
    // The letter does not count for the group, so 1021a and 1021b clash. Each repetition is paired
    // with the occurrence just before it: 2 with 5, then 5 with 9, but not 2 with 9.
    QTest::newRow("group three times")
        << 1 << 5 << QStringList{"1001a", "1021a", "1002a", "1003a", "1021b", "1004a", "1104n", "1105a", "1021a"}
        << QStringLiteral("02: Übungsgruppe '1021' mehrfach enthalten (2 + 5)\n"
                          "02: Übungsgruppe '1021' mehrfach enthalten (5 + 9)\n")
        << 0;
    // Even an empty list has more exercises than -1, so the message appears without a single code.
    QTest::newRow("discipline 3: limit -1") << 3 << 0 << QStringList()
                                            << QStringLiteral("02: mehr als die erlaubten -1 Übungen definiert\n") << 0;
    // Class 4 has no maximum for one wheel, which acts as 0, so a single one-wheel exercise is
    // already too many.
    QTest::newRow("no one-wheel maximum")
        << 2 << 4 << QStringList{"2101a", "2261a"}
        << QStringLiteral("02: mehr als die erlaubten 0 Übungen auf einem Rad\n") << 0;
    QTest::newRow("one wheel only")
        << 2 << 5 << QStringList{"2261a"}
        << QStringLiteral("02: weniger als die erforderlichen 8 Übungen auf einem Rad\n"
                          "02: keine Übungen auf zwei Rädern\n")
        << 0;
    QTest::newRow("code not in the rule book")
        << 1 << 5 << QStringList{"1001a", "1999a"} << QStringLiteral("02: Nr 2: Übung '1999a' nicht im Reglement\n")
        << 0;
}

void TestCompetitorSheet::exerciseCheck()
{
    QFETCH(int, disci);
    QFETCH(int, ageClass);
    QFETCH(QStringList, codes);
    QFETCH(QString, messages);
    QFETCH(int, wheelGap);
    // A pair gets two men. The other rows manage with one athlete whatever the discipline, as this
    // check looks at the exercises and not at the team.
    const QList<int> athletes = disci == 2 ? QList<int>{man1, man2} : QList<int>{man1};
    ACCompetitorSheet sheet(&db, registration(disci, athletes, codes, ageClass), &sheetBook, competition);
    // Left over text must vanish: a check called on its own starts the messages anew instead of
    // appending.
    sheet.checkMessages = QStringLiteral("old\n");
    QCOMPARE(sheet.checkExercises(), messages.isEmpty());
    QCOMPARE(sheet.checkMessages, messages);
    QCOMPARE(sheet.errorFlags, messages.isEmpty() ? 0 : 0x04);
    QCOMPARE(sheet.testedFlags, 0x04);
    QCOMPARE(sheet.wheelGap, wheelGap);
    if (disci == 2) {
        // An impossible value, so the right result can come only from a fresh run of the check
        // inside getWheelGap.
        sheet.wheelGap = -7;
        QCOMPARE(sheet.getWheelGap(), wheelGap);
    }
}

void TestCompetitorSheet::wheelGapOnlyForPairs()
{
    ACCompetitorSheet sheet(&db, registration(1, {man1}, {"", "1001a"}, 5), &sheetBook, competition);
    // A marker that must survive: for other disciplines the result is 0, and neither the member
    // nor the flags are touched.
    sheet.wheelGap = 5;
    QCOMPARE(sheet.getWheelGap(), 0);
    QCOMPARE(sheet.testedFlags, 0); // nothing was run
    QCOMPARE(sheet.wheelGap, 5);
}

void TestCompetitorSheet::exerciseCheckStoresDeclaredPoints()
{
    // Edition 2010: no base points.
    ACCompetitorData r = registration(1, {man1}, {"1001a", "1002a"}, 5);
    // A wrong value on purpose; the check replaces it with the sum from the book, 1.5 + 2.3 as
    // 380.
    r.setGiven(1);
    ACCompetitorSheet sheet(&db, r, &sheetBook, competition);
    QVERIFY(sheet.checkExercises());
    QCOMPARE(sheet.competitor.given, 380);
    // Edition 2006: 200 base points; unknown codes add nothing.
    ACCompetitorSheet old(&db, registration(1, {man1}, {"1001a", "1104n", "1999a"}, 5), &oddBook, competition);
    // The unknown code makes the check fail, but the points are stored all the same: 20000 for the
    // base plus 550 for the two known codes.
    QVERIFY(!old.checkExercises());
    QCOMPARE(old.competitor.given, 20550);
    // Without a rule book only order, gaps and duplicates: points stay.
    ACCompetitorSheet none(&db, registration(1, {man1}, {"1001a", "1999a"}, 5), nullptr, competition);
    // Kept at 42, since without a book there are no values to add up. 1999a is not reported
    // either, as nothing can tell that it is unknown.
    none.competitor.setGiven(42);
    QVERIFY(none.checkExercises());
    QVERIFY(none.checkMessages.isEmpty());
    QCOMPARE(none.competitor.given, 42);
}

void TestCompetitorSheet::athletesAndAgeCorrections()
{
    ACCompetitorData r = registration(1, {man1});
    // Leaves the club open, so the check has to take it from the athlete and announce the change.
    r.clubID = 0;
    ACCompetitorSheet sheet(&db, r, &sheetBook, competition);
    // The spies must exist before the check runs, because a QSignalSpy records only what is
    // emitted after its creation.
    QSignalSpy clubs(&sheet, &ACCompetitorSheet::clubChanged);
    QSignalSpy ageClasses(&sheet, &ACCompetitorSheet::ageClassChanged);
    QVERIFY(sheet.testAthletesAndAge());
    QCOMPARE(sheet.errorFlags, 0);
    // Bits 0 and 1, for the team check and the age check; both are marked as tested although
    // neither found a fault.
    QCOMPARE(sheet.testedFlags, 0x03);
    QVERIFY(sheet.checkMessages.isEmpty());
    QCOMPARE(sheet.competitor.clubID, clubA);
    QCOMPARE(clubs.size(), 1);
    QCOMPARE(clubs.first().first().toInt(), clubA);
    QCOMPARE(sheet.competitor.getAgeClass(), 5);
    QCOMPARE(ageClasses.size(), 1);
    const QVariant akArgument = ageClasses.first().first();
    // The argument has to be registered under the plain name AK, or the type lookup by name would
    // not match. The raw cast below depends on this comparison having passed.
    QCOMPARE(akArgument.userType(), QMetaType::type("AK"));
    QCOMPARE(*static_cast<const AK *>(akArgument.constData()), Ak5);
    QCOMPARE(sheet.team.getTeam().ak, 5);
    QCOMPARE(sheet.competitor.getGender(), 1);
    QVERIFY(!sheet.mixedTeam);

    // Nothing changes a second time: no signals.
    QVERIFY(sheet.testAthletesAndAge());
    QCOMPARE(clubs.size(), 1);
    QCOMPARE(ageClasses.size(), 1);

    // A mixed pair becomes male; women on a form of type 2 keep a male sheet.
    ACCompetitorSheet mixed(&db, registration(2, {man1, woman1}), &sheetBook, competition);
    mixed.competitor.setGender(2);
    // The result is not looked at, since this case is about the gender alone.
    mixed.testAthletesAndAge();
    QVERIFY(mixed.mixedTeam);
    QCOMPARE(mixed.competitor.getGender(), 1);
    ACCompetitorSheet women(&db, registration(2, {woman1, woman2}), &sheetBook, competition);
    women.competitor.setGender(1);
    QVERIFY(women.testAthletesAndAge());
    QCOMPARE(women.competitor.getGender(), 1);

    // An athlete too young for every class: bit 1 with the age findings.
    ACCompetitorSheet young(&db, registration(1, {child}), &sheetBook, competition);
    QSignalSpy youngClasses(&young, &ACCompetitorSheet::ageClassChanged);
    QVERIFY(!young.testAthletesAndAge());
    QCOMPARE(young.errorFlags, 0x02);
    QCOMPARE(young.checkMessages, QStringLiteral("01: Keine gemeinsame Altersklasse\n"));
    // Without a class that fits there is nothing to correct, so no change is announced.
    QCOMPARE(youngClasses.size(), 0);

    // A missing athlete and no name: bit 0 with the team's findings.
    ACCompetitorData broken = registration(1, {99999});
    // The name exists in the team and in the registration; both are cleared so that neither can
    // stand in for the other.
    broken.team.Name.clear();
    broken.WbName.clear();
    ACCompetitorSheet missing(&db, broken, &sheetBook, competition);
    QVERIFY(!missing.testAthletesAndAge());
    // Only bit 0 is tested, and below only the start of the messages, because an athlete who
    // cannot be found may lead to age findings as well.
    QVERIFY(missing.errorFlags & 0x01);
    QVERIFY2(missing.checkMessages.startsWith(QStringLiteral("00: Das Team MUSS einen Namen haben\n"
                                                             "00: Sportler Nummer 1 nicht in der Datenbank!\n")),
             qPrintable(missing.checkMessages));
}

void TestCompetitorSheet::startCommunity_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("start communities not allowed") << false;
    QTest::newRow("start communities allowed") << true;
}

void TestCompetitorSheet::startCommunity()
{
    QFETCH(bool, allowed);
    QuonProps::setStartgemeinschaft(4, allowed);
    // The fallback 7 is neither 0 nor 1, so the comparison fails if the setting was not stored
    // under this key.
    QCOMPARE(QuonProps::instance()->getInt(QStringLiteral("STARTGEMEINSCHAFT_4"), 7), allowed ? 1 : 0);
    ACCompetitorData r = registration(4, {man1, man2, man3, manB});
    r.clubID = clubA;
    ACCompetitorSheet sheet(&db, r, &sheetBook, competition);
    QSignalSpy clubs(&sheet, &ACCompetitorSheet::clubChanged);
    const bool passed = sheet.testAthletesAndAge();
    // Put back before the first comparison on the result: a failing QCOMPARE leaves the slot at
    // once and would pass the forbidden setting on.
    QuonProps::setStartgemeinschaft(4, true);
    QCOMPARE(passed, allowed);
    QCOMPARE(sheet.errorFlags & 0x01, allowed ? 0 : 0x01);
    QCOMPARE(sheet.checkMessages.contains(QStringLiteral("00: Startgemeinschaften sind nicht erlaubt\n")), !allowed);
    if (!allowed)
        QCOMPARE(sheet.checkMessages, QStringLiteral("00: Startgemeinschaften sind nicht erlaubt\n"));
    // The athletes come from two clubs, so the registration gets -1 in place of clubA. This
    // happens whether start communities are allowed or not; the setting decides only about the
    // error.
    QCOMPARE(sheet.competitor.clubID, -1);
    QCOMPARE(clubs.size(), 1);
    QCOMPARE(clubs.first().first().toInt(), -1);
}

void TestCompetitorSheet::onlyAthletes()
{
    // Athletes too young, exercises with a gap: only checks 0 and 1 run.
    ACCompetitorSheet sheet(&db, registration(1, {child}, {"", "1001a"}), &sheetBook, competition);
    QVERIFY(!sheet.checkSheet(true));
    // Bit 2 is missing although the list has an empty first place, so the exercise check was not
    // run.
    QCOMPARE(sheet.testedFlags, 0x03);
    QCOMPARE(sheet.errorFlags, 0x02);
    QCOMPARE(sheet.checkMessages, QStringLiteral("01: Keine gemeinsame Altersklasse\n"));

    ACCompetitorSheet fine(&db, registration(1, {man1}, {"", "1001a"}), &sheetBook, competition);
    QVERIFY(fine.checkSheet(true));
    // The same sheet checked in full now reports the gap, as bit 2 with the prefix 02.
    QVERIFY(!fine.checkSheet(false));
    QCOMPARE(fine.errorFlags, 0x04);
    QCOMPARE(fine.checkMessages, QStringLiteral("02: Übung 1 bis 1 nicht definiert\n"));
}

void TestCompetitorSheet::checkAndSave()
{
    // Other slots may have stored registrations already, so the count is compared with this one
    // and not with a fixed number.
    const int before = db.starterCount();
    ACCompetitorSheet failing(&db, registration(1, {man1}, {"", "1001a"}), &sheetBook, competition);
    QVERIFY(!failing.checkAndSave());
    QCOMPARE(db.starterCount(), before);

    ACCompetitorSheet sheet(&db, registration(1, {man1}, {"1001a", "1002a"}), &sheetBook, competition);
    QVERIFY(sheet.checkAndSave());
    QVERIFY(sheet.competitor.ID > 0);
    QCOMPARE(db.starterCount(), before + 1);
    ACCompetitorData stored;
    QVERIFY(db.getCompetitorById(stored, sheet.competitor.ID));
    // The row holds what the checks corrected and not what was passed in: registration() set no
    // points and age class 0, yet 380, class 5 and the club of man1 are stored.
    QCOMPARE(stored.given, 380);
    QCOMPARE(stored.getAgeClass(), 5);
    QCOMPARE(stored.getClubID(), clubA);

    // A listener that refuses: false, the stored row stays as it was.
    bool refuse = true;
    // The hook passes accept by reference, so the listener can veto a save. It reads refuse by
    // reference too, which lets the slot switch the veto off later without connecting again.
    connect(&db, &MeldeListeDB::competitorHook, this, [&refuse](ACCompetitorData &, bool &accept) {
        if (refuse)
            accept = false;
    });
    sheet.competitor.setFigure(2, QStringLiteral("1003a"));
    QVERIFY(!sheet.checkAndSave());
    QVERIFY(db.getCompetitorById(stored, sheet.competitor.ID));
    QCOMPARE(stored.given, 380);
    // A new registration asks the same hook as a changed one, so the veto also keeps a row from
    // being added.
    ACCompetitorSheet another(&db, registration(1, {man2}, {"1001a"}), &sheetBook, competition);
    QVERIFY(!another.checkAndSave());
    QCOMPARE(db.starterCount(), before + 1);
    refuse = false;
    // The registration already has an id, so this save updates its row. With 1003a the stored
    // points rise from 380 to 500.
    QVERIFY(sheet.checkAndSave());
    QVERIFY(db.getCompetitorById(stored, sheet.competitor.ID));
    QCOMPARE(stored.given, 500);
    // The listener refers to the local variable refuse, so it has to be disconnected before the
    // slot returns.
    disconnect(&db, &MeldeListeDB::competitorHook, this, nullptr);
}

void TestCompetitorSheet::withoutRuleBook()
{
    ACCompetitorSheet sheet(&db, registration(1, {man1}, {"1001a", "1104n"}), nullptr, competition);
    // All six bits are set beforehand, so the 0x07 expected below shows that checkSheet clears
    // them first.
    sheet.testedFlags = 0x3f;
    QVERIFY(!sheet.checkSheet(false)); // the age check needs the rule book
    // The three checks that could not run leave a message each, but they set neither an error bit
    // nor a tested bit.
    QCOMPARE(sheet.errorFlags, 0x02);
    QCOMPARE(sheet.testedFlags, 0x07);
    QVERIFY2(sheet.checkMessages.endsWith(QStringLiteral("03: Übergänge nicht getestet --- no Reglement-Database\n"
                                                         "04: Standdrehungen nicht getestet --- no Reglement-Database\n"
                                                         "05: Einzeln nicht getestet --- no Reglement-Database\n")),
             qPrintable(sheet.checkMessages));
    QVERIFY(sheet.checkMessages.contains(QStringLiteral("01: no Reglement-Database\n")));
}

void TestCompetitorSheet::unreadableRuleBookRows()
{
    // The old rule book: a follow-up rule without a valid code, and a single
    // exercise row whose number is no code.
    ACCompetitorSheet sheet(&db, registration(1, {man1}, run(1001, 10)), &oddBook, competition);
    // A broken rule in the book makes the check fail with a general message instead of being
    // skipped, even though the exercises themselves are valid.
    QVERIFY(!sheet.checkTransitions());
    QCOMPARE(sheet.checkMessages, QStringLiteral("03: Reglement-Database Fehler\n"));
    QCOMPARE(sheet.errorFlags, 0x08);
    QCOMPARE(sheet.testedFlags, 0x08);

    // 20 empty places are no single exercises.
    QVERIFY(sheet.checkSingleExercises());
    QVERIFY(sheet.checkMessages.isEmpty());
    QCOMPARE(sheet.testedFlags & 0x20, 0x20);
    // The valid codes of the list still count.
    sheet.setCompetitor(registration(1, {man1}, {"1104n", "1001a", "1104n", "1002a", "1104n"}));
    QVERIFY(!sheet.checkSingleExercises());
    QCOMPARE(sheet.checkMessages, QStringLiteral("05: mehr als die erlaubten 2 Einzel Übungen\n"));
    QCOMPARE(sheet.errorFlags, 0x20);
}

void TestCompetitorSheet::ruleBookChecks_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<int>("check");
    QTest::addColumn<QString>("messages");
    QTest::addColumn<int>("tested");
    // 1210a demands a certain exercise in the very next place, here 1301n. The rows below break
    // this with another exercise, the end of the list and an empty place.
    QTest::newRow("follow-up present") << QStringList{"1001a", "1210a", "1301n"} << 3 << QString() << 0x08;
    QTest::newRow("wrong follow-up") << QStringList{"1210a", "1001a"} << 3
                                     << QStringLiteral("03: Übung 1 '1210a' --- keine/falsche Folgeübung\n") << 0x08;
    QTest::newRow("follow-up missing at the end")
        << QStringList{"1001a", "1210a"} << 3 << QStringLiteral("03: Übung 2 '1210a' --- keine/falsche Folgeübung\n")
        << 0x08;
    QTest::newRow("follow-up after a gap") << QStringList{"1210a", "", "1301n"} << 3
                                           << QStringLiteral("03: Übung 1 '1210a' --- keine/falsche Folgeübung\n")
                                           << 0x08;
    QTest::newRow("one stand spin") << QStringList{"1181a", "1001a"} << 4 << QString() << 0x10;
    QTest::newRow("two stand spins") << QStringList{"1181a", "1001a", "1182a"} << 4
                                     << QStringLiteral("04: mehr als die erlaubten 1 Standdrehungen\n") << 0x10;
    QTest::newRow("one single exercise") << QStringList{"1104n", "1001a"} << 5 << QString() << 0x20;
    // The limit is 1 here and 2 in the odd book, so it is read from the book and not built into
    // the check.
    QTest::newRow("two single exercises") << QStringList{"1104n", "1105a"} << 5
                                          << QStringLiteral("05: mehr als die erlaubten 1 Einzel Übungen\n") << 0x20;
}

void TestCompetitorSheet::ruleBookChecks()
{
    QFETCH(QStringList, codes);
    QFETCH(int, check);
    QFETCH(QString, messages);
    QFETCH(int, tested);
    ACCompetitorSheet sheet(&db, registration(1, {man1}, codes, 5), &sheetBook, competition);
    sheet.checkMessages = QStringLiteral("old\n");
    bool result = false;
    // The number selects the check and is also its bit and its message prefix: check 4 writes
    // "04:" and sets 1 << 4, which is 0x10.
    switch (check) {
    case 3:
        result = sheet.checkTransitions();
        break;
    case 4:
        result = sheet.checkStandSpins();
        break;
    default:
        result = sheet.checkSingleExercises();
        break;
    }
    QCOMPARE(result, messages.isEmpty());
    QCOMPARE(sheet.checkMessages, messages);
    QCOMPARE(sheet.errorFlags, messages.isEmpty() ? 0 : 1 << check);
    QCOMPARE(sheet.testedFlags, tested);

    // A discipline without rules: nothing tested, nothing written.
    ACCompetitorSheet four(&db, registration(4, {man1, man2, man3, manB}, {"4101a"}, 5), &sheetBook, competition);
    // A discipline the book has no such rules for passes, but without a tested bit, so a caller
    // can tell "passed" from "not applicable".
    QVERIFY(four.checkTransitions() && four.checkStandSpins() && four.checkSingleExercises());
    QCOMPARE(four.testedFlags, 0);
    QVERIFY(four.checkMessages.isEmpty());
}

// ---------------------------------------------------------------------------
// Print texts

void TestCompetitorSheet::printTexts()
{
    ACCompetitorData r = registration(4, {man1, man2, man3, manB}, {"4101a"}, 5);
    r.setGender(1);
    r.startNumber = 7;
    r.team.Best = 8550;
    r.team.BestOrt = QStringLiteral("Beispielheim");
    r.team.BestDatum = QDate(2025, 5, 17);
    ACCompetitorSheet sheet(&db, r, &sheetBook, competition);
    CompetitorPrintTexts texts;
    QVERIFY(sheet.fillPrintHeader(texts));
    // Three of the four athletes belong to the same club, which is still named once; the
    // federations follow in the same order.
    QCOMPARE(texts.club, QStringLiteral("RV Musterstadt / RSV Beispielheim"));
    QCOMPARE(texts.federation, QStringLiteral("BY / BW"));
    // Hundredths become a text with a decimal comma and two places: 8550 is printed as "85,50".
    QCOMPARE(texts.bestScore, QStringLiteral("85,50"));
    QCOMPARE(texts.bestScorePlace, QStringLiteral("Beispielheim"));
    QCOMPARE(texts.bestScoreDate, QStringLiteral("17.05.2025"));
    // Put together from the discipline, the age class 5 and the gender 1 set above.
    QCOMPARE(texts.category, QStringLiteral("4er Kunstradfahren Elite Männer"));
    QCOMPARE(texts.declaredPoints, QStringLiteral("3,00"));
    QCOMPARE(texts.sheetName, QStringLiteral("Testbogen"));
    QCOMPARE(texts.startNumber, QStringLiteral("7"));
    QCOMPARE(texts.competition.Name, competition.Name);
    QCOMPARE(texts.competition.Datum, competitionDay);

    // The demo exercise list.
    sheet.setCompetitor(registration(1, {man1}, {"1001a", "1104n", "1181a", "1301n"}));
    QVERIFY(sheet.fillPrintHeader(texts));
    // A fixed value for this list of codes, so a change in how the checksum is formed shows up
    // here.
    QCOMPARE(texts.checksum, QStringLiteral("A119DB8D"));
    QCOMPARE(texts.club, QStringLiteral("RV Musterstadt"));
}

void TestCompetitorSheet::printTextsEmptyValues()
{
    ACCompetitorData r = registration(1, {man1});
    r.startNumber = 0;
    r.team.Best = 0;
    r.team.BestOrt = QStringLiteral("Irgendwo");
    // 1 January 1970 is treated as "no date" and printed as an empty text.
    r.team.BestDatum = QDate(1970, 1, 1);
    r.setGiven(8500);
    ACCompetitorSheet sheet(&db, r, nullptr, Competition());
    CompetitorPrintTexts texts;
    // Old contents, so the empty texts below prove that the fields are overwritten and not just
    // left alone.
    texts.bestScore = texts.bestScoreDate = texts.startNumber = QStringLiteral("alt");
    QVERIFY(sheet.fillPrintHeader(texts));
    QVERIFY(texts.bestScore.isEmpty());
    QVERIFY(texts.bestScoreDate.isEmpty());
    QVERIFY(texts.startNumber.isEmpty());
    QCOMPARE(texts.checksum, QStringLiteral("00000000"));
    // There are no codes, so the stored 8500 is printed even without a rule book.
    QCOMPARE(texts.declaredPoints, QStringLiteral("85,00"));
    QVERIFY(!texts.competition.Datum.isValid());
    QVERIFY(texts.competition.Name.isEmpty());

    sheet.competitor.team.BestDatum = QDate();
    // A negative start number is printed as empty, just like 0.
    sheet.competitor.startNumber = -3;
    QVERIFY(sheet.fillPrintHeader(texts));
    QVERIFY(texts.bestScoreDate.isEmpty());
    QVERIFY(texts.startNumber.isEmpty());
    // One day later is an ordinary date again, so the exception covers exactly one day.
    sheet.competitor.team.BestDatum = QDate(1970, 1, 2);
    QVERIFY(sheet.fillPrintHeader(texts));
    QCOMPARE(texts.bestScoreDate, QStringLiteral("02.01.1970"));
}

// The class with Q_OBJECT is defined in this source file and not in a header, so its moc output
// has to be included below.
TAVIX_TEST_MAIN(TestCompetitorSheet)
#include "tst_competitorsheet.moc"
