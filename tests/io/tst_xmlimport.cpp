/*
 * Builds registration files as XML text, writes them to a temporary folder and checks what
 * XmlImport reads back from them. The helpers nest: a StarterXml gives one "Starter", document()
 * wraps a list of them in a complete "Meldung", and sheetXml() around judgement() fills a
 * starter's judged part. Constructing a reader already opens and parses the file and may set
 * message or prompt the user, so captures and scripted prompters are set up before it. import()
 * then fills clubs, athletes and starters, while competition, rule book year and judgements have
 * calls of their own. Tests with a "_data" partner run once per row of that table.
 */
#include "kurasxmlimport.h"
#include "logcapture.h"
#include "scriptedprompter.h"
#include "suitexmlfixture.h"
#include "testenv.h"
#include "xmlimport.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTranslator>
#include <QTemporaryDir>

#include <memory>

#include <zlib.h>

namespace {
// One "Starter" of a test document.
struct StarterXml
{
    // The defaults describe a starter that imports without fault, so a test changes just the field
    // it is about. An empty value here leaves the element out, which is different from writing an
    // empty element.
    QString number;            // "Startnummer", none when empty
    QString club = QStringLiteral("RV Musterstadt");
    QString best = QStringLiteral("14.03.2025");
    QString sheet = QStringLiteral("Adler, Anna");
    // Format is "Vorname|Nachname|Jahrgang"; xml() splits at the bars and reads three parts
    // without checking, so an entry with fewer would index past the end.
    QStringList persons = {QStringLiteral("Anna|Adler|2008")};
    QStringList personClubs;   // per person, for a start community
    // Positions 1 and 3 are filled and 2 is left out on purpose, so a reader that merely appended
    // the codes would put 1104n in the wrong place.
    QString exercises = QStringLiteral("<Uebung><LaufendeNummer>1</LaufendeNummer><Uebungsnummer>1001a</Uebungsnummer>"
                                       "</Uebung><Uebung><LaufendeNummer>3</LaufendeNummer><Uebungsnummer>1104n"
                                       "</Uebungsnummer></Uebung>");
    QString judged;            // "Wertungsblatt" elements

    // Puts the header data first, then one "Sportler" per person, then the exercise sheet and the
    // judged sheets. Field values go in unescaped, so they must already be valid XML text;
    // exercises and judged rely on this to bring in whole elements.
    QString xml() const
    {
        QString text = QStringLiteral("<Starter><Kopfdaten><Disziplin>1er Kunstfahren Frauen</Disziplin><AK>E</AK>"
                                      "<Geschlecht>w</Geschlecht><WBName>%1</WBName>")
                           .arg(sheet);
        if (!number.isEmpty())
            text += QStringLiteral("<Startnummer>%1</Startnummer>").arg(number);
        // With the club cleared the association goes too, and the starter has no club at header
        // level; startCommunity() uses this together with personClubs.
        if (!club.isEmpty())
            text += QStringLiteral("<Verein>%1</Verein><Verband>BDR</Verband>").arg(club);
        text += QStringLiteral("<Bestleistung><Punkte>123,45</Punkte><Datum>%1</Datum><Ort>Halle</Ort></Bestleistung>")
                    .arg(best);
        for (int i = 0; i < persons.size(); ++i) {
            const QStringList p = persons.at(i).split(QLatin1Char('|'));
            // The birth date is spread over two places: "Jahrgang" holds the year, "Geb" just day
            // and month. For the default person, 2008 with day 17 and month 5 must come back as 17
            // May 2008.
            text += QStringLiteral("<Sportler><Lizenznummer>100 1234 5678</Lizenznummer><Nation>GER</Nation>"
                                   "<Jahrgang>%3</Jahrgang><Name>%1 %2</Name><Vorname>%1</Vorname><Nachname>%2"
                                   "</Nachname><Geschlecht>w</Geschlecht><Geb Tag=\"17\" Monat=\"5\"/>")
                        .arg(p.at(0), p.at(1), p.at(2));
            // Clubs are matched to persons by index. A shorter list is allowed and leaves the
            // remaining persons without a club of their own.
            if (i < personClubs.size())
                text += QStringLiteral("<Verein>%1</Verein><Verband>BDR</Verband>").arg(personClubs.at(i));
            text += QStringLiteral("</Sportler>");
        }
        // The two-argument arg() replaces both markers in one pass, so a percent sign inside the
        // exercise text cannot be taken for the second marker.
        text += QStringLiteral("</Kopfdaten><Wertungsbogen>%1<Aufgestellt>12,30</Aufgestellt><Pruefsumme>0</Pruefsumme>"
                               "</Wertungsbogen>%2</Starter>")
                    .arg(exercises, judged);
        return text;
    }
};

QString document(const QList<StarterXml> &starters, const QString &head = QString(), const QString &logos = QString())
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Meldung><Version>20030602</Version>"
                                  "<Datum>01.02.2026</Datum>");
    // The default head stands in for a null string, not for an empty one. A test that passes a
    // head replaces software and rule book together, so whatever it omits is really absent from
    // the file.
    text += head.isNull() ? QStringLiteral("<Software><Programm>Lumo2008-Qt</Programm><Release>4.4.7.2</Release>"
                                           "</Software><Reglement>01.01.2026</Reglement>")
                          : head;
    // The place has two slashes to pin down the split: the postcode ends at the first one, and
    // "Muster/stadt" keeps the second. "Kontakt, Karl" likewise has to be split into last and
    // first name.
    text += QStringLiteral("<Wettkampf><Name>Pokal</Name><Ort>Halle</Ort><Ausrichter>RV</Ausrichter>"
                           "<Datum>14.03.2026</Datum></Wettkampf><Verantwortlich><Name>Kontakt, Karl</Name><Strasse>Weg 1"
                           "</Strasse><Ort>12345/Muster/stadt</Ort><Telefon>0123</Telefon><Email>karl@example.org</Email>"
                           "</Verantwortlich>");
    text += logos;
    text += QStringLiteral("<Startpositionen><Anzahl>%1</Anzahl>").arg(starters.size());
    for (const StarterXml &s : starters)
        text += s.xml();
    return text + QStringLiteral("</Startpositionen></Meldung>\n");
}

// qCompress() puts the uncompressed size in front of the zlib data as four bytes, highest first.
// Overwriting them lets the declared size differ from the real one: 65 MiB is 0x04100000 and
// becomes 04 10 00 00, while the data behind it stays intact.
QByteArray compressed(const QByteArray &bytes, quint32 declared)
{
    QByteArray out = qCompress(bytes, 9);
    out[0] = char(declared >> 24);
    out[1] = char(declared >> 16);
    out[2] = char(declared >> 8);
    out[3] = char(declared);
    return out;
}

// PNG bytes whose header declares width x height, with a real picture only
// when small.
QByteArray pngDeclaring(int width, int height)
{
    // The picture is at most 8 x 8, so a declared 20000 x 20000 costs next to no memory here; the
    // header is changed afterwards.
    QImage image(qMin(width, 8), qMin(height, 8), QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The header chunk follows the 8-byte signature: length, "IHDR", width,
    // height at 16 and 20, its CRC at 29.
    auto put32 = [&png](int at, quint32 v) {
        // PNG stores numbers with the highest byte first. For 20000, which is 0x4E20, the shifts
        // 24, 16, 8 and 0 write 00 00 4E 20.
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(v >> (24 - 8 * i));
    };
    put32(16, quint32(width));
    put32(20, quint32(height));
    // The checksum covers the chunk's type and its 13 data bytes, hence 17 bytes from offset 12.
    // It has to be computed after both sizes are written; with the old value a decoder could
    // refuse the header as damaged, and the size check would not be what is tested.
    put32(29, quint32(crc32(0, reinterpret_cast<const Bytef *>(png.constData() + 12), 17)));
    return png;
}

QString logoXml(const QString &club, const QByteArray &bytes)
{
    return QStringLiteral("<Logo Verein=\"%1\">%2</Logo>").arg(club, QString::fromLatin1(bytes.toBase64()));
}

// One jury's marks. The body is inserted last, so its text is not searched for markers again. The
// fixed deductions "1,50" and "0,20" are expected back in hundredths, as 150 and 20.
QString judgement(int jury, const QString &body)
{
    return QStringLiteral("<Wertung Kampfgericht=\"%1\"><Ansager Name=\"Ann\"/><Schreiber Name=\"Sam\"/>%2"
                          "<Abzug Ausf=\"1,50\" Schw=\"0,20\"/></Wertung>")
        .arg(jury)
        .arg(body);
}

// One judged sheet with its state and chief. The judgements may be empty or several joined
// together; judgedSheets() shows that a sheet without them still gives an entry, and that a
// finished sheet gives one per accepted jury.
QString sheetXml(const QString &state, const QString &judgements)
{
    return QStringLiteral("<Wertungsblatt><Wettkampf Name=\"Pokal\" Datum=\"2026-03-14\"/><Status>%1</Status>"
                          "<Obmann Name=\"Otto Obmann\"/>%2</Wertungsblatt>")
        .arg(state, judgements);
}
} // namespace

// The tests share one temporary folder, and most files stay in it until the object is destroyed. A
// new test should therefore choose a file name of its own; rows of the same table may overwrite
// each other's file.
class TstXmlImport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Returns the path, so that a call can stand directly in a reader's constructor.
    QString write(const QString &name, const QByteArray &bytes)
    {
        return TestEnv::writeFile(m_dir.filePath(name), bytes);
    }
    // UTF-8 matches the encoding that document() declares; umlauts would be misread if the two
    // differed.
    QString write(const QString &name, const QString &text) { return write(name, text.toUtf8()); }

    // Sorted by name, so two listings are equal exactly when the same file names exist; changed
    // contents do not show.
    QStringList folder() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

private slots:
    // The reference case: an untouched default starter is followed through every kind of record,
    // including the links between them by club and athlete id.
    void readsClubsAthletesAndRegistration()
    {
        XmlImport reader(write(QStringLiteral("plain.xml"), document({StarterXml()})));
        QVERIFY(reader.import());
        QCOMPARE(reader.clubs.size(), 1);
        const Club &club = reader.clubs.at(0);
        QCOMPARE(club.Name, QStringLiteral("RV Musterstadt"));
        QCOMPARE(club.Verband, QStringLiteral("BDR"));
        QCOMPARE(club.Fachwart.nachname, QStringLiteral("Kontakt"));
        QCOMPARE(club.Fachwart.plz, QStringLiteral("12345"));
        QCOMPARE(club.Fachwart.ort, QStringLiteral("Muster/stadt"));
        QCOMPARE(club.Fachwart.email, QStringLiteral("karl@example.org"));
        QCOMPARE(reader.athletes.size(), 1);
        const Athlete &anna = reader.athletes.at(0);
        QCOMPARE(anna.vorname, QStringLiteral("Anna"));
        // The spaces of "100 1234 5678" must be gone, so that the same licence compares equal
        // however it was grouped.
        QCOMPARE(anna.lizense, QStringLiteral("10012345678"));
        QCOMPARE(anna.birthDate, QDate(2008, 5, 17));
        QCOMPARE(anna.gender, 2);
        QCOMPARE(anna.verein, club.ID);
        QCOMPARE(reader.starters.size(), 1);
        const ACCompetitorData &r = reader.starters.at(0);
        QCOMPARE(r.ID, 1);
        QCOMPARE(r.clubID, club.ID);
        QCOMPARE(r.WbName, QStringLiteral("Adler, Anna"));
        QCOMPARE(r.getGender(), 2);
        QCOMPARE(r.getAgeClass(), 7);
        // Positions in the file count from 1, getFigure() from 0: number 1 is index 0, number 3 is
        // index 2, and the skipped number 2 reads as a null string at index 1.
        QCOMPARE(r.getFigure(0), QStringLiteral("1001a"));
        QCOMPARE(r.getFigure(1), QString());
        QCOMPARE(r.getFigure(2), QStringLiteral("1104n"));
        // Points are kept as whole hundredths: "12,30" becomes 1230, and the best score "123,45"
        // becomes 12345.
        QCOMPARE(r.given, 1230);
        QCOMPARE(int(r.team.Best), 12345);
        QCOMPARE(r.team.BestDatum, QDate(2025, 3, 14));
        QCOMPARE(r.getAthleteId(0), anna.id);
        // The competition is not part of import(); it is read into an object of the caller by a
        // separate call on the same reader.
        Competition competition;
        QVERIFY(reader.ImportWettbewerb(competition));
        QCOMPARE(competition.Name, QStringLiteral("Pokal"));
        QCOMPARE(competition.Veranstalter, QStringLiteral("RV"));
        QCOMPARE(competition.Datum, QDate(2026, 3, 14));
        QCOMPARE(reader.getReglementYear(), 2026);
    }

    // The digits that begin a file name serve as start number when the file holds one starter
    // without a usable number. 123 is taken, while 100 and 1000 lie outside the accepted range and
    // give 0, as does a name that begins with a letter.
    void startNumberFromFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("starters");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("expected");
        QTest::newRow("123") << "123.xml" << 1 << "" << 123;
        QTest::newRow("100") << "100.xml" << 1 << "" << 0;
        QTest::newRow("1000") << "1000.xml" << 1 << "" << 0;
        QTest::newRow("letter") << "a123.xml" << 1 << "" << 0;
        QTest::newRow("two starters") << "124.xml" << 2 << "" << 0;
        QTest::newRow("own number kept") << "125.xml" << 1 << "210" << 210;
        // "x" is present but is no number, so it counts as missing and the name decides; what
        // follows the digits in the name does not matter.
        QTest::newRow("number no number") << "126_gewertet.xml" << 1 << "x" << 126;
    }
    void startNumberFromFileName()
    {
        QFETCH(QString, name);
        QFETCH(int, starters);
        QFETCH(QString, number);
        QFETCH(int, expected);
        StarterXml first;
        first.number = number;
        StarterXml second;
        second.sheet = QStringLiteral("Berg, Bea");
        second.persons = QStringList{QStringLiteral("Bea|Berg|2009")};
        QList<StarterXml> list{first};
        // With two starters the name cannot belong to either of them, so the first one must stay
        // at 0 although 124 would be in range.
        if (starters == 2)
            list << second;
        XmlImport reader(write(name, document(list)));
        QVERIFY(reader.import());
        QCOMPARE(reader.starters.size(), starters);
        QCOMPARE(reader.starters.at(0).startNumber, expected);
    }

    // Two riders from different clubs start together. Without a club in the header, each rider's
    // own entry creates the club and links the athlete to it.
    void startCommunity()
    {
        StarterXml s;
        s.club.clear();
        s.sheet = QStringLiteral("Zweier");
        s.persons = QStringList{QStringLiteral("Anna|Adler|2008"), QStringLiteral("Bea|Berg|2009")};
        s.personClubs = QStringList{QStringLiteral("RV Musterstadt"), QStringLiteral("SC Anderswo")};
        XmlImport reader(write(QStringLiteral("sg.xml"), document({s})));
        QVERIFY(reader.import());
        QCOMPARE(reader.clubs.size(), 2);
        QCOMPARE(reader.athletes.size(), 2);
        QCOMPARE(reader.athletes.at(0).verein, reader.clubs.at(0).ID);
        QCOMPARE(reader.athletes.at(1).verein, reader.clubs.at(1).ID);
        QCOMPARE(reader.clubs.at(1).Name, QStringLiteral("SC Anderswo"));
        // Id 0 means that the registration belongs to no single club; the clubs are reached
        // through the athletes.
        QCOMPARE(reader.starters.at(0).clubID, 0);
        QCOMPARE(reader.starters.at(0).team.athletes.size(), 2);
    }

    // Old registrations may give less than a full date. Missing day and month count as 1, so
    // "3.2012" is 1 March 2012. Text without a year gives an invalid date, yet the import still
    // succeeds.
    void bestScoreDate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("date");
        QTest::newRow("year") << "2012" << QDate(2012, 1, 1);
        QTest::newRow("month year") << "3.2012" << QDate(2012, 3, 1);
        QTest::newRow("full") << "14.03.2025" << QDate(2025, 3, 14);
        QTest::newRow("empty") << "" << QDate();
        QTest::newRow("no year") << "x" << QDate();
    }
    void bestScoreDate()
    {
        QFETCH(QString, text);
        QFETCH(QDate, date);
        StarterXml s;
        s.best = text;
        XmlImport reader(write(QStringLiteral("best.xml"), document({s})));
        QVERIFY(reader.import());
        QCOMPARE(reader.starters.at(0).team.BestDatum, date);
    }

    // Faults in the exercise list stop the import with a message, which is compared as a whole.
    // The plus binds tighter than the stream operator, so two joined items end up in the one
    // "exercises" column.
    void exerciseListFaults_data()
    {
        QTest::addColumn<QString>("exercises");
        QTest::addColumn<QString>("message");
        const QString item = QStringLiteral("<Uebung><LaufendeNummer>%1</LaufendeNummer><Uebungsnummer>%2</Uebungsnummer>"
                                            "</Uebung>");
        QTest::newRow("doubled") << item.arg(2).arg("1001a") + item.arg(2).arg("1104n")
                                 << "Adler, Anna<br>Übung doppelt definiert";
        // A sheet has 30 positions, so 31 is the first one too high.
        QTest::newRow("position 31") << item.arg(31).arg("1001a") << "Adler, Anna<br>ungültige Übungsanzahl";
        QTest::newRow("other discipline") << item.arg(1).arg("1001a") + item.arg(2).arg("2101a")
                                          << "Adler, Anna<br>ungültige Ügungsnummer";
        // This is the one fault here whose message comes without the sheet's name in front.
        QTest::newRow("no number") << "<Uebung><Uebungsnummer>1001a</Uebungsnummer></Uebung>"
                                   << "keine laufende Nummer";
        QTest::newRow("no code") << "<Uebung><LaufendeNummer>1</LaufendeNummer></Uebung>"
                                 << "Adler, Anna<br>keine Übungs Nummer";
        // An empty code element is allowed, in contrast to the row above, where the element is
        // missing. The empty message marks the row as one that must import.
        QTest::newRow("empty code accepted") << item.arg(4).arg("") << "";
    }
    void exerciseListFaults()
    {
        QFETCH(QString, exercises);
        QFETCH(QString, message);
        StarterXml s;
        s.exercises = exercises;
        XmlImport reader(write(QStringLiteral("ex.xml"), document({s})));
        // The expected message doubles as the expected result: empty means that import() returns
        // true.
        QCOMPARE(reader.import(), message.isEmpty());
        QCOMPARE(reader.message, message);
    }

    void headerFaults()
    {
        StarterXml s;
        // The age class letter is case-sensitive: "e" is refused, and no half-read starter may
        // remain in the list.
        XmlImport lower(write(QStringLiteral("ak.xml"), document({s}).replace(QStringLiteral("<AK>E</AK>"),
                                                                             QStringLiteral("<AK>e</AK>"))));
        QVERIFY(!lower.import());
        QVERIFY(lower.starters.isEmpty());
        // Without "AK" the category text decides.
        XmlImport byText(write(QStringLiteral("noak.xml"), document({s}).remove(QStringLiteral("<AK>E</AK>"))));
        QVERIFY(byText.import());
        // Class 7 is the same value that the explicit "E" gives, now derived from "1er Kunstfahren
        // Frauen". The sex element is still in the file.
        QCOMPARE(byText.starters.at(0).getAgeClass(), 7);
        QCOMPARE(byText.starters.at(0).getGender(), 2);
    }

    void ruleBookYear_data()
    {
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("year");
        QTest::newRow("none") << "<Software><Programm>Lumo2008-Qt</Programm></Software>" << 2006;
        QTest::newRow("2014") << "<Reglement>01.01.2014</Reglement>" << 2014;
        QTest::newRow("no date") << "<Reglement>neu</Reglement>" << 0;
        QTest::newRow("old program") << "<Software><Programm>Tavix</Programm><Release>2.0.9.27</Release></Software>"
                                        "<Reglement>01.01.2020</Reglement>"
                                     << 2012;
        QTest::newRow("other release") << "<Software><Programm>Tavix</Programm><Release>2.0.9.28</Release>"
                                          "</Software><Reglement>01.01.2020</Reglement>"
                                       << 2020;
    }
    void ruleBookYear()
    {
        QFETCH(QString, head);
        QFETCH(int, year);
        XmlImport reader(write(QStringLiteral("year.xml"), document({StarterXml()}, head)));
        // The year is available right after construction; import() need not run first.
        QCOMPARE(reader.getReglementYear(), year);
    }

    // Three sheets give three entries: the certificate, jury 1 of the finished sheet, and the
    // sheet with the unknown state. Jury 2 is missing because its position 32 is out of range.
    void judgedSheets()
    {
        StarterXml s;
        s.judged = sheetXml(QStringLiteral("Attest"), judgement(4, QString()))
                   + sheetXml(QStringLiteral("Abgeschlossen"),
                              judgement(1, "<Uebung LfdNr=\"2\" X=\"1\" W=\"2\" S=\"3\" O=\"4\" P=\"50\"/>"
                                           "<VorStart X=\"1\"/><NachEnde O=\"2\"/>"
                                           "<Taktisch LfdNr=\"5\" Anzahl=\"2\" Pkt=\"1,50\"/>")
                                  + judgement(2, "<Uebung LfdNr=\"32\" X=\"1\"/>"))
                   + sheetXml(QStringLiteral("Unsinn"), QString());
        XmlImport reader(write(QStringLiteral("judged.xml"), document({s})));
        AutoDeleteList<Wertung_t> list;
        // Has to exist before ImportWertungen() runs, since the two log lines checked at the end
        // are written during that call.
        LogCapture log;
        QVERIFY(reader.ImportWertungen(list));
        // The reader must leave the list in its deleting mode; nothing in the test frees the
        // entries it receives.
        QVERIFY(list.isAutoDelete());
        QCOMPARE(list.size(), 3);
        const Wertung_t *certificate = list.at(0);
        QCOMPARE(certificate->State, 5);
        QCOMPARE(QString::fromUtf8(certificate->Obmann), QStringLiteral("Otto Obmann"));
        // The certificate's judgement does contain the announcer "Ann" and a deduction of 1,50.
        // Both must be ignored, while the chief, who belongs to the sheet itself, is kept.
        QCOMPARE(QString::fromUtf8(certificate->Ansager), QString());
        QCOMPARE(certificate->AbzugAusf, 0);
        const Wertung_t *judged = list.at(1);
        QCOMPARE(judged->State, 4);
        QCOMPARE(judged->Gericht, 1);
        QCOMPARE(QString::fromUtf8(judged->Ansager), QStringLiteral("Ann"));
        QCOMPARE(judged->AbzugAusf, 150);
        QCOMPARE(judged->AbzugSchw, 20);
        // "LfdNr" 2 is stored at index 1, because the array counts from 0.
        QCOMPARE(int(judged->exercises[1].S), 3);
        QCOMPARE(int(judged->exercises[1].P), 50);
        QCOMPARE(int(judged->beforeStart.X), 1);
        QCOMPARE(int(judged->afterEnd.O), 2);
        // The tactical entry, unlike the array of exercises, keeps the position as written, so 5
        // stays 5. Its points are hundredths again.
        QCOMPARE(int(judged->tactical[0].exercise), 5);
        QCOMPARE(int(judged->tactical[0].count), 2);
        QCOMPARE(int(judged->tactical[0].points), 150);
        // An unknown state does not drop the sheet; it is kept with state 0 and noted in the log.
        QCOMPARE(list.at(2)->State, 0);
        QVERIFY(log.contains(QStringLiteral("LfdNr = 32 OUT OF RANGE!")));
        QVERIFY(log.contains(QStringLiteral("unknown WertungsSate=Unsinn")));
    }

    // A judgement's exercise position must be a number in range: a missing
    // or unreadable one is out of range and drops that jury's judgement;
    // the chief's own files write 0 (before the start) and 31 (after the end).
    void exercisePosition_data()
    {
        QTest::addColumn<QString>("element");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("slot"); // 1-30 exercise, 0 before start, 31 after end
        QTest::newRow("exercise 5") << "<Uebung LfdNr=\"5\" X=\"3\"/>" << true << 5;
        QTest::newRow("before the start as 0") << "<Uebung LfdNr=\"0\" X=\"3\"/>" << true << 0;
        QTest::newRow("after the end as 31") << "<Uebung LfdNr=\"31\" X=\"3\"/>" << true << 31;
        // The slot of -1 is a mere filler: rows that are not kept return before it is used as an
        // index.
        QTest::newRow("no position") << "<Uebung X=\"3\"/>" << false << -1;
        QTest::newRow("empty position") << "<Uebung LfdNr=\"\" X=\"3\"/>" << false << -1;
        QTest::newRow("position abc") << "<Uebung LfdNr=\"abc\" X=\"3\"/>" << false << -1;
        QTest::newRow("position 2x") << "<Uebung LfdNr=\"2x\" X=\"3\"/>" << false << -1;
        QTest::newRow("position -1") << "<Uebung LfdNr=\"-1\" X=\"3\"/>" << false << -1;
    }
    void exercisePosition()
    {
        QFETCH(QString, element);
        QFETCH(bool, kept);
        QFETCH(int, slot);
        StarterXml s;
        // Jury 1 is valid in each row. It shows that a bad position costs just the judgement it
        // stands in, not the whole sheet or the call.
        s.judged = sheetXml(QStringLiteral("Abgeschlossen"),
                            judgement(1, QStringLiteral("<Uebung LfdNr=\"2\" W=\"1\"/>"))
                                + judgement(2, element));
        XmlImport reader(write(QStringLiteral("position.xml"), document({s})));
        AutoDeleteList<Wertung_t> list;
        QVERIFY(reader.ImportWertungen(list));
        QCOMPARE(list.size(), kept ? 2 : 1);
        QCOMPARE(list.at(0)->Gericht, 1);
        QCOMPARE(int(list.at(0)->exercises[1].W), 1);
        // A dropped judgement leaves one entry, so list.at(1) below would be out of range.
        if (!kept)
            return;
        const Wertung_t *w = list.at(1);
        QCOMPARE(w->Gericht, 2);
        // Slots 0 and 31 have members of their own; the others are shifted by one, so slot 5 is
        // read from exercises[4].
        const Wertung_t::Marks &marks =
            slot == 0 ? w->beforeStart : slot == 31 ? w->afterEnd : w->exercises[slot - 1];
        QCOMPARE(int(marks.X), 3);
        // A position wrongly read as 0 would land in the marks before the start, so these must be
        // untouched for the other slots.
        if (slot != 0)
            QCOMPARE(int(w->beforeStart.X), 0);
    }

    // The fuzzing seeds of the extensions of ISO-2022-JP read back, by the
    // suite's and the federation's reader, as the names they were written
    // with: the extra sets of -1 and the single shifts (also across a line
    // break) and extra sets of -2 are decoded.
    void iso2022JpSeeds_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("seed");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("sheet");
        const QString sheetOne = QString::fromUtf8("\u4e42\u4e02 1");
        const QString sheetTwo = QString::fromUtf8("\u0391\u03bb\u03c6\u03b1 \ud55c \u4eec");
        // Both seeds exist in the corpus of each target, which makes four rows with the same
        // expected names for two different readers.
        for (const char *target : {"fuzz_suitexml", "fuzz_federationxml"}) {
            QTest::addRow("%s ISO-2022-JP-1", target) << target << "seed-iso-2022-jp-1.xml"
                                                      << QString::fromUtf8("Zo\u00eb")
                                                      << QString::fromUtf8("Ber\u4e02") << sheetOne;
            QTest::addRow("%s ISO-2022-JP-2", target) << target << "seed-iso-2022-jp-2.xml"
                                                      << QString::fromUtf8("Zo\u00eb")
                                                      << QString::fromUtf8("B\u00ebr") << sheetTwo;
        }
    }
    void iso2022JpSeeds()
    {
        QFETCH(QString, target);
        QFETCH(QString, seed);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(QString, sheet);
        const QString path = TestEnv::sourceDir() + QStringLiteral("/tests/fuzz/corpus/%1/%2").arg(target, seed);
        // Checked separately so that a seed that is not there is reported with its path and not as
        // a failed import.
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        // The target's name picks the reader; from there on both are used through their common
        // base, so the checks hold for either format.
        std::unique_ptr<MeldeImporter> reader;
        if (target == QLatin1String("fuzz_suitexml"))
            reader = std::make_unique<XmlImport>(path);
        else
            reader = std::make_unique<KurasXmlImport>(path);
        QVERIFY2(reader->import(), qPrintable(reader->message));
        QCOMPARE(reader->athletes.size(), 1);
        QCOMPARE(reader->athletes.at(0).vorname, first);
        QCOMPARE(reader->athletes.at(0).nachname, last);
        QCOMPARE(reader->starters.size(), 1);
        QCOMPARE(reader->starters.at(0).WbName, sheet);
    }

    // A file with a foreign root element is recognised while the reader is constructed. The reader
    // stays usable: its calls return false and the year falls back to 2006, and the refusal is
    // left in message without a prompt.
    void notSuiteXml()
    {
        ScriptedPrompter prompter;
        XmlImport reader(write(QStringLiteral("kuras.xml"), QStringLiteral("<Kunstradmeldung><Starter/></Kunstradmeldung>")));
        QCOMPARE(reader.message, QStringLiteral("Die Datei enthält nicht das erwartete Datenformat.<br>Wahrscheinlich "
                                                "handelt es sich um eine <b>BDR/Kuras XML</b> Meldung."));
        QVERIFY(!reader.import());
        QCOMPARE(reader.getReglementYear(), 2006);
        Competition c;
        QVERIFY(!reader.ImportWettbewerb(c));
        QVERIFY(prompter.requests().isEmpty());

        // A file that does not exist is reported the same way, through message and false results.
        XmlImport missing(m_dir.filePath(QStringLiteral("missing.xml")));
        QCOMPARE(missing.message, QStringLiteral("file couldn't be opened"));
        QVERIFY(!missing.ImportVereine());
    }

    void syntaxErrorWarnsAndReadsWhatWasParsed()
    {
        ScriptedPrompter prompter;
        QString text = document({StarterXml()});
        // The unclosed element comes after the last starter, so the error strikes when the
        // registrations have already been parsed.
        text.replace(QStringLiteral("</Meldung>"), QStringLiteral("<kaputt></Meldung>"));
        XmlImport reader(write(QStringLiteral("broken.xml"), text));
        // One prompt, shown by the constructor; the later import() succeeds with the starter that
        // was read before the error.
        QCOMPARE(prompter.requests().size(), 1);
        QCOMPARE(prompter.requests().at(0).title, QStringLiteral("XmlImport"));
        QVERIFY(prompter.requests().at(0).text.startsWith(
            QStringLiteral("Beim Einlesen der Meldedatei ist folgende Warnung aufgetreten:<br>XML-Syntax-Error ")));
        QVERIFY(reader.message.startsWith(QStringLiteral("XML-Syntax-Error ")));
        QVERIFY(reader.import());
        QCOMPARE(reader.starters.size(), 1);
    }

    // The parser's message reaches the warning as written, also where its
    // translation carries markup characters.
    void syntaxErrorShownAsWritten()
    {
        class MarkupTranslator : public QTranslator
        {
        public:
            // No translation file is loaded, so the base class would call itself empty, and
            // installTranslator() refuses an empty translator.
            bool isEmpty() const override { return false; }
            QString translate(const char *context, const char *source, const char *, int) const override
            {
                // A null string means "no translation here", which leaves the other texts as they
                // are. The source text must match the reader's letter for letter, or the message
                // checked below would come out untranslated.
                if (qstrcmp(context, "XmlImport") != 0
                    || qstrcmp(source, "XML-Syntax-Error %1 (line %2, column %3)") != 0)
                    return QString();
                return QStringLiteral("<b>XML</b> &amp; <i>%1</i> (%2, %3)");
            }
        };
        MarkupTranslator translator;
        QVERIFY(QCoreApplication::installTranslator(&translator));
        ScriptedPrompter prompter;
        QString text = document({StarterXml()});
        text.replace(QStringLiteral("</Meldung>"), QStringLiteral("<kaputt></Meldung>"));
        XmlImport reader(write(QStringLiteral("marked.xml"), text));
        // The message was put together during construction, so the translator can go before the
        // checks.
        QCoreApplication::removeTranslator(&translator);
        QVERIFY2(reader.message.startsWith(QStringLiteral("<b>XML</b> &amp; <i>tag mismatch</i> (2, ")),
                 qPrintable(reader.message));
        QCOMPARE(prompter.requests().size(), 1);
        const QString shown = ScriptedPrompter::shownText(prompter.requests().at(0));
        // The message must appear to the user with its tags and "&amp;" visible as characters. If
        // they were taken as markup, the shown text would lack them and the comparison would fail.
        QVERIFY2(shown.contains(reader.message), qPrintable(shown));
    }

    // Compressed and hostile files.
    void compressedReadsInMemory()
    {
        const QByteArray plain = document({StarterXml()}).toUtf8();
        // Sits where an inflated copy would most likely be written; its content reveals an
        // overwrite, which a listing of names would miss.
        write(QStringLiteral("zip.xml"), QByteArray("beside"));
        const QString path = write(QStringLiteral("zip.XQZ"), qCompress(plain, 9));
        const QStringList before = folder();
        {
            XmlImport reader(path);
            QVERIFY(reader.import());
            QCOMPARE(reader.starters.size(), 1);
            QCOMPARE(reader.starters.at(0).getFigure(2), QStringLiteral("1104n"));
            QCOMPARE(reader.athletes.at(0).birthDate, QDate(2008, 5, 17));
            // Compared once while the reader is alive and once after it is gone, to catch a
            // temporary file that is cleaned up on destruction.
            QCOMPARE(folder(), before);
        }
        QCOMPARE(folder(), before);
        QFile beside(m_dir.filePath(QStringLiteral("zip.xml")));
        QVERIFY(beside.open(QIODevice::ReadOnly));
        QCOMPARE(beside.readAll(), QByteArray("beside"));

        // A ".xqz" that holds plain XML reads as plain XML.
        XmlImport plainXqz(write(QStringLiteral("plain.xqz"), plain));
        QVERIFY(plainXqz.import());
        QCOMPARE(plainXqz.starters.size(), 1);

        const QString target = m_dir.filePath(QStringLiteral("inflated.xml"));
        QVERIFY(uncompressFile(path, target));
        QFile inflated(target);
        QVERIFY(inflated.open(QIODevice::ReadOnly));
        QCOMPARE(inflated.readAll(), plain);
        // The target still exists from the successful call before. When the source is not
        // compressed, the call must fail and leave no old target behind that could pass for its
        // result.
        QVERIFY(!uncompressFile(m_dir.filePath(QStringLiteral("plain.xqz")), target));
        QVERIFY(!QFile::exists(target));
    }

    // Each row must be refused for a different reason: entity declarations, the size of a plain
    // file, the size a compressed file declares, and the size it really has.
    void hostileFilesRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        const QByteArray plain = document({StarterXml()}).toUtf8();
        QByteArray entities = plain;
        entities.replace("<Meldung>", "<!DOCTYPE Meldung [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;\">]><Meldung>");
        QTest::newRow("entity declarations") << "entities.xml" << entities;
        QByteArray big = plain;
        // The padding is an XML comment, so the document stays well-formed and nothing but its
        // size can be the reason for refusal.
        big.replace("<Startpositionen>", "<!--" + QByteArray(20 * 1024 * 1024, 'x') + "--><Startpositionen>");
        QTest::newRow("20 MiB") << "big.xml" << big;
        // The content is small and correct; the declared size alone has to be enough for a
        // refusal.
        QTest::newRow("declares past 64 MiB") << "declared.xqz" << compressed(plain, 65u * 1024 * 1024);
        QByteArray bomb = plain;
        bomb.replace("<Startpositionen>", "<!--" + QByteArray(65 * 1024 * 1024, ' ') + "--><Startpositionen>");
        // The reverse case: the header names the small size of the plain document, but the data
        // grows beyond 65 MiB. A check of the header alone would let it through.
        QTest::newRow("inflates past 64 MiB") << "bomb.xqz" << compressed(bomb, quint32(plain.size()));
    }
    void hostileFilesRefused()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        ScriptedPrompter prompter;
        XmlImport reader(write(name, bytes));
        QVERIFY2(reader.message.startsWith(QStringLiteral("Die Datei wird nicht gelesen: ")), qPrintable(reader.message));
        QVERIFY(!reader.import());
        // Refusal happens before anything is taken over, so no partly filled lists may remain, and
        // the user is not prompted.
        QVERIFY(reader.clubs.isEmpty());
        QVERIFY(reader.starters.isEmpty());
        AutoDeleteList<Wertung_t> list;
        QVERIFY(!reader.ImportWertungen(list));
        QVERIFY(prompter.requests().isEmpty());
        // Keeps the large row files from piling up in the shared folder.
        QFile::remove(m_dir.filePath(name));
    }

    // A document type by itself is no reason for refusal, in contrast to the entity declarations
    // above. The import must succeed although the test provides no such definition file.
    void plainDoctypeReads()
    {
        QByteArray bytes = document({StarterXml()}).toUtf8();
        bytes.replace("<Meldung>", "<!DOCTYPE Meldung SYSTEM \"http://127.0.0.1:9/meldung.dtd\"><Meldung>");
        XmlImport reader(write(QStringLiteral("doctype.xml"), bytes));
        QVERIFY(reader.import());
        QCOMPARE(reader.starters.size(), 1);
    }

    // Every registration of its own club: each is read as a club of its own
    // (how the reading grows with the clubs' number is a benchmark case).
    void manyClubsRead()
    {
        const int clubs = 2000;
        QList<StarterXml> starters;
        for (int i = 0; i < clubs; ++i) {
            StarterXml starter;
            // Names of letters: digits do not tell clubs apart.
            starter.club = QStringLiteral("RV ") + SuiteXmlFixture::lastName(i);
            starter.sheet = QStringLiteral("Starter %1").arg(i + 1);
            // Just the first starter has a person, and none has exercises. That keeps the file
            // small and shows that such bare registrations are accepted.
            if (i > 0)
                starter.persons.clear();
            starter.exercises.clear();
            starters << starter;
        }
        XmlImport reader(write(QStringLiteral("clubs.xml"), document(starters)));
        QVERIFY(reader.import());
        // Two names taken for the same club would make this count smaller than 2000.
        QCOMPARE(reader.clubs.size(), clubs);
    }

    // Three logos: a good one, one whose header declares 400 million pixels, and one for a club
    // that has no registration. The second is dropped with a log line while its club stays; the
    // third must not create a club, so there are still two.
    void logosChecked()
    {
        StarterXml second;
        second.club = QStringLiteral("SC Anderswo");
        second.sheet = QStringLiteral("Berg, Bea");
        second.persons = QStringList{QStringLiteral("Bea|Berg|2009")};
        const QString logos = logoXml(QStringLiteral("RV Musterstadt"), pngDeclaring(8, 8))
                              + logoXml(QStringLiteral("SC Anderswo"), pngDeclaring(20000, 20000))
                              + logoXml(QStringLiteral("Nicht gemeldet"), pngDeclaring(8, 8));
        LogCapture log;
        XmlImport reader(write(QStringLiteral("logo.xml"), document({StarterXml(), second}, QString(), logos)));
        QVERIFY(reader.import());
        QCOMPARE(reader.clubs.size(), 2);
        QVERIFY(!reader.clubs.at(0).logo.data.isEmpty());
        QVERIFY(reader.clubs.at(1).logo.data.isEmpty());
        QVERIFY(log.contains(QStringLiteral("XmlImport: logo of 'SC Anderswo' dropped: 20000 x 20000 pixels")));
    }
};

// The class with Q_OBJECT is defined in this source file and not in a header, so its generated moc
// code has to be included here, after the class.
TAVIX_TEST_MAIN(TstXmlImport)
#include "tst_xmlimport.moc"
