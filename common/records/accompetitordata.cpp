/*
 * Holds one registration and moves it between three forms: this object, the packed Starter_t row
 * and a row of the "starter" table. Reading goes through getACCompetitors(), which turns a filter
 * object into SQL conditions, joins the Teams table and rebuilds the records; writing goes through
 * sqlInsertUpdate(), whose text insert() and update() run as one group. createTable(),
 * sqlInsertUpdate(), selectText() and the reading loop rely on the same column order and must be
 * changed together. The discipline lives in the team but follows the figure codes, which is why
 * setFigure() and setDisci() look at both.
 */
#include "accompetitordata.h"

#include "conversions.h"
#include "meldelistedb.h"
#include "quondb.h"
#include "textroutines.h"

#include <QDebug>

#include <cmath>
#include <cstring>
#include <functional>

namespace {

// selectText(), orderClause() and the filter conditions spell the table name out themselves, so a
// new name has to be entered there too.
const char *const table = "starter";

// Escapes nothing itself: callers pass texts that went through sqlSafe(), or a single code letter.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The text of a code field: Latin-1 up to its zero, at most the field.
QString codeText(const char *field)
{
    return QString::fromLatin1(field, int(strnlen(field, Starter_t::CodeSize)));
}

QString pointsText(int hundredths)
{
    return QString::fromLatin1(formatPoints(hundredths));
}

} // namespace

ACCompetitorData::ACCompetitorData(const Starter_t &row)
{
    ID = row.ID;
    clubID = row.Verein;
    setName(decodeText(row.WbName, int(sizeof(row.WbName))));
    team.fromStarter(row);
    qDebug().noquote() << "ACCompetitorData ( const Starter_t) TeamID=" << row.teamID << WbName;
    team.ID = row.teamID;
    given = row.aufgestellt;
    // Goes to the figure list directly and not through this class's setFigure(), so the discipline
    // taken from the row is not replaced by the one the codes imply.
    for (int i = 0; i < Starter_t::CodePlaces; ++i)
        figures.setFigure(i, codeText(row.code(i)));
    startNumber = row.startNumber;
}

bool ACCompetitorData::validate()
{
    return team.validate();
}

bool ACCompetitorData::setGender(int gender)
{
    team.m_w = gender;
    return true;
}

bool ACCompetitorData::setAgeClass(int ageClass)
{
    team.ak = ageClass;
    return true;
}

// The discipline can be set freely while the figure list has none. After that the codes decide:
// with figures.disci at 2, setDisci(3) changes nothing and returns false, while setDisci(3, true)
// sets 3 and drops all figure codes.
bool ACCompetitorData::setDisci(int disci, bool force)
{
    if (figures.disci == 0 || figures.disci == disci) {
        team.Diszi = disci;
        return true;
    }
    if (force) {
        team.Diszi = disci;
        figures.clear();
        return true;
    }
    qDebug("ACCompetitorData::setDisci failed: %d %d", figures.disci, disci);
    return false;
}

bool ACCompetitorData::setAthlete(int index, int id)
{
    if (index < 0 || index > 5)
        return false;
    // Places below the index that are still missing are filled with 0, so index 2 on an empty list
    // gives two zeros before the athlete. Index 5 is the last because the table has the six
    // columns s0 to s5.
    while (team.athletes.size() < index + 1)
        team.athletes.append(0);
    team.athletes[index] = id;
    team.addAthlete(id);
    return true;
}

bool ACCompetitorData::setFigure(int index, const QString &code)
{
    const bool stored = figures.setFigure(index, code);
    // A refused code, or a list that yields no discipline, leaves the team's discipline as it was.
    if (stored && figures.disci != 0)
        team.Diszi = figures.disci;
    return stored;
}

void ACCompetitorData::setGiven(double points)
{
    // Takes points and keeps hundredths. Rounding matters because 0.29 * 100.0 is slightly below
    // 29 in double arithmetic, and plain truncation would store 28.
    given = int(std::nearbyint(points * 100.0));
}

void ACCompetitorData::clear()
{
    clubID = 0;
    ID = 0;
    given = 0;
    startNumber = 0;
    status = 0;
    WbName.clear();
    team.clear();
    figures.clear();
}

void ACCompetitorData::dump() const
{
    QStringList codes;
    for (int i = 0; i < FigureList::Places; ++i)
        codes << getFigure(i);
    QStringList ids;
    for (int id : team.athletes)
        ids << QString::number(id);
    qDebug().noquote() << "ID=" << ID << "ClubID=" << clubID << "Name=" << WbName << "gender=" << team.m_w
                       << "ageClass=" << team.ak << "given=" << given << "disci=" << getDisci()
                       << "team=" << team.ID << ids.join(QLatin1Char(',')) << "best" << team.Best
                       << team.BestDatum.toString(QStringLiteral("dd.MM.yyyy")) << team.BestOrt << team.Email
                       << codes.join(QLatin1Char(' '));
}

void ACCompetitorData::setName(const QString &text)
{
    WbName = sqlSafe(text);
    // Only a registration without a stored team passes its name on to the team; a team with an ID
    // keeps its own. The team gets the text as given, WbName the sqlSafe() form.
    if (team.ID == 0)
        team.setName(text);
}

void ACCompetitorData::setPbOrt(const QString &text)
{
    team.BestOrt = sqlSafe(text);
}

bool ACCompetitorData::operator==(const ACCompetitorData &other) const
{
    return ID == other.ID && clubID == other.clubID && WbName == other.WbName && team == other.team &&
           given == other.given && figures == other.figures && startNumber == other.startNumber;
}

// Looser than operator==: record ID, club, registration name, given points and start number play
// no part, and the figures are compared by checksum only.
bool ACCompetitorData::isSame(const ACCompetitorData &other) const
{
    return team.isSame(other.team) && figures.sameChecksum(other.figures);
}

Starter_t ACCompetitorData::toStarter() const
{
    Starter_t row;
    // Gives every byte a defined value, including padding and fields that nothing below sets.
    std::memset(&row, 0, sizeof row);
    row.ID = ID;
    row.Verein = clubID;
    toBuffer(row.WbName, WbName, int(sizeof(row.WbName)));
    row.fromTeam(team);
    row.teamID = team.ID;
    // The checksum is unsigned but travels and is stored as a signed 32-bit number: 3000000000
    // becomes -1294967296. The cast back in isSameStarter() and the same cast in the SQL filter
    // make the values match again.
    row.Prufsumme = int32_t(figures.checksum());
    row.aufgestellt = quint16(given);
    for (int i = 0; i < Starter_t::CodePlaces; ++i)
        toBuffer(row.code(i), getFigure(i), Starter_t::CodeSize);
    row.startNumber = startNumber;
    return row;
}

bool ACCompetitorData::isSameStarter(const Starter_t &row) const
{
    if (row.Verein != clubID)
        return false;
    // The row's team part is rebuilt with the same steps as in the constructor, so both sides of
    // the comparison come from the same conversion.
    ACTeamData rowTeam;
    rowTeam.fromStarter(row);
    rowTeam.ID = row.teamID;
    if (!team.isSame(rowTeam))
        return false;
    if (given != int(row.aufgestellt))
        return false;
    for (int i = 0; i < Starter_t::CodePlaces; ++i)
        if (decodeText(row.code(i), Starter_t::CodeSize) != getFigure(i))
            return false;
    if (decodeText(row.WbName, int(sizeof(row.WbName))) != WbName)
        return false;
    if (row.startNumber != startNumber)
        return false;
    // A row with checksum 0 is accepted here; its codes have already been compared one by one
    // above.
    if (row.Prufsumme != 0 && quint32(row.Prufsumme) != figures.checksum())
        return false;
    return row.ID == ID;
}

// Fills gaps from the other record and settles differences according to apply. With apply false,
// an empty name is still taken over, while a differing one stays and only adds an HTML line to the
// report. The result tells whether a value was taken over, so it can be false although differences
// were reported. A null report drops the lines.
bool ACCompetitorData::merge(const ACCompetitorData &other, bool apply, QString *report)
{
    bool changed = false;
    auto line = [report](const QString &text) {
        if (report)
            *report += text;
    };
    // Each value: taken over when the other has one that differs and apply is
    // set or the own one is empty; else reported.
    auto take = [&](bool otherSet, bool differs, bool ownEmpty, const std::function<void()> &takeOver,
                    const std::function<QString()> &reportLine) {
        if (!otherSet || !differs)
            return;
        if (apply || ownEmpty) {
            takeOver();
            changed = true;
        } else {
            line(reportLine());
        }
    };
    take(
        !other.WbName.isEmpty(), other.WbName != WbName, WbName.isEmpty(), [&] { setName(other.WbName); },
        [&] { return QStringLiteral("<b>Name:</b>  %1 --> %2<br>\n").arg(WbName, other.WbName); });
    take(
        other.team.Best != 0, other.team.Best != team.Best, team.Best == 0,
        [&] { team.Best = other.team.Best; },
        [&] {
            return QStringLiteral("<b>PbBest:</b>  ") + pointsText(team.Best) + QStringLiteral("--> ") +
                   pointsText(other.team.Best) + QStringLiteral("<br>\n");
        });
    take(
        !other.team.BestOrt.isEmpty(), other.team.BestOrt != team.BestOrt, team.BestOrt.isEmpty(),
        [&] { setPbOrt(other.team.BestOrt); },
        [&] {
            return QStringLiteral("<b>PbPlace:</b>  %1 --> %2<br>\n").arg(team.BestOrt, other.team.BestOrt);
        });
    take(
        other.team.BestDatum.isValid(), other.team.BestDatum != team.BestDatum, !team.BestDatum.isValid(),
        [&] { team.BestDatum = other.team.BestDatum; },
        [&] {
            const QString format = QStringLiteral("dd.MM.yyyy");
            return QStringLiteral("<b>PbDate:</b>  %1 --> %2<br>\n")
                .arg(team.BestDatum.toString(format), other.team.BestDatum.toString(format));
        });
    take(
        other.team.m_w != 0, other.team.m_w != team.m_w, team.m_w == 0, [&] { setGender(other.team.m_w); },
        [&] { return QString::asprintf("<b>Gender:</b> %d --> %d <br>\n", team.m_w, other.team.m_w); });
    take(
        other.team.ak != 0, other.team.ak != team.ak, team.ak == 0, [&] { setAgeClass(other.team.ak); },
        [&] { return QString::asprintf("<b>AgeClass:</b> %d --> %d <br>\n", team.ak, other.team.ak); });
    take(
        other.given != 0, other.given != given, given == 0, [&] { setGiven(other.given); },
        [&] {
            return QStringLiteral("<b>Given:</b>  ") + pointsText(given) + QStringLiteral("--> ") +
                   pointsText(other.given) + QStringLiteral("<br>\n");
        });
    // Athletes, like the substitutes below, are added to the own ones whatever apply says, and no
    // report line is written for them.
    if (!other.team.athletes.isEmpty()) {
        for (int id : other.team.athletes)
            team.addAthlete(id);
        changed = true;
    }
    if (!other.team.substitutes.isEmpty()) {
        for (int id : other.team.substitutes)
            team.addSubstitute(id);
        changed = true;
    }
    for (int i = 0; i < FigureList::Places; ++i) {
        const QString own = getFigure(i);
        const QString theirs = other.getFigure(i);
        // The discipline has no entry of its own in this merge; it comes along with the codes,
        // because setFigure() sets the team's discipline from them.
        take(
            !theirs.isEmpty(), theirs != own, own.isEmpty(), [&] { setFigure(i, theirs); },
            [&] { return QStringLiteral("<b>Figure[%1]:</b>%2 --> %3<br>\n").arg(i + 1).arg(own, theirs); });
    }
    return changed;
}

// --- the table "starter" --------------------------------------------------------------------------

bool ACCompetitorData::createTable(QuonDB *db)
{
    if (!db)
        return false;
    if (db->hasTable(QLatin1String(table)))
        return upgradeTable(db);
    // sqlInsertUpdate() inserts without naming columns, so the order here is binding: a column put
    // in the middle would shift all values after it.
    QString sql =
        QStringLiteral("CREATE TABLE %1 ( ID INTEGER PRIMARY KEY,Verein INTEGER,WbName VARCHAR(32),s0 "
                       "INTEGER,s1 INTEGER,s2 INTEGER,s3 INTEGER,s4 INTEGER,s5 INTEGER,Prufsumme "
                       "INTEGER,PbDatum INTEGER,PbOrt VARCHAR(32),m_w CHAR,Diszi CHAR,AK CHAR,Bestleistung "
                       "INTEGER,aufgestellt INTEGER,")
            .arg(QLatin1String(table));
    for (int i = 0; i < Starter_t::CodePlaces; ++i)
        sql += QStringLiteral("u%1 CHAR(8),").arg(i);
    sql += QStringLiteral("teamID INTEGER ) ;");
    const bool starter = db->exec(sql);
    // Runs even when the first statement failed; the result is true only if both tables succeeded.
    const bool teams = ACTeamData::createTable(db);
    return starter && teams;
}

bool ACCompetitorData::upgradeTable(QuonDB *db)
{
    // A null, closed or locked database counts as success and is left untouched, so true does not
    // prove that the columns exist.
    if (!db || !db->isOpen() || db->isReadLocked() || db->isWriteLocked())
        return true;
    if (!db->hasTable(QLatin1String(table)))
        return false;
    QuonDBResult columns;
    db->describeTable(QLatin1String(table), columns);
    auto alter = [db](const char *format) {
        const QString sql = QString::fromLatin1(format).arg(QLatin1String(table));
        const bool ok = db->exec(sql);
        qDebug().noquote() << sql;
        return ok;
    };
    bool result = true;
    // New columns are appended at the end of the table. One that lacks all three gets u28, u29 and
    // then teamID, which is the order the positional INSERT needs.
    if (!columns.names.contains(QStringLiteral("u28"))) {
        qDebug() << "ALTE MELDELISTE";
        alter("ALTER TABLE %1 ADD COLUMN u28 CHAR(8);");
        result = alter("ALTER TABLE %1 ADD COLUMN u29 CHAR(8);");
    }
    if (result && !columns.names.contains(QStringLiteral("teamID")))
        result = alter("ALTER TABLE %1 ADD COLUMN teamID INTEGER;");
    const bool teams = ACTeamData::upgradeTable(db);
    return result && teams;
}

const QString &ACCompetitorData::sqlInsertUpdate()
{
    // The text is built in the member sqlText and returned by reference, so the next call on this
    // object overwrites it. An ID of 0 or less is written as NULL, which makes SQLite assign a new
    // key; a positive ID replaces the whole row.
    sqlText = QStringLiteral("INSERT OR REPLACE INTO %1 VALUES ( ").arg(QLatin1String(table));
    sqlText += ID <= 0 ? QStringLiteral("NULL") : QString::number(ID);
    sqlText += QStringLiteral(", %1").arg(clubID);
    sqlText += QStringLiteral(", ") + quoted(sqlSafe(WbName));
    for (int i = 0; i < 6; ++i)
        sqlText += QStringLiteral(", %1").arg(team.athletes.value(i, 0));
    sqlText += QStringLiteral(", %1").arg(int32_t(figures.checksum()));
    sqlText += QStringLiteral(", %1").arg(dateToTime(team.BestDatum));
    sqlText += QStringLiteral(", ") + quoted(sqlSafe(team.BestOrt));
    sqlText += QString::asprintf(", \"%c\", \"%c\", \"%c\"", genderToChar(team.m_w), disziToChar(getDisci()),
                                 akToChar(team.ak));
    sqlText += QStringLiteral(", %1").arg(uint(team.Best));
    sqlText += QStringLiteral(", %1").arg(given);
    for (int i = 0; i < FigureList::Places; ++i)
        sqlText += QStringLiteral(", ") + sqlQuoteDouble(getFigure(i));
    sqlText += QStringLiteral(",  %1  ); ").arg(team.ID);
    // The best result is kept in the team's row as well, so a linked registration updates both.
    // All five values go into one arg() call, so a percent sign in the place name is not mistaken
    // for a marker.
    if (team.ID > 0)
        sqlText += QStringLiteral("UPDATE %1 SET BestDatum = %2, BestOrt = %3, Best = %4 WHERE ID = %5;")
                       .arg(QLatin1String(ACTeamData::tableName()),
                            QString::number(dateToTime(team.BestDatum)), sqlQuote(sqlSafe(team.BestOrt)),
                            QString::number(uint(team.Best)), QString::number(team.ID));
    return sqlText;
}

// The starter row and its team's best result are stored together or not at all.
int ACCompetitorData::insert(QuonDB *db)
{
    // The ID has to be 0 before the SQL is built, otherwise an existing row would be replaced
    // instead of a new one added. Afterwards it holds the new key, or -1 on failure or without a
    // database.
    ID = 0;
    int id = -1;
    ID = db && db->execGroup(sqlInsertUpdate(), &id) ? id : -1;
    return ID;
}

bool ACCompetitorData::update(QuonDB *db)
{
    // Without this check the NULL key in the SQL would quietly create a second registration
    // instead of changing one.
    if (ID <= 0) {
        status = QuonDB::StatusInvalidIndex;
        return false;
    }
    return db && db->execGroup(sqlInsertUpdate());
}

QList<int> ACCompetitorData::getStarterIds(QuonDB *db)
{
    QList<int> ids;
    QuonDBResult result;
    // A null database or a failed query gives an empty list, which the caller cannot tell from an
    // empty table.
    if (!db ||
        !db->select(QStringLiteral("SELECT ID FROM %1 ORDER by ID;").arg(QLatin1String(table)), result))
        return ids;
    for (const QStringList &row : result.rows)
        if (row.size() == 1)
            ids << textToInt(row.first());
    return ids;
}

QString ACCompetitorData::selectText(bool withTeam)
{
    // The reader picks columns by number: 0 to 16 are the fixed fields, 17 to 46 the codes u0 to
    // u29, 47 the teamID, 48 to 50 the team's best result. withTeam appends 51 to 61, from the
    // team's name to r2. New columns belong at the end, or the numbers in getACCompetitors() must
    // move too.
    QString sql = QStringLiteral(
        "SELECT starter.ID, starter.Verein, starter.WbName,starter.s0, starter.s1, starter.s2, starter.s3, "
        "starter.s4, starter.s5,starter.Prufsumme, starter.PbDatum, starter.PbOrt, starter.m_w, "
        "starter.Diszi, "
        "starter.AK ,starter.Bestleistung, starter.aufgestellt ,starter.u0, starter.u1, starter.u2, "
        "starter.u3, "
        "starter.u4, starter.u5, starter.u6, starter.u7, starter.u8, starter.u9, starter.u10 ,starter.u11, "
        "starter.u12, starter.u13, starter.u14, starter.u15, starter.u16, starter.u17, starter.u18, "
        "starter.u19, "
        "starter.u20,starter.u21, starter.u22, starter.u23, starter.u24, starter.u25, starter.u26, "
        "starter.u27 "
        ",starter.u28 ,starter.u29, starter.teamID , Teams.BestDatum, Teams.BestOrt, Teams.Best");
    if (withTeam)
        sql +=
            QStringLiteral(", Teams.Name, Teams.Diszi, Teams.Email , Teams.s0, Teams.s1, Teams.s2, Teams.s3, "
                           "Teams.s4, Teams.s5, Teams.r1, Teams.r2");
    // The LEFT JOIN keeps registrations that have no team; their Teams columns come back as NULL.
    sql += QStringLiteral(" FROM starter LEFT JOIN Teams ON starter.teamID =  Teams.ID ");
    return sql;
}

// Also supplies the closing semicolon, so it must be appended last, after the conditions. Unknown
// values, 0 included, leave the order to the database.
QString ACCompetitorData::orderClause(int order)
{
    switch (order) {
    case 1:
        return QStringLiteral(" ORDER BY starter.Diszi;");
    case 2:
        return QStringLiteral(" ORDER BY starter.AK;");
    case 3:
        return QStringLiteral(" ORDER BY aufgestellt;");
    case 4:
        return QStringLiteral(" ORDER BY Bestleistung;");
    case 5:
        return QStringLiteral(" ORDER BY starter.ID ASC;");
    case 6:
        return QStringLiteral(" ORDER BY starter.ID DESC;");
    default:
        return QStringLiteral(" ;");
    }
}

bool ACCompetitorData::getACCompetitors(QuonDB *db, QuonDBList<ACCompetitorData> &list,
                                        const ACCompetitorData *filter, unsigned order)
{
    list.clear();
    if (!db)
        return false;
    QString sql = selectText(true);

    // The filter's athletes, without zeros and repeats.
    QList<int> athletes;
    if (filter)
        for (int id : filter->team.athletes)
            if (id != 0 && !athletes.contains(id))
                athletes << id;

    QStringList conditions;
    if (filter) {
        // A filter ID stands alone in the SQL. Otherwise a team ID replaces discipline, athletes,
        // club, gender and age class, while figure checksum and name narrow the search in both
        // cases.
        if (filter->ID != 0) {
            conditions << QStringLiteral("starter.ID = %1").arg(filter->ID);
        } else {
            if (filter->team.ID > 0) {
                conditions << QStringLiteral("starter.TeamID = %1").arg(filter->team.ID);
            } else {
                if (filter->getDisci() != 0)
                    conditions << QStringLiteral("starter.Diszi = ") +
                                      quoted(QString(QLatin1Char(disziToChar(filter->getDisci()))));
                // One athlete is looked up in s0. Club, gender and age class count only when the
                // filter names no athlete. Two or more cannot be matched by column, as their order
                // may differ, so they are checked after reading.
                if (athletes.size() == 1) {
                    conditions << QStringLiteral("starter.s0 = %1 ").arg(athletes.first());
                } else if (athletes.isEmpty()) {
                    // Registrations with a negative club number are found for every club.
                    if (filter->clubID != 0)
                        conditions << QStringLiteral("(starter.Verein = %1 OR starter.Verein < 0)")
                                          .arg(filter->clubID);
                    if (filter->team.m_w != 0)
                        conditions << QStringLiteral("starter.m_w = ") +
                                          quoted(QString(QLatin1Char(genderToChar(filter->team.m_w))));
                    // The age class narrows the search only while the filter carries no given
                    // points.
                    if (filter->team.ak != 0 && filter->given == 0)
                        conditions << QStringLiteral("starter.AK = ") +
                                          quoted(QString(QLatin1Char(akToChar(filter->team.ak))));
                }
            }
            const quint32 checksum = filter->figures.checksum();
            if (checksum != 0)
                conditions << QStringLiteral("starter.Prufsumme = %1").arg(int32_t(checksum));
            if (!filter->WbName.isEmpty())
                conditions << QStringLiteral("starter.WbName = ") + sqlQuote(filter->WbName);
        }
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    sql += orderClause(order);

    QuonDBResult result;
    if (!db->select(sql, result)) {
        qDebug().noquote() << "getStarter failed: " + db->lastError();
        return false;
    }
    ACCompetitorData record;
    for (const QStringList &row : result.rows) {
        // The record is reused for all rows and its athletes are added one by one, so without
        // clear() a row would inherit those of the row before.
        record.clear();
        auto text = [&row](int i) { return row.value(i); };
        auto number = [&row](int i) { return textToInt(row.value(i)); };
        record.ID = number(0);
        record.clubID = number(1);
        record.setName(text(2));
        for (int i = 3; i <= 8; ++i)
            record.team.addAthlete(number(i));
        record.team.BestDatum = timeToDate(number(10));
        record.setPbOrt(text(11));
        record.team.m_w = genderFromText(text(12));
        record.team.Diszi = disziFromText(text(13));
        record.team.ak = akFromText(text(14));
        record.team.Best = quint16(number(15));
        record.given = number(16);
        // Comes after the Diszi column was read, so a discipline implied by the codes wins over
        // the stored letter.
        for (int i = 0; i < FigureList::Places; ++i)
            record.setFigure(i, text(17 + i));
        record.team.ID = number(47);
        if (record.team.ID > 0) {
            // The best result in the team's row takes the place of the registration's own copy, so
            // that the registrations of a team show the same one.
            record.team.BestDatum = timeToDate(number(48));
            record.setPbOrt(text(49));
            record.team.Best = quint16(number(50));
            record.team.setName(text(51));
            const int teamDiszi = number(52);
            // Without a discipline of at least 1 in Teams the link is dropped, and the record is
            // handed out as one without a team.
            if (teamDiszi < 1) {
                record.team.ID = 0;
            } else {
                record.team.Diszi = teamDiszi;
                record.team.Email = text(53);
                for (int i = 54; i <= 61; ++i)
                    record.team.addSubstitute(number(i));
            }
        }
        // Compares as sets and also applies when the SQL filtered by ID or team. For a filter of 7
        // and 3, a row with 3 and 7 is kept and the different order logged; a row with 3, 7 and 9
        // is skipped because the counts differ.
        if (athletes.size() >= 2) {
            const QList<int> &own = record.team.athletes;
            bool all = own.size() == athletes.size();
            for (int id : athletes)
                all = all && own.contains(id);
            if (!all)
                continue;
            if (own != athletes) {
                QStringList a, b;
                for (int id : own)
                    a << QString::number(id);
                for (int id : athletes)
                    b << QString::number(id);
                qDebug().noquote() << "ACCompetitorData::getACCompetitors team filter:" << record.WbName
                                   << "(" + a.join(QLatin1Char(',')) + ")"
                                   << "(" + b.join(QLatin1Char(',')) + ")";
            }
        }
        list.append(record);
    }
    return true;
}

// Links registrations with the team's athletes and discipline to the team and returns how many
// were linked, or -1 on failure. The loop goes on after a failed store, so -1 can also come back
// when some registrations have been linked.
int ACCompetitorData::assignCompetitorsToTeam(MeldeListeDB *db, const ACTeamData &team)
{
    if (team.ID <= 0 || !db)
        return -1;
    ACCompetitorData filter;
    filter.team.addAthletes(team.athletes);
    // Forcing cannot lose anything here, since the new filter holds no figure codes.
    filter.setDisci(team.Diszi, true);
    QuonDBList<ACCompetitorData> candidates;
    bool ok = getACCompetitors(db, candidates, &filter, 0);
    int linked = 0;
    int assigned = 0;
    // The first failure is the reason; a later candidate's store would
    // overwrite it.
    QString failure;
    for (ACCompetitorData &candidate : candidates) {
        // Registrations that already belong to a team, this one or another, are counted for the
        // log and left as they are.
        if (candidate.team.ID != 0) {
            ++linked;
            continue;
        }
        candidate.team.ID = team.ID;
        if (db->updateStarter(candidate)) {
            ++assigned;
        } else if (db->changeRefused()) {
            // A registration the database keeps as it is (a judged sheet)
            // stays unlinked, with its judgements.
            qDebug().noquote() << "ACCompetitorData::assignCompetitorsToTeam: sheet" << candidate.ID
                               << "stays unlinked:" << db->lastError();
        } else {
            if (ok)
                failure = db->lastError();
            ok = false;
        }
    }
    qDebug("ACCompetitorData::assignCompetitorsToTeam %d found, %d withTeam, %d assigned", candidates.size(),
           linked, assigned);
    // Restores the first error for the caller. If only the query failed, failure is empty and the
    // database's own message stays.
    if (!ok && !failure.isEmpty())
        db->setLastError(failure);
    return ok ? assigned : -1;
}
