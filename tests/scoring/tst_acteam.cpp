/*
 * Checks how a team derives names, clubs, nations, languages, validation texts and age classes
 * from its athletes. initTestCase() builds a registration database in a temporary working folder
 * and fills it with clubs and athletes whose ids the tests share. The tests then wrap records from
 * teamOf() in an ACTeam, together with that database and a fixture rule book, and compare what it
 * reports. Some tests add further athletes or a stored team to the same database. Name format,
 * working folder and the database of QuonProps are process-wide, so they are put back after use.
 */
#include "accompetitordata.h"
#include "acteam.h"
#include "club.h"
#include "federations.h"
#include "languageregistry.h"
#include "logcapture.h"
#include "addressdb.h"
#include "nations.h"
#include "quonprops.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const QString oddRuleBook = QStringLiteral(TAVIX_FIXTURE_DIR "/odd_rulebook.ldb");
// A fixed day keeps the expected ages independent of the clock. Birth years are derived from its
// year.
const QDate competitionDay(2026, 6, 1);

// Encodes a small picture of one colour. PNG is lossless, so a test can read back a single pixel
// and tell exactly which picture was delivered.
QByteArray png(const QColor &color)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// The team of a starter over a real registration database and rule book.
class TestACTeam : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() first and cleanupTestCase() last, the tests between them in the
    // order declared here. A slot ending in _data supplies the rows for the test of the same name.
    void initTestCase();
    void cleanupTestCase();

    void missingAthletes();
    void commonGender_data();
    void commonGender();
    void clubsNationsAndFederations();
    void pairNames();
    void teamNameNumber_data();
    void teamNameNumber();
    void textsAndPictures();
    void preferredLanguage();
    void registrationReconciled();
    void checkTeamTexts();
    void ageClasses_data();
    void ageClasses();
    void ageClassOfRecordKept();
    void substitutes();
    void ageClassesWithoutRuleBook();

private:
    int club(const QString &name, const QString &federation, const QByteArray &logo = QByteArray());
    int athlete(const QString &first, const QString &last, int clubId, int gender, const QDate &born,
                const QString &nation = QStringLiteral("GER"), const QString &language = QString());
    ACTeamData teamOf(int disci, const QList<int> &ids, const QString &name = QStringLiteral("Team"),
                      const QList<int> &substitutes = QList<int>());
    // Uses the year alone: age 14 gives 2026 - 14 = 2012.
    int bornAged(int age) { return competitionDay.year() - age; }
    // Inserts another athlete of club A on every call, so four calls with 14 make a team of four
    // entries rather than one athlete repeated. The surname carries the age, which is why the
    // expected texts contain names such as "A Alter71".
    int aged(int age, int gender = 1) { return athlete("A", QStringLiteral("Alter%1").arg(age), clubA, gender, QDate(bornAged(age), 5, 5)); }

    ScriptedPrompter *prompter = nullptr;
    QTemporaryDir work;
    QString previousDir;
    AddressDB db; // with the teams table of a registration database
    ReglementDB ruleBook;
    // The ids stay 0 until initTestCase() has inserted the rows, so tests must not use them
    // earlier, for example in a member initialiser.
    int clubA = 0, clubB = 0, clubDigits = 0;
    int anna = 0, lena = 0, zeller = 0, abt = 0, hans = 0, fritz = 0;
    int swiss = 0, french = 0, austrian = 0, noGender = 0, francophone = 0;
};

int TestACTeam::club(const QString &name, const QString &federation, const QByteArray &logo)
{
    Club c;
    c.setName(name);
    c.Verband = federation;
    // Without a logo the club's picture is left untouched. Club B is created this way, club A with
    // a red logo.
    if (!logo.isEmpty())
        c.logo.setData(logo);
    return db.insertVerein(c);
}

// Inserts an athlete and returns the new id. For gender the tests use 1 for male, 2 for female and
// 0 for unknown. An empty language leaves the nation as the hint for the preferred language.
int TestACTeam::athlete(const QString &first, const QString &last, int clubId, int gender, const QDate &born,
                        const QString &nation, const QString &language)
{
    Athlete a;
    a.setVorname(first);
    a.setNachname(last);
    a.verein = clubId;
    a.gender = gender;
    a.birthDate = born;
    a.setNation(nation);
    a.setLanguage(language);
    a.attributes = Athlete::Sportler;
    return db.insertAthlete(a);
}

// Builds a record in memory without storing it. The age class 0 means none is chosen yet, so
// ACTeam has to work one out; tests that need a chosen class set ak themselves.
ACTeamData TestACTeam::teamOf(int disci, const QList<int> &ids, const QString &name, const QList<int> &substitutes)
{
    ACTeamData team;
    team.Diszi = disci;
    team.ak = 0;
    team.setName(name);
    team.athletes = ids;
    team.substitutes = substitutes;
    return team;
}

void TestACTeam::initTestCase()
{
    prompter = new ScriptedPrompter;
    // Language folders of the working folder, read by the process registry on first use.
    QVERIFY(work.isValid());
    previousDir = QDir::currentPath();
    for (const char *folder : {"DE", "FR", "GB"}) {
        QVERIFY(QDir(work.path()).mkpath(QLatin1String(folder)));
        QFile name(work.filePath(QStringLiteral("%1/lang.txt").arg(QLatin1String(folder))));
        QVERIFY(name.open(QIODevice::WriteOnly));
        // The folder is wrapped in a QByteArray because comparing two char pointers would compare
        // addresses, not text. The names written here are what preferredLanguage() expects back.
        name.write(QByteArray(folder) == "DE" ? "Deutsch\n" : QByteArray(folder) == "FR" ? "Français\n" : "English\n");
    }
    // DE and FR get a rule book while GB has just its lang.txt, so the list requested with true is
    // expected to hold two of the three languages. The working folder must be switched before that
    // request, since the folders are looked up there.
    QVERIFY(QFile::copy(oddRuleBook, work.filePath(QStringLiteral("DE/Reglement.ldb"))));
    QVERIFY(QFile::copy(oddRuleBook, work.filePath(QStringLiteral("FR/Reglement.ldb"))));
    QVERIFY(QDir::setCurrent(work.path()));
    QCOMPARE(languageList(true).size(), 2);

    QVERIFY(db.open(work.filePath(QStringLiteral("Melde.ldb")), false));
    // The teams table is added to the address database here; registrationReconciled() needs it to
    // store and load a team.
    QVERIFY(ACTeamData::createTable(&db));
    QVERIFY(ruleBook.open(oddRuleBook, true));
    Nations nations;
    QVERIFY(nations.ensureTable(&db));
    Federations federations;
    QVERIFY(federations.ensureTable(&db));
    // BY is the one federation given a picture here, in blue, so that it cannot be confused with
    // club A's red logo.
    Federations by;
    by.setName(QStringLiteral("BY"));
    by.setLongName(QStringLiteral("Bayern"));
    by.icon = png(Qt::blue);
    QVERIFY(db.insertNameIcon(by) > 0);

    clubA = club(QStringLiteral("RV Musterstadt"), QStringLiteral("BY"), png(Qt::red));
    clubB = club(QStringLiteral("RSV Beispielheim"), QStringLiteral("BW"));
    // The digits inside this club name check that a year is not carried into a joint team name.
    clubDigits = club(QStringLiteral("RV 1896 Musterstadt"), QStringLiteral("BY"));
    QVERIFY(clubA > 0 && clubB > 0 && clubDigits > 0);
    // Anna and Lena share surname and club for the sister names. Zoe Zeller and Alma Abt are
    // listed against the alphabet to show sorting. Several others differ from the rest in nation,
    // gender or language alone.
    anna = athlete("Anna", "Meier", clubA, 2, QDate(2010, 3, 1));
    lena = athlete("Lena", "Meier", clubA, 2, QDate(2011, 4, 2));
    zeller = athlete("Zoe", "Zeller", clubA, 2, QDate(2010, 1, 1));
    abt = athlete("Alma", "Abt", clubB, 2, QDate(2010, 1, 1));
    hans = athlete("Hans", "Huber", clubB, 1, QDate(2000, 1, 1), QStringLiteral("AUT"));
    fritz = athlete("Fritz", "Frei", clubDigits, 1, QDate(2000, 1, 1));
    swiss = athlete("Sepp", "Schweizer", clubA, 1, QDate(2000, 1, 1), QStringLiteral("SUI"));
    french = athlete("Jean", "Dupont", clubA, 1, QDate(2000, 1, 1), QStringLiteral("FRA"));
    austrian = athlete("Alois", "Ober", clubA, 1, QDate(2000, 1, 1), QStringLiteral("AUT"));
    noGender = athlete("Kim", "Neutral", clubA, 0, QDate(2000, 1, 1));
    francophone = athlete("Luc", "Meyer", clubA, 1, QDate(2000, 1, 1), QStringLiteral("SUI"), QStringLiteral("Français"));
    QVERIFY(anna > 0 && francophone > 0);
}

void TestACTeam::cleanupTestCase()
{
    // The database file lies in the temporary folder, which is removed when the work member is
    // destroyed. Closing the file and leaving the folder first lets that removal succeed on
    // systems that lock open files and current folders.
    db.close();
    QDir::setCurrent(previousDir);
    delete prompter;
}

void TestACTeam::missingAthletes()
{
    // 0 stands for an empty place and 99999 for an athlete who is not in the database. The raw id
    // list keeps both, while the loaded list holds Anna alone.
    ACTeam team(&db, &ruleBook, teamOf(4, {anna, 0, 99999}));
    QCOMPARE(team.getAthleteIds(ACTeam::Regular), QList<int>({anna, 0, 99999}));
    QuonDBList<ExpandedAthlete> athletes;
    team.getAthletes(athletes, ACTeam::Regular, true);
    QCOMPARE(athletes.size(), 1);
    QCOMPARE(athletes.first().id, anna);
    QCOMPARE(athletes.first().nachname, QStringLiteral("MEIER"));
    QCOMPARE(athletes.first().vereinName, QStringLiteral("RV Musterstadt"));
    team.checkTeam(ACTeam::Regular);
    // The 3 is the place in the team, not the id. The empty second place is not reported, hence a
    // single message below.
    QVERIFY(team.getValidationText().endsWith(QStringLiteral("Sportler Nummer 3 nicht in der Datenbank!\n")));
    QCOMPARE(team.getValidationText().count(QStringLiteral("nicht in der Datenbank")), 1);
    QCOMPARE(team.getAthleteList(ACTeam::Regular).size(), 1);
    QCOMPARE(team.getAthleteIds(ACTeam::Substitutes), QList<int>());
    // A selection number that matches no group yields an empty list.
    QCOMPARE(team.getAthleteIds(7), QList<int>());
}

void TestACTeam::commonGender_data()
{
    QTest::addColumn<QString>("members");
    QTest::addColumn<int>("gender");
    // Order matters: an unknown athlete ahead of a male gives 1, but one after a male gives 3, the
    // same value as a mixed team.
    QTest::newRow("unknown, male") << "0m" << 1;
    QTest::newRow("male, unknown") << "m0" << 3;
    QTest::newRow("female, female") << "ww" << 2;
    QTest::newRow("male, female") << "mw" << 3;
    QTest::newRow("none") << "" << 0;
}

void TestACTeam::commonGender()
{
    QFETCH(QString, members);
    QList<int> ids;
    int female = anna;
    // The counter starts at Anna's id, so the first "w" picks Anna and the increment makes the
    // next one pick Lena. "ww" therefore becomes two different athletes.
    for (QChar c : members)
        ids << (c == QLatin1Char('m') ? hans : c == QLatin1Char('w') ? female++ == anna ? anna : lena : noGender);
    ACTeam team(&db, &ruleBook, teamOf(2, ids));
    QTEST(team.getGeschlecht(ACTeam::Regular), "gender");
}

void TestACTeam::clubsNationsAndFederations()
{
    ACTeam team(&db, &ruleBook, teamOf(4, {anna, hans, lena, fritz}, QStringLiteral("RV Musterstadt 2")));
    // Repeated values are dropped and the order of first appearance is kept: Anna and Lena
    // contribute club A once, and BY appears once although two clubs belong to it.
    QCOMPARE(team.getVereinIds(ACTeam::Regular), QList<int>({clubA, clubB, clubDigits}));
    QVERIFY(team.isStartgemeinschaft());
    QCOMPARE(team.getClubNames(ACTeam::All),
             QStringList({"RV Musterstadt", "RSV Beispielheim", "RV 1896 Musterstadt"}));
    QCOMPARE(team.getFederations(ACTeam::All), QStringList({"BY", "BW"}));
    QCOMPARE(team.getNations(ACTeam::All), QStringList({"GER", "AUT"}));
    // The year is taken out of "RV 1896 Musterstadt", which leaves two spaces behind. The final 2
    // comes from the team's own name, not from a club.
    QCOMPARE(team.getName(false), QStringLiteral("SG: RV Musterstadt / RSV Beispielheim / RV  Musterstadt 2"));
    QCOMPARE(team.getAges(ACTeam::Regular, competitionDay), QList<int>({16, 26, 15, 26}));

    // With one club the club's name replaces "Team", and the numeral IV is carried over from the
    // team's name.
    ACTeam oneClub(&db, &ruleBook, teamOf(4, {anna, lena, zeller, swiss}, QStringLiteral("Team IV")));
    QVERIFY(!oneClub.isStartgemeinschaft());
    bool hasNumber = false;
    QCOMPARE(oneClub.getName(false, &hasNumber), QStringLiteral("RV Musterstadt IV"));
    QVERIFY(hasNumber);
}

void TestACTeam::pairNames()
{
    ACTeam sisters(&db, &ruleBook, teamOf(2, {anna, lena}));
    // With true, a shared surname is written once after both first names; with false, the surnames
    // are simply joined.
    QCOMPARE(sisters.getName(true), QStringLiteral("Anna + Lena Meier"));
    QCOMPARE(sisters.getName(false), QStringLiteral("Meier / Meier"));
    // The name format is a global setting, so the database is attached before it is changed.
    // Format and database are reset afterwards, because later tests expect names in the form "Anna
    // Meier".
    QuonProps::instance()->setDB(&db);
    QuonProps::setNameFormat(1);
    QCOMPARE(sisters.getName(true), QStringLiteral("Meier, Anna + Lena"));
    QCOMPARE(sisters.getAthleteNames(ACTeam::Regular), QStringList({"Meier, Anna", "Meier, Lena"}));
    QuonProps::setNameFormat(0);
    QuonProps::instance()->setDB(nullptr);

    ACTeam pair(&db, &ruleBook, teamOf(2, {zeller, abt}));
    // The surnames come out in alphabetical order although Zeller is entered first.
    QCOMPARE(pair.getName(true), QStringLiteral("Abt / Zeller"));
    // A discipline for two with one athlete gives no name at all rather than half of one.
    ACTeam incomplete(&db, &ruleBook, teamOf(2, {zeller}));
    QCOMPARE(incomplete.getName(true), QString());
    ACTeam single(&db, &ruleBook, teamOf(1, {hans}));
    QCOMPARE(single.getName(true), QStringLiteral("Hans Huber"));
    ACTeam nobody(&db, &ruleBook, teamOf(1, {}));
    QCOMPARE(nobody.getName(true), QString());

    ACTeam withSubstitute(&db, &ruleBook, teamOf(4, {anna, lena, zeller, abt}, QStringLiteral("T"), {hans}));
    // Substitutes follow the regular athletes and are marked by parentheses.
    QCOMPARE(withSubstitute.getAthleteNames(ACTeam::All),
             QStringList({"Anna Meier", "Lena Meier", "Zoe Zeller", "Alma Abt", "( Hans Huber )"}));
}

void TestACTeam::teamNameNumber_data()
{
    QTest::addColumn<QString>("name");
    // The suffix includes its leading space, because the test appends it directly to the club
    // name. An empty suffix means that no team number is expected.
    QTest::addColumn<QString>("suffix");
    QTest::newRow("arabic") << "RV Musterstadt 2" << " 2";
    // Some rows show limits of the recognition: a year earlier in the name suppresses the II, III
    // is not accepted while IV is, and 2b does not count as a number.
    QTest::newRow("year first") << "RSV 1896 Musterstadt II" << "";
    QTest::newRow("three numerals") << "Team III" << "";
    QTest::newRow("roman") << "Team IV" << " IV";
    QTest::newRow("capital V in a word") << "RV Vorwärts 1" << " 1";
    QTest::newRow("lower case") << "Team ii" << " ii";
    QTest::newRow("number inside") << "Team 2b" << "";
    QTest::newRow("none") << "Musterstadt" << "";
}

void TestACTeam::teamNameNumber()
{
    QFETCH(QString, name);
    QFETCH(QString, suffix);
    // All six athletes belong to club A, so the result is that club's name plus the suffix and not
    // a joint team name.
    ACTeam team(&db, &ruleBook, teamOf(6, {anna, lena, zeller, swiss, french, austrian}, name));
    // Starting from true proves that getName() also writes false when there is no number. The log
    // capture must exist before that call to see its message.
    bool hasNumber = true;
    LogCapture log;
    QCOMPARE(team.getName(false, &hasNumber), QStringLiteral("RV Musterstadt") + suffix);
    QCOMPARE(hasNumber, !suffix.isEmpty());
    QCOMPARE(log.contains(QStringLiteral("hasNumber set to 1")), !suffix.isEmpty());
}

void TestACTeam::textsAndPictures()
{
    ACTeam german(&db, &ruleBook, teamOf(2, {anna, lena}, QStringLiteral("Schwestern")));
    QCOMPARE(german.getText(1), QStringLiteral("GER"));
    // The long name is read from the nations table instead of being spelled out, and the check
    // below keeps two empty strings from passing as equal.
    const QString longName = Nations::byCode(&db, QStringLiteral("GER")).longName;
    QVERIFY(!longName.isEmpty());
    QCOMPARE(german.getText(2), longName);
    QCOMPARE(german.getText(3), QStringLiteral("RV Musterstadt"));
    QCOMPARE(german.getText(4), QStringLiteral("BY"));
    QCOMPARE(german.getText(0), QStringLiteral("Schwestern"));
    // Picture numbers differ from text numbers: picture 1 is the club's logo and 2 the
    // federation's icon, whereas texts 3 and 4 give club and federation.
    QCOMPARE(german.getImage(1).pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(german.getImage(2).pixelColor(0, 0), QColor(Qt::blue));
    QVERIFY(german.getImage(4).isNull());
    QCOMPARE(german.getDisziplinName(), QStringLiteral("2er Kunst")); // built-in name: no table

    ACTeam mixed(&db, &ruleBook, teamOf(2, {anna, swiss}));
    // With two nations the text falls back from the long name to the joined codes, and there is no
    // common picture.
    QCOMPARE(mixed.getText(2), QStringLiteral("GER / SUI"));
    QVERIFY(mixed.getImage(3).isNull());
    // Club A has a logo and BY an icon, yet neither is shown once the athletes belong to different
    // clubs and federations.
    ACTeam twoClubs(&db, &ruleBook, teamOf(2, {anna, hans}));
    QVERIFY(twoClubs.getImage(1).isNull());
    QCOMPARE(twoClubs.getText(4), QStringLiteral("BY / BW"));
    QVERIFY(twoClubs.getImage(2).isNull());

    // Without a rule book even the built-in discipline name is not offered.
    ACTeam noBook(&db, nullptr, teamOf(2, {anna, lena}));
    QCOMPARE(noBook.getDisziplinName(), QString());
}

void TestACTeam::preferredLanguage()
{
    // Hans is Austrian and Anna German, and both nations lead to DE, so differing nations alone do
    // not prevent a common language.
    ACTeam germanSpeaking(&db, &ruleBook, teamOf(2, {hans, anna}));
    QCOMPARE(germanSpeaking.getPreferredLanguage(ACTeam::Regular).code, QStringLiteral("DE"));
    QCOMPARE(germanSpeaking.getPreferredLanguage(ACTeam::Regular).name, QStringLiteral("Deutsch"));

    LogCapture log;
    // German and French athletes have no common language: the result is empty and exactly one
    // message is logged.
    ACTeam mixed(&db, &ruleBook, teamOf(2, {anna, french}));
    const LanguageInfo none = mixed.getPreferredLanguage(ACTeam::Regular);
    QVERIFY(none.code.isEmpty() && none.name.isEmpty());
    QCOMPARE(log.matching(QStringLiteral("preferredLanguage differ")).size(), 1);

    // A language text names the language by its display name, before the nation.
    ACTeam swissFrench(&db, &ruleBook, teamOf(1, {francophone}));
    // Luc is Swiss, but his language text equals the name written to FR/lang.txt, so FR is
    // expected.
    QCOMPARE(swissFrench.getPreferredLanguage(ACTeam::Regular).code, QStringLiteral("FR"));
    ACTeam nobody(&db, &ruleBook, teamOf(1, {}));
    QVERIFY(nobody.getPreferredLanguage(ACTeam::Regular).code.isEmpty());
}

void TestACTeam::registrationReconciled()
{
    // The stored team has Abt as fourth athlete and Hans as substitute. The registration is copied
    // after the insert so that it carries the stored id; it then swaps Abt for the Swiss athlete
    // and drops the name and the substitutes.
    ACTeamData stored = teamOf(4, {anna, lena, zeller, abt}, QStringLiteral("Gespeichert"), {hans});
    stored.ak = 3;
    QVERIFY(stored.insert(&db) > 0);

    ACCompetitorData registration;
    registration.WbName = QStringLiteral("Wertungsbogen");
    registration.team = stored;
    registration.team.athletes = {anna, lena, zeller, swiss};
    registration.team.substitutes.clear();
    registration.team.Name.clear();
    LogCapture log;
    ACTeam team(&db, &ruleBook, registration);
    // The missing name comes from the stored team, but the regular athletes come from the
    // registration. Abt, displaced by the swap, becomes a substitute ahead of the stored Hans.
    QCOMPARE(team.getTeam().Name, QStringLiteral("Gespeichert"));
    QCOMPARE(team.getAthleteIds(ACTeam::Regular), QList<int>({anna, lena, zeller, swiss}));
    QCOMPARE(team.getAthleteIds(ACTeam::Substitutes), QList<int>({abt, hans}));
    QCOMPARE(log.matching(QStringLiteral("not in team")).size(), 1);
    QCOMPARE(log.matching(QStringLiteral("Athletes differ team=%1 substitutes").arg(stored.ID)).size(), 1);

    // This team was not stored and has no name, so the name on the sheet is used instead.
    ACCompetitorData single;
    single.WbName = QStringLiteral("Einzel Meier");
    single.team = teamOf(1, {anna}, QString());
    ACTeam fromSheet(&db, &ruleBook, single);
    QCOMPARE(fromSheet.getTeam().Name, QStringLiteral("Einzel Meier"));

    ACTeam loaded(&db, &ruleBook, stored.ID);
    QCOMPARE(loaded.getTeam().Name, QStringLiteral("Gespeichert"));
    QCOMPARE(loaded.getAthleteIds(ACTeam::All), QList<int>({anna, lena, zeller, abt, hans}));
    // Id 0 gives an empty team instead of an error.
    ACTeam unknown(&db, &ruleBook, 0);
    QVERIFY(unknown.getTeam().athletes.isEmpty());
    ACTeam kept(&db, &ruleBook, teamOf(1, {anna}, QStringLiteral("Behalten")));
    kept.loadTeam(99999); // an unknown id leaves the record as it was
    QCOMPARE(kept.getTeam().Name, QStringLiteral("Behalten"));
}

void TestACTeam::checkTeamTexts()
{
    // Anna is entered three times and reported twice, as the first entry is not a duplicate. The
    // empty name adds the last line.
    ACTeam twice(&db, &ruleBook, teamOf(4, {anna, lena, anna, anna}, QString()));
    twice.checkTeam(ACTeam::Regular);
    QCOMPARE(twice.getValidationText(),
             QStringLiteral("Stammsportler sind fehlerhaft\nAnna Meier   --- mehrfach enthalten\n"
                            "Anna Meier   --- mehrfach enthalten\nDas Team MUSS einen Namen haben\n"));
    // A new check replaces the earlier text. The missing name is reported whichever group is
    // checked.
    twice.checkTeam(ACTeam::Substitutes); // flag 1 is not a substitutes' fault
    QCOMPARE(twice.getValidationText(), QStringLiteral("Das Team MUSS einen Namen haben\n"));

    // Anna is a regular athlete and a substitute at once; the duplicate is charged to the
    // substitutes. Discipline 0 adds the second message.
    ACTeam badSubstitutes(&db, &ruleBook, teamOf(0, {anna}, QStringLiteral("X"), {anna}));
    badSubstitutes.checkTeam(ACTeam::All);
    QCOMPARE(badSubstitutes.getValidationText(),
             QStringLiteral("Ersatzsportler sind fehlerhaft\nAnna Meier   --- mehrfach enthalten\n"
                            "Keine/ungültige Disziplin\n"));
    QCOMPARE(badSubstitutes.getAllTexts(), badSubstitutes.getValidationText() + badSubstitutes.getAgeClassText());
}

void TestACTeam::ageClasses_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<QList<int>>("ages");
    QTest::addColumn<QList<int>>("classes");
    QTest::addColumn<QString>("text");

    QTest::newRow("single aged 12") << 1 << QList<int>{12} << QList<int>{2} << "";
    // Three aged 14 and one aged 16 still fit class 3, while the next row with two aged 16 exceeds
    // the quota and leaves no class.
    QTest::newRow("quota admits one") << 4 << QList<int>{14, 14, 14, 16} << QList<int>{3} << "";
    QTest::newRow("quota exhausted") << 4 << QList<int>{14, 14, 16, 16} << QList<int>{}
                                     << "Keine gemeinsame Altersklasse\n";
    // At 14 the athlete is within the range of class 3 and is admitted to class 5 by a quota, so
    // both are listed.
    QTest::newRow("own range and a quota") << 1 << QList<int>{14} << QList<int>{3, 5} << "";
    // With nobody to exclude a class, every class of the discipline that the row lists remains.
    QTest::newRow("no athletes") << 4 << QList<int>{} << QList<int>{1, 2, 3} << "";
    QTest::newRow("too old") << 1 << QList<int>{71} << QList<int>{}
                             << "A Alter71   --- kein/falscher Jahrgang (Alter=71)\nKeine gemeinsame Altersklasse\n";
}

void TestACTeam::ageClasses()
{
    QFETCH(int, disci);
    QFETCH(QList<int>, ages);
    QFETCH(QList<int>, classes);
    QList<int> ids;
    for (int age : qAsConst(ages))
        ids << aged(age);
    ACTeam team(&db, &ruleBook, teamOf(disci, ids));
    QList<AltersklasseRow> rows;
    // The text compared below takes no day or group of its own, so it is read after this call,
    // which determines the classes.
    team.getAgeClassCombinations(rows, competitionDay, ACTeam::Regular);
    QList<int> found;
    for (const AltersklasseRow &row : qAsConst(rows))
        found << row.ak;
    QCOMPARE(found, classes);
    QTEST(team.getAgeClassText(), "text");
    // Without a recorded class the first possible one is chosen, or 0 when there is none.
    QCOMPARE(team.getAgeClass(competitionDay, ACTeam::Regular), classes.isEmpty() ? 0 : classes.first());
    // A team without athletes fails its own check.
    QCOMPARE(team.isValid(competitionDay, ACTeam::Regular), !classes.isEmpty() && !ages.isEmpty());
}

void TestACTeam::ageClassOfRecordKept()
{
    // Born on 31 December: by year difference one year older than by the calendar.
    const int girl = athlete("Eva", "Silvester", clubA, 2, QDate(competitionDay.year() - 14, 12, 31));
    ACTeamData data = teamOf(1, {girl});
    ACTeam team(&db, &ruleBook, data);
    // On 1 January 2026 a girl born on 31 December 2012 is 13 by the calendar, but 2026 - 2012 =
    // 14 is expected.
    QCOMPARE(team.getAges(ACTeam::Regular, QDate(competitionDay.year(), 1, 1)), QList<int>({14}));
    QCOMPARE(team.getAgeClass(QDate(competitionDay.year(), 1, 1), ACTeam::Regular), 3);
    // Class 3 is the first that fits, but a class recorded in the team takes precedence, so 5 is
    // expected. The gender recorded with it selects the name "Jugend w".
    data.ak = 5;
    data.m_w = 2;
    team.setTeam(data);
    QCOMPARE(team.getAgeClass(competitionDay, ACTeam::Regular), 5);
    QCOMPARE(team.getAgeClassName(competitionDay, ACTeam::Regular), QStringLiteral("Jugend w"));
    QList<QuonDBString> entries;
    team.getAgeClassEntries(entries, competitionDay, ACTeam::Regular);
    QCOMPARE(entries, QList<QuonDBString>({QuonDBString(QStringLiteral("Schülerinnen U15"), 3),
                                           QuonDBString(QStringLiteral("Jugend w"), 5)}));
    QList<AltersklasseRow> rows;
    team.getAgeClassCombinations(rows, competitionDay, ACTeam::Regular);
    QVERIFY(!team.hasOlderAthlete(rows.at(0), competitionDay, ACTeam::Regular));
    // Lowering the upper limit of the copied row to 13 puts the girl, aged 14, above it; the
    // unchanged row still covers her.
    AltersklasseRow younger = rows.at(0);
    younger.maxAge = 13;
    QVERIFY(team.hasOlderAthlete(younger, competitionDay, ACTeam::Regular));

    // A record without a name is never valid, whatever its age classes.
    data.Name.clear();
    team.setTeam(data);
    QVERIFY(!team.isValid(competitionDay, ACTeam::Regular));
    // The missing name makes the team invalid but does not affect the classes: both 3 and 5
    // remain.
    team.getAgeClassCombinations(rows, competitionDay, ACTeam::Regular);
    QCOMPARE(rows.size(), 2);
}

void TestACTeam::substitutes()
{
    const QList<int> four{aged(14), aged(14), aged(14), aged(14)};
    const int old = aged(30);
    ACTeam team(&db, &ruleBook, teamOf(4, four, QStringLiteral("T"), {old}));
    QList<AltersklasseRow> rows;
    // The regular athletes alone fit class 3, so the row stays. The substitute aged 30 is reported
    // in the text without removing that class.
    team.getAgeClassCombinations(rows, competitionDay, ACTeam::Regular);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows.first().ak, 3);
    QCOMPARE(team.getAgeClassText(), QStringLiteral("Ersatz: A Alter30   --- Keine gemeinsame Altersklasse\n"
                                                    "nicht alle Kombinationen/Altersklassen mit Ersatzsportler möglich\n"));
    // Counting the substitute as a member leaves no class, and the class name is empty as well.
    team.getAgeClassCombinations(rows, competitionDay, ACTeam::All);
    QVERIFY(rows.isEmpty());
    QCOMPARE(team.getAgeClassName(competitionDay, ACTeam::All), QString());
    QCOMPARE(team.getAgeClassName(competitionDay, ACTeam::Regular), QStringLiteral("Schüler U15"));

    // A substitute admitted by the quota the regular athletes left fits.
    ACTeam quota(&db, &ruleBook, teamOf(4, four, QStringLiteral("T"), {aged(16)}));
    quota.getAgeClassCombinations(rows, competitionDay, ACTeam::All);
    QCOMPARE(rows.size(), 1);
    QCOMPARE(quota.getAgeClassText(), QString());
}

void TestACTeam::ageClassesWithoutRuleBook()
{
    // The athlete herself is fine; the null rule book alone causes the message, age class 0 and
    // the invalid result.
    ACTeam team(&db, nullptr, teamOf(1, {anna}));
    QList<AltersklasseRow> rows;
    team.getAgeClassCombinations(rows, competitionDay, ACTeam::Regular);
    QVERIFY(rows.isEmpty());
    QCOMPARE(team.getAgeClassText(), QStringLiteral("no Reglement-Database\n"));
    QCOMPARE(team.getAgeClass(competitionDay, ACTeam::Regular), 0);
    QVERIFY(!team.isValid(competitionDay, ACTeam::Regular));
}

TAVIX_TEST_MAIN(TestACTeam)
#include "tst_acteam.moc"
