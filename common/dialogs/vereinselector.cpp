/*
 * Keeps two lists from one query: clubs with the full records, and clubEntries with the name and
 * id pairs that the base class reads through boundList. initSelection rebuilds both together, so
 * an id chosen in the box can be looked up in clubs.
 */
#include "vereinselector.h"

#include "addressdb.h"

VereinSelector::VereinSelector(QWidget *parent, AddressDB *database, bool emptyEntry)
    : QuonDBSelector(parent, 0, -1)
    , db(database)
    , withEmptyEntry(emptyEntry)
{
    connect(this, &QuonDBSelector::entrySelected, this, &VereinSelector::selectionChanged);
    if (db) {
        connect(db, &AddressDB::signalVereinChanged, this, &VereinSelector::initSelection);
        connect(db, &AddressDB::signalVereinRemoved, this, &VereinSelector::initSelection);
    }
    clubEntries.setAutoDelete(true);
    boundList = &clubEntries;
    initSelection();
}

VereinSelector::~VereinSelector()
{
    // clubEntries is destroyed before the base class destructor runs, which must not find a
    // pointer to it.
    boundList = nullptr;
}

void VereinSelector::initSelection()
{
    clubEntries.clear();
    if (withEmptyEntry)
        clubEntries.append(new QuonDBString(QString(), 0));
    clubs.clear();
    if (db)
        db->getVereine(clubs, nullptr, 1);
    for (const Club &club : qAsConst(clubs))
        clubEntries.append(new QuonDBString(club.Name, club.ID));
    updateList();
}

void VereinSelector::selectionChanged(const QuonDBString *entry)
{
    emit vereinSelected(entry ? entry->id : 0);
}

void VereinSelector::setCurrentVerein(int id)
{
    setCurrentId(id);
    emit vereinSelected(getCurrentId());
}

const Club &VereinSelector::currentVerein() const
{
    // The result refers into clubs or to this shared empty club. A reference into clubs holds only
    // until the next initSelection.
    static const Club empty;
    const int id = getCurrentId();
    for (const Club &club : clubs) {
        if (club.ID == id && id != 0)
            return club;
    }
    return empty;
}
