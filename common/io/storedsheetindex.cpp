#include "storedsheetindex.h"

#include "accompetitordata.h"
#include "quondb.h"
#include "textroutines.h"

namespace {
// The athletes as the stored columns s0 to s5 hold them.
QList<int> placesOf(const ACCompetitorData &registration)
{
    QList<int> places;
    for (int i = 0; i < 6; ++i)
        places << registration.team.athletes.value(i, 0);
    return places;
}

qint64 firstNumber(QuonDB *db, const char *sql)
{
    QuonDBResult result;
    if (!db->select(sql, result) || result.rows.isEmpty() || result.rows.first().isEmpty())
        return -1;
    return result.rows.first().first().toLongLong();
}
} // namespace

StoredSheetIndex::StoredSheetIndex(QuonDB *db)
    : m_db(db)
{
}

StoredSheetIndex::Stamp StoredSheetIndex::stamp()
{
    Stamp s;
    s.changes = firstNumber(m_db, "SELECT total_changes();");
    s.version = firstNumber(m_db, "PRAGMA data_version;");
    return s;
}

void StoredSheetIndex::add(const QList<int> &places, int teamId)
{
    m_first.insert(places.value(0));
    for (const int id : places)
        if (id != 0)
            m_any.insert(id);
    m_teams.insert(teamId);
}

void StoredSheetIndex::refresh()
{
    const Stamp now = stamp();
    if (m_built && now == m_stamp && now.changes >= 0 && now.version >= 0)
        return;
    m_first.clear();
    m_any.clear();
    m_teams.clear();
    QuonDBResult result;
    m_built = m_db->select("SELECT s0, s1, s2, s3, s4, s5, TeamID FROM starter;", result);
    for (const QStringList &row : qAsConst(result.rows)) {
        QList<int> places;
        for (int i = 0; i < 6; ++i)
            places << textToInt(row.value(i));
        add(places, textToInt(row.value(6)));
    }
    m_stamp = now;
}

bool StoredSheetIndex::mayMatchAthletes(const ACCompetitorData &registration)
{
    QList<int> athletes;
    for (const int id : registration.team.athletes)
        if (id != 0 && !athletes.contains(id))
            athletes << id;
    // Without athletes the search goes by club, gender and age class.
    if (athletes.isEmpty())
        return true;
    refresh();
    if (!m_built)
        return true;
    // One athlete is searched in s0; several must all be on the stored sheet.
    return athletes.size() == 1 ? m_first.contains(athletes.first()) : m_any.contains(athletes.first());
}

bool StoredSheetIndex::mayMatchTeam(int teamId)
{
    // Only a positive id narrows the search to a team.
    if (teamId <= 0)
        return true;
    refresh();
    return !m_built || m_teams.contains(teamId);
}

void StoredSheetIndex::stored(const ACCompetitorData &registration)
{
    if (!m_built)
        return;
    add(placesOf(registration), registration.team.ID);
    // The store is one row, and one team row for a sheet of a team; anything
    // more was written by someone else, and the index reads the file again.
    const Stamp now = stamp();
    const qint64 own = now.changes - m_stamp.changes;
    if (now.version == m_stamp.version && own >= 1 && own <= (registration.team.ID > 0 ? 2 : 1))
        m_stamp = now;
    else
        m_built = false;
}
