#pragma once

#include "quondblist.h"
#include "teamdatabase.h"

#include <QDate>

class QuonDB;
struct Starter_t;

// A team of the registration database: the members and category of
// TeamDataBase with the rule book's number of athletes per discipline, its
// best score with date and place, and an e-mail address. Owns the table code
// of "Teams".
class ACTeamData : public TeamDataBase
{
public:
    ACTeamData() = default;
    // The base fields and both lists of another team; best score and e-mail empty.
    explicit ACTeamData(const TeamDataBase &team)
        : TeamDataBase(team)
    {
    }
    ACTeamData(const ACTeamData &) = default;
    ACTeamData &operator=(const ACTeamData &) = default;
    ~ACTeamData() override = default;

    void clear() override;
    int athleteCount() const override;
    int maxAthletes() const override { return athleteCount(); }
    // None up to two riders, else half the riders less one.
    int maxSubstitutes() const override;
    void dump() const override;

    bool operator==(const ACTeamData &other) const;
    bool operator!=(const ACTeamData &other) const { return !(*this == other); }

    // Rebuilds the team from the riders, name, category and best score of a
    // registration row.
    void fromStarter(const Starter_t &row);

    // The INSERT OR REPLACE statement of the whole row, kept in sqlText.
    const QString &sqlInsertUpdate();
    // Stores the team under a new row id, written back into ID (-1 on failure).
    int insert(QuonDB *db);
    // Rewrites the stored row; without ID sets status 9 and gives false.
    bool update(QuonDB *db);

    static bool remove(QuonDB *db, int id);
    static bool removeAll(QuonDB *db);
    // Creates "Teams", or upgrades an existing one.
    static bool createTable(QuonDB *db);
    // Adds the columns an older table lacks; false without the table.
    static bool upgradeTable(QuonDB *db);
    // The teams matching the filter's discipline, riders (at their positions)
    // and id; all teams without filter.
    static bool getTeams(QuonDB *db, QuonDBList<ACTeamData> &list, const ACTeamData *filter = nullptr);
    static bool getTeamsOfDiszi(QuonDB *db, QuonDBList<ACTeamData> &list, int diszi);
    // The one team with that id; team is cleared otherwise.
    static bool getTeam(QuonDB *db, ACTeamData &team, int id);
    static const char *tableName() { return "Teams"; }

    QDate BestDatum;
    QString BestOrt;
    quint16 Best = 0;
    QString Email;
    QString sqlText;
};

template <> struct QuonDBListTraits<ACTeamData>
{
    static QString typeWord() { return QStringLiteral("Team"); }
    static int id(const ACTeamData &t) { return t.ID; }
    static QString name(const ACTeamData &t) { return t.Name; }
    static bool isSame(const ACTeamData &element, const ACTeamData &record) { return element.isSame(record); }
    static bool isSimilar(const ACTeamData &element, const ACTeamData &record)
    {
        return element.isSimilar(record);
    }
};
