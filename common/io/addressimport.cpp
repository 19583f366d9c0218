#include "addressimport.h"

#include "ucivalidator.h"

#include <QDebug>

namespace {
// Gives the comparison form of names that Person keeps to itself.
struct NameKey : Person
{
    using Person::nameKey;
};

// A name key as the comparison that ignores case sees it: each place's case
// folded value (a surrogate pair counts at its second half), in two
// characters.
QString foldedKey(const QString &key)
{
    QString out;
    out.reserve(2 * key.size());
    for (int i = 0; i < key.size(); ++i) {
        uint code = key.at(i).unicode();
        if (QChar::isLowSurrogate(code) && i > 0 && key.at(i - 1).isHighSurrogate())
            code = QChar::surrogateToUcs4(key.at(i - 1), key.at(i));
        const uint folded = QChar::toCaseFolded(code);
        out += QChar(ushort(folded >> 16));
        out += QChar(ushort(folded & 0xffff));
    }
    return out;
}

// What two athletes that are the same (Athlete::isSamePerson: the same club
// and birth year, name keys equal but for case) cannot differ in.
QString sameKey(const Athlete &person)
{
    return QStringLiteral("%1|%2|").arg(person.verein).arg(person.birthDate.isValid() ? person.birthDate.year() : 0)
           + foldedKey(NameKey::nameKey(person.vorname)) + QLatin1Char('|')
           + foldedKey(NameKey::nameKey(person.nachname));
}
} // namespace

AddressImport::AddressImport(const QString &name)
    : fileName(name)
{
}

AddressImport::~AddressImport() = default;

bool AddressImport::import()
{
    clubs.clear();
    athletes.clear();
    m_athletePositions.clear();
    m_positioned = 0;
    if (ImportVereine())
        return ImportSportler();
    if (message.isEmpty())
        message = tr("keinen Verein gefunden") + QStringLiteral("<br><br>");
    return false;
}

int AddressImport::findClub(const Club &club)
{
    return clubs.findId(club, false);
}

int AddressImport::findAthlete(const Athlete &athlete)
{
    // The first collected person that is the same, as athletes.findId would
    // find it, without comparing the whole list for every person of a file.
    if (m_positioned > athletes.size()) {
        m_athletePositions.clear();
        m_positioned = 0;
    }
    for (; m_positioned < athletes.size(); ++m_positioned)
        m_athletePositions[sameKey(athletes.at(m_positioned))] << m_positioned;
    for (const int i : m_athletePositions.value(sameKey(athlete))) {
        const Athlete &collected = athletes.at(i);
        if (collected.id != athlete.id && QuonDBListTraits<Athlete>::isSame(collected, athlete))
            return collected.id;
    }
    return 0;
}

bool AddressImport::addClub(const Club &club)
{
    const int id = findClub(club);
    if (id == 0) {
        clubs.append(club);
        Club &added = clubs.last();
        if (added.ID == 0) {
            added.ID = -clubs.size();
            added.Fachwart.attributes |= Athlete::Fachwart;
        }
        return true;
    }
    for (Club &collected : clubs) {
        if (collected.ID != id)
            continue;
        collected.merge(club, false, nullptr);
        collected.Fachwart.attributes |= Athlete::Fachwart;
        return true;
    }
    qDebug("unable to find club to merge!!");
    return true;
}

bool AddressImport::addAthlete(const Athlete &athlete)
{
    if (findAthlete(athlete) != 0)
        return true;
    athletes.append(athlete);
    Athlete &added = athletes.last();
    if (added.nation.isEmpty()) {
        const QString nation = nationOfLicence(added.lizense);
        if (!nation.isEmpty())
            added.setNation(nation);
    }
    if (added.id == 0)
        added.id = -athletes.size();
    if (added.attributes == 0)
        added.attributes = Athlete::Sportler;
    return true;
}
