/*
 * Turns a parsed registration document into clubs, athletes and starters. ImportVereine has to run
 * first: it fills the club list and m_registeringClub, the name readClub falls back on.
 * ImportSportler and ImportStarter refuse an empty club list and then walk the starter elements in
 * document order, resolving clubs through readClub and findClub. The club of the last Kopf that
 * yielded a name is carried along to the Sportler elements after it.
 */
#include "kurasxmlimport.h"

#include "conversions.h"
#include "textroutines.h"
#include "registrationxml.h"

#include <QDebug>

KurasXmlImport::KurasXmlImport(const QString &name)
    : XmlMeldeImporter(name, "KurasXmlImport", false, QStringLiteral("Kunstradmeldung"),
                       QT_TRANSLATE_NOOP("KurasXmlImport",
                                         "Die Datei enthält nicht das erwartete Datenformat.<br>Wahrscheinlich "
                                         "handelt es sich um eine <b>Lumo XML</b> Meldung."))
{
}

KurasXmlImport::~KurasXmlImport() = default;

// Versions up to 7 give 2006, 8 to 18 are looked up in the table, and 19 or more give 2026.
// Version 12, for example, reads years[4], which is 2014. A document without Hauptversion keeps
// the default 2017.
int KurasXmlImport::getReglementYear()
{
    const QDomElement version = findElement(QStringLiteral("Hauptversion"), m_document);
    int year = 2017;
    if (!version.isNull()) {
        const int v = textToInt(version.text());
        // The eleven entries stand for versions 8 to 18, and the two checks below keep the index
        // within 0 to 10. The table's length and the upper check have to change together.
        static const int years[] = {2008, 2011, 2012, 2012, 2014, 2016, 2017, 2020, 2021, 2022, 2025};
        if (v <= 7)
            year = 2006;
        else if (v >= 19)
            year = 2026;
        else
            year = years[v - 8];
    }
    qDebug().noquote() << "Reglement-Version: " + version.text() + " --> " + QString::number(year);
    return year;
}

namespace {
// Strict format: text in another form gives an invalid QDate.
QDate isoDate(const QString &text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

QDate bestDate(const QString &text)
{
    char buffer[64];
    return parseDate(toBuffer(buffer, text, int(sizeof buffer)));
}
} // namespace

bool KurasXmlImport::ImportWettbewerb(Competition &competition)
{
    static const QString tags[] = {QStringLiteral("Wettbewerbsname"), QStringLiteral("Wettbewerbsort"),
                                   QStringLiteral("Veranstalter"), QStringLiteral("Wettbewerbsdatum")};
    return readCompetition(competition, QStringLiteral("Wettbewerb"), tags, isoDate, false);
}

// The name comes from Verein, else from VereinStarter, else from the registering club. Verband is
// read only together with VereinStarter, so an element with Verein alone leaves the federation
// empty. The result is false when none of the three sources gives a name.
bool KurasXmlImport::readClub(const QDomNode &element, Club &club)
{
    club.setName(m_registeringClub);
    club.Verband.clear();
    const QString name = findText(QStringLiteral("VereinStarter"), element);
    if (!name.isEmpty()) {
        club.setName(name);
        const QString federation = findText(QStringLiteral("Verband"), element);
        if (!federation.isEmpty())
            club.Verband = federation;
    }
    // Read last so that it overrides the name, but not the federation, taken from VereinStarter.
    const QString club2 = findText(QStringLiteral("Verein"), element);
    if (!club2.isEmpty())
        club.setName(club2);
    return !club.Name.isEmpty();
}

bool KurasXmlImport::ImportVereine()
{
    if (m_document.isNull())
        return false;
    Club club;
    static const QVector<ContactField> contactFields = {
        {"VornameVerantwortlich", [](Athlete &a, const QString &t) { a.setVorname(t); }},
        {"NachnameVerantwortlich", [](Athlete &a, const QString &t) { a.setNachname(t); }},
        {"StrasseVerantwortlich", [](Athlete &a, const QString &t) { a.setStrasse(t); }},
        {"PLZVerantwortlich", [](Athlete &a, const QString &t) { a.setPLZ(t); }},
        {"OrtVerantwortlich", [](Athlete &a, const QString &t) { a.setOrt(t); }},
        {"TelefonVerantwortlich", [](Athlete &a, const QString &t) { a.setTel(t); }},
        {"FaxVerantwortlich", [](Athlete &a, const QString &t) { a.setFax(t); }},
        {"EmailVerantwortlich", [](Athlete &a, const QString &t) { a.setEmail(t); }},
    };
    readContact(findElement(QStringLiteral("Verantwortlich"), m_document), club.Fachwart, contactFields);
    const QString registering = findText(QStringLiteral("VereinMeldung"), m_document);
    if (!registering.isEmpty()) {
        club.setName(registering);
        if (!addClub(club)) {
            message = tr("Zuordnung des Vereins fehlgeschlagen.");
            return false;
        }
        // Set before the starter loop, because readClub falls back on it there. It takes club.Name
        // as it stands after addClub, not the raw text from the file.
        m_registeringClub = club.Name;
    }
    for (const QDomElement &starter : starterElements(QStringLiteral("Kunstradmeldung"))) {
        for (QDomElement e = starter.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            // The object is reused and still holds the contact person read for the registering
            // club, so each element starts from a cleared one.
            club.clear();
            const QString tag = e.tagName();
            if ((tag == QLatin1String("Kopf") || tag == QLatin1String("Sportler")) && readClub(e, club)
                && !addClub(club)) {
                message = tr("Zuordnung des Vereins fehlgeschlagen.");
                return false;
            }
        }
    }
    return !clubs.isEmpty();
}

// Returns true when a name or a licence was found; the remaining fields are optional and do not
// affect the result.
bool KurasXmlImport::readPerson(const QDomNode &element, Athlete &athlete)
{
    athlete.clear();
    bool read = readFullName(element, athlete);
    if (readLicence(QStringLiteral("UCIId"), element, athlete))
        read = true;
    QString nation = findText(QStringLiteral("Nation"), element);
    if (nation.isEmpty())
        nation = findText(QStringLiteral("LKZ"), element);
    if (!nation.isEmpty())
        athlete.setNation(nation);
    // "2001-05-09" splits into 2001, 5 and 9. Text without exactly three parts leaves the birth
    // date untouched, and three parts that form no real day give an invalid date.
    const QStringList parts = findText(QStringLiteral("Gebdat"), element).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() == 3)
        athlete.birthDate = QDate(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
    readGender(element, athlete);
    athlete.setPLZ(findText(QStringLiteral("PLZ"), element));
    athlete.setOrt(findText(QStringLiteral("Ort"), element));
    athlete.setStrasse(findText(QStringLiteral("Strasse"), element));
    athlete.setTel(findText(QStringLiteral("Telefon"), element));
    athlete.setEmail(findText(QStringLiteral("Email"), element));
    return read;
}

bool KurasXmlImport::clubsRead()
{
    if (m_document.isNull())
        return false;
    if (clubs.isEmpty()) {
        message = tr("kein Verein gefunden");
        return false;
    }
    return true;
}

bool KurasXmlImport::ImportSportler()
{
    if (!clubsRead())
        return false;
    // Athletes that come before the first Kopf with a club name are given to the first club in the
    // list.
    int current = clubs.first().ID;
    for (const QDomElement &starter : starterElements(QStringLiteral("Kunstradmeldung"))) {
        for (QDomElement e = starter.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("Kopf")) {
                Club club;
                if (!readClub(e, club))
                    continue;
                current = findClub(club);
                // An ID of 0 means that the club is not among those ImportVereine collected; the
                // import ends rather than attach athletes to no club.
                if (current == 0) {
                    unknownClub(club.Name);
                    return false;
                }
            } else if (tag == QLatin1String("Sportler")) {
                Athlete athlete;
                if (!readAthlete(e, current, athlete))
                    continue;
                if (!addAthlete(athlete)) {
                    message = tr("Zuordnung der Sportler fehlgeschlagen.");
                    return false;
                }
            }
        }
    }
    return !athletes.isEmpty();
}

// Fails only when Disziplin is missing, which makes ImportStarter stop. A missing best result or
// starter name does not count as a failure, as the result of readBest is not looked at.
bool KurasXmlImport::readKopf(const QDomNode &header, ACCompetitorData &registration)
{
    const QDomElement category = findElement(QStringLiteral("Disziplin"), header);
    if (category.isNull())
        return false;
    setCategory(registration, category.text());
    static const QString bestTags[] = {QStringLiteral("PunkteBestleistung"), QStringLiteral("DatumBestleistung"),
                                       QStringLiteral("OrtBestleistung")};
    readBest(header, registration, bestTags, bestDate);
    registration.setName(findText(QStringLiteral("Startername"), header));
    return true;
}

bool KurasXmlImport::ImportStarter()
{
    if (!clubsRead())
        return false;
    // Number of the starter being read, stored as the registration's ID. It grows only after a
    // successful merge, so the registrations are numbered 1, 2, 3 in document order.
    int running = 1;
    ACCompetitorData registration;
    Athlete athlete;
    // An athlete without club data belongs to the club of the last head that
    // named one, as ImportSportler collected it.
    int current = clubs.first().ID;
    for (const QDomElement &starter : starterElements(QStringLiteral("Kunstradmeldung"))) {
        registration.clear();
        // Starts again from the first club for each starter, whereas current is declared outside
        // the loop and keeps its value from one starter to the next.
        registration.clubID = clubs.first().ID;
        registration.ID = running;
        int index = 0;
        for (QDomElement e = starter.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("Kopf")) {
                Club club;
                if (readClub(e, club)) {
                    registration.clubID = findClub(club);
                    current = registration.clubID;
                    if (registration.clubID == 0) {
                        unknownClub(club.Name);
                        return false;
                    }
                }
                if (!readKopf(e, registration))
                    return false;
            } else if (tag == QLatin1String("Sportler")) {
                // Uses current as it stands at this point, so a Kopf has to precede the Sportler
                // elements it applies to.
                const int id = registeredAthlete(e, registration, current, athlete, true);
                if (id == 0)
                    return false;
                // A registration takes six athletes, in slots 0 to 5. A seventh is still looked
                // up, and can still end the import, but is then only logged.
                if (index < 6)
                    registration.setAthlete(index++, id);
                else
                    qWarning().noquote() << "Warning: to many Sportler for " + registration.WbName;
            }
        }
        static const QString exerciseTags[] = {QStringLiteral("Uebungen"), QStringLiteral("Reihenfolge"),
                                               QStringLiteral("Nr")};
        // Runs after the child loop, when club, category and athletes are set. A failure of either
        // step ends the import; starters merged before it are not taken back here.
        if (!readExercises(starter, registration, exerciseTags, QString(), false)
            || !mergeCompetitor(registration))
            return false;
        ++running;
    }
    // Unlike the club and athlete passes, this one also succeeds when the document holds no
    // starter elements.
    return true;
}
