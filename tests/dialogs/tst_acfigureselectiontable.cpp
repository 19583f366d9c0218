/*
 * Puts an exercise table on a score sheet and works it with keys, context menu, choice lists and
 * drag and drop, then compares the sheet's 30 places and the table's cells with expected lists.
 * The two databases are opened once and shared, while sheet and table are built anew for each test
 * function and data row. A test usually fills the places through setCodes(), which also makes the
 * table read them again, then acts on the table and reads the result back through codes(). As
 * codes() asks the sheet and not the cells, a change that only reached the display would fail.
 */
#include "accompetitorsheet.h"
#include "acfigureselectiontable.h"
#include "meldelistedb.h"
#include "reglementdb.h"
#include "testenv.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The fixture directory is a string literal set by the build; the compiler joins it with the file
// name, so a macro that is not a literal would not compile here.
const QString ruleBookFile = QStringLiteral(TAVIX_FIXTURE_DIR "/sheet_rulebook.ldb");

// count codes of one kind numbered from first on: "1001a", "1002a", ...
QStringList run(int first, int count)
{
    QStringList codes;
    for (int i = 0; i < count; ++i)
        codes << QStringLiteral("%1a").arg(first + i);
    return codes;
}

// A list of 30 places: the codes, then empty places.
QStringList places(const QStringList &codes)
{
    // Cuts a longer list at 30 and fills a shorter one. The padding is a null QString, which
    // compares equal to the "" written in the expected lists, so places({"", "2101a"}) can be
    // compared directly with what the sheet returns.
    QStringList all = codes.mid(0, 30);
    while (all.size() < 30)
        all << QString();
    return all;
}

} // namespace

// The exercise table of a score sheet over a real rule book.
class TestACFigureSelectionTable : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase() once, but init() and cleanup() around each row of a data-driven
    // test, so no row sees the places, selection or cut row left by the one before.
    void initTestCase();
    void init();
    void cleanup();

    void layoutAndMenu();
    void listOperations_data();
    void listOperations();
    void swapOfferedForTwoCells_data();
    void swapOfferedForTwoCells();
    void choiceFromRuleBook();
    void activeRows_data();
    void activeRows();
    void dropFromOutside_data();
    void dropFromOutside();
    void dropInsideTable_data();
    void dropInsideTable();
    void dragCarriesCodeAndPicture();

private:
    // The defaults suit the codes starting with 1 that most tests use; a test with codes of
    // discipline 2 must pass its discipline, or the choices will not contain them.
    void setCodes(const QStringList &codes, int disci = 1, int ageClass = 5);
    QStringList codes() const;
    void dropAt(int row, const QString &text, bool *entered, bool *dropped);

    // Declared before db, so it is destroyed after it: the directory is removed only when the
    // database object that has its file there is gone.
    QTemporaryDir dir;
    MeldeListeDB db;
    ReglementDB ruleBook;
    // Both are null outside a running test. setCodes() relies on this to tell whether there is a
    // table to refresh.
    ACCompetitorSheet *sheet = nullptr;
    ACFigureSelectionTable *table = nullptr;
};

void TestACFigureSelectionTable::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(db.open(dir.filePath(QStringLiteral("melde.ldb")), false));
    QVERIFY(ruleBook.open(ruleBookFile, true));
}

void TestACFigureSelectionTable::init()
{
    sheet = new ACCompetitorSheet(&db, &ruleBook, Competition());
    // The table is still null here, so this only gives the sheet an empty competitor of discipline
    // 1 for the table to start from.
    setCodes({});
    table = new ACFigureSelectionTable(sheet);
    table->resize(600, 900);
    table->show();
    // Key clicks and the cell positions used by dropAt() need a window that is really on screen
    // and laid out.
    QVERIFY(QTest::qWaitForWindowExposed(table));
}

void TestACFigureSelectionTable::cleanup()
{
    // The table was built on the sheet, so it goes first. The pointer must be cleared as well: the
    // next init() calls setCodes() before it makes a new table, and a stale pointer would be used
    // there.
    delete table;
    table = nullptr;
    delete sheet;
    sheet = nullptr;
}

void TestACFigureSelectionTable::setCodes(const QStringList &list, int disci, int ageClass)
{
    // Starts from a fresh record rather than the sheet's present one, so places beyond the given
    // list do not keep codes of an earlier call.
    ACCompetitorData r;
    r.setDisci(disci, true);
    r.setAgeClass(ageClass);
    // There is no upper bound here; callers pass at most 30 codes, the number of places.
    for (int i = 0; i < list.size(); ++i)
        r.setFigure(i, list.at(i));
    sheet->setCompetitor(r);
    // Changing the sheet's competitor directly goes past the table, so it has to read the places
    // again and redraw its rows.
    if (table) {
        table->readFromDB();
        table->updateAll();
    }
}

QStringList TestACFigureSelectionTable::codes() const
{
    QStringList list;
    for (int i = 0; i < 30; ++i)
        list << sheet->competitor.getFigure(i);
    return list;
}

void TestACFigureSelectionTable::layoutAndMenu()
{
    QCOMPARE(table->rowCount(), 30);
    QCOMPARE(table->columnCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("ÜbungsNr."));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Übungstext"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Punkte"));
    QCOMPARE(table->dragDropMode(), QAbstractItemView::DragDrop);
    QVERIFY(table->acceptDrops());

    // Each entry is written as its action number and text, so the comparison fixes the order, the
    // labels and the numbers that the "menu N" steps below depend on.
    QStringList entries;
    for (QAction *action : table->contextMenu()->actions())
        entries << (action->isSeparator() ? QStringLiteral("-")
                                          : QStringLiteral("%1 %2").arg(action->data().toInt()).arg(action->text()));
    QCOMPARE(entries, (QStringList{"1 löschen und aufrücken", "2 markierte Übungen löschen und aufrücken",
                                   "3 Übunge(n) nach unten verschieben", "4 Übungen tauschen", "-", "5 Cu&t",
                                   "6 &Paste"}));
}

// What each list operation does to the 30 places. Operations: "insert" and
// "delete" (the keys), "menu N" (the context-menu entry N), "cut R" (entry 5
// at row R), "select R,S" (cells of rows R and S selected, column 0; "R+" for
// both cells of row R).
void TestACFigureSelectionTable::listOperations_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<int>("current"); // -1: no current row
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("after");
    // The row remembered for a later paste once the steps are done; -1 means none.
    QTest::addColumn<int>("cutAfter");

    const QStringList full = run(1001, 30);
    const QStringList three = places({"1001a", "1002a", "1003a"});

    QTest::newRow("insert key at place 29 only empties it")
        << full << 29 << QStringList{"insert"} << QStringList(full.mid(0, 29) << QString()) << -1;
    QTest::newRow("move-down entry at place 29 only empties it")
        << full << 29 << QStringList{"menu 3"} << QStringList(full.mid(0, 29) << QString()) << -1;
    // Places 0 to 4 stay, place 5 becomes empty and the 24 codes from places 5 to 28 move to 6 to
    // 29. The code 1030a from place 29 has nowhere to go: 5 + 1 + 24 = 30.
    QTest::newRow("insert on a full list loses place 29")
        << full << 5 << QStringList{"insert"} << QStringList(full.mid(0, 5) << QString() << full.mid(5, 24)) << -1;
    // With no current row the empty place is put at the top, whereas the delete key without a
    // current row does nothing.
    QTest::newRow("insert without current row moves all down")
        << three << -1 << QStringList{"insert"} << places({"", "1001a", "1002a", "1003a"}) << -1;
    QTest::newRow("delete at place 29 empties it")
        << full << 29 << QStringList{"delete"} << QStringList(full.mid(0, 29) << QString()) << -1;
    QTest::newRow("delete at an empty place shifts the places below up")
        << places({"1001a", "", "1003a", "1004a"}) << 1 << QStringList{"menu 1"}
        << places({"1001a", "1003a", "1004a"}) << -1;
    QTest::newRow("delete without current row changes nothing") << three << -1 << QStringList{"delete"} << three
                                                                 << -1;
    // Rows 1 and 3 hold 1002a and 1004a. Once row 1 is closed up, 1004a sits in row 2, and
    // deleting by the old number 3 would hit 1005a and leave 1001a, 1003a, 1004a. The expected
    // list rules that out.
    QTest::newRow("delete selected rows, lower first")
        << places({"1001a", "1002a", "1003a", "1004a", "1005a"}) << 1 << QStringList{"select 1,3", "menu 2"}
        << places({"1001a", "1003a", "1005a"}) << -1;
    QTest::newRow("swap two rows") << three << 0 << QStringList{"select 0,2", "menu 4"}
                                   << places({"1003a", "1002a", "1001a"}) << -1;
    QTest::newRow("swap of two cells of one row changes nothing")
        << three << 1 << QStringList{"select 1+", "menu 4"} << three << -1;
    // The code is taken out of row 0 and the two below it close up before it lands in row 2, so
    // nothing is overwritten. The paste also forgets the cut row.
    QTest::newRow("cut and paste moves the exercise")
        << three << 0 << QStringList{"cut 0", "current 2", "menu 6"} << places({"1002a", "1003a", "1001a"}) << -1;
    // Cutting alone leaves the places as they are; the code is only moved by the paste.
    QTest::newRow("cut is remembered until paste") << three << 1 << QStringList{"cut 1"} << three << 1;
    QTest::newRow("paste without cut changes nothing") << three << 1 << QStringList{"menu 6"} << three << -1;
    QTest::newRow("paste onto the cut row changes nothing and clears it")
        << three << 1 << QStringList{"cut 1", "menu 6"} << three << -1;
}

void TestACFigureSelectionTable::listOperations()
{
    QFETCH(QStringList, before);
    QFETCH(int, current);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, after);
    QFETCH(int, cutAfter);

    setCodes(before);
    // Checks the starting point too, so that a failure in setCodes() is not taken for one of the
    // operation.
    QCOMPARE(codes(), places(before));
    table->setFocus();
    // A null current item is how QTableWidget is brought to currentRow() == -1.
    if (current >= 0)
        table->setCurrentCell(current, 0);
    else
        table->setCurrentItem(nullptr);
    QCOMPARE(table->currentRow(), current);

    // Created after the places are set, so signals from the preparation are not counted.
    QSignalSpy changed(table, &ComboBoxDelegateTable::valuesChanged);
    for (const QString &step : qAsConst(steps)) {
        // Splits at the first space: "select 1,3" gives the word "select" and the argument "1,3",
        // while "insert" gives an empty argument.
        const QString word = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        if (word == QLatin1String("insert")) {
            QTest::keyClick(table, Qt::Key_Insert);
        } else if (word == QLatin1String("delete")) {
            QTest::keyClick(table, Qt::Key_Delete);
        } else if (word == QLatin1String("current")) {
            table->setCurrentCell(arg.toInt(), 0);
        } else if (word == QLatin1String("cut")) {
            table->setCurrentCell(arg.toInt(), 0);
            table->menuAction(ACFigureSelectionTable::CutEntry)->trigger();
        } else if (word == QLatin1String("select")) {
            // Making a cell current also selects it. Without clearing, that cell would count as a
            // further one and "select 0,2" might not mean exactly two cells. The current cell
            // itself stays.
            table->clearSelection();
            if (arg.endsWith(QLatin1Char('+'))) {
                const int row = arg.chopped(1).toInt();
                table->item(row, 0)->setSelected(true);
                table->item(row, 1)->setSelected(true);
            } else {
                for (const QString &row : arg.split(QLatin1Char(',')))
                    table->item(row.toInt(), 0)->setSelected(true);
            }
        } else if (word == QLatin1String("menu")) {
            // Preparing the menu sets which entries are enabled for the present selection, and a
            // disabled QAction ignores trigger(). Leaving this out would run the entry with an
            // outdated state.
            table->prepareMenu(QPoint(-1, -1));
            table->menuAction(arg.toInt())->trigger();
        }
    }
    QCOMPARE(codes(), after);
    QCOMPARE(table->cutRow(), cutAfter);
    // The signal is demanded only where the places changed; a signal without a change is not
    // checked here.
    if (after != places(before))
        QVERIFY(!changed.isEmpty());
    // The rows show the sheet's codes.
    for (int row = 0; row < 30; ++row) {
        // A code absent from the choices leaves its cell empty although the sheet keeps it. The
        // numbered codes from run() therefore need not exist in the rule book.
        const QString shown = table->codeChoices().contains(after.at(row)) ? after.at(row) : QString();
        QCOMPARE(table->item(row, 0)->text(), shown);
    }
}

void TestACFigureSelectionTable::swapOfferedForTwoCells_data()
{
    QTest::addColumn<QList<QPoint>>("cells"); // (row, column)
    QTest::addColumn<bool>("offered");
    QTest::newRow("none") << QList<QPoint>{} << false;
    QTest::newRow("one") << QList<QPoint>{{0, 0}} << false;
    QTest::newRow("two rows") << QList<QPoint>{{0, 0}, {2, 0}} << true;
    // The entry counts cells, not rows, so it is offered here too, and triggering it then changes
    // nothing, as the list operations show.
    QTest::newRow("two cells of one row") << QList<QPoint>{{1, 0}, {1, 1}} << true;
    QTest::newRow("three") << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}} << false;
}

void TestACFigureSelectionTable::swapOfferedForTwoCells()
{
    QFETCH(QList<QPoint>, cells);
    QFETCH(bool, offered);
    setCodes({"1001a", "1002a", "1003a"});
    table->setCurrentCell(0, 0);
    // The current cell was selected along with becoming current; cleared, the "none" row really
    // starts with no selected cell.
    table->clearSelection();
    for (const QPoint &cell : cells)
        table->item(cell.x(), cell.y())->setSelected(true);
    table->prepareMenu(QPoint(-1, -1));
    QCOMPARE(table->menuAction(ACFigureSelectionTable::SwapEntry)->isEnabled(), offered);
}

void TestACFigureSelectionTable::choiceFromRuleBook()
{
    setCodes({"1001a"});
    // Codes and texts are parallel lists with one shared index, and entry 0 is the empty choice.
    // value(0) would also return an empty string for an empty list, which the search below
    // excludes.
    QCOMPARE(table->codeChoices().value(0), QString());
    QCOMPARE(table->textChoices().value(0), QString());
    const int index = table->codeChoices().indexOf(QStringLiteral("1104n"));
    // Rejects both -1 for a code not found and 0 for the empty entry.
    QVERIFY(index > 0);
    QCOMPARE(table->textChoices().at(index), QStringLiteral("Steiger vorwärts frei"));
    // The sheet is of discipline 1, so a code of another discipline must not be on offer.
    QVERIFY(!table->codeChoices().contains(QStringLiteral("2101a")));

    QSignalSpy changed(table, &ComboBoxDelegateTable::valuesChanged);
    // A single choice by index has to fill code, text and points of row 1 together and write the
    // code to the sheet.
    table->selected(1, 1, index);
    QCOMPARE(codes().mid(0, 2), (QStringList{"1001a", "1104n"}));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("1104n"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("Steiger vorwärts frei"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("4,90 "));
    QVERIFY(!changed.isEmpty());
    table->selected(0, 0, 0); // the empty entry empties the place
    QCOMPARE(codes().mid(0, 2), (QStringList{"", "1104n"}));
}

void TestACFigureSelectionTable::activeRows_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<int>("active");

    // Of the codes 1001a to 1027a the first 25 are active; rows 25 and 26 hold a code but are
    // inactive, which tests that such codes are kept.
    QTest::newRow("discipline 1: the rule book's maximum") << 1 << run(1001, 27) << 25;
    // 10 exercises on two wheels, 2 empty places, 8 on one wheel: 18 + 2.
    QTest::newRow("discipline 2: grows by the wheel-change gap")
        << 2 << (run(2101, 10) << QString() << QString() << run(2261, 8)) << 20;
}

void TestACFigureSelectionTable::activeRows()
{
    QFETCH(int, disci);
    QFETCH(QStringList, list);
    QFETCH(int, active);
    setCodes(list, disci, 5);
    QCOMPARE(table->getActiveRows(), active);
    const QColor grey(QStringLiteral("lightgray"));
    for (int row = 0; row < 30; ++row) {
        QTableWidgetItem *code = table->item(row, 0);
        const bool inactive = row >= active;
        // Comparing the two conditions checks both directions: inactive rows must be grey, and
        // active rows must not be.
        QCOMPARE(code->background().color() == grey, inactive);
        QCOMPARE(code->foreground().color() == QColor(Qt::red), inactive);
        QCOMPARE(bool(code->flags() & Qt::ItemIsEditable), !inactive);
        QCOMPARE(bool(table->item(row, 1)->flags() & Qt::ItemIsEditable), !inactive);
        if (!inactive) {
            const QTableWidgetItem *points = table->item(row, 2);
            QCOMPARE(points->background().color(), QColor(QStringLiteral("#f0f0f0")));
            QVERIFY(!(points->flags() & Qt::ItemIsSelectable));
            QVERIFY(!(points->flags() & Qt::ItemIsEditable));
        }
    }
    // Inactive rows keep their codes.
    QCOMPARE(codes(), places(list));
}

// Sends a drag-enter and a drop straight to the viewport, where an item view receives them. No
// QDrag is running, so the events have no source widget and stand for a drag from outside the
// table.
void TestACFigureSelectionTable::dropAt(int row, const QString &text, bool *entered, bool *dropped)
{
    // The events only refer to the data and do not own it, so it must outlive both and is deleted
    // at the end.
    auto *data = new QMimeData;
    data->setText(text);
    // A point just inside the top left corner of the row's first cell, in viewport coordinates, as
    // the events need them.
    const QPoint pos(table->columnViewportPosition(0) + 5, table->rowViewportPosition(row) + 3);
    QDragEnterEvent enter(pos, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &enter);
    *entered = enter.isAccepted();
    // Sent even if the enter event was refused, which a real drag would not do. The table thus has
    // to refuse an unsuitable drop by itself.
    QDropEvent drop(pos, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table->viewport(), &drop);
    *dropped = drop.isAccepted();
    delete data;
}

void TestACFigureSelectionTable::dropFromOutside_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("after");

    const QStringList three = places({"1001a", "1002a", "1003a"});
    QTest::newRow("code replaces the target place") << three << "1104n" << true
                                                    << places({"1001a", "1104n", "1003a"});
    QTest::newRow("code of another discipline refused") << three << "2101a" << false << three;
    QTest::newRow("no code refused on a list with discipline") << three << "Reitsitz" << false << three;
    QTest::newRow("empty list takes a code of any discipline") << places({}) << "2101a" << true
                                                                << places({"", "2101a"});
    // The text is no code, yet the drop is accepted and reported as a change, although the places
    // look the same before and after.
    QTest::newRow("empty list takes any text, which empties the place")
        << places({}) << "kein Code" << true << places({});
}

void TestACFigureSelectionTable::dropFromOutside()
{
    QFETCH(QStringList, before);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QStringList, after);
    // An empty first place stands for an empty list here and gets discipline 0, which leaves the
    // table open to codes of other disciplines; the other rows use discipline 1.
    setCodes(before, before.first().isEmpty() ? 0 : 1);
    table->setCurrentCell(1, 0);
    QSignalSpy changed(table, &ComboBoxDelegateTable::valuesChanged);
    bool entered = false;
    bool dropped = false;
    dropAt(1, text, &entered, &dropped);
    QCOMPARE(entered, accepted);
    QCOMPARE(dropped, accepted);
    QCOMPARE(codes(), after);
    // The signal must come exactly when the drop was accepted, even where the resulting places
    // equal the old ones.
    QCOMPARE(changed.isEmpty(), !accepted);
}

void TestACFigureSelectionTable::dropInsideTable_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("onto itself") << 1 << 1 << false << places({"1001a", "1002a", "1003a", "1004a"});
    QTest::newRow("down: the rows between move up")
        << 0 << 2 << true << places({"1002a", "1003a", "1001a", "1004a"});
    // 1004a goes from row 3 to row 1, and 1002a and 1003a move on to rows 2 and 3.
    QTest::newRow("up: the rows between move down")
        << 3 << 1 << true << places({"1001a", "1004a", "1002a", "1003a"});
}

void TestACFigureSelectionTable::dropInsideTable()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, accepted);
    QFETCH(QStringList, after);
    setCodes({"1001a", "1002a", "1003a", "1004a"});
    // The source row is given to the table only by making it current; the drag data carries just
    // the code.
    table->setCurrentCell(from, 0);
    // No QDrag takes this data over, so the test has to free it.
    QScopedPointer<QMimeData> data(table->createDragData());
    QVERIFY(data);
    // Calls the drop handling directly, with the flag that sets a move within the table apart from
    // outside text: the code moves instead of replacing the target.
    QCOMPARE(table->dropText(to, data->text(), true), accepted);
    QCOMPARE(codes(), after);
}

void TestACFigureSelectionTable::dragCarriesCodeAndPicture()
{
    setCodes({"1001a", "1104n"});
    table->setCurrentItem(nullptr);
    // Without a current cell there is nothing to drag, so both the data and the picture must be
    // null.
    QVERIFY(!table->createDragData());
    QVERIFY(table->createDragPicture().isNull());

    // The text column is current on purpose: the data must still carry the code from column 0,
    // while the picture has the size of the current cell.
    table->setCurrentCell(1, 1);
    QScopedPointer<QMimeData> data(table->createDragData());
    QVERIFY(data);
    QCOMPARE(data->formats(), QStringList{"text/plain"});
    QCOMPARE(data->text(), QStringLiteral("1104n"));
    const QPixmap picture = table->createDragPicture();
    QCOMPARE(picture.size(), QSize(table->columnWidth(1), table->rowHeight(1)));
    QCOMPARE(picture.toImage().pixelColor(0, 0), QColor(QStringLiteral("lightgray")));
    // The drag itself leaves the source row alone.
    QCOMPARE(codes().mid(0, 2), (QStringList{"1001a", "1104n"}));
}

TAVIX_TEST_MAIN(TestACFigureSelectionTable)
#include "tst_acfigureselectiontable.moc"
