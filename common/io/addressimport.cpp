#include "addressimport.h"

#include "ucivalidator.h"

#include <QDebug>

AddressImport::AddressImport(const QString &name)
    : fileName(name)
{
}

AddressImport::~AddressImport() = default;

bool AddressImport::import()
{
    clubs.clear();
    athletes.clear();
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
    return athletes.findId(athlete, false);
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
