/*
 * Offers the given kinds either as a combo box or as radio buttons; exactly one of combo and
 * buttons is set, and that pointer tells the other methods which form is in use. The widgets hold
 * the pick as text, which disziplinArt() maps back to an id. User actions and setDisziplinArt()
 * both end in changed(), which compares with the last reported kind, so picking the same kind
 * twice emits one signal.
 */
#include "disziplinartselector.h"

#include "basetext.h"
#include "quoncombobox.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

DisziplinArtSelector::DisziplinArtSelector(QWidget *parent, const QList<QuonDBString *> &kinds,
                                           DISZIPLINART kind, bool dropDown)
    : QWidget(parent)
{
    // Queued connections and signal spies need the kind's type name.
    qRegisterMetaType<DISZIPLINART>("DISZIPLINART");
    auto *layout = new QVBoxLayout(this);
    entries = kinds;
    if (dropDown) {
        combo = new QuonComboBox(false, this, "Disziplin Art");
        // activated fires only for a choice by the user, so refilling the list in code does not
        // run changed() by itself.
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, &DisziplinArtSelector::changed);
        setDisziplinen(kinds);
        layout->addWidget(combo);
    } else {
        buttons = new QButtonGroup(this);
        buttons->setExclusive(true);
        auto *box = new QGroupBox(baseText(15), this);
        auto *grid = new QGridLayout(box);
        for (int i = 0; i < entries.size(); ++i) {
            auto *button = new QRadioButton(entries.at(i)->text, box);
            buttons->addButton(button);
            connect(button, &QRadioButton::clicked, this, &DisziplinArtSelector::changed);
            // Fills two rows column by column: entry 3 lands in row 1, column 1.
            grid->addWidget(button, i % 2, i / 2);
            if (i == 0)
                button->setChecked(true);
        }
        layout->addWidget(box);
    }
    setDisziplinArt(kind);
}

DISZIPLINART DisziplinArtSelector::disziplinArt() const
{
    QString text;
    if (combo) {
        text = combo->currentText();
    } else if (buttons) {
        if (QAbstractButton *checked = buttons->checkedButton())
            text = checked->text();
    }
    if (text.isEmpty())
        return 0;
    for (const QuonDBString *entry : entries) {
        if (entry && entry->text == text)
            return entry->id;
    }
    return 0;
}

void DisziplinArtSelector::changed()
{
    const DISZIPLINART kind = disziplinArt();
    if (kind == reported)
        return;
    reported = kind;
    emit signalDisziChanged(kind);
}

void DisziplinArtSelector::setDisziplinArt(DISZIPLINART kind)
{
    int row = 0;
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i) && entries.at(i)->id == kind) {
            row = i;
            break;
        }
    }
    if (combo) {
        combo->setCurrentIndex(row);
    } else if (buttons) {
        const QList<QAbstractButton *> all = buttons->buttons();
        if (row < all.size())
            all.at(row)->setChecked(true);
    }
    changed();
}

void DisziplinArtSelector::setDisziplinen(const QList<QuonDBString *> &kinds)
{
    // Must be read before entries is replaced, because the shown text is looked up in the old
    // list.
    const DISZIPLINART former = disziplinArt();
    entries = kinds;
    if (combo) {
        // A null entry still adds an empty text, so that combo rows and entry indexes stay equal,
        // as setDisziplinArt() needs.
        texts.clear();
        for (const QuonDBString *entry : entries)
            texts << (entry ? entry->text : QString());
        combo->clear();
        combo->addItems(texts);
    }
    setDisziplinArt(former);
}

QList<QuonDBString *> DisziplinArtSelector::entriesOf(const QList<QuonDBString> &kinds)
{
    QList<QuonDBString *> list;
    for (const QuonDBString &kind : kinds)
        list << const_cast<QuonDBString *>(&kind);
    return list;
}
