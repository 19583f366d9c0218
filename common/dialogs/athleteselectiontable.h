#pragma once

#include "athlete.h"
#include "comboboxdelegatetable.h"
#include "quondblist.h"

class AddressDB;

// A table of athletes ("UCI-ID", athlete, year of birth): each row names one
// athlete of the address database, chosen by name in column 1, optionally
// only among the athletes of one club. A row without athlete has id 0.
class AthleteSelectionTable : public ComboBoxDelegateTable
{
    Q_OBJECT

public:
    AthleteSelectionTable(AddressDB *database, int rows, QWidget *parent = nullptr);

    const QuonDBList<Athlete> &getAthletes() const { return athletes; }

public slots:
    // Offers only the athletes of that club (0: of every club).
    void setSingleClub(int club);
    void selected(int row, int column, int index) override;
    // Reloads the athletes offered; the rows are redrawn at their next update.
    virtual void readFromDB();

protected:
    void updateRow(int row) override;
    // Column 1's values: an empty entry, then the athletes' names.
    void fillNames();

    AddressDB *database;
    int clubFilter = 0;
    QuonDBList<Athlete> athletes;
};
