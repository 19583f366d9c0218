/*
 * Checks the XML that XmlExporter produces by writing real files into a temporary folder, parsing
 * them with QDom and comparing elements, order and number formats. initTestCase first fills one
 * competition database with two clubs, two riders and an event; the tests then refer to these rows
 * by the ids kept in the fixture. row and judgement build the raw records, which are wrapped in a
 * sheet and handed to a writer. The file appears when the writer is destroyed, so the tests end
 * its scope before they read. Two tests also read the file back through XmlImport.
 */
#include "accompetitorsheet.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "wertungsbogen.h"
#include "wettkampfdb.h"
#include "xmlexporter.h"
#include "xmlimport.h"

#include <QDir>
#include <QDomDocument>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <cstring>
#include <sys/resource.h>

namespace {
// Looks at direct children and gives a null element if the tag is absent. Calls on a null element
// are harmless and yield empty text, so a chain of child() calls over a missing element ends in a
// failed comparison, not a crash.
QDomElement child(const QDomNode &parent, const QString &tag)
{
    return parent.firstChildElement(tag);
}

// Lists the tags of the direct child elements in document order, without text nodes, so comparing
// the result checks presence, order and the absence of extra elements in one step.
QStringList childTags(const QDomNode &parent)
{
    QStringList tags;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        tags << e.tagName();
    return tags;
}

// Collects the direct children with this tag in document order; deeper elements of the same name
// are not found, so the counts in the tests belong to one level.
QList<QDomElement> elements(const QDomNode &parent, const QString &tag)
{
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        list << e;
    return list;
}

// A finished judgement with marks in the three places a mark can stand: before the start, at an
// exercise and after the end. The unusual values are spread so that a mixed-up field shows in the
// file. Points are in hundredths: 320 is written as 3,20.
Wertung_t judgement(int jury, int competition)
{
    Wertung_t w;
    w.WbID = 150;
    w.WettID = competition;
    w.Gericht = jury;
    w.State = 4;
    w.timeStamp = 1773487800; // 2026-03-14 11:30 UTC
    std::strcpy(w.Ansager, "Ann");
    std::strcpy(w.Schreiber, "Sam");
    std::strcpy(w.Obmann, "Otto");
    w.AbzugAusf = 320;
    w.AbzugSchw = 100;
    w.beforeStart.X = 1;
    w.afterEnd.O = 1;
    w.exercises[4].S = 2;
    w.exercises[4].P = 50;
    // The tactical entry names its exercise by number, counted from 1, while exercises is indexed
    // from 0. Number 5 and index 4 are thus the same exercise, and the export is expected to join
    // both in one Uebung element.
    w.tactical[0].exercise = 5;
    w.tactical[0].count = 2;
    w.tactical[0].points = 150;
    return w;
}
} // namespace

// The slots share the databases and ids below and do not change them after initTestCase. Each test
// uses file names of its own in the common folder, so none reads what another has written.
class TstXmlExporter : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Declared after m_dir and therefore destroyed before it: the database object is gone by the
    // time the temporary folder is removed.
    WettkampfDB m_db;
    ReglementDB m_rules;
    // Row ids, 0 until initTestCase has run. row() also uses 0 for "no club" and "no second
    // rider", so it needs the real ids to be set first.
    int m_clubA = 0, m_clubB = 0, m_anna = 0, m_bea = 0, m_competition = 0;

    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Builds either Anna's single start for her club or a pair of riders from two clubs. The pair
    // has no club of its own, hence Verein 0, and the export must then name a club for each rider.
    Starter_t row(bool community) const
    {
        Starter_t r;
        // Clears the whole record, so fields not set below are 0 and the character arrays are
        // empty strings.
        std::memset(&r, 0, sizeof r);
        r.ID = 150;
        r.startNumber = 150;
        r.Verein = community ? 0 : m_clubA;
        std::strcpy(r.WbName, community ? "Adler / Berg" : "Adler, Anna");
        r.s0 = m_anna;
        r.s1 = community ? m_bea : 0;
        r.m_w = 2;
        r.Diszi = community ? 2 : 1;
        r.AK = 7;
        r.aufgestellt = 4500;
        return r;
    }

    // Parses a written file; the document stays null if the file cannot be opened. The raw content
    // is handed out as well, because the parsed tree no longer shows the exact header bytes and
    // line layout.
    QDomDocument read(const QString &file, QByteArray *bytes = nullptr)
    {
        QFile f(file);
        QDomDocument doc;
        if (f.open(QIODevice::ReadOnly)) {
            const QByteArray all = f.readAll();
            if (bytes)
                *bytes = all;
            doc.setContent(all);
        }
        return doc;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_db.open(path(QStringLiteral("wettkampf.ldb")), false));
        QVERIFY(m_rules.open(QStringLiteral(TAVIX_SHIPPED_RULEBOOK), true));
        Club a;
        a.setName(QStringLiteral("RV Musterstadt"));
        a.Verband = QStringLiteral("BDR");
        m_clubA = m_db.insertVerein(a);
        Club b;
        b.setName(QStringLiteral("SC Anderswo"));
        b.Verband = QStringLiteral("WRV");
        m_clubB = m_db.insertVerein(b);
        Athlete anna;
        anna.setVorname(QStringLiteral("Anna"));
        anna.setNachname(QStringLiteral("Adler"));
        anna.birthDate = QDate(2000, 3, 4);
        anna.gender = 2;
        anna.verein = m_clubA;
        anna.attributes = Athlete::Sportler;
        anna.lizense = QStringLiteral("10012345678");
        anna.setNation(QStringLiteral("GER"));
        QVERIFY(m_db.insertAthlete(anna) > 0);
        m_anna = anna.id;
        Athlete bea = anna;
        // The copy carries Anna's id from her insert; it is reset so that Bea goes in as a new
        // rider.
        bea.id = 0;
        bea.setVorname(QStringLiteral("Bea"));
        bea.setNachname(QStringLiteral("Berg"));
        bea.verein = m_clubB;
        // No birth date on purpose: startCommunityAndCount expects it to come out as year 0 and
        // day 0.
        bea.birthDate = QDate();
        QVERIFY(m_db.insertAthlete(bea) > 0);
        m_bea = bea.id;
        Competition c;
        // Quotes, a semicolon and an ampersand are the characters that the header is expected to
        // replace.
        c.Name = QStringLiteral("Pokal \"Frühling\"; Halle & Co");
        c.Ort = QStringLiteral("Halle");
        c.Veranstalter = QStringLiteral("RV");
        c.Datum = QDate(2026, 3, 14);
        m_competition = m_db.insertCompetition(c);
        QVERIFY(m_competition > 0);
    }

    // A writer that was given no starter still leaves a well-formed document with the version and
    // the current date.
    void emptyWriter()
    {
        const QString file = path(QStringLiteral("empty.xml"));
        { XmlExporter writer(file, 3, 0, false); }
        QByteArray bytes;
        const QDomDocument doc = read(file, &bytes);
        // Compared as bytes, since the line breaks and the one-space indent are part of what is
        // checked.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?xml-stylesheet type=\"text/xsl\" "
                                 "href=\"http://localhost/xml/2005/LumoExport.xsl\" ?>\n<Meldung>\n <Version>"));
        const QDomElement root = doc.documentElement();
        QCOMPARE(root.tagName(), QStringLiteral("Meldung"));
        QCOMPARE(childTags(root), QStringList({"Version", "Datum"}));
        QCOMPARE(child(root, "Version").text(), QStringLiteral("20030602"));
        QCOMPARE(child(root, "Datum").text(), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));

        // An empty file name gives no document and writes nothing.
        XmlExporter none(QString(), 1, 0, false);
        ACCompetitorSheet sheet(&m_db, &m_rules, Competition());
        QVERIFY(!none.exportStarter(&sheet));
    }

    // Exports one starter with four judgements, follows the values through the document from top
    // to bottom and then imports the file again.
    void judgedSheet()
    {
        const QString file = path(QStringLiteral("150_gewertet.xml"));
        Starter_t starter = row(false);
        Wertung_t w1 = judgement(1, m_competition), w2 = judgement(2, m_competition), w3 = judgement(3, m_competition),
                  w0 = judgement(0, 0);
        // With competition 0 and state 5 this judgement differs from the other three, so it must
        // land on a sheet of its own, as training with the status "Attest".
        w0.State = 5;
        {
            Competition competition;
            QVERIFY(m_db.getCompetition(competition, m_competition));
            // The header's texts pass sqlSafe.
            competition.Name = QStringLiteral("Pokal \"Frühling\"; Halle & Co");
            ACCompetitorSheet sheet(&m_db, &m_rules, competition);
            sheet.setCompetitor(ACCompetitorData(starter));
            // The order matters below: the competition's sheet is expected first and the training
            // sheet second, and the import returns the judgements in the same order.
            for (const Wertung_t *w : {&w1, &w2, &w3, &w0})
                sheet.judgements.append(ACJudgementData(*w));
            XmlExporter writer(file, 1, m_clubA, false);
            QVERIFY(writer.exportStarter(&sheet));
        }
        // The root element keeps its subtree after the temporary document is gone, because QDom
        // nodes are reference counted.
        const QDomElement root = read(file).documentElement();
        QCOMPARE(childTags(root), QStringList({"Version", "Datum", "Software", "Reglement", "Wettkampf",
                                               "Verantwortlich", "Startpositionen"}));
        QCOMPARE(child(child(root, "Software"), "Programm").text(), QStringLiteral("Lumo2008-Qt"));
        QCOMPARE(child(child(root, "Software"), "Release").text(), QStringLiteral("4.4.7.2"));
        QCOMPARE(child(root, "Reglement").text(), m_rules.version());
        const QDomElement event = child(root, "Wettkampf");
        // Double quotes become single ones, the semicolon a comma and the ampersand a plus sign.
        QCOMPARE(child(event, "Name").text(), QStringLiteral("Pokal 'Frühling', Halle + Co"));
        QCOMPARE(child(event, "Datum").text(), QStringLiteral("14.03.2026"));
        const QDomElement positions = child(root, "Startpositionen");
        QCOMPARE(child(positions, "Anzahl").text(), QStringLiteral("1"));
        const QDomElement starterElement = child(positions, "Starter");
        const QDomElement header = child(starterElement, "Kopfdaten");
        QCOMPARE(child(header, "AK").text(), QStringLiteral("E"));
        QCOMPARE(child(header, "Geschlecht").text(), QStringLiteral("w"));
        QCOMPARE(child(header, "Startnummer").text(), QStringLiteral("150"));
        QCOMPARE(child(header, "Verein").text(), QStringLiteral("RV Musterstadt"));
        const QDomElement person = child(header, "Sportler");
        QCOMPARE(childTags(person), QStringList({"Lizenznummer", "Nation", "Jahrgang", "Name", "Vorname", "Nachname",
                                                 "Geschlecht", "Geb"}));
        QCOMPARE(child(person, "Geb").attribute("Tag"), QStringLiteral("4"));
        QCOMPARE(child(person, "Geb").attribute("Monat"), QStringLiteral("3"));
        // The starter's 4500 hundredths, written with a decimal comma.
        QCOMPARE(child(child(starterElement, "Wertungsbogen"), "Aufgestellt").text(), QStringLiteral("45,00"));

        const QList<QDomElement> sheets = elements(starterElement, "Wertungsblatt");
        // Four judgements give two sheets: juries 1 to 3 judged the same competition and share the
        // first one.
        QCOMPARE(sheets.size(), 2);
        QCOMPARE(elements(sheets.at(0), "Wertung").size(), 3);
        Competition stored;
        QVERIFY(m_db.getCompetition(stored, m_competition));
        // The sheet names the competition as the database holds it, not with the text set on the
        // object above, and writes its date in ISO order, unlike the header's 14.03.2026.
        QCOMPARE(child(sheets.at(0), "Wettkampf").attribute("Name"), stored.Name);
        QCOMPARE(child(sheets.at(0), "Wettkampf").attribute("Datum"), QStringLiteral("2026-03-14"));
        QCOMPARE(child(sheets.at(0), "Status").text(), QStringLiteral("Abgeschlossen"));
        QCOMPARE(child(sheets.at(0), "Obmann").attribute("Name"), QStringLiteral("Otto"));
        const QDomElement training = child(sheets.at(1), "Wettkampf");
        // The expected date and time come from the converted time stamp rather than from literals,
        // so the comparison does not depend on the time zone of the machine.
        const QDateTime stamp = ACJudgementData(w0).timeStamp;
        QCOMPARE(training.attribute("Name"), QStringLiteral("Training"));
        QCOMPARE(training.attribute("Datum"), stamp.date().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(training.attribute("Zeit"), stamp.time().toString(QStringLiteral("hh:mm")));
        QCOMPARE(child(sheets.at(1), "Status").text(), QStringLiteral("Attest"));

        const QDomElement first = child(sheets.at(0), "Wertung");
        QCOMPARE(first.attribute("Kampfgericht"), QStringLiteral("1"));
        QCOMPARE(child(first, "Ansager").attribute("Name"), QStringLiteral("Ann"));
        const QList<QDomElement> marks = elements(first, "Uebung");
        // Exercises without marks are left out: of all positions just 0 (before the start), 5 and
        // 31 (after the end) appear.
        QCOMPARE(marks.size(), 3);
        QCOMPARE(marks.at(0).attribute("LfdNr"), QStringLiteral("0"));
        QCOMPARE(marks.at(0).attribute("X"), QStringLiteral("1"));
        // A mark with count 0 gets no attribute.
        QVERIFY(!marks.at(0).hasAttribute("W"));
        QCOMPARE(marks.at(1).attribute("LfdNr"), QStringLiteral("5"));
        QCOMPARE(marks.at(1).attribute("S"), QStringLiteral("2"));
        QCOMPARE(marks.at(1).attribute("T"), QStringLiteral("+2"));
        QCOMPARE(marks.at(1).attribute("TP"), QStringLiteral("1,50"));
        QCOMPARE(marks.at(2).attribute("LfdNr"), QStringLiteral("31"));
        QCOMPARE(marks.at(2).attribute("O"), QStringLiteral("1"));
        const QDomElement deduction = child(first, "Abzug");
        QCOMPARE(deduction.attribute("Ausf"), QStringLiteral("3,20"));
        QCOMPARE(deduction.attribute("Schw"), QStringLiteral("1,00"));
        QCOMPARE(deduction.attribute("Taktisch"), QStringLiteral("1,50"));
        // 45,00 set up, plus 1,50 tactical, minus 3,20 and 1,00 in deductions, gives 42,30. The
        // tactical points are added although they stand in the Abzug element.
        QCOMPARE(child(first, "Ausgefahren").text(), QStringLiteral("42,30"));

        // Read back: every jury keeps its marks, both end entries and the
        // tactical entry.
        XmlImport reader(file);
        AutoDeleteList<Wertung_t> back;
        QVERIFY(reader.ImportWertungen(back));
        QCOMPARE(back.size(), 4);
        for (int i = 0; i < 3; ++i) {
            const Wertung_t *w = back.at(i);
            QCOMPARE(w->Gericht, i + 1);
            QCOMPARE(w->State, 4);
            QCOMPARE(w->AbzugAusf, 320);
            QCOMPARE(w->AbzugSchw, 100);
            QCOMPARE(int(w->beforeStart.X), 1);
            QCOMPARE(int(w->afterEnd.O), 1);
            QCOMPARE(int(w->exercises[4].S), 2);
            QCOMPARE(int(w->exercises[4].P), 50);
            QCOMPARE(int(w->tactical[0].exercise), 5);
            QCOMPARE(int(w->tactical[0].count), 2);
            QCOMPARE(int(w->tactical[0].points), 150);
            QCOMPARE(QString::fromUtf8(w->Obmann), QStringLiteral("Otto"));
        }
        QCOMPARE(back.at(3)->State, 5);
    }

    // Uses exportWertungsbogen on a Wertungsbogen instead of exportStarter on an
    // ACCompetitorSheet; the document must have the same structure and the same result.
    void throughJudgedSheet()
    {
        // The chief judge's road: the released sheet with its juries' judgements.
        const QString file = path(QStringLiteral("151_gewertet.xml"));
        Starter_t starter = row(false);
        Wertung_t w1 = judgement(1, m_competition), w2 = judgement(2, m_competition);
        AutoDeleteList<Wertung_t> list;
        list << &w1 << &w2;
        Competition competition;
        QVERIFY(m_db.getCompetition(competition, m_competition));
        {
            Wertungsbogen sheet(&m_db, &starter, &m_rules, &competition);
            sheet.setWertungen(list);
            XmlExporter writer(file, 1, 0, false);
            QVERIFY(writer.exportWertungsbogen(&sheet));
        }
        const QDomElement root = read(file).documentElement();
        QCOMPARE(child(child(root, "Wettkampf"), "Name").text(), competition.Name);
        QCOMPARE(child(child(root, "Wettkampf"), "Datum").text(), QStringLiteral("14.03.2026"));
        const QDomElement starterElement = child(child(root, "Startpositionen"), "Starter");
        QCOMPARE(child(child(starterElement, "Kopfdaten"), "WBName").text(), QStringLiteral("Adler, Anna"));
        const QList<QDomElement> sheets = elements(starterElement, "Wertungsblatt");
        // Both juries judged the same competition, so they share one sheet with two Wertung
        // elements.
        QCOMPARE(sheets.size(), 1);
        QCOMPARE(elements(sheets.at(0), "Wertung").size(), 2);
        QCOMPARE(child(elements(sheets.at(0), "Wertung").at(1), "Ausgefahren").text(), QStringLiteral("42,30"));
    }

    // One writer takes several starters: each exportStarter call adds a Starter element, and
    // Anzahl must match their number. It also compares where the club is written for a mixed pair
    // and for a single rider.
    void startCommunityAndCount()
    {
        const QString file = path(QStringLiteral("two.xml"));
        {
            XmlExporter writer(file, 7, 0, false);
            ACCompetitorSheet sheet(&m_db, &m_rules, Competition());
            sheet.setCompetitor(ACCompetitorData(row(true)));
            QVERIFY(writer.exportStarter(&sheet));
            sheet.setCompetitor(ACCompetitorData(row(false)));
            QVERIFY(writer.exportStarter(&sheet));
        }
        const QDomElement positions = child(read(file).documentElement(), "Startpositionen");
        QCOMPARE(child(positions, "Anzahl").text(), QStringLiteral("2"));
        const QList<QDomElement> starters = elements(positions, "Starter");
        QCOMPARE(starters.size(), 2);
        const QDomElement header = child(starters.at(0), "Kopfdaten");
        // A pair from two clubs has no club in the header; each rider carries club and association
        // instead. The single rider checked at the end is the reverse.
        QVERIFY(child(header, "Verein").isNull());
        const QList<QDomElement> persons = elements(header, "Sportler");
        QCOMPARE(persons.size(), 2);
        QCOMPARE(child(persons.at(0), "Verein").text(), QStringLiteral("RV Musterstadt"));
        QCOMPARE(child(persons.at(1), "Verein").text(), QStringLiteral("SC Anderswo"));
        QCOMPARE(child(persons.at(1), "Verband").text(), QStringLiteral("WRV"));
        QCOMPARE(child(persons.at(1), "Jahrgang").text(), QStringLiteral("0"));
        QCOMPARE(child(persons.at(1), "Geb").attribute("Tag"), QStringLiteral("0"));
        QVERIFY(child(child(starters.at(1), "Kopfdaten"), "Sportler").firstChildElement("Verein").isNull());
    }

    // Writes the same starter plain and compressed, so that the packed file can be checked against
    // the plain text byte by byte.
    void compressed()
    {
        const QString plain = path(QStringLiteral("c.xml")), packed = path(QStringLiteral("c.xqz"));
        for (const QString &file : {plain, packed}) {
            XmlExporter writer(file, 1, 0, file == packed);
            ACCompetitorSheet sheet(&m_db, &m_rules, Competition());
            sheet.setCompetitor(ACCompetitorData(row(false)));
            QVERIFY(writer.exportStarter(&sheet));
        }
        QFile a(plain), b(packed);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray text = a.readAll(), bytes = b.readAll();
        const quint32 length = text.size();
        QByteArray head;
        // qCompress puts the unpacked length in front of the data as four bytes, highest first. A
        // length of 1000, for example, gives 00 00 03 E8; the cast keeps the lowest eight bits of
        // each shift.
        for (int shift = 24; shift >= 0; shift -= 8)
            head.append(char(length >> shift));
        QCOMPARE(bytes.left(4), head);
        QCOMPARE(qUncompress(bytes), text);
        XmlImport reader(packed);
        QVERIFY(reader.import());
        QCOMPARE(reader.starters.at(0).WbName, QStringLiteral("Adler, Anna"));
        QVERIFY(XmlExporter::writeCompressedFile(text, path(QStringLiteral("d.xqz"))));
        // The folder does not exist and is not created, so the call must report failure through
        // its return value.
        QVERIFY(!XmlExporter::writeCompressedFile(text, path(QStringLiteral("missing/d.xqz"))));
    }

    void failedWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("full");
        QTest::newRow("missing folder") << "missing/150_gewertet.xml" << false;
        QTest::newRow("file system full") << "full.xml" << true;
        QTest::newRow("compressed, full") << "full.xqz" << true;
    }
    // The export itself succeeds and the failure comes when the writer is destroyed. A destructor
    // cannot return an error, so the message box is the sign of it, and no partial file may
    // remain.
    void failedWrites()
    {
        QFETCH(QString, name);
        QFETCH(bool, full);
        const QString file = path(name);
        ScriptedPrompter prompter;
        // Held by pointer so that the moment of writing can be chosen: reset() runs the destructor
        // while the limit is in force.
        auto writer = std::make_unique<XmlExporter>(file, 1, 0, name.endsWith(QLatin1String("xqz")));
        ACCompetitorSheet sheet(&m_db, &m_rules, Competition());
        sheet.setCompetitor(ACCompetitorData(row(false)));
        QVERIFY(writer->exportStarter(&sheet));
        // A file-size limit stands for a full disk: writes past it fail.
        struct rlimit old {};
        getrlimit(RLIMIT_FSIZE, &old);
        // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
        // write fail with an error that the writer can handle.
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        if (full) {
            struct rlimit small = old;
            // Lowers the soft limit alone; the hard limit stays, so the old value can be set again
            // without special rights. 64 bytes are fewer than the XML declaration and the
            // stylesheet line need together.
            small.rlim_cur = 64;
            setrlimit(RLIMIT_FSIZE, &small);
        }
        writer.reset();
        // The limit holds for the whole process. It is lifted before the first check, because a
        // failed QCOMPARE leaves the function at once and would otherwise pass the limit on to
        // later tests.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, previous);
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &box = prompter.requests().at(0);
        QCOMPARE(box.title, QStringLiteral("XmlExporter"));
        QCOMPARE(box.icon, int(PromptRequest::Critical));
        const QString head = file + QStringLiteral("<br>") + file + QStringLiteral("<p>Die Datei kann nicht angelegt "
                                                                                   "werden: ");
        // The system's reason differs by case and platform, so the test requires just that some
        // text follows the fixed beginning.
        QVERIFY2(box.text.startsWith(head) && box.text.size() > head.size(), qPrintable(box.text));
        QVERIFY(!QFile::exists(file));
        // The wildcard also finds leftovers whose names begin with the target's name, such as a
        // temporary file with a suffix. For the missing folder the list is empty anyway.
        QCOMPARE(QDir(QFileInfo(file).absolutePath()).entryList(QStringList{QFileInfo(file).fileName() + "*"},
                                                               QDir::Files | QDir::Hidden),
                 QStringList());
    }
};

TAVIX_TEST_MAIN(TstXmlExporter)
#include "tst_xmlexporter.moc"
