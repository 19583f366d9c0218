#pragma once

#include "acstartresultlist.h"
#include "quondbselector.h"

class ReglementDB;
class WertungListeDB;

// The selector of the categories present in a competition's start list, in
// start order, headed by an entry for all of them (id -1). It hands out the
// list of the chosen entry.
class PresentDisziSelector : public QuonDBSelector
{
    Q_OBJECT

public:
    PresentDisziSelector(QWidget *parent, WertungListeDB *database, ReglementDB *reglement, int wettkampfId,
                         bool withAll);

    // Reads the competition's list anew and lists its categories.
    void setWettkampf(int id);
    // The list of the chosen entry: read anew, or the kept list filtered.
    ACStartResultlist currentList(bool reload);

    WertungListeDB *database;
    ReglementDB *reglement;
    int wettkampfId = 0;
    QString allText;
    ACStartResultlist startList;
};
