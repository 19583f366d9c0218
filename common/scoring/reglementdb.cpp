/*
 * Answers questions about the rule book by building SQL, running it through select and turning the
 * text rows into lists, clearing the caller's list first. setup must run for each opened file,
 * because it resets the two cached things, the discipline list and the edition year, that later
 * calls fill on demand. The edition year decides which built-in limits step in when the tables
 * hold none, how long the book is valid and the base points. Categories are put together from
 * disciplines and age classes, so a change to either query shows up in their names and keys.
 */
#include "reglementdb.h"

#include "textroutines.h"
#include "conversions.h"

#include <QDate>
#include <QDebug>

#include <cstring>
#include <functional>
#include <new>

namespace {

const char *const disciplinesTable = "Disziplinen";
const char *const limitsTable = "Figures";
const char *const standSpinTable = "Standdrehungen";
const char *const singleTable = "einzeln";
const char *const tacticalTable = "taktisch";
const char *const exerciseTable = "uebungen";
const char *const passageTable = "Folgeuebungen";
const char *const ageClassTable = "Altersklassen";

void logFailure(const char *operation, const QString &error)
{
    qDebug().noquote() << QString::fromUtf8(operation) + error;
}

QString column(const QStringList &row, int index)
{
    return index < row.size() ? row.at(index) : QString();
}

// Empties a fixed-form list (deleting what it owns) and makes it own what follows.
template <typename T> void takeOwnership(AutoDeleteList<T> &list)
{
    list.clear();
    list.setAutoDelete(true);
}

// A zeroed record, or null (the list is then cleared) when memory runs out.
template <typename T> T *newRecord(AutoDeleteList<T> &list)
{
    T *record = new (std::nothrow) T;
    if (!record) {
        list.clear();
        return nullptr;
    }
    // The memset allows only plain records of numbers and char arrays, such as GroupLimit; a
    // QString member would be destroyed by it. The zeros are relied on: unused next slots of a
    // PassageRule mean none.
    std::memset(record, 0, sizeof(T));
    return record;
}

// The value condition of an exercise search; a decimal comma never reaches the SQL.
QString valueCondition(const UebungFilter &filter)
{
    QString condition;
    // Zero means not set, so an exact value wins over the bounds and a bound of 0 cannot be asked
    // for. With min 2 and max 5.5 the condition is BETWEEN 2.00 and 5.50, each number padded to
    // five places.
    if (filter.value != 0.0)
        condition = QString::asprintf("AND Ziffer = %5.2f ", filter.value);
    else if (filter.min != 0.0 && filter.max != 0.0)
        condition = QString::asprintf("AND Ziffer BETWEEN %5.2f and %5.2f ", filter.min, filter.max);
    else if (filter.min != 0.0)
        condition = QString::asprintf("AND Ziffer >= %5.2f ", filter.min);
    else if (filter.max != 0.0)
        condition = QString::asprintf("AND Ziffer <= %5.2f ", filter.max);
    return condition.replace(QLatin1Char(','), QLatin1Char('.'));
}

// The limits that apply when the rule book has no usable row: by edition,
// discipline and whether the age class is above 5. Sets the one-wheel
// limits only where they exist (discipline 2).
int builtInLimits(bool newRules, int disci, bool older, int *maxOneWheel, int *minOneWheel)
{
    // Minimum comes first here but last in the enclosing parameter list. For new rules, discipline
    // 2 and an older class the result is 25 with one-wheel limits 8 to 15.
    auto oneWheel = [&](int min, int max) {
        if (minOneWheel)
            *minOneWheel = min;
        if (maxOneWheel)
            *maxOneWheel = max;
    };
    switch (disci) {
    case 1:
        return newRules ? (older ? 30 : 25) : (older ? 28 : 22);
    case 2:
        if (newRules) {
            older ? oneWheel(8, 15) : oneWheel(4, 12);
            return older ? 25 : 20;
        }
        older ? oneWheel(11, 13) : oneWheel(9, 11);
        return older ? 22 : 18;
    case 4:
    case 5:
    case 6:
    case 7:
        return newRules ? 25 : (older ? 25 : 22);
    default:
        return -1;
    }
}

} // namespace

ReglementDB::ReglementDB()
{
    m_expectedMagic = Magic;
}

ReglementDB::~ReglementDB()
{
    m_disciplines.clear();
}

bool ReglementDB::setup()
{
    const bool isRuleBook = magic() == Magic;
    if (!isRuleBook) {
        unlockRead(QString());
        setLastStatus(StatusWrongType);
        qDebug("This is not a Reglement-DB\n");
    }
    // Both caches are reset whatever the check found, so nothing from a file opened earlier
    // survives; -1 marks the year as not read yet.
    m_disciplinesStale = true;
    unlockWrite(QString());
    m_editionYear = -1;
    return isRuleBook;
}

int ReglementDB::editionYearOfVersion()
{
    char buffer[64];
    copyToBuffer(buffer, version(), int(sizeof buffer));
    const QDate edition = parseDate(buffer);
    // An unreadable date gives 0, not -1, so isNewRules does not parse it again; year 0 then
    // counts as old rules and one year of validity.
    return edition.isValid() ? edition.year() : 0;
}

bool ReglementDB::isNewRules()
{
    if (m_editionYear == -1)
        m_editionYear = editionYearOfVersion();
    return m_editionYear > 2007;
}

int ReglementDB::validityYears()
{
    // Called only to fill m_editionYear; the returned flag is not needed.
    if (m_editionYear == -1)
        isNewRules();
    switch (m_editionYear) {
    case 2020:
        return 2;
    case 2017:
    case 2022:
        return 3;
    default:
        return 1;
    }
}

QString ReglementDB::validityText()
{
    // The edition year itself counts as the first: 2022 with three years gives 2022 + 3 - 1, so
    // the text ends in 31.12.2024.
    const int lastYear = editionYearOfVersion() + validityYears() - 1;
    return version() + QStringLiteral(" - 31.12.%1").arg(lastYear);
}

const QList<QuonDBString> &ReglementDB::getDisziplinen()
{
    if (!m_disciplinesStale)
        return m_disciplines;
    // Cleared before the query, so the fallback list after a failed one is kept too and the table
    // is not tried again until setup runs.
    m_disciplinesStale = false;
    m_disciplines.clear();
    QuonDBResult result;
    if (select(QString::asprintf("SELECT * FROM %s ORDER BY art;", disciplinesTable), result)) {
        for (const QStringList &row : qAsConst(result.rows)) {
            // Column 0 holds the discipline's code as text, column 1 its name; a query that
            // succeeds with no rows leaves the list empty and does not use the fallback.
            if (row.size() >= 2)
                m_disciplines << QuonDBString(row.at(1), disziFromText(row.at(0)));
        }
    } else {
        logFailure("getDisziplinen failed: ", lastError());
        m_disciplines << QuonDBString(QStringLiteral("1er Kunst"), 1) << QuonDBString(QStringLiteral("2er Kunst"), 2)
                      << QuonDBString(QStringLiteral("4er Kunst"), 4) << QuonDBString(QStringLiteral("4er Einrad"), 5)
                      << QuonDBString(QStringLiteral("6er Kunst"), 6) << QuonDBString(QStringLiteral("6er Einrad"), 7);
    }
    return m_disciplines;
}

QString ReglementDB::getDisziplinName(int code)
{
    for (const QuonDBString &entry : getDisziplinen()) {
        if (entry.id == code)
            return entry.text;
    }
    return QString();
}

int ReglementDB::getFigureLimits(int disci, int ak, int *maxOneWheel, int *minOneWheel)
{
    if (maxOneWheel)
        *maxOneWheel = 0;
    if (minOneWheel)
        *minOneWheel = 0;
    const QString sql = QStringLiteral("SELECT * FROM %1 WHERE diszi = \"%2\" AND ak = \"%3\";")
                            .arg(QLatin1String(limitsTable))
                            .arg(QLatin1Char(disziToChar(disci)))
                            .arg(QLatin1Char(akToChar(ak)));
    QuonDBResult result;
    // -1 stands for no usable maximum: the query failed, found nothing or gave a row with fewer
    // than three columns.
    int maximum = -1;
    if (select(sql, result) && !result.rows.isEmpty()) {
        const QStringList &row = result.rows.first();
        if (row.size() > 2)
            maximum = textToInt(row.at(2));
        if (row.size() > 4 && minOneWheel)
            *minOneWheel = textToInt(row.at(4));
        if (row.size() > 5 && maxOneWheel)
            *maxOneWheel = textToInt(row.at(5));
    }
    if (maximum != -1)
        return maximum;
    // For discipline 2 this also replaces one-wheel limits already read from a row; for the others
    // they stay as they are.
    return builtInLimits(isNewRules(), disci, ak > 5, maxOneWheel, minOneWheel);
}

bool ReglementDB::selectGroup(const char *table, int disci, QuonDBResult &result, const char *operation)
{
    // The first character of an exercise number is its discipline, and the doubled percent sign
    // leaves a single one, so the pattern matches the numbers starting with that character.
    const QString sql = QString::asprintf("SELECT * FROM %s WHERE Nr LIKE '%c%%'; ", table, disziToChar(disci));
    if (select(sql, result))
        return true;
    logFailure(operation, lastError());
    return false;
}

namespace {

// Walks the rows of a stand-spin or single-exercise table: a number of 1000
// or more is an exercise, handed to add (which may stop the walk by
// returning false); a smaller one is the short row whose last digit is the
// allowed count (the last such row wins).
int readGroupRows(const QuonDBResult &result, const std::function<bool(const QString &nr, int number)> &add)
{
    // Without a short row the result stays 0. Rows 1001, 13 and 1002 give two exercises and 13 %
    // 10 = 3 as the allowed count, which can therefore not exceed 9.
    int allowed = 0;
    for (const QStringList &row : result.rows) {
        const QString nr = column(row, 0);
        const int n = textToInt(nr);
        if (n < 1000)
            allowed = n % 10;
        else if (!add(nr, n))
            break;
    }
    return allowed;
}

int fillGroupLimits(const QuonDBResult &result, AutoDeleteList<GroupLimit> &list)
{
    return readGroupRows(result, [&list](const QString &nr, int) {
        GroupLimit *limit = newRecord(list);
        if (!limit)
            return false;
        copyToBuffer(limit->nr, nr, int(sizeof limit->nr));
        list.append(limit);
        return true;
    });
}

} // namespace

// Takes the same rows as getStanddrehungen, but as bare numbers instead of the stored text.
int ReglementDB::getTurnsOnSpotList(QList<int> &list, int disci)
{
    list.clear();
    QuonDBResult result;
    if (!selectGroup(standSpinTable, disci, result, "getTurnsOnSpotList failed: "))
        return -1;
    return readGroupRows(result, [&list](const QString &, int n) {
        list << n;
        return true;
    });
}

int ReglementDB::getSeparateList(QList<Figure> &list, int disci)
{
    list.clear();
    QuonDBResult result;
    if (!selectGroup(singleTable, disci, result, "getSeparateList failed: "))
        return -1;
    return readGroupRows(result, [&list](const QString &nr, int) {
        list << Figure(nr);
        return true;
    });
}

int ReglementDB::getStanddrehungen(AutoDeleteList<GroupLimit> &list, int disci)
{
    takeOwnership(list);
    QuonDBResult result;
    if (!selectGroup(standSpinTable, disci, result, "getStanddrehungen failed: "))
        return -1;
    return fillGroupLimits(result, list);
}

int ReglementDB::getEinzeln(AutoDeleteList<GroupLimit> &list, int disci)
{
    takeOwnership(list);
    QuonDBResult result;
    if (!selectGroup(singleTable, disci, result, "getEinzeln failed: "))
        return -1;
    return fillGroupLimits(result, list);
}

bool ReglementDB::getTaktisch(TaktischTable &table, const Figure &code)
{
    table.code = code.text();
    table.firstAnzahl = 0;
    table.values.clear();
    // Values are found by position alone, so the order matters and the counts must follow without
    // gaps: rows for 3, 4 and 5 give firstAnzahl 3, and values[2] belongs to 5.
    const QString sql = QStringLiteral("SELECT anzahl, Ziffer FROM %1 WHERE Nr='%2' ORDER BY anzahl;")
                            .arg(QLatin1String(tacticalTable), code.text());
    QuonDBResult result;
    if (!select(sql, result))
        return false;
    for (int i = 0; i < result.rows.size(); ++i) {
        const QStringList &row = result.rows.at(i);
        if (i == 0)
            table.firstAnzahl = textToInt(column(row, 0));
        table.values << parsePoints(column(row, 1));
    }
    // An exercise without tactical rows also returns true, with values empty and firstAnzahl 0.
    return true;
}

QString ReglementDB::uebungenStatement(const UebungFilter *filter)
{
    QString sql = QStringLiteral("SELECT Nr, Text, Ziffer FROM ") + QLatin1String(exerciseTable);
    if (filter) {
        QString prefix = filter->nr;
        // A given number prefix makes disci irrelevant; a discipline outside 1 to 7 becomes the
        // prefix 0.
        if (prefix.isEmpty())
            prefix = QString::number(filter->disci >= 1 && filter->disci <= 7 ? filter->disci : 0);
        // Outside text goes in quoted: an apostrophe cannot end the literal,
        // a percent sign stays a wildcard.
        sql += QStringLiteral(" WHERE Nr LIKE ") + sqlQuote(prefix + QLatin1Char('%')) + QLatin1Char(' ');
        if (!filter->text.isEmpty()) {
            sql += QStringLiteral("AND Text LIKE ") + sqlQuote(QLatin1Char('%') + filter->text + QLatin1Char('%'))
                   + QLatin1Char(' ');
            qDebug().noquote() << "Querytext=" << filter->text << sql;
        }
        // Each condition ends in a space and the later ones begin with AND, which works because
        // the WHERE with the number prefix is present in every filtered statement.
        sql += valueCondition(*filter);
    }
    sql += QStringLiteral(" ORDER BY Nr;");
    return sql;
}

bool ReglementDB::getUebungen(QList<Uebung> &list, const UebungFilter *filter)
{
    list.clear();
    QuonDBResult result;
    if (!select(uebungenStatement(filter), result)) {
        logFailure("getUebungen failed: ", lastError());
        return false;
    }
    for (const QStringList &row : qAsConst(result.rows)) {
        Uebung exercise;
        exercise.code = Figure(column(row, 0));
        exercise.text = column(row, 1);
        // parsePoints delivers hundredths, so 350 becomes 3.5 points.
        exercise.value = parsePoints(column(row, 2)) / 100.0;
        if (exercise.text.isEmpty())
            qDebug().noquote() << "ReglementDB::getUebungen" << column(row, 0) << "no data";
        list << exercise;
    }
    return true;
}

bool ReglementDB::getRestrictedPassagesList(QList<RestrictedPassage> &list, int disci)
{
    list.clear();
    QuonDBResult result;
    if (!selectGroup(passageTable, disci, result, "getRestrictedPassagesList failed: "))
        return false;
    bool allRead = true;
    for (const QStringList &row : qAsConst(result.rows)) {
        RestrictedPassage passage;
        passage.code = Figure(column(row, 0));
        for (int i = 1; i < row.size(); ++i)
            passage.next << textToInt(row.at(i));
        // A row without a valid code or followers is left out while the rest is still read, so
        // false can come with a partly filled list.
        if (!passage.code.isValid() || passage.next.isEmpty()) {
            qWarning("getRestrictedPassagesList failed");
            allRead = false;
            continue;
        }
        list << passage;
    }
    return allRead;
}

bool ReglementDB::getUebergaenge(AutoDeleteList<PassageRule> &list, int disci)
{
    takeOwnership(list);
    QuonDBResult result;
    if (!selectGroup(passageTable, disci, result, "getUebergänge failed: "))
        return false;
    for (const QStringList &row : qAsConst(result.rows)) {
        PassageRule *rule = newRecord(list);
        if (!rule)
            break;
        copyToBuffer(rule->code, column(row, 0), int(sizeof rule->code));
        // At most six followers fit and further columns are ignored. A row with a code and three
        // followers fills next[0] to next[2], and the zeros from newRecord mark the rest as none.
        for (int i = 0; i < 6 && i + 1 < row.size(); ++i)
            rule->next[i] = int16_t(textToInt(row.at(i + 1)));
        list.append(rule);
    }
    return true;
}

namespace {

QString ageClassStatement(int disci, int ak)
{
    QString sql = QStringLiteral("SELECT * FROM %1 ").arg(QLatin1String(ageClassTable));
    // Rows stored with discipline 0 apply to all disciplines and are included; the second
    // condition opens with WHERE only if this one was not added.
    if (disci != 0)
        sql += QStringLiteral(" WHERE ( diszi = \"%1\" OR diszi = \"0\" ) ").arg(QLatin1Char(disziToChar(disci)));
    if (ak != 0)
        sql += QLatin1String(disci != 0 ? " AND " : " WHERE ")
               + QStringLiteral(" Ak = \"%1\"").arg(QLatin1Char(akToChar(ak)));
    return sql + QLatin1Char(';');
}

} // namespace

void ReglementDB::getAgeClassList(QList<AltersklasseRow> &list, int disci, int ak)
{
    list.clear();
    QuonDBResult result;
    if (!select(ageClassStatement(disci, ak), result))
        return;
    for (const QStringList &row : qAsConst(result.rows)) {
        const int rowClass = akFromText(column(row, 0));
        const int minAge = textToInt(column(row, 1));
        const int maxAge = textToInt(column(row, 2));
        const int quota = textToInt(column(row, 4));
        // Several rows of one class become one entry. For class 3, a row 15 to 18 without quota
        // and one 13 to 14 with quota 2 give ages 15 to 18 plus the quota 2, 13, 14. In the other
        // order the quota row supplies ages and names only until the row without quota overwrites
        // them.
        AltersklasseRow *entry = nullptr;
        for (AltersklasseRow &known : list) {
            if (known.ak == rowClass) {
                entry = &known;
                break;
            }
        }
        if (!entry) {
            AltersklasseRow added;
            added.ak = rowClass;
            added.minAge = minAge;
            added.maxAge = maxAge;
            added.nameMale = column(row, 5);
            added.nameFemale = column(row, 6);
            if (quota != 0)
                added.quotas << AgeQuota{quota, minAge, maxAge};
            list << added;
        } else if (quota != 0) {
            entry->quotas << AgeQuota{quota, minAge, maxAge};
        } else {
            entry->minAge = minAge;
            entry->maxAge = maxAge;
            entry->nameMale = column(row, 5);
            entry->nameFemale = column(row, 6);
        }
    }
}

// Keeps one record per table row, without the merging of getAgeClassList, so a class with quotas
// can appear several times. Discipline 0 stops after the first row.
void ReglementDB::getAltersklassen(AutoDeleteList<Altersklasse_t> &list, int disci, int ak)
{
    takeOwnership(list);
    QuonDBResult result;
    if (!select(ageClassStatement(disci, ak), result))
        return;
    for (const QStringList &row : qAsConst(result.rows)) {
        Altersklasse_t *record = newRecord(list);
        if (!record)
            return;
        record->ak = akFromText(column(row, 0));
        record->minAge = textToInt(column(row, 1));
        record->maxAge = textToInt(column(row, 2));
        record->quota = textToInt(column(row, 4));
        copyToBuffer(record->nameMale, column(row, 5), int(sizeof record->nameMale));
        copyToBuffer(record->nameFemale, column(row, 6), int(sizeof record->nameFemale));
        list.append(record);
        if (disci == 0)
            break;
    }
}

void ReglementDB::getKategorien(QList<QuonDBString> &list)
{
    list.clear();
    const QList<QuonDBString> disciplines = getDisziplinen();
    for (const QuonDBString &discipline : disciplines) {
        QList<AltersklasseRow> classes;
        getAgeClassList(classes, discipline.id, 0);
        int previous = 0;
        for (const AltersklasseRow &row : qAsConst(classes)) {
            // Classes are already unique here, so this skips only a class 0 at the head of the
            // list.
            if (row.ak == previous)
                continue;
            previous = row.ak;
            list << QuonDBString(discipline.text + QLatin1Char(' ') + row.nameFemale,
                                 categoryKey(discipline.id, 2, row.ak));
            list << QuonDBString(discipline.text + QLatin1Char(' ') + row.nameMale,
                                 categoryKey(discipline.id, 1, row.ak));
        }
    }
}

QString ReglementDB::getKategorieName(int key)
{
    QList<QuonDBString> categories;
    // The whole list is rebuilt for each lookup, with one age-class query per discipline, so
    // repeated lookups are better served by one getKategorien call.
    getKategorien(categories);
    for (const QuonDBString &entry : qAsConst(categories)) {
        if (entry.id == key)
            return entry.text;
    }
    return QString();
}

QString ReglementDB::getKategorieName(int disci, int gender, int ak)
{
    return getKategorieName(categoryKey(disci, gender, ak));
}

// A version text without a valid date counts as year 0 and so as old rules, giving 200.
int basePoints(ReglementDB *ruleBook)
{
    return (!ruleBook || ruleBook->isNewRules()) ? 0 : 200;
}
