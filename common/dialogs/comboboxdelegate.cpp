/*
 * Lets a cell be edited in a combo box filled from the value list of its column. The view calls
 * createEditor(), then setEditorData() with the cell's text, and on commit setModelData(), which
 * stores the text and emits the list index. The lists are read through a pointer at each call, so
 * they must outlive the delegate, and changes to them show in the next editor.
 */
#include "comboboxdelegate.h"

#include <QCompleter>
#include <QContextMenuEvent>
#include <QLineEdit>

// Accepting the event also keeps it from travelling on to the parent widget.
void Delegate::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
}

ComboBoxDelegate::ComboBoxDelegate(QList<QStringList> *values, QObject *parent)
    : QItemDelegate(parent)
    , values(values)
{
}

QStringList ComboBoxDelegate::columnValues(int column) const
{
    if (!values || column < 0 || column >= values->size())
        return QStringList();
    return values->at(column);
}

QWidget *ComboBoxDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                        const QModelIndex &index) const
{
    const QStringList list = columnValues(index.column());
    // A null editor tells the view that this cell cannot be edited.
    if (list.isEmpty())
        return nullptr;
    auto *editor = new Delegate(parent);
    editor->setEditable(true);
    // Typed text must not become a new item, or the combo box's indexes would no longer match
    // those of the value list.
    editor->setInsertPolicy(QComboBox::NoInsert);
    editor->setInputMethodHints(Qt::ImhNoPredictiveText);
    editor->addItems(list);
    // The completer lives as long as its editor.
    auto *completer = new QCompleter(list, editor);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    editor->setCompleter(completer);
    return editor;
}

void ComboBoxDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo || combo->count() < 1)
        return;
    const QString text = index.data(Qt::EditRole).toString();
    const int position = columnValues(index.column()).indexOf(text);
    if (position >= 0)
        combo->setCurrentIndex(position);
    else
        combo->setEditText(text);
}

void ComboBoxDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                    const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    const int row = index.row();
    int chosen = combo->currentIndex();
    if (QLineEdit *edit = combo->lineEdit()) {
        // Text can be typed without moving the current index, so a changed text is looked up: with
        // the values "", "Adam" and "Berg", typing "Berg" gives 2.
        if (edit->text() != index.data(Qt::EditRole).toString()) {
            const int position = columnValues(index.column()).indexOf(edit->text());
            if (position >= 0)
                chosen = position;
        }
    }
    // The text is stored before the signal goes out, so a directly connected slot that redraws the
    // row has the last word on the cell.
    model->setData(index, combo->currentText(), Qt::EditRole);
    emit valueChanged(row, index.column(), chosen);
}

void ComboBoxDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                            const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}
