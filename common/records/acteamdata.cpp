/*
 * Turns a team into a row of "Teams" and back, and creates or extends that table. Values are
 * written and read by column position, so the CREATE TABLE text, the order in sqlInsertUpdate()
 * and the indexes in getTeams() have to change together. insert() and update() send the same
 * statement, and the ID held at that moment decides between a new row and a replaced one. The
 * single-team and per-discipline lookups go through getTeams() with a filter record.
 */
#include "acteamdata.h"

#include "conversions.h"
#include "disciplineathletes.h"
#include "quondb.h"
#include "starter_t.h"
#include "textroutines.h"

#include <QDebug>

namespace {

const char *const table = "Teams";

// Brings its own leading comma and quotes, so that text columns can be chained directly behind a
// preceding value.
QString quotedSafe(const QString &text)
{
    return QStringLiteral(", \"") + sqlSafe(text) + QLatin1Char('"');
}

} // namespace

void ACTeamData::clear()
{
    TeamDataBase::clear();
    BestDatum = QDate();
    BestOrt.clear();
    Email.clear();
    Best = 0;
}

int ACTeamData::athleteCount() const
{
    return athletesPerDiscipline(Diszi);
}

int ACTeamData::maxSubstitutes() const
{
    // A discipline with 4 riders allows 1 substitute, one with 6 allows 2.
    const int riders = maxAthletes();
    return riders <= 2 ? 0 : riders / 2 - 1;
}

void ACTeamData::dump() const
{
    TeamDataBase::dump();
    qDebug().noquote() << "ACTeamData: PbBest" << BestDatum.toString(QStringLiteral("dd.MM.yyyy")) << BestOrt
                       << Best;
    qDebug().noquote() << "ACTeamData: Email:" << Email;
}

bool ACTeamData::operator==(const ACTeamData &other) const
{
    return TeamDataBase::operator==(other) && Best == other.Best && BestDatum == other.BestDatum &&
           BestOrt == other.BestOrt && Email == other.Email;
}

void ACTeamData::fromStarter(const Starter_t &row)
{
    // Clearing first drops what the registration row does not carry, such as the e-mail address of
    // the team held before.
    clear();
    for (int i = 0; i < 6; ++i)
        addAthlete(row.athlete(i));
    Diszi = row.Diszi;
    setName(decodeText(row.WbName, int(sizeof(row.WbName))));
    BestDatum = timeToDate(row.PbDatum);
    BestOrt = decodeText(row.PbOrt, int(sizeof(row.PbOrt)));
    Best = row.Bestleistung;
    m_w = row.m_w;
    ak = row.AK;
}

const QString &ACTeamData::sqlInsertUpdate()
{
    sqlText = QStringLiteral("INSERT OR REPLACE INTO %1 VALUES ( ").arg(QLatin1String(table));
    // NULL lets the database assign the next row id; an ID from 1 on replaces the row that has it.
    sqlText += ID >= 1 ? QString::number(ID) : QStringLiteral("NULL");
    // Unused rider places are written as 0, because an INSERT without column names needs a value
    // for each column.
    for (int i = 0; i < 6; ++i)
        sqlText += QStringLiteral(", %1").arg(athletes.value(i, 0));
    sqlText += QStringLiteral(", %1").arg(Diszi);
    sqlText += quotedSafe(Name) + quotedSafe(UCIName);
    sqlText += QStringLiteral(", %1").arg(dateToTime(BestDatum));
    sqlText += quotedSafe(BestOrt);
    sqlText += QStringLiteral(", %1").arg(uint(Best));
    sqlText += QString::asprintf(", \"%c\", \"%c\"", genderToChar(m_w), akToChar(ak));
    for (int i = 0; i < 2; ++i)
        sqlText += QStringLiteral(", %1").arg(substitutes.value(i, 0));
    sqlText += quotedSafe(Email);
    sqlText += QStringLiteral(" );");
    qDebug().noquote() << sqlText;
    return sqlText;
}

int ACTeamData::insert(QuonDB *db)
{
    // Resetting the ID before the statement is built forces a new row, even for a team that was
    // read from the table and still carries its old id. A null database leaves -1 in ID.
    ID = 0;
    ID = db ? db->execInsert(sqlInsertUpdate()) : -1;
    return ID;
}

bool ACTeamData::update(QuonDB *db)
{
    // Without this check the shared statement would contain NULL as its id and add a second row
    // instead of rewriting one.
    if (ID <= 0) {
        status = QuonDB::StatusInvalidIndex;
        return false;
    }
    return db && db->exec(sqlInsertUpdate());
}

bool ACTeamData::remove(QuonDB *db, int id)
{
    if (id == 0 || !db)
        return false;
    return db->exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2;").arg(QLatin1String(table)).arg(id));
}

bool ACTeamData::removeAll(QuonDB *db)
{
    if (!db)
        return false;
    return db->removeGroup(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
}

bool ACTeamData::createTable(QuonDB *db)
{
    if (!db)
        return false;
    if (db->hasTable(QLatin1String(table)))
        return upgradeTable(db);
    return db->exec(
        QStringLiteral("CREATE TABLE %1 ( ID INTEGER PRIMARY KEY,s0 INTEGER,s1 INTEGER,s2 INTEGER,s3 "
                       "INTEGER,s4 INTEGER,s5 INTEGER,Diszi CHAR,Name VARCHAR(32),UCIName  "
                       "VARCHAR(4),BestDatum INTEGER,BestOrt VARCHAR(32),Best INTEGER,m_w CHAR,ak "
                       "CHAR,r1 INTEGER,r2 INTEGER,Email VARCHAR(32) ) ;")
            .arg(QLatin1String(table)));
}

bool ACTeamData::upgradeTable(QuonDB *db)
{
    if (!db || !db->hasTable(QLatin1String(table)))
        return false;
    QuonDBResult columns;
    db->describeTable(QLatin1String(table), columns);
    auto alter = [db](const char *format) {
        return db->exec(QString::fromLatin1(format).arg(QLatin1String(table)));
    };
    // m_w stands for the four columns that are added together. They have to come before Email,
    // since ADD COLUMN appends at the end and getTeams() expects them at positions 13 to 16 and
    // Email at 17.
    if (!columns.names.contains(QStringLiteral("m_w"))) {
        qDebug() << "ALTE MELDELISTE update TEAMS";
        alter("ALTER TABLE %1 ADD COLUMN m_w CHAR;");
        alter("ALTER TABLE %1 ADD COLUMN ak CHAR;");
        alter("ALTER TABLE %1 ADD COLUMN r1 INTEGER;");
        if (!alter("ALTER TABLE %1 ADD COLUMN r2 INTEGER;"))
            return false;
    }
    if (!columns.names.contains(QStringLiteral("Email"))) {
        qDebug() << "ALTE MELDELISTE update TEAMS";
        return alter("ALTER TABLE %1 ADD COLUMN Email VARCHAR(32);");
    }
    return true;
}

bool ACTeamData::getTeams(QuonDB *db, QuonDBList<ACTeamData> &list, const ACTeamData *filter)
{
    list.clear();
    if (!db)
        return false;
    QString sql = QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table));
    if (filter) {
        // Filter fields that are 0 set no condition, and the others are joined with AND.
        // Discipline 2 with rider 15 in the second place selects Diszi = 2 and s1 = 15, so the
        // same rider in another place does not match.
        QStringList conditions;
        if (filter->Diszi != 0)
            conditions << QStringLiteral(" Diszi = %1").arg(filter->Diszi);
        for (int i = 0; i < filter->athletes.size(); ++i)
            if (filter->athletes.at(i) > 0)
                conditions << QStringLiteral(" s%1 = %2").arg(i).arg(filter->athletes.at(i));
        if (filter->ID > 0)
            conditions << QStringLiteral(" ID = %1").arg(filter->ID);
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    sql += QLatin1Char(';');
    QuonDBResult result;
    if (!db->select(sql, result))
        return false;
    for (const QStringList &row : result.rows) {
        ACTeamData team;
        // value() yields an empty string beyond the end of the row, so a row with fewer columns is
        // read without an index error.
        auto at = [&row](int i) { return row.value(i); };
        team.ID = textToInt(at(0));
        for (int i = 1; i <= 6; ++i)
            team.addAthlete(textToInt(at(i)));
        team.Diszi = textToInt(at(7));
        team.Name = at(8);
        team.UCIName = at(9);
        team.BestDatum = timeToDate(at(10).toLongLong());
        team.BestOrt = at(11);
        team.Best = quint16(textToInt(at(12)));
        team.m_w = genderFromText(at(13));
        team.ak = akFromText(at(14));
        team.makeSubstitute(textToInt(at(15)));
        team.makeSubstitute(textToInt(at(16)));
        team.Email = at(17);
        list.append(team);
    }
    return true;
}

bool ACTeamData::getTeamsOfDiszi(QuonDB *db, QuonDBList<ACTeamData> &list, int diszi)
{
    ACTeamData filter;
    // A discipline of 0 adds no condition here and so does not narrow the list.
    filter.Diszi = diszi;
    return getTeams(db, list, &filter);
}

bool ACTeamData::getTeam(QuonDB *db, ACTeamData &team, int id)
{
    // An id of 0 or less would be dropped from the filter and select teams regardless of their id,
    // so it goes straight to the cleared result.
    if (id > 0) {
        ACTeamData filter;
        filter.ID = id;
        QuonDBList<ACTeamData> list;
        if (getTeams(db, list, &filter) && list.size() == 1) {
            team = list.first();
            return true;
        }
    }
    team.clear();
    return false;
}
