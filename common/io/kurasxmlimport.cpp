#include "kurasxmlimport.h"

#include "conversions.h"
#include "textroutines.h"
#include "registrationxml.h"

#include <QDebug>

KurasXmlImport::KurasXmlImport(const QString &name)
    : MeldeImporter(name)
    , m_file(name)
{
    if (!loadRegistrationXml(m_file, m_document, message, "KurasXmlImport", false))
        return;
    if (findElement(QStringLiteral("Kunstradmeldung"), m_document).isNull()) {
        message = tr("Die Datei enthält nicht das erwartete Datenformat.<br>Wahrscheinlich handelt es sich um eine "
                     "<b>Lumo XML</b> Meldung.");
        m_document.clear();
    }
}

KurasXmlImport::~KurasXmlImport() = default;

QList<QDomElement> KurasXmlImport::starterElements()
{
    QList<QDomElement> list;
    const QDomElement root = findElement(QStringLiteral("Kunstradmeldung"), m_document);
    for (QDomElement e = root.firstChildElement(QStringLiteral("Starter")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Starter")))
        list << e;
    return list;
}

int KurasXmlImport::getReglementYear()
{
    const QDomElement version = findElement(QStringLiteral("Hauptversion"), m_document);
    int year = 2017;
    if (!version.isNull()) {
        const int v = textToInt(version.text());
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

bool KurasXmlImport::ImportWettbewerb(Competition &competition)
{
    const QDomElement event = findElement(QStringLiteral("Wettbewerb"), m_document);
    if (event.isNull())
        return false;
    const QDomElement name = findElement(QStringLiteral("Wettbewerbsname"), event);
    if (name.isNull())
        return false;
    competition.Name = name.text();
    const QDomElement place = findElement(QStringLiteral("Wettbewerbsort"), event);
    if (place.isNull())
        return false;
    competition.Ort = place.text();
    const QDomElement organiser = findElement(QStringLiteral("Veranstalter"), event);
    if (organiser.isNull())
        return false;
    competition.Veranstalter = organiser.text();
    const QDomElement date = findElement(QStringLiteral("Wettbewerbsdatum"), event);
    if (date.isNull())
        return false;
    competition.Datum = QDate::fromString(date.text(), QStringLiteral("yyyy-MM-dd"));
    return competition.Datum.isValid();
}

bool KurasXmlImport::readVereinStarter(const QDomNode &element, Club &club)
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
    const QString club2 = findText(QStringLiteral("Verein"), element);
    if (!club2.isEmpty())
        club.setName(club2);
    return !club.Name.isEmpty();
}

int KurasXmlImport::collectedClub(const QDomNode &element, QString *name)
{
    Club club;
    if (!readVereinStarter(element, club))
        return 0;
    if (name)
        *name = club.Name;
    return findClub(club);
}

bool KurasXmlImport::ImportVereine()
{
    if (m_document.isNull())
        return false;
    Club club;
    const QDomElement responsible = findElement(QStringLiteral("Verantwortlich"), m_document);
    Athlete &contact = club.Fachwart;
    for (QDomElement e = responsible.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName(), text = e.text();
        if (tag == QLatin1String("VornameVerantwortlich"))
            contact.setVorname(text);
        else if (tag == QLatin1String("NachnameVerantwortlich"))
            contact.setNachname(text);
        else if (tag == QLatin1String("StrasseVerantwortlich"))
            contact.setStrasse(text);
        else if (tag == QLatin1String("PLZVerantwortlich"))
            contact.setPLZ(text);
        else if (tag == QLatin1String("OrtVerantwortlich"))
            contact.setOrt(text);
        else if (tag == QLatin1String("TelefonVerantwortlich"))
            contact.setTel(text);
        else if (tag == QLatin1String("FaxVerantwortlich"))
            contact.setFax(text);
        else if (tag == QLatin1String("EmailVerantwortlich"))
            contact.setEmail(text);
    }
    const QString registering = findText(QStringLiteral("VereinMeldung"), m_document);
    if (!registering.isEmpty()) {
        club.setName(registering);
        if (!addClub(club)) {
            message = tr("Zuordnung des Vereins fehlgeschlagen.");
            return false;
        }
        m_registeringClub = club.Name;
    }
    for (const QDomElement &starter : starterElements()) {
        for (QDomElement e = starter.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            club.clear();
            const QString tag = e.tagName();
            if ((tag == QLatin1String("Kopf") || tag == QLatin1String("Sportler")) && readVereinStarter(e, club)
                && !addClub(club)) {
                message = tr("Zuordnung des Vereins fehlgeschlagen.");
                return false;
            }
        }
    }
    return !clubs.isEmpty();
}

bool KurasXmlImport::readSportler(const QDomNode &element, Athlete &athlete)
{
    athlete.clear();
    bool read = false;
    const QDomElement first = findElement(QStringLiteral("Vorname"), element);
    const QDomElement last = findElement(QStringLiteral("Nachname"), element);
    if (!first.isNull() && !last.isNull()) {
        athlete.setVorname(first.text());
        athlete.setNachname(last.text());
        read = true;
    }
    const QDomElement licence = findElement(QStringLiteral("UCIId"), element);
    if (!licence.isNull()) {
        athlete.lizense = makeSearchKey(licence.text());
        read = true;
    }
    QString nation = findText(QStringLiteral("Nation"), element);
    if (nation.isEmpty())
        nation = findText(QStringLiteral("LKZ"), element);
    if (!nation.isEmpty())
        athlete.setNation(nation);
    const QStringList parts = findText(QStringLiteral("Gebdat"), element).split(QLatin1Char('-'), Qt::SkipEmptyParts);
    if (parts.size() == 3)
        athlete.birthDate = QDate(parts.at(0).toInt(), parts.at(1).toInt(), parts.at(2).toInt());
    const QDomElement gender = findElement(QStringLiteral("Geschlecht"), element);
    if (!gender.isNull())
        athlete.gender = genderFromText(gender.text());
    athlete.setPLZ(findText(QStringLiteral("PLZ"), element));
    athlete.setOrt(findText(QStringLiteral("Ort"), element));
    athlete.setStrasse(findText(QStringLiteral("Strasse"), element));
    athlete.setTel(findText(QStringLiteral("Telefon"), element));
    athlete.setEmail(findText(QStringLiteral("Email"), element));
    return read;
}

bool KurasXmlImport::ImportSportler()
{
    if (m_document.isNull())
        return false;
    if (clubs.isEmpty()) {
        message = tr("kein Verein gefunden");
        return false;
    }
    int current = clubs.first().ID;
    for (const QDomElement &starter : starterElements()) {
        for (QDomElement e = starter.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("Kopf")) {
                Club club;
                if (!readVereinStarter(e, club))
                    continue;
                current = findClub(club);
                if (current == 0) {
                    qWarning().noquote() << "unknown Verein: " + club.Name;
                    message = tr("unbekannter Verein");
                    return false;
                }
            } else if (tag == QLatin1String("Sportler")) {
                Athlete athlete;
                if (!readSportler(e, athlete))
                    continue;
                const int own = collectedClub(e);
                athlete.verein = own != 0 ? own : current;
                if (!addAthlete(athlete)) {
                    message = tr("Zuordnung der Sportler fehlgeschlagen.");
                    return false;
                }
            }
        }
    }
    return !athletes.isEmpty();
}

bool KurasXmlImport::readKopf(const QDomNode &header, ACCompetitorData &registration)
{
    const QDomElement category = findElement(QStringLiteral("Disziplin"), header);
    if (category.isNull())
        return false;
    setCategory(registration, category.text());
    registration.team.BestDatum = QDate();
    registration.team.Best = 0;
    registration.setPbOrt(QString());
    const QDomElement best = findElement(QStringLiteral("Bestleistung"), header);
    if (!best.isNull()) {
        const QDomElement points = findElement(QStringLiteral("PunkteBestleistung"), best);
        if (!points.isNull())
            registration.team.Best = quint16(parsePoints(points.text()));
        const QDomElement date = findElement(QStringLiteral("DatumBestleistung"), best);
        if (!date.isNull()) {
            char buffer[64];
            registration.team.BestDatum = parseDate(toBuffer(buffer, date.text(), int(sizeof buffer)));
        }
        const QDomElement place = findElement(QStringLiteral("OrtBestleistung"), best);
        if (!place.isNull())
            registration.setPbOrt(place.text());
    }
    registration.setName(findText(QStringLiteral("Startername"), header));
    return true;
}

bool KurasXmlImport::readUebungen(const QDomNode &starter, ACCompetitorData &registration)
{
    const QDomElement list = findElement(QStringLiteral("Uebungen"), starter);
    for (QDomElement e = list.firstChildElement(QStringLiteral("Uebung")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Uebung"))) {
        const QDomElement order = findElement(QStringLiteral("Reihenfolge"), e);
        if (order.isNull()) {
            message = tr("keine laufende Nummer");
            return false;
        }
        const int index = textToInt(order.text()) - 1;
        if (index < 0 || index > 29) {
            message = tr("ungültige Übungsanzahl");
            return false;
        }
        if (!registration.getFigure(index).isEmpty()) {
            message = tr("Übung doppelt definiert");
            return false;
        }
        const QDomElement number = findElement(QStringLiteral("Nr"), e);
        if (number.isNull()) {
            message = tr("keine Übungs Nummer");
            return false;
        }
        if (!registration.setFigure(index, number.text())) {
            message = tr("ungültige Ügungsnummer");
            return false;
        }
    }
    const QDomElement declared = findElement(QStringLiteral("Aufgestellt"), starter);
    if (declared.isNull()) {
        message = tr("keine aufgestellten Punkte");
        return false;
    }
    registration.setGiven(parsePoints(declared.text()));
    return true;
}

bool KurasXmlImport::ImportStarter()
{
    if (m_document.isNull())
        return false;
    if (clubs.isEmpty()) {
        message = tr("kein Verein gefunden");
        return false;
    }
    int running = 1;
    ACCompetitorData registration;
    Athlete athlete;
    // An athlete without club data belongs to the club of the last head that
    // named one, as ImportSportler collected it.
    int current = clubs.first().ID;
    for (const QDomElement &starter : starterElements()) {
        registration.clear();
        registration.clubID = clubs.first().ID;
        registration.ID = running;
        int index = 0;
        for (QDomElement e = starter.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const QString tag = e.tagName();
            if (tag == QLatin1String("Kopf")) {
                Club club;
                if (readVereinStarter(e, club)) {
                    registration.clubID = findClub(club);
                    current = registration.clubID;
                    if (registration.clubID == 0) {
                        qWarning().noquote() << "unknown Verein: " + club.Name;
                        message = tr("unbekannter Verein");
                        return false;
                    }
                }
                if (!readKopf(e, registration))
                    return false;
            } else if (tag == QLatin1String("Sportler")) {
                if (!readSportler(e, athlete)) {
                    qWarning("inv. sportler");
                    message = tr("nicht decodierbare Sporter data");
                    return false;
                }
                const int own = collectedClub(e);
                if (own != 0 && own != registration.clubID) {
                    registration.clubID = 0;
                    qDebug("------------ STARTGEMEINSCHAFT...........");
                }
                athlete.verein = own != 0 ? own : current;
                const int id = findAthlete(athlete);
                if (id == 0) {
                    qWarning().noquote() << "inv. sportler '" + athlete.displayName() + "' Id=" << athlete.id
                                         << "VereinID=" << athlete.verein;
                    message = tr("invalid Sporter reference");
                    return false;
                }
                if (index < 6)
                    registration.setAthlete(index++, id);
                else
                    qWarning().noquote() << "Warning: to many Sportler for " + registration.WbName;
            }
        }
        if (!readUebungen(starter, registration) || !mergeCompetitor(registration))
            return false;
        ++running;
    }
    return true;
}
