#pragma once

#include <QAction>
#include <QKeySequence>

class QMenu;

// A menu entry that carries its numeric id as data and is inserted into its
// parent (menu, menu bar or tool bar) before the first entry whose id is not
// smaller, so menus come out in one fixed order whoever adds the entries.
// The id is also the key under which the frame re-texts the entry.
class QuonAction : public QAction
{
public:
    QuonAction(QWidget *parent, int id);
    QuonAction(const QString &text, QWidget *parent, int id);
    QuonAction(const QString &text, QWidget *parent, QObject *receiver, const char *slot,
               const QKeySequence &shortcut, int id);
    QuonAction(const QIcon &icon, const QString &text, QWidget *parent, QObject *receiver,
               const char *slot, const QKeySequence &shortcut, int id);

    void init(QWidget *parent, QObject *receiver, const char *slot, const QKeySequence &shortcut, int id);

    // Inserts menu as a submenu of parent by id; returns its menu action.
    static QAction *insertMenu(QMenu *parent, QMenu *menu, int id);
    // The entry of parent before which an entry with this id goes, or null.
    static QAction *insertionPoint(QWidget *parent, int id);
};
