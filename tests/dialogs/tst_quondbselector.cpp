/*
 * Checks QuonDBSelector, a combo box of id and text pairs with optional edit, save, remove and
 * sort buttons, through its signals, its public widgets and the boxes it opens. A typical test
 * fills a selector with setList(), picks an entry, scripts the reply and then clicks or calls as
 * the user would. The selector passes its requests on as signals with a QString reference, and a
 * Receiver writes a veto or a list of changes into it before the emit returns. Questions and
 * warnings go to a ScriptedPrompter that lives for one test run, so replies must be queued before
 * the action that asks. One test removes the prompter to reach a real message box.
 */
#include "basetext.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "quoncombobox.h"
#include "quondbselector.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTextDocument>
#include <QtTest>

namespace {

// Stands in for the owner of a selector: records every request and check in
// order and answers with the veto or change texts the test gives it.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // The connections are direct, as both objects live in one thread, so the text written into the
    // reference is there when the selector's emit returns. A queued connection could not carry the
    // veto back. With this as context the connections end with the receiver.
    explicit Receiver(QuonDBSelector *selector)
    {
        connect(selector, &QuonDBSelector::removeCurrentEntry, this, [this](QString &e) { note("remove", e); });
        connect(selector, &QuonDBSelector::updateCurrentEntry, this, [this](QString &e) { note("update", e); });
        connect(selector, &QuonDBSelector::insertCurrentEntry, this, [this](QString &e) { note("insert", e); });
        connect(selector, &QuonDBSelector::checkEntryValid, this, [this](QString &e) { note("valid", e); });
        // Appends instead of assigning, and skips the check for an empty text that note() makes.
        // This signal reports what else has changed; it is no veto.
        connect(selector, &QuonDBSelector::checkEntryChanged, this, [this](QString &e) {
            calls << QStringLiteral("changed");
            e += changes;
        });
    }
    QStringList calls;
    QHash<QString, QString> vetoes; // request -> veto text
    QString changes;

private:
    // Logs the request first, so it is recorded even if the check below fails. The text must
    // arrive empty: a leftover from an earlier request would look like a veto. A request without
    // an entry in vetoes gets a null string, which means consent.
    void note(const char *what, QString &error)
    {
        const QString name = QLatin1String(what);
        calls << name;
        QVERIFY(error.isEmpty());
        error = vetoes.value(name);
    }
};

// The ids 3, 7 and 9 differ from the indexes 0, 1 and 2, so code that mixes up id and index fails
// the comparisons.
QList<QuonDBString> threeEntries()
{
    return {QuonDBString(QStringLiteral("Anna"), 3), QuonDBString(QStringLiteral("Bert"), 7),
            QuonDBString(QStringLiteral("Carl"), 9)};
}

QStringList comboTexts(const QuonDBSelector &s)
{
    QStringList texts;
    for (int i = 0; i < s.comboBox->count(); ++i)
        texts << s.comboBox->itemText(i);
    return texts;
}

// Makes the selector accept new entries. Called before setList(), it gives the list an extra empty
// entry with id 0 at index 0, so the three test entries become four and Bert moves from index 1 to
// 2.
void makeAccepting(QuonDBSelector &s)
{
    s.comboBox->setInsertPolicy(QComboBox::InsertAtCurrent);
    s.comboBox->setEditable(true);
}

// The user's text in the editable combo box.
void type(QuonDBSelector &s, const QString &text)
{
    // A combo box made editable only here keeps its NoInsert policy, so the selector still does
    // not accept new entries and saving means renaming.
    if (!s.comboBox->isEditable())
        s.comboBox->setEditable(true);
    s.comboBox->setEditText(text);
}

const QString overwrite = QStringLiteral("überschreiben");
const QString insertNew = QStringLiteral("neu anlegen");

} // namespace

class TstQuonDBSelector : public QObject
{
    Q_OBJECT
    ScriptedPrompter *prompter = nullptr;

private slots:
    // Runs before each data row as well, so no recorded request or queued reply carries over to
    // the next row. The selectors are not handed the prompter; it takes effect by being
    // constructed.
    void init() { prompter = new ScriptedPrompter; }
    void cleanup() { delete prompter; }

    void emptyAcceptingListHasTheNewEntry()
    {
        QuonDBSelector s(nullptr, QuonDBSelector::SaveButton | QuonDBSelector::RemoveButton, 0);
        s.setWindowTitle(QStringLiteral("Namen"));
        makeAccepting(s);
        Receiver receiver(&s);
        QSignalSpy ids(&s, &QuonDBSelector::idSelected);
        s.setList({});
        // An empty list still yields the new entry, with empty text and id 0, and its selection is
        // signalled once.
        QCOMPARE(s.entries.size(), 1);
        QCOMPARE(s.entries.first(), QuonDBString());
        QCOMPARE(comboTexts(s), QStringList{QString()});
        QCOMPARE(s.getCurrentId(), 0);
        QCOMPARE(ids.size(), 1);
        // Id 0 stands for an entry not yet stored, so remove() only informs the user. No question
        // is asked and the owner gets no request.
        s.remove();
        QCOMPARE(prompter->texts(), QStringList{QStringLiteral("Der Eintrag befindet sich noch nicht in der Datenbank")});
        QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Information));
        QCOMPARE(prompter->requests().first().title, QStringLiteral("Namen"));
        QVERIFY(receiver.calls.isEmpty());
    }

    void removeAsksAndReportsTheVeto_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("veto");
        QTest::addColumn<QStringList>("calls");
        // Counts the question itself plus, after a veto, the warning that shows the veto text:
        // "yes, vetoed" gives 1 + 1 = 2.
        QTest::addColumn<int>("boxes");
        QTest::newRow("no") << false << QString() << QStringList() << 1;
        QTest::newRow("yes") << true << QString() << QStringList{"remove"} << 1;
        QTest::newRow("yes, vetoed") << true << QStringLiteral("noch benutzt") << QStringList{"remove"} << 2;
    }
    void removeAsksAndReportsTheVeto()
    {
        QFETCH(bool, yes);
        QFETCH(QString, veto);
        QFETCH(QStringList, calls);
        QFETCH(int, boxes);
        QuonDBSelector s(nullptr, QuonDBSelector::RemoveButton, 0);
        Receiver receiver(&s);
        receiver.vetoes[QStringLiteral("remove")] = veto;
        s.setList(threeEntries());
        s.setCurrentId(7);
        // Queued before the click, because click() runs the whole removal, question included,
        // before it returns.
        yes ? prompter->answerYes() : prompter->answerNo();
        s.removeButton->click();
        QCOMPARE(receiver.calls, calls);
        QCOMPARE(prompter->requests().size(), boxes);
        const PromptRequest &question = prompter->requests().first();
        QCOMPARE(question.kind, PromptRequest::YesNo);
        QCOMPARE(question.text, baseText(86).arg(QStringLiteral("Bert")));
        QCOMPARE(question.defaultButton, 0);
        if (boxes > 1) {
            QCOMPARE(prompter->requests().at(1).text, veto);
            QCOMPARE(prompter->requests().at(1).icon, int(PromptRequest::Warning));
        }
        // Holds for every row, even a removal the owner granted: the selector only asks, and Bert
        // stays listed and selected until the owner sets a new list.
        QCOMPARE(comboTexts(s), (QStringList{"Anna", "Bert", "Carl"}));
        QCOMPARE(s.getCurrentId(), 7);
    }

    void saveFollowsTheRules_data()
    {
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<int>("id");          // entry selected before typing (0: the new entry)
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("changes");  // what the owner reports as changed
        QTest::addColumn<QString>("answer");   // button text of the question, if one comes
        QTest::addColumn<QStringList>("vetoes"); // "request=text"
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("boxes");    // texts of all boxes in order
        QTest::addColumn<QStringList>("buttons");  // buttons of the question
        QTest::addColumn<QString>("shownText");     // combo text of the selected entry afterwards

        const QString ask = QStringLiteral("<br><br>Was wollen Sie tun?");
        const QString renamed = QStringLiteral("<html>Sie haben den Eintrag<br><b>Bert</b> geändert in <b>Berta</b>.");
        const QStringList both{overwrite, insertNew, baseText(68)};
        // The buttons offered after a vetoed rename. A selector that takes no new entries does not
        // offer to create one.
        const QStringList onlyOverwrite{overwrite, baseText(68)};

        // Empty text is turned down before any signal, so not even the validity check reaches the
        // owner.
        QTest::newRow("empty text") << true << 7 << QString() << QString() << QString() << QStringList()
                                    << QStringList()
                                    << QStringList{"Ein leerer Eintrag kann nicht gespeichert werden!"}
                                    << QStringList() << "Bert";
        // A veto from the validity check ends the save before the user is asked anything; its text
        // is the only box.
        QTest::newRow("invalid") << true << 7 << "Berta" << QString() << QString() << QStringList{"valid=ungültig"}
                                 << QStringList{"valid"} << QStringList{"ungültig"} << QStringList() << "Bert";
        // checkEntryChanged is sent only when the text equals the stored one. If the owner then
        // adds nothing, there is nothing to save and no box appears.
        QTest::newRow("unchanged, nothing else changed")
            << true << 7 << "Bert" << QString() << QString() << QStringList() << QStringList{"valid", "changed"}
            << QStringList() << QStringList() << "Bert";
        // The owner's text about other changed fields becomes the first half of the question, with
        // the common ending appended.
        QTest::newRow("unchanged, other fields changed, overwrite")
            << true << 7 << "Bert" << "der <b>Ort</b> wurde geändert<br>" << overwrite << QStringList()
            << QStringList{"valid", "changed", "update"} << QStringList{"der <b>Ort</b> wurde geändert<br>" + ask}
            << both << "Bert";
        // Id 0 has nothing to overwrite, hence no question. The new entry's item stays empty
        // afterwards, because the inserted entry appears only when the owner refills the list.
        QTest::newRow("new entry inserts without asking")
            << true << 0 << "Dora" << QString() << QString() << QStringList() << QStringList{"valid", "insert"}
            << QStringList() << QStringList() << QString();
        QTest::newRow("new entry, insert vetoed")
            << true << 0 << "Dora" << QString() << QString() << QStringList{"insert=kaputt"}
            << QStringList{"valid", "insert"} << QStringList{"kaputt"} << QStringList() << QString();
        QTest::newRow("stored entry, overwrite")
            << true << 7 << "Berta" << QString() << overwrite << QStringList() << QStringList{"valid", "update"}
            << QStringList{renamed + ask} << both << "Berta";
        QTest::newRow("stored entry, overwrite vetoed")
            << true << 7 << "Berta" << QString() << overwrite << QStringList{"update=gesperrt"}
            << QStringList{"valid", "update"} << QStringList{renamed + ask, "gesperrt"} << both << "Bert";
        // Saving as new leaves the selected item as Bert; only an accepted overwrite gives it the
        // typed text.
        QTest::newRow("stored entry, as new")
            << true << 7 << "Berta" << QString() << insertNew << QStringList() << QStringList{"valid", "insert"}
            << QStringList{renamed + ask} << both << "Bert";
        QTest::newRow("stored entry, cancel")
            << true << 7 << "Berta" << QString() << baseText(68) << QStringList() << QStringList{"valid"}
            << QStringList{renamed + ask} << both << "Bert";
        QTest::newRow("rename") << false << 7 << "Berta" << QString() << QString() << QStringList()
                                << QStringList{"valid", "update"} << QStringList() << QStringList() << "Berta";
        // The rename is first requested without asking. The veto text plus the ending then forms
        // the question, choosing overwrite sends update a second time, and the second veto is
        // shown as a plain warning. That makes three calls and two boxes.
        QTest::newRow("rename vetoed, overwrite vetoed again")
            << false << 7 << "Berta" << QString() << overwrite << QStringList{"update=Name vergeben"}
            << QStringList{"valid", "update", "update"} << QStringList{"Name vergeben" + ask, "Name vergeben"}
            << onlyOverwrite << "Bert";
    }
    void saveFollowsTheRules()
    {
        QFETCH(bool, accepting);
        QFETCH(int, id);
        QFETCH(QString, typed);
        QFETCH(QString, changes);
        QFETCH(QString, answer);
        QFETCH(QStringList, vetoes);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, boxes);
        QFETCH(QStringList, buttons);
        QFETCH(QString, shownText);

        QuonDBSelector s(nullptr, QuonDBSelector::SaveButton | QuonDBSelector::RemoveButton, 0);
        s.setWindowTitle(QStringLiteral("Auswahl"));
        if (accepting)
            makeAccepting(s);
        Receiver receiver(&s);
        receiver.changes = changes;
        // Splits at the first equals sign: "update=Name vergeben" becomes the key "update" and the
        // text "Name vergeben". Any further equals sign stays in the text.
        for (const QString &v : vetoes)
            receiver.vetoes[v.section(QLatin1Char('='), 0, 0)] = v.section(QLatin1Char('='), 1);
        s.setList(threeEntries());
        s.setCurrentId(id);
        type(s, typed);
        QCOMPARE(s.getEditText(), typed);
        if (!answer.isEmpty())
            prompter->answerButtonText(answer);
        // A copy taken after typing, so the comparison below shows that the save left the entries
        // alone, even where the combo box item took the new text.
        const QList<QuonDBString> before = s.entries;

        s.saveButton->click();

        QCOMPARE(receiver.calls, calls);
        QCOMPARE(prompter->texts(), boxes);
        for (const PromptRequest &r : prompter->requests()) {
            QCOMPARE(r.title, QStringLiteral("Auswahl"));
            if (r.kind == PromptRequest::Buttons) {
                QCOMPARE(r.buttons, buttons);
                QCOMPARE(r.defaultButton, buttons.size() - 1); // Cancel
            } else {
                QCOMPARE(r.icon, int(PromptRequest::Warning));
            }
        }
        QCOMPARE(s.entries, before); // the owner refreshes the list, never the selector
        QCOMPARE(s.getCurrentId(), id);
        // Reads the item and not currentText(), which in an editable combo box returns the typed
        // text. After a cancelled save the field may still say Berta while the item says Bert.
        QCOMPARE(s.comboBox->itemText(s.comboBox->currentIndex()), shownText);
    }

    void unknownIndexIsRefused()
    {
        QuonDBSelector s(nullptr, 0, 0);
        Receiver receiver(&s);
        // Reports typed text to a selector that was given no list, so there is no entry to save it
        // to. save() must refuse before it sends the validity check.
        s.editTextChanged(QStringLiteral("Eva"));
        s.save();
        QCOMPARE(prompter->texts(), QStringList{"Der Eintrag ist unbekannt!"});
        QVERIFY(receiver.calls.isEmpty());
    }

    void entryTextsAreNeverMarkup()
    {
        const QString name = QStringLiteral("<b>x</b>");
        QuonDBSelector s(nullptr, QuonDBSelector::SaveButton | QuonDBSelector::RemoveButton, 0);
        makeAccepting(s);
        Receiver receiver(&s);
        s.setList({QuonDBString(name, 4)});
        s.setCurrentId(4);

        prompter->answerNo();
        s.remove();
        const PromptRequest question = prompter->requests().last();
        // The removal question is shown as plain text, so the name appears in it unescaped, tags
        // included.
        QVERIFY(question.plainText);
        QVERIFY(question.text.contains(QStringLiteral("'<b>x</b>'")));

        type(s, QStringLiteral("<i>y</i>"));
        prompter->answerButtonText(baseText(68));
        s.save();
        // The save question is HTML, so the names must be escaped in it. Rendering it and reading
        // back the plain text proves that: escaped tags remain as visible characters, while
        // unescaped ones would turn into bold and italic type and vanish.
        QTextDocument shown;
        shown.setHtml(prompter->requests().last().text);
        QVERIFY2(shown.toPlainText().contains(QStringLiteral("<b>x</b> geändert in <i>y</i>.")),
                 qPrintable(shown.toPlainText()));
        QCOMPARE(receiver.calls, QStringList{"valid"});
    }

    void plainTextReachesTheRealBox()
    {
        delete prompter;
        // Keeps cleanup() from deleting the prompter a second time if a check ends the test early;
        // deleting a null pointer does nothing.
        prompter = nullptr;
        QuonDBSelector s(nullptr, QuonDBSelector::RemoveButton, 0);
        s.setList({QuonDBString(QStringLiteral("<b>x</b>"), 4)});
        s.setCurrentId(4);
        s.show();
        ModalDriver driver;
        // Starts with a value other than the expected one, so the test fails if the step never
        // meets a message box.
        Qt::TextFormat format = Qt::AutoText;
        ModalDriver::Step step;
        step.action = [&format](QWidget *box) {
            if (auto *messageBox = qobject_cast<QMessageBox *>(box))
                format = messageBox->textFormat();
        };
        step.button = QStringLiteral("reject");
        driver.step(step);
        s.remove();
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(format, Qt::PlainText);
        prompter = new ScriptedPrompter;
    }

    void refillKeepsTheShownEntry()
    {
        QuonDBSelector s(nullptr, 0, 0);
        s.setList(threeEntries());
        s.setCurrentId(7);
        QStringList seen;
        connect(&s, &QuonDBSelector::entrySelected, this,
                [&seen](const QuonDBString *e) { seen << (e ? e->text : QStringLiteral("null")); });
        QSignalSpy ids(&s, &QuonDBSelector::idSelected);
        // Bert keeps text and id while his neighbours change. The selection stays with him, and
        // both signals are still sent once, so that the owner can reload the entry from the new
        // list.
        s.setList({QuonDBString(QStringLiteral("Zora"), 1), QuonDBString(QStringLiteral("Bert"), 7),
                   QuonDBString(QStringLiteral("Anna"), 3)});
        QCOMPARE(s.comboBox->currentIndex(), 1);
        QCOMPARE(s.getCurrentId(), 7);
        QCOMPARE(seen, QStringList{"Bert"});
        QCOMPARE(ids.size(), 1);
        QCOMPARE(ids.first().first().toInt(), 7);

        // The shown text is gone: the first entry is selected.
        s.setList({QuonDBString(QStringLiteral("Zora"), 1)});
        QCOMPARE(seen.last(), QStringLiteral("Zora"));
        QCOMPARE(s.getCurrentId(), 1);
        QCOMPARE(s.getEditText(), QStringLiteral("Zora"));
        // Without the new entry an empty list has nothing to select: entrySelected carries a null
        // pointer and idSelected carries 0. Receivers must expect the null.
        s.setList({});
        QCOMPARE(seen.last(), QStringLiteral("null"));
        QCOMPARE(ids.last().first().toInt(), 0);
    }

    void boundListIsCopied()
    {
        AutoDeleteList<QuonDBString> owned;
        owned.setAutoDelete(true);
        owned.append(new QuonDBString(QStringLiteral("Eins"), 1));
        QuonDBSelector s(nullptr, 0, 0);
        s.setBoundList(&owned);
        QCOMPARE(comboTexts(s), QStringList{"Eins"});
        // The bound list gives no notice of changes, so the selector still has one entry until
        // updateList() copies the list again.
        owned.append(new QuonDBString(QStringLiteral("Zwei"), 2));
        QCOMPARE(s.entries.size(), 1);
        s.updateList();
        QCOMPARE(comboTexts(s), (QStringList{"Eins", "Zwei"}));
        QCOMPARE(s.comboBox->itemData(1).toInt(), 2);
        // The list owns its elements and deletes them here. Pointers kept by the selector would
        // now dangle.
        owned.clear();
        QCOMPARE(s.entries.size(), 2); // the selector keeps its own copies
    }

    void unknownTextOnANewEntry_data()
    {
        QTest::addColumn<bool>("accepting");
        QTest::addColumn<bool>("allowEdit");
        // Unknown text may stand in the field only where new entries are accepted and editing is
        // allowed; then no entry is signalled. In the other two cases entrySelected is sent once.
        QTest::addColumn<int>("emissions");
        QTest::newRow("accepting, edit allowed") << true << true << 0;
        QTest::newRow("accepting, no edit") << true << false << 1;
        QTest::newRow("not accepting") << false << true << 1;
    }
    void unknownTextOnANewEntry()
    {
        QFETCH(bool, accepting);
        QFETCH(bool, allowEdit);
        QFETCH(int, emissions);
        QuonDBSelector s(nullptr, 0, 0);
        if (accepting)
            makeAccepting(s);
        s.setList(threeEntries());
        s.setCurrentText(QStringLiteral("Carl"), false);
        QCOMPARE(s.getCurrentId(), 9);
        QSignalSpy selectedSpy(&s, &QuonDBSelector::entrySelected);
        s.setCurrentText(QStringLiteral("Emil"), allowEdit);
        QCOMPARE(selectedSpy.size(), emissions);
        if (emissions == 0) {
            // Typed text sits on the new entry at index 0. Only the line edit holds Emil: the
            // entry itself stays empty, and the list has 1 + 3 = 4 entries.
            QCOMPARE(s.comboBox->currentIndex(), 0);
            QCOMPARE(s.comboBox->lineEdit()->text(), QStringLiteral("Emil"));
            QCOMPARE(s.getEditText(), QStringLiteral("Emil"));
            QCOMPARE(s.getCurrentId(), 0);
            QCOMPARE(s.entries.first(), QuonDBString());
            QCOMPARE(s.entries.size(), 4);
        }
    }

    void unknownIdKeepsTheSelection()
    {
        QuonDBSelector s(nullptr, 0, 0);
        s.setList(threeEntries());
        s.setCurrentId(9);
        QSignalSpy ids(&s, &QuonDBSelector::idSelected);
        // No entry has this id, so the call changes nothing and sends nothing.
        s.setCurrentId(42);
        QCOMPARE(s.getCurrentId(), 9);
        QCOMPARE(ids.size(), 0);
        s.setCurrentId(3);
        QCOMPARE(s.comboBox->currentIndex(), 0);
        QCOMPARE(ids.size(), 1); // once, though the combo box index changed too
        QCOMPARE(s.currentEntry()->text, QStringLiteral("Anna"));
    }

    void removeButtonFollowsTheEntry()
    {
        QuonDBSelector s(nullptr, QuonDBSelector::RemoveButton, 0);
        makeAccepting(s);
        s.setList(threeEntries());
        // Index 2 is Bert, since the new entry takes index 0. On that entry there is nothing to
        // remove, so the button is disabled.
        s.comboBox->setCurrentIndex(2);
        QVERIFY(s.removeButton->isEnabled());
        s.comboBox->setCurrentIndex(0);
        QVERIFY(!s.removeButton->isEnabled());
        QCOMPARE(s.getEditText(), QString());
    }

    void width_data()
    {
        // The combo box gets the total width less that of the buttons, but at least 50 pixels.
        // With buttons 60 wide together, extra 120 means a total of 180 and a combo box of 120;
        // extra 10 means 70 and would leave 10, so it gets 50.
        QTest::addColumn<int>("extra"); // pixels beyond the save and remove buttons, -1: natural width
        QTest::addColumn<int>("expected");
        QTest::newRow("natural") << -1 << 200;
        QTest::newRow("room for 120") << 120 << 120;
        QTest::newRow("just above the least") << 51 << 51;
        QTest::newRow("exactly the least") << 50 << 50;
        QTest::newRow("too narrow") << 10 << 50;
        QTest::newRow("one pixel") << -1000 << 50;
    }
    void width()
    {
        QFETCH(int, extra);
        QFETCH(int, expected);
        const int flags = QuonDBSelector::SaveButton | QuonDBSelector::RemoveButton;
        // Button widths depend on style and font, so they are measured on a first selector instead
        // of being fixed in the test.
        QuonDBSelector probe(nullptr, flags, 0);
        const int buttons = probe.saveButton->width() + probe.removeButton->width();
        QVERIFY(buttons > 0);
        // A total of 0 asks for the natural width, so a computed total is kept at 1 or more. Extra
        // -1000 ends at that 1.
        const int total = extra == -1 ? 0 : qMax(1, buttons + extra);
        QuonDBSelector s(nullptr, flags, total);
        if (extra == -1) {
            QCOMPARE(s.comboBox->minimumWidth(), expected);
        } else {
            QCOMPARE(s.comboBox->minimumWidth(), expected);
            QCOMPARE(s.comboBox->maximumWidth(), expected);
        }
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        QVERIFY(s.comboBox->width() >= expected);
        QCOMPARE(s.saveButton->width(), probe.saveButton->width());
    }

    void maxLength_data()
    {
        QTest::addColumn<bool>("editable");
        QTest::addColumn<int>("n");
        // The expected values are four fifths of n, rounded down: 31 gives 24, 3 gives 2 and 10
        // gives 8.
        QTest::addColumn<int>("contents");
        // A read-only combo box has no line edit, so -1 merely fills the column. For n = 0 the
        // field keeps 32767, the default limit of QLineEdit.
        QTest::addColumn<int>("limit");
        QTest::newRow("31, read-only") << false << 31 << 24 << -1;
        QTest::newRow("3, read-only") << false << 3 << 2 << -1;
        QTest::newRow("10, editable") << true << 10 << 8 << 10;
        QTest::newRow("0, editable") << true << 0 << 0 << 32767;
    }
    void maxLength()
    {
        QFETCH(bool, editable);
        QFETCH(int, n);
        QFETCH(int, contents);
        QFETCH(int, limit);
        QuonDBSelector s(nullptr, 0, 0);
        s.comboBox->setEditable(editable);
        s.setMaxLength(n);
        QCOMPARE(s.comboBox->minimumContentsLength(), contents);
        if (editable)
            QCOMPARE(s.comboBox->lineEdit()->maxLength(), limit);
    }

    void sortButton()
    {
        LogCapture log;
        QuonDBSelector s(nullptr, QuonDBSelector::SortButton, 0);
        QVERIFY(s.sortButton->isCheckable());
        QCOMPARE(s.sortButton->focusPolicy(), Qt::NoFocus);
        QSignalSpy changed(&s, &QuonDBSelector::sortOrderChanged);
        s.sortButton->click();
        QCOMPARE(s.sortOrder, ReversedOrder);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().first().value<sortOrder_t>(), ReversedOrder);
        QVERIFY(log.contains(QStringLiteral("QuonDBSelector::setReverseOrder 1")));
        s.setSortOrder(NormalOrder);
        QVERIFY(!s.sortButton->isChecked());
        QCOMPARE(changed.size(), 2);
        QVERIFY(log.contains(QStringLiteral("QuonDBSelector::setReverseOrder 0")));
        // Setting the order already in force sends no second signal, so the count stays at 2.
        s.setSortOrder(NormalOrder);
        QCOMPARE(changed.size(), 2);

        // Without a sort button the order is still stored, but sortOrderChanged is not sent.
        QuonDBSelector plain(nullptr, 0, 0);
        QSignalSpy silent(&plain, &QuonDBSelector::sortOrderChanged);
        plain.setSortOrder(ReversedOrder);
        QCOMPARE(plain.sortOrder, ReversedOrder);
        QCOMPARE(silent.size(), 0);
    }

    void buttons()
    {
        // All four button flags at once. The flags of 0 further down create no button at all.
        QuonDBSelector s(nullptr, 0xF, 0);
        QCOMPARE(s.findChildren<QPushButton *>().size(), 4);
        QCOMPARE(s.editButton->toolTip(), QStringLiteral("ermöglicht die Bearbeitung des ausgewählten Eintrags"));
        QCOMPARE(s.saveButton->toolTip(), QStringLiteral("speichert den ausgewählten Eintrag in der Datenbank"));
        QCOMPARE(s.removeButton->toolTip(), QStringLiteral("löscht den ausgewählten Eintrag aus der Datenbank"));
        QCOMPARE(s.sortButton->toolTip(), QStringLiteral("Sortierung auf-/absteigend"));
        QVERIFY(s.editButton->isCheckable());
        QVERIFY(!s.editButton->isEnabled());
        QCOMPARE(s.saveButton->focusPolicy(), Qt::NoFocus);
        QCOMPARE(s.comboBox->insertPolicy(), QComboBox::NoInsert);
        QVERIFY(!s.comboBox->isEditable());
        QVERIFY(s.comboBox->duplicatesEnabled());
        QuonDBSelector none(nullptr, 0, 0);
        QVERIFY(none.findChildren<QPushButton *>().isEmpty());
    }

    void editButtonRenames()
    {
        QuonDBSelector s(nullptr, QuonDBSelector::EditButton, 0);
        Receiver receiver(&s);
        // Editing needs an entry, so this call leaves the button disabled. It is repeated once the
        // list is filled, and even then only the button is enabled; the combo box stays read-only
        // until the click.
        s.setEditable(true);
        QVERIFY(!s.editButton->isEnabled()); // nothing to edit yet
        s.setList(threeEntries());
        s.setEditable(true);
        QVERIFY(s.editButton->isEnabled());
        QVERIFY(!s.comboBox->isEditable());
        s.setCurrentId(9);
        s.editButton->click();
        QVERIFY(s.comboBox->isEditable());
        QCOMPARE(s.getEditText(), QStringLiteral("Carl"));
        s.comboBox->setEditText(QStringLiteral("Carla"));
        // The second click ends editing and saves. The owner grants the rename, so the item shows
        // Carla without a question and without a refilled list.
        s.editButton->click();
        QVERIFY(!s.comboBox->isEditable());
        QCOMPARE(receiver.calls, (QStringList{"valid", "update"}));
        QCOMPARE(s.comboBox->currentText(), QStringLiteral("Carla"));
        QVERIFY(prompter->requests().isEmpty());
        s.setEditable(false);
        QVERIFY(!s.editButton->isEnabled());
    }
};

// Receiver and the test class both carry Q_OBJECT in a .cpp file, so their moc code is included at
// the end, where both are fully declared.
TAVIX_TEST_MAIN(TstQuonDBSelector)
#include "tst_quondbselector.moc"
