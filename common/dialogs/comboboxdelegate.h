#pragma once

#include <QComboBox>
#include <QItemDelegate>
#include <QList>
#include <QStringList>

// The editor of a ComboBoxDelegate: a combo box that shows no context menu.
class Delegate : public QComboBox
{
public:
    explicit Delegate(QWidget *parent = nullptr)
        : QComboBox(parent)
    {
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

// An item delegate whose editor is an editable combo box filled from the
// value list of the cell's column (with completion in any letter case); when
// the user commits a choice it announces the row, column and value index.
// A column with an empty list has no editor.
class ComboBoxDelegate : public QItemDelegate
{
    Q_OBJECT

public:
    // values: one list per column, owned by the table.
    ComboBoxDelegate(QList<QStringList> *values, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    void valueChanged(int row, int column, int index) const;

private:
    // The values of the column; empty for a column beyond the lists.
    QStringList columnValues(int column) const;

    QList<QStringList> *values;
};
