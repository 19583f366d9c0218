#pragma once

#include "acteamdata.h"
#include "figurelist.h"
#include "quondblist.h"
#include "starter_t.h"

#include <QString>

class QuonDB;
class MeldeListeDB;

// One registration (score sheet) as a value: club, sheet name, the exercise
// list, the team of its athletes with category and best score, and the
// declared points. It converts to and from the fixed row, merges another
// record of the same registration with an HTML report, and owns the table
// code of "starter".
class ACCompetitorData
{
public:
    ACCompetitorData() = default;
    explicit ACCompetitorData(const Starter_t &row);
    ACCompetitorData(const ACCompetitorData &) = default;
    ACCompetitorData &operator=(const ACCompetitorData &) = default;
    virtual ~ACCompetitorData() = default;

    // The team's validation.
    virtual bool validate();
    virtual int getClubID() const { return clubID; }
    virtual bool setGender(int gender);
    // Sets the team's discipline when the exercise list has none or the same;
    // with force also against another one, emptying the list.
    virtual bool setDisci(int disci, bool force);
    virtual bool setAgeClass(int ageClass);
    // Sets the athlete at place 0..5, padding the list with 0.
    virtual bool setAthlete(int index, int id);
    // Stores a code; the team takes the list's discipline.
    virtual bool setFigure(int index, const QString &code);
    virtual void setGiven(int hundredths) { given = hundredths; }
    // Points, to the nearest hundredth (a half to even).
    virtual void setGiven(double points);

    // Numbers 0, texts empty, team and exercise list cleared; sqlText stays.
    void clear();
    int getGender() const { return team.m_w; }
    int getAgeClass() const { return team.ak; }
    // The exercise list's discipline, else the team's.
    int getDisci() const { return figures.disci != 0 ? figures.disci : team.Diszi; }
    int getAthleteId(int index) const { return team.athletes.value(index, 0); }
    QString getFigure(int index) const { return figures.figure(index).text(); }
    // True when place 0 holds no code.
    bool hasNoFigures() const { return !figures.figure(0).isValid(); }
    void dump() const;

    // The sheet name, held SQL-safe; names the team too while it has no id.
    void setName(const QString &text);
    void setPbOrt(const QString &text);

    bool operator==(const ACCompetitorData &other) const;
    bool operator!=(const ACCompetitorData &other) const { return !(*this == other); }
    // The same team and the same exercise checksum.
    bool isSame(const ACCompetitorData &other) const;
    bool isSimilar(const ACCompetitorData &other) const { return team.isSimilar(other.team); }
    Starter_t toStarter() const;
    bool isSameStarter(const Starter_t &row) const;
    // Takes over the other registration's values: empty own values always,
    // differing ones with apply; without apply each difference is appended to
    // report. Athletes and substitutes are always added. True when changed.
    bool merge(const ACCompetitorData &other, bool apply, QString *report);

    // Creates "starter" and "Teams", or upgrades existing ones.
    static bool createTable(QuonDB *db);
    // Adds the columns an older "starter" lacks, then upgrades "Teams".
    static bool upgradeTable(QuonDB *db);
    // The statement that stores the record (and the team's best score).
    const QString &sqlInsertUpdate();
    // Stores the record under a new row id, written back into ID (-1 on failure).
    int insert(QuonDB *db);
    // Rewrites the stored row; without ID sets status 9 and gives false.
    bool update(QuonDB *db);
    static QList<int> getStarterIds(QuonDB *db);
    // The registrations matching the filter (null: all), in the order of a
    // sort code: 1 discipline, 2 age class, 3 declared points, 4 best score,
    // 5 id ascending, 6 id descending.
    static bool getACCompetitors(QuonDB *db, QuonDBList<ACCompetitorData> &list,
                                 const ACCompetitorData *filter = nullptr, unsigned order = 0);
    // Links the registrations of the team's discipline and members that have
    // no team yet to the team, storing each through the database; the number
    // linked, -1 for a team without id or when a sheet could not be read or
    // stored.
    static int assignCompetitorsToTeam(MeldeListeDB *db, const ACTeamData &team);
    static const char *tableName() { return "starter"; }
    // The head of the registration queries: the starter columns joined with
    // the best score of the team row (withTeam: and the team's other columns).
    static QString selectText(bool withTeam);
    // The clause of a sort code, ";" included.
    static QString orderClause(int order);

    int startNumber = 0;
    int clubID = 0;
    QString WbName;
    FigureList figures;
    ACTeamData team;
    int given = 0;
    int ID = 0;
    int status = 0;
    QString sqlText;
};

template <> struct QuonDBListTraits<ACCompetitorData>
{
    static QString typeWord() { return QStringLiteral("Wertungsbogen"); }
    static int id(const ACCompetitorData &c) { return c.ID; }
    static QString name(const ACCompetitorData &c) { return c.WbName; }
    static bool isSame(const ACCompetitorData &element, const ACCompetitorData &record)
    {
        return element.isSame(record);
    }
    static bool isSimilar(const ACCompetitorData &element, const ACCompetitorData &record)
    {
        return element.isSimilar(record);
    }
};
