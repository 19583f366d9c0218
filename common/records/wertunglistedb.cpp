/*
 * Creates, upgrades, fills and evaluates the judgement tables that sit on top of the registration
 * database. setup types a new file and then runs upgrade, which adds missing tables, columns and
 * indexes before judgements are read or written. Judgement calls are handed to ACJudgementData,
 * and a signal goes out once a change is stored. Changes and removals of sheets and competitions
 * first ask the stored judgements for permission. The result list is built from one joined query:
 * its rows are gathered per sheet in currentRow and the static juryFigures, turned into result
 * rows by appendResultRow and finally ranked by assignPlaces.
 */
#include "wertunglistedb.h"

#include "conversions.h"
#include "quontransaction.h"
#include "sheetclubtext.h"
#include "textroutines.h"

#include <QDebug>

#include <cstring>

namespace {

const char *const oocTable = "OOC";

// The CREATE text of "wertung" of a new file: exercises 1 to 30, start and end
// group and the first five tactical groups (the upgrade adds the rest).
QString wertungCreateText()
{
    QStringList exercises;
    // Stops at 28 because the literal further down brings exercises 29 and 30 itself. The joined
    // text therefore ends with P28, and that literal has to start with a comma.
    for (int n = 1; n <= 28; ++n)
        exercises << QStringLiteral("X%1 INT, W%1 INT, S%1 INT, O%1 INT, P%1 INT").arg(n);
    QString sql =
        QStringLiteral("CREATE TABLE %1 ( ID INTEGER PRIMARY KEY,WbID INTEGER,WettID INTEGER,Startnummer "
                       "INTEGER,timeStamp INTEGER,State   INT,Gericht INT,Ansager VARCHAR(32),Schreiber "
                       "VARCHAR(32),Obmann VARCHAR(32),AbzugSchw INT , AbzugAusf INT,")
            .arg(QLatin1String(ACJudgementData::tableName()));
    sql += exercises.join(QStringLiteral(", "));
    sql += QStringLiteral(
        " ,X29 INT, W29 INT, S29 INT, O29 INT, P29 INT ,X30 INT, W30 INT, S30 INT, O30 INT, P30 INT "
        ",A_X INT, A_W INT, A_S INT, A_O INT ,E_X INT, E_W INT, E_S INT, E_O INT");
    // A single arg call replaces all three %1, so n = 2 gives T2_LFD, T2_CNT and T2_PKT. The PKT
    // columns carry no type here, which SQLite accepts.
    for (int n = 1; n <= 5; ++n)
        sql += QStringLiteral(" ,T%1_LFD INT, T%1_CNT INT, T%1_PKT").arg(n);
    sql += QStringLiteral("  ) ;");
    return sql;
}

} // namespace

WertungListeDB::WertungListeDB()
{
    m_expectedMagic = Magic;
}

bool WertungListeDB::setup()
{
    // A type of -1 marks a file that has no layout yet. The base class builds its own tables
    // first, and a type other than -1 afterwards shows that this worked. If "wertung" cannot be
    // created, the type goes back to -1, so the file does not pass for a finished judgement
    // database and a later setup starts again.
    if (magic() == -1) {
        MeldeListeDB::setup();
        if (magic() != -1) {
            const bool typed = setMagic(Magic);
            if (!typed || !exec(wertungCreateText()))
                setMagic(-1);
        }
    }
    // The qualified call runs this class's upgrade even when a derived class overrides it.
    if (magic() == Magic)
        return WertungListeDB::upgrade();
    // Reached by files of another type and by new files whose creation failed. The status is set
    // after the unlocking, directly before lastError is logged.
    unlockRead(QString());
    unlockWrite(QString());
    setLastStatus(StatusWrongType);
    qDebug().noquote() << lastError();
    return false;
}

bool WertungListeDB::upgrade()
{
    // A database that is closed or locked is left as it is, and this counts as success. A true
    // result is therefore no proof that the current layout is in place.
    if (!isOpen() || isReadLocked() || isWriteLocked())
        return true;
    // From here on ok carries the first failure forward: later creations and column additions are
    // skipped once it is false.
    bool ok = MeldeListeDB::upgrade();
    if (ok && !hasTable(QLatin1String(ACJudgementData::timesTableName())))
        ok = exec(
            QStringLiteral("CREATE TABLE %1 ( ID INTEGER ,total INTEGER,u1 INTEGER,u2 INTEGER,u3 INTEGER,u4 "
                           "INTEGER,u5 INTEGER,u6 INTEGER  ) ;")
                .arg(QLatin1String(ACJudgementData::timesTableName())));
    if (ok && !hasTable(QLatin1String(oocTable)))
        ok = exec(QStringLiteral("CREATE TABLE %1 ( competition INTEGER ,wb INTEGER ) ;")
                      .arg(QLatin1String(oocTable)));

    // The column names are read once, before any ALTER. Columns added below do not show up in this
    // list, which does no harm because the groups have no column in common.
    QuonDBResult described;
    describeTable(QLatin1String(ACJudgementData::tableName()), described);
    const QStringList &columns = described.names;
    const QString table = QLatin1String(ACJudgementData::tableName());
    // Adds the columns of a group that are missing, in the group's order; a
    // group that was half added before is completed.
    auto addGroup = [&](const QStringList &group, const char *type, const char *logLine) {
        // For a file that has T6_LFD but neither T6_CNT nor T6_PKT, this collects the last two and
        // leaves the existing column alone.
        QStringList missing;
        for (const QString &column : group)
            if (!columns.contains(column))
                missing << column;
        if (missing.isEmpty())
            return;
        if (logLine)
            qDebug() << logLine;
        for (const QString &column : missing) {
            // After a failed statement the remaining columns are not tried, in this group or in
            // later ones.
            if (!ok)
                return;
            // SQLite adds one column per ALTER TABLE, so a group needs a statement for each
            // missing name.
            const QString sql =
                QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3;").arg(table, column, QLatin1String(type));
            ok = exec(sql);
            qDebug().noquote() << sql;
        }
    };
    QStringList exercises;
    for (int n = 29; n <= 30; ++n)
        for (const char letter : {'X', 'W', 'S', 'O', 'P'})
            exercises << QStringLiteral("%1%2").arg(QLatin1Char(letter)).arg(n);
    addGroup(exercises, "INT", "ALTE WertungsLISTE");
    // The start and end groups have four columns each and no P: "A" gives A_X, A_W, A_S and A_O,
    // matching the CREATE text.
    for (const char *group : {"A", "E"}) {
        QStringList columnsOfGroup;
        for (const char letter : {'X', 'W', 'S', 'O'})
            columnsOfGroup << QStringLiteral("%1_%2").arg(QLatin1String(group)).arg(QLatin1Char(letter));
        addGroup(columnsOfGroup, "INT", *group == 'A' ? "add Anfang" : "add Ende");
    }
    // A newly created table already has groups 1 to 5, so this adds the twelve columns of groups 6
    // to 9. Older files may need more.
    for (int n = 1; n <= 9; ++n)
        addGroup({QStringLiteral("T%1_LFD").arg(n), QStringLiteral("T%1_CNT").arg(n),
                  QStringLiteral("T%1_PKT").arg(n)},
                 "INT", nullptr);
    // An old team table that cannot be converted fails the opening and stays.
    if (!convertMannschaft2Team())
        ok = false;
    // Comes last and leaves ok untouched, because a missing index makes the queries slower but not
    // wrong.
    if (ok)
        addJudgementIndexes();
    return ok;
}

void WertungListeDB::addJudgementIndexes()
{
    // The judgements are looked up by sheet and competition (the judging, the
    // lists, the checks before a sheet is changed or removed) and their times
    // by the judgement's id. An index that is missing is added; older readers
    // ignore it. A file that cannot be written is read without it.
    const struct
    {
        const char *name;
        const char *table;
        const char *columns;
    } indexes[] = {{"wertung_WbID_WettID", ACJudgementData::tableName(), "WbID, WettID"},
                   {"zeiten_ID", ACJudgementData::timesTableName(), "ID"}};
    for (const auto &index : indexes) {
        QuonDBResult found;
        if (select(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND name = '%1';")
                       .arg(QLatin1String(index.name)),
                   found)
            && !found.rows.isEmpty())
            continue;
        // Kept so that a failed index does not leave its message behind as the database's last
        // error when the opening itself succeeded.
        const QString error = lastError();
        // IF NOT EXISTS also covers the case where the lookup above failed although the index is
        // there.
        if (!exec(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3);")
                      .arg(QLatin1String(index.name), QLatin1String(index.table), QLatin1String(index.columns)))) {
            qDebug().noquote() << "WertungListeDB::addJudgementIndexes:" << index.name << lastError();
            setLastError(error);
        }
    }
}

bool WertungListeDB::convertMannschaft2Team()
{
    // Without the old table there is nothing to convert. Since a successful conversion drops the
    // table, later openings leave here.
    if (!hasTable(QStringLiteral("mannschaft")))
        return true;
    qDebug() << "convertMannschaft2Team ...";
    QuonDBResult result;
    QList<ACTeamData> teams;
    // The columns have no names in this reading, only positions: 6 is Diszi, 7 is the team name,
    // and the other positions are taken as athlete ids. All rows are in memory before the
    // transaction starts.
    bool ok = select(QStringLiteral("SELECT * FROM mannschaft;"), result);
    for (const QStringList &row : result.rows) {
        ACTeamData team;
        for (int i = 0; i < row.size(); ++i) {
            if (i == 6)
                team.Diszi = textToInt(row.at(i));
            else if (i == 7)
                team.setName(row.at(i));
            else
                team.addAthlete(textToInt(row.at(i)));
        }
        teams << team;
    }
    qDebug("got %d teams.", teams.size());
    // The old table goes only with every team and every link to it stored.
    QuonTransaction group(*this);
    // Nothing is written unless both the reading and the start of the transaction succeeded.
    ok = ok && group.isActive();
    for (ACTeamData &team : teams) {
        if (!ok)
            break;
        // An id above 0 means the team was stored. The assignment may report 0, as a team without
        // matching sheets is no error; a negative result ends the conversion.
        ok = insertTeam(team) > 0;
        team.dump();
        ok = ok && assignCompetitorsToTeam(team) >= 0;
    }
    // The drop belongs to the same transaction as the inserts. If the commit fails, the rollback
    // below takes both back, so the old table and the new teams never exist side by side.
    ok = ok && exec(QStringLiteral("DROP TABLE mannschaft;")) && group.commit();
    if (!ok) {
        group.rollback();
        qDebug().noquote() << "WertungListeDB::convertMannschaft2Team: kept the old teams: " + lastError();
    }
    return ok;
}

// --- judgements ----------------------------------------------------------------------------------

int WertungListeDB::insertJudgement(ACJudgementData &judgement)
{
    // A result of 0 or less means nothing was stored, so it is passed on without a signal.
    const int id = judgement.insert(*this);
    if (id > 0)
        emit signalWertungChanged(id);
    return id;
}

bool WertungListeDB::updateJudgement(ACJudgementData &judgement)
{
    if (!judgement.update(*this))
        return false;
    emit signalWertungChanged(judgement.ID);
    return true;
}

bool WertungListeDB::getWertungList(ACJudgementList &list, const JudgementFilter *filter)
{
    return ACJudgementData::getJudgement(*this, list, filter);
}

bool WertungListeDB::getCurrentJudgements(ACJudgementList &list, int wbId, int wettId, int *state)
{
    return ACJudgementData::getLatestOfJuries(*this, list, wbId, wettId, state);
}

bool WertungListeDB::getCurrentResultsOfCompetition(int wettId, QHash<int, ACJudgementData::LatestOfJuries> &sheets)
{
    return ACJudgementData::getLatestResultsOfCompetition(*this, wettId, sheets);
}

bool WertungListeDB::getJudgementById(ACJudgementData &judgement, int id)
{
    // Cleared first, so after a failure the caller holds a default judgement and not the values of
    // an earlier call.
    judgement = ACJudgementData();
    // An id of 0 has to be stopped here: in the filter's id position it stands for no restriction,
    // as judgementsOfSheet uses it.
    if (id == 0) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    // The base query by id, also under classes whose judgement list answers
    // per sheet and competition only.
    ACJudgementList list;
    const JudgementFilter filter(id, 0, 0);
    if (!WertungListeDB::getWertungList(list, &filter) || list.size() != 1)
        return false;
    judgement = list.first();
    return true;
}

int WertungListeDB::insertWertung(const Wertung_t &w)
{
    // Works on a copy, so w stays as it was and the caller learns the new id from the return
    // value.
    ACJudgementData judgement(w);
    return insertJudgement(judgement);
}

bool WertungListeDB::updateWertung(const Wertung_t &w)
{
    ACJudgementData judgement(w);
    return updateJudgement(judgement);
}

bool WertungListeDB::getWertung(AutoDeleteList<Wertung_t> &list, const Wertung_t *filter)
{
    // The objects appended below belong to the list, which deletes them. Callers that want to keep
    // one must copy it.
    list.clear();
    list.setAutoDelete(true);
    ACJudgementList found;
    bool ok;
    if (filter) {
        // Of the filter record just these three fields take part; other values set in it have no
        // effect.
        const JudgementFilter judgementFilter(filter->ID, filter->WbID, filter->WettID);
        ok = ACJudgementData::getJudgement(*this, found, &judgementFilter);
    } else {
        ok = ACJudgementData::getJudgement(*this, found, nullptr);
    }
    for (const ACJudgementData &judgement : found) {
        auto *w = new Wertung_t;
        judgement.toWertung(*w);
        list.append(w);
    }
    return ok;
}

bool WertungListeDB::getWertungById(Wertung_t &w, int id)
{
    if (id == 0) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    // w doubles as the filter, so its WbID and WettID are passed on together with the id. When the
    // search fails, w keeps this ID.
    w.ID = id;
    AutoDeleteList<Wertung_t> list;
    if (!getWertung(list, &w) || list.size() != 1)
        return false;
    // Copied by value because the local list deletes its objects on return.
    w = *list.at(0);
    return true;
}

bool WertungListeDB::removeWertung(int id)
{
    if (!ACJudgementData::remove(*this, id))
        return false;
    emit signalWertungRemoved(id);
    return true;
}

bool WertungListeDB::removeWertungenOfSheet(int wbId)
{
    if (!ACJudgementData::removeAll(*this, wbId))
        return false;
    // The id 0 tells receivers that more than a single judgement may be gone, so they have to
    // reload instead of dropping one entry.
    emit signalWertungRemoved(0);
    return true;
}

bool WertungListeDB::setAttestFehlt(int wbId, int wettId, bool attest)
{
    if (!ACJudgementData::setAttestFehlt(*this, wbId, wettId, attest))
        return false;
    emit signalStarterChanged(wbId);
    return true;
}

bool WertungListeDB::removeAttestFehlt(int wbId, int wettId)
{
    if (!ACJudgementData::removeAttestFehlt(*this, wbId, wettId))
        return false;
    emit signalStarterChanged(wbId);
    return true;
}

// --- out of competition --------------------------------------------------------------------------

bool WertungListeDB::isOOC(int competition, int wb)
{
    QuonDBResult result;
    if (!select(QStringLiteral("SELECT COUNT(*) FROM %1 where competition = %2 AND wb = %3;")
                    .arg(QLatin1String(oocTable))
                    .arg(competition)
                    .arg(wb),
                result))
        return false;
    // The value(0) calls give an empty text when a row or column is missing, which then reads as
    // not marked. A failed query gives the same answer.
    const QString value = result.rows.value(0).value(0);
    return !value.isEmpty() && textToInt(value) > 0;
}

void WertungListeDB::addOOC(int competition, int wb)
{
    // The table has no unique key, so this check is what keeps a pair from being entered twice. A
    // pair that is already marked causes no signal.
    if (isOOC(competition, wb))
        return;
    exec(QStringLiteral("INSERT INTO %1 VALUES ( %2, %3);")
             .arg(QLatin1String(oocTable))
             .arg(competition)
             .arg(wb));
    emit signalStarterChanged(wb);
}

void WertungListeDB::removeOOC(int competition, int wb)
{
    exec(QStringLiteral("DELETE FROM %1 WHERE competition = %2 AND wb = %3;")
             .arg(QLatin1String(oocTable))
             .arg(competition)
             .arg(wb));
    emit signalStarterChanged(wb);
}

void WertungListeDB::getOOC(int competition, QList<int> &list)
{
    list.clear();
    QuonDBResult result;
    if (!select(QStringLiteral("SELECT wb FROM %1 where competition = %2 ;")
                    .arg(QLatin1String(oocTable))
                    .arg(competition),
                result))
        return;
    for (const QStringList &row : result.rows) {
        const QString value = row.value(0);
        // A sheet entered more than once appears once in the list, at its first position.
        if (!value.isEmpty() && !list.contains(textToInt(value)))
            list << textToInt(value);
    }
}

bool WertungListeDB::getJudgeNames(QStringList &names, int wettId)
{
    // The names are a convenience list: a failed query leaves it empty and still returns true.
    names.clear();
    QuonDBResult result;
    if (!select(QStringLiteral("SELECT DISTINCT Obmann, Ansager, Schreiber FROM %1  WHERE WettID = %2;")
                    .arg(QLatin1String(ACJudgementData::tableName()))
                    .arg(wettId),
                result))
        return true;
    // DISTINCT compares the three columns together, so a person who was chief judge once and
    // writer another time still comes back twice. The names are therefore compared singly here,
    // ignoring case, and the first spelling stays.
    for (const QStringList &row : result.rows)
        for (const QString &name : row)
            if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive))
                names << name;
    return true;
}

bool WertungListeDB::getStarterIds(QList<QPair<int, int>> &ids)
{
    ids.clear();
    // Both halves of the pair are the sheet id, so the position equals the id in this class. An
    // override can supply a different one.
    for (int id : ACCompetitorData::getStarterIds(this))
        ids << qMakePair(id, id);
    return true;
}

// --- registrations and competitions under the judgement rule -------------------------------------

bool WertungListeDB::refusedByJudgements(int wbId, int wettId, const QString &refusal)
{
    // Every stored judgement counts, whatever its jury number: the lists
    // that keep one judgement per jury are no guard.
    QStringList conditions;
    // The two limits differ: a sheet id of 0 drops its condition, while competition 0 is still a
    // condition and -1 drops it. (0, 12) gives " WHERE WettID = 12", and (0, -1) counts the whole
    // table.
    if (wbId > 0)
        conditions << QStringLiteral("WbID = %1").arg(wbId);
    if (wettId >= 0)
        conditions << QStringLiteral("WettID = %1").arg(wettId);
    QuonDBResult result;
    const QString where = conditions.isEmpty()
                              ? QString()
                              : QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    if (!select(QStringLiteral("SELECT COUNT(*) FROM %1%2;")
                    .arg(QLatin1String(ACJudgementData::tableName()), where),
                result)) {
        // What cannot be counted may be judged; the reason stays.
        qDebug().noquote() << "WertungListeDB::refusedByJudgements: " + lastError();
        return true;
    }
    if (textToInt(result.rows.value(0).value(0)) == 0)
        return false;
    // The refusal text is set only when judgements were found, so after a failed count lastError
    // still holds the database's own message.
    setLastError(refusal);
    return true;
}

WertungListeDB::SheetJudgements WertungListeDB::judgementsOfSheet(int wbId)
{
    // A sheet that has no id yet cannot have judgements, so no query is made for it.
    if (wbId <= 0)
        return SheetJudgements::None;
    ACJudgementList list;
    // The 0 and the -1 leave the judgement id and the competition open, so one scored judgement in
    // any competition is enough to protect the sheet.
    const JudgementFilter filter(0, wbId, -1);
    if (!ACJudgementData::getJudgement(*this, list, &filter))
        return SheetJudgements::Unreadable;
    if (list.isEmpty())
        return SheetJudgements::None;
    return list.hasScoredJudgement() ? SheetJudgements::Scored : SheetJudgements::MarksOnly;
}

bool WertungListeDB::isJudged(int wbId)
{
    // Unreadable gives false here, just like None. The update methods use judgementsOfSheet
    // directly so that they can stop in that case.
    return judgementsOfSheet(wbId) == SheetJudgements::Scored;
}

bool WertungListeDB::updateACCompetitor(ACCompetitorData &record)
{
    beginChange();
    record.dump();
    switch (judgementsOfSheet(record.ID)) {
    case SheetJudgements::None:
        return MeldeListeDB::updateACCompetitor(record);
    case SheetJudgements::Unreadable:
        return false;
    case SheetJudgements::MarksOnly:
        // The unscored marks go with the update, or stay with the sheet as it was.
        if (!updateACCompetitorAlong(
                record, [this, &record] { return ACJudgementData::removeAll(*this, record.ID); }))
            return false;
        // Sent after the update and the removal have both succeeded; 0 because several marks may
        // have gone.
        emit signalWertungRemoved(0);
        return true;
    case SheetJudgements::Scored:
        break;
    }
    // For a scored sheet the record is compared with the stored one. Saving without a change still
    // succeeds, while any difference that the comparison sees is refused.
    ACCompetitorData stored;
    getCompetitorById(stored, record.ID);
    if (stored != record)
        return refuseChange(tr("Der Starter kann nicht geändert werden, weil Wertungen zugeordnet sind!"));
    return MeldeListeDB::updateACCompetitor(record);
}

int WertungListeDB::updateStarter(Starter_t &row)
{
    switch (judgementsOfSheet(row.ID)) {
    case SheetJudgements::None:
        return MeldeListeDB::updateStarter(row);
    case SheetJudgements::Unreadable:
        return 0;
    case SheetJudgements::MarksOnly: {
        // The unscored marks go with the update, or stay with the sheet as it was.
        const int stored =
            updateStarterAlong(row, [this, &row] { return ACJudgementData::removeAll(*this, row.ID); });
        // Any result other than 1 means the marks are still there, so no removal is announced.
        if (stored == 1)
            emit signalWertungRemoved(0);
        return stored;
    }
    case SheetJudgements::Scored:
        break;
    }
    // A scored sheet is stored only as it stands.
    Starter_t stored;
    // Two rows count as equal when they produce the same SQL text, so a field that starterSql
    // leaves out does not block the update. A sheet that cannot be read back is refused as well.
    if (!getStarterById(stored, row.ID) || starterSql(stored) != starterSql(row)) {
        setLastError(tr("Der Starter kann nicht geändert werden, weil Wertungen zugeordnet sind!"));
        qDebug().noquote() << lastError();
        return -1;
    }
    return MeldeListeDB::updateStarter(row);
}

bool WertungListeDB::removeStarter(int id)
{
    // The -1 makes judgements of all competitions count. An id of 0 or less would drop the sheet
    // condition too, and then any stored judgement refuses.
    if (refusedByJudgements(id, -1,
                            tr("Der Starter kann nicht gelöscht werden, weil Wertungen zugeordnet sind!")))
        return false;
    return MeldeListeDB::removeStarter(id);
}

bool WertungListeDB::removeWettkampf(int id)
{
    if (id == 0) {
        setLastStatus(StatusInvalidIndex);
        return false;
    }
    if (refusedByJudgements(0, id,
                            tr("Der Wettkampf kann nicht gelöscht werden, weil Wertungen zugeordnet sind!")))
        return false;
    // The competition and its marks go together or stay together.
    {
        // The commit is the last operand of the chain, so a failed deletion returns before it. The
        // inner block ends the transaction object before the signal, and receivers see the
        // finished state.
        QuonTransaction group(*this);
        if (!group.isActive() ||
            !exec(QStringLiteral("DELETE FROM %1 WHERE competition = %2;")
                      .arg(QLatin1String(oocTable))
                      .arg(id)) ||
            !Competition::remove(*this, id) || !group.commit())
            return false;
    }
    emit signalWettkampfRemoved(id);
    return true;
}

bool WertungListeDB::removeAllWettkaempfe()
{
    if (refusedByJudgements(0, -1,
                            tr("Der Wettbewerk kann nicht gelöscht werden, weil Wertungen zugeordnet sind!")))
        return false;
    // The marks go with the competitions: the ids are handed out again.
    return removeGroup([this] {
        // The && keeps the competitions when their marks could not be deleted.
        return exec(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(oocTable))) &&
               Competition::removeAll(*this);
    });
}

bool WertungListeDB::removeAllStarter()
{
    // Refused before anything is deleted.
    if (refusedByJudgements(0, -1,
                            tr("Der Starter kann nicht gelöscht werden, weil Wertungen zugeordnet sind!")))
        return false;
    // The teams' best results and the sheets' marks go with the sheets.
    if (!removeGroup([this] {
            // The sheets go last, after the teams and marks that refer to them. The chain stops at
            // the first failure, and removeGroup is told through the false result.
            return ACTeamData::removeAll(this) &&
                   exec(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(oocTable))) &&
                   exec("DELETE FROM starter;");
        }))
        return false;
    emit signalStarterRemoved(0);
    return true;
}

bool WertungListeDB::removeAllSportler()
{
    // Score sheets refer to athletes by id, for example in starter.s0, so all sheets have to be
    // removed before the athletes can go.
    AutoDeleteList<Starter_t> list;
    getStarter(list, nullptr, 0);
    if (!list.isEmpty()) {
        setLastError(tr("Der Sportler kann nicht gelöscht werden, weil Starter zugeordnet sind!"));
        return false;
    }
    if (!Athlete::removeAll(this))
        return false;
    emit signalSportlerRemoved(0);
    return true;
}

// --- the result list -----------------------------------------------------------------------------

WertungListeDB::JuryFigures WertungListeDB::juryFigures[3];

bool WertungListeDB::getErgebnisListe(StartErgebnisList &list, int competition, int discipline, int ageClass,
                                      int gender, const QString &federation)
{
    // The argument order changes here: this overload takes the age class before the gender,
    // categoryKey takes the gender first.
    return getErgebnisListe(list, competition, categoryKey(discipline, gender, ageClass), federation);
}

bool WertungListeDB::getErgebnisListe(StartErgebnisList &list, int competition, int key,
                                      const QString &federation)
{
    QList<int> outOfCompetition;
    getOOC(competition, outOfCompetition);
    list.clear();
    list.setAutoDelete(true);
    // currentRow is a member and still holds the last sheet of an earlier call. With 0 the first
    // row read always counts as a new sheet.
    currentRow.startNumber = 0;

    QStringList tactical;
    for (int n = 1; n <= 9; ++n)
        tactical << QStringLiteral("wertung.T%1_PKT").arg(n);
    // The rows below are read by position: 0 to 18 in the order of this SELECT, then T1_PKT to
    // T9_PKT as 19 to 27. A column inserted here shifts all later numbers. The competition is
    // tested in the ON part of the LEFT JOIN, so a sheet without a judgement still gives a row
    // with empty judgement values; in the WHERE part it would vanish. Negative Verein values join
    // to the same club.
    QString sql =
        QStringLiteral(
            "SELECT starter.ID, wertung.Startnummer,  starter.WbName, vereine.Name, vereine.Verband, "
            "vereine.Nation , starter.aufgestellt, starter.Bestleistung, starter.m_w, starter.Diszi, "
            "starter.Ak,  sportler.Nation , starter.Verein, starter.Prufsumme, wertung.Gericht, "
            "wertung.state, "
            "wertung.timeStamp, wertung.AbzugSchw, wertung.AbzugAusf, %1 FROM starter, vereine, sportler "
            "LEFT "
            "JOIN wertung ON starter.ID =  wertung.WbID AND wertung.WettID = %2 WHERE (vereine.ID = "
            "starter.Verein OR starter.Verein = -vereine.ID ) AND sportler.ID = starter.s0 ")
            .arg(tactical.join(QStringLiteral(", ")) + QLatin1Char(' '))
            .arg(competition);
    int discipline, gender, ageClass;
    // A key that does not split adds no condition, and sheets of all categories are read.
    if (splitCategoryKey(key, discipline, gender, ageClass))
        sql += QString::asprintf("AND starter.Diszi = %c AND starter.AK = '%c' AND starter.m_w = '%c' ",
                                 disziToChar(discipline), akToChar(ageClass), genderToChar(gender));
    if (!federation.isEmpty())
        sql += QStringLiteral("AND vereine.Verband = ") + sqlQuote(federation) + QLatin1Char(' ');
    // The order brings the judgements of one sheet together, which the grouping below depends on.
    sql += QStringLiteral("ORDER BY starter.ID;");
    qDebug().noquote() << sql;

    QuonDBResult result;
    const bool ok = select(sql, result);
    if (!ok) {
        qDebug().noquote() << "getErgebnisListe failed: " + lastError();
    } else {
        std::memset(juryFigures, 0, sizeof juryFigures);
        // Any value other than key would do: the first sheet of a single-category list must differ
        // from it to get its header row.
        int lastCategory = key + 1;
        bool first = true;
        for (const QStringList &row : result.rows) {
            auto number = [&row](int i) { return textToInt(row.value(i)); };
            const int sheetId = number(0);
            // The number stored with the judgement comes first. A sheet not judged yet has none,
            // so its current start number is looked up; without either it is left out of the list.
            int startNumber = number(1);
            if (startNumber == 0)
                startNumber = startNumberOf(sheetId);
            if (startNumber == 0)
                continue;
            if (startNumber != currentRow.startNumber) {
                // A new start number means the previous sheet is complete. It is appended before
                // currentRow is overwritten and before a header for the new sheet can be added.
                // Number 999 gets no row.
                if (!first && currentRow.startNumber > 0 && currentRow.startNumber != 999)
                    appendResultRow(list);
                first = false;
                // Without this the new sheet would inherit the figures of juries that judged only
                // the previous one.
                std::memset(juryFigures, 0, sizeof juryFigures);
                currentRow.startNumber = startNumber;
                currentRow.sheetId = sheetId;
                currentRow.outOfCompetition = outOfCompetition.contains(sheetId) ? 1 : 0;
            }
            toBuffer(currentRow.sheetName, row.value(2), int(sizeof currentRow.sheetName));
            toBuffer(currentRow.club, row.value(3), int(sizeof currentRow.club));
            toBuffer(currentRow.federation, row.value(4), int(sizeof currentRow.federation));
            toBuffer(currentRow.nation, row.value(5), int(sizeof currentRow.nation));
            currentRow.declared = number(6);
            currentRow.best = number(7);
            const int rowDiscipline = disziFromText(row.value(9));
            currentRow.category =
                categoryKey(rowDiscipline, genderFromText(row.value(8)), akFromText(row.value(10)));
            // The rows follow the sheet ids, not the categories, so a header is added whenever the
            // category differs from that of the row before.
            if (currentRow.category != lastCategory) {
                auto *header = new StartErgebnisList_t();
                header->category = currentRow.category;
                list.append(header);
                lastCategory = currentRow.category;
            }
            // In disciplines 1 to 3 the nation of the sheet's first athlete replaces the club's
            // nation set above.
            if (rowDiscipline >= 1 && rowDiscipline <= 3)
                toBuffer(currentRow.nation, row.value(11), int(sizeof currentRow.nation));
            // Sheets that were joined through a negative Verein do not show the plain club name:
            // disciplines 1 and 2 get "SG " before it, the others show the sheet name.
            if (number(12) <= 0) {
                const QString text = rowDiscipline == 1 || rowDiscipline == 2
                                         ? QStringLiteral("SG ") + row.value(3)
                                         : row.value(2);
                toBuffer(currentRow.club, text, int(sizeof currentRow.club));
            }
            currentRow.checksum = number(13);
            // Juries 1 to 3 become index 0 to 2. A row without a judgement gives 0 - 1 = -1 and is
            // skipped here, but its sheet is already in currentRow and is still listed.
            const int jury = number(14) - 1;
            const int state = number(15);
            if (state <= 3 || jury < 0 || jury > 2)
                continue;
            const int time = number(16);
            JuryFigures &figures = juryFigures[jury];
            // Keeps the newest judgement of a jury: with times 500 and 400 the second is ignored.
            // At equal times the row read later wins.
            if (figures.timeStamp > time)
                continue;
            figures.state = state;
            figures.timeStamp = time;
            figures.abzugSchw = number(17);
            figures.abzugAusf = number(18);
            for (int n = 0; n < 9; ++n)
                figures.tactical[n] = number(19 + n);
        }
        // No further row follows to trigger the last sheet, so it is appended here. After an empty
        // result the start number is still 0 and nothing is added.
        if (currentRow.startNumber > 0 && currentRow.startNumber != 999)
            appendResultRow(list);
        if (!list.isEmpty())
            assignPlaces(list);
    }

    for (int i = 0; i < list.size(); ++i) {
        StartErgebnisList_t *row = list.at(i);
        int discipline, gender, ageClass;
        splitCategoryKey(row->category, discipline, gender, ageClass);
        // The test looks at the text, so it finds the "SG " names made above as well as clubs
        // whose own name starts that way. In discipline 2 both get the text that sheetClubText
        // makes from the full sheet.
        if (discipline == 2 && std::strncmp(row->club, "SG", 2) == 0) {
            Starter_t sheet;
            getStarterById(sheet, row->sheetId);
            QString club;
            sheetClubText(this, sheet, club);
            toBuffer(row->club, club, int(sizeof row->club));
        }
        qDebug() << "OOC:" << row->startNumber << (row->outOfCompetition ? "true" : "false");
    }
    return ok;
}

void WertungListeDB::appendResultRow(StartErgebnisList &list)
{
    int counted = 0;
    int totals = 0;
    int execution = 0;
    int latest = 0;
    int keptState = 0;
    for (const JuryFigures &figures : juryFigures) {
        // A time of 0 is the cleared state and means this jury has no counted judgement.
        if (figures.timeStamp == 0)
            continue;
        ++counted;
        int tactical = 0;
        for (int points : figures.tactical)
            tactical += points;
        // Tactical points reduce the deductions. Declared 300 with deductions 10 and 25 and 12
        // tactical points gives 300 - (35 - 12) = 277.
        totals += currentRow.declared - (figures.abzugSchw + figures.abzugAusf - tactical);
        execution += figures.abzugAusf;
        latest = qMax(latest, int(figures.timeStamp));
        // If the juries' states differ, the one with the highest jury number decides.
        if (figures.state >= 4)
            keptState = figures.state;
    }
    auto *row = new StartErgebnisList_t(currentRow);
    row->sheetName[31] = 0;
    row->club[31] = 0;
    row->place = 0;
    // The added 1 rounds the mean of several juries: 277 and 280 give (557 + 1) / 2 = 279. With
    // three juries a remainder of 2 rounds up and a remainder of 1 rounds down. Without any jury
    // the division is avoided.
    row->points = counted > 0 ? (totals + (counted >= 2 ? 1 : 0)) / counted : 0;
    // The execution mean is cut off, not rounded: 25 and 20 give 45 / 2 = 22.
    row->execution = counted > 0 ? execution / counted : 0;
    row->timeStamp = latest;
    // These values lie far below real results, so the ranking puts such sheets last without a
    // special case: state 5 first, then state 6, then sheets without a judgement. They replace the
    // mean even if another jury gave points.
    if (counted == 0)
        row->points = -100000;
    else if (keptState == 5)
        row->points = -99998;
    else if (keptState == 6)
        row->points = -99999;
    list.append(row);
}

void WertungListeDB::assignPlaces(StartErgebnisList &list)
{
    // True when a ranks before b.
    auto better = [](const StartErgebnisList_t *a, const StartErgebnisList_t *b) {
        // Compared before the points, so the best sheet out of competition still ranks behind the
        // weakest competing one.
        if (a->outOfCompetition != b->outOfCompetition)
            return a->outOfCompetition < b->outOfCompetition;
        if (a->points != b->points)
            return a->points > b->points;
        return a->execution < b->execution;
    };
    // Place 0 means not ranked yet, so rows must come in with 0, as appendResultRow leaves them. A
    // pass takes the category of the first unranked row and ranks all of it, wherever its rows
    // stand in the list; header rows have no start number and are passed over.
    for (;;) {
        int category = -1;
        for (int i = 0; i < list.size(); ++i) {
            if (list.at(i)->startNumber > 0 && list.at(i)->place == 0) {
                category = list.at(i)->category;
                break;
            }
        }
        if (category <= 0)
            return;
        int counter = 0;
        StartErgebnisList_t *previous = nullptr;
        for (;;) {
            StartErgebnisList_t *best = nullptr;
            for (int i = 0; i < list.size(); ++i) {
                StartErgebnisList_t *row = list.at(i);
                // A row replaces the best one only if it is strictly better, so equal rows are
                // taken in list order.
                if (row->startNumber > 0 && row->place == 0 && row->category == category &&
                    (!best || better(row, best)))
                    best = row;
            }
            if (!best)
                break;
            ++counter;
            const bool shared = previous && previous->outOfCompetition == best->outOfCompetition &&
                                previous->points == best->points && previous->execution == best->execution;
            // The counter also runs on for shared places: points 280, 277, 277 and 270 with equal
            // execution give places 1, 2, 2 and 4.
            best->place = shared ? previous->place : counter;
            previous = best;
        }
    }
}
