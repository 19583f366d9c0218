/*
 * Stores, loads, compares and merges clubs, each kept as one table row that also holds its contact
 * person and logo. Names are compared through a reduced key, which is built on first use and
 * cached until setName drops it. insert and update share the statement from sqlInsertUpdate, while
 * getClub is a getClubs call with an id filter. Both directions work by column position, so the
 * table definition, the upgrade steps, the statement and the row reading must keep the same order.
 */
#include "club.h"

#include "quondb.h"
#include "textroutines.h"

#include <QDebug>
#include <QRegExp>

namespace {

const char *const table = "vereine";

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Every character from the blank to the digit 9 (the class holds the range
// blank-to-1), the other digits, the full stop and both quote characters.
const QRegExp &keyStripper()
{
    static const QRegExp expression(QStringLiteral("[ -1234567890.'\"]"), Qt::CaseSensitive);
    return expression;
}

// Takes over a text field of a similar club, or reports the difference.
bool mergeText(QString &own, const QString &other, const char *label, bool apply, QString *report)
{
    // An empty text on the other side never erases the own one, and an empty own text is filled
    // even without apply. Two different filled texts are exchanged only with apply; otherwise the
    // own one stays and the report gets a line, escaped because the report is HTML.
    if (other.isEmpty() || other == own)
        return false;
    if (apply || own.isEmpty()) {
        own = other;
        return true;
    }
    if (report)
        *report += QStringLiteral("<b>%1:</b>  %2 --> %3<br>\n")
                       .arg(QLatin1String(label), own.toHtmlEscaped(), other.toHtmlEscaped());
    return false;
}

} // namespace

Club::Club()
    : logo(logoMaxSize())
{
    clear();
}

void Club::clear()
{
    ID = 0;
    status = 0;
    Name.clear();
    nameKey.clear();
    Verband.clear();
    Nation.clear();
    Nummer.clear();
    Fachwart.clear();
    // Has to follow the clear of the contact, which sets its functions to 0. With this bit the
    // contact counts as a responsible person, so its validate asks for an e-mail address.
    Fachwart.attributes = Athlete::Fachwart;
    logo.data.clear();
}

void Club::setName(const QString &text)
{
    Name = text.simplified();
    // The cached key belongs to the old name; key() builds a new one when next asked. Code that
    // assigns Name directly after the key was built would go on comparing the old name.
    nameKey.clear();
}

bool Club::operator==(const Club &other) const
{
    // The cached key, the status and the statement text are working values and do not count.
    return ID == other.ID && Name == other.Name && Verband == other.Verband && Nation == other.Nation &&
           Nummer == other.Nummer && Fachwart == other.Fachwart && logo.data == other.logo.data;
}

const QString &Club::key() const
{
    // For "RSV 1921 e.V. Köln" the stripper leaves "RSVeVKöln", which then goes through sqlSafe,
    // so founding years, blanks and full stops make no difference between two names. The cache is
    // filled from a const method, and an empty key is simply built again at each call.
    if (nameKey.isEmpty()) {
        QString text = Name.simplified();
        text.remove(keyStripper());
        nameKey = sqlSafe(text);
    }
    return nameKey;
}

bool Club::isSameName(const Club &other) const
{
    return key().compare(other.key(), Qt::CaseInsensitive) == 0;
}

QString Club::sameNameKey() const
{
    return caseFoldedKey(key());
}

bool Club::isSimilar(const Club &other) const
{
    if (isSameName(other))
        return true;
    const QString &a = key();
    const QString &b = other.key();
    // One key contained in the other is enough: "Köln" is similar to "RSV Köln". Only when this
    // fails does the tolerant text comparison decide; its leading :: is needed because the member
    // of the same name hides the global function.
    if (a.indexOf(b, 0, Qt::CaseInsensitive) >= 0 || b.indexOf(a, 0, Qt::CaseInsensitive) >= 0)
        return true;
    return ::isSimilar(a, b, 75, 3, Qt::CaseInsensitive);
}

bool Club::merge(const Club &other, bool apply, QString *report)
{
    if (!isSimilar(other))
        return false;
    bool changed = false;
    // mergeText writes straight into the text it is given, so the name is merged in a copy and set
    // through setName, which also drops the cached key.
    QString name = Name;
    if (mergeText(name, other.Name, "Name", apply, report)) {
        setName(name);
        changed = true;
    }
    changed |= mergeText(Verband, other.Verband, "Verband", apply, report);
    changed |= mergeText(Nation, other.Nation, "Nation", apply, report);
    changed |= mergeText(Nummer, other.Nummer, "Nummer", apply, report);

    if (!other.logo.data.isEmpty() && other.logo.data != logo.data) {
        // Same rule as for the texts: a missing logo is filled in, an existing one is replaced
        // only with apply.
        if (apply || logo.data.isEmpty()) {
            logo = other.logo;
            changed = true;
        } else if (report) {
            *report += QStringLiteral("<b>Logo</b> ist geändert<br>\n");
        }
    }

    // Collected apart so that the heading "Kontakt" appears only when the contact has differences
    // to show. Athlete::merge does nothing for contacts that are not similar, and the own contact
    // then stays as it is.
    QString contactReport;
    if (Fachwart.merge(other.Fachwart, apply, &contactReport))
        changed = true;
    if (report) {
        if (!contactReport.isEmpty())
            *report += QStringLiteral("<p>Kontakt:<br>") + contactReport;
        qDebug().noquote() << "Club.merge" << *report;
    }
    return changed;
}

const QString &Club::sqlInsertUpdate()
{
    sqlText = QStringLiteral("INSERT OR REPLACE INTO %1 VALUES ( ").arg(QLatin1String(table));
    // NULL makes SQLite assign a new row id; an ID from 1 up replaces the row that holds it.
    sqlText += ID >= 1 ? QString::number(ID) : QStringLiteral("NULL");
    // These eleven texts fill the columns between ID and Logo, in table order. The contact has no
    // row of its own: its display name goes into the column Fachwart and is taken apart again by
    // setName when getClubs reads it.
    const QString values[] = {
        Name,         Verband,          Nummer,       Fachwart.displayName(), Fachwart.plz,
        Fachwart.ort, Fachwart.strasse, Fachwart.tel, Fachwart.email,         Fachwart.fax,
        Nation};
    for (const QString &value : values)
        sqlText += QStringLiteral(", ") + quoted(sqlSafe(value));
    sqlText += QStringLiteral(", ") + quoted(blobToText(logo.data));
    sqlText += QStringLiteral(" );");
    return sqlText;
}

int Club::insert(QuonDB *db)
{
    // Forces NULL into the statement, so a club loaded earlier is added as a new row and its old
    // row stays.
    ID = 0;
    ID = db ? db->execInsert(sqlInsertUpdate()) : -1;
    return ID;
}

bool Club::update(QuonDB *db)
{
    if (ID <= 0) {
        status = QuonDB::StatusInvalidIndex;
        return false;
    }
    return db && db->exec(sqlInsertUpdate());
}

bool Club::remove(QuonDB *db, int id)
{
    if (id == 0 || !db)
        return false;
    return db->exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2;").arg(QLatin1String(table)).arg(id));
}

bool Club::removeAll(QuonDB *db)
{
    if (!db)
        return false;
    return db->removeGroup(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
}

bool Club::createTable(QuonDB *db)
{
    if (!db)
        return false;
    if (db->hasTable(QLatin1String(table)))
        return upgradeTable(db);
    return db->exec(
        QStringLiteral("CREATE TABLE %1 ( ID       INTEGER PRIMARY KEY,Name     VARCHAR(32),Verband  "
                       "VARCHAR(32),Nummer   VARCHAR(16),Fachwart VARCHAR(32),PLZ      VARCHAR(10),Ort  "
                       "    VARCHAR(32),Str      VARCHAR(32),Tel      VARCHAR(32),Email    VARCHAR(64),Fax "
                       "     VARCHAR(32),Nation   VARCHAR (4),Logo     BLOB ) ;")
            .arg(QLatin1String(table)));
}

bool Club::upgradeTable(QuonDB *db)
{
    if (!db)
        return false;
    QuonDBResult columns;
    db->describeTable(QLatin1String(table), columns);
    bool result = true;
    // The order matters: ADD COLUMN appends, and Nation before Logo gives the positions of a
    // freshly created table, on which getClubs relies.
    const struct
    {
        const char *name;
        const char *statement;
    } added[] = {{"Nation", "ALTER TABLE %1 ADD COLUMN Nation VARCHAR (4);"},
                 {"Logo", "ALTER TABLE %1 ADD COLUMN Logo BLOB;"}};
    for (const auto &column : added) {
        if (columns.names.contains(QLatin1String(column.name)))
            continue;
        qDebug() << "ALTER Club";
        const QString sql = QString::fromLatin1(column.statement).arg(QLatin1String(table));
        qDebug().noquote() << sql;
        result = db->exec(sql);
    }
    return result;
}

bool Club::getClubs(QuonDB *db, QuonDBList<Club> &list, const Club *filter, int order, bool withLogo)
{
    list.clear();
    if (!db)
        return false;
    // The short list is the table's column order without the last column, so the same positions
    // fit both queries. A club read this way has an empty logo, and update would write that over
    // the stored one; load it with the logo before changing it.
    QString sql =
        withLogo ? QStringLiteral("SELECT * FROM ")
                 : QStringLiteral("SELECT ID, Name, Verband, Nummer, Fachwart, PLZ, Ort,        Str, Tel, "
                                  "Email, Fax, Nation FROM ");
    sql += QLatin1String(table);
    if (filter) {
        QStringList conditions;
        if (filter->ID != 0)
            conditions << QStringLiteral(" ID = %1").arg(filter->ID);
        if (!filter->Name.isEmpty())
            conditions << QStringLiteral(" Name = ") + sqlQuote(filter->Name);
        if (!filter->Nummer.isEmpty())
            conditions << QStringLiteral(" Nummer = ") + sqlQuote(filter->Nummer);
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    switch (order) {
    case 1:
        sql += QStringLiteral(" ORDER BY Name");
        break;
    case 2:
        sql += QStringLiteral(" ORDER BY Verband");
        break;
    case 3:
        sql += QStringLiteral(" ORDER BY PLZ");
        break;
    default:
        break;
    }
    sql += QLatin1Char(';');

    QuonDBResult result;
    if (!db->select(sql, result))
        return false;
    for (const QStringList &row : result.rows) {
        Club club;
        const int n = row.size();
        if (n > 0)
            club.ID = textToInt(row.at(0));
        // Assigned directly, so the name stays exactly as stored; the club is new and has no
        // cached key yet.
        if (n > 1)
            club.Name = row.at(1);
        if (n > 2)
            club.Verband = row.at(2);
        if (n > 3)
            club.Nummer = row.at(3);
        if (n > 4)
            club.Fachwart.setName(row.at(4));
        if (n > 5)
            club.Fachwart.setPLZ(row.at(5));
        if (n > 6)
            club.Fachwart.setOrt(row.at(6));
        if (n > 7)
            club.Fachwart.setStrasse(row.at(7));
        if (n > 8)
            club.Fachwart.setTel(row.at(8));
        if (n > 9)
            club.Fachwart.setEmail(row.at(9));
        if (n > 10)
            club.Fachwart.setFax(row.at(10));
        if (n > 11)
            club.Nation = row.at(11);
        if (n > 12)
            club.logo.setData(textToBlob(row.at(12)));
        list.append(club);
    }
    return true;
}

bool Club::getClub(QuonDB *db, Club &club, int id, bool withLogo)
{
    // ID 0 means "no condition" in the filter, so it would select all clubs instead of one.
    if (id == 0)
        return false;
    Club filter;
    filter.ID = id;
    QuonDBList<Club> list;
    // No hit and several hits both count as not found, and the caller's club is then left
    // unchanged.
    if (!getClubs(db, list, &filter, 0, withLogo) || list.size() != 1)
        return false;
    club = list.first();
    return true;
}
