/*
 * Maps rows of a lookup table to SQL and back for the classes derived from NameIcon. Writing goes
 * through insertSql, for new and changed rows alike, and reading through select, on which getById
 * and readFirstMatch build. tableName must be set before a statement is built. Columns go by
 * position, so the order ID, Name, LongName, Icon must stay the same in createTable, insertSql and
 * select.
 */
#include "nameicon.h"

#include "quondb.h"
#include "textroutines.h"

#include <QFile>

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

const int nameIconTypeId = qRegisterMetaType<NameIcon>("NameIcon");

} // namespace

NameIcon::NameIcon()
{
    Q_UNUSED(nameIconTypeId);
    clear();
}

void NameIcon::clear()
{
    icon.clear();
    name.clear();
    longName.clear();
    id = 0;
}

bool NameIcon::isValid() const
{
    return !name.isEmpty() || !longName.isEmpty();
}

bool NameIcon::createTable(QuonDB *db)
{
    if (tableName.isEmpty() || !db)
        return false;
    return db->exec(QStringLiteral("CREATE TABLE %1 ( ID INTEGER PRIMARY KEY,Name     VARCHAR(32),LongName "
                                   "VARCHAR(32),Icon     BLOB ) ;")
                        .arg(tableName));
}

bool NameIcon::ensureTable(QuonDB *db)
{
    if (tableName.isEmpty() || !db)
        return false;
    if (db->hasTable(tableName))
        return true;
    // Virtual: a derived class creates and fills its own table here. A table that exists is left
    // as it is, even when empty.
    return createTable(db);
}

const QString &NameIcon::insertSql()
{
    sqlText = QStringLiteral("INSERT OR REPLACE INTO ") + tableName + QStringLiteral(" VALUES ( ");
    // NULL lets SQLite assign a new id, while a given id replaces the row that has it: id 0 or -1
    // gives NULL, id 5 gives 5.
    sqlText += id < 1 ? QStringLiteral("NULL") : QString::number(id);
    for (const QString &value : {sqlSafe(name), sqlSafe(longName), blobToText(icon)})
        sqlText += QStringLiteral(", ") + quoted(value);
    sqlText += QStringLiteral(" );");
    qDebug().noquote() << sqlText;
    return sqlText;
}

int NameIcon::insert(QuonDB *db)
{
    // Without this reset an id left from an earlier insert would make the statement replace that
    // row instead of adding one.
    id = 0;
    id = db ? db->execInsert(insertSql()) : -1;
    return id;
}

bool NameIcon::update(QuonDB *db)
{
    if (id <= 0 || !db)
        return false;
    return db->exec(insertSql());
}

bool NameIcon::remove(QuonDB *db)
{
    if (id < 1 || !db)
        return false;
    if (!db->exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2;").arg(tableName).arg(id)))
        return false;
    // Only after the delete succeeded, so that a failure keeps the id for another try.
    clear();
    return true;
}

bool NameIcon::select(QuonDB *db, QuonDBList<NameIcon> &list, const NameIcon *filter) const
{
    list.clear();
    if (!db)
        return false;
    QString sql = QStringLiteral("SELECT * FROM %1").arg(tableName);
    if (filter && filter->id > 0)
        sql += QStringLiteral(" WHERE ") + QStringLiteral(" ID = %1").arg(filter->id);
    else if (filter && !filter->name.isEmpty())
        sql += QStringLiteral(" WHERE ") + QStringLiteral(" Name = ") + sqlQuote(filter->name);
    sql += QLatin1Char(';');

    QuonDBResult result;
    if (!db->select(sql, result))
        return false;
    for (const QStringList &row : result.rows) {
        NameIcon item;
        item.tableName = tableName;
        const int n = row.size();
        if (n > 0)
            item.id = textToInt(row.at(0));
        if (n > 1)
            item.name = row.at(1);
        if (n > 2)
            item.longName = row.at(2);
        if (n > 3)
            item.icon = textToBlob(row.at(3));
        list.append(item);
    }
    return true;
}

bool NameIcon::getById(QuonDB *db, NameIcon &out, int id) const
{
    if (id == 0)
        return false;
    NameIcon filter;
    filter.id = id;
    QuonDBList<NameIcon> list;
    if (!select(db, list, &filter) || list.size() != 1)
        return false;
    out = list.first();
    return true;
}

void NameIcon::assign(const NameIcon &other)
{
    id = other.id;
    setName(other.name);
    setLongName(other.longName);
    icon = other.icon;
}

bool NameIcon::operator==(const NameIcon &other) const
{
    return id == other.id && name == other.name && longName == other.longName && icon == other.icon;
}

void NameIcon::readFirstMatch(QuonDB *db)
{
    QuonDBList<NameIcon> list;
    // This row is filter and target at once, which works because select has finished with it
    // before assign changes it. A failed select clears the row just as an empty result does.
    if (select(db, list, this) && !list.isEmpty())
        assign(list.first());
    else
        clear();
}

bool NameIcon::createFilledTable(QuonDB *db, const char *const (*rows)[2], int count,
                                 const QString &pictureFolder)
{
    // Named explicitly: a virtual call would reach the derived createTable, which calls this
    // method again without end.
    if (!NameIcon::createTable(db))
        return false;
    NameIcon row;
    row.tableName = tableName;
    for (int i = 0; i < count; ++i) {
        row.setName(QString::fromUtf8(rows[i][0]));
        row.setLongName(QString::fromUtf8(rows[i][1]));
        QFile picture(pictureFolder + row.name + QStringLiteral(".png"));
        // One row object serves the whole loop: insert resets its id, and the empty array keeps
        // the previous picture from carrying over when a file cannot be opened.
        row.icon = picture.open(QIODevice::ReadOnly) ? picture.readAll() : QByteArray();
        row.insert(db);
    }
    return true;
}

QDebug operator<<(QDebug debug, const NameIcon &row)
{
    QDebugStateSaver saver(debug);
    debug.nospace().noquote() << "NameIcon(" << row.tableName << "): " << row.id << ' ' << row.name << ' '
                              << row.longName;
    return debug;
}
