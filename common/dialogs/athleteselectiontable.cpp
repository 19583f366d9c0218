/*
 * Draws rows of athletes from the id kept for each row and from a list loaded from the address
 * database. readFromDB() loads that list under the club filter, and fillNames() turns it into the
 * choices of column 1. A committed choice arrives in selected(), which stores the id and lets
 * updateRow() fill the cells. A change signal from the database reloads the list but leaves the
 * row ids alone.
 */
#include "athleteselectiontable.h"

#include "addressdb.h"
#include "basetext.h"

#include <QHeaderView>

AthleteSelectionTable::AthleteSelectionTable(AddressDB *database, int rows, QWidget *parent)
    : ComboBoxDelegateTable(rows, 3, false, parent)
    , database(database)
{
    setHorizontalHeaderLabels({QStringLiteral("UCI-ID"), baseText(60), baseText(61)});
    QHeaderView *header = horizontalHeader();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(1, QHeaderView::Stretch);
    const QFontMetrics metrics(font());
    const int dashes = metrics.horizontalAdvance(QStringLiteral("---"));
    header->resizeSection(0, metrics.horizontalAdvance(QStringLiteral("88888888888")) + dashes);
    header->resizeSection(2, metrics.horizontalAdvance(QStringLiteral("00.00.2000")) + dashes);
    header->setMinimumWidth(3 * header->sectionSize(0) + header->sectionSize(2));
    // During construction this call runs this class's own readFromDB(), even if a subclass
    // overrides it.
    readFromDB();
    if (database) {
        connect(database, &AddressDB::signalSportlerChanged, this, &AthleteSelectionTable::readFromDB);
        connect(database, &AddressDB::signalWettkampfRemoved, this, &AthleteSelectionTable::readFromDB);
    }
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
}

void AthleteSelectionTable::setSingleClub(int club)
{
    clubFilter = club;
    readFromDB();
}

void AthleteSelectionTable::readFromDB()
{
    Athlete filter;
    filter.verein = clubFilter;
    athletes.clear();
    if (database)
        database->getAthletes(athletes, &filter, 0);
    fillNames();
}

void AthleteSelectionTable::fillNames()
{
    QStringList names;
    names << QString();
    for (const Athlete &athlete : qAsConst(athletes))
        names << athlete.displayName();
    // Column 1 alone gets values here; a column whose list stays empty offers no editor.
    if (comboValues.size() > 1)
        comboValues[1] = names;
}

void AthleteSelectionTable::selected(int row, int, int index)
{
    // The empty entry shifts the list by one: index 3 means athletes.at(2), and index 0 gives k =
    // -1 and so the id -1, which updateRow() turns into 0.
    const int k = index - 1;
    const int id = k >= 0 && k < athletes.size() ? athletes.at(k).id : -1;
    setRowId(row, id);
    updateRow(row);
    emit valuesChanged();
}

void AthleteSelectionTable::updateRow(int row)
{
    const int id = rowId(row);
    for (const Athlete &athlete : qAsConst(athletes)) {
        if (athlete.id != id)
            continue;
        setCellText(row, 0, athlete.lizense, Qt::AlignHCenter | Qt::AlignVCenter);
        setCellText(row, 1, athlete.displayName(), Qt::AlignLeft | Qt::AlignVCenter);
        setCellText(row, 2, athlete.birthDateText(false), Qt::AlignHCenter | Qt::AlignVCenter);
        return;
    }
    // Reached for a row without athlete and also for an id that the loaded list does not contain,
    // for instance after setSingleClub() chose another club.
    for (int column = 0; column < 3; ++column)
        setCellText(row, column, QString(), Qt::AlignLeft | Qt::AlignVCenter);
    setRowId(row, 0);
}
