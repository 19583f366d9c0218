/*
 * Loads a registration XML document in the constructor and then turns its elements into clubs,
 * athletes, registrations and competition data. A derived reader supplies what differs between
 * formats: tag names, date conversion, and readClub and readPerson, which fill the records that
 * findClub and findAthlete then look up. Failures come back as false or 0, often with a translated
 * text left in the shared message. An id of 0 means "not found", so clubs have to be collected
 * before athletes are resolved, and athletes before registrations.
 */
#include "xmlmeldeimporter.h"

#include "conversions.h"
#include "registrationxml.h"
#include "textroutines.h"

#include <QCoreApplication>
#include <QDebug>

XmlMeldeImporter::XmlMeldeImporter(const QString &name, const char *context, bool compressed,
                                   const QString &rootTag, const char *otherFormat)
    : MeldeImporter(name)
    , m_file(name)
    , m_context(context)
{
    if (!loadRegistrationXml(m_file, m_document, message, context, compressed))
        return;
    // A file can load and still belong to another format, in which case the root tag is missing.
    // Clearing the document makes it count as unusable, just like one that failed to load.
    if (findElement(rootTag, m_document).isNull()) {
        message = translated(otherFormat);
        m_document.clear();
    }
}

XmlMeldeImporter::~XmlMeldeImporter() = default;

// Looks the text up under the context handed to the constructor, so a text used here needs a
// translation entry under the context of each derived reader.
QString XmlMeldeImporter::translated(const char *text) const
{
    return QCoreApplication::translate(m_context, text);
}

// Takes direct children of the parent only. Without the parent element the loop starts on a null
// element and the list stays empty.
QList<QDomElement> XmlMeldeImporter::starterElements(const QString &parentTag) const
{
    QList<QDomElement> list;
    const QDomElement parent = findElement(parentTag, m_document);
    for (QDomElement e = parent.firstChildElement(QStringLiteral("Starter")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Starter")))
        list << e;
    return list;
}

// Returns 0 both for an unreadable club and for one that findClub does not know. name is written
// only in the second case or on success, so it tells the two apart.
int XmlMeldeImporter::collectedClub(const QDomNode &element, QString *name)
{
    Club club;
    if (!readClub(element, club))
        return 0;
    if (name)
        *name = club.Name;
    return findClub(club);
}

void XmlMeldeImporter::unknownClub(const QString &name)
{
    qWarning().noquote() << "unknown Verein: " + name;
    message = translated("unbekannter Verein");
}

// Child elements without an entry in fields are skipped, and the first entry with an equal tag
// wins.
void XmlMeldeImporter::readContact(const QDomElement &responsible, Athlete &contact,
                                   const QVector<ContactField> &fields)
{
    for (QDomElement e = responsible.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        for (const ContactField &field : fields) {
            if (tag == QLatin1String(field.tag)) {
                field.set(contact, e.text());
                break;
            }
        }
    }
}

// tags holds name, place, organiser and date, in the order of the fields array. A missing element
// ends the read with the earlier fields already written, so competition is usable only after true.
bool XmlMeldeImporter::readCompetition(Competition &competition, const QString &eventTag, const QString (&tags)[4],
                                       QDate (*toDate)(const QString &), bool logName)
{
    const QDomElement event = findElement(eventTag, m_document);
    if (event.isNull())
        return false;
    QString *const fields[] = {&competition.Name, &competition.Ort, &competition.Veranstalter};
    for (int i = 0; i < 3; ++i) {
        const QDomElement field = findElement(tags[i], event);
        if (field.isNull())
            return false;
        *fields[i] = field.text();
        if (i == 0 && logName)
            qDebug().noquote() << "Wettkampf=" + competition.Name;
    }
    const QDomElement date = findElement(tags[3], event);
    if (date.isNull())
        return false;
    competition.Datum = toDate(date.text());
    return competition.Datum.isValid();
}

bool XmlMeldeImporter::readFullName(const QDomNode &element, Athlete &athlete)
{
    // Both names are looked up before either is stored, so a failure leaves the athlete unchanged.
    const QDomElement first = findElement(QStringLiteral("Vorname"), element);
    const QDomElement last = findElement(QStringLiteral("Nachname"), element);
    if (first.isNull() || last.isNull())
        return false;
    athlete.setVorname(first.text());
    athlete.setNachname(last.text());
    return true;
}

bool XmlMeldeImporter::readLicence(const QString &tag, const QDomNode &element, Athlete &athlete)
{
    const QDomElement licence = findElement(tag, element);
    if (licence.isNull())
        return false;
    // Stored in search key form, so any comparison has to use makeSearchKey as well.
    athlete.lizense = makeSearchKey(licence.text());
    return true;
}

void XmlMeldeImporter::readGender(const QDomNode &element, Athlete &athlete)
{
    const QDomElement gender = findElement(QStringLiteral("Geschlecht"), element);
    if (!gender.isNull())
        athlete.gender = genderFromText(gender.text());
}

bool XmlMeldeImporter::readAthlete(const QDomNode &element, int fallbackClub, Athlete &athlete, int *own)
{
    if (!readPerson(element, athlete))
        return false;
    const int named = collectedClub(element);
    // The athlete's own club takes precedence. With no known club of its own and a fallback of 7,
    // verein becomes 7 while own reports 0.
    athlete.verein = named != 0 ? named : fallbackClub;
    if (own)
        *own = named;
    return true;
}

int XmlMeldeImporter::registeredAthlete(const QDomNode &element, ACCompetitorData &registration, int fallbackClub,
                                        Athlete &athlete, bool logCommunity)
{
    int own = 0;
    if (!readAthlete(element, fallbackClub, athlete, &own)) {
        qWarning("inv. sportler");
        message = translated("nicht decodierbare Sporter data");
        return 0;
    }
    // Athletes of several clubs: a start community.
    if (own != 0 && own != registration.clubID) {
        // With clubID 3, an athlete of club 5 sets it to 0, and later athletes cannot set it back.
        // This holds even if the lookup below fails.
        registration.clubID = 0;
        if (logCommunity)
            qDebug("------------ STARTGEMEINSCHAFT...........");
    }
    const int id = findAthlete(athlete);
    if (id == 0) {
        qWarning().noquote() << "inv. sportler '" + athlete.displayName() + "' Id=" << athlete.id
                             << "VereinID=" << athlete.verein;
        message = translated("invalid Sporter reference");
    }
    return id;
}

void XmlMeldeImporter::readBest(const QDomNode &header, ACCompetitorData &registration, const QString (&tags)[3],
                                QDate (*toDate)(const QString &))
{
    // Reset first, so that parts missing from the element do not keep values of an earlier read.
    registration.team.BestDatum = QDate();
    registration.team.Best = 0;
    registration.setPbOrt(QString());
    const QDomElement best = findElement(QStringLiteral("Bestleistung"), header);
    if (best.isNull())
        return;
    const QDomElement points = findElement(tags[0], best);
    if (!points.isNull())
        registration.team.Best = quint16(parsePoints(points.text()));
    const QDomElement date = findElement(tags[1], best);
    if (!date.isNull())
        registration.team.BestDatum = toDate(date.text());
    const QDomElement place = findElement(tags[2], best);
    if (!place.isNull())
        registration.setPbOrt(place.text());
}

// tags holds the list, the position and the code. A missing list is no error, but the declared
// points are required in any case. On false, figures already entered stay in the registration.
bool XmlMeldeImporter::readExercises(const QDomNode &starter, ACCompetitorData &registration,
                                     const QString (&tags)[3], const QString &prefix, bool suiteForm)
{
    const QDomElement list = findElement(tags[0], starter);
    for (QDomElement e = list.firstChildElement(QStringLiteral("Uebung")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Uebung"))) {
        const QDomElement position = findElement(tags[1], e);
        if (position.isNull()) {
            message = translated("keine laufende Nummer");
            return false;
        }
        // Positions count from 1 in the file and from 0 here: "1" gives 0, "30" gives 29, and "31"
        // gives 30, which is rejected.
        const int index = textToInt(position.text()) - 1;
        if (index < 0 || index > 29) {
            message = prefix + translated("ungültige Übungsanzahl");
            return false;
        }
        // Detects a repeated position by the slot being filled, so the registration has to come in
        // without figures.
        if (!registration.getFigure(index).isEmpty()) {
            message = prefix + translated("Übung doppelt definiert");
            return false;
        }
        const QDomElement code = findElement(tags[2], e);
        if (code.isNull()) {
            message = prefix + translated("keine Übungs Nummer");
            return false;
        }
        // In the suite's form an empty code leaves the slot free, otherwise setFigure decides
        // about it.
        const QString text = code.text();
        if (suiteForm && text.isEmpty())
            continue;
        if (!registration.setFigure(index, text)) {
            message = prefix + translated("ungültige Ügungsnummer");
            if (suiteForm)
                qDebug("decodeFigures failed: %d %s", index, qPrintable(text));
            return false;
        }
    }
    const QDomElement declared = findElement(QStringLiteral("Aufgestellt"), starter);
    if (declared.isNull()) {
        message = prefix + translated("keine aufgestellten Punkte");
        return false;
    }
    registration.setGiven(parsePoints(declared.text()));
    return true;
}
