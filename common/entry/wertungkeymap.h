#pragma once

#include <QString>
#include <QWidget>

class KeymapButton;
class QGridLayout;
class QKeyEvent;
class QLabel;
class QToolButton;

// The built-in judging key layouts: 0 "Tavix", 1 "Dovrin", 2 the keys of 0
// labelled with the mark symbols.
enum KeymapType { KeymapTavix = 0, KeymapDovrin = 1, KeymapSymbols = 2 };

// One key layout: 16 entries of label and key. Entry 0 holds the keyboard
// modifier that reverses the jury keys; 1 to 8 are the jury's X, W, S, O, P,
// T, mark and finish; 9 and 10 the clock's start/stop and reset; 11 to 15
// the chief judge's change starter, ask to finish, end judging, traffic light
// red and green.
struct KeymapTable
{
    enum { Entries = 16 };
    struct Entry
    {
        const char *label;
        int key;
    };
    Entry entries[Entries];

    static const KeymapTable &of(int type);
};

// The menu name of a key layout: "Tavix", "Dovrin", or "???".
QString keymapName(int type);

// The judging keys of a jury (flag 1), of the clock (flag 2) and of the chief
// judge (flag 8) as a legend of buttons: a key pressed in the widget it
// filters, or a click on its button, becomes the command's signal. While the
// legend is enabled, the keys of its layout come before the shortcuts of the
// filtered window. A hint line below tells how to finish, that the chief
// judge asks to finish, or that the score sheet is closed.
class WertungKeymap : public QWidget
{
    Q_OBJECT

public:
    enum Flag { JuryKeys = 1, ClockKeys = 2, ChiefKeys = 8 };

    WertungKeymap(QWidget *parent, int type, int flags);
    ~WertungKeymap() override;

    // Runs the command of a key; forward false steps back.
    void dispatchKey(int key, bool forward);
    void showFinishHint();
    // Enables or disables the whole legend.
    void setActive(bool on);

    int keymapType() const { return type; }
    const KeymapTable *keymap() const { return table; }
    QString hintText() const;
    QToolButton *undoButton() const { return undo; }
    // The legend button of entry 1 to 15 (null when its group is not shown),
    // and the Up/Down buttons (entry -1 / -2).
    KeymapButton *button(int entry) const;

    bool eventFilter(QObject *object, QEvent *event) override;

signals:
    void stepUebung(bool next);
    void stepX(bool forward);
    void stepWelle(bool forward);
    void stepStrich(bool forward);
    void stepKreis(bool forward);
    void stepProzent(bool forward);
    void stepTaktisch(bool forward);
    void mark(bool forward);
    void abschliessen();
    void clock();
    void clockReset();
    void ende();
    void wechseln();
    void freigeben();
    void AmpelRot();
    void AmpelGruen();

public slots:
    void keyMapChanged();
    void languageChanged();
    void setKeymap(KeymapType type);
    void bitteAbschliessen();
    void keyPressed();

protected:
    void changeEvent(QEvent *event) override;

private:
    // The signal of a jury entry (1 to 8) or a chief judge's entry (11 to 15).
    void emitJuryCommand(int entry, bool forward);
    void emitChiefCommand(int entry);
    void showHint(const QString &text, const char *colour);
    // Whether the enabled legend takes this key away from the shortcuts.
    bool claimsKey(const QKeyEvent *press) const;

    int flags;
    const KeymapTable *table = nullptr;
    int type = -1;

    QLabel *juryCaptions[7] = {};
    KeymapButton *juryButtons[7] = {};
    QToolButton *undo = nullptr;
    QLabel *undoCaption = nullptr;
    QLabel *chooseCaption = nullptr;
    QLabel *cursorLabel = nullptr;
    KeymapButton *upButton = nullptr;
    KeymapButton *downButton = nullptr;
    QLabel *clockCaptions[2] = {};
    KeymapButton *clockButtons[2] = {};
    QLabel *chiefCaptions[5] = {};
    KeymapButton *chiefButtons[5] = {};
    QLabel *hint = nullptr;
};
