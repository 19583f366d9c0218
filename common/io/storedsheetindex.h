#pragma once

#include <QList>
#include <QSet>

class ACCompetitorData;
class QuonDB;

// What the stored score sheets of a registration file offer a duplicate
// search of the import engine: the first athletes (column s0), all athletes
// and the team ids of the sheets. A search for a sheet that shares none of
// these with a stored one can find nothing, so the engine need not scan the
// table for it. The index reads the file once and then follows the engine's
// own stores; it reads the file again when it changed otherwise, through
// another connection (data_version) or through this one (total_changes beyond
// the engine's own stores, such as an editor's).
class StoredSheetIndex
{
public:
    explicit StoredSheetIndex(QuonDB *db);

    // False when no stored sheet can match the search by this registration's
    // athletes (their non-zero ids without repeats, as the search takes them).
    bool mayMatchAthletes(const ACCompetitorData &registration);
    // False when no stored sheet belongs to the team.
    bool mayMatchTeam(int teamId);
    // The engine has just stored the registration as a new sheet.
    void stored(const ACCompetitorData &registration);

private:
    struct Stamp
    {
        qint64 changes = -1;
        qint64 version = -1;
        bool operator==(const Stamp &o) const { return changes == o.changes && version == o.version; }
    };
    Stamp stamp();
    void refresh();
    void add(const QList<int> &places, int teamId);

    QuonDB *m_db;
    bool m_built = false;
    Stamp m_stamp;
    QSet<int> m_first;
    QSet<int> m_any;
    QSet<int> m_teams;
};
