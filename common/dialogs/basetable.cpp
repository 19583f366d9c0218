/*
 * Extends QTableWidget by cells that come into being when they are first needed and by a size hint
 * computed from the contents. Text, icon and editability changes go through cellItem(), so writing
 * a cell can also grow the table. New cells take their flags from editableColumns and the
 * drag-and-drop mode, and added rows take fixedRowHeight when it is set.
 */
#include "basetable.h"

#include <QHeaderView>
#include <QScrollBar>

BaseTable::BaseTable(int rows, int columns, bool fontRows, QWidget *parent)
    : QTableWidget(rows, columns, parent)
{
    setFontRowHeight(fontRows);
}

void BaseTable::setFontRowHeight(bool on)
{
    if (!on) {
        fixedRowHeight = -1;
        return;
    }
    // The font is measured at this moment, so a later font change needs another call. A font 16
    // pixels high gives rows of 20.
    fixedRowHeight = fontMetrics().height() + 4;
    for (int row = 0; row < rowCount(); ++row)
        setRowHeight(row, fixedRowHeight);
}

QTableWidgetItem *BaseTable::cellItem(int row, int column)
{
    if (row < 0 || column < 0 || column >= columnCount())
        return nullptr;
    // Only rows grow on demand: writing row 5 of a table with three rows makes it six rows long.
    if (row >= rowCount()) {
        const int oldCount = rowCount();
        setRowCount(row + 1);
        if (fixedRowHeight > 0) {
            // Starts at the last old row, which just gets its height again; qMax() keeps the start
            // at 0 for a table that was empty.
            for (int r = qMax(oldCount - 1, 0); r < rowCount(); ++r)
                setRowHeight(r, fixedRowHeight);
        }
    }
    if (QTableWidgetItem *existing = item(row, column))
        return existing;
    auto *created = new QTableWidgetItem(0);
    // A new QTableWidgetItem is editable by default, so its flags are built from scratch and
    // editing is added just for the listed columns.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (editableColumns.contains(column))
        flags |= Qt::ItemIsEditable;
    switch (dragDropMode()) {
    case QAbstractItemView::DragOnly:
        flags |= Qt::ItemIsDragEnabled;
        break;
    case QAbstractItemView::DropOnly:
        flags |= Qt::ItemIsDropEnabled;
        break;
    case QAbstractItemView::DragDrop:
    case QAbstractItemView::InternalMove:
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        break;
    default:
        break;
    }
    created->setFlags(flags);
    setItem(row, column, created);
    return created;
}

void BaseTable::setCellText(int row, int column, const QString &text, int alignment)
{
    if (QTableWidgetItem *cell = cellItem(row, column)) {
        cell->setData(Qt::DisplayRole, text);
        cell->setData(Qt::TextAlignmentRole, alignment);
    }
}

void BaseTable::setCellIcon(int row, int column, const QIcon &icon)
{
    if (QTableWidgetItem *cell = cellItem(row, column))
        cell->setData(Qt::DecorationRole, icon);
}

void BaseTable::setColumnEditable(int column, bool on)
{
    if (column >= columnCount())
        return;
    if (on) {
        if (!editableColumns.contains(column))
            editableColumns << column;
    } else {
        editableColumns.removeAll(column);
    }
    // cellItem() also creates the missing cells, so afterwards each row has an item in this
    // column. The other flags of a cell are kept.
    for (int row = 0; row < rowCount(); ++row) {
        if (QTableWidgetItem *cell = cellItem(row, column)) {
            if (on)
                cell->setFlags(cell->flags() | Qt::ItemIsEditable);
            else
                cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        }
    }
}

QSize BaseTable::sizeHint() const
{
    int height = 0;
    // Before the table is shown its header reports itself as not visible, so it is counted as long
    // as the table is hidden. Scroll bars count only while visible.
    if (horizontalHeader()->isVisible() || !isVisible())
        height += horizontalHeader()->height();
    for (int row = 0; row < rowCount(); ++row)
        height += rowHeight(row);
    height += 2;
    if (horizontalScrollBar()->isVisible())
        height += horizontalScrollBar()->height();
    if (maxHeight > 0 && maxHeight < height)
        height = maxHeight;

    int width = 0;
    if (verticalHeader()->isVisible() || !isVisible())
        width += verticalHeader()->width();
    for (int column = 0; column < columnCount(); ++column)
        width += columnWidth(column);
    width += 2;
    if (verticalScrollBar()->isVisible())
        width += verticalScrollBar()->width();
    if (maxWidth > 0 && maxWidth < width)
        width = maxWidth;
    return QSize(width, height);
}
