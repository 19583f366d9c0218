/*
 * Builds file name and page header from the competition record, looked up afresh by wettkampfId on
 * each call; without a database or record the name goes without its part.
 */
#include "quondoccreator.h"

#include "acstartresultlist.h"
#include "addressdb.h"
#include "competition.h"
#include "dateidialog.h"

#include <QRegExp>

QuonDocCreator::QuonDocCreator(AddressDB *db, ReglementDB *rules, int id)
    : DocCreator(id)
    , database(db)
    , reglement(rules)
{
}

QString QuonDocCreator::defaultFileName()
{
    QString name = documentName() + QLatin1Char('_');
    Competition competition;
    if (database && database->getCompetition(competition, wettkampfId)) {
        name += competition.Name;
        const QString year = competition.Datum.toString(QStringLiteral("yyyy"));
        // A year already in the name is not repeated: "Cup 2024" held in 2024 gets no "_2024". An
        // invalid date gives an empty year, which counts as contained.
        if (!name.contains(year))
            name += QLatin1Char('_') + year;
    }
    name = DateiDialog::correctFileName(name, false);
    name.replace(QRegExp(QStringLiteral("_{2,}")), QStringLiteral("_"));
    return name;
}

void QuonDocCreator::makeHeader()
{
    Competition competition;
    if (database && database->getCompetition(competition, wettkampfId))
        buildPageHeader(competition);
}

void QuonDocCreator::nameAreaSheets(const ACStartResultlist &list)
{
    sheetNames.clear();
    for (int area : list.startListPageAreas())
        sheetNames << QStringLiteral("Fläche %1").arg(area);
}
