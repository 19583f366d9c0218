/*
 * Keeps one id per row and derives the cells from it. Delete, Insert and setRowIds() change the
 * ids, after which updateAll() lets the subclass redraw each row in updateRow(). A committed edit
 * comes back from the delegate through selected(), where a subclass can set the row's id. The ids
 * are sized once in the constructor, so a row added by writing beyond the table reads as -1 and
 * ignores setRowId().
 */
#include "comboboxdelegatetable.h"

#include "comboboxdelegate.h"

#include <QKeyEvent>

ComboBoxDelegateTable::ComboBoxDelegateTable(int rows, int columns, bool fontRows, QWidget *parent)
    : BaseTable(rows, columns, fontRows, parent)
{
    // The delegate looks lists up by column number, so there is one per column; an empty one means
    // no editor.
    for (int c = 0; c < columns; ++c)
        comboValues << QStringList();
    activeRows = rows;
    if (rows > 0)
        ids = QVector<int>(rows, -1);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed);
    delegate = new ComboBoxDelegate(&comboValues, this);
    setItemDelegate(delegate);
    // selected() is virtual, so the signal reaches the override of a subclass.
    connect(delegate, &ComboBoxDelegate::valueChanged, this, &ComboBoxDelegateTable::selected);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

ComboBoxDelegateTable::~ComboBoxDelegateTable()
{
    // The delegate points into comboValues. As a child object it would otherwise be deleted only
    // in the QObject destructor, after that member is gone.
    setItemDelegate(nullptr);
    delete delegate;
    delegate = nullptr;
    comboValues.clear();
}

void ComboBoxDelegateTable::setActiveRows(int n)
{
    if (n < 0 || n > rowCount())
        return;
    // Only rows whose state changes are redrawn: going from 4 active rows to 7 updates rows 4, 5
    // and 6. activeRows is set before the loop because setCellText() reads it.
    const int from = qMin(n, activeRows);
    const int to = qMax(n, activeRows);
    activeRows = n;
    for (int row = from; row < to; ++row)
        updateRow(row);
}

int ComboBoxDelegateTable::rowId(int row) const
{
    return row >= 0 && row < ids.size() ? ids.at(row) : -1;
}

void ComboBoxDelegateTable::setRowId(int row, int id)
{
    if (row >= 0 && row < ids.size())
        ids[row] = id;
}

void ComboBoxDelegateTable::rowIds(QList<int> &out) const
{
    out.clear();
    for (int row = 0; row < rowCount(); ++row)
        out << rowId(row);
}

void ComboBoxDelegateTable::setRowIds(const QList<int> &list)
{
    for (int row = 0; row < rowCount(); ++row)
        setRowId(row, row < list.size() ? list.at(row) : -1);
    updateAll();
}

void ComboBoxDelegateTable::updateAll()
{
    for (int row = 0; row < rowCount(); ++row)
        updateRow(row);
    emit valuesChanged();
}

void ComboBoxDelegateTable::delRow()
{
    const int cur = currentRow();
    if (cur < 0 || cur >= ids.size())
        return;
    // The table keeps its length: with ids 5, 7, 9 and the cursor in row 0 the result is 7, 9, -1.
    for (int i = cur; i < ids.size() - 1; ++i)
        ids[i] = ids[i + 1];
    ids[ids.size() - 1] = -1;
    updateAll();
}

void ComboBoxDelegateTable::insertRow()
{
    const int cur = currentRow();
    if (cur < 0 || cur >= ids.size())
        return;
    // Runs from the end so that each id is copied before it is overwritten. Ids 5, 7, 9 with the
    // cursor in row 1 become 5, -1, 7; the last id drops out.
    for (int i = ids.size() - 1; i > cur; --i)
        ids[i] = ids[i - 1];
    ids[cur] = -1;
    updateAll();
}

void ComboBoxDelegateTable::selected(int, int, int) {}

void ComboBoxDelegateTable::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Delete:
        delRow();
        event->accept();
        break;
    case Qt::Key_Insert:
        insertRow();
        event->accept();
        break;
    default:
        BaseTable::keyPressEvent(event);
        break;
    }
}

bool ComboBoxDelegateTable::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    if (event && event->type() == QEvent::KeyPress && index.isValid()) {
        // The typed character opens the editor with it; keys without text and
        // cells that cannot be edited keep their contents.
        const QString text = static_cast<QKeyEvent *>(event)->text();
        QTableWidgetItem *cell = item(index.row(), index.column());
        if (!text.isEmpty() && (!cell || (cell->flags() & Qt::ItemIsEditable))) {
            if (cell)
                cell->setData(Qt::DisplayRole, text);
            else
                setItem(index.row(), index.column(), new QTableWidgetItem(text));
        }
    }
    // The key event is not passed on, since its character already stands in the cell and
    // setEditorData() brings it into the editor; the base class would send the key to the editor a
    // second time.
    return BaseTable::edit(index, trigger, nullptr);
}

void ComboBoxDelegateTable::setCellText(int row, int column, const QString &text, int alignment)
{
    QTableWidgetItem *cell = cellItem(row, column);
    if (!cell)
        return;
    cell->setData(Qt::DisplayRole, text);
    cell->setData(Qt::TextAlignmentRole, alignment);
    const bool hasValues = column < comboValues.size() && !comboValues.at(column).isEmpty();
    // Inactivity is tested first and so wins over a missing value list. The flags set below
    // replace those from cellItem(), so here the value list decides on editing, not
    // editableColumns.
    if (row >= activeRows) {
        cell->setData(Qt::BackgroundRole, QBrush(QColor(QStringLiteral("lightgray"))));
        cell->setData(Qt::ForegroundRole, QBrush(QColor(QStringLiteral("red"))));
        // 37 is selectable, draggable and enabled (1 + 4 + 32), without the editable flag 2; 32 is
        // enabled alone.
        cell->setFlags(hasValues ? Qt::ItemFlags(37) : Qt::ItemFlags(32));
    } else if (!hasValues) {
        cell->setData(Qt::BackgroundRole, QBrush(QColor(QStringLiteral("#f0f0f0"))));
        cell->setData(Qt::ForegroundRole, QVariant());
        cell->setFlags(Qt::ItemFlags(32));
    } else {
        // An empty QVariant removes the colours left from an inactive state, so a row that becomes
        // active again looks normal.
        cell->setData(Qt::BackgroundRole, QVariant());
        cell->setData(Qt::ForegroundRole, QVariant());
        // 47 adds editable and drop-enabled to the 37 above (2 + 8).
        cell->setFlags(Qt::ItemFlags(47));
    }
}
