/*
 * Turns judging keys, wheel steps and clicks on legend buttons into command signals. Key presses
 * reach eventFilter() from the filtered widget, and the jury and Up/Down buttons reach
 * keyPressed(); both go through dispatchKey(), which looks the key up in the current layout table.
 * Clock and chief buttons are wired straight to their signals. A table position fixes the command
 * and the layouts differ only in label and key, so setKeymap() can swap layouts by changing one
 * pointer and relabelling. Which groups exist is fixed by the flags at construction; widgets of
 * absent groups stay null, so each access tests the flag or the pointer first.
 */
#include "wertungkeymap.h"

#include "builtinicons.h"
#include "keymapbutton.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// The position decides the command, so an entry can change its key but not its place. W and R
// stand here twice, once for the jury (entries 2 and 4) and once for the chief (11 and 14): keys
// need to be unique only within a group.
const KeymapTable tavixKeys = {{{"Shift", int(Qt::ShiftModifier)},
                                {"Q", Qt::Key_Q},
                                {"W", Qt::Key_W},
                                {"E", Qt::Key_E},
                                {"R", Qt::Key_R},
                                {"L", Qt::Key_L},
                                {"K", Qt::Key_K},
                                {"M", Qt::Key_M},
                                {"->", Qt::Key_Right},
                                {"S", Qt::Key_S},
                                {"0", Qt::Key_0},
                                {"W", Qt::Key_W},
                                {"A", Qt::Key_A},
                                {"F", Qt::Key_F},
                                {"R", Qt::Key_R},
                                {"G", Qt::Key_G}}};

// The reversing modifier is Ctrl here, so Ctrl+F6 steps entry 1 back. R serves both the clock
// reset (entry 10) and the red light (entry 14), which lie in different groups.
const KeymapTable dovrinKeys = {{{"Strg", int(Qt::ControlModifier)},
                                 {"F6", Qt::Key_F6},
                                 {"F8", Qt::Key_F8},
                                 {"F10", Qt::Key_F10},
                                 {"F12", Qt::Key_F12},
                                 {"F4", Qt::Key_F4},
                                 {"F2", Qt::Key_F2},
                                 {"M", Qt::Key_M},
                                 {"F1", Qt::Key_F1},
                                 {"T", Qt::Key_T},
                                 {"R", Qt::Key_R},
                                 {"W", Qt::Key_W},
                                 {"A", Qt::Key_A},
                                 {"F", Qt::Key_F},
                                 {"R", Qt::Key_R},
                                 {"G", Qt::Key_G}}};

// The keys of the first layout, labelled with the mark symbols.
const KeymapTable symbolKeys = {{{"+", int(Qt::ShiftModifier)},
                                 {"X", Qt::Key_Q},
                                 {"W", Qt::Key_W},
                                 {"|", Qt::Key_E},
                                 {"o", Qt::Key_R},
                                 {"%", Qt::Key_L},
                                 {"T", Qt::Key_K},
                                 {"M", Qt::Key_M},
                                 {"->", Qt::Key_Right},
                                 {"S", Qt::Key_S},
                                 {"0", Qt::Key_0},
                                 {"W", Qt::Key_W},
                                 {"A", Qt::Key_A},
                                 {"F", Qt::Key_F},
                                 {"R", Qt::Key_R},
                                 {"G", Qt::Key_G}}};

// A legend button must not take the keyboard focus: after a click the keys still have to arrive at
// the widget this legend filters.
KeymapButton *legendButton(QWidget *parent)
{
    auto *button = new KeymapButton(parent);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Returns one of three constant tables, so two calls with the same type give the same address;
// setKeymap() relies on this to notice that nothing changed. An unknown number gets the first
// layout.
const KeymapTable &KeymapTable::of(int type)
{
    switch (type) {
    case KeymapDovrin:
        return dovrinKeys;
    case KeymapSymbols:
        return symbolKeys;
    default:
        return tavixKeys;
    }
}

// Unlike KeymapTable::of(), an unknown number does not fall back to the first layout's name.
QString keymapName(int type)
{
    switch (type) {
    case KeymapTavix:
        return QStringLiteral("Tavix");
    case KeymapDovrin:
        return QStringLiteral("Dovrin");
    default:
        return QStringLiteral("???");
    }
}

// Builds the groups the flags ask for, top to bottom: clock and chief in one grid, then the jury's
// keys with the undo toggle, then the Up/Down buttons, and last the hint line that is there for
// any flags. Texts are filled in at the end, when all widgets exist.
WertungKeymap::WertungKeymap(QWidget *parent, int keymapType, int keyFlags) : QWidget(parent), flags(keyFlags)
{
    auto *outer = new QVBoxLayout(this);

    if (flags & (ClockKeys | ChiefKeys)) {
        auto *grid = new QGridLayout;
        grid->setContentsMargins(0, 0, 10, 0);
        grid->setSpacing(0);
        if (flags & JuryKeys)
            grid->setColumnMinimumWidth(2, 40);
        if (flags & ClockKeys) {
            // Signals in the order of entries 9 and 10. The buttons are connected directly to
            // them, so these clicks need no key code and ignore the undo toggle.
            void (WertungKeymap::*const commands[2])() = {&WertungKeymap::clock, &WertungKeymap::clockReset};
            for (int i = 0; i < 2; ++i) {
                clockCaptions[i] = new QLabel(this);
                clockButtons[i] = legendButton(this);
                connect(clockButtons[i], &QPushButton::clicked, this, commands[i]);
                grid->addWidget(clockCaptions[i], i, 0);
                grid->addWidget(clockButtons[i], i, 1);
            }
        }
        if (flags & ChiefKeys) {
            // Same order as entries 11 to 15, because keyMapChanged() labels button i from entry i
            // + 11. Grid rows start at 2, below the two clock rows, also when the clock group is
            // absent.
            void (WertungKeymap::*const commands[5])() = {&WertungKeymap::wechseln, &WertungKeymap::ende,
                                                          &WertungKeymap::freigeben, &WertungKeymap::AmpelRot,
                                                          &WertungKeymap::AmpelGruen};
            for (int i = 0; i < 5; ++i) {
                chiefCaptions[i] = new QLabel(this);
                chiefButtons[i] = legendButton(this);
                connect(chiefButtons[i], &QPushButton::clicked, this, commands[i]);
                grid->addWidget(chiefCaptions[i], i + 2, 0);
                grid->addWidget(chiefButtons[i], i + 2, 1);
            }
        }
        outer->addLayout(grid);
        if (flags & JuryKeys)
            outer->addSpacing(10);
    }

    if (flags & JuryKeys) {
        auto *row = new QHBoxLayout;
        auto *keys = new QGridLayout;
        for (int i = 0; i < 7; ++i) {
            juryCaptions[i] = new QLabel(this);
            juryButtons[i] = legendButton(this);
            // Jury buttons share one slot, which tells them apart by the KeyCode property that
            // keyMapChanged() writes; this way a click honours the undo toggle and a key press
            // takes the same path.
            connect(juryButtons[i], &QPushButton::clicked, this, &WertungKeymap::keyPressed);
            keys->addWidget(juryCaptions[i], i, 0);
            keys->addWidget(juryButtons[i], i, 1, Qt::AlignCenter);
        }
        row->addLayout(keys);
        auto *column = new QVBoxLayout;
        column->addStretch();
        auto *undoLine = new QHBoxLayout;
        undoLine->addSpacing(10);
        undoLine->addWidget(new QLabel(QStringLiteral("+  "), this));
        undo = new QToolButton(this);
        // A toggle rather than a push button: it stays down over several clicks, so a run of marks
        // can be taken back, until it is clicked again or setActive(true) releases it.
        undo->setCheckable(true);
        undo->setFocusPolicy(Qt::NoFocus);
        undoLine->addWidget(undo);
        undoLine->addWidget(new QLabel(QStringLiteral("   "), this));
        column->addLayout(undoLine);
        undoCaption = new QLabel(this);
        column->addWidget(undoCaption);
        column->addStretch();
        row->addLayout(column);
        outer->addLayout(row);

        outer->addSpacing(10);
        chooseCaption = new QLabel(this);
        outer->addWidget(chooseCaption);
        auto *cursorLine = new QHBoxLayout;
        cursorLine->addSpacing(10);
        cursorLabel = new QLabel(this);
        cursorLine->addWidget(cursorLabel);
        upButton = legendButton(this);
        upButton->setIcon(iconById(36));
        // The arrows belong to no layout table, so their key code is set once here and survives
        // every change of layout.
        upButton->setProperty("KeyCode", int(Qt::Key_Up));
        upButton->setAutoRepeat(true);
        connect(upButton, &QPushButton::clicked, this, &WertungKeymap::keyPressed);
        downButton = legendButton(this);
        downButton->setIcon(iconById(35));
        downButton->setProperty("KeyCode", int(Qt::Key_Down));
        downButton->setAutoRepeat(true);
        connect(downButton, &QPushButton::clicked, this, &WertungKeymap::keyPressed);
        cursorLine->addWidget(upButton);
        cursorLine->addWidget(downButton);
        outer->addLayout(cursorLine);
    }

    outer->addSpacing(10);
    hint = new QLabel(this);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    outer->addWidget(hint);

    // The captions do not depend on the layout. setKeymap() then finds no table set yet, so it
    // takes the chosen one and labels the buttons.
    languageChanged();
    setKeymap(KeymapType(keymapType));
}

WertungKeymap::~WertungKeymap() = default;

// Maps an entry number to its button, for example 12 to chiefButtons[1]. Entry 0 (the modifier)
// and entry 8 (finish) have no button and give null, as does a number outside the ranges.
KeymapButton *WertungKeymap::button(int entry) const
{
    if (entry == -1)
        return upButton;
    if (entry == -2)
        return downButton;
    if (entry >= 1 && entry <= 7)
        return juryButtons[entry - 1];
    if (entry == 9 || entry == 10)
        return clockButtons[entry - 9];
    if (entry >= 11 && entry <= 15)
        return chiefButtons[entry - 11];
    return nullptr;
}

// Compares tables, not numbers: with the first layout active, an unknown type such as 7 resolves
// to the same table and changes nothing. The stored type is normalised in the same way, so
// keymapType() names the layout really in use.
void WertungKeymap::setKeymap(KeymapType wanted)
{
    const KeymapTable *chosen = &KeymapTable::of(wanted);
    if (chosen == table)
        return;
    table = chosen;
    type = (wanted == KeymapDovrin || wanted == KeymapSymbols) ? wanted : KeymapTavix;
    keyMapChanged();
}

// Copies labels from the table to the buttons. For the jury buttons the key code has to change
// together with the label, since a click is dispatched by that code: after a switch from the first
// to the second layout, button 0 goes from Q to F6.
void WertungKeymap::keyMapChanged()
{
    if (!table)
        return;
    if (flags & JuryKeys) {
        for (int i = 0; i < 7; ++i) {
            juryButtons[i]->setText(QString::fromUtf8(table->entries[i + 1].label));
            juryButtons[i]->setProperty("KeyCode", table->entries[i + 1].key);
        }
        undo->setText(QString::fromUtf8(table->entries[0].label));
    }
    if (flags & ChiefKeys) {
        for (int i = 0; i < 5; ++i)
            chiefButtons[i]->setText(QString::fromUtf8(table->entries[i + 11].label));
    }
    if (flags & ClockKeys) {
        for (int i = 0; i < 2; ++i)
            clockButtons[i]->setText(QString::fromUtf8(table->entries[i + 9].label));
    }
}

// Renews the captions only; the key labels come from the layout and are not translated. QT_TR_NOOP
// marks the literals for the translation tools, and tr() looks them up when this runs, so the
// method can be repeated after each change of language.
void WertungKeymap::languageChanged()
{
    if (flags & JuryKeys) {
        const char *const captions[7] = {QT_TR_NOOP("X:"),       QT_TR_NOOP("Welle:"),    QT_TR_NOOP("Strich:"),
                                         QT_TR_NOOP("Kreis:"),   QT_TR_NOOP("Prozent:"),  QT_TR_NOOP("Taktisch:"),
                                         QT_TR_NOOP("Markieren:")};
        for (int i = 0; i < 7; ++i)
            juryCaptions[i]->setText(tr(captions[i]));
        undoCaption->setText(QStringLiteral("  ") + tr("= rückgängig"));
        chooseCaption->setText(tr("Übung auswählen:"));
        cursorLabel->setText(QStringLiteral("<html><b>") + tr("Cursor:") + QStringLiteral("&nbsp;&nbsp;</b></html>"));
    }
    if (flags & ChiefKeys) {
        const char *const captions[5] = {QT_TR_NOOP("Starter Wechseln:"), QT_TR_NOOP("Bitte Abschließen:"),
                                         QT_TR_NOOP("Wertung beenden:"), QT_TR_NOOP("Ampel rot:"),
                                         QT_TR_NOOP("Ampel gruen:")};
        for (int i = 0; i < 5; ++i)
            chiefCaptions[i]->setText(tr(captions[i]));
    }
    if (flags & ClockKeys) {
        clockCaptions[0]->setText(tr("Uhr Start/Stopp:"));
        clockCaptions[1]->setText(tr("Uhr rücksetzen:"));
        adjustSize();
    }
}

// Passes the direction on for entries 1 to 7. Finishing has no reverse, so entry 8 emits the same
// signal with or without the modifier.
void WertungKeymap::emitJuryCommand(int entry, bool forward)
{
    switch (entry) {
    case 1: emit stepX(forward); break;
    case 2: emit stepWelle(forward); break;
    case 3: emit stepStrich(forward); break;
    case 4: emit stepKreis(forward); break;
    case 5: emit stepProzent(forward); break;
    case 6: emit stepTaktisch(forward); break;
    case 7: emit mark(forward); break;
    case 8: emit abschliessen(); break;
    default: break;
    }
}

void WertungKeymap::emitChiefCommand(int entry)
{
    switch (entry) {
    case 11: emit wechseln(); break;
    case 12: emit ende(); break;
    case 13: emit freigeben(); break;
    case 14: emit AmpelRot(); break;
    case 15: emit AmpelGruen(); break;
    default: break;
    }
}

// Common path of key presses and jury clicks. Each group is searched on its own and gives at most
// one command, so a legend with jury and chief keys answers W in the first layout with both
// stepWelle and wechseln. A disabled legend drops the key.
void WertungKeymap::dispatchKey(int key, bool forward)
{
    if (!isEnabled())
        return;
    // Up and Down work with every combination of flags and carry their direction in the key
    // itself, so the modifier and the undo toggle have no effect on them.
    if (key == Qt::Key_Up || key == Qt::Key_Down) {
        emit stepUebung(key == Qt::Key_Down);
        return;
    }
    if (!table)
        return;
    if (flags & JuryKeys) {
        for (int entry = 1; entry <= 8; ++entry) {
            if (table->entries[entry].key == key) {
                emitJuryCommand(entry, forward);
                break;
            }
        }
    }
    if (flags & ChiefKeys) {
        for (int entry = 11; entry <= 15; ++entry) {
            if (table->entries[entry].key == key) {
                emitChiefCommand(entry);
                break;
            }
        }
    }
    if (flags & ClockKeys) {
        if (table->entries[9].key == key)
            emit clock();
        else if (table->entries[10].key == key)
            emit clockReset();
    }
}

// Works only as a slot, since it reads the key code from the button that sent the signal; a direct
// call finds no sender and does nothing. Without the jury group there is no undo toggle, and the
// step goes forward.
void WertungKeymap::keyPressed()
{
    const QObject *from = sender();
    if (!from)
        return;
    dispatchKey(from->property("KeyCode").toInt(), !(undo && undo->isChecked()));
}

// Decides on key and modifiers together. In the second layout both F1 and Ctrl+F1 are claimed, as
// entry 8 is a jury key; in the first layout neither is, so they stay with the window's shortcuts.
bool WertungKeymap::claimsKey(const QKeyEvent *press) const
{
    if (!isEnabled())
        return false;
    const int key = press->key();
    // Keys of the numeric pad carry an extra modifier flag; without removing it the pad's 0 would
    // not count as the plain 0 of entry 10.
    const Qt::KeyboardModifiers modifiers = press->modifiers() & ~Qt::KeypadModifier;
    // The jury keys come alone or with the layout's modifier that steps back;
    // the clock and chief keys alone.
    const bool back =
        (flags & JuryKeys) && table && modifiers == Qt::KeyboardModifiers(table->entries[0].key);
    if (modifiers != Qt::NoModifier && !back)
        return false;
    if (key == Qt::Key_Up || key == Qt::Key_Down)
        return true;
    if (!table)
        return false;
    const auto holds = [this, key](int first, int last) {
        for (int entry = first; entry <= last; ++entry) {
            if (table->entries[entry].key == key)
                return true;
        }
        return false;
    };
    if ((flags & JuryKeys) && holds(1, 8))
        return true;
    // With the reversing modifier only jury keys and arrows are claimed: Shift+S in the first
    // layout stays free for a shortcut, although S alone is the clock's key.
    if (back)
        return false;
    return ((flags & ClockKeys) && holds(9, 10)) || ((flags & ChiefKeys) && holds(11, 15));
}

// Handles three kinds of event of the watched widget: the shortcut query, key presses and the
// wheel. Everything else goes on unchanged.
bool WertungKeymap::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Before a key goes to the window's shortcuts (help on F1, about on
        // Ctrl+F1, ...) Qt asks the focus widget and its parents whether they
        // want it themselves. Accepting the keys of the layout makes them
        // arrive as key presses below, so no menu entry takes a judging key.
        if (claimsKey(static_cast<QKeyEvent *>(event))) {
            event->accept();
            return true;
        }
        return QWidget::eventFilter(object, event);
    }
    if (event->type() == QEvent::KeyPress) {
        auto *press = static_cast<QKeyEvent *>(event);
        const int key = press->key();
        // Holding a key down must not enter a mark again and again, so repeats count only for the
        // arrows, where they scroll through the exercises.
        if (!press->isAutoRepeat() || key == Qt::Key_Up || key == Qt::Key_Down) {
            const bool back = table && press->modifiers() == Qt::KeyboardModifiers(table->entries[0].key);
            dispatchKey(key, !back);
        }
        // Every key press ends here, also one without a command or one that comes while the legend
        // is disabled; the watched widget itself sees none of them.
        return true;
    }
    if (event->type() == QEvent::Wheel && isEnabled()) {
        auto *wheel = static_cast<QWheelEvent *>(event);
        // A wheel turn with a modifier held is left to the watched widget; only the plain wheel
        // moves through the exercises.
        if (wheel->modifiers() != Qt::NoModifier)
            return QWidget::eventFilter(object, event);
        // Qt reports a turn towards the user as a negative delta, which means the next exercise,
        // just like the Down key.
        emit stepUebung(wheel->angleDelta().y() < 0);
        wheel->accept();
        return true;
    }
    return QWidget::eventFilter(object, event);
}

// The label shows rich text, so the text is escaped first; the finish key's label "->" contains
// such a character. The unformatted text is kept in a property, from which hintText() reads it
// back.
void WertungKeymap::showHint(const QString &text, const char *colour)
{
    hint->setText(QStringLiteral("<font color=\"%1\" size=\"+2\">").arg(QLatin1String(colour)) + text.toHtmlEscaped()
                  + QStringLiteral("</font>"));
    hint->setProperty("plainHint", text);
}

QString WertungKeymap::hintText() const
{
    return hint->property("plainHint").toString();
}

// Names the key by the current layout's label of entry 8: "->" in the first layout, F1 in the
// second.
void WertungKeymap::showFinishHint()
{
    const QString key = table ? QString::fromUtf8(table->entries[8].label) : QString();
    showHint(tr("Zum Abschließen '%1' drücken").arg(key), "blue");
}

// On a disabled legend the request is ignored, so the message that the score sheet is closed stays
// in place.
void WertungKeymap::bitteAbschliessen()
{
    if (isEnabled())
        showHint(tr("Wertung bitte Abschließen"), "red");
}

// Disabling the legend also disables its child buttons, so clicks stop along with the keys.
// Enabling starts afresh: the hint is emptied and the undo toggle released, so the first mark on a
// new sheet is not taken as a step back.
void WertungKeymap::setActive(bool on)
{
    setEnabled(on);
    if (!on) {
        showHint(tr("Wertungsbogen ist abgeschlossen"), "red");
        return;
    }
    hint->clear();
    hint->setProperty("plainHint", QString());
    if (undo)
        undo->setChecked(false);
}

void WertungKeymap::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        languageChanged();
    QWidget::changeEvent(event);
}
