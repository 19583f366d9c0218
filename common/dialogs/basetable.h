#pragma once

#include <QList>
#include <QTableWidget>

// A table widget with cell operations (text, alignment, icon) that create the
// cell on demand, an optional row height taken from the font, per-column
// editability of new cells and a size hint capped at a maximum size.
class BaseTable : public QTableWidget
{
    Q_OBJECT

public:
    BaseTable(int rows, int columns, bool fontRows, QWidget *parent = nullptr);

    // On: every row (also rows added later) gets the font's height + 4;
    // off: rows keep their heights.
    void setFontRowHeight(bool on);
    // The height given to every row, -1 while rows keep Qt's own height.
    int fontRowHeight() const { return fixedRowHeight; }
    // The cell's item, created (and the table grown) when needed; null for a
    // negative row or column or a column beyond the table.
    QTableWidgetItem *cellItem(int row, int column);
    virtual void setCellText(int row, int column, const QString &text, int alignment);
    virtual void setCellIcon(int row, int column, const QIcon &icon);
    // Adds or removes the column from the editable ones and sets or clears
    // the editable flag of its cells.
    void setColumnEditable(int column, bool on);
    const QList<int> &getEditableColumns() const { return editableColumns; }

    // The space of the headers, rows, columns and visible scroll bars, capped
    // at maxWidth x maxHeight where those are greater than 0.
    QSize sizeHint() const override;

    int maxHeight = 480;
    int maxWidth = 640;

protected:
    int fixedRowHeight = -1;
    QList<int> editableColumns;
};
