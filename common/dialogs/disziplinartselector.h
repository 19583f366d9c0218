#pragma once

#include "quondbstring.h"

#include <QList>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QuonComboBox;

// A discipline kind: the kind number of the rule book's discipline table,
// 0 meaning none.
typedef int DISZIPLINART;

// Picks a discipline kind from the kinds of the rule book, as a drop-down list
// or as a grid of radio buttons, and announces every change of the pick.
class DisziplinArtSelector : public QWidget
{
    Q_OBJECT

public:
    // kinds: the entries (text, kind number), kept by their provider.
    DisziplinArtSelector(QWidget *parent, const QList<QuonDBString *> &kinds, DISZIPLINART kind,
                         bool dropDown);

    // The picked kind: the id of the first entry with the shown text, 0 when none.
    DISZIPLINART disziplinArt() const;
    // Picks the entry of the kind (the first entry when none has it) and
    // announces a change.
    void setDisziplinArt(DISZIPLINART kind);
    // Replaces the entries and picks the former kind again where possible.
    void setDisziplinen(const QList<QuonDBString *> &kinds);

    // Entries over a list of kinds, such as the rule book's cached discipline
    // list; the selector only reads through them, and the list must outlive it.
    static QList<QuonDBString *> entriesOf(const QList<QuonDBString> &kinds);

    QuonComboBox *comboBox() const { return combo; }
    QButtonGroup *buttonGroup() const { return buttons; }

signals:
    void signalDisziChanged(DISZIPLINART kind);

public slots:
    void changed();

private:
    QList<QuonDBString *> entries;
    QuonComboBox *combo = nullptr;
    QButtonGroup *buttons = nullptr;
    QStringList texts;
    DISZIPLINART reported = 0;
};
