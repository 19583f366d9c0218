#include "addressimport.h"

#include "textroutines.h"
#include "ucivalidator.h"

#include <QDebug>

namespace {
// Gives the comparison form of names that Person keeps to itself.
struct NameKey : Person
{
    using Person::nameKey;
};

// What two athletes that are the same (Athlete::isSamePerson: the same club
// and birth year, name keys equal but for case) cannot differ in.
QString sameKey(const Athlete &person)
{
    return QStringLiteral("%1|%2|").arg(person.verein).arg(person.birthDate.isValid() ? person.birthDate.year() : 0)
           + caseFoldedKey(NameKey::nameKey(person.vorname)) + QLatin1Char('|')
           + caseFoldedKey(NameKey::nameKey(person.nachname));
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
    m_clubPositions = {};
    m_athletePositions = {};
    if (ImportVereine())
        return ImportSportler();
    if (message.isEmpty())
        message = tr("keinen Verein gefunden") + QStringLiteral("<br><br>");
    return false;
}

template <class T, class KeyOf>
QList<int> AddressImport::positions(Positions &index, const QList<T> &list, const T &record, KeyOf keyOf)
{
    if (index.count > list.size())
        index = {};
    for (; index.count < list.size(); ++index.count)
        index.byKey[keyOf(list.at(index.count))] << index.count;
    return index.byKey.value(keyOf(record));
}

int AddressImport::sameClubPosition(const Club &club)
{
    // The first collected club that is the same, as clubs.findSame would find
    // it, without comparing the whole list for every club of a file.
    for (const int i : positions(m_clubPositions, clubs, club, [](const Club &c) { return c.sameNameKey(); })) {
        const Club &collected = clubs.at(i);
        if (collected.ID != club.ID && QuonDBListTraits<Club>::isSame(collected, club))
            return i;
    }
    return -1;
}

int AddressImport::findClub(const Club &club)
{
    const int position = sameClubPosition(club);
    return position < 0 ? 0 : clubs.at(position).ID;
}

int AddressImport::findAthlete(const Athlete &athlete)
{
    // The first collected person that is the same, as athletes.findId would
    // find it, without comparing the whole list for every person of a file.
    for (const int i : positions(m_athletePositions, athletes, athlete, sameKey)) {
        const Athlete &collected = athletes.at(i);
        if (collected.id != athlete.id && QuonDBListTraits<Athlete>::isSame(collected, athlete))
            return collected.id;
    }
    return 0;
}

bool AddressImport::addClub(const Club &club)
{
    const int position = sameClubPosition(club);
    if (position < 0 || clubs.at(position).ID == 0) {
        clubs.append(club);
        Club &added = clubs.last();
        if (added.ID == 0) {
            added.ID = -clubs.size();
            added.Fachwart.attributes |= Athlete::Fachwart;
        }
        return true;
    }
    Club &collected = clubs[position];
    collected.merge(club, false, nullptr);
    collected.Fachwart.attributes |= Athlete::Fachwart;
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
