/*
 * Sets up a menu entry and finds its place by id. All constructors end in init(), which stores the
 * id as the action's data and then asks insertionPoint() where to insert; insertMenu() does the
 * same for submenus.
 */
#include "quonaction.h"

#include <QMenu>

QuonAction::QuonAction(QWidget *parent, int id)
    : QAction(parent)
{
    init(parent, nullptr, nullptr, QKeySequence(), id);
}

QuonAction::QuonAction(const QString &text, QWidget *parent, int id)
    : QAction(text, parent)
{
    init(parent, nullptr, nullptr, QKeySequence(), id);
}

QuonAction::QuonAction(const QString &text, QWidget *parent, QObject *receiver, const char *slot,
                       const QKeySequence &shortcut, int id)
    : QAction(text, parent)
{
    init(parent, receiver, slot, shortcut, id);
}

QuonAction::QuonAction(const QIcon &icon, const QString &text, QWidget *parent, QObject *receiver,
                       const char *slot, const QKeySequence &shortcut, int id)
    : QAction(icon, text, parent)
{
    init(parent, receiver, slot, shortcut, id);
}

void QuonAction::init(QWidget *parent, QObject *receiver, const char *slot, const QKeySequence &shortcut,
                      int id)
{
    setData(id);
    if (receiver && slot)
        connect(this, SIGNAL(triggered(bool)), receiver, slot);
    // An empty sequence leaves the action without a shortcut.
    if (!shortcut.isEmpty())
        setShortcut(shortcut);
    if (!parent)
        return;
    // A null insertion point makes insertAction() append the entry at the end.
    parent->insertAction(insertionPoint(parent, id), this);
}

QAction *QuonAction::insertionPoint(QWidget *parent, int id)
{
    const QList<QAction *> entries = parent->actions();
    for (QAction *entry : entries) {
        // Entries without data, such as plain separators, have no id and are passed over.
        if (!entry->data().isValid())
            continue;
        // With ids 10, 20 and 30 present, 25 goes before 30, and a second 20 goes before the
        // first.
        if (entry->data().toInt() >= id)
            return entry;
    }
    return nullptr;
}

QAction *QuonAction::insertMenu(QMenu *parent, QMenu *menu, int id)
{
    QAction *before = insertionPoint(parent, id);
    QAction *action = before ? parent->insertMenu(before, menu) : parent->addMenu(menu);
    action->setData(id);
    return action;
}
