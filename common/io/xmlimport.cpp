/*
 * Reads a registration document into clubs, athletes, starters, a competition and judgements. The
 * base class constructor provides m_document, and each import step walks it anew with findElement
 * or starterElements. ImportVereine gathers the clubs; ImportSportler and ImportStarter then need
 * a club number for every starter, obtained through starterClub, and stop at the first one
 * without. ImportWertungen and getReglementYear do not use those results. A step reports failure
 * by returning false, also when it found no entries.
 */
#include "xmlimport.h"

#include "conversions.h"
#include "textroutines.h"
#include "registrationxml.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QImageReader>

// The flag handed to the base class depends only on the ending of the name, in upper or lower
// case, not on the content of the file.
XmlImport::XmlImport(const QString &name)
    : XmlMeldeImporter(name, "XmlImport", name.endsWith(QLatin1String("xqz"), Qt::CaseInsensitive),
                       QStringLiteral("Meldung"),
                       QT_TRANSLATE_NOOP("XmlImport",
                                         "Die Datei enthält nicht das erwartete Datenformat.<br>Wahrscheinlich "
                                         "handelt es sich um eine <b>BDR/Kuras XML</b> Meldung."))
{
    // The base class has already tried to load the file at this point. The version is only logged;
    // no document is refused because of it.
    if (!m_document.isNull())
        qDebug().noquote() << "XML-Version: " + findText(QStringLiteral("Version"), m_document);
}

XmlImport::~XmlImport() = default;

bool XmlImport::readClub(const QDomNode &element, Club &club)
{
    // Callers reuse one Club for many elements, so name and federation are emptied first;
    // otherwise a missing Verband would keep the value of the club before. The federation may be
    // set even when the result is false.
    club.setName(QString());
    club.Verband.clear();
    const QDomElement federation = findElement(QStringLiteral("Verband"), element);
    if (!federation.isNull())
        club.Verband = federation.text();
    const QDomElement name = findElement(QStringLiteral("Verein"), element);
    if (name.isNull())
        return false;
    club.setName(name.text());
    return true;
}

// Returns 0 after reporting the name through unknownClub. Both callers treat 0 as the end of the
// whole import, not as a starter to skip.
int XmlImport::starterClub(const QDomElement &starter)
{
    QString name;
    const int id = collectedClub(starter, &name);
    if (id == 0)
        unknownClub(name);
    return id;
}

bool XmlImport::ImportVereine()
{
    clubs.clear();
    Club club;
    if (m_document.isNull())
        return false;
    static const QVector<ContactField> contactFields = {
        {"Name", [](Athlete &a, const QString &t) { a.setName(t); }},
        {"Strasse", [](Athlete &a, const QString &t) { a.setStrasse(t); }},
        {"Ort",
         [](Athlete &a, const QString &t) {
             // Only the first slash separates postcode and town: 10115/Berlin/Mitte gives 10115
             // and Berlin/Mitte. A text without a slash is taken as the town, and the postcode is
             // left alone.
             QStringList parts = t.split(QLatin1Char('/'));
             if (parts.size() >= 2) {
                 a.setPLZ(parts.takeFirst());
                 a.setOrt(parts.join(QLatin1Char('/')));
             } else {
                 a.setOrt(t);
             }
         }},
        {"Telefon", [](Athlete &a, const QString &t) { a.setTel(t); }},
        {"Fax", [](Athlete &a, const QString &t) { a.setFax(t); }},
        {"Email", [](Athlete &a, const QString &t) { a.setEmail(t); }},
    };
    // The contact is read once, before the loop, into the same Club object that is then refilled
    // for each starter and passed to addClub.
    readContact(findElement(QStringLiteral("Verantwortlich"), m_document), club.Fachwart, contactFields);
    for (const QDomElement &starter : starterElements(QStringLiteral("Startpositionen"))) {
        // A starter without any Verein ends the import with a message. The exporter puts that
        // element in Kopfdaten or, for a Startgemeinschaft, under the athletes, so the search has
        // to reach below the direct children.
        if (!readClub(starter, club)) {
            message = tr("Zuordnung des Vereins fehlgeschlagen.");
            return false;
        }
        addClub(club);
        const QDomElement header = findElement(QStringLiteral("Kopfdaten"), starter);
        // Picks up clubs named under single athletes, as in a Startgemeinschaft. Header entries
        // without a Verein, such as AK, are passed over.
        for (QDomElement e = header.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (readClub(e, club))
                addClub(club);
        }
    }
    // Comes last because the logos are matched by name against the clubs collected above.
    importLogos();
    return !clubs.isEmpty();
}

// Gives each logo to the first club whose name equals the Verein attribute exactly. A logo that is
// too large or unreadable is dropped with a log line, and the import goes on.
void XmlImport::importLogos()
{
    for (QDomElement e = findElement(QStringLiteral("Logo"), m_document); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Logo"))) {
        if (!e.hasAttributes())
            continue;
        const QString name = e.attribute(QStringLiteral("Verein"));
        for (Club &club : clubs) {
            if (club.Name != name)
                continue;
            // The picture is checked before it is decoded.
            const QString text = e.text();
            // The length is tested before decoding, so that an oversized text is not expanded in
            // memory first. Four Base64 characters carry up to three bytes, so 400 characters give
            // at most 300 bytes.
            if (text.size() > maxLogoText) {
                qDebug("XmlImport: logo of '%s' dropped: %d characters of Base64", qPrintable(name), text.size());
                break;
            }
            const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
            QBuffer buffer;
            buffer.setData(bytes);
            QImageReader reader(&buffer);
            // Asks for the dimensions without reading the whole picture. The size is invalid when
            // the format is not recognised or does not tell it, and the logo is then dropped as
            // well.
            const QSize size = reader.size();
            if (!size.isValid() || size.width() > maxLogoSide || size.height() > maxLogoSide) {
                qDebug("XmlImport: logo of '%s' dropped: %d x %d pixels", qPrintable(name), size.width(),
                       size.height());
                break;
            }
            // The encoded picture is kept as it came; no decoded image is stored.
            club.logo.setData(bytes);
            qDebug().noquote() << "Logo impoted" << name;
            break;
        }
    }
}

// Returns true once a name, a licence number or a nation was found. A birth year or a gender is
// stored too, but does not make a person on its own.
bool XmlImport::readPerson(const QDomNode &element, Athlete &athlete)
{
    athlete.clear();
    bool read = readFullName(element, athlete);
    if (!read) {
        // The whole name is only a fallback for elements from which readFullName could not take
        // one.
        const QDomElement name = findElement(QStringLiteral("Name"), element);
        if (!name.isNull()) {
            athlete.setName(name.text());
            read = true;
        }
    }
    if (readLicence(QStringLiteral("Lizenznummer"), element, athlete))
        read = true;
    const QString nation = findText(QStringLiteral("Nation"), element);
    if (!nation.isEmpty()) {
        athlete.setNation(nation);
        read = true;
    }
    const QDomElement year = findElement(QStringLiteral("Jahrgang"), element);
    if (!year.isNull()) {
        const QDomElement birth = findElement(QStringLiteral("Geb"), element);
        // A missing day or month counts as 1, so Jahrgang 1990 alone becomes 1 January 1990. An
        // attribute that is present but 0 is used as it is and makes the date invalid. Without
        // Jahrgang, Geb is not looked at.
        int month = 1, day = 1;
        if (!birth.isNull() && birth.hasAttribute(QStringLiteral("Monat")))
            month = birth.attribute(QStringLiteral("Monat")).toInt();
        if (!birth.isNull() && birth.hasAttribute(QStringLiteral("Tag")))
            day = birth.attribute(QStringLiteral("Tag")).toInt();
        athlete.birthDate = QDate(textToInt(year.text()), month, day);
    }
    readGender(element, athlete);
    return read;
}

bool XmlImport::ImportSportler()
{
    if (m_document.isNull())
        return false;
    for (const QDomElement &starter : starterElements(QStringLiteral("Startpositionen"))) {
        const int clubId = starterClub(starter);
        if (clubId == 0)
            return false;
        const QDomElement header = findElement(QStringLiteral("Kopfdaten"), starter);
        for (QDomElement e = header.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            if (e.tagName() != QLatin1String("Sportler") && e.tagName() != QLatin1String("Substitute"))
                continue;
            Athlete athlete;
            // A person that cannot be read is skipped here, whereas ImportStarter gives up when it
            // gets no athlete number.
            if (readAthlete(e, clubId, athlete))
                addAthlete(athlete);
        }
    }
    return !athletes.isEmpty();
}

namespace {
// A best-performance date: "year", "month.year" or "day.month.year"; none
// for any other text.
QDate bestDate(const QString &text)
{
    // Read from the back, as the year is last in each form: 2005 gives 1 January 2005, 5.2005
    // gives 1 May and 17.5.2005 the full date. Empty parts are dropped, so an empty text has no
    // parts and gives no date.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    int day = 1, month = 1, year = -1;
    bool ok = parts.size() >= 1 && parts.size() <= 3;
    if (ok) {
        year = parts.last().toInt(&ok);
        if (!ok)
            year = -1;
        // An unreadable month or day becomes 0, which makes the resulting QDate invalid.
        if (parts.size() >= 2)
            month = parts.at(parts.size() - 2).toInt();
        if (parts.size() == 3)
            day = parts.at(0).toInt();
    }
    if (ok && year != -1)
        return QDate(year, month, day);
    return QDate();
}
} // namespace

bool XmlImport::readKopfdaten(const QDomNode &header, ACCompetitorData &registration)
{
    const QDomElement gender = findElement(QStringLiteral("Geschlecht"), header);
    const QDomElement ageClass = findElement(QStringLiteral("AK"), header);
    // Gender and age class are used only as a pair; if either is missing, the text of Disziplin
    // has to supply the category. When the pair is present but the letter is bad, there is no
    // return to Disziplin.
    if (!gender.isNull() && !ageClass.isNull()) {
        registration.setGender(genderFromText(gender.text()));
        const QString letter = ageClass.text().simplified();
        if (letter.size() != 1) {
            qDebug("ungültie Altersklasse");
            return false;
        }
        // The search is case-sensitive: B is at index 2 and gives class 3, while b fails. The
        // question mark that the exporter writes for an unknown class is refused too.
        const int index = QStringLiteral("DCBASJE").indexOf(letter.at(0));
        if (index < 0)
            return false;
        registration.setAgeClass(index + 1);
    } else {
        const QDomElement category = findElement(QStringLiteral("Disziplin"), header);
        if (category.isNull()) {
            qDebug("getNode( DISZI, failed");
            return false;
        }
        setCategory(registration, category.text());
    }

    // readBest takes the tags by position, so the order points, date, place has to stay.
    static const QString bestTags[] = {QStringLiteral("Punkte"), QStringLiteral("Datum"), QStringLiteral("Ort")};
    readBest(header, registration, bestTags, bestDate);
    registration.setName(findText(QStringLiteral("WBName"), header));
    const QDomElement number = findElement(QStringLiteral("Startnummer"), header);
    if (!number.isNull()) {
        bool ok = false;
        // A number that cannot be read becomes 0, which the end of ImportStarter treats as no
        // start number.
        registration.startNumber = number.text().toInt(&ok);
        if (!ok)
            registration.startNumber = 0;
        qDebug("StartNumber=%d ok=%d", registration.startNumber, int(ok));
    }
    return true;
}

// Builds one registration per starter and merges it only after header, athletes and exercises were
// all read. The first failure ends the import, and registrations merged before it are not taken
// back here.
bool XmlImport::ImportStarter()
{
    if (m_document.isNull())
        return false;
    int running = 1;
    for (const QDomElement &starter : starterElements(QStringLiteral("Startpositionen"))) {
        const int clubId = starterClub(starter);
        if (clubId == 0)
            return false;
        ACCompetitorData registration;
        registration.clear();
        registration.clubID = clubId;
        // A number counted from 1 within this import, raised only after a successful merge.
        registration.ID = running;
        const QDomElement header = findElement(QStringLiteral("Kopfdaten"), starter);
        if (!readKopfdaten(header, registration))
            return false;
        qDebug().noquote() << "got HeaderData for:" << registration.WbName;
        for (QDomElement e = header.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("TeamName")) {
                registration.team.setName(e.text());
                qDebug().noquote() << "Teamname:" << registration.team.Name;
            } else if (tag == QLatin1String("TeamMail")) {
                registration.team.Email = e.text();
                qDebug().noquote() << "Team email:" << registration.team.Email;
            } else if (tag == QLatin1String("Sportler") || tag == QLatin1String("Substitute")) {
                Athlete athlete;
                const int id = registeredAthlete(e, registration, clubId, athlete, false);
                if (id == 0)
                    return false;
                if (tag == QLatin1String("Sportler"))
                    registration.team.addAthlete(id);
                else
                    registration.team.addSubstitute(id);
            }
        }
        // Passed by position: the container, then the element with the running number, then the
        // one with the exercise number.
        static const QString exerciseTags[] = {QStringLiteral("Wertungsbogen"), QStringLiteral("LaufendeNummer"),
                                               QStringLiteral("Uebungsnummer")};
        // The exercises have to be read before the merge, which the short-circuit guarantees. The
        // name is escaped because it is joined with markup.
        if (!readExercises(starter, registration, exerciseTags,
                           registration.WbName.toHtmlEscaped() + QStringLiteral("<br>"), true) ||
            !mergeCompetitor(registration))
            return false;
        ++running;
    }
    // With exactly one starter the file name may supply the start number: 205 is accepted, 100 and
    // 1000 are not. A number other than 0 from the document takes precedence.
    if (starters.size() == 1) {
        const int number = textToInt(QFileInfo(fileName).fileName());
        qDebug("one starter, nr=%d", number);
        if (number >= 101 && number <= 999 && starters.first().startNumber == 0)
            starters.first().startNumber = number;
    }
    return !starters.isEmpty();
}

bool XmlImport::ImportWettbewerb(Competition &competition)
{
    qDebug("XmlImport::ImportWettbewerb");
    // The order name, place, organiser, date is what readCompetition gets, and the tags are those
    // that the exporter's writeHeader uses.
    static const QString tags[] = {QStringLiteral("Name"), QStringLiteral("Ort"), QStringLiteral("Ausrichter"),
                                   QStringLiteral("Datum")};
    return readCompetition(competition, QStringLiteral("Wettkampf"), tags, parseDate, true);
}

int XmlImport::getReglementYear()
{
    // No Reglement element gives 2006, while one whose date cannot be read gives 0. Otherwise the
    // year of the edition date counts, unless the file names one particular program and release,
    // which gets 2012 whatever its date says.
    const QDomElement edition = findElement(QStringLiteral("Reglement"), m_document);
    if (edition.isNull())
        return 2006;
    const QDate date = parseDate(edition.text());
    int year = date.isValid() ? date.year() : 0;
    const QDomElement program = findElement(QStringLiteral("Programm"), m_document);
    const QDomElement release = findElement(QStringLiteral("Release"), m_document);
    if (!program.isNull() && !release.isNull() && program.text() == QLatin1String("Tavix")
        && release.text() == QLatin1String("2.0.9.27"))
        year = 2012;
    qDebug().noquote() << "Reglement-Version: " + edition.text() + " --> " + QString::number(year);
    return year;
}

namespace {
// The index is the state number, in step with stateWord in the exporter. Empty entries are numbers
// without a word.
const char *const stateWords[] = {"", "Aktiv", "Abgebrochen", "", "Abgeschlossen", "Attest", "Fehlt"};

// A missing attribute reads as 0. The fields hold 8 bits, so the counts have to lie between 0 and
// 255. Without withP, the field P keeps its value.
void readMarks(Wertung_t::Marks &marks, const QDomElement &e, bool withP)
{
    marks.X = uint8_t(e.attribute(QStringLiteral("X")).toInt());
    marks.W = uint8_t(e.attribute(QStringLiteral("W")).toInt());
    marks.S = uint8_t(e.attribute(QStringLiteral("S")).toInt());
    marks.O = uint8_t(e.attribute(QStringLiteral("O")).toInt());
    if (withP)
        marks.P = uint8_t(e.attribute(QStringLiteral("P")).toInt());
}

// Fills the first free tactical entry; false when all nine are taken.
bool addTactical(Wertung_t &w, int position, int count, int points)
{
    for (Wertung_t::Tactical &t : w.tactical) {
        // An exercise number of 0 marks a free entry, so the array fills from the front in
        // document order.
        if (t.exercise != 0)
            continue;
        t.exercise = uint8_t(position);
        t.count = uint8_t(count);
        t.points = uint32_t(points);
        return true;
    }
    qDebug("too many taktische Wertungen!");
    return false;
}

// An empty text leaves the field as it was, and NameSize is passed on as the limit of the copy.
void copyName(char *field, const QString &text)
{
    if (!text.isEmpty())
        copyToBuffer(field, text, Wertung_t::NameSize);
}
} // namespace

// Fills w from one Wertung element. A bad position or a surplus tactical entry makes the result
// false, but reading goes on, so w may be partly filled then; ImportWertungen throws such a copy
// away.
bool XmlImport::readWertung(Wertung_t &w, const QDomElement &element)
{
    const int jury = element.attribute(QStringLiteral("Kampfgericht")).toInt();
    // A missing or unreadable jury number reads as 0 and is accepted; 4 or -1 is refused before
    // anything is stored.
    if (jury < 0 || jury > 3)
        return false;
    w.Gericht = jury;
    qDebug("Kampfgericht=%d", jury);
    bool ok = true;
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("Ansager")) {
            copyName(w.Ansager, e.attribute(QStringLiteral("Name")));
        } else if (tag == QLatin1String("Schreiber")) {
            copyName(w.Schreiber, e.attribute(QStringLiteral("Name")));
        } else if (tag == QLatin1String("Abzug")) {
            w.AbzugSchw = parsePoints(e.attribute(QStringLiteral("Schw")));
            w.AbzugAusf = parsePoints(e.attribute(QStringLiteral("Ausf")));
            qDebug("Abzug Schw=%d Ausf=%d Taktisch=%s", w.AbzugSchw, w.AbzugAusf,
                   qPrintable(e.attribute(QStringLiteral("Taktisch"))));
        } else if (tag == QLatin1String("Uebung")) {
            // Positions 1 to 30 are the exercises; the writer's form also
            // carries 0 (before the start) and 31 (after the end). A missing
            // or unreadable position is out of range, never 0.
            const QString positionText = e.attribute(QStringLiteral("LfdNr"));
            bool readable = false;
            int position = positionText.toInt(&readable);
            if (!readable)
                position = -1;
            Wertung_t::Marks *marks = nullptr;
            // Positions count from 1 and the array from 0, so LfdNr 5 fills exercises[4].
            if (position >= 1 && position <= 30)
                marks = &w.exercises[position - 1];
            else if (position == 0)
                marks = &w.beforeStart;
            else if (position == 31)
                marks = &w.afterEnd;
            if (!marks) {
                qDebug().noquote() << "LfdNr =" << positionText << "OUT OF RANGE!";
                ok = false;
                continue;
            }
            readMarks(*marks, e, true);
            // The count may carry a plus sign: +2 is read as 2. A count of 0 or none at all takes
            // up no tactical entry.
            const QString count = e.attribute(QStringLiteral("T")).remove(QLatin1Char('+'));
            if (count.toInt() != 0
                && !addTactical(w, position, count.toInt(), parsePoints(e.attribute(QStringLiteral("TP")))))
                ok = false;
        } else if (tag == QLatin1String("VorStart")) {
            // VorStart and NachEnde are another way of giving positions 0 and 31 and fill the same
            // fields, but without P.
            readMarks(w.beforeStart, e, false);
        } else if (tag == QLatin1String("NachEnde")) {
            readMarks(w.afterEnd, e, false);
        } else if (tag == QLatin1String("Taktisch")) {
            // Tactical marks may also come as elements of their own, with position, count and
            // points in attributes.
            if (!addTactical(w, e.attribute(QStringLiteral("LfdNr")).toInt(),
                             e.attribute(QStringLiteral("Anzahl")).toInt(),
                             parsePoints(e.attribute(QStringLiteral("Pkt")))))
                ok = false;
        } else {
            qDebug().noquote() << tag;
        }
    }
    return ok;
}

bool XmlImport::ImportWertungen(AutoDeleteList<Wertung_t> &list)
{
    list.clear();
    list.setAutoDelete(true);
    // Follows only the siblings of the first sheet found, so all judgements read stand under the
    // same parent element.
    for (QDomElement sheet = findElement(QStringLiteral("Wertungsblatt"), m_document); !sheet.isNull();
         sheet = sheet.nextSiblingElement(QStringLiteral("Wertungsblatt"))) {
        // Holds what the whole sheet shares, chief and state. Each Wertung below starts from a
        // copy of it, so these values reach every jury's record.
        Wertung_t judgement;
        qDebug().noquote() << "Wettkampf:"
                           << findElement(QStringLiteral("Wettkampf"), sheet).attribute(QStringLiteral("Name"));
        const QString chief = findElement(QStringLiteral("Obmann"), sheet).attribute(QStringLiteral("Name"));
        copyName(judgement.Obmann, chief);
        if (!chief.isEmpty())
            qDebug("Obmann='%s'", judgement.Obmann);
        const QDomElement status = findElement(QStringLiteral("Status"), sheet);
        if (!status.isNull()) {
            const QString word = status.text();
            int state = 0;
            for (int i = 1; i <= 6; ++i) {
                // The first test skips the table's blank words; without it an empty Status would
                // match entry 3.
                if (*stateWords[i] && word == QLatin1String(stateWords[i]))
                    state = i;
            }
            if (state == 0)
                qDebug().noquote() << "unknown WertungsSate=" + word;
            qDebug().noquote() << "WertungsSate=" + word + " => " + QString::number(state);
            judgement.State = state;
        }
        int added = 0;
        for (QDomElement e = sheet.firstChildElement(QStringLiteral("Wertung")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("Wertung"))) {
            Wertung_t copy = judgement;
            // A refused judgement is left out on its own; the others of the sheet stay. The list
            // owns the new objects, as automatic deletion was switched on above.
            if (readWertung(copy, e)) {
                list.append(new Wertung_t(copy));
                ++added;
            }
        }
        // A sheet may have a state but no jury, for a starter who was absent for instance. One
        // record with the shared values is added then, so the state is not lost, and likewise when
        // every Wertung was refused.
        if (added == 0) {
            qDebug("no Kampfrichter found, adding at least the State...");
            list.append(new Wertung_t(judgement));
        }
    }
    qDebug("%d Wertungen found!", list.size());
    return !list.isEmpty();
}

// Writes the inflated content of source to target and removes target on any failure, even if it
// existed before the call. The target must therefore not name a file that is still needed.
bool uncompressFile(const QString &source, const QString &target)
{
    QFile in(source), out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        in.close();
        out.close();
        out.remove();
        return false;
    }
    bool ok = false;
    // The size is tested before readAll, so a file above the limit is never loaded; ok stays false
    // and the empty target is removed.
    if (in.size() <= maxXmlBytes) {
        QByteArray inflated;
        // Success needs all three in turn: inflated, written in full and flushed. The flush brings
        // out errors that buffered writing would otherwise hide.
        ok = inflateXqz(in.readAll(), &inflated) == XqzResult::Inflated
             && out.write(inflated) == inflated.size() && out.flush();
    }
    in.close();
    out.close();
    if (!ok)
        out.remove();
    return ok;
}
