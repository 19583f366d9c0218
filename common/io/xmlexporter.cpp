/*
 * Builds a registration document as a DOM tree in memory and writes it to disk once. The
 * constructor lays down the root, exportStarter adds the general data on its first call and then
 * one Starter element per call, and finish fills in the count, saves and frees the tree.
 * exportWertungsbogen converts its sheet and hands it to exportStarter. A null m_document means
 * that nothing is left to write, and exportStarter and finish then return false. XmlImport reads
 * these element names, joined fields and codes back, so both sides have to change together.
 */
#include "xmlexporter.h"

#include "accompetitorsheet.h"
#include "conversions.h"
#include "meldelistedb.h"
#include "quonprops.h"
#include "reglementdb.h"
#include "sheetprinttexts.h"
#include "textroutines.h"
#include "userprompt.h"
#include "wertungsbogen.h"
#include "wertunglistedb.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDate>
#include <QDebug>
#include <QSaveFile>
#include <QTextStream>

namespace {
// Writes bytes through a save file, so the target is replaced only when every
// byte reached the disk; the error text when it fails.
QString saveBytes(const QString &fileName, const QByteArray &bytes, QIODevice::OpenMode mode)
{
    QSaveFile file(fileName);
    // NotOpen is zero and so adds nothing to the mode; the bytes then go out untranslated.
    if (!file.open(QIODevice::WriteOnly | mode))
        return file.errorString();
    // A short write counts as a failure. The error text is fetched before cancelWriting, because
    // that call sets an error of its own and would hide the real cause.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString error = file.errorString();
        file.cancelWriting();
        return error;
    }
    if (!file.commit())
        return file.errorString();
    // An empty text means success, and both callers test for just that.
    return QString();
}

QByteArray compress(const QByteArray &bytes)
{
    // qCompress puts the uncompressed length in front of the stream, so 300 bytes of input begin
    // with 00 00 01 2C. Empty input gives four zero bytes and no stream.
    return qCompress(bytes, 9);
}

// The numbers are the indexes of the importer's stateWords table, so the two must agree. A state
// without a word here, such as 0, 1 or 3, gives an empty text, and the Status element is then
// written without content.
const char *stateWord(int state)
{
    switch (state) {
    case 2: return "Abgebrochen";
    case 4: return "Abgeschlossen";
    case 5: return "Attest";
    case 6: return "Fehlt";
    default: return "";
    }
}
} // namespace

XmlExporter::XmlExporter(const QString &fileName, int starterCount, int responsibleClub, bool compressed)
    : MeldeExporter(fileName, starterCount, responsibleClub)
    , m_compressed(compressed)
{
    // Without a file name no document is created, so every later export call returns false and the
    // destructor writes nothing.
    if (fileName.isEmpty())
        return;
    m_document = new QDomDocument;
    m_root = m_document->createElement(QStringLiteral("Meldung"));
    m_document->appendChild(m_root);
    addText(m_root, QStringLiteral("Version"), QStringLiteral("20030602"));
    addText(m_root, QStringLiteral("Datum"), QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

XmlExporter::~XmlExporter()
{
    // If finish was called before, the document is already gone and this does nothing. The result
    // is dropped here, so a caller that needs to know about a failure has to call finish itself.
    finish();
}

bool XmlExporter::finish()
{
    if (!m_document)
        return false;
    const bool written = writeFile();
    // The element handles are reset before the document is deleted, so that no member still refers
    // to its nodes. This happens after a failed write as well: there is no second attempt, and a
    // later call returns false.
    m_positions = QDomElement();
    m_root = QDomElement();
    delete m_document;
    m_document = nullptr;
    return written;
}

QString XmlExporter::ageClassLetter(int ageClass)
{
    // The importer searches the same string and adds 1 to the index, so the order of the letters
    // must match. Class 3 is written as B, found there at index 2 and read back as 3.
    static const char letters[] = "DCBASJE";
    return ageClass >= 1 && ageClass <= 7 ? QString(QLatin1Char(letters[ageClass - 1])) : QStringLiteral("?");
}

QString XmlExporter::stylesheetAddress()
{
    return QuonProps::instance()->get(QStringLiteral("XSL_HOST"), "http://localhost")
           + QStringLiteral("/xml/2005/LumoExport.xsl");
}

// Needs a live m_document. An empty text adds no text node, which is how callers create containers
// and elements that carry attributes only. The returned QDomElement is a handle to the node
// already in the tree, so whatever is added to it later lands in the document.
QDomElement XmlExporter::addText(QDomElement &parent, const QString &tag, const QString &text)
{
    QDomElement element = m_document->createElement(tag);
    if (!text.isEmpty())
        element.appendChild(m_document->createTextNode(text));
    parent.appendChild(element);
    return element;
}

// Copies the starter and the judgements into a temporary ACCompetitorSheet that lives until
// exportStarter returns. The judgements have to be in it before that call, because
// writeWertungsblaetter reads them from the object.
bool XmlExporter::exportWertungsbogen(Wertungsbogen *sheet)
{
    ACCompetitorSheet object(qobject_cast<MeldeListeDB *>(sheet->getMeldeDB()), sheet->getReglement(), Competition());
    if (m_headerPending) {
        // The competition of the sheet's header (without a judgement: the
        // sheet's own competition, not a jury's form of its name).
        SheetPrintTexts texts;
        // This is done for the first sheet only, as writeHeader runs once and takes the
        // competition from the sheet it is given.
        sheet->fillPrintHeader(texts, nullptr);
        object.setWettkampf(texts.wettkampf);
    }
    object.setCompetitor(ACCompetitorData(*sheet->getStarter()));
    for (const Wertung_t *w : sheet->getWertungen())
        object.judgements.append(ACJudgementData(*w));
    return exportStarter(&object);
}

bool XmlExporter::exportStarter(ACCompetitorSheet *sheet)
{
    if (!m_document)
        return false;
    // The general data comes from the first starter exported; the competition and rule book of
    // later sheets do not reach the header. An export without starters holds no more than version
    // and date.
    if (m_headerPending) {
        writeHeader(sheet);
        m_headerPending = false;
    }
    if (m_positions.isNull()) {
        m_positions = m_document->createElement(QStringLiteral("Startpositionen"));
        m_root.appendChild(m_positions);
        // The number of starters is not known yet. The empty element keeps the place in front of
        // the starters, and writeFile fills it.
        addText(m_positions, QStringLiteral("Anzahl"), QString());
        m_starterCount = 0;
    }
    CompetitorPrintTexts texts;
    sheet->fillPrintHeader(texts);
    const ACCompetitorData &registration = sheet->competitor;

    QDomElement starter = m_document->createElement(QStringLiteral("Starter"));
    m_positions.appendChild(starter);
    QDomElement header = addText(starter, QStringLiteral("Kopfdaten"), QString());
    addText(header, QStringLiteral("Disziplin"), texts.category);
    addText(header, QStringLiteral("AK"), ageClassLetter(registration.getAgeClass()));
    addText(header, QStringLiteral("Geschlecht"), QString(QLatin1Char(genderToChar(registration.getGender()))));
    addText(header, QStringLiteral("WBName"), registration.WbName);
    if (registration.startNumber > 0)
        addText(header, QStringLiteral("Startnummer"), QString::number(registration.startNumber));
    // In a Startgemeinschaft the athletes may belong to different clubs, so club and federation
    // are left out of the header and writePerson adds them to each athlete instead.
    const bool community = sheet->team.isStartgemeinschaft();
    if (!community) {
        addText(header, QStringLiteral("Verein"), texts.club);
        addText(header, QStringLiteral("Verband"), texts.federation);
    }
    QDomElement best = addText(header, QStringLiteral("Bestleistung"), QString());
    addText(best, QStringLiteral("Punkte"), texts.bestScore);
    addText(best, QStringLiteral("Datum"), texts.bestScoreDate);
    addText(best, QStringLiteral("Ort"), texts.bestScorePlace);
    if (registration.team.ID != 0) {
        addText(header, QStringLiteral("TeamName"), registration.team.Name);
        if (!registration.team.Email.isEmpty())
            addText(header, QStringLiteral("TeamMail"), registration.team.Email);
    }
    // The importer tells the two groups apart by the tag alone: Sportler joins the team,
    // Substitute becomes a substitute.
    const struct {
        int kind;
        const char *tag;
    } groups[] = {{ACTeam::Regular, "Sportler"}, {ACTeam::Substitutes, "Substitute"}};
    for (const auto &group : groups) {
        QuonDBList<ExpandedAthlete> athletes;
        sheet->getAthletes(athletes, group.kind, false);
        for (const ExpandedAthlete &athlete : qAsConst(athletes)) {
            QDomElement person = addText(header, QLatin1String(group.tag), QString());
            writePerson(person, athlete, community);
        }
    }

    QDomElement exercises = addText(starter, QStringLiteral("Wertungsbogen"), QString());
    QList<Uebung> rows;
    sheet->getUebungsListe(rows);
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).code.text().isEmpty())
            continue;
        QDomElement exercise = addText(exercises, QStringLiteral("Uebung"), QString());
        // The number is that of the row, not of the entry. If rows 1 and 3 are filled and row 2 is
        // blank, the numbers written are 1 and 3, so the gap survives.
        addText(exercise, QStringLiteral("LaufendeNummer"), QString::number(i + 1));
        addText(exercise, QStringLiteral("Uebungsnummer"), rows.at(i).code.text());
    }
    addText(exercises, QStringLiteral("Aufgestellt"), texts.declaredPoints);
    addText(exercises, QStringLiteral("Pruefsumme"), texts.checksum);

    writeWertungsblaetter(starter, sheet);
    ++m_starterCount;
    return true;
}

void XmlExporter::writeHeader(ACCompetitorSheet *sheet)
{
    QDomElement software = addText(m_root, QStringLiteral("Software"), QString());
    addText(software, QStringLiteral("Programm"), QStringLiteral("Lumo2008-Qt"));
    addText(software, QStringLiteral("Release"), QStringLiteral("4.4.7.2"));
    if (sheet->ruleBook)
        addText(m_root, QStringLiteral("Reglement"), sheet->ruleBook->version());
    const Competition &competition = sheet->getWettkampf();
    QDomElement event = addText(m_root, QStringLiteral("Wettkampf"), QString());
    addText(event, QStringLiteral("Name"), sqlSafe(competition.Name));
    addText(event, QStringLiteral("Ort"), sqlSafe(competition.Ort));
    addText(event, QStringLiteral("Ausrichter"), sqlSafe(competition.Veranstalter));
    addText(event, QStringLiteral("Datum"), competition.Datum.toString(QStringLiteral("dd.MM.yyyy")));
    // Club number 0 leaves the contact out altogether. With a number but no database, the element
    // is still written, from the fields of a newly made Club.
    if (m_responsibleClub != 0) {
        Club club;
        if (sheet->registrationDb)
            sheet->registrationDb->getVerein(club, m_responsibleClub, false);
        const Athlete &contact = club.Fachwart;
        QDomElement responsible = addText(m_root, QStringLiteral("Verantwortlich"), QString());
        addText(responsible, QStringLiteral("Name"), contact.displayName());
        addText(responsible, QStringLiteral("Strasse"), contact.strasse);
        // Postcode and town share one element. The importer splits at the first slash, so
        // 10115/Berlin comes back as two fields.
        addText(responsible, QStringLiteral("Ort"), contact.plz + QLatin1Char('/') + contact.ort);
        addText(responsible, QStringLiteral("Telefon"), contact.tel);
        addText(responsible, QStringLiteral("Fax"), contact.fax);
        addText(responsible, QStringLiteral("Email"), contact.email);
    }
}

void XmlExporter::writePerson(QDomElement &person, const ExpandedAthlete &athlete, bool withClub)
{
    // The date is spread over two elements: the year in Jahrgang, day and month as attributes of
    // Geb. An invalid date is written as zeros throughout, and month 0 makes the importer's QDate
    // invalid again.
    const QDate birth = athlete.birthDate;
    addText(person, QStringLiteral("Lizenznummer"), athlete.lizense);
    addText(person, QStringLiteral("Nation"), athlete.nation);
    addText(person, QStringLiteral("Jahrgang"), QString::number(birth.isValid() ? birth.year() : 0));
    addText(person, QStringLiteral("Name"), athlete.displayName());
    addText(person, QStringLiteral("Vorname"), athlete.vorname);
    addText(person, QStringLiteral("Nachname"), athlete.nachname);
    addText(person, QStringLiteral("Geschlecht"), QString(QLatin1Char(genderToChar(athlete.gender))));
    QDomElement date = addText(person, QStringLiteral("Geb"), QString());
    date.setAttribute(QStringLiteral("Tag"), birth.isValid() ? birth.day() : 0);
    date.setAttribute(QStringLiteral("Monat"), birth.isValid() ? birth.month() : 0);
    if (withClub) {
        addText(person, QStringLiteral("Verein"), athlete.vereinName);
        addText(person, QStringLiteral("Verband"), athlete.verband);
    }
}

// Puts neighbouring judgements of one competition under one Wertungsblatt. Competitions 5, 5, 7
// with juries 1, 2, 1 give two sheets, the first with two Wertung elements. Judgements of one
// competition must therefore stand next to each other in the list. Status, Obmann and times are
// taken from the first judgement of a group.
void XmlExporter::writeWertungsblaetter(QDomElement &starter, ACCompetitorSheet *sheet)
{
    QDomElement current;
    int previousCompetition = 0;
    bool first = true;
    auto *judgementDb = qobject_cast<WertungListeDB *>(sheet->registrationDb);
    for (const ACJudgementData &j : qAsConst(sheet->judgements)) {
        // The flag covers a first judgement whose WettID is 0: it would equal the initial
        // previousCompetition, and current would still be a null element. Jury 0 opens a new sheet
        // every time.
        if (first || j.WettID != previousCompetition || j.Gericht == 0) {
            current = addText(starter, QStringLiteral("Wertungsblatt"), QString());
            QDomElement event = addText(current, QStringLiteral("Wettkampf"), QString());
            Competition competition;
            // Jury 0, a missing database and a failed lookup all end in the other branch, where
            // the judgement's own time stamp takes the place of the competition date.
            if (j.Gericht != 0 && judgementDb && judgementDb->getCompetition(competition, j.WettID)) {
                event.setAttribute(QStringLiteral("Name"), competition.Name);
                event.setAttribute(QStringLiteral("Datum"), competition.Datum.toString(QStringLiteral("yyyy-MM-dd")));
            } else {
                event.setAttribute(QStringLiteral("Name"), QStringLiteral("Training"));
                event.setAttribute(QStringLiteral("Datum"), j.timeStamp.date().toString(QStringLiteral("yyyy-MM-dd")));
                event.setAttribute(QStringLiteral("Zeit"), j.timeStamp.time().toString(QStringLiteral("hh:mm")));
            }
            addText(current, QStringLiteral("Status"), QLatin1String(stateWord(j.State)));
            addText(current, QStringLiteral("Obmann"), QString()).setAttribute(QStringLiteral("Name"), j.Obmann);
            if (j.times.isSet()) {
                QDomElement times = addText(current, QStringLiteral("Zeiten"), QString());
                times.setAttribute(QStringLiteral("total"),
                                   int(j.times.total) > 0 ? QString::fromLatin1(formatSeconds(int(j.times.total)))
                                                          : QString());
                const int8_t values[] = {j.times.m1, j.times.m2, j.times.m3, j.times.m4, j.times.m5, j.times.m6};
                for (int i = 0; i < 6; ++i) {
                    if (values[i] != 0)
                        times.setAttribute(QStringLiteral("m%1").arg(i + 1), int(values[i]));
                }
            }
        }
        first = false;
        previousCompetition = j.WettID;

        QDomElement judgement = addText(current, QStringLiteral("Wertung"), QString());
        judgement.setAttribute(QStringLiteral("Kampfgericht"), j.Gericht);
        addText(judgement, QStringLiteral("Ansager"), QString()).setAttribute(QStringLiteral("Name"), j.Ansager);
        addText(judgement, QStringLiteral("Schreiber"), QString()).setAttribute(QStringLiteral("Name"), j.Schreiber);
        bool tactical = false;
        // Indexed by the kind, so the letters must follow the order of the ExerciseMarks kinds
        // from KindX to KindP, with KindX at 0.
        static const char *const markNames[] = {"X", "W", "S", "O", "P"};
        for (int index = 0; index < j.marks.size(); ++index) {
            const ExerciseMarks &marks = j.marks.at(index);
            if (marks.isEmpty())
                continue;
            QDomElement exercise = addText(judgement, QStringLiteral("Uebung"), QString());
            // Written without adding 1, unlike the rows in exportStarter: entry 0 holds the marks
            // before the start, so exercise 1 is already at index 1.
            exercise.setAttribute(QStringLiteral("LfdNr"), index);
            for (int kind = ExerciseMarks::KindX; kind <= ExerciseMarks::KindP; ++kind) {
                if (marks.value(kind) != 0)
                    exercise.setAttribute(QLatin1String(markNames[kind]), marks.text(kind, true));
            }
            if (marks.T != 0) {
                tactical = true;
                exercise.setAttribute(QStringLiteral("T"), marks.text(ExerciseMarks::KindT, true));
                exercise.setAttribute(QStringLiteral("TP"), marks.text(ExerciseMarks::KindTacticalPoints, true));
            }
        }
        QDomElement deduction = addText(judgement, QStringLiteral("Abzug"), QString());
        deduction.setAttribute(QStringLiteral("Ausf"), QString::fromLatin1(formatPoints(j.AbzugAusf)));
        deduction.setAttribute(QStringLiteral("Schw"), QString::fromLatin1(formatPoints(j.AbzugSchw)));
        if (tactical)
            deduction.setAttribute(QStringLiteral("Taktisch"), QString::fromLatin1(formatPoints(j.tacticalPoints())));
        // Declared points plus tactical points minus both deductions, worked out before
        // formatting: 5000 + 100 - 250 - 50 gives 4800.
        addText(judgement, QStringLiteral("Ausgefahren"),
                QString::fromLatin1(
                    formatPoints(sheet->getAufgestellt() + j.tacticalPoints() - j.AbzugAusf - j.AbzugSchw)));
    }
}

bool XmlExporter::writeFile()
{
    QString text;
    QTextStream stream(&text);
    stream << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    stream << "<?xml-stylesheet type=\"text/xsl\" href=\"" << stylesheetAddress() << "\" ?>\n";
    if (!m_positions.isNull()) {
        QDomElement count = m_positions.firstChildElement(QStringLiteral("Anzahl"));
        // The old content is removed first, so that the number replaces it and is not appended to
        // it.
        while (count.hasChildNodes())
            count.removeChild(count.firstChild());
        count.appendChild(m_document->createTextNode(QString::number(m_starterCount)));
    }
    m_document->save(stream, 1);
    stream.flush();
    // The text is turned into UTF-8 here, which has to match the encoding named in the declaration
    // written above.
    const QByteArray bytes = text.toUtf8();
    // Only the plain form uses Text mode, which turns line ends into CR LF on Windows. In the
    // compressed form that would change bytes of the zlib stream.
    const QString error = m_compressed ? saveBytes(m_fileName, compress(bytes), QIODevice::NotOpen)
                                       : saveBytes(m_fileName, bytes, QIODevice::Text);
    if (error.isEmpty())
        return true;
    // The box shows rich text, so the file names and the system's error text are escaped before
    // they go in.
    qDebug().noquote() << "XmlExporter: cannot write" << m_fileName << error;
    showRichMessage(QStringLiteral("XmlExporter"),
                QString::fromLatin1(m_localFileName).toHtmlEscaped() + QStringLiteral("<br>") + m_fileName.toHtmlEscaped() + QStringLiteral("<p>")
                    + QCoreApplication::translate("QObject", "Die Datei kann nicht angelegt werden: ") + error.toHtmlEscaped(),
                PromptRequest::Critical);
    return false;
}

bool XmlExporter::writeCompressedFile(const QByteArray &bytes, const QString &fileName)
{
    // Works without an exporter object and shows no box; the caller gets the result but not the
    // error text.
    return saveBytes(fileName, compress(bytes), QIODevice::NotOpen).isEmpty();
}
