/*
 * Builds small registration documents as text, writes each to a temporary file and checks what
 * KurasXmlImport makes of it. The text is nested: athlete elements go into a starter sheet, sheets
 * go into a document, and a test varies one piece while the rest stays at its defaults. A reader
 * gets the file path on construction, and import() then fills its clubs, athletes and starters.
 * The message for a refused file, the rule book year and the competition data are checked without
 * a prior import().
 */
#include "kurasxmlimport.h"
#include "logcapture.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QTemporaryDir>

namespace {
// The extra elements go last inside the athlete. Other tests swap the birth date and the Nation
// element by replacing their literal text, so a changed default here would make those replacements
// match nothing.
QString athleteXml(const QString &first, const QString &last, const QString &extra = QString())
{
    return QStringLiteral("<Sportler><Vorname>%1</Vorname><Nachname>%2</Nachname><UCIId>100 123 45678</UCIId>"
                          "<Gebdat>2008-05-17</Gebdat><Geschlecht>weiblich</Geschlecht><Nation>GER</Nation>%3"
                          "</Sportler>")
        .arg(first, last, extra);
}

// A null exercises string selects the default sheet with 1001a at position 1; an empty but
// non-null string would give a sheet without exercises. The multi-argument arg() fills all markers
// in one pass, so a percent sign in an inserted part is not taken for a marker.
QString starterXml(const QString &head, const QString &athletes, const QString &exercises = QString())
{
    return QStringLiteral("<Starter><Kopf><Disziplin>1er Kunstfahren Frauen</Disziplin><Bestleistung>"
                          "<PunkteBestleistung>120,5</PunkteBestleistung><DatumBestleistung>14.03.2025"
                          "</DatumBestleistung><OrtBestleistung>Halle</OrtBestleistung></Bestleistung>"
                          "<Startername>Sheet</Startername>%1</Kopf>%2<Uebungen>%3<Aufgestellt>12,30</Aufgestellt>"
                          "</Uebungen></Starter>")
        .arg(head, athletes,
             exercises.isNull() ? QStringLiteral("<Uebung><Reihenfolge>1</Reihenfolge><Nr>1001a</Nr></Uebung>")
                                : exercises);
}

// A null version or registering club leaves its whole element out, which differs from an element
// with empty content. Tests use this for documents that lack the version or the club.
QString documentXml(const QString &starters, const QString &version = QStringLiteral("18"),
                    const QString &registering = QStringLiteral("RV Musterstadt"))
{
    QString text = QStringLiteral("<?xml version=\"1.0\"?><Kunstradmeldung>");
    if (!version.isNull())
        text += QStringLiteral("<Hauptversion>%1</Hauptversion>").arg(version);
    // The competition date must stay the one place with this text, because competition() turns it
    // into an impossible date by replacement.
    text += QStringLiteral("<Wettbewerb><Wettbewerbsname>Pokal</Wettbewerbsname><Wettbewerbsort>Halle</Wettbewerbsort>"
                           "<Veranstalter>RV</Veranstalter><Wettbewerbsdatum>2026-03-14</Wettbewerbsdatum></Wettbewerb>"
                           "<Verantwortlich><VornameVerantwortlich>Karl</VornameVerantwortlich><NachnameVerantwortlich>"
                           "Kontakt</NachnameVerantwortlich><EmailVerantwortlich>karl@example.org</EmailVerantwortlich>"
                           "</Verantwortlich>");
    if (!registering.isNull())
        text += QStringLiteral("<VereinMeldung>%1</VereinMeldung>").arg(registering);
    return text + starters + QStringLiteral("</Kunstradmeldung>");
}
} // namespace

class TstKurasXmlImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The counter gives each call its own file, so a test can hold two documents at once. The file
    // is closed when the function returns, so its content is on disk before a reader opens the
    // path.
    QString write(const QString &text)
    {
        static int n = 0;
        const QString path = m_dir.filePath(QStringLiteral("k%1.xml").arg(++n));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
        return path;
    }

private slots:
    void readsRegistration()
    {
        KurasXmlImport reader(write(documentXml(starterXml(QString(), athleteXml("Anna", "Adler")))));
        QVERIFY(reader.import());
        QCOMPARE(reader.clubs.size(), 1);
        // Neither the head nor the athlete names a club here, so the club comes from VereinMeldung
        // and its contact address from the Verantwortlich block.
        QCOMPARE(reader.clubs.at(0).Name, QStringLiteral("RV Musterstadt"));
        QCOMPARE(reader.clubs.at(0).Fachwart.email, QStringLiteral("karl@example.org"));
        QCOMPARE(reader.athletes.size(), 1);
        const Athlete &anna = reader.athletes.at(0);
        // The blanks of "100 123 45678" are dropped.
        QCOMPARE(anna.lizense, QStringLiteral("10012345678"));
        QCOMPARE(anna.birthDate, QDate(2008, 5, 17));
        QCOMPARE(anna.gender, 2);
        QCOMPARE(reader.starters.size(), 1);
        const ACCompetitorData &r = reader.starters.at(0);
        QCOMPARE(r.WbName, QStringLiteral("Sheet"));
        QCOMPARE(r.getAgeClass(), 7);
        QCOMPARE(r.getFigure(0), QStringLiteral("1001a"));
        // Points are held as whole hundredths: "12,30" becomes 1230, and "120,5" with its single
        // decimal becomes 12050.
        QCOMPARE(r.given, 1230);
        QCOMPARE(int(r.team.Best), 12050);
        QCOMPARE(r.team.BestDatum, QDate(2025, 3, 14));
        QCOMPARE(r.getAthleteId(0), anna.id);
    }

    void notFederationXml()
    {
        KurasXmlImport reader(write(QStringLiteral("<Meldung><Startpositionen/></Meldung>")));
        // The message is there as soon as the reader is constructed; import() then fails and
        // leaves the lists empty.
        QCOMPARE(reader.message, QStringLiteral("Die Datei enthält nicht das erwartete Datenformat.<br>Wahrscheinlich "
                                                "handelt es sich um eine <b>Lumo XML</b> Meldung."));
        QVERIFY(!reader.import());
        QVERIFY(reader.clubs.isEmpty());
        QVERIFY(reader.starters.isEmpty());
    }

    void ruleBookYear_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<int>("year");
        QTest::newRow("7") << "7" << 2006;
        QTest::newRow("8") << "8" << 2008;
        QTest::newRow("10") << "10" << 2012;
        QTest::newRow("13") << "13" << 2016;
        QTest::newRow("14") << "14" << 2017;
        // A missing version and an unreadable one differ: without the element the year is 2017, as
        // for version 14, while the text "neu" gives 2006, as for version 7.
        QTest::newRow("missing") << QString() << 2017;
        QTest::newRow("16") << "16" << 2021;
        QTest::newRow("18") << "18" << 2025;
        QTest::newRow("30") << "30" << 2026;
        QTest::newRow("text") << "neu" << 2006;
    }
    void ruleBookYear()
    {
        QFETCH(QString, version);
        QFETCH(int, year);
        KurasXmlImport reader(write(documentXml(starterXml(QString(), athleteXml("Anna", "Adler")), version)));
        QCOMPARE(reader.getReglementYear(), year);
    }

    void competition()
    {
        QString text = documentXml(QString());
        KurasXmlImport good(write(text));
        Competition c;
        QVERIFY(good.ImportWettbewerb(c));
        QCOMPARE(c.Datum, QDate(2026, 3, 14));
        // Month 13 makes the date invalid and the call fails, yet name, place and organiser are
        // still filled in. Replacing in place is harmless, since the first document is already
        // written.
        KurasXmlImport bad(write(text.replace(QStringLiteral("2026-03-14"), QStringLiteral("2026-13-14"))));
        Competition d;
        QVERIFY(!bad.ImportWettbewerb(d));
        QCOMPARE(d.Name, QStringLiteral("Pokal"));
        QCOMPARE(d.Ort, QStringLiteral("Halle"));
        QCOMPARE(d.Veranstalter, QStringLiteral("RV"));
    }

    void birthDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("iso") << "2008-05-17" << QDate(2008, 5, 17);
        // A birth date with points is not taken, though the best score's date is read in just that
        // form. The import still succeeds and leaves the birth date invalid.
        QTest::newRow("points") << "17.05.2008" << QDate();
        QTest::newRow("two parts") << "2008-05" << QDate();
    }
    void birthDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        KurasXmlImport reader(
            write(documentXml(starterXml(QString(), athleteXml("Anna", "Adler").replace("2008-05-17", text)))));
        QVERIFY(reader.import());
        QCOMPARE(reader.athletes.at(0).birthDate, date);
    }

    void startCommunityAndSevenAthletes()
    {
        QString athletes = athleteXml("Anna", "Adler", "<Verein>RV Musterstadt</Verein>")
                           + athleteXml("Bea", "Berg", "<Verein>SC Anderswo</Verein>");
        // Anna, Bea and these five make seven. The team keeps six, so Fina is the last at index 5,
        // and Gina causes the warning.
        for (const char *name : {"Cora", "Dana", "Emma", "Fina", "Gina"})
            athletes += athleteXml(QLatin1String(name), QStringLiteral("Sechs"));
        // Capturing starts before the reader exists, so messages from its construction are caught
        // too.
        LogCapture log;
        KurasXmlImport reader(
            write(documentXml(starterXml("<VereinStarter>RV Musterstadt</VereinStarter><Verband>BDR</Verband>", athletes))));
        QVERIFY(reader.import());
        // RV Musterstadt is named by the document, the head and Anna but stored once; SC Anderswo
        // is the second club.
        QCOMPARE(reader.clubs.size(), 2);
        const ACCompetitorData &r = reader.starters.at(0);
        // The head names a club, yet the sheet's club is 0 in this case with athletes of two
        // clubs.
        QCOMPARE(r.clubID, 0);
        QCOMPARE(r.team.athletes.size(), 6);
        QCOMPARE(r.getAthleteId(5), reader.athletes.at(5).id);
        QVERIFY(log.contains(QStringLiteral("Warning: to many Sportler for Sheet")));
    }

    void nationFromLkz()
    {
        // The Nation element stays but is empty, so the value has to come from LKZ.
        KurasXmlImport reader(write(documentXml(
            starterXml(QString(), athleteXml("Anna", "Adler").replace("<Nation>GER</Nation>", "<Nation/><LKZ>GER</LKZ>")))));
        QVERIFY(reader.import());
        QCOMPARE(reader.athletes.at(0).nation, QStringLiteral("GER"));
    }

    void clubOfLastHead()
    {
        // Without a registering club, athletes without club data take the
        // club of the last head that named one.
        const QString starters = starterXml("<VereinStarter>SC Erster</VereinStarter>", athleteXml("Anna", "Adler"))
                                 + starterXml("<VereinStarter>SC Zweiter</VereinStarter>", athleteXml("Bea", "Berg"))
                                 + starterXml(QString(), athleteXml("Cora", "Clausen"));
        // The null club name keeps VereinMeldung out; otherwise Cora would have a registering club
        // to fall back on.
        KurasXmlImport reader(write(documentXml(starters, QStringLiteral("18"), QString())));
        QVERIFY(reader.import());
        QCOMPARE(reader.clubs.size(), 2);
        QCOMPARE(reader.athletes.size(), 3);
        QCOMPARE(reader.athletes.at(0).verein, reader.clubs.at(0).ID);
        QCOMPARE(reader.athletes.at(1).verein, reader.clubs.at(1).ID);
        QCOMPARE(reader.athletes.at(2).verein, reader.clubs.at(1).ID);
        QCOMPARE(reader.starters.size(), 3);
        QCOMPARE(reader.starters.at(2).getAthleteId(0), reader.athletes.at(2).id);
    }

    void exerciseFaults_data()
    {
        QTest::addColumn<QString>("exercises");
        QTest::addColumn<QString>("message");
        const QString item = QStringLiteral("<Uebung><Reihenfolge>%1</Reihenfolge><Nr>%2</Nr></Uebung>");
        // Position 0 is refused as 31 is, while position 1 is accepted in the default sheet.
        QTest::newRow("0") << item.arg(0).arg("1001a") << "ungültige Übungsanzahl";
        QTest::newRow("31") << item.arg(31).arg("1001a") << "ungültige Übungsanzahl";
        // Both codes claim position 2. The plus binds tighter than the stream operator, so the two
        // items are joined before they enter the row.
        QTest::newRow("twice") << item.arg(2).arg("1001a") + item.arg(2).arg("1104n") << "Übung doppelt definiert";
        QTest::newRow("no position") << "<Uebung><Nr>1001a</Nr></Uebung>" << "keine laufende Nummer";
        QTest::newRow("no code") << "<Uebung><Reihenfolge>1</Reihenfolge></Uebung>" << "keine Übungs Nummer";
        // 1001a at position 1 fits the sheet's discipline, so the refusal comes from 2101a at
        // position 2.
        QTest::newRow("other discipline") << item.arg(1).arg("1001a") + item.arg(2).arg("2101a")
                                          << "ungültige Ügungsnummer";
    }
    void exerciseFaults()
    {
        QFETCH(QString, exercises);
        QFETCH(QString, message);
        KurasXmlImport reader(write(documentXml(starterXml(QString(), athleteXml("Anna", "Adler"), exercises))));
        QVERIFY(!reader.import());
        QCOMPARE(reader.message, message);
    }

    void entitiesRefused()
    {
        ScriptedPrompter prompter;
        QString text = documentXml(starterXml(QString(), athleteXml("Anna", "Adler")));
        // The pattern matches the opening root tag but not the closing one, so the DOCTYPE lands
        // right before the root. The entity is declared and never used: its declaration is enough
        // for the refusal.
        text.replace(QStringLiteral("<Kunstradmeldung>"),
                     QStringLiteral("<!DOCTYPE Kunstradmeldung [<!ENTITY a \"x\">]><Kunstradmeldung>"));
        KurasXmlImport reader(write(text));
        QVERIFY(reader.message.startsWith(QStringLiteral("Die Datei wird nicht gelesen: ")));
        QVERIFY(!reader.import());
        QVERIFY(reader.clubs.isEmpty());
        // The prompter records questions, so an empty list shows that the refusal is reported
        // through the message without asking the user.
        QVERIFY(prompter.requests().isEmpty());
    }
};

TAVIX_TEST_MAIN(TstKurasXmlImport)
#include "tst_kurasxmlimport.moc"
