/*
 * Keeps the registrations and teams of a competition in the database, on top of the address
 * tables. A registration travels either as a fixed Starter_t row or as an ACCompetitorData record;
 * the row path builds its own SQL and compares statements and results with the record path,
 * logging differences. Inserts and the updateStarter calls first ask a hook that may refuse, then
 * store, then emit a change signal. Before a club, athlete or team is removed, the registrations
 * are searched for it. setup has to mark the file and create the tables before the rest can work.
 */
#include "meldelistedb.h"

#include "conversions.h"
#include "quonprops.h"
#include "quontransaction.h"
#include "textroutines.h"

#include <QDebug>
#include <QRegExp>

#include <cstring>

namespace {

const char *const starterTable = "starter";

// Adds the quotes and escapes nothing, so free text must have gone through sqlSafe before.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString quotedChar(char c)
{
    return quoted(QString(QLatin1Char(c)));
}

// As a filter for getStarter a zeroed row sets no condition; callers then fill in just the fields
// they want to select by.
Starter_t zeroRow()
{
    Starter_t row;
    std::memset(&row, 0, sizeof row);
    return row;
}

// The filter of the record path that matches a row filter.
ACCompetitorData recordFilterOf(const Starter_t &filter)
{
    ACCompetitorData record(filter);
    return record;
}

} // namespace

MeldeListeDB::MeldeListeDB()
{
    m_expectedMagic = Magic;
}

bool MeldeListeDB::setup()
{
    // A file with magic -1 has no type yet. The address level is set up first, and only when that
    // has given the file a magic does this level put its own in place and add its tables.
    if (magic() == -1) {
        AddressDB::setup();
        if (magic() != -1) {
            qDebug() << "this is a new Database, setting up for usage ...";
            bool ok = setMagic(Magic);
            if (ok) {
                // Both results are taken before they are combined, so a failure of the first table
                // does not skip the second.
                const bool starter = ACCompetitorData::createTable(this);
                const bool teams = ACTeamData::createTable(this);
                ok = starter && teams;
            }
            if (!ok)
                setMagic(-1);
        }
    }
    if (magic() == Magic)
        return MeldeListeDB::upgrade(); // the levels above upgrade after typing the file
    // Reached when the file carries some other magic or could not be set up. The status is set
    // before the message is logged, because lastError reports it.
    unlockRead(QString());
    unlockWrite(QString());
    setLastStatus(StatusWrongType);
    qDebug().noquote() << lastError();
    return false;
}

bool MeldeListeDB::upgrade()
{
    // A closed or locked database is left as it is and counts as success; the caller cannot tell
    // this from an upgrade that was done.
    if (!isOpen() || isReadLocked() || isWriteLocked())
        return true;
    // Each upgrade runs whatever the others gave, since the results are combined only at the end.
    const bool address = AddressDB::upgrade();
    const bool starter = ACCompetitorData::upgradeTable(this);
    const bool teams = ACTeamData::upgradeTable(this);
    return address && starter && teams;
}

// --- the fixed row -------------------------------------------------------------------------------

QString MeldeListeDB::starterSql(const Starter_t &row)
{
    // The values stand in column order without names, and getStarter reads them back by the same
    // positions: ID at 0, the athletes from 3, the codes from 17, teamID at 47. A change of the
    // order has to be made in both.
    QString sql = QStringLiteral("INSERT OR REPLACE INTO starter VALUES ( ");
    sql += row.ID <= 0 ? QStringLiteral("NULL") : QString::number(row.ID);
    sql += QStringLiteral(", %1").arg(row.Verein);
    sql += QStringLiteral(", ") + quoted(sqlSafe(decodeText(row.WbName, int(sizeof(row.WbName)))));
    for (int i = 0; i < 6; ++i)
        sql += QStringLiteral(", %1").arg(row.athlete(i));
    sql += QStringLiteral(", %1, %2").arg(row.Prufsumme).arg(row.PbDatum);
    const QString place = sqlSafe(decodeText(row.PbOrt, int(sizeof(row.PbOrt))));
    sql += QStringLiteral(", ") + quoted(place);
    sql += QStringLiteral(", ") + quotedChar(genderToChar(row.m_w)) + QStringLiteral(", ") +
           quotedChar(disziToChar(row.Diszi)) + QStringLiteral(", ") + quotedChar(akToChar(row.AK));
    sql += QStringLiteral(", %1, %2").arg(uint(row.Bestleistung)).arg(uint(row.aufgestellt));
    for (int i = 0; i < Starter_t::CodePlaces; ++i)
        sql += QStringLiteral(", ") + sqlQuoteDouble(decodeText(row.code(i), Starter_t::CodeSize));
    // The blanks matter: insertStarter and updateStarterAlong compare this text with the record's
    // statement character by character and log a difference.
    sql += QStringLiteral(",  %1  ); ").arg(row.teamID);
    // The best result of a team is also kept in the team's row, from where getStarter takes it for
    // each member. The second statement updates it there, which is why callers run the text with
    // execGroup.
    if (row.teamID > 0)
        sql += QStringLiteral("UPDATE %1 SET BestDatum = %2, BestOrt = ")
                   .arg(QLatin1String(ACTeamData::tableName()))
                   .arg(row.PbDatum) +
               sqlQuote(place) +
               QStringLiteral(", Best = %1 WHERE ID = %2;").arg(uint(row.Bestleistung)).arg(row.teamID);
    return sql;
}

int MeldeListeDB::insertStarter(Starter_t &row)
{
    // With ID 0 the statement carries NULL, so a new row arises even when the caller passes a copy
    // of a stored one.
    row.ID = 0;
    bool accept = true;
    emit starterHook(row, accept);
    if (!accept) {
        setLastError(QStringLiteral("insertStarter(): refused by user"));
        return -1;
    }
    const QString sql = starterSql(row);
    ACCompetitorData record(row);
    const QString recordSql = record.sqlInsertUpdate();
    // A difference is only logged; the statement built from the row is the one that runs.
    if (sql != recordSql) {
        qDebug() << "insertStarter differ";
        qDebug().noquote() << sql;
        qDebug().noquote() << recordSql;
    }
    int id = -1;
    row.ID = execGroup(sql, &id) ? id : -1;
    if (row.ID == -1)
        return -1;
    AutoDeleteList<Starter_t> stored;
    // The row now has an ID, so the filter selects by it alone. Reading back gives the caller the
    // registration as getStarter delivers it, normalized and with the team's values.
    if (!getStarter(stored, &row, 0) || stored.isEmpty())
        return -1;
    row = *stored.at(0);
    emit signalStarterChanged(row.ID);
    return row.ID;
}

int MeldeListeDB::updateStarter(Starter_t &row)
{
    return updateStarterAlong(row, nullptr);
}

// Gives 1 when the row was stored and 0 otherwise. The ID is checked before the hook is asked, so
// a row that cannot be updated is never offered to it.
int MeldeListeDB::updateStarterAlong(Starter_t &row, const std::function<bool()> &along)
{
    if (row.ID < 1) {
        setLastError(QStringLiteral("updateStarter (): ") + statusText(StatusInvalidIndex));
        return 0;
    }
    bool accept = true;
    emit starterHook(row, accept);
    if (!accept) {
        setLastError(QStringLiteral("updateStarter (): refused by user"));
        return 0;
    }
    const QString sql = starterSql(row);
    ACCompetitorData record(row);
    const QString recordSql = record.sqlInsertUpdate();
    if (sql != recordSql) {
        qDebug() << "updateStarter differ";
        qDebug().noquote() << sql;
        qDebug().noquote() << recordSql;
    }
    if (!storeAlong(along, [this, &sql] { return execGroup(sql); }))
        return 0;
    // By now the store, and with it the group that along belongs to, has succeeded, so receivers
    // that read the row find the new values.
    emit signalStarterChanged(row.ID);
    return 1;
}

bool MeldeListeDB::getStarter(AutoDeleteList<Starter_t> &list, const Starter_t *filter, int order)
{
    list.clear();
    list.setAutoDelete(true);
    QString sql = ACCompetitorData::selectText(false);
    QStringList conditions;
    if (filter) {
        // An ID outranks all other fields and a team outranks the rest, so a completely filled row
        // can serve as a filter for itself. The remaining fields are joined with AND, and 0 or
        // empty text means any.
        if (filter->ID != 0) {
            conditions << QStringLiteral("starter.ID = %1").arg(filter->ID);
        } else if (filter->teamID > 0) {
            conditions << QStringLiteral("starter.TeamID = %1").arg(filter->teamID);
        } else {
            // Rows with a negative Verein come along with those of the wanted club. A caller that
            // needs the exact club must compare again, as removeVerein does.
            if (filter->Verein != 0)
                conditions
                    << QStringLiteral("(starter.Verein = %1 OR starter.Verein < 0)").arg(filter->Verein);
            const QString name = decodeText(filter->WbName, int(sizeof(filter->WbName)));
            if (!name.isEmpty())
                conditions << QStringLiteral("starter.WbName = ") + sqlQuote(name);
            if (filter->m_w != 0)
                conditions << QStringLiteral("starter.m_w = ") + quotedChar(genderToChar(filter->m_w));
            if (filter->Diszi != 0)
                conditions << QStringLiteral("starter.Diszi = ") + quotedChar(disziToChar(filter->Diszi));
            if (filter->AK != 0)
                conditions << QStringLiteral("starter.AK = ") + quotedChar(akToChar(filter->AK));
            if (filter->aufgestellt != 0)
                conditions << QStringLiteral("starter.aufgestellt = %1").arg(uint(filter->aufgestellt));
            for (int i = 0; i < 6; ++i)
                if (filter->athlete(i) != 0)
                    conditions << QStringLiteral("starter.s%1 = %2 ").arg(i).arg(filter->athlete(i));
        }
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += ACCompetitorData::orderClause(order);
    QuonDBResult result;
    const bool ok = select(sql, result);
    if (!ok) {
        qDebug().noquote() << "getStarter failed: " + lastError();
    } else {
        for (const QStringList &values : result.rows) {
            auto *row = new Starter_t;
            // Zeroing the whole struct first leaves fields that the query does not fill at a known
            // value.
            std::memset(row, 0, sizeof *row);
            auto number = [&values](int i) { return textToInt(values.value(i)); };
            row->ID = number(0);
            row->Verein = number(1);
            toBuffer(row->WbName, values.value(2), int(sizeof(row->WbName)));
            for (int i = 0; i < 6; ++i)
                row->setAthlete(i, number(3 + i));
            row->Prufsumme = number(9);
            row->PbDatum = number(10);
            toBuffer(row->PbOrt, values.value(11), int(sizeof(row->PbOrt)));
            row->m_w = genderFromText(values.value(12));
            row->Diszi = disziFromText(values.value(13));
            row->AK = akFromText(values.value(14));
            row->Bestleistung = uint16_t(number(15));
            row->aufgestellt = uint16_t(number(16));
            for (int i = 0; i < Starter_t::CodePlaces; ++i)
                toBuffer(row->code(i), values.value(17 + i), Starter_t::CodeSize);
            row->teamID = number(47);
            // For a member of a team the date, place and best result come from the team's columns
            // 48 to 50 and replace those of the row, so all members show the same ones.
            if (row->teamID > 0) {
                row->PbDatum = number(48);
                toBuffer(row->PbOrt, values.value(49), int(sizeof(row->PbOrt)));
                row->Bestleistung = uint16_t(number(50));
            }
            normalizeStarter(*row);
            row->startNumber = startNumberOf(row->ID);
            list.append(row);
        }
    }

    // Cross-check with the record path.
    QuonDBList<ACCompetitorData> records;
    // The same query runs once more through the record class. Differences in size or success are
    // only logged; list and return value stay those of the row path.
    bool recordOk;
    if (filter) {
        const ACCompetitorData recordFilter = recordFilterOf(*filter);
        recordOk = ACCompetitorData::getACCompetitors(this, records, &recordFilter, unsigned(order));
    } else {
        recordOk = ACCompetitorData::getACCompetitors(this, records, nullptr, unsigned(order));
    }
    if (records.size() != list.size())
        qDebug("ACCompetitorList differ in size: %d -- %d", list.size(), records.size());
    if (recordOk != ok)
        qDebug("ACCompetitorList differ in return: %d -- %d", int(ok), int(recordOk));
    return ok;
}

bool MeldeListeDB::getStarterById(Starter_t &row, int id)
{
    // The row is zeroed before the search, so a failed call leaves no old content. The ID set
    // below as the filter is taken back when not exactly one row is found.
    row = zeroRow();
    bool result = false;
    if (id == 0) {
        setLastStatus(StatusInvalidIndex);
    } else {
        row.ID = id;
        AutoDeleteList<Starter_t> list;
        if (getStarter(list, &row, 0) && list.size() == 1) {
            row = *list.at(0);
            result = true;
        } else {
            row.ID = 0;
        }
    }
    ACCompetitorData record;
    const bool recordResult = getCompetitorById(record, id);
    if (recordResult != result)
        qDebug().noquote() << "MeldeListeDB::getStarterById return differ:" << (result ? "true" : "false")
                           << (recordResult ? "true" : "false");
    return result;
}

bool MeldeListeDB::getStarterOfCategory(AutoDeleteList<Starter_t> &list, int categoryKey, int order)
{
    Starter_t filter = zeroRow();
    int discipline, gender, ageClass;
    // A part of the key that is 0 sets no condition, so such a key covers several categories.
    splitCategoryKey(categoryKey, discipline, gender, ageClass);
    filter.Diszi = discipline;
    filter.m_w = gender;
    filter.AK = ageClass;
    return getStarter(list, &filter, order);
}

bool MeldeListeDB::getStarterOfTeam(AutoDeleteList<Starter_t> &list, int teamID, int order)
{
    Starter_t filter = zeroRow();
    // Needs a teamID above 0; otherwise the filter is empty and all registrations are returned.
    filter.teamID = teamID;
    return getStarter(list, &filter, order);
}

// --- the record form -----------------------------------------------------------------------------

int MeldeListeDB::insertStarter(ACCompetitorData &record)
{
    // As for the fixed row, the ID is dropped before the hook is asked, so the hook sees a
    // registration that has no row yet.
    record.ID = 0;
    bool accept = true;
    emit competitorHook(record, accept);
    if (!accept) {
        setLastError(QStringLiteral("insertStarter(): refused by user"));
        return -1;
    }
    const int id = record.insert(this);
    if (id <= 0)
        return -1;
    emit signalStarterChanged(id);
    record.ID = id;
    return id;
}

bool MeldeListeDB::updateStarter(ACCompetitorData &record)
{
    beginChange();
    bool accept = true;
    emit competitorHook(record, accept);
    if (!accept)
        return refuseChange(QStringLiteral("updateStarter (): refused by user"));
    // The hook has agreed by now; updateACCompetitor stores without asking it, so a direct call
    // there bypasses the hook.
    return updateACCompetitor(record);
}

bool MeldeListeDB::updateACCompetitor(ACCompetitorData &record)
{
    beginChange();
    return updateACCompetitorAlong(record, nullptr);
}

// Marks a refusal in m_changeRefused, so that it can be told from a failed store, and gives false
// for the caller to pass on.
bool MeldeListeDB::refuseChange(const QString &reason)
{
    setLastError(reason);
    m_changeRefused = true;
    return false;
}

bool MeldeListeDB::updateACCompetitorAlong(ACCompetitorData &record, const std::function<bool()> &along)
{
    if (!storeAlong(along, [this, &record] { return record.update(this); })) {
        setLastError(QStringLiteral("updateACCompetitor(): ") + storeFailure(record.ID, record.status));
        return false;
    }
    emit signalStarterChanged(record.ID);
    return true;
}

// Runs along and store as one unit: along goes first, store follows only if it succeeded, and the
// commit only if both did. Without along there is nothing to tie together and store runs with no
// group opened here.
bool MeldeListeDB::storeAlong(const std::function<bool()> &along, const std::function<bool()> &store)
{
    if (!along)
        return store();
    QuonTransaction group(*this);
    return group.isActive() && along() && store() && group.commit();
}

bool MeldeListeDB::getACCompetitors(QuonDBList<ACCompetitorData> &list, const ACCompetitorData *filter,
                                    int order)
{
    const bool ok = ACCompetitorData::getACCompetitors(this, list, filter, unsigned(order));
    // The start number is not taken from the query; it is filled in afterwards, as getStarter does
    // for its rows.
    for (ACCompetitorData &record : list)
        record.startNumber = startNumberOf(record.ID);
    return ok;
}

bool MeldeListeDB::getACCompetitorsOfCategory(QuonDBList<ACCompetitorData> &list, int categoryKey, int order)
{
    ACCompetitorData filter;
    splitCategoryKey(categoryKey, filter.team.Diszi, filter.team.m_w, filter.team.ak);
    return getACCompetitors(list, &filter, order);
}

bool MeldeListeDB::getACCompetitorsOfTeam(QuonDBList<ACCompetitorData> &list, int teamID, int order)
{
    ACCompetitorData filter;
    filter.team.ID = teamID;
    return getACCompetitors(list, &filter, order);
}

bool MeldeListeDB::getCompetitorById(ACCompetitorData &record, int id)
{
    record.clear();
    if (id == 0) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    // The cleared record with just its ID serves as the filter and is then overwritten by the
    // result. On failure the ID is reset, so the caller gets an empty record.
    record.ID = id;
    QuonDBList<ACCompetitorData> list;
    if (getACCompetitors(list, &record, 0) && list.size() == 1) {
        record = list.first();
        return true;
    }
    record.ID = 0;
    return false;
}

// --- both forms ----------------------------------------------------------------------------------

bool MeldeListeDB::renameStarter(int id, const QString &name)
{
    // Touches the name column alone and works directly on the table: neither a hook is asked nor a
    // change signal emitted.
    return exec(QStringLiteral("UPDATE %1 SET  WbName = %2 WHERE ID = %3;")
                    .arg(QLatin1String(starterTable), sqlQuote(sqlSafe(name)), QString::number(id)));
}

bool MeldeListeDB::removeStarter(int id)
{
    if (id == 0) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    if (!exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(QLatin1String(starterTable)).arg(id)))
        return false;
    emit signalStarterRemoved(id);
    return true;
}

// Gives 0 for every id; getStarter and getACCompetitors write this into what they read.
int MeldeListeDB::startNumberOf(int)
{
    return 0;
}

int MeldeListeDB::starterCount()
{
    return count(QLatin1String(starterTable));
}

// --- teams ---------------------------------------------------------------------------------------

int MeldeListeDB::insertTeam(ACTeamData &team)
{
    const int id = team.insert(this);
    if (id != -1)
        emit signalTeamChanged(id);
    return id;
}

bool MeldeListeDB::updateTeam(ACTeamData &team)
{
    if (!team.update(this)) {
        setLastError(QStringLiteral("updateTeam(): ") + storeFailure(team.ID, team.status));
        return false;
    }
    emit signalTeamChanged(team.ID);
    return true;
}

bool MeldeListeDB::removeTeam(int id)
{
    QuonDBList<ACCompetitorData> list;
    ACCompetitorData filter;
    filter.team.ID = id;
    // A team stays while registrations belong to it, because getStarter takes their date, place
    // and best result from the team's columns.
    if (getACCompetitors(list, &filter, 0) && !list.isEmpty()) {
        setLastError(tr("Das Team kann nicht gelöscht werden, weil ihm noch Wertungsbogen zugeordnet sind!"));
        return false;
    }
    if (!ACTeamData::remove(this, id)) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    emit signalTeamRemoved(id);
    return true;
}

int MeldeListeDB::assignCompetitorsToTeam(ACTeamData &team)
{
    return ACCompetitorData::assignCompetitorsToTeam(this, team);
}

// --- address rules -------------------------------------------------------------------------------

bool MeldeListeDB::removeVerein(int id)
{
    Starter_t filter = zeroRow();
    filter.Verein = id;
    AutoDeleteList<Starter_t> list;
    getStarter(list, &filter, 0);
    for (int i = 0; i < list.size(); ++i) {
        // The query also returns rows with a negative club: for club 7 a row with Verein -3 may be
        // in the list and must not block the removal.
        if (list.at(i)->Verein == id) {
            setLastError(tr("Dem Verein sind noch Wertungsbogen zugeordnet!"));
            return false;
        }
    }
    return AddressDB::removeVerein(id);
}

bool MeldeListeDB::starterNames(int verein, int person)
{
    // With verein 0 the filter is empty and every registration is searched. All six places are
    // compared, whatever the discipline.
    Starter_t filter = zeroRow();
    filter.Verein = verein;
    AutoDeleteList<Starter_t> list;
    getStarter(list, &filter, 0);
    for (int i = 0; i < list.size(); ++i)
        for (int place = 0; place < 6; ++place)
            if (list.at(i)->athlete(place) == person)
                return true;
    return false;
}

bool MeldeListeDB::removeSportler(int id)
{
    Athlete person;
    // An id with no stored athlete counts as already removed.
    if (!AddressDB::getAthlete(person, id))
        return true;
    // Every registration is searched, whatever club it belongs to, so that no
    // score sheet is left naming a removed person.
    if (starterNames(0, id)) {
        setLastError(tr("Der Sportler ist noch in Wertungsbögen enthalten!"));
        return false;
    }
    QuonDBList<ACTeamData> teams;
    // A team can name an athlete who is in no registration, so the teams are searched as well.
    ACTeamData::getTeams(this, teams, nullptr);
    for (const ACTeamData &team : teams) {
        if (team.contains(id)) {
            setLastError(tr("Der Sportler ist noch in Teams enthalten!"));
            return false;
        }
    }
    return AddressDB::removeSportler(id);
}

int MeldeListeDB::joinSportler(int first, int second)
{
    const int kept = AddressDB::joinSportler(first, second);
    if (joined) {
        // The base class tells which of the two ids remains. If first is 5, second 9 and 5 is
        // kept, then other is 9 and each place is changed by a statement such as UPDATE starter
        // SET s0 = 5 WHERE s0 = 9.
        const int other = kept == first ? second : first;
        for (int place = 0; place < 6; ++place) {
            const QString sql = QStringLiteral("UPDATE %1 SET s%2 = %3 WHERE s%2 = %4;")
                                    .arg(QLatin1String(starterTable))
                                    .arg(place)
                                    .arg(kept)
                                    .arg(other);
            qDebug().noquote() << sql;
            exec(sql);
        }
        // The base class is called again only after the registrations have been moved to the kept
        // id.
        AddressDB::joinSportler(first, second);
    }
    return first == 0 && second == 0 ? -1 : kept;
}

// --- score-sheet names ---------------------------------------------------------------------------

void MeldeListeDB::makeWbName(Starter_t &row)
{
    // The discipline decides the form: 1 takes the athlete's display name, 2 combines a pair, and
    // the others use the club. If an athlete needed for 1 or 2 is not found, the name stays as it
    // was.
    auto setName = [&row](const QString &text) { toBuffer(row.WbName, text, int(sizeof(row.WbName))); };
    auto getPerson = [this](Athlete &person, int id) { return id > 0 && getAthlete(person, id); };
    if (row.Diszi == 1) {
        Athlete person;
        if (getPerson(person, row.s0))
            setName(person.displayName());
    } else if (row.Diszi == 2) {
        Athlete a, b;
        if (getPerson(a, row.s0) && getPerson(b, row.s1)) {
            // With the shared surname N and first names A and B this gives "N, A + B" or, in the
            // other name format, "A + B N".
            if (a.nachname == b.nachname) {
                if (QuonProps::getNameFormat())
                    setName(b.nachname + QStringLiteral(", ") + a.vorname + QStringLiteral(" + ") +
                            b.vorname);
                else
                    setName(a.vorname + QStringLiteral(" + ") + b.vorname + QLatin1Char(' ') + b.nachname);
            } else {
                // Sorting by surname gives a pair the same name whichever athlete stands at which
                // place: Z and B become "B / Z" both ways.
                const bool aFirst = a.nachname < b.nachname;
                setName((aFirst ? a.nachname : b.nachname) + QStringLiteral(" / ") +
                        (aFirst ? b.nachname : a.nachname));
            }
        }
    } else {
        QString clubText;
        Club club;
        if (getVerein(club, row.Verein, false)) {
            clubText = club.Name;
        } else {
            // Without a club of its own the registration is named after the clubs of its athletes,
            // as in "SG: Club A/Club B". The list of ids lets each club appear once, in the order
            // of the places.
            QList<int> clubs;
            for (int place = 0; place < 6; ++place) {
                Athlete person;
                if (!getPerson(person, row.athlete(place)))
                    continue;
                if (clubs.contains(person.verein))
                    continue;
                clubs << person.verein;
                Club member;
                if (getVerein(member, person.verein, false)) {
                    clubText +=
                        (clubText.isEmpty() ? QStringLiteral("SG: ") : QStringLiteral("/")) + member.Name;
                } else {
                    qDebug("Verein ID=%d not found in Melde-Database", person.verein);
                }
            }
        }
        const QString old = decodeText(row.WbName, int(sizeof(row.WbName)));
        // A name that already contains the club text is kept with whatever was added to it. An
        // empty text is contained in any name, so nothing changes when no club was found.
        if (!old.contains(clubText)) {
            static const QRegExp number(QStringLiteral(" (\\d+|[XIV]+|[xiv]+)"), Qt::CaseSensitive);
            // Matching stores its captures in the expression object, so a copy is used and the
            // shared static one stays unchanged.
            QRegExp expression = number;
            const QString simple = old.simplified();
            int pos = 0;
            // Looks for a number in the old name that should follow the new club text. In
            // "Turnclub Nord 1899 2" the match 1899 is above 19 and skipped; the search goes on
            // behind it, finds 2 and appends " 2".
            while ((pos = expression.indexIn(simple, pos)) >= 0) {
                const int end = pos + expression.matchedLength();
                // A number this near the start belongs to the club's name, as in "TSV 1860 Nord",
                // where the match begins at 3.
                const bool early = pos <= 5;
                // Characters above '.' include digits and letters, so a match that is just the
                // start of a word, such as the V of "Verein", is passed over.
                const bool followed = end < simple.size() && simple.at(end).unicode() > 46;
                const bool large = textToInt(expression.cap(1)) > 19;
                if (!early && !followed && !large) {
                    clubText += QLatin1Char(' ') + expression.cap(1);
                    break;
                }
                pos = qMax(end, pos + 1);
            }
            setName(clubText);
        }
    }
    // Ends the buffer with a zero byte on every path, including those that left the name
    // untouched.
    row.WbName[sizeof(row.WbName) - 1] = 0;
}
