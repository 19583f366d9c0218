/*
 * Fills the athlete choice from a team when teamId is set, otherwise through the inherited
 * club-filtered query.
 */
#include "acathleteselectiontable.h"

#include "acteam.h"

ACAthleteSelectionTable::ACAthleteSelectionTable(AddressDB *database, int rows, QWidget *parent)
    : AthleteSelectionTable(database, rows, parent)
{
    teamId = 0;
}

void ACAthleteSelectionTable::setSingleTeam(int team)
{
    teamId = team;
    // Reset first: with team 0 readFromDB then offers all clubs.
    clubFilter = 0;
    readFromDB();
}

void ACAthleteSelectionTable::readFromDB()
{
    if (teamId == 0) {
        AthleteSelectionTable::readFromDB();
        return;
    }
    ACTeam team(database, nullptr, teamId);
    athletes = team.getAthleteList(ACTeam::All);
    fillNames();
}
