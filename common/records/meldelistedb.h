#pragma once

#include "accompetitordata.h"
#include "acteamdata.h"
#include "addressdb.h"
#include "autodeletelist.h"
#include "starter_t.h"

#include <functional>

// The registration database (type 640111): the address database plus the
// registrations ("starter") and teams ("Teams"). It stores and reads each
// registration as a fixed row or as a record, lets a directly connected
// receiver change or veto a store, and refuses to remove clubs, persons and
// teams that registrations still use. Merging two persons re-points the
// registrations.
class MeldeListeDB : public AddressDB
{
    Q_OBJECT

public:
    static constexpr int Magic = 640111;

    MeldeListeDB();
    ~MeldeListeDB() override = default;

    bool setup() override;
    bool removeVerein(int id) override;
    bool removeSportler(int id) override;
    int joinSportler(int first, int second) override;
    bool upgrade() override;
    // 1 when the row was stored, 0 when not.
    virtual int updateStarter(Starter_t &row);
    // The hook, then updateACCompetitor.
    virtual bool updateStarter(ACCompetitorData &record);
    // Stores the record without the hook.
    virtual bool updateACCompetitor(ACCompetitorData &record);
    // True when the last update of a registration record was refused by a
    // rule (the hook's veto, a judged sheet) rather than failed to be
    // stored; lastError names the rule.
    bool changeRefused() const { return m_changeRefused; }
    virtual bool removeStarter(int id);
    // The start number of a score sheet; none here.
    virtual int startNumberOf(int id);

    // Terminates the texts of a row read from a database and makes them SQL-safe.
    static void normalizeStarter(Starter_t &row) { row.normalize(); }
    // The statement that stores a row (and its team's best score).
    static QString starterSql(const Starter_t &row);

    // Stores the row under a new id and replaces it by the stored row; -1 on failure.
    int insertStarter(Starter_t &row);
    bool getStarter(AutoDeleteList<Starter_t> &list, const Starter_t *filter = nullptr, int order = 0);
    bool getStarterById(Starter_t &row, int id);
    bool getStarterOfCategory(AutoDeleteList<Starter_t> &list, int categoryKey, int order = 0);
    bool getStarterOfTeam(AutoDeleteList<Starter_t> &list, int teamID, int order = 0);

    int insertStarter(ACCompetitorData &record);
    bool getACCompetitors(QuonDBList<ACCompetitorData> &list, const ACCompetitorData *filter = nullptr,
                          int order = 0);
    bool getACCompetitorsOfCategory(QuonDBList<ACCompetitorData> &list, int categoryKey, int order = 0);
    bool getACCompetitorsOfTeam(QuonDBList<ACCompetitorData> &list, int teamID, int order = 0);
    bool getCompetitorById(ACCompetitorData &record, int id);

    // Gives the row the sheet name of its athletes (one or a pair) or of its
    // club(s) with the team number of the old name; in memory only.
    void makeWbName(Starter_t &row);

    // Changes only the sheet name.
    bool renameStarter(int id, const QString &name);
    int starterCount();

    int insertTeam(ACTeamData &team);
    bool updateTeam(ACTeamData &team);
    // Refused while registrations belong to the team.
    bool removeTeam(int id);
    bool getTeam(ACTeamData &team, int id) { return ACTeamData::getTeam(this, team, id); }
    bool getTeams(QuonDBList<ACTeamData> &list, const ACTeamData *filter = nullptr)
    {
        return ACTeamData::getTeams(this, list, filter);
    }
    bool getTeamsOfDiszi(QuonDBList<ACTeamData> &list, int discipline)
    {
        return ACTeamData::getTeamsOfDiszi(this, list, discipline);
    }
    // Links the unlinked registrations of the team's members to the team; the
    // number linked, -1 for a team without id or when a sheet could not be
    // read or stored (lastError names the first failure). A registration
    // whose change a rule refuses (changeRefused) stays unlinked.
    int assignCompetitorsToTeam(ACTeamData &team);

protected:
    // updateStarter and updateACCompetitor with what `along` writes before
    // the registration in the same group: the two are stored together or
    // not at all.
    int updateStarterAlong(Starter_t &row, const std::function<bool()> &along);
    bool updateACCompetitorAlong(ACCompetitorData &record, const std::function<bool()> &along);
    // The start of a registration update, and its refusal by a rule with the
    // reason (false).
    void beginChange() { m_changeRefused = false; }
    bool refuseChange(const QString &reason);

signals:
    void starterHook(Starter_t &row, bool &accept);
    void competitorHook(ACCompetitorData &record, bool &accept);
    void signalStarterChanged(int id);
    void signalStarterRemoved(int id);
    void signalTeamChanged(int id);
    void signalTeamRemoved(int id);

private:
    // Whether a registration of the club (0: any) names the person in s0..s5.
    bool starterNames(int verein, int person);
    // Runs `along` (where given) and `store` as one group.
    bool storeAlong(const std::function<bool()> &along, const std::function<bool()> &store);

    bool m_changeRefused = false;
};
