#pragma once

#include "autodeletelist.h"
#include "quondbstring.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QWidget>

class QIcon;
class QPushButton;
class QuonComboBox;

// The order of a selector's list.
enum sortOrder_t { NormalOrder = 0, ReversedOrder = 1 };
Q_DECLARE_METATYPE(sortOrder_t)

// The selection box through which editors and lists pick a stored record: a
// combo box over entries (text and database id) with up to four buttons (edit,
// save, remove, sort order). It never touches a database: it reports the
// chosen entry by signals and turns the wish to store, rename or delete an
// entry into signals carrying a text by reference. Directly connected
// receivers do the database work and veto by writing a readable text into it,
// which the selector shows as a warning. Owners refresh the list themselves.
class QuonDBSelector : public QWidget
{
    Q_OBJECT

public:
    enum Flag { EditButton = 1, SaveButton = 2, RemoveButton = 4, SortButton = 8 };

    // flags: the buttons wanted; width: total width in pixels, below 1 for a
    // natural width.
    QuonDBSelector(QWidget *parent, int flags, int width);
    ~QuonDBSelector() override;

    // Replaces the entries and refills the combo box; the entry that showed
    // before stays selected when its text is still there.
    void setList(const QList<QuonDBString> &list);
    // Binds a list of the caller's and shows a copy of it.
    void setBoundList(AutoDeleteList<QuonDBString> *list);
    // Shows the bound list again, or the selector's own entries without one.
    virtual void updateList();

    int getCurrentId() const;
    QString getCurrentText() const;
    QString getEditText() const;
    QString currentEntryText() const;
    QuonDBString *currentEntry();

    // Selects the first entry with that text; with allowEdit on a selector
    // that accepts new entries an unknown text goes into the new entry's edit
    // field without any signal.
    void setCurrentText(const QString &text, bool allowEdit);
    // Selects the first entry with that id; an unknown id changes nothing.
    void setCurrentId(int id);
    void setEditable(bool on);
    void setSortOrder(sortOrder_t order);
    void setMaxLength(int n);
    void setItemIcon(int index, const QIcon &icon);

    // Whether the combo box takes new entries (insert policy other than NoInsert).
    bool acceptsNewEntries() const;

    AutoDeleteList<QuonDBString> *boundList = nullptr;
    QList<QuonDBString> entries;
    QPushButton *removeButton = nullptr;
    QPushButton *saveButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *sortButton = nullptr;
    QuonComboBox *comboBox = nullptr;
    QString editText;
    sortOrder_t sortOrder = NormalOrder;

signals:
    void sortOrderChanged(sortOrder_t order);
    void entrySelected(const QuonDBString *entry);
    void idSelected(int id);
    void removeCurrentEntry(QString &error);
    void updateCurrentEntry(QString &error);
    void insertCurrentEntry(QString &error);
    void checkEntryValid(QString &error);
    void checkEntryChanged(QString &changes);

public slots:
    void remove();
    void save();
    void selected(int index);
    void toggleEdit();
    void editTextChanged(const QString &text);
    void reversOrder(bool checked);

private:
    void warn(const QString &text);
};
