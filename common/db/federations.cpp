/*
 * Supplies the table of state federations: one fixed list of code and name pairs both fills a new
 * database table and answers text matches without a database. The tableName set in the constructor
 * steers the inherited SQL code, so creating and looking up rows runs through NameIcon, while
 * builtInList works on memory alone.
 */
#include "federations.h"

#include "quondb.h"
#include "textroutines.h"

namespace {

// Code and name, in stored order.
const char *const builtIn[][2] = {
    {"BAD", "Baden"},
    {"BAY", "Bayern"},
    {"BER", "Berlin"},
    {"BRA", "Brandenburg"},
    {"BRE", "Bremen"},
    {"HAM", "Hamburg"},
    {"HES", "Hessen"},
    {"MEV", "Mecklenburg-Vorpommern"},
    {"NDS", "Niedersachsen"},
    {"NRW", "Nordrhein-Westfalen"},
    {"RLP", "Rheinland-Pfalz"},
    {"SAR", "Saarland"},
    {"SAC", "Sachsen"},
    {"SAH", "Sachsen-Anhalt"},
    {"SLH", "Schleswig-Holstein"},
    {"THÜ", "Thüringen"},
    {"WTB", "Württemberg"},
};
const int builtInCount = int(sizeof(builtIn) / sizeof(builtIn[0]));

// The three lists are filled in step, so a position found in codes or names is also the position
// in rows. These rows have no id and no picture.
struct BuiltInLists
{
    QStringList codes;
    QStringList names;
    QuonDBList<NameIcon> rows;

    BuiltInLists()
    {
        for (const auto &entry : builtIn) {
            Federations row;
            row.name = QString::fromUtf8(entry[0]);
            row.longName = QString::fromUtf8(entry[1]);
            codes << row.name;
            names << row.longName;
            rows << row;
        }
    }
};

const BuiltInLists &builtInLists()
{
    static const BuiltInLists lists; // built once, thread-safe
    return lists;
}

} // namespace

Federations::Federations()
{
    tableName = QStringLiteral("Federations");
}

bool Federations::createTable(QuonDB *db)
{
    return createFilledTable(db, builtIn, builtInCount, QStringLiteral("LOGOS/Verband/"));
}

Federations Federations::byCode(QuonDB *db, const QString &code)
{
    return lookUp<Federations>(db, code, 0);
}

Federations Federations::byId(QuonDB *db, int id)
{
    return lookUp<Federations>(db, QString(), id);
}

void Federations::getFederationCodes(QuonDB *db, QStringList &list)
{
    // An empty table leaves the list empty too; unlike Nations, there is no fallback to the
    // built-in codes.
    list.clear();
    QuonDBList<NameIcon> rows;
    if (!Federations().select(db, rows))
        return;
    for (const NameIcon &row : rows)
        list << row.name;
}

QuonDBList<NameIcon> Federations::builtInList(const QString &text, int *index)
{
    const BuiltInLists &lists = builtInLists();
    if (index) {
        // The length counts UTF-16 units, not bytes: "THÜ" is 3 and is matched against the codes,
        // "Thür" is 4 and is matched against the names.
        if (text.isEmpty()) {
            *index = -1;
        } else if (text.size() <= 3) {
            double threshold = 99.0;
            *index = bestMatch(lists.codes, text, &threshold);
        } else {
            double threshold = 95.0;
            *index = bestMatch(lists.names, text, &threshold);
        }
    }
    return lists.rows;
}
