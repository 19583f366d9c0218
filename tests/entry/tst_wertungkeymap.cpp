/*
 * Drives a key legend from outside and compares the signals it emits as lines of text. Key and
 * wheel events sent to a Host pass through the legend first, installed as the host's event filter,
 * so whatever the Host still records is what the legend let through. Other tests do without a host
 * and click the legend's buttons directly. A Recorder, connected once the legend exists, collects
 * the signals in order of emission, and take() empties it between steps. The two numbers given to
 * each legend choose its key layout and the parts it consists of.
 */
#include "keymapbutton.h"
#include "testenv.h"
#include "wertungkeymap.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QToolButton>
#include <QWheelEvent>

namespace {

// The widget a legend filters; it records every key and wheel event it gets.
class Host : public QWidget
{
public:
    // An empty list after sending an event means the legend's filter consumed it.
    QStringList seen;

protected:
    void keyPressEvent(QKeyEvent *event) override { seen << QStringLiteral("key %1").arg(event->key()); }
    void wheelEvent(QWheelEvent *event) override
    {
        seen << QStringLiteral("wheel");
        // Stops the event here; an ignored wheel event would be offered to the parent widget next.
        event->accept();
    }
};

// Every signal of a legend as one line each, "stepX(1)" or "clock()".
class Recorder
{
public:
    // The map must not be null and must already exist. Signals emitted before this point are not
    // recorded.
    explicit Recorder(WertungKeymap *map)
    {
        const struct
        {
            const char *name;
            // One member pointer type fits all of these signals because they share the bool
            // parameter, which lets a single loop connect them.
            void (WertungKeymap::*signal)(bool);
        } steps[] = {{"stepUebung", &WertungKeymap::stepUebung}, {"stepX", &WertungKeymap::stepX},
                     {"stepWelle", &WertungKeymap::stepWelle},   {"stepStrich", &WertungKeymap::stepStrich},
                     {"stepKreis", &WertungKeymap::stepKreis},   {"stepProzent", &WertungKeymap::stepProzent},
                     {"stepTaktisch", &WertungKeymap::stepTaktisch}, {"mark", &WertungKeymap::mark}};
        for (const auto &step : steps) {
            const QString name = QString::fromLatin1(step.name);
            // The name is captured by value since the loop's string is gone when the signal
            // arrives. The bool is written as a number, so stepX(true) becomes "stepX(1)".
            QObject::connect(map, step.signal, &guard,
                             [this, name](bool on) { lines << QStringLiteral("%1(%2)").arg(name).arg(int(on)); });
        }
        const struct
        {
            const char *name;
            // These signals carry no argument, so they need a pointer type and a loop of their
            // own.
            void (WertungKeymap::*signal)();
        } commands[] = {{"abschliessen", &WertungKeymap::abschliessen}, {"clock", &WertungKeymap::clock},
                        {"clockReset", &WertungKeymap::clockReset},     {"ende", &WertungKeymap::ende},
                        {"wechseln", &WertungKeymap::wechseln},         {"freigeben", &WertungKeymap::freigeben},
                        {"AmpelRot", &WertungKeymap::AmpelRot},         {"AmpelGruen", &WertungKeymap::AmpelGruen}};
        for (const auto &command : commands) {
            const QString name = QString::fromLatin1(command.name) + QStringLiteral("()");
            QObject::connect(map, command.signal, &guard, [this, name] { lines << name; });
        }
    }
    // Returns the lines gathered since the last call and forgets them, so the next comparison
    // covers new signals alone.
    QStringList take()
    {
        const QStringList got = lines;
        lines.clear();
        return got;
    }

private:
    // Context object of the connections: Recorder is no QObject itself, and the lambdas use its
    // this pointer. Destroying guard disconnects them.
    QObject guard;
    QStringList lines;
};

// Sends the press straight to the widget, synchronously. The event filter runs, but window
// shortcuts get no chance to take the key; shortcuts() covers that path. With repeat set, the
// event looks like one from a key being held down.
void press(QWidget *host, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool repeat = false)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), repeat);
    QApplication::sendEvent(host, &event);
}

// Sends one vertical wheel turn and tells whether somebody accepted it. A delta of 120 is one
// usual notch away from the user, -120 one towards the user.
bool wheel(QWidget *host, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(host, &event);
    return event.isAccepted();
}

} // namespace

// Qt Test runs each private slot as a test; a slot named like another plus "_data" supplies that
// test's rows instead.
class TestWertungKeymap : public QObject
{
    Q_OBJECT

private slots:
    void keys_data();
    void keys();
    void shortcuts_data();
    void shortcuts();
    void heldKeys();
    void undoToggle();
    void disabledLegend();
    void wheelSteps();
    void chooseLayout();
    void hints();
    void legendButtons();
    void captions();
    void names_data();
    void names();
};

// The flags add up from bits: 1 brings the judging keys, 8 the chief's keys, and 9 is both at
// once. The rows compare whole lists, so the order of several signals counts too.
void TestWertungKeymap::keys_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("emitted");
    // Plain ints, because the modifiers column is an int and the values have to combine with the |
    // operator.
    const int shift = Qt::ShiftModifier, control = Qt::ControlModifier;
    QTest::newRow("Q") << 0 << 1 << int(Qt::Key_Q) << 0 << QStringList{"stepX(1)"};
    QTest::newRow("Shift+Q") << 0 << 1 << int(Qt::Key_Q) << shift << QStringList{"stepX(0)"};
    // The undo modifier has to stand alone: with Control held as well, Q counts up again.
    QTest::newRow("Shift+Control+Q") << 0 << 1 << int(Qt::Key_Q) << (shift | control) << QStringList{"stepX(1)"};
    QTest::newRow("Right") << 0 << 1 << int(Qt::Key_Right) << 0 << QStringList{"abschliessen()"};
    QTest::newRow("W E R L K M") << 0 << 1 << int(Qt::Key_K) << shift << QStringList{"stepTaktisch(0)"};
    QTest::newRow("M") << 0 << 1 << int(Qt::Key_M) << 0 << QStringList{"mark(1)"};
    QTest::newRow("F6") << 1 << 1 << int(Qt::Key_F6) << 0 << QStringList{"stepX(1)"};
    QTest::newRow("Control+F6") << 1 << 1 << int(Qt::Key_F6) << control << QStringList{"stepX(0)"};
    // In type 1 Control is the undo modifier, so Shift makes no difference to a key sent directly.
    QTest::newRow("Shift+F6") << 1 << 1 << int(Qt::Key_F6) << shift << QStringList{"stepX(1)"};
    QTest::newRow("F1") << 1 << 1 << int(Qt::Key_F1) << 0 << QStringList{"abschliessen()"};
    // No signal is expected, yet keys() still demands that the press does not reach the host.
    QTest::newRow("Q in type 1") << 1 << 1 << int(Qt::Key_Q) << 0 << QStringList{};
    QTest::newRow("symbols: E is the bar") << 2 << 1 << int(Qt::Key_E) << 0 << QStringList{"stepStrich(1)"};
    QTest::newRow("R: reset and red") << 1 << 10 << int(Qt::Key_R) << 0 << QStringList{"AmpelRot()", "clockReset()"};
    QTest::newRow("T: clock") << 1 << 10 << int(Qt::Key_T) << 0 << QStringList{"clock()"};
    QTest::newRow("A asks to finish") << 0 << 8 << int(Qt::Key_A) << 0 << QStringList{"ende()"};
    QTest::newRow("F ends") << 0 << 8 << int(Qt::Key_F) << 0 << QStringList{"freigeben()"};
    // W has a meaning in both sets of keys, so with flags 9 = 1 + 8 one press gives two signals,
    // the judging one first.
    QTest::newRow("W in jury and chief keys") << 0 << 9 << int(Qt::Key_W) << 0
                                              << QStringList{"stepWelle(1)", "wechseln()"};
    QTest::newRow("chief keys only: Q") << 0 << 8 << int(Qt::Key_Q) << 0 << QStringList{};
    // The cursor keys work without the judging bit 1, here with 8 and in the next row with 2.
    QTest::newRow("Up") << 0 << 8 << int(Qt::Key_Up) << 0 << QStringList{"stepUebung(0)"};
    QTest::newRow("Down") << 1 << 2 << int(Qt::Key_Down) << 0 << QStringList{"stepUebung(1)"};
}

void TestWertungKeymap::keys()
{
    QFETCH(int, type);
    QFETCH(int, flags);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, emitted);
    Host host;
    WertungKeymap map(&host, type, flags);
    host.installEventFilter(&map);
    Recorder recorder(&map);
    // The int from the data row is turned back into modifier flags.
    press(&host, key, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(recorder.take(), emitted);
    // Every key press is the legend's.
    QVERIFY(host.seen.isEmpty());
}

// Each row assigns the key in question to a window shortcut and says who wins it, the legend or
// the shortcut.
void TestWertungKeymap::shortcuts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("flags");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("keys");
    // What the legend emits; nothing means the window's shortcut took the key.
    QTest::addColumn<QStringList>("emitted");
    // The window's own shortcuts: help F1, about Ctrl+F1, fullscreen Ctrl+F,
    // quit Ctrl+Q; and the function keys of the second layout.
    QTest::newRow("F1 finishes") << 1 << 1 << true << "F1" << QStringList{"abschliessen()"};
    // Finishing has no undo, so Ctrl+F1 does the same as F1, whereas Ctrl+F6 below reverses F6.
    QTest::newRow("Ctrl+F1 finishes") << 1 << 1 << true << "Ctrl+F1" << QStringList{"abschliessen()"};
    QTest::newRow("F6") << 1 << 1 << true << "F6" << QStringList{"stepX(1)"};
    QTest::newRow("Ctrl+F6") << 1 << 1 << true << "Ctrl+F6" << QStringList{"stepX(0)"};
    QTest::newRow("F8") << 1 << 1 << true << "F8" << QStringList{"stepWelle(1)"};
    QTest::newRow("F10") << 1 << 1 << true << "F10" << QStringList{"stepStrich(1)"};
    QTest::newRow("Ctrl+F10") << 1 << 1 << true << "Ctrl+F10" << QStringList{"stepStrich(0)"};
    QTest::newRow("F12") << 1 << 1 << true << "F12" << QStringList{"stepKreis(1)"};
    QTest::newRow("F4") << 1 << 1 << true << "F4" << QStringList{"stepProzent(1)"};
    QTest::newRow("F2") << 1 << 1 << true << "F2" << QStringList{"stepTaktisch(1)"};
    QTest::newRow("M") << 1 << 1 << true << "M" << QStringList{"mark(1)"};
    QTest::newRow("Down") << 1 << 1 << true << "Down" << QStringList{"stepUebung(1)"};
    QTest::newRow("type 0: Shift+Q") << 0 << 1 << true << "Shift+Q" << QStringList{"stepX(0)"};
    QTest::newRow("type 0: Right") << 0 << 1 << true << "Right" << QStringList{"abschliessen()"};
    QTest::newRow("chief: G") << 1 << 10 << true << "G" << QStringList{"AmpelGruen()"};
    QTest::newRow("chief: R") << 1 << 10 << true << "R" << QStringList{"AmpelRot()", "clockReset()"};
    // Keys that are not the layout's keep their shortcuts.
    QTest::newRow("type 0: F1") << 0 << 1 << true << "F1" << QStringList();
    QTest::newRow("type 0: Ctrl+F1") << 0 << 1 << true << "Ctrl+F1" << QStringList();
    QTest::newRow("type 0: Ctrl+Q") << 0 << 1 << true << "Ctrl+Q" << QStringList();
    // Sent directly, Shift+F6 steps X as in keys_data(). Here a shortcut wants the same
    // combination, and the legend leaves it to the shortcut.
    QTest::newRow("Shift is not the modifier") << 1 << 1 << true << "Shift+F6" << QStringList();
    QTest::newRow("F3 is no key of the layout") << 1 << 1 << true << "F3" << QStringList();
    // F without a modifier is one of the chief's keys; with Ctrl it stays with the shortcut.
    QTest::newRow("chief: Ctrl+F") << 1 << 10 << true << "Ctrl+F" << QStringList();
    QTest::newRow("chief: F1") << 1 << 10 << true << "F1" << QStringList();
    // While the judging keys are off, shortcuts take their keys as ever.
    QTest::newRow("F1 while off") << 1 << 1 << false << "F1" << QStringList();
    QTest::newRow("Ctrl+F6 while off") << 1 << 1 << false << "Ctrl+F6" << QStringList();
}

void TestWertungKeymap::shortcuts()
{
    QFETCH(int, type);
    QFETCH(int, flags);
    QFETCH(bool, active);
    QFETCH(QString, keys);
    QFETCH(QStringList, emitted);
    Host host;
    WertungKeymap map(&host, type, flags);
    host.installEventFilter(&map);
    map.setActive(active);
    const QKeySequence sequence(keys);
    QAction action(&host);
    action.setShortcut(sequence);
    // A shortcut works only once its action belongs to a widget, so setting the key sequence alone
    // would not be enough.
    host.addAction(&action);
    int triggered = 0;
    connect(&action, &QAction::triggered, this, [&triggered] { ++triggered; });
    host.show();
    QApplication::setActiveWindow(&host);
    // The action has the default window context, so its shortcut fires only while the host's
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    Recorder recorder(&map);

    // Pressed as the keyboard delivers it: through the window, so that the
    // shortcuts have their say first.
    const auto key = Qt::Key(sequence[0] & ~Qt::KeyboardModifierMask);
    // The sequence's first entry packs key and modifiers into one number. The two masks split it,
    // so "Ctrl+F6" gives Key_F6 and ControlModifier.
    const auto modifiers = Qt::KeyboardModifiers(sequence[0] & Qt::KeyboardModifierMask);
    QTest::keyClick(host.windowHandle(), key, modifiers);
    QCOMPARE(recorder.take(), emitted);
    // Exactly one side may react: either the legend emits and the shortcut stays quiet, or the
    // legend emits nothing and the shortcut fires once.
    QCOMPARE(triggered, emitted.isEmpty() ? 1 : 0);
    QCOMPARE(host.seen, QStringList());
}

void TestWertungKeymap::heldKeys()
{
    Host host;
    WertungKeymap map(&host, 0, 1);
    host.installEventFilter(&map);
    Recorder recorder(&map);
    press(&host, Qt::Key_Q);
    // Repeats of a judging key are swallowed without a signal, so holding Q down counts one X and
    // not a whole series.
    press(&host, Qt::Key_Q, Qt::NoModifier, true);
    press(&host, Qt::Key_Q, Qt::NoModifier, true);
    QCOMPARE(recorder.take(), QStringList{"stepX(1)"});
    press(&host, Qt::Key_Down);
    // Cursor keys do act on repeats: one press and two repeats make three steps, which lets a held
    // key run through the exercises.
    press(&host, Qt::Key_Down, Qt::NoModifier, true);
    press(&host, Qt::Key_Down, Qt::NoModifier, true);
    QCOMPARE(recorder.take(), QStringList({"stepUebung(1)", "stepUebung(1)", "stepUebung(1)"}));
    QVERIFY(host.seen.isEmpty());
}

void TestWertungKeymap::undoToggle()
{
    WertungKeymap map(nullptr, 0, 1);
    Recorder recorder(&map);
    map.button(1)->click();
    QCOMPARE(recorder.take(), QStringList{"stepX(1)"});
    QCOMPARE(map.undoButton()->text(), QStringLiteral("Shift"));
    // The toggle replaces the modifier key for mouse users. It stays down after a click on another
    // button, so several undo steps can follow each other.
    map.undoButton()->click();
    QVERIFY(map.undoButton()->isChecked());
    map.button(1)->click();
    map.button(-1)->click();
    QCOMPARE(recorder.take(), QStringList({"stepX(0)", "stepUebung(0)"}));
    // Activating the legend releases the toggle, even though the legend was active before. The
    // next click therefore counts up again.
    map.setActive(true);
    QVERIFY(!map.undoButton()->isChecked());
    map.button(6)->click();
    QCOMPARE(recorder.take(), QStringList{"stepTaktisch(1)"});
}

void TestWertungKeymap::disabledLegend()
{
    Host host;
    // 11 = 1 + 2 + 8, so judging and chief's keys are both present and both have to fall silent.
    WertungKeymap map(&host, 0, 11);
    host.installEventFilter(&map);
    Recorder recorder(&map);
    map.setActive(false);
    press(&host, Qt::Key_Q);
    press(&host, Qt::Key_Down);
    wheel(&host, -120);
    QCOMPARE(recorder.take(), QStringList());
    // The two kinds of event differ when the legend is off: key presses are still kept from the
    // host, the wheel goes through to it.
    QCOMPARE(host.seen, QStringList{"wheel"});
    // A direct call bypasses the event filter, so dispatchKey() has to respect the inactive state
    // by itself.
    map.dispatchKey(Qt::Key_Q, true);
    QCOMPARE(recorder.take(), QStringList());
    // The request to finish does not replace the closing text here; on an active legend it does,
    // see hints().
    map.bitteAbschliessen();
    QCOMPARE(map.hintText(), QStringLiteral("Wertungsbogen ist abgeschlossen"));
}

void TestWertungKeymap::wheelSteps()
{
    Host host;
    WertungKeymap map(&host, 0, 1);
    host.installEventFilter(&map);
    Recorder recorder(&map);
    // Turning towards the user moves to the next exercise, like Down; turning away moves back,
    // like Up.
    QVERIFY(wheel(&host, -120));
    QVERIFY(wheel(&host, 120));
    QCOMPARE(recorder.take(), QStringList({"stepUebung(1)", "stepUebung(0)"}));
    QVERIFY(host.seen.isEmpty());
    // With Control held the wheel is not the legend's and reaches the host.
    wheel(&host, -120, Qt::ControlModifier);
    QCOMPARE(recorder.take(), QStringList());
    QCOMPARE(host.seen, QStringList{"wheel"});
}

void TestWertungKeymap::chooseLayout()
{
    WertungKeymap map(nullptr, 1, 11);
    QCOMPARE(map.keymapType(), 1);
    QCOMPARE(map.button(1)->text(), QStringLiteral("F6"));
    // The key code is kept apart from the caption. In the symbols layout below, button 3 reads "|"
    // while its key is E.
    QCOMPARE(map.button(1)->property("KeyCode").toInt(), int(Qt::Key_F6));
    QCOMPARE(map.button(9)->text(), QStringLiteral("T"));
    QCOMPARE(map.button(15)->text(), QStringLiteral("G"));
    // 7 is no known layout, so the legend falls back to layout 0 instead of keeping layout 1.
    map.setKeymap(KeymapType(7));
    QCOMPARE(map.keymapType(), 0);
    // Compares addresses: the legend must use the shared table itself, not a copy.
    QCOMPARE(map.keymap(), &KeymapTable::of(0));
    QCOMPARE(map.button(1)->text(), QStringLiteral("Q"));
    QCOMPARE(map.button(10)->text(), QStringLiteral("0"));
    // The same layout again changes nothing, even texts changed meanwhile.
    map.button(1)->setText(QStringLiteral("x"));
    map.setKeymap(KeymapTavix);
    QCOMPARE(map.button(1)->text(), QStringLiteral("x"));
    map.setKeymap(KeymapSymbols);
    QCOMPARE(map.button(3)->text(), QStringLiteral("|"));
    QCOMPARE(map.undoButton()->text(), QStringLiteral("+"));
    QCOMPARE(map.button(3)->property("KeyCode").toInt(), int(Qt::Key_E));
}

void TestWertungKeymap::hints()
{
    WertungKeymap map(nullptr, 0, 1);
    map.showFinishHint();
    // The key in the hint comes from the current layout: an arrow for Right in type 0, F1 after
    // the change to type 1.
    QCOMPARE(map.hintText(), QStringLiteral("Zum Abschließen '->' drücken"));
    map.setKeymap(KeymapDovrin);
    map.showFinishHint();
    QCOMPARE(map.hintText(), QStringLiteral("Zum Abschließen 'F1' drücken"));
    map.bitteAbschliessen();
    QCOMPARE(map.hintText(), QStringLiteral("Wertung bitte Abschließen"));
    // findChildren() lists children in the order they were added, so this relies on the hint label
    // being the legend's last label.
    const QLabel *hint = map.findChildren<QLabel *>().last();
    // The label holds the text with its colour markup, while hintText() gives it without.
    QVERIFY(hint->text().contains(QStringLiteral("red")));
    map.setActive(false);
    QCOMPARE(map.hintText(), QStringLiteral("Wertungsbogen ist abgeschlossen"));
    QVERIFY(!map.isEnabled());
    map.setActive(true);
    // Reactivating clears the hint in both forms, so the closing text does not linger.
    QVERIFY(map.hintText().isEmpty());
    QVERIFY(hint->text().isEmpty());
}

void TestWertungKeymap::legendButtons()
{
    WertungKeymap map(nullptr, 0, 11);
    Recorder recorder(&map);
    // Each button gives one signal, unlike the R key, which emits both AmpelRot and clockReset.
    for (int entry : {9, 10, 11, 12, 13, 14, 15})
        map.button(entry)->click();
    QCOMPARE(recorder.take(), QStringList({"clock()", "clockReset()", "wechseln()", "ende()", "freigeben()",
                                           "AmpelRot()", "AmpelGruen()"}));
    KeymapButton *button = map.button(1);
    // Without focus policy None a click would take the keyboard focus away from the widget being
    // judged.
    QCOMPARE(button->focusPolicy(), Qt::NoFocus);
    QCOMPARE(button->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
    // The qualified call skips KeymapButton's override and yields the plain push button's hint as
    // the reference.
    const int hinted = button->QPushButton::sizeHint().height();
    button->resize(40, hinted + 5);
    // The button asks for a square as high as it currently is, up to 5 pixels above the plain
    // hint. With a hint of 25, a height of 30 gives 30 x 30, but 31 falls back to 25 x 25. The
    // width of 40 plays no part.
    QCOMPARE(button->sizeHint(), QSize(hinted + 5, hinted + 5));
    button->resize(40, hinted + 6);
    QCOMPARE(button->sizeHint(), QSize(hinted, hinted));
    const int minimum = button->QPushButton::minimumSizeHint().height();
    QCOMPARE(button->minimumSizeHint(), QSize(minimum, minimum));
    QCOMPARE(map.button(-2)->property("KeyCode").toInt(), int(Qt::Key_Down));
    // The button for Down repeats while held, matching the repeats accepted from the key.
    QVERIFY(map.button(-2)->autoRepeat());
    QCOMPARE(map.undoButton()->focusPolicy(), Qt::NoFocus);
}

void TestWertungKeymap::captions()
{
    WertungKeymap jury(nullptr, 0, 1);
    QStringList texts;
    for (const QLabel *label : jury.findChildren<QLabel *>())
        texts << label->text();
    // The captions are compared whole, including the blanks and markup.
    for (const char *caption : {"X:", "Welle:", "Strich:", "Kreis:", "Prozent:", "Taktisch:", "Markieren:",
                                "  = rückgängig", "Übung auswählen:", "+  ", "   ",
                                "<html><b>Cursor:&nbsp;&nbsp;</b></html>"})
        QVERIFY2(texts.contains(QString::fromUtf8(caption)), caption);
    QVERIFY(!texts.contains(QStringLiteral("Ampel rot:")));
    WertungKeymap chief(nullptr, 0, 10);
    // The list is reused, so the first legend's captions must go before the second's are gathered.
    texts.clear();
    for (const QLabel *label : chief.findChildren<QLabel *>())
        texts << label->text();
    for (const char *caption : {"Starter Wechseln:", "Bitte Abschließen:", "Wertung beenden:", "Ampel rot:",
                                "Ampel gruen:", "Uhr Start/Stopp:", "Uhr rücksetzen:"})
        QVERIFY2(texts.contains(QString::fromUtf8(caption)), caption);
    // Entries whose part is not in the flags have no button, and button() returns null for them.
    QVERIFY(!chief.button(1));
}

void TestWertungKeymap::names_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "Tavix";
    QTest::newRow("1") << 1 << "Dovrin";
    // Layout 2 can be chosen but has no name, so it gets the same placeholder as the invalid -1.
    QTest::newRow("2") << 2 << "???";
    QTest::newRow("-1") << -1 << "???";
}

void TestWertungKeymap::names()
{
    QFETCH(int, type);
    QFETCH(QString, name);
    QCOMPARE(keymapName(type), name);
}

TAVIX_TEST_MAIN(TestWertungKeymap)
#include "tst_wertungkeymap.moc"
