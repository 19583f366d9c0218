#pragma once

#include "basetable.h"

#include <QList>
#include <QStringList>
#include <QVector>

class ComboBoxDelegate;

// A table in which each row stands for one id and its cells are picked from
// per-column value lists through a combo-box editor. Rows from activeRows on
// are inactive (grey, red text, not editable); Delete and Insert remove or
// open a row by shifting the ids. A subclass draws a row from its id.
class ComboBoxDelegateTable : public BaseTable
{
    Q_OBJECT

public:
    using BaseTable::edit;

    ComboBoxDelegateTable(int rows, int columns, bool fontRows, QWidget *parent = nullptr);
    ~ComboBoxDelegateTable() override;

    // Rows from n on become inactive; n below 0 or beyond the rows is ignored.
    void setActiveRows(int n);
    int getActiveRows() const { return activeRows; }
    // The id of a row, -1 outside the ids.
    int rowId(int row) const;
    void setRowId(int row, int id);
    // One id per table row.
    void rowIds(QList<int> &out) const;
    // Sets the ids (-1 where the list is short), then updateAll().
    void setRowIds(const QList<int> &list);
    const QList<QStringList> &getComboValues() const { return comboValues; }

    // Draws the cell and gives it the colours and flags of its row and column.
    void setCellText(int row, int column, const QString &text, int alignment) override;

signals:
    void valuesChanged();

public slots:
    virtual void updateAll();
    virtual void delRow();
    virtual void insertRow();
    virtual void selected(int row, int column, int index);

protected:
    // Fills the cells of one row from its id.
    virtual void updateRow(int row) = 0;
    void keyPressEvent(QKeyEvent *event) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;

    QList<QStringList> comboValues;
    ComboBoxDelegate *delegate = nullptr;
    int activeRows = 0;
    QVector<int> ids;
};
