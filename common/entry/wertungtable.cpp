/*
 * Shows a score sheet's exercises and the marks given for them, with a colour state for each cell.
 * Row 0 is an empty lead row, exercise n stands in row n, and three text columns come before six
 * groups of mark columns, one column wide for one jury or three for several. Sheets and judgements
 * come in through setWb() and displayJudgement() and end in setCellText(). Colours run through
 * setCellColour(), which combines the kind stored in the cell with the row's mark flag and the two
 * row brushes, so those must be changed before cells are repainted.
 */
#include "wertungtable.h"

#include "acjudgementdata.h"
#include "basetext.h"
#include "conversions.h"
#include "wertungsbogen.h"

#include <QColorDialog>
#include <QDebug>
#include <QEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {

// Table kinds in column order and the mark kinds they show.
const int kindOfColumnGroup[6] = {ExerciseMarks::KindT, ExerciseMarks::KindP, ExerciseMarks::KindX,
                                  ExerciseMarks::KindW, ExerciseMarks::KindS, ExerciseMarks::KindO};
// Headings in the order of kindOfColumnGroup; the two arrays share their index and must be changed
// together.
const char *const kindLabels[6] = {"T", "%", "X", "~", "|", "O"};

const QColor markedRow(0xcc, 0xcc, 0xff);
const QColor orange(0xf7, 0xa0, 0x12);

// An empty brush removes the cell's stored background, so the view's own shows again.
void setBackgroundBrush(QTableWidgetItem *item, const QBrush &brush)
{
    if (brush.style() == Qt::NoBrush)
        item->setData(Qt::BackgroundRole, QVariant());
    else
        item->setBackground(brush);
}

} // namespace

// The column count is the three text columns plus six kinds: 3 + 6 * 3 = 21 for several juries, 3
// + 6 = 9 for one.
WertungTable::WertungTable(QWidget *parent, bool several)
    : QTableWidget(Rows, several ? 21 : 9, parent), severalJuries(several), columnsPerKind(several ? 3 : 1),
      alternateRows(several)
{
    setSelectionColours(QColor(QStringLiteral("#6c95c8")), QColor(QStringLiteral("white")));

    QStringList labels{baseText(18), baseText(19), baseText(42)};
    for (const char *label : kindLabels) {
        for (int i = 0; i < columnsPerKind; ++i)
            labels << QString::fromLatin1(label);
    }
    setHorizontalHeaderLabels(labels);
    QHeaderView *top = horizontalHeader();
    top->setSectionResizeMode(QHeaderView::Fixed);
    // The exercise text takes whatever width is left; the other columns keep the widths
    // adjustSize() gives them.
    top->setSectionResizeMode(1, QHeaderView::Stretch);
    top->setStretchLastSection(false);
    top->setSectionsMovable(false);
    top->setSectionsClickable(false);
    QHeaderView *side = verticalHeader();
    side->setSectionResizeMode(QHeaderView::Fixed);
    side->setSectionsMovable(false);
    side->setSectionsClickable(false);
    QStringList rows{QStringLiteral(" ")};
    for (int r = 1; r <= 30; ++r)
        rows << QString::number(r);
    rows << QStringLiteral(" ");
    setVerticalHeaderLabels(rows);

    for (int column = 0; column < 3; ++column)
        setCellText(0, column, QString());

    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The table does not take the keyboard focus, and a click on it leaves the focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setSortingEnabled(false);
    setTextElideMode(Qt::ElideNone);

    adjustSize();
    // Comes last, as it sets the brushes, clears the row marks and paints the cells created above.
    resetColours();
}

WertungTable::~WertungTable() = default;

// Here kind is the position of the column group, 0 to 5, and juries count from 1. With several
// juries, jury 1 of group 0 is column 1 + 0 + 2 = 3 and jury 3 of group 5 is column 3 + 15 + 2 =
// 20. For one jury the number is ignored.
int WertungTable::markColumn(int kind, int jury) const
{
    return severalJuries ? jury + kind * columnsPerKind + 2 : 3 + kind;
}

// Cells are created when they first get a text. An existing cell only changes its text and keeps
// its colour; a position outside the table is ignored.
void WertungTable::setCellText(int row, int column, const QString &text)
{
    if (QTableWidgetItem *existing = item(row, column)) {
        existing->setText(text);
        return;
    }
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return;
    auto *created = new QTableWidgetItem(text);
    if (column <= 2)
        created->setForeground(QColor(QStringLiteral("black")));
    if (column != 1)
        created->setTextAlignment(Qt::AlignCenter);
    setItem(row, column, created);
    // The new cell has no stored kind and so counts as normal; this call gives it the stripe or
    // mark of its row. It has to follow setItem(), because setCellColour() looks the cell up in
    // the table.
    setCellColour(row, column, 0);
}

// Goes through all rows, not just the list, so that a shorter sheet leaves no exercises of the
// previous one behind. Row 0, rows past the end and invalid entries are emptied.
void WertungTable::displayFigures(QList<Uebung> list)
{
    qDebug("WertungTable::displayFigures  %d figures", list.size());
    for (int row = 0; row < Rows; ++row) {
        const Uebung exercise = row >= 1 && row - 1 < list.size() ? list.at(row - 1) : Uebung();
        if (exercise.isValid()) {
            setCellText(row, 0, exercise.code.text());
            setCellText(row, 1, exercise.text);
            setCellText(row, 2, QString::fromUtf8(formatPoints(exercise.value)));
        } else {
            for (int column = 0; column < 3; ++column)
                setCellText(row, column, QString());
        }
    }
    resizeRowsToContents();
    updateGeometry();
}

// Writes one row, or all rows when the number is negative or too large. With several juries only
// the columns of the judgement's own jury are written, so the others' marks stay as they are.
void WertungTable::displayJudgement(ACJudgementData j, int row)
{
    const bool one = row >= 0 && row < Rows;
    for (int n = one ? row : 0; n <= (one ? row : Rows - 1); ++n) {
        const ExerciseMarks marks = j.marks.value(n);
        for (int kind = 0; kind < 6; ++kind) {
            const int column = severalJuries ? j.Gericht + kind * columnsPerKind + 2 : 3 + kind;
            // Guards the text columns and the right edge: a jury number of 4 would give column 4 +
            // 15 + 2 = 21 for the last group, one past the end.
            if (column < 3 || column >= columnCount())
                continue;
            setCellText(n, column, marks.text(kindOfColumnGroup[kind], true));
        }
    }
}

void WertungTable::updateWertung(Wertung_t *w, int row)
{
    if (w)
        displayJudgement(ACJudgementData(*w), row);
}

// Replaces the exercises but not the marks, which come separately through displayJudgement().
// Without a sheet the old exercises stay, while selection and colours are still reset unless they
// are to be kept.
void WertungTable::setWb(Wertungsbogen *wb, bool keepSelection)
{
    if (wb) {
        QList<Uebung> list;
        wb->getUebungsListe(list);
        displayFigures(list);
    }
    if (!keepSelection) {
        selectRow(0);
        resetColours();
    }
}

// Order of precedence: a marked row wins over everything, then the text columns are grey, then the
// mark columns take the brush for even or odd rows.
void WertungTable::paintNormal(QTableWidgetItem *item, int row, int column)
{
    if (marked[row])
        item->setBackground(markedRow);
    else if (column <= 2)
        item->setBackground(QColor(QStringLiteral("lightgray")));
    else
        setBackgroundBrush(item, row % 2 == 0 ? baseBrush : alternateBrush);
}

void WertungTable::paintByKind(QTableWidgetItem *item, int row, int column, int kind)
{
    switch (kind) {
    case 1:
        paintNormal(item, row, column);
        break;
    case 2:
        item->setBackground(orange);
        break;
    case 3:
        item->setBackground(QColor(QStringLiteral("#Ff4040")));
        break;
    default:
        item->setBackground(QColor(QStringLiteral("lightgray")));
        break;
    }
}

// Kind 0 means repaint with the stored kind; another value is stored first. Kind 1 is normal, 2
// orange, 3 red. A cell without a stored kind counts as 1.
void WertungTable::setCellColour(int row, int column, int kind)
{
    QTableWidgetItem *cell = item(row, column);
    if (!cell)
        return;
    const QVariant stored = cell->data(ColourKindRole);
    const int current = stored.isValid() ? stored.toInt() : 1;
    if (kind != 0 && kind != current) {
        cell->setData(ColourKindRole, kind);
        paintByKind(cell, row, column, kind);
        return;
    }
    // Orange and red outlast a repaint: marking the row or changing the brushes leaves such a cell
    // alone until it is given another kind.
    if (current >= 2)
        return;
    if (current == 1)
        paintNormal(cell, row, column);
    else
        cell->setBackground(QColor(QStringLiteral("lightgray")));
}

// The flag is set before the repaint, since paintNormal() reads it. Orange and red cells in the
// row keep their colour.
void WertungTable::setRowMark(int row, bool on)
{
    if (row < 0 || row >= Rows)
        return;
    marked[row] = on;
    for (int column = 0; column < columnCount(); ++column)
        setCellColour(row, column, 0);
}

// Without a current row the number is -1, which setRowMark() ignores.
void WertungTable::mark(bool on)
{
    setRowMark(currentRow(), on);
}

// The column is numbered as in the table for one jury, 3 to 8, whatever the real layout. With
// three columns per kind, 5 becomes 3 * (5 - 3) + 3 = 9, and columns 9 to 11 are coloured for all
// juries at once.
void WertungTable::setMarkColour(int row, int kindColumn, int colourKind)
{
    if (kindColumn <= 2 || row < 0 || row >= rowCount())
        return;
    const int first = columnsPerKind * (kindColumn - 3) + 3;
    if (first + columnsPerKind - 1 >= columnCount())
        return;
    for (int column = first; column < first + columnsPerKind; ++column)
        setCellColour(row, column, colourKind);
}

// Changes the ground of the mark columns only. With alternating rows the odd ones keep their fixed
// light grey, and the brush shows in the even ones.
void WertungTable::setMarkBackground(const QBrush &brush)
{
    baseBrush = brush;
    alternateBrush = alternateRows ? QBrush(QColor(QStringLiteral("#eeeeee"))) : brush;
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 3; column < columnCount(); ++column)
            setCellColour(row, column, 0);
    }
}

// Marks and brushes are reset first because painting reads them. Kind 1 then also takes back
// orange and red, which a plain repaint would leave.
void WertungTable::resetColours()
{
    std::fill(std::begin(marked), std::end(marked), false);
    baseBrush = QBrush(QColor(QStringLiteral("white")));
    alternateBrush = alternateRows ? QBrush(QColor(QStringLiteral("#eeeeee"))) : baseBrush;
    for (int row = 0; row < rowCount(); ++row) {
        for (int column = 0; column < columnCount(); ++column)
            setCellColour(row, column, 1);
    }
}

// Goes through the full reset, so row marks, coloured cells and a brush from setMarkBackground()
// are lost as well.
void WertungTable::setAlternatigRowColor(bool on)
{
    alternateRows = on;
    resetColours();
}

// Replaces the widget's whole style sheet, so both colours are written each time, even when only
// one has changed.
void WertungTable::setSelectionColours(const QColor &background, const QColor &text)
{
    selBackground = background;
    selText = text;
    setStyleSheet(QStringLiteral("QTableWidget::item:selected{ background-color: %1; color: %2; }")
                      .arg(background.name(), text.name()));
}

void WertungTable::currentLineBackgroundChanged(QColor colour)
{
    setSelectionColours(colour, selText);
}

void WertungTable::currentLineTextcolorChanged(QColor colour)
{
    setSelectionColours(selBackground, colour);
}

// The table shows each colour while it is being tried in the dialog. Cancelling therefore has to
// set the earlier colour again, which is why it is remembered before the dialog opens.
void WertungTable::pickColour(bool background)
{
    const QColor before = background ? selBackground : selText;
    QColorDialog dialog(before, this);
    if (background)
        connect(&dialog, &QColorDialog::currentColorChanged, this, &WertungTable::currentLineBackgroundChanged);
    else
        connect(&dialog, &QColorDialog::currentColorChanged, this, &WertungTable::currentLineTextcolorChanged);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    const QColor chosen = accepted ? dialog.selectedColor() : before;
    if (background)
        currentLineBackgroundChanged(chosen);
    else
        currentLineTextcolorChanged(chosen);
}

void WertungTable::selectSelectedLineBackground()
{
    pickColour(true);
}

void WertungTable::selectSelectedLineTextcolor()
{
    pickColour(false);
}

// Derives all sizes from the current font, so it has to run again whenever the font changes.
// Listeners are told after the new widths are in place.
void WertungTable::adjustSize()
{
    const QFontMetrics metrics(font());
    const int w = metrics.horizontalAdvance(QStringLiteral("100"));
    const int d = metrics.horizontalAdvance(QStringLiteral("---"));
    const int h = metrics.height();
    qDebug("WertungTable::adjustSize()");
    if (horizontalHeader()->sectionResizeMode(1) != QHeaderView::Stretch)
        resizeColumnToContents(1);
    setColumnWidth(2, metrics.horizontalAdvance(baseText(42)) + d);
    // The heading may have several lines; only the first counts for the width, with a sample code
    // as the minimum.
    const QString firstLine = baseText(18).section(QLatin1Char('\n'), 0, 0);
    setColumnWidth(0, qMax(metrics.horizontalAdvance(firstLine), metrics.horizontalAdvance(QStringLiteral("8888gg"))) + d);
    // Widths relative to three digits, T and % being wider: if "100" takes 20 pixels, the groups
    // get 26, 30 and four times 20.
    const double factors[6] = {1.3, 1.5, 1, 1, 1, 1};
    for (int kind = 0; kind < 6; ++kind) {
        for (int i = 0; i < columnsPerKind; ++i)
            setColumnWidth(3 + kind * columnsPerKind + i, int(factors[kind] * w));
    }
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, h + 4);
    updateGeometry();
    emit colWidthChanged();
}

// Asks for room for all rows and visible columns, plus the scroll bar even while it is hidden, so
// that its appearance does not squeeze the columns.
QSize WertungTable::sizeHint() const
{
    qDebug("WertungTable::sizeHint()");
    int width = verticalHeader()->width();
    int shown = 0;
    for (int column = 0; column < columnCount(); ++column) {
        if (isColumnHidden(column))
            continue;
        ++shown;
        // The exercise texts ask for room of their own even while the table
        // is empty: the window takes its size before a sheet is shown.
        width += column == 1 ? qMax(sizeHintForColumn(1), textColumnWidth()) : columnWidth(column);
    }
    width += shown + 8 + verticalScrollBar()->sizeHint().width();
    int height = horizontalHeader()->height() + 2 * frameWidth();
    for (int row = 0; row < rowCount(); ++row)
        height += rowHeight(row);
    return QSize(width, height);
}

int WertungTable::textColumnWidth() const
{
    return QFontMetrics(font()).averageCharWidth() * TextColumnChars;
}

// The base class handles the event first; the measurements are then taken again for the changed
// font.
bool WertungTable::event(QEvent *e)
{
    const bool handled = QTableWidget::event(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::ApplicationFontChange)
        adjustSize();
    return handled;
}

// A click toggles the row's mark and is not passed to the base class, so it does not move the
// selection. Below the last row rowAt() gives -1 and nothing happens.
void WertungTable::mousePressEvent(QMouseEvent *event)
{
    const int row = rowAt(qRound(event->localPos().y()));
    if (row >= 0)
        setRowMark(row, !marked[row]);
    event->accept();
}

// Kept from the base class so that dragging does not change the selection.
void WertungTable::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
}

// Draws the dividing lines over the finished cells. For one jury a single line parts texts and
// marks; for several there is one before each kind, at columns 3, 6, 9 and so on.
void WertungTable::paintEvent(QPaintEvent *event)
{
    QTableWidget::paintEvent(event);
    QPainter painter(viewport());
    painter.setPen(QPen(Qt::black, 1));
    const int bottom = Rows * rowHeight(0) - 1;
    for (int column = 3; column < columnCount(); column += columnsPerKind) {
        const int x = columnViewportPosition(column) - 1;
        painter.drawLine(x, 0, x, bottom);
        if (!severalJuries)
            break;
    }
}

// The visibility of the scroll bar is reported after every viewport event, changed or not, so
// receivers must cope with repeats. A resize changes the stretched text column, and with it the
// height the rows need.
bool WertungTable::viewportEvent(QEvent *event)
{
    const bool handled = QTableWidget::viewportEvent(event);
    emit vScrollerVisible(verticalScrollBar()->isVisible());
    if (event->type() == QEvent::Resize) {
        resizeRowsToContents();
        updateGeometry();
    }
    return handled;
}
