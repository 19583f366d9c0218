/*
 * Fills a selection box with the registrations that match a team record and turns a choice, rename
 * or removal into a signal or a database call. updateList() rebuilds the entries whenever the team
 * or the sort order changes, and the handlers find the sheet by the id of the current entry, not
 * by its text. An empty selection survives a refill without being reported.
 */
#include "acsheetselector.h"

#include "accompetitordata.h"
#include "meldelistedb.h"
#include "quoncombobox.h"

#include <QSignalBlocker>

namespace {

int baseFlags(int flags)
{
    int base = 0;
    if (flags & ACSheetSelector::Editable)
        base |= QuonDBSelector::EditButton | QuonDBSelector::RemoveButton;
    if (flags & ACSheetSelector::SortOrder)
        base |= QuonDBSelector::SortButton;
    return base;
}

} // namespace

ACSheetSelector::ACSheetSelector(QWidget *parent, MeldeListeDB *database, int flags, const ACTeamData &teamFilter)
    : QuonDBSelector(parent, baseFlags(flags), 0)
    , db(database)
{
    const bool editable = flags & Editable;
    // Editable wins over Compact: with both flags set the box shows names, since only a name can
    // be edited here.
    compact = (flags & Compact) && !editable;
    connect(this, &QuonDBSelector::entrySelected, this, QOverload<const QuonDBString *>::of(&ACSheetSelector::selected));
    connect(this, &QuonDBSelector::updateCurrentEntry, this, &ACSheetSelector::updateLumo);
    connect(this, &QuonDBSelector::removeCurrentEntry, this, &ACSheetSelector::delLumo);
    connect(this, &QuonDBSelector::sortOrderChanged, this, &ACSheetSelector::updateList);
    if (!editable) {
        comboBox->setFocusPolicy(Qt::NoFocus);
        if (compact) {
            comboBox->setMinimumWidth(50);
            setMaxLength(3);
        } else {
            setMaxLength(31);
        }
    } else {
        setMaxLength(31);
    }
    team = teamFilter;
    updateList();
}

ACSheetSelector::~ACSheetSelector() = default;

int ACSheetSelector::getWbId() const
{
    return getCurrentId();
}

void ACSheetSelector::setWbId(int id)
{
    setCurrentId(id);
}

void ACSheetSelector::selectNext()
{
    const int next = comboBox->currentIndex() + 1;
    if (next < comboBox->count())
        comboBox->setCurrentIndex(next);
}

void ACSheetSelector::selectNone()
{
    {
        const QSignalBlocker blocker(comboBox);
        comboBox->setCurrentIndex(-1);
    }
    editText.clear();
}

bool ACSheetSelector::showsNone() const
{
    // An empty list gives false, so the first fill takes the normal path in updateList().
    return comboBox->count() > 0 && comboBox->currentIndex() < 0;
}

void ACSheetSelector::setTeam(const ACTeamData &teamFilter)
{
    team = teamFilter;
    updateList();
}

void ACSheetSelector::updateList()
{
    const bool none = showsNone();
    QList<QuonDBString> list;
    if (db) {
        ACCompetitorData filter;
        filter.team = team;
        QuonDBList<ACCompetitorData> sheets;
        db->getACCompetitors(sheets, &filter, sortOrder == NormalOrder ? 5 : 6);
        // Only the label is shortened, the entry keeps the full id: sheet 120037 appears as 37 in
        // a compact box.
        for (const ACCompetitorData &sheet : qAsConst(sheets))
            list << QuonDBString(compact ? QString::number(sheet.ID % 10000) : sheet.WbName, sheet.ID);
    }
    entries.clear();
    if (none) {
        // Filling the list may select an entry and announce it, so this object's signals are held
        // back until selectNone() has emptied the box again.
        const QSignalBlocker blocker(this);
        setList(list);
        selectNone();
    } else {
        setList(list);
    }
    setEditable(!entries.isEmpty());
}

void ACSheetSelector::selected(const QuonDBString *)
{
    emit signalWbChanged(getCurrentId());
}

void ACSheetSelector::updateLumo(QString &error)
{
    const int id = getCurrentId();
    if (id <= 0)
        return;
    // The new name comes from the edit text; error stays untouched on success.
    if (!db->renameStarter(id, getEditText()))
        error = db->lastError();
}

void ACSheetSelector::delLumo(QString &error)
{
    if (!db->removeStarter(getCurrentId()))
        error = db->lastError();
}
