/*
 * Checks the table that shows a competitor's exercises and the marks given for them, for one jury
 * or three. The tests fill it with judgement data, exercises or plain cell texts and read back
 * items, colours and sizes. Two things run through them: the column layout, three fixed columns
 * followed by six kinds of marks, and the colour kind of a cell, which decides whether a later
 * repaint may change its background. Tests that click or scroll first show the table and wait for
 * its window, since positions and scroll bars depend on the real layout.
 */
#include "acjudgementdata.h"
#include "conversions.h"
#include "modaldriver.h"
#include "starter_t.h"
#include "testenv.h"
#include "wertungsbogen.h"
#include "wertungtable.h"

#include <QColorDialog>
#include <QHeaderView>
#include <QScrollBar>
#include <QSignalSpy>

#include <cstring>

namespace {

// Reads the raw role rather than the item's brush, so that three cases stay apart: no item in the
// cell, an item without a background, and a real colour such as "#ffffff".
QString background(const WertungTable &table, int row, int column)
{
    const QTableWidgetItem *item = table.item(row, column);
    if (!item)
        return QStringLiteral("no item");
    const QVariant brush = item->data(Qt::BackgroundRole);
    return brush.isValid() ? brush.value<QBrush>().color().name() : QStringLiteral("none");
}

// Builds an exercise by hand, without a rule book. An empty text makes it invalid for the table,
// which figures() uses.
Uebung exercise(const char *code, const char *text, double value)
{
    Uebung u;
    u.code = Figure(QString::fromLatin1(code));
    u.text = QString::fromLatin1(text);
    u.value = value;
    return u;
}

} // namespace

class TestWertungTable : public QObject
{
    Q_OBJECT

private slots:
    void newTable_data();
    void newTable();
    void judgementCells();
    void severalJuries();
    void figures();
    void sheetExercises();
    void cellColours();
    void markBackground();
    void rowMarksByClick();
    void markColour();
    void colourDialog_data();
    void colourDialog();
    void columnWidths();
    void sizeHintAndScrolling();
};

void TestWertungTable::newTable_data()
{
    QTest::addColumn<bool>("several");
    QTest::addColumn<int>("columns");
    // Three fixed columns plus six kinds of marks: 3 + 6 * 1 = 9 for one jury, 3 + 6 * 3 = 21 for
    // three.
    QTest::newRow("one jury") << false << 9;
    QTest::newRow("several juries") << true << 21;
}

void TestWertungTable::newTable()
{
    QFETCH(bool, several);
    QFETCH(int, columns);
    WertungTable table(nullptr, several);
    // Rows 1 to 30 carry the exercises, so the row number equals the exercise number. Rows 0 and
    // 31 are unnumbered borders.
    QCOMPARE(table.rowCount(), 32);
    QCOMPARE(table.columnCount(), columns);
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << table.horizontalHeaderItem(c)->text();
    QStringList expected{QString::fromUtf8("Übungs\nNr."), QString::fromUtf8("Übungstext"), "Punkte"};
    // The columns of one kind stand side by side, one per jury: with three juries T takes columns
    // 3 to 5 and % columns 6 to 8.
    for (const char *kind : {"T", "%", "X", "~", "|", "O"})
        for (int i = 0; i < (several ? 3 : 1); ++i)
            expected << kind;
    QCOMPARE(headers, expected);
    QCOMPARE(table.verticalHeaderItem(0)->text(), QStringLiteral(" "));
    QCOMPARE(table.verticalHeaderItem(1)->text(), QStringLiteral("1"));
    QCOMPARE(table.verticalHeaderItem(30)->text(), QStringLiteral("30"));
    QCOMPARE(table.verticalHeaderItem(31)->text(), QStringLiteral(" "));
    for (int c = 0; c < 3; ++c) {
        QVERIFY(table.item(0, c));
        QVERIFY(table.item(0, c)->text().isEmpty());
        // The border cells are grey without having a colour kind.
        QVERIFY(!table.item(0, c)->data(WertungTable::ColourKindRole).isValid());
    }
    // A new table has no items in the mark columns or the exercise rows; they appear once
    // something is written, so item() may return null before that.
    QVERIFY(!table.item(0, 3));
    QVERIFY(!table.item(1, 0));
    QCOMPARE(background(table, 0, 0), QStringLiteral("#d3d3d3"));
    QCOMPARE(table.horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
    QCOMPARE(table.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QCOMPARE(table.selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(table.styleSheet().contains("background-color: #6c95c8; color: #ffffff;"));
}

void TestWertungTable::judgementCells()
{
    WertungTable table(nullptr, false);
    ACJudgementData j;
    j.Gericht = 1;
    j.marks[5].T = 2;
    j.marks[5].P = 50;
    j.marks[5].X = 1;
    j.marks[6].W = 3;
    table.displayJudgement(j);
    // The T mark is shown with its sign, the other kinds as plain numbers.
    QCOMPARE(table.item(5, 3)->text(), QStringLiteral("+2"));
    QCOMPARE(table.item(5, 4)->text(), QStringLiteral("50"));
    QCOMPARE(table.item(5, 5)->text(), QStringLiteral("1"));
    // A mark of 0 gives an item with empty text, not a "0".
    QCOMPARE(table.item(5, 6)->text(), QString());
    QCOMPARE(table.item(6, 6)->text(), QStringLiteral("3"));
    QCOMPARE(table.item(31, 8)->text(), QString());
    // One row only.
    j.marks[5].X = 4;
    j.marks[6].W = 1;
    table.displayJudgement(j, 6);
    // Row 5 keeps its old 1 although the data now says 4, because the call was limited to row 6.
    QCOMPARE(table.item(5, 5)->text(), QStringLiteral("1"));
    QCOMPARE(table.item(6, 6)->text(), QStringLiteral("1"));
    // From the record form.
    Wertung_t w = j.toWertung();
    table.updateWertung(&w);
    // The full update now brings the 4 that the single-row call left out.
    QCOMPARE(table.item(5, 5)->text(), QStringLiteral("4"));
    table.updateWertung(nullptr);
}

void TestWertungTable::severalJuries()
{
    WertungTable table(nullptr, true);
    ACJudgementData j;
    j.Gericht = 2;
    // Each mark is set to something other than 0, since a 0 would leave its cell empty and the
    // column would be missing below.
    for (ExerciseMarks &m : j.marks) {
        m.T = 1;
        m.P = 10;
        m.X = 1;
        m.W = 1;
        m.S = 1;
        m.O = 1;
    }
    table.displayJudgement(j);
    QList<int> filled;
    for (int c = 0; c < table.columnCount(); ++c)
        if (table.item(3, c) && !table.item(3, c)->text().isEmpty())
            filled << c;
    // Jury 2 fills the middle column of each group: 3 + 3 * kind + (2 - 1) gives 4, 7, 10 and so
    // on up to 19.
    QCOMPARE(filled, QList<int>({4, 7, 10, 13, 16, 19}));
    // Kinds count from 0 and juries from 1: kind 2 is X, so 3 + 2 * 3 + (3 - 1) = 11.
    QCOMPARE(table.markColumn(2, 3), 11);
}

void TestWertungTable::figures()
{
    WertungTable table(nullptr, false);
    // Entry i of the list belongs in row i + 1. The invalid entries in second and third place keep
    // their rows, so "1105a" still lands in row 4 and does not move up.
    table.displayFigures({exercise("1001a", "Reitsitz", 1.5), Uebung(), exercise("1104n", "", 2.0),
                          exercise("1105a", "Steiger", 6.3)});
    QCOMPARE(table.item(1, 0)->text(), QStringLiteral("1001a"));
    QCOMPARE(table.item(1, 1)->text(), QStringLiteral("Reitsitz"));
    QCOMPARE(table.item(1, 2)->text(), QString::fromUtf8(formatPoints(1.5)));
    QCOMPARE(table.item(1, 0)->textAlignment(), int(Qt::AlignCenter));
    // 0 means that no alignment was set; the code is centred, the text is left at the default.
    QCOMPARE(table.item(1, 1)->textAlignment(), 0);
    QCOMPARE(table.item(2, 0)->text(), QString());
    // No text: not valid, shown empty.
    QCOMPARE(table.item(3, 0)->text(), QString());
    QCOMPARE(table.item(4, 1)->text(), QStringLiteral("Steiger"));
    // Rows beyond the end of the list get empty items, which also clears what an earlier, longer
    // list had left there.
    QCOMPARE(table.item(31, 1)->text(), QString());
    QCOMPARE(table.item(0, 0)->text(), QString());
}

void TestWertungTable::sheetExercises()
{
    Starter_t row;
    // The record is a plain structure without initial values, so it is zeroed before the few
    // fields the test needs are set.
    std::memset(&row, 0, sizeof row);
    row.Diszi = 1;
    std::strcpy(row.code(0), "1001a");
    std::strcpy(row.code(2), "1104n");
    Wertungsbogen sheet(nullptr, &row, nullptr, nullptr);
    WertungTable table(nullptr, false);
    table.selectRow(5);
    table.setRowMark(3, true);
    // Without a rule book no exercise is valid: empty cells.
    table.setWb(&sheet, true);
    QCOMPARE(table.currentRow(), 5);
    QVERIFY(table.isRowMarked(3));
    QCOMPARE(table.item(1, 0)->text(), QString());
    // Without the argument it counts as a new sheet, so the selection returns to row 0 and the
    // marks are dropped.
    table.setWb(&sheet);
    QCOMPARE(table.currentRow(), 0);
    QVERIFY(!table.isRowMarked(3));
}

void TestWertungTable::cellColours()
{
    WertungTable table(nullptr, false);
    table.setCellText(4, 5, "1");
    QCOMPARE(background(table, 4, 5), QStringLiteral("#ffffff"));
    table.setCellColour(4, 5, 3);
    QCOMPARE(background(table, 4, 5), QStringLiteral("#ff4040"));
    // Painted past setCellColour() on purpose: if the next call did any work, the blue would turn
    // red again.
    table.item(4, 5)->setBackground(QColor("blue"));
    table.setCellColour(4, 5, 3); // the same kind again: nothing changes
    QCOMPARE(background(table, 4, 5), QStringLiteral("#0000ff"));
    table.setCellColour(4, 5, 2);
    QCOMPARE(background(table, 4, 5), QStringLiteral("#f7a012"));
    table.setCellColour(4, 5, 3);
    table.setCellColour(4, 5, 0); // a refresh keeps red
    QCOMPARE(background(table, 4, 5), QStringLiteral("#ff4040"));
    // Kind 1 asks for the normal colour explicitly and so does remove red, unlike kind 0 above.
    table.setCellColour(4, 5, 1);
    QCOMPARE(background(table, 4, 5), QStringLiteral("#ffffff"));
    table.setCellColour(4, 5, 7);
    QCOMPARE(background(table, 4, 5), QStringLiteral("#d3d3d3"));
    table.setCellColour(9, 5, 3); // no item, no colour
    QVERIFY(!table.item(9, 5));
    table.setCellText(5, 5, "1"); // odd rows of the one-jury table: white as well
    QCOMPARE(background(table, 5, 5), QStringLiteral("#ffffff"));
}

void TestWertungTable::markBackground()
{
    WertungTable table(nullptr, false);
    table.setAlternatigRowColor(true);
    // The cells have to exist first, since a cell without an item has no background to set or
    // read.
    for (int row = 1; row <= 4; ++row)
        for (int column = 0; column < 9; ++column)
            table.setCellText(row, column, QString());
    // Kinds 3 and 2 stand for colours that the mark background must leave alone while alternate
    // rows are on.
    table.setCellColour(2, 5, 3);
    table.setCellColour(3, 6, 2);
    table.setMarkBackground(QBrush(QColor("yellow")));
    QCOMPARE(background(table, 2, 4), QStringLiteral("#ffff00"));
    // With alternate rows on, the brush goes to even rows, and odd rows get the light grey.
    QCOMPARE(background(table, 1, 4), QStringLiteral("#eeeeee"));
    QCOMPARE(background(table, 2, 5), QStringLiteral("#ff4040"));
    QCOMPARE(background(table, 3, 6), QStringLiteral("#f7a012"));
    for (int column = 0; column < 3; ++column)
        QCOMPARE(background(table, 2, column), QStringLiteral("#d3d3d3"));
    // Without alternate rows odd rows turn yellow too.
    table.setAlternatigRowColor(false);
    table.setMarkBackground(QBrush(QColor("yellow")));
    QCOMPARE(background(table, 1, 4), QStringLiteral("#ffff00"));
    QCOMPARE(background(table, 2, 5), QStringLiteral("#ffff00")); // kind 1 again after the reset
    // A brush without pattern clears the background.
    table.setMarkBackground(QBrush());
    QCOMPARE(background(table, 2, 4), QStringLiteral("none"));
}

void TestWertungTable::rowMarksByClick()
{
    WertungTable table(nullptr, false);
    table.resize(table.sizeHint());
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    for (int column = 0; column < 9; ++column)
        table.setCellText(7, column, "x");
    table.selectRow(2);
    // A point 2 pixels inside the cell, in viewport coordinates, which is what the click on the
    // viewport expects.
    const QPoint inRow7(table.columnViewportPosition(4) + 2, table.rowViewportPosition(7) + 2);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, inRow7);
    QVERIFY(table.isRowMarked(7));
    for (int column = 0; column < 9; ++column)
        QCOMPARE(background(table, 7, column), QStringLiteral("#ccccff"));
    // A click marks the row but does not select it: the current row stays at 2.
    QCOMPARE(table.currentRow(), 2);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, Qt::NoModifier, inRow7);
    QVERIFY(!table.isRowMarked(7));
    // Taking the mark away restores each column's own colour, grey for the three fixed ones and
    // white for the marks.
    QCOMPARE(background(table, 7, 0), QStringLiteral("#d3d3d3"));
    QCOMPARE(background(table, 7, 4), QStringLiteral("#ffffff"));
    QCOMPARE(table.currentRow(), 2);
    // mark() works on the current row, which is still 2 after the two clicks.
    table.mark(true);
    QVERIFY(table.isRowMarked(2));
}

void TestWertungTable::markColour()
{
    WertungTable table(nullptr, true);
    for (int column = 0; column < 21; ++column)
        table.setCellText(3, column, "1");
    // The column is given as in the one-jury table and widened to the whole group: column 5 is
    // kind 2, so 3 + 2 * 3 = 9 is the first of three.
    table.setMarkColour(3, 5, 3); // X group: columns 9 to 11
    for (int column = 0; column < 21; ++column)
        QCOMPARE(background(table, 3, column) == QStringLiteral("#ff4040"), column >= 9 && column <= 11);
    // 2 and 9 lie just outside the mark columns 3 to 8 of the one-jury table, and row 32 lies just
    // past the last row, 31.
    table.setMarkColour(3, 2, 3);
    table.setMarkColour(3, 9, 3);
    table.setMarkColour(32, 5, 3);
    QCOMPARE(background(table, 3, 0), QStringLiteral("#d3d3d3"));
}

void TestWertungTable::colourDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::newRow("cancelled") << false;
    QTest::newRow("accepted") << true;
}

void TestWertungTable::colourDialog()
{
    QFETCH(bool, accept);
    WertungTable table(nullptr, false);
    const QColor before = table.selectionBackground();
    ModalDriver driver;
    QStringList tried;
    ModalDriver::Step step;
    step.action = [&](QWidget *w) {
        auto *dialog = qobject_cast<QColorDialog *>(w);
        QVERIFY(dialog);
        for (const char *colour : {"#123456", "#abcdef"}) {
            dialog->setCurrentColor(QColor(colour));
            // Read while the dialog is still open: the table has to follow each colour tried,
            // before anything is accepted.
            tried << table.selectionBackground().name();
        }
    };
    step.button = accept ? "accept" : "reject";
    // The step must be handed over before the dialog opens, because the call below returns only
    // after the dialog has closed.
    driver.step(step);
    table.selectSelectedLineBackground();
    QCOMPARE(tried, QStringList({"#123456", "#abcdef"}));
    // Cancelling brings back the colour from before the dialog, although the table had already
    // taken on both tried ones.
    QCOMPARE(table.selectionBackground(), accept ? QColor("#abcdef") : before);
    QVERIFY(table.styleSheet().contains(table.selectionBackground().name()));
    QCOMPARE(table.selectionText(), QColor("white"));
}

void TestWertungTable::columnWidths()
{
    WertungTable table(nullptr, true);
    QSignalSpy changed(&table, &WertungTable::colWidthChanged);
    QFont font = table.font();
    font.setPointSize(font.pointSize() + 4);
    // The larger font makes the table work out its widths anew and announce it; the expected
    // values below use the same font.
    table.setFont(font);
    QVERIFY(changed.count() >= 1);
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance("100");
    const int d = metrics.horizontalAdvance("---");
    QCOMPARE(table.columnWidth(2), metrics.horizontalAdvance("Punkte") + d);
    QCOMPARE(table.columnWidth(0),
             qMax(metrics.horizontalAdvance(QString::fromUtf8("Übungs")), metrics.horizontalAdvance("8888gg")) + d);
    // The factor's result is cut to whole pixels: with w = 25, T gets int(32.5) = 32 and % gets
    // int(37.5) = 37. From column 9 on the plain w is enough.
    QCOMPARE(table.columnWidth(3), int(1.3 * w));
    QCOMPARE(table.columnWidth(6), int(1.5 * w));
    QCOMPARE(table.columnWidth(9), w);
    QCOMPARE(table.columnWidth(20), w);
    QCOMPARE(table.rowHeight(31), metrics.height() + 4);
}

// The size the table asks for leaves the exercise texts room while it is
// still empty and follows the hidden columns; lower than its rows, it shows
// a scroll bar that brings the last exercise into view.
void TestWertungTable::sizeHintAndScrolling()
{
    WertungTable table(nullptr, true);
    const QSize full = table.sizeHint();
    int hidden = 0;
    for (int column = 3; column < table.columnCount(); column += 3) {
        for (int jury = 1; jury < 3; ++jury) {
            // The width has to be read before hiding, as a hidden column reports 0. The size hint
            // counts one pixel more per column than its width.
            hidden += table.columnWidth(column + jury) + 1;
            table.setColumnHidden(column + jury, true);
        }
    }
    QCOMPARE(table.sizeHint().width(), full.width() - hidden);
    for (int column = 3; column < table.columnCount(); ++column)
        table.setColumnHidden(column, false);

    table.resize(full);
    table.show();
    QVERIFY(QTest::qWaitForWindowExposed(&table));
    // Shown, the rows take the height of their contents; at the size it
    // asks for then, the table shows every row without a scroll bar.
    table.resize(table.sizeHint());
    // Retried, because the scroll bar disappears only after the resize has been worked through in
    // the event loop.
    QTRY_VERIFY(!table.verticalScrollBar()->isVisible());
    const int room = table.fontMetrics().averageCharWidth() * WertungTable::TextColumnChars;
    QVERIFY2(table.columnWidth(1) >= room, qPrintable(QString::number(table.columnWidth(1))));

    table.resize(full.width(), full.height() / 2);
    QTRY_VERIFY(table.verticalScrollBar()->isVisible());
    // Row 30 is the last exercise; row 31 below it is the border row.
    const QModelIndex last = table.model()->index(30, 1);
    QVERIFY(!table.viewport()->rect().contains(table.visualRect(last)));
    table.verticalScrollBar()->setValue(table.verticalScrollBar()->maximum());
    // visualRect() moves with the scroll position, so the same index that was outside the viewport
    // must now lie wholly inside it.
    QVERIFY(table.viewport()->rect().contains(table.visualRect(last)));
}

TAVIX_TEST_MAIN(TestWertungTable)
#include "tst_wertungtable.moc"
