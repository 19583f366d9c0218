/*
 * Keeps a combo box, its entries and the text being edited in step, and turns button clicks into
 * signals. setList refills the box; each selection then passes through selected, which sets
 * editText and reports the entry and its id. Typing changes only editText, so the stored text in
 * entries remains available for comparison. save checks the text, finds out what changed, asks
 * where there is a choice and emits an insert or update signal, whose receivers answer through the
 * error text. An id of 0 means an entry that is not in the database yet.
 */
#include "quondbselector.h"

#include "basetext.h"
#include "builtinicons.h"
#include "quoncombobox.h"
#include "userprompt.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

QPushButton *makeButton(QWidget *parent, QHBoxLayout *layout, const QIcon &icon, const QString &toolTip)
{
    auto *button = new QPushButton(icon, QString(), parent);
    button->setToolTip(toolTip);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(button);
    // The width the button keeps in the row, known before the row is shown.
    button->resize(button->sizeHint());
    return button;
}

} // namespace

QuonDBSelector::QuonDBSelector(QWidget *parent, int flags, int width)
    : QWidget(parent)
{
    // Needed for sortOrderChanged to carry its value through a queued connection.
    qRegisterMetaType<sortOrder_t>("sortOrder_t");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    comboBox = new QuonComboBox(false, this, "QuonDBSelector");
    // The default for a selector of existing records; a derived class that sets another policy
    // switches on the handling of new entries.
    comboBox->setInsertPolicy(QComboBox::NoInsert);
    comboBox->setDuplicatesEnabled(true);
    comboBox->setInputMethodHints(Qt::ImhNoPredictiveText);
    layout->addWidget(comboBox);
    connect(comboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QuonDBSelector::selected);
    connect(comboBox, &QComboBox::textActivated, this, &QuonDBSelector::editTextChanged);
    connect(comboBox, &QComboBox::editTextChanged, this, &QuonDBSelector::editTextChanged);

    if (flags & EditButton) {
        editButton = makeButton(this, layout, iconById(8), tr("ermöglicht die Bearbeitung des ausgewählten Eintrags"));
        editButton->setCheckable(true);
        editButton->setChecked(false);
        connect(editButton, &QPushButton::toggled, this, &QuonDBSelector::toggleEdit);
        // Locks the edit button too, until an owner calls setEditable(true) with entries present.
        setEditable(false);
    }
    if (flags & SaveButton) {
        saveButton = makeButton(this, layout, iconById(25), tr("speichert den ausgewählten Eintrag in der Datenbank"));
        // Without focus of its own, the button leaves the cursor in the edit field when clicked.
        saveButton->setFocusPolicy(Qt::NoFocus);
        connect(saveButton, &QPushButton::clicked, this, &QuonDBSelector::save);
    }
    if (flags & RemoveButton) {
        removeButton = makeButton(this, layout, iconById(5), tr("löscht den ausgewählten Eintrag aus der Datenbank"));
        removeButton->setFocusPolicy(Qt::NoFocus);
        connect(removeButton, &QPushButton::clicked, this, &QuonDBSelector::remove);
    }
    if (flags & SortButton) {
        QIcon icon;
        // The first picture belongs to the checked state, which means reversed order, the second
        // to the normal one.
        icon.addPixmap(iconById(35).pixmap(32, 32), QIcon::Normal, QIcon::On);
        icon.addPixmap(iconById(36).pixmap(32, 32), QIcon::Normal, QIcon::Off);
        sortButton = makeButton(this, layout, icon, tr("Sortierung auf-/absteigend"));
        sortButton->setFocusPolicy(Qt::NoFocus);
        sortButton->setCheckable(true);
        connect(sortButton, &QPushButton::toggled, this, &QuonDBSelector::reversOrder);
    }

    if (width < 1) {
        comboBox->setMinimumWidth(200);
    } else {
        // Runs after the buttons exist because it needs their widths: 300 pixels with a save and a
        // remove button of 30 each leave 240 for the box, and it never gets less than 50.
        int rest = width;
        if (removeButton)
            rest -= removeButton->width();
        if (saveButton)
            rest -= saveButton->width();
        comboBox->setFixedWidth(rest <= 50 ? 50 : rest);
    }
}

QuonDBSelector::~QuonDBSelector() = default;

bool QuonDBSelector::acceptsNewEntries() const
{
    return comboBox->insertPolicy() != QComboBox::NoInsert;
}

void QuonDBSelector::setList(const QList<QuonDBString> &list)
{
    // Read before the box is cleared, so that the selection can be found again by its text.
    const QString shown = comboBox->currentText();
    entries = list;
    if (acceptsNewEntries())
        entries.prepend(QuonDBString(QString(), 0));
    // Silences the box while items come and go, so that selected does not run for intermediate
    // states. The selector's own signals are not blocked: setCurrentText below still reports the
    // resulting entry.
    comboBox->blockSignals(true);
    comboBox->clear();
    for (const QuonDBString &entry : qAsConst(entries))
        comboBox->addItem(entry.text, entry.id);
    setCurrentText(shown, false);
    if (removeButton)
        removeButton->setEnabled(!entries.isEmpty());
    comboBox->blockSignals(false);
}

void QuonDBSelector::setBoundList(AutoDeleteList<QuonDBString> *list)
{
    // The list stays the caller's; it must outlive its use here, or the pointer must be reset
    // first.
    boundList = list;
    updateList();
}

void QuonDBSelector::updateList()
{
    if (!boundList) {
        setList(QList<QuonDBString>(entries));
        return;
    }
    // Works on copies, so that changes to the bound list show only after the next updateList.
    QList<QuonDBString> copy;
    for (const QuonDBString *entry : qAsConst(*boundList)) {
        if (entry)
            copy << *entry;
    }
    setList(copy);
}

int QuonDBSelector::getCurrentId() const
{
    // Returns 0 both without a selection and for the new entry, and save and remove treat either
    // as not stored.
    const QVariant data = comboBox->currentData(Qt::UserRole);
    return data.isValid() ? data.toInt() : 0;
}

QString QuonDBSelector::getCurrentText() const
{
    return comboBox->currentText();
}

QString QuonDBSelector::getEditText() const
{
    return editText;
}

QString QuonDBSelector::currentEntryText() const
{
    // The text as stored, even if the box shows an edited one; empty when nothing is selected.
    return entries.value(comboBox->currentIndex()).text;
}

QuonDBString *QuonDBSelector::currentEntry()
{
    const int index = comboBox->currentIndex();
    if (index < 0 || index >= entries.size())
        return nullptr;
    // Points into entries, so it must not be kept beyond the next setList.
    return &entries[index];
}

void QuonDBSelector::setCurrentText(const QString &text, bool allowEdit)
{
    if (!entries.isEmpty() && !text.isEmpty()) {
        for (int i = 0; i < entries.size(); ++i) {
            if (entries.at(i).text == text) {
                {
                    const QSignalBlocker blocker(comboBox);
                    comboBox->setCurrentIndex(i);
                }
                // Called by hand because the box is blocked, and because it would not signal
                // anyway if the index stayed the same.
                selected(i);
                return;
            }
        }
    }
    // Entry 0 is the empty one that setList puts in front for selectors accepting new entries.
    if (allowEdit && acceptsNewEntries() && !entries.isEmpty()) {
        {
            const QSignalBlocker blocker(comboBox);
            comboBox->setCurrentIndex(0);
        }
        // Changes only what the box shows; entries keeps its empty text and id 0. A later save
        // therefore sees a difference and goes straight to inserting.
        comboBox->setItemText(0, text);
        comboBox->setEditText(text);
        // Set here as well, because setEditText does nothing on a box that is not editable.
        editText = text;
        return;
    }
    selected(0);
}

void QuonDBSelector::setCurrentId(int id)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).id == id) {
            {
                const QSignalBlocker blocker(comboBox);
                comboBox->setCurrentIndex(i);
            }
            selected(i);
            return;
        }
    }
}

void QuonDBSelector::setEditable(bool on)
{
    if (on) {
        if (entries.isEmpty())
            return;
        // With an edit button this merely unlocks the button, and toggleEdit opens the field once
        // it is pressed. Without one the field opens at once.
        if (editButton)
            editButton->setEnabled(true);
        else
            comboBox->setEditable(true);
        return;
    }
    if (editButton)
        editButton->setEnabled(false);
    comboBox->setEditable(false);
}

void QuonDBSelector::setSortOrder(sortOrder_t order)
{
    sortOrder = order;
    if (!sortButton)
        return;
    // If this changes the button's state, its toggled signal runs reversOrder, which emits
    // sortOrderChanged. Without a sort button only the field is set and no signal follows.
    sortButton->setChecked(order == ReversedOrder);
    if (sortOrder != order) {
        sortOrder = order;
        emit sortOrderChanged(order);
    }
}

void QuonDBSelector::setMaxLength(int n)
{
    if (n != 0 && comboBox->isEditable() && comboBox->lineEdit())
        comboBox->lineEdit()->setMaxLength(n);
    // Reserves about four fifths of the maximum length: n = 30 gives room for 24 characters.
    comboBox->setMinimumContentsLength(8 * n / 10);
}

void QuonDBSelector::setItemIcon(int index, const QIcon &icon)
{
    comboBox->setItemIcon(index, icon);
}

void QuonDBSelector::warn(const QString &text)
{
    showMessage(windowTitle(), text, PromptRequest::Warning);
}

void QuonDBSelector::remove()
{
    if (getCurrentId() == 0) {
        showMessage(windowTitle(), tr("Der Eintrag befindet sich noch nicht in der Datenbank"),
                    PromptRequest::Information);
        return;
    }
    // The entry's text comes from imports and other users: shown literally.
    PromptRequest question;
    question.kind = PromptRequest::YesNo;
    question.title = windowTitle();
    question.text = baseText(86).arg(currentEntryText());
    question.icon = PromptRequest::Question;
    question.plainText = true;
    question.defaultButton = 0;
    if (!UserPrompt::ask(question).accepted)
        return;
    // Stays empty on success; a receiver reports failure by filling it.
    QString error;
    emit removeCurrentEntry(error);
    if (!error.isEmpty())
        warn(error);
}

void QuonDBSelector::save()
{
    // A copy, because a receiver may refill the list during the signals below, which resets
    // editText.
    const QString text = editText;
    QString error;
    const int index = comboBox->currentIndex();
    if (text.isEmpty())
        error = tr("Ein leerer Eintrag kann nicht gespeichert werden!");
    else if (index < 0 || index >= entries.size())
        error = tr("Der Eintrag ist unbekannt!");
    else
        emit checkEntryValid(error);
    if (!error.isEmpty()) {
        warn(error);
        return;
    }

    QString message;
    const QString stored = currentEntryText();
    // From here on an empty message means there is nothing left to do. With the text unchanged,
    // receivers may still name other changes that need storing. With a changed text, a selector
    // accepting new entries describes the change for the question below, while any other sends the
    // update at once and goes on only if a receiver wrote something.
    if (text == stored) {
        emit checkEntryChanged(message);
    } else if (acceptsNewEntries()) {
        message = tr("<html>Sie haben den Eintrag<br><b>%1</b> geändert in <b>%2</b>.")
                      .arg(stored.toHtmlEscaped(), text.toHtmlEscaped());
    } else {
        emit updateCurrentEntry(message);
        if (message.isEmpty())
            comboBox->setItemText(index, text);
    }
    if (message.isEmpty())
        return;

    // An entry without an id has nothing to overwrite, so it is inserted without a question.
    if (getCurrentId() == 0) {
        emit insertCurrentEntry(error);
    } else {
        const QString overwrite = tr("überschreiben");
        const QString insertNew = tr("neu anlegen");
        QStringList buttons{overwrite};
        if (acceptsNewEntries())
            buttons << insertNew;
        buttons << baseText(68);
        const int choice = askButtonsRich(windowTitle(), message + QStringLiteral("<br><br>") + tr("Was wollen Sie tun?"),
                                      PromptRequest::Question, buttons, buttons.size() - 1);
        // The last button and any index out of range give an empty string, so nothing is stored.
        // With three buttons 0 and 1 count, with two only 0. Comparing texts instead of positions
        // works whether or not the second choice is offered.
        const QString chosen = choice >= 0 && choice < buttons.size() - 1 ? buttons.at(choice) : QString();
        if (chosen == overwrite) {
            emit updateCurrentEntry(error);
            if (error.isEmpty())
                comboBox->setItemText(comboBox->currentIndex(), text);
        } else if (chosen == insertNew) {
            emit insertCurrentEntry(error);
        }
    }
    if (!error.isEmpty())
        warn(error);
}

void QuonDBSelector::selected(int index)
{
    if (index >= 0 && index < entries.size()) {
        // A copy: a receiver of entrySelected may give the selector a new list.
        const QuonDBString entry = entries.at(index);
        // Only an entry with a database id can be removed.
        if (removeButton)
            removeButton->setEnabled(entry.id != 0);
        editText = entry.text;
        // The pointer leads to the local copy and is valid only during the call, so receivers must
        // not keep it.
        emit entrySelected(&entry);
        emit idSelected(entry.id);
        return;
    }
    // No valid index, as with an empty list: receivers get null and 0 and can clear their display.
    editText.clear();
    emit entrySelected(nullptr);
    emit idSelected(0);
}

void QuonDBSelector::toggleEdit()
{
    const bool on = editButton && editButton->isChecked();
    // Closing the field does not lose what was typed, since save reads editText and not the box.
    comboBox->setEditable(on);
    if (on)
        editText = currentEntryText();
    else
        save();
}

void QuonDBSelector::editTextChanged(const QString &text)
{
    editText = text;
}

void QuonDBSelector::reversOrder(bool checked)
{
    qDebug("QuonDBSelector::setReverseOrder %d", int(checked));
    // Set before the signal, so that a receiver reading the field already finds the new order.
    sortOrder = checked ? ReversedOrder : NormalOrder;
    emit sortOrderChanged(sortOrder);
}
