/*
 * Stores, loads, checks and merges persons with their club, licence and functions, which live in
 * one database table. Comparing, validating and merging start from the Person base and add the
 * fields of this class. Writing goes through one statement builder shared by insert and update;
 * reading goes through getAthletes, which builds the query and hands each row to readRow. Values
 * are written and read by column position, so the CREATE TABLE text, the order of the ALTER
 * statements, sqlInsertUpdate and readRow have to change together. Functions are bits in memory
 * and letters in the table.
 */
#include "athlete.h"

#include "conversions.h"
#include "quondb.h"
#include "textroutines.h"
#include "ucivalidator.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

const char *const table = "sportler";

// Adds the quotes and escapes nothing, so free text has to pass through sqlSafe first.
QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

// Bit i selects letter i: 0x05 (bits 0 and 2) gives "AR", 0 gives an empty text. setAttributes
// reads the letters back with an array of its own, so both arrays must keep the same order.
QString attributesToText(int bits)
{
    QString text;
    const char letters[] = "ACRF";
    for (int i = 0; i < 4; ++i)
        if (bits & (1 << i))
            text += QLatin1Char(letters[i]);
    return text;
}

bool Athlete::validate()
{
    // The result of the base check is not used, because bits it has set may be dropped again below
    // for persons who are neither athlete nor commissaire; the verdict comes from what is left in
    // flags at the end.
    Person::validate();
    if (verein == 0)
        flags |= FlagNoClub;
    if (isSportler() || isKommissaer()) {
        if (!isUciId(lizense))
            flags |= FlagLicence;
    } else {
        flags &= ~quint16(FlagBirthDate | FlagGender);
    }
    if (isVerantwortlich() && email.isEmpty()) {
        flags |= FlagEmail;
        return false;
    }
    return flags == 0;
}

void Athlete::clear()
{
    Person::clear();
    id = 0;
    verein = 0;
    lizense.clear();
    attributes = 0;
}

bool Athlete::isSamePerson(const Athlete &other) const
{
    return verein == other.verein && Person::isSamePerson(other);
}

bool Athlete::isSimilar(const Athlete &other) const
{
    return verein == other.verein && Person::isSimilar(other);
}

bool Athlete::operator==(const Athlete &other) const
{
    return id == other.id && verein == other.verein && lizense == other.lizense
           && attributes == other.attributes && Person::operator==(other);
}

// Without apply only gaps are filled: an empty licence or a function value of 0 is taken from the
// other record, while two differing filled values stay and are written to the report, if there is
// one. Records that are not similar, which includes those of different clubs, are turned down
// before anything changes.
bool Athlete::merge(const Athlete &other, bool apply, QString *report)
{
    if (!isSimilar(other))
        return false;
    bool changed = Person::merge(other, apply, report);
    if (lizense != other.lizense) {
        if (lizense.isEmpty() || apply) {
            lizense = other.lizense;
            changed = true;
        } else if (report) {
            *report += QStringLiteral("<b>UCI-ID:</b>  %1 --> %2<br>\n")
                           .arg(lizense.toHtmlEscaped(), other.lizense.toHtmlEscaped());
        }
    }
    if (attributes != other.attributes) {
        if (attributes == 0 || apply) {
            // A union, so no function gets lost: A (0x01) merged with C (0x02) gives 0x03.
            attributes |= other.attributes;
            changed = true;
        } else if (report) {
            *report += QStringLiteral("<b>Eigenschaften:</b>  %1 --> %2<br>\n")
                           .arg(attributes)
                           .arg(other.attributes);
        }
    }
    return changed;
}

void Athlete::setAttributes(const QString &text)
{
    // Starting from 0 makes the text replace the old functions: "CA" gives 0x03 whatever was set
    // before, and an empty text leaves none. Case matters.
    attributes = 0;
    const char letters[] = "ACRF";
    for (int i = 0; i < 4; ++i)
        if (text.contains(QLatin1Char(letters[i])))
            attributes |= 1 << i;
}

const QString &Athlete::sqlInsertUpdate()
{
    QStringList values;
    // The statement names no columns, so these 17 values must follow the column order of the
    // table. An id of 0 or less becomes NULL, for which SQLite assigns a new row id; a positive id
    // replaces the row that holds it.
    values << QString::number(verein) << (id > 0 ? QString::number(id) : QStringLiteral("NULL"))
           << QString::number(dateToTime(birthDate)) << quoted(sqlSafe(lizense)) << quoted(sqlSafe(vorname))
           << quoted(sqlSafe(nachname)) << quoted(QString(QLatin1Char(genderToChar(gender))))
           << quoted(sqlSafe(plz)) << quoted(sqlSafe(ort)) << quoted(sqlSafe(strasse)) << quoted(sqlSafe(tel))
           << quoted(sqlSafe(email)) << quoted(sqlSafe(nation)) << quoted(sqlSafe(language))
           << quoted(sqlSafe(poc)) << quoted(sqlSafe(emergencyPhone)) << quoted(attributesText());
    sqlText = QStringLiteral("INSERT OR REPLACE INTO ") + QLatin1String(table) + QStringLiteral(" VALUES ( ")
              + values.join(QStringLiteral(", ")) + QStringLiteral(" );");
    return sqlText;
}

int Athlete::insert(QuonDB *db)
{
    // Must come before the statement is built: an id left from an earlier load would replace that
    // row instead of adding a new one.
    id = 0;
    id = db ? db->execInsert(sqlInsertUpdate()) : -1;
    return id;
}

bool Athlete::update(QuonDB *db)
{
    if (id <= 0) {
        status = QuonDB::StatusInvalidIndex;
        return false;
    }
    // As the statement is INSERT OR REPLACE, an id whose row has gone meanwhile gets its row back
    // instead of failing.
    return db && db->exec(sqlInsertUpdate());
}

bool Athlete::remove(QuonDB *db, int id)
{
    if (id == 0 || !db)
        return false;
    return db->exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2").arg(QLatin1String(table)).arg(id));
}

bool Athlete::removeAll(QuonDB *db)
{
    if (!db)
        return false;
    return db->removeGroup(QStringLiteral("DELETE FROM %1;").arg(QLatin1String(table)));
}

bool Athlete::createTable(QuonDB *db)
{
    if (!db)
        return false;
    if (db->hasTable(QLatin1String(table)))
        return upgradeTable(db);
    // A new column belongs at the end here and needs a step in upgradeTable: ADD COLUMN appends,
    // and an upgraded table must have the same column positions as a fresh one.
    return db->exec(
        QStringLiteral("CREATE TABLE %1 ( Verein INTEGER,ID INTEGER PRIMARY KEY,Jahrgang INTEGER,Lizense "
                       "VARCHAR(12),Vorname VARCHAR(32),Nachname  VARCHAR(32),m_w CHAR,PLZ VARCHAR(10),Ort "
                       "VARCHAR(32),Str VARCHAR(32),Tel VARCHAR(32),Email VARCHAR(64),Nation "
                       "VARCHAR(4),Language VARCHAR(32),POC VARCHAR(32),EmergencyPhone VARCHAR(32),Attributes "
                       "VARCHAR (32) ) ;")
            .arg(QLatin1String(table)));
}

bool Athlete::upgradeTable(QuonDB *db)
{
    if (!db)
        return false;
    // The names are read once, before any change, so each test below sees the table as it was
    // found.
    QuonDBResult columns;
    db->describeTable(QLatin1String(table), columns);
    const QStringList &names = columns.names;
    bool ok = true;
    auto alter = [&](const char *format) {
        const QByteArray sql = QString::fromLatin1(format).arg(QLatin1String(table)).toUtf8();
        qDebug("%s", sql.constData());
        // The statement stands before "&& ok" so that later ones still run after a failure, while
        // the failure stays in the result.
        ok = db->exec(sql.constData()) && ok;
    };
    if (!names.contains(QStringLiteral("Nation"))) {
        qDebug("ALTER AdressDB");
        alter("ALTER TABLE %1 ADD COLUMN Nation VARCHAR (4);");
    }
    // Language stands for all three columns of this step; POC and EmergencyPhone are not tested on
    // their own.
    if (!names.contains(QStringLiteral("Language"))) {
        qDebug("ALTER AdressDB");
        alter("ALTER TABLE %1 ADD COLUMN Language VARCHAR (32);");
        alter("ALTER TABLE %1 ADD COLUMN POC VARCHAR (32);");
        alter("ALTER TABLE %1 ADD COLUMN EmergencyPhone VARCHAR (32);");
    }
    if (!names.contains(QStringLiteral("Attributes"))) {
        qDebug("ALTER AdressDB");
        alter("ALTER TABLE %1 ADD COLUMN Attributes VARCHAR (32);");
        PromptRequest notice;
        notice.kind = PromptRequest::Message;
        notice.title = QStringLiteral("Sportler Daten");
        notice.icon = PromptRequest::Information;
        notice.text = QCoreApplication::translate(
            "Athlete",
            "Das Datenfeld <b>Sportler</b> wurde verallgemeinert und wird als <b>Personen</b> auch für "
            "Kommissäre und Verantwortliche genutzt.<p>Alle bisher gespeicherten Personen werden jetzt als "
            "<b>Sportler</b> gekennzeichnet.<p>Bitte ergänzen Sie selbständig die Kennzeichnung als Kommissär "
            "und/oder Verantworlicher.<br>Weitere Hinweise finden Sie in der Hilfe.");
        notice.richText = true;
        UserPrompt::ask(notice);
        // Old rows hold NULL in the new column, which no LIKE condition of getAthletes would
        // match; the letter A keeps them in the athlete lists. This runs only when the column was
        // missing, so functions edited later are not overwritten.
        ok = db->exec(QStringLiteral("UPDATE %1 SET Attributes = '%2';").arg(QLatin1String(table), QStringLiteral("A")))
             && ok;
    }
    return ok;
}

bool Athlete::getAthletes(QuonDB *db, QuonDBList<Athlete> &list, const Athlete *filter, int attributeBits,
                          int order)
{
    // Cleared before the first exit, so a failed call leaves an empty list and no old records.
    list.clear();
    if (!db)
        return false;
    QStringList conditions;
    // Looks for the letters inside the stored text: 0x02 becomes LIKE '%C%', which finds "C" as
    // well as "ACR".
    if (attributeBits != 0)
        conditions << QStringLiteral("Attributes LIKE '%%1%'").arg(attributesToText(attributeBits));
    if (filter) {
        if (filter->id > 0)
            conditions << QStringLiteral("ID = %1").arg(filter->id);
        if (filter->verein > 0)
            conditions << QStringLiteral("Verein = %1").arg(filter->verein);
        if (!filter->vorname.isEmpty())
            conditions << QStringLiteral("Vorname = ") + sqlQuote(filter->vorname);
        if (!filter->nachname.isEmpty())
            conditions << QStringLiteral("Nachname = ") + sqlQuote(filter->nachname);
        if (filter->gender != 0)
            conditions << QStringLiteral("m_w = ") + quoted(QString(QLatin1Char(genderToChar(filter->gender))));
    }
    QString sql = QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    switch (order) {
    case 1: sql += QStringLiteral(" ORDER BY Nachname"); break;
    case 2: sql += QStringLiteral(" ORDER BY Verein"); break;
    case 3: sql += QStringLiteral(" ORDER BY Jahrgang"); break;
    default: break;
    }
    sql += QLatin1Char(';');
    qDebug().noquote() << "getAthletes" << sql;

    QuonDBResult result;
    if (!db->select(sql, result))
        return false;
    for (const QStringList &row : result.rows) {
        Athlete athlete;
        athlete.readRow(row);
        list.append(athlete);
    }
    return true;
}

void Athlete::readRow(const QStringList &row)
{
    const int n = row.size();
    auto at = [&](int i) { return i < n ? row.at(i) : QString(); };
    if (n > 0)
        verein = textToInt(at(0));
    if (n > 1)
        id = textToInt(at(1));
    if (n > 2) {
        // The column holds either a bare year or a time value. 1985 lies within -2999 to 2999 and
        // becomes 1 January 1985; 0, and text that is no number, gives an invalid date; other
        // values go through timeToDate.
        const qint64 value = at(2).trimmed().toLongLong();
        if (value == 0)
            birthDate = QDate();
        else if (value >= -2999 && value <= 2999)
            birthDate = QDate(value, 1, 1);
        else
            birthDate = timeToDate(value);
    }
    if (n > 3)
        lizense = at(3);
    if (n > 4)
        setVorname(at(4));
    if (n > 5)
        setNachname(at(5));
    if (n > 6)
        gender = genderFromText(at(6));
    if (n > 7)
        setPLZ(at(7));
    if (n > 8)
        setOrt(at(8));
    if (n > 9)
        setStrasse(at(9));
    if (n > 10)
        setTel(at(10));
    if (n > 11)
        setEmail(at(11));
    if (n > 12)
        setNation(at(12));
    if (n > 13)
        setLanguage(at(13));
    if (n > 14)
        setPOC(at(14));
    if (n > 15)
        setEmergencyPhone(at(15));
    if (n > 16)
        setAttributes(at(16));
}

bool Athlete::getAthlete(QuonDB *db, Athlete &out, int id)
{
    Athlete filter;
    filter.id = id;
    QuonDBList<Athlete> list;
    // Only exactly one hit counts as found, and out is assigned only then. getAthletes sets no id
    // condition for 0 or a negative id, so callers need a positive one.
    if (!getAthletes(db, list, &filter, 0, 0) || list.size() != 1)
        return false;
    out = list.first();
    return true;
}
