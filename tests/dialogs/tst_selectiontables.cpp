/*
 * Covers the selection tables from plain cell handling up to combo editing and the filters by club
 * and team. initTestCase() fills the address database once with two clubs and sixteen athletes,
 * and records their names so that tests can look up the name for an id. The tests build their own
 * tables, so what they share is that database and the recorded lists; an athlete added by a test
 * has to be removed again. IdTable stands in where redraws or bare ids matter more than athletes.
 */
#include "acathleteselectiontable.h"
#include "addressdb.h"
#include "athleteselectiontable.h"
#include "comboboxdelegate.h"
#include "meldelistedb.h"
#include "testenv.h"

#include <QCompleter>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A table whose rows show their ids; counts the rows it was asked to draw.
class IdTable : public ComboBoxDelegateTable
{
public:
    IdTable(int rows, int columns)
        : ComboBoxDelegateTable(rows, columns, false)
    {
    }
    // Writes the inherited list directly, so the column has to exist, and cells already drawn are
    // not redrawn by this call.
    void setValues(int column, const QStringList &list) { comboValues[column] = list; }
    // Row numbers in the order of the updateRow() calls. Tests clear it just before the step they
    // want to observe.
    QList<int> drawn;

protected:
    // Calls made while the base constructor runs cannot reach this override, so rows are recorded
    // only once the object is complete.
    void updateRow(int row) override
    {
        drawn << row;
        for (int column = 0; column < columnCount(); ++column)
            setCellText(row, column, QString::number(rowId(row)), Qt::AlignLeft | Qt::AlignVCenter);
    }
};

// rowIds() fills a list passed to it; returning that list lets a test compare it in one
// expression.
QList<int> idsOf(const ComboBoxDelegateTable &table)
{
    QList<int> ids;
    table.rowIds(ids);
    return ids;
}

// Gives the colour as "#rrggbb", or an empty string if the cell has no brush of its own, so an
// unset background differs from an explicit one. The item has to exist.
QString background(const QTableWidget &table, int row, int column)
{
    const QVariant brush = table.item(row, column)->data(Qt::BackgroundRole);
    return brush.isValid() ? brush.value<QBrush>().color().name() : QString();
}

QString foreground(const QTableWidget &table, int row, int column)
{
    const QVariant brush = table.item(row, column)->data(Qt::ForegroundRole);
    return brush.isValid() ? brush.value<QBrush>().color().name() : QString();
}

// The sum of the Qt item flags: 1 selectable, 2 editable, 4 drag, 8 drop and 32 enabled. A fully
// usable cell is therefore 47.
int flagsOf(const QTableWidget &table, int row, int column)
{
    return int(table.item(row, column)->flags());
}

} // namespace

class TestSelectionTables : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cellItemFlags_data();
    void cellItemFlags();
    void cellItemGrowsAndRefuses();
    void columnEditable();
    void sizeHintCapped();
    void newDelegateTable();
    void activeRows();
    void athleteTableFilled();
    void deleteAndInsert_data();
    void deleteAndInsert();
    void shortIdList();
    void pickingFromCombo();
    void typingOpensCombo();
    void clubAndTeam();

private:
    // Declared before the database, so the folder outlives the file opened in it.
    QTemporaryDir dir;
    AddressDB address;
    QList<int> athleteIds;
    // The name of an athlete stands at id - 1, which works because the ids run from 1 without
    // gaps.
    QStringList names;
};

void TestSelectionTables::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(address.open(dir.filePath("address.ldb"), false));
    Club one;
    one.setName("RV Eins");
    Club two;
    two.setName("RV Zwei");
    // Both clubs are stored before the athletes, which refer to them by the ID the insert leaves
    // in the object.
    QVERIFY(address.insertVerein(one) > 0);
    QVERIFY(address.insertVerein(two) > 0);
    // Sixteen athletes (ids 1 to 16), the last four of the second club.
    for (int i = 1; i <= 16; ++i) {
        Athlete a;
        a.setVorname(QString("Vor%1").arg(i));
        a.setNachname(QString("Nach%1").arg(i));
        a.verein = i > 12 ? two.ID : one.ID;
        a.attributes = Athlete::Sportler;
        // Pads the number to seven digits after the prefix, so athlete 3 gets 10000000003, eleven
        // digits in all.
        a.lizense = QString("1000%1").arg(i, 7, 10, QLatin1Char('0'));
        // Athlete 3 is born in 1993, the value later expected in the year column.
        a.setBirthDate(QString("01.02.%1").arg(1990 + i));
        // Pins the ids to 1 to 16; the literal ids and the look-ups in names depend on it.
        QCOMPARE(address.insertAthlete(a), i);
        athleteIds << i;
        names << a.displayName();
    }
}

// Each value is 33 (selectable and enabled) plus 2 if editable, 4 if the mode allows dragging and
// 8 if it allows dropping. Drop only with an editable column gives 33 + 2 + 8 = 43.
void TestSelectionTables::cellItemFlags_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("flags");
    QTest::newRow("no drag, fixed") << int(QAbstractItemView::NoDragDrop) << false << 33;
    QTest::newRow("no drag, editable") << int(QAbstractItemView::NoDragDrop) << true << 35;
    QTest::newRow("drag only") << int(QAbstractItemView::DragOnly) << false << 37;
    QTest::newRow("drop only") << int(QAbstractItemView::DropOnly) << true << 43;
    QTest::newRow("drag and drop") << int(QAbstractItemView::DragDrop) << false << 45;
    QTest::newRow("internal move") << int(QAbstractItemView::InternalMove) << true << 47;
}

void TestSelectionTables::cellItemFlags()
{
    QFETCH(int, mode);
    QFETCH(bool, editable);
    QFETCH(int, flags);
    BaseTable table(2, 2, false);
    // Set before a cell is requested, so that the new item's flags can follow the mode.
    table.setDragDropMode(QAbstractItemView::DragDropMode(mode));
    if (editable)
        table.setColumnEditable(1, true);
    QTableWidgetItem *cell = table.cellItem(0, 1);
    QVERIFY(cell);
    // Masks out the editable bit first, so a failure here points to the drag and drop bits and one
    // in the next line to editability.
    QCOMPARE(int(cell->flags()) & ~int(Qt::ItemIsEditable), flags & ~int(Qt::ItemIsEditable));
    QCOMPARE(int(cell->flags()), flags);
    QCOMPARE(table.cellItem(0, 1), cell); // an existing item is returned unchanged
}

void TestSelectionTables::cellItemGrowsAndRefuses()
{
    BaseTable table(2, 3, true);
    const int height = table.fontMetrics().height() + 4;
    QCOMPARE(table.fontRowHeight(), height);
    QCOMPARE(table.rowHeight(1), height);
    // A negative index or a column beyond the last gives a null pointer. Unlike a row that is too
    // large, it must not grow the table.
    QVERIFY(!table.cellItem(-1, 0));
    QVERIFY(!table.cellItem(0, -1));
    QVERIFY(!table.cellItem(0, 3));
    // The setters have to accept such positions and do nothing, which the unchanged row count
    // confirms.
    table.setCellText(0, 3, "x", Qt::AlignLeft);
    table.setCellIcon(-1, 0, QIcon());
    QCOMPARE(table.rowCount(), 2);

    // A row beyond the table grows it; the new rows get the font height.
    table.setCellText(4, 2, "fünf", Qt::AlignRight | Qt::AlignVCenter);
    // Writing to row 4 of a table with two rows adds rows 2, 3 and 4.
    QCOMPARE(table.rowCount(), 5);
    for (int row = 0; row < 5; ++row)
        QCOMPARE(table.rowHeight(row), height);
    QCOMPARE(table.item(4, 2)->text(), QString("fünf"));
    QCOMPARE(table.item(4, 2)->data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));

    QPixmap red(4, 4);
    red.fill(Qt::red);
    table.setCellIcon(1, 1, QIcon(red));
    QVERIFY(!table.item(1, 1)->icon().isNull());

    table.setFontRowHeight(false);
    // -1 stands for no fixed height once the option is off.
    QCOMPARE(table.fontRowHeight(), -1);
    QCOMPARE(table.rowHeight(0), height); // existing rows keep their height
}

void TestSelectionTables::columnEditable()
{
    BaseTable table(3, 2, false);
    table.setColumnEditable(1, true);
    // The repeated call must not enter the column twice, as the list below holds a single 1.
    table.setColumnEditable(1, true);
    table.setColumnEditable(5, true); // beyond the columns: nothing
    QCOMPARE(table.getEditableColumns(), QList<int>({1}));
    // The table starts without items and item() would return null for a missing one, so
    // setColumnEditable() has to have created them.
    for (int row = 0; row < 3; ++row)
        QVERIFY(table.item(row, 1)->flags() & Qt::ItemIsEditable);
    table.setColumnEditable(1, false);
    QVERIFY(table.getEditableColumns().isEmpty());
    for (int row = 0; row < 3; ++row)
        QVERIFY(!(table.item(row, 1)->flags() & Qt::ItemIsEditable));
}

void TestSelectionTables::sizeHintCapped()
{
    IdTable small(2, 2);
    const QSize hint = small.sizeHint();
    // The hint is the header plus the rows or columns plus 2 pixels, as long as it stays below the
    // cap.
    const int height = small.horizontalHeader()->height() + small.rowHeight(0) + small.rowHeight(1) + 2;
    const int width = small.verticalHeader()->width() + small.columnWidth(0) + small.columnWidth(1) + 2;
    QCOMPARE(hint, QSize(width, height));

    IdTable large(200, 30);
    QCOMPARE(large.sizeHint(), QSize(640, 480));
    // Checked again once visible, because showing the table can change the header sizes that go
    // into the hint.
    large.show();
    QVERIFY(QTest::qWaitForWindowExposed(&large));
    QVERIFY(large.sizeHint().width() <= 640);
    QVERIFY(large.sizeHint().height() <= 480);
    large.maxHeight = 0; // no cap
    QVERIFY(large.sizeHint().height() > 480);
}

void TestSelectionTables::newDelegateTable()
{
    IdTable table(6, 3);
    // A row without an id holds -1 in the base table, while the athlete tables use 0.
    QCOMPARE(idsOf(table), QList<int>({-1, -1, -1, -1, -1, -1}));
    QCOMPARE(table.getActiveRows(), 6);
    QCOMPARE(table.getComboValues(), QList<QStringList>({{}, {}, {}}));
    // 2 is a double click and 16 any key press, so typing on a cell opens its editor.
    QCOMPARE(int(table.editTriggers()), 2 | 16);
    QVERIFY(qobject_cast<ComboBoxDelegate *>(table.itemDelegate()));
    QCOMPARE(table.rowId(6), -1);
    table.setRowId(6, 9); // outside the ids: nothing
    QCOMPARE(idsOf(table).size(), 6);
}

void TestSelectionTables::activeRows()
{
    IdTable table(6, 2);
    // Column 1 gets a value list and column 0 does not, which is why their colours and flags
    // differ below.
    table.setValues(1, {"a", "b"});
    table.setRowIds({1, 2, 3, 4, 5, 6});
    QSignalSpy changed(&table, &ComboBoxDelegateTable::valuesChanged);
    // setRowIds() has drawn rows already; they must not count as part of the next step.
    table.drawn.clear();

    table.setActiveRows(4);
    // Going from six active rows to four redraws just the two that changed state, and since no id
    // changed, valuesChanged stays silent.
    QCOMPARE(table.drawn, QList<int>({4, 5}));
    QCOMPARE(changed.size(), 0);
    for (int row = 0; row < 6; ++row) {
        const bool inactive = row >= 4;
        QCOMPARE(background(table, row, 1), inactive ? QString("#d3d3d3") : QString());
        QCOMPARE(foreground(table, row, 1), inactive ? QString("#ff0000") : QString());
        // An inactive cell loses editing (2) and dropping (8) but can still be selected and
        // dragged: 47 - 10 = 37.
        QCOMPARE(flagsOf(table, row, 1), inactive ? 37 : 47);
        QCOMPARE(background(table, row, 0), inactive ? QString("#d3d3d3") : QString("#f0f0f0"));
        // A column without values is merely enabled, whether its row is active or not.
        QCOMPARE(flagsOf(table, row, 0), 32);
    }
    QCOMPARE(table.item(4, 1)->data(Qt::BackgroundRole).value<QBrush>().color(), QColor("lightgray"));

    table.drawn.clear();
    // A count above the six rows or below zero is ignored: nothing is drawn and the limit stays at
    // 4.
    table.setActiveRows(7);
    table.setActiveRows(-1);
    QVERIFY(table.drawn.isEmpty());
    QCOMPARE(table.getActiveRows(), 4);
    QCOMPARE(background(table, 4, 1), QString("#d3d3d3"));

    table.setActiveRows(6); // rows 4 and 5 become active again
    QCOMPARE(table.drawn, QList<int>({4, 5}));
    QCOMPARE(flagsOf(table, 5, 1), 47);
    QCOMPARE(background(table, 5, 1), QString());
}

void TestSelectionTables::athleteTableFilled()
{
    AthleteSelectionTable table(&address, 6);
    QCOMPARE(table.columnCount(), 3);
    QCOMPARE(table.horizontalHeaderItem(0)->text(), QString("UCI-ID"));
    QCOMPARE(table.horizontalHeaderItem(1)->text(), QString("Sportler"));
    QCOMPARE(table.horizontalHeaderItem(2)->text(), QString("Jahrgang"));
    // The empty entry in front means no athlete, so combo index 5 belongs to names.at(4).
    QCOMPARE(table.getComboValues().at(1), QStringList(QString()) + names);
    QVERIFY(table.getComboValues().at(0).isEmpty());
    QVERIFY(table.getComboValues().at(2).isEmpty());
    const QFontMetrics metrics(table.font());
    // The width is that of an eleven-digit sample plus "---" as margin, in the table's own font.
    QCOMPARE(table.horizontalHeader()->sectionSize(0),
             metrics.horizontalAdvance("88888888888") + metrics.horizontalAdvance("---"));
    QCOMPARE(table.horizontalHeader()->sectionSize(2),
             metrics.horizontalAdvance("00.00.2000") + metrics.horizontalAdvance("---"));
    QCOMPARE(table.horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);

    table.setRowIds({3});
    // A list shorter than the table clears the remaining rows to 0.
    QCOMPARE(idsOf(table), QList<int>({3, 0, 0, 0, 0, 0}));
    QCOMPARE(table.item(0, 0)->text(), QString("10000000003"));
    QCOMPARE(table.item(0, 1)->text(), names.at(2));
    QCOMPARE(table.item(0, 2)->text(), QString("1993"));
    // 132 is centred both ways (4 + 128); 129 in the next line is left and vertically centred (1 +
    // 128).
    QCOMPARE(table.item(0, 0)->data(Qt::TextAlignmentRole).toInt(), 132);
    QCOMPARE(table.item(0, 1)->data(Qt::TextAlignmentRole).toInt(), 129);
    for (int row = 0; row < 6; ++row) {
        for (int column : {0, 2}) {
            QCOMPARE(background(table, row, column), QString("#f0f0f0"));
            QVERIFY(!(table.item(row, column)->flags() & Qt::ItemIsEditable));
        }
        QCOMPARE(flagsOf(table, row, 1), 47);
    }
    QCOMPARE(table.item(1, 1)->text(), QString());

    // A new athlete reaches the list through the database's signal.
    Athlete late;
    late.setVorname("Spät");
    late.setNachname("Kommer");
    late.verein = 1;
    late.attributes = Athlete::Sportler;
    QVERIFY(address.insertAthlete(late) > 0);
    // Sixteen names, the empty entry and the new athlete make 18.
    QCOMPARE(table.getComboValues().at(1).size(), names.size() + 2);
    QCOMPARE(table.getComboValues().at(1).last(), late.displayName());
    // Other tests compare the list with names, so the extra athlete has to go again.
    QVERIFY(Athlete::remove(&address, late.id));
}

void TestSelectionTables::deleteAndInsert_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("after");
    // Deleting takes out 9, moves 11 up and fills the end with 0; the number of rows does not
    // change.
    QTest::newRow("delete row 2") << int(Qt::Key_Delete) << 2 << QList<int>{5, 7, 9, 11, 0, 0}
                                  << QList<int>{5, 7, 11, 0, 0, 0};
    // Inserting puts a 0 at the current row and pushes the rest down, so the last id, 15, falls
    // off the end.
    QTest::newRow("insert row 1") << int(Qt::Key_Insert) << 1 << QList<int>{5, 7, 9, 11, 13, 15}
                                  << QList<int>{5, 0, 7, 9, 11, 13};
    QTest::newRow("delete last row") << int(Qt::Key_Delete) << 5 << QList<int>{5, 7, 9, 11, 13, 15}
                                     << QList<int>{5, 7, 9, 11, 13, 0};
    QTest::newRow("insert row 0") << int(Qt::Key_Insert) << 0 << QList<int>{5, 7, 9, 11, 13, 15}
                                  << QList<int>{0, 5, 7, 9, 11, 13};
    QTest::newRow("no current row") << int(Qt::Key_Delete) << -1 << QList<int>{5, 7, 9, 11, 13, 15}
                                    << QList<int>{5, 7, 9, 11, 13, 15};
}

void TestSelectionTables::deleteAndInsert()
{
    QFETCH(int, key);
    QFETCH(int, row);
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, after);
    AthleteSelectionTable table(&address, 6);
    table.setRowIds(before);
    QCOMPARE(idsOf(table), before);
    // Row -1 is no valid cell and leaves the table without a current one; the key must then change
    // nothing and emit nothing.
    table.setCurrentCell(row, 1);
    // Created after setRowIds(), whose own signal would otherwise be counted.
    QSignalSpy changed(&table, &ComboBoxDelegateTable::valuesChanged);
    QTest::keyClick(&table, Qt::Key(key));
    QCOMPARE(idsOf(table), after);
    QCOMPARE(changed.size(), row < 0 ? 0 : 1);
    // The rows show the athletes of their new ids.
    for (int r = 0; r < 6; ++r)
        QCOMPARE(table.item(r, 1)->text(), after.at(r) > 0 ? names.at(after.at(r) - 1) : QString());
}

void TestSelectionTables::shortIdList()
{
    IdTable table(4, 1);
    QSignalSpy changed(&table, &ComboBoxDelegateTable::valuesChanged);
    table.setRowIds({8, 9});
    QCOMPARE(idsOf(table), QList<int>({8, 9, -1, -1}));
    // One signal for the whole list, not one for each row.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(table.item(3, 0)->text(), QString("-1"));

    AthleteSelectionTable athletes(&address, 4);
    athletes.setRowIds({2, 99}); // 99 is no athlete
    // An id unknown to the database is stored as 0, like an empty row.
    QCOMPARE(idsOf(athletes), QList<int>({2, 0, 0, 0}));
}

void TestSelectionTables::pickingFromCombo()
{
    AthleteSelectionTable table(&address, 6);
    table.setRowIds({5, 7});
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    const QModelIndex cell = table.model()->index(0, 1);
    table.setCurrentIndex(cell);
    table.edit(cell);
    // The editor is created as a descendant of the table, so it can be found by type once edit()
    // has opened it.
    auto *editor = table.findChild<Delegate *>();
    QVERIFY(editor);
    QVERIFY(editor->isEditable());
    QCOMPARE(editor->insertPolicy(), QComboBox::NoInsert);
    QCOMPARE(editor->count(), names.size() + 1);
    QCOMPARE(editor->currentText(), names.at(4)); // the row's athlete is current
    QVERIFY(editor->completer());
    QCOMPARE(editor->completer()->caseSensitivity(), Qt::CaseInsensitive);

    QSignalSpy changed(&table, &ComboBoxDelegateTable::valuesChanged);
    editor->setCurrentIndex(0);
    // Commits directly through the delegate, so the test does not depend on focus changes or key
    // events.
    table.itemDelegate()->setModelData(editor, table.model(), cell);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(table.rowId(0), 0);
    QCOMPARE(table.item(0, 1)->text(), QString());
    QCOMPARE(table.rowId(1), 7);

    // A typed name that is a value picks that athlete; one that is none
    // keeps the combo's index.
    editor->lineEdit()->setText(names.at(8));
    table.itemDelegate()->setModelData(editor, table.model(), cell);
    // The typed name wins over the combo's index, which still stood at 0: names.at(8) belongs to
    // id 9.
    QCOMPARE(table.rowId(0), 9);
    editor->setCurrentIndex(3);
    editor->lineEdit()->setText("Niemand");
    table.itemDelegate()->setModelData(editor, table.model(), cell);
    // The unknown name matches no entry, so index 3 decides, and that is athlete 3.
    QCOMPARE(table.rowId(0), 3);
    // One signal for each of the three commits.
    QCOMPARE(changed.size(), 3);

    // No editor for a column without values.
    QVERIFY(!table.itemDelegate()->createEditor(&table, QStyleOptionViewItem(), table.model()->index(0, 0)));
}

void TestSelectionTables::typingOpensCombo()
{
    AthleteSelectionTable table(&address, 6);
    table.setRowIds({5});
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // A letter on a cell that cannot be edited keeps its text.
    table.setCurrentCell(0, 0);
    QTest::keyClick(&table, Qt::Key_Q, Qt::NoModifier);
    QCOMPARE(table.item(0, 0)->text(), QString("10000000005"));
    QVERIFY(!table.findChild<Delegate *>());

    table.setCurrentCell(1, 1);
    // The key that opens the editor must not be lost: it arrives as the first character of the
    // combo's text.
    QTest::keyClicks(&table, "n");
    auto *editor = table.findChild<Delegate *>();
    QVERIFY(editor);
    QCOMPARE(editor->lineEdit()->text(), QString("n"));
}

void TestSelectionTables::clubAndTeam()
{
    MeldeListeDB registrations;
    QVERIFY(registrations.open(dir.filePath("meldung.ldb"), false));
    Club club;
    club.setName("RV Drei");
    QVERIFY(registrations.insertVerein(club) > 0);
    QList<int> ids;
    QStringList teamNames;
    for (int i = 0; i < 5; ++i) {
        Athlete a;
        a.setVorname(QString("Team%1").arg(i));
        a.setNachname("Fahrer");
        a.verein = club.ID;
        a.attributes = Athlete::Sportler;
        ids << registrations.insertAthlete(a);
        teamNames << a.displayName();
    }
    ACTeamData team;
    team.Diszi = 4;
    // Added in an order other than that of creation, so the filtered list shows whether it follows
    // the team or the database.
    team.addAthletes({ids.at(3), ids.at(0), ids.at(1), ids.at(2)});
    team.addSubstitute(ids.at(4));
    team.setName("Vierer");
    QVERIFY(registrations.insertTeam(team) > 0);

    ACAthleteSelectionTable table(&registrations, 6);
    QCOMPARE(table.getComboValues().at(1), QStringList(QString()) + teamNames);
    table.setSingleTeam(team.ID);
    // Team members come in team order, followed by the substitute.
    QCOMPARE(table.getComboValues().at(1), QStringList({QString(), teamNames.at(3), teamNames.at(0),
                                                        teamNames.at(1), teamNames.at(2), teamNames.at(4)}));
    // 0 lifts the filter, which brings back the five athletes and the empty entry.
    table.setSingleTeam(0);
    QCOMPARE(table.getComboValues().at(1).size(), 6);

    AthleteSelectionTable byClub(&address, 6);
    byClub.setSingleClub(2);
    // Athletes 13 to 16 belong to the second club, and their names start at index 12.
    QCOMPARE(byClub.getComboValues().at(1), QStringList(QString()) + names.mid(12));
    byClub.setSingleClub(0);
    QCOMPARE(byClub.getComboValues().at(1).size(), names.size() + 1);
}

TAVIX_TEST_MAIN(TestSelectionTables)
#include "tst_selectiontables.moc"
