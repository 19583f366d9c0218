#pragma once

#include "athleteselectiontable.h"

// The athlete table of a score sheet: offers the athletes (riders, then
// substitutes) of one registered team, or those of a club while no team is
// set. The database must be a registration database whenever a team is set.
class ACAthleteSelectionTable : public AthleteSelectionTable
{
    Q_OBJECT

public:
    ACAthleteSelectionTable(AddressDB *database, int rows, QWidget *parent = nullptr);

public slots:
    // Offers the athletes of that team (0: back to the club filter, all clubs).
    void setSingleTeam(int team);
    void readFromDB() override;

protected:
    int teamId = 0;
};
