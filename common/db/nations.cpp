/*
 * Supplies the table of nations and its built-in content. One fixed list of codes and English
 * names fills a new table and also answers getNationCodes when the database yields no rows. The
 * statements themselves come from NameIcon, which works on the tableName set in the constructor.
 */
#include "nations.h"

#include "quondb.h"

namespace {

// Code and English name, in stored order.
const char *const builtIn[][2] = {
    {"ARM", "Armenia"},      {"AUS", "Australia"},      {"AUT", "Austria"},
    {"BEL", "Belgium"},      {"BRA", "Brazil"},         {"CAN", "Canada"},
    {"CRO", "Croatia"},      {"CZE", "Czech Republic"}, {"DEN", "Denmark"},
    {"ESP", "Spain"},        {"FRA", "France"},         {"GBR", "Great Britain"},
    {"GER", "Germany"},      {"GRE", "Greece"},         {"HKG", "Hong Kong, China"},
    {"HUN", "Hungary"},      {"IRL", "Ireland"},        {"ITA", "Italy"},
    {"JPN", "Japan"},        {"LIE", "Lichtenstein"},   {"LUX", "Luxembourg"},
    {"MAC", "Macao, China"}, {"MAS", "Malaysia"},       {"NED", "Netherlands"},
    {"NOR", "Norway"},       {"PER", "Peru"},           {"POL", "Poland"},
    {"POR", "Portugal"},     {"ROU", "Romania"},        {"SIN", "Singapore"},
    {"SUI", "Switzerland"},  {"SVK", "Slovakia"},       {"TUR", "Turkey"},
    {"UNK", "UNKNOWN"},      {"UKR", "Ukraine"},        {"USA", "United States of Amerika"},
};
// Derived from the array, so a nation added above is stored without another change here;
// ensureTable brings it only into a newly created table.
const int builtInCount = int(sizeof(builtIn) / sizeof(builtIn[0]));

} // namespace

Nations::Nations()
{
    tableName = QStringLiteral("Nations");
}

bool Nations::createTable(QuonDB *db)
{
    return createFilledTable(db, builtIn, builtInCount, QStringLiteral("LOGOS/Nationen/"));
}

Nations Nations::byCode(QuonDB *db, const QString &code)
{
    // Id 0 makes lookUp search by code.
    return lookUp<Nations>(db, code, 0);
}

Nations Nations::byId(QuonDB *db, int id)
{
    return lookUp<Nations>(db, QString(), id);
}

void Nations::getNationCodes(QuonDB *db, QStringList &list)
{
    list.clear();
    QuonDBList<NameIcon> rows;
    // A readable table with at least one row counts as it stands: with two rows the list gets two
    // codes, not 36.
    if (Nations().select(db, rows) && !rows.isEmpty()) {
        for (const NameIcon &row : rows)
            list << row.name;
        return;
    }
    builtInCodes(list);
}

void Nations::builtInCodes(QStringList &list)
{
    list.clear();
    for (const auto &entry : builtIn)
        list << QString::fromUtf8(entry[0]);
}
