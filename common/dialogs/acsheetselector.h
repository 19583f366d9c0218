#pragma once

#include "acteamdata.h"
#include "quondbselector.h"

class MeldeListeDB;

// The selector of the score sheets (registrations) of a registration database
// that match a team record, ordered by sheet id. It reports the chosen sheet
// by id; an editable one renames and removes sheets, a compact one shows
// numbers (the start numbers in the chief judge's database).
class ACSheetSelector : public QuonDBSelector
{
    Q_OBJECT

public:
    enum Flag { Editable = 1, Compact = 2, SortOrder = 4 };

    ACSheetSelector(QWidget *parent, MeldeListeDB *db, int flags, const ACTeamData &team);
    ~ACSheetSelector() override;

    int getWbId() const;
    void setWbId(int id);
    // Moves to the next sheet; nothing happens on the last one.
    void selectNext();
    // Shows no sheet (an empty box) without a signal. Refills keep the box
    // empty and report nothing until a sheet is chosen.
    void selectNone();
    // Whether sheets are listed but none is shown.
    bool showsNone() const;

    MeldeListeDB *db = nullptr;
    ACTeamData team;
    bool compact = false;

signals:
    void signalWbChanged(int id);

public slots:
    void setTeam(const ACTeamData &team);
    void updateList() override;
    void selected(const QuonDBString *entry);
    void updateLumo(QString &error);
    void delLumo(QString &error);

public:
    using QuonDBSelector::selected;
};
