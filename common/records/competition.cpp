/*
 * Stores competitions in their table, reads them back and tells whether two of them are the same
 * or alike. insert and update both run the statement that sqlInsertUpdate builds, where the ID
 * decides between a new row and the replacement of an old one. Reading goes through
 * getCompetitions; getCompetition calls it with a filter that holds just an id.
 */
#include "competition.h"

#include "conversions.h"
#include "quondb.h"
#include "textroutines.h"

#include <cstdlib>

const Competition Competition::defaultCompetition;

// status and the statement last built in sql survive.
void Competition::clear()
{
    Datum = QDate();
    Ort.clear();
    Veranstalter.clear();
    Name.clear();
    ID = 0;
}

bool Competition::isValid() const
{
    return Datum.isValid() && !Ort.isEmpty() && !Name.isEmpty();
}

bool Competition::isSame(const Competition &other) const
{
    return Datum == other.Datum && ::isSimilar(Name, other.Name, 95, 3) && ::isSimilar(Ort, other.Ort, 95, 3)
           && ::isSimilar(Veranstalter, other.Veranstalter, 95, 3);
}

bool Competition::isSimilar(const Competition &other) const
{
    // A missing date on either side counts as zero days apart, so an undated competition can still
    // be similar to a dated one; isSame needs equal dates.
    const qint64 days = Datum.isValid() && other.Datum.isValid() ? std::llabs(Datum.daysTo(other.Datum)) : 0;
    return days < 3 && ::isSimilar(Name, other.Name, 80, 3) && ::isSimilar(Ort, other.Ort, 80, 3)
           && ::isSimilar(Veranstalter, other.Veranstalter, 80, 3);
}

QString &Competition::sqlInsertUpdate()
{
    // The values carry no column names, so their order must stay that of the columns in
    // createTable. With NULL as ID the database assigns a new row id.
    sql = QStringLiteral("INSERT OR REPLACE INTO %1 VALUES ( ").arg(QLatin1String(tableName()));
    sql += ID >= 1 ? QString::number(ID) : QStringLiteral("NULL");
    sql += Datum.isValid() ? QStringLiteral(", ") + QString::number(dateToTime(Datum)) : QStringLiteral(", NULL");
    for (const QString *text : {&Ort, &Veranstalter, &Name})
        sql += QStringLiteral(", \"") + sqlSafe(*text) + QLatin1Char('"');
    sql += QStringLiteral(" );");
    return sql;
}

int Competition::insert(QuonDB &db)
{
    // Without this, an ID left from an earlier row would go into the statement and replace that
    // row instead of adding one.
    ID = 0;
    const int id = db.execInsert(sqlInsertUpdate());
    // A competition the database refused has no row: it keeps no id.
    if (id > 0)
        ID = id;
    return id;
}

bool Competition::update(QuonDB &db)
{
    if (ID > 0)
        return db.exec(sqlInsertUpdate());
    // Running the statement without an ID would add a row, so the call is refused and the reason
    // is left in status.
    status = QuonDB::StatusInvalidIndex;
    return false;
}

bool Competition::createTable(QuonDB &db)
{
    return db.exec(QStringLiteral("CREATE TABLE %1 ( ID INTEGER PRIMARY KEY,Datum INTEGER,Ort VARCHAR(32),"
                                  "Veranstalter VARCHAR(32),Name VARCHAR(32) ) ;")
                       .arg(QLatin1String(tableName())));
}

bool Competition::upgradeTable(QuonDB &)
{
    return true;
}

bool Competition::remove(QuonDB &db, int id)
{
    if (id == 0)
        return false;
    return db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2;").arg(QLatin1String(tableName())).arg(id));
}

bool Competition::removeAll(QuonDB &db)
{
    return db.removeGroup(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(tableName())));
}

bool Competition::getCompetitions(QuonDB &db, QuonDBList<Competition> &list, const Competition *filter)
{
    list.clear();
    QString query = QStringLiteral("SELECT * FROM %1").arg(QLatin1String(tableName()));
    if (filter) {
        // The first condition is introduced by WHERE and each later one by AND, so any mix of
        // filter fields gives a valid query. The filter's Datum is not looked at.
        QString joiner = QStringLiteral(" WHERE ");
        auto add = [&](const QString &condition) {
            query += joiner + condition;
            joiner = QStringLiteral(" AND ");
        };
        if (filter->ID != 0)
            add(QStringLiteral(" ID = %1").arg(filter->ID));
        if (!filter->Ort.isEmpty())
            add(QStringLiteral(" Ort = ") + sqlQuote(filter->Ort));
        if (!filter->Name.isEmpty())
            add(QStringLiteral(" Name = ") + sqlQuote(filter->Name));
        if (!filter->Veranstalter.isEmpty())
            add(QStringLiteral(" Veranstalter = ") + sqlQuote(filter->Veranstalter));
    }
    query += QLatin1Char(';');

    QuonDBResult result;
    if (!db.select(query, result))
        return false;
    for (const QStringList &row : qAsConst(result.rows)) {
        Competition c;
        c.ID = row.size() > 0 ? textToInt(row.at(0)) : 0;
        const qint64 date = row.size() > 1 ? row.at(1).trimmed().toLongLong() : 0;
        // Empty or non-numeric text converts to 0. Values from -2999 to 2999 count as no date and
        // leave Datum invalid.
        if (std::llabs(date) > 2999)
            c.Datum = timeToDate(date);
        c.Ort = row.value(2);
        c.Veranstalter = row.value(3);
        c.Name = row.value(4);
        list.append(c);
    }
    return true;
}

bool Competition::getCompetition(QuonDB &db, Competition &out, int id)
{
    if (id == 0)
        return false;
    Competition filter;
    filter.ID = id;
    QuonDBList<Competition> list;
    // The result goes to a local list first, so out changes just when exactly one row was found.
    if (!getCompetitions(db, list, &filter) || list.size() != 1)
        return false;
    out = list.first();
    return true;
}
