#pragma once

#include "acteamdata.h"
#include "autodeletelist.h"
#include "disziplinartselector.h"
#include "quondblist.h"
#include "quondbselector.h"
#include "quondbstring.h"

#include <QMetaType>

#include <cstddef>
#include <cstdint>

class MeldeListeDB;

// The selected team as a fixed record: the riders' ids in order (0 in empty
// slots), the discipline and the name as UTF-8, cut at the last complete
// character and always terminated. Zero-filled before use.
struct Mannschaft_t
{
    int32_t athletes[6];
    int32_t discipline;
    char name[32];
};
static_assert(sizeof(Mannschaft_t) == 60, "Mannschaft_t is a fixed record");
static_assert(offsetof(Mannschaft_t, athletes) == 0, "Mannschaft_t: athletes first");
static_assert(offsetof(Mannschaft_t, discipline) == 24, "Mannschaft_t: discipline after the athletes");
static_assert(offsetof(Mannschaft_t, name) == 28, "Mannschaft_t: name last");

Q_DECLARE_METATYPE(ACTeamData)
Q_DECLARE_METATYPE(const Mannschaft_t *)

// The selection box of a score sheet's team in a team discipline: lists the
// stored teams of one discipline kind after an empty entry (read-only mode),
// or, in the editable mode, the teams of the kind's score sheets, where a name
// typed into the box is stored as the team's name (the team is stored first
// when it has no row yet).
class ACTeamSelector : public QuonDBSelector
{
    Q_OBJECT

public:
    ACTeamSelector(QWidget *parent, MeldeListeDB *database, DISZIPLINART kind, bool editable);
    ~ACTeamSelector() override;

    const QuonDBList<ACTeamData> &getTeams() const { return teams; }
    DISZIPLINART getDiszi() const { return kind; }
    // Fills a zeroed record from a team.
    static void fillMannschaft(Mannschaft_t &record, const ACTeamData &team);

signals:
    void signalTeamSelected(ACTeamData team);
    void signalMannschaftChanged(const Mannschaft_t *team);

public slots:
    void setDiszi(DISZIPLINART kind);
    void updateStarter();
    void selected(const QuonDBString *entry);
    void changeEntry(QString &message);

private:
    // The teams of the kind's score sheets, one entry per distinct team.
    void readSheetTeams();

    MeldeListeDB *database;
    DISZIPLINART kind = 0;
    bool editable;
    AutoDeleteList<QuonDBString> entryList;
    QuonDBList<ACTeamData> teams;
};
