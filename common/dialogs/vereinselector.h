#pragma once

#include "autodeletelist.h"
#include "club.h"
#include "quondbselector.h"

class AddressDB;

// The club selection box over the address database: all clubs by name,
// optionally after an empty entry, rebuilt whenever a club changes or goes.
// It announces the chosen club's id and hands out the whole club record.
class VereinSelector : public QuonDBSelector
{
    Q_OBJECT

public:
    VereinSelector(QWidget *parent, AddressDB *db, bool withEmptyEntry);
    ~VereinSelector() override;

    // Selects the club when it is listed, then announces the current id in
    // every case.
    void setCurrentVerein(int id);
    // The current club from the selector's own list; an empty club (id 0)
    // when none is selected.
    const Club &currentVerein() const;

    AddressDB *db = nullptr;
    QuonDBList<Club> clubs;
    AutoDeleteList<QuonDBString> clubEntries;
    bool withEmptyEntry = false;

signals:
    void vereinSelected(int id);

public slots:
    void selectionChanged(const QuonDBString *entry);
    void initSelection();
};
