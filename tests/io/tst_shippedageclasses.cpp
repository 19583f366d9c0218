#include "accompetitorsheet.h"
#include "meldeimportengine.h"
#include "meldelistedb.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "wertungsbogen.h"
#include "xmlexporter.h"
#include "xmlimport.h"

#include <QDomDocument>
#include <QTemporaryDir>

// The age classes of the shipped rule book against the one-letter age class
// of the suite XML, which other programs read: the class the rule book gives
// a rider's age is the one whose letter the written sheet carries, and a
// letter read from a registration stays through the checks of the
// registration and of the judged sheet.
namespace {

// A valid routine of each discipline of the shipped rule book.
QStringList routine(int discipline)
{
    switch (discipline) {
    case 1:
        return {"1001a", "1104n", "1181a", "1301n"};
    case 2:
        return {"2001a", "2050a", "2104n", "2210a", "2261a", "2262a", "2270a", "2280a"};
    case 4:
        return {"4001a", "4010a", "4020a", "4050a", "4101a"};
    case 5:
        return {"5001a", "5010a", "5020a", "5101a"};
    case 6:
        return {"6001a", "6010a", "6020a", "6101a"};
    case 7:
        return {"7001a", "7010a", "7020a", "7101a"};
    }
    return {};
}

// The riders' ages count in whole years from the reference date, which is
// today for a registration without a competition.
int birthYear(int age)
{
    return QDate::currentDate().year() - age;
}

QDomElement header(const QString &file)
{
    QFile f(file);
    QDomDocument doc;
    if (f.open(QIODevice::ReadOnly))
        doc.setContent(&f);
    return doc.documentElement()
        .firstChildElement("Startpositionen")
        .firstChildElement("Starter")
        .firstChildElement("Kopfdaten");
}

// A registration document of one female starter of the discipline whose
// riders have the given ages, with the age-class letter as given.
QByteArray registrationXml(int discipline, const QList<int> &ages, const QString &letter)
{
    QString text =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Meldung><Version>20030602</Version>"
                       "<Software><Programm>Lumo2008-Qt</Programm><Release>4.4.7.2</Release></Software>"
                       "<Reglement>01.01.2026</Reglement><Wettkampf><Name>Pokal</Name><Ort>Halle</Ort>"
                       "<Ausrichter>RV</Ausrichter><Datum>14.03.2026</Datum></Wettkampf>"
                       "<Startpositionen><Anzahl>1</Anzahl><Starter><Kopfdaten><AK>%1</AK>"
                       "<Geschlecht>w</Geschlecht><WBName>Team</WBName><Verein>RV Musterstadt</Verein>"
                       "<Verband>BDR</Verband>")
            .arg(letter);
    for (int i = 0; i < ages.size(); ++i)
        text += QStringLiteral("<Sportler><Lizenznummer>1001000000%1</Lizenznummer><Nation>GER</Nation>"
                               "<Jahrgang>%2</Jahrgang><Vorname>Rita</Vorname><Nachname>Reiter%1</Nachname>"
                               "<Geschlecht>w</Geschlecht><Geb Tag=\"15\" Monat=\"6\"/></Sportler>")
                    .arg(i)
                    .arg(birthYear(ages.at(i)));
    text += QStringLiteral("</Kopfdaten><Wertungsbogen>");
    const QStringList codes = routine(discipline);
    for (int i = 0; i < codes.size(); ++i)
        text += QStringLiteral(
                    "<Uebung><LaufendeNummer>%1</LaufendeNummer><Uebungsnummer>%2</Uebungsnummer></Uebung>")
                    .arg(i + 1)
                    .arg(codes.at(i));
    text += QStringLiteral(
        "<Aufgestellt>0,00</Aufgestellt></Wertungsbogen></Starter></Startpositionen></Meldung>\n");
    return text.toUtf8();
}

} // namespace

class TstShippedAgeClasses : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    ReglementDB m_rules;
    int m_files = 0;

    QString newPath(const char *stem, const char *suffix)
    {
        return m_dir.filePath(
            QStringLiteral("%1%2.%3").arg(QLatin1String(stem)).arg(++m_files).arg(QLatin1String(suffix)));
    }

    // The category of a sheet as the rule book names it for a woman.
    QString categoryName(int discipline, int ageClass)
    {
        return m_rules.getKategorieName(discipline, 2, ageClass);
    }

    // One row per age class of the shipped rule book: single riders at the
    // ages of each class, and teams that take members of other ages in by
    // the discipline's own quota rows.
    void classes()
    {
        QTest::addColumn<int>("discipline");
        QTest::addColumn<QList<int>>("ages");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<QString>("name");
        QTest::newRow("U11, 8") << 1 << QList<int>{8} << "C"
                                << "1er Kunst Schülerinnen U11";
        QTest::newRow("U11, 10") << 1 << QList<int>{10} << "C"
                                 << "1er Kunst Schülerinnen U11";
        QTest::newRow("U13, 11") << 1 << QList<int>{11} << "B"
                                 << "1er Kunst Schülerinnen U13";
        QTest::newRow("U15, 14") << 1 << QList<int>{14} << "A"
                                 << "1er Kunst Schülerinnen U15";
        QTest::newRow("U17, 16") << 1 << QList<int>{16} << "S"
                                 << "1er Kunst Juniorinnen U17";
        QTest::newRow("U19, 17") << 1 << QList<int>{17} << "J"
                                 << "1er Kunst Juniorinnen U19";
        QTest::newRow("U19, 18") << 1 << QList<int>{18} << "J"
                                 << "1er Kunst Juniorinnen U19";
        QTest::newRow("Elite, 19") << 1 << QList<int>{19} << "E"
                                   << "1er Kunst Elite Frauen";
        QTest::newRow("Elite, 35") << 1 << QList<int>{35} << "E"
                                   << "1er Kunst Elite Frauen";
        QTest::newRow("U19 pair with a 16-year-old") << 2 << QList<int>{18, 16} << "J"
                                                     << "2er Kunst Juniorinnen U19";
        QTest::newRow("U15 four with a 16-year-old") << 4 << QList<int>{14, 13, 14, 16} << "A"
                                                     << "4er Kunst Schülerinnen U15";
        QTest::newRow("Elite four with an 18-year-old") << 4 << QList<int>{25, 30, 22, 18} << "E"
                                                        << "4er Kunst Elite Frauen";
        QTest::newRow("U15 unicycle four with a 15-year-old") << 5 << QList<int>{13, 14, 14, 15} << "A"
                                                              << "4er Einrad Schülerinnen U15";
        QTest::newRow("U15 six with two 16-year-olds") << 6 << QList<int>{14, 13, 14, 13, 16, 15} << "A"
                                                       << "6er Kunst Schülerinnen U15";
        QTest::newRow("Elite six with two 17-year-olds") << 6 << QList<int>{30, 28, 26, 24, 17, 16} << "E"
                                                         << "6er Kunst Elite Frauen";
        QTest::newRow("U15 unicycle six with two 16-year-olds")
            << 7 << QList<int>{14, 13, 14, 13, 16, 16} << "A"
            << "6er Einrad Schülerinnen U15";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_rules.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
    }

    // The class that the checks give riders of these ages, and the letter
    // and category the registration is written with.
    void ageGivesLetter_data() { classes(); }
    void ageGivesLetter()
    {
        QFETCH(int, discipline);
        QFETCH(QList<int>, ages);
        QFETCH(QString, letter);
        QFETCH(QString, name);
        ScriptedPrompter prompter;
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde", "ldb"), false));
        Club club;
        club.setName(QStringLiteral("RV Musterstadt"));
        const int clubId = db.insertVerein(club);
        QVERIFY(clubId > 0);
        ACCompetitorData registration;
        registration.clubID = clubId;
        registration.setName(QStringLiteral("Team"));
        const QStringList codes = routine(discipline);
        for (int i = 0; i < codes.size(); ++i)
            QVERIFY(registration.setFigure(i, codes.at(i)));
        registration.setGender(2);
        for (int i = 0; i < ages.size(); ++i) {
            Athlete rider;
            rider.setVorname(QStringLiteral("Rita"));
            rider.setNachname(QStringLiteral("Reiter%1").arg(i));
            rider.gender = 2;
            rider.verein = clubId;
            rider.birthDate = QDate(birthYear(ages.at(i)), 6, 15);
            QVERIFY(db.insertAthlete(rider) > 0);
            QVERIFY(registration.setAthlete(i, rider.id));
        }

        ACCompetitorSheet sheet(&db, registration, &m_rules, Competition());
        QVERIFY2(sheet.checkSheet(false), qPrintable(sheet.checkMessages));
        const int ageClass = sheet.competitor.getAgeClass();
        QCOMPARE(XmlExporter::ageClassLetter(ageClass), letter);
        QCOMPARE(categoryName(discipline, ageClass), name);

        const QString file = newPath("meldung", "xml");
        {
            XmlExporter writer(file, 1, 0, false);
            QVERIFY(writer.exportStarter(&sheet));
        }
        const QDomElement head = header(file);
        QCOMPARE(head.firstChildElement("AK").text(), letter);
        QCOMPARE(head.firstChildElement("Disziplin").text(), name);
    }

    // A registration read with the letter of the riders' class keeps that
    // class through the import's checks and the judged sheet's checks, and
    // the judged sheet goes out with the same letter.
    void letterSurvivesChecks_data() { classes(); }
    void letterSurvivesChecks()
    {
        QFETCH(int, discipline);
        QFETCH(QList<int>, ages);
        QFETCH(QString, letter);
        QFETCH(QString, name);
        const int ageClass = QStringLiteral("DCBASJE").indexOf(letter) + 1;
        const QString source = newPath("meldung", "xml");
        QVERIFY(!TestEnv::writeFile(source, registrationXml(discipline, ages, letter)).isEmpty());
        ScriptedPrompter prompter;
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde", "ldb"), false));
        {
            XmlImport reader(source);
            MeldeImportEngine engine;
            QVERIFY2(engine.importMeldung(&reader, &db, &m_rules, true, false, true),
                     qPrintable(engine.report));
            QCOMPARE(engine.importedIds.size(), 1);
        }
        AutoDeleteList<Starter_t> stored;
        QVERIFY(db.getStarter(stored));
        QCOMPARE(stored.size(), 1);
        Starter_t starter = *stored.at(0);
        QCOMPARE(int(starter.Diszi), discipline);
        QCOMPARE(int(starter.AK), ageClass);

        Wertungsbogen judged(&db, &starter, &m_rules, nullptr);
        QVERIFY2(judged.testAll(false), qPrintable(judged.getErrorText()));
        QCOMPARE(int(starter.AK), ageClass);
        const QString file = newPath("gewertet", "xml");
        {
            XmlExporter writer(file, 1, 0, false);
            QVERIFY(writer.exportWertungsbogen(&judged));
        }
        const QDomElement head = header(file);
        QCOMPARE(head.firstChildElement("AK").text(), letter);
        QCOMPARE(head.firstChildElement("Disziplin").text(), name);
    }

    // The letter "D" names a class that the shipped rule book does not have:
    // its youngest class starts at "C". A registration read with "D" is
    // corrected by the checks to the class of the rider's age.
    void letterWithoutClassCorrected()
    {
        QCOMPARE(categoryName(1, 1), QString());
        const QString source = newPath("meldung", "xml");
        QVERIFY(!TestEnv::writeFile(source, registrationXml(1, {8}, QStringLiteral("D"))).isEmpty());
        ScriptedPrompter prompter;
        MeldeListeDB db;
        QVERIFY(db.open(newPath("melde", "ldb"), false));
        XmlImport reader(source);
        MeldeImportEngine engine;
        QVERIFY(engine.importMeldung(&reader, &db, &m_rules, true, false, true));
        AutoDeleteList<Starter_t> stored;
        QVERIFY(db.getStarter(stored));
        QCOMPARE(stored.size(), 1);
        QCOMPARE(XmlExporter::ageClassLetter(stored.at(0)->AK), QStringLiteral("C"));
    }
};

TAVIX_TEST_MAIN(TstShippedAgeClasses)
#include "tst_shippedageclasses.moc"
