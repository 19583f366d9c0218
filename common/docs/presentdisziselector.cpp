/*
 * Keeps one start list per competition, read with category -1 for all; the entries are filled from
 * it and currentList filters it.
 */
#include "presentdisziselector.h"

PresentDisziSelector::PresentDisziSelector(QWidget *parent, WertungListeDB *db, ReglementDB *rules, int id,
                                           bool withAll)
    : QuonDBSelector(parent, 0, 0)
    , database(db)
    , reglement(rules)
{
    // Set before setWettkampf, which adds the "all" entry only when this text is not empty.
    if (withAll)
        allText = tr("alle Disziplinen");
    setWettkampf(id);
}

void PresentDisziSelector::setWettkampf(int id)
{
    wettkampfId = id;
    startList = ACStartResultlist(database, reglement, id, -1);
    QList<QuonDBString> categories;
    startList.getKategorien(categories);
    if (!allText.isEmpty())
        categories.prepend(QuonDBString(allText, -1));
    setList(categories);
}

ACStartResultlist PresentDisziSelector::currentList(bool reload)
{
    const int key = getCurrentId();
    if (reload)
        return ACStartResultlist(database, reglement, wettkampfId, key);
    // Filters the list as read by the last setWettkampf.
    return startList.filterByCategory(key);
}
