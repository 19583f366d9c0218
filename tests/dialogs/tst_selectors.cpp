/*
 * Drives the name selector and the sheet selector against real database files and compares three
 * things after every step that matters: the rows of the combo box, the rows of the database and
 * the questions recorded by the prompter. The selectors are refilled by the database when it
 * changes, so several tests alter the database directly and then look only at the widget. Answers
 * for the prompter are queued before the action that asks, because the question is answered inside
 * that call. Combo rows carry their database id as item data, and id 0 stands for the new entry.
 */
#include "acsheetselector.h"
#include "accompetitordata.h"
#include "basetext.h"
#include "logcapture.h"
#include "meldelistedb.h"
#include "namenselector.h"
#include "quoncombobox.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Reads the names afresh from the database, so a test compares what was really stored and not the
// selector's own copy in entries.
QStringList storedNames(AddressDB &db)
{
    QList<QuonDBString> list;
    db.getNamen(list);
    QStringList names;
    for (const QuonDBString &n : list)
        names << n.text;
    return names;
}

// Gives 0 when no row has this name. Successful inserts return ids above 0, so the result cannot
// be mistaken for a stored row.
int idOf(AddressDB &db, const QString &name)
{
    QList<QuonDBString> list;
    db.getNamen(list);
    for (const QuonDBString &n : list)
        if (n.text == name)
            return n.id;
    return 0;
}

QStringList comboTexts(const QuonDBSelector &s)
{
    QStringList texts;
    for (int i = 0; i < s.comboBox->count(); ++i)
        texts << s.comboBox->itemText(i);
    return texts;
}

// Reads the ids from the item data. They show the order of the rows even where the visible text is
// shortened or edited.
QList<int> comboIds(const QuonDBSelector &s)
{
    QList<int> ids;
    for (int i = 0; i < s.comboBox->count(); ++i)
        ids << s.comboBox->itemData(i).toInt();
    return ids;
}

} // namespace

class TstSelectors : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts on across the test functions, as they all run on one object. The first path ends in
    // s1.ldb, the next in s2.ldb, so no test opens the file of another.
    int m_files = 0;
    // Made new in init() and deleted in cleanup(), so requests() and the queued answers of one
    // test never reach the next.
    ScriptedPrompter *prompter = nullptr;

    QString newPath() { return m_dir.filePath(QStringLiteral("s%1.ldb").arg(++m_files)); }

    // A registration database with the given sheet ids, named "Bogen <id>".
    void fillSheets(MeldeListeDB &db, const QList<int> &ids, int discipline = 1)
    {
        // QVERIFY leaves a function with a plain return. That is why this helper returns void and
        // the database is handed in by the caller.
        QVERIFY(db.open(newPath(), false));
        for (int id : ids) {
            ACCompetitorData sheet;
            sheet.setName(QStringLiteral("Bogen %1").arg(id));
            sheet.setDisci(discipline, true);
            // The id is chosen here and not by the database: updateACCompetitor() stores a sheet
            // that does not exist yet under the given id, and the tests later look for exactly
            // these numbers.
            sheet.ID = id;
            QVERIFY2(db.updateACCompetitor(sheet), qPrintable(db.lastError()));
        }
    }

    QString sheetName(MeldeListeDB &db, int id)
    {
        ACCompetitorData sheet;
        // The marker separates a deleted sheet from one whose stored name is empty.
        return db.getCompetitorById(sheet, id) ? sheet.WbName : QStringLiteral("<none>");
    }

private slots:
    void init() { prompter = new ScriptedPrompter; }
    void cleanup() { delete prompter; }

    void namesAreStoredRenamedAndRemoved()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        QuonDBString known = QuonDBString::fromInput(QStringLiteral("Albers"), 0);
        QVERIFY(db.insertName(known) > 0);

        // The capture has to exist before the selector, because the constructor already fills the
        // list and logs its length.
        LogCapture log;
        NamenSelector s(nullptr, &db, QStringLiteral("Albers"));
        QVERIFY(log.contains(QStringLiteral("NamenSelector::setNames  listcount = 1")));
        // One stored name gives two rows: the new entry at index 0 and "Albers" behind it. The
        // initial name is found in the list, so its row is selected.
        QCOMPARE(comboTexts(s), (QStringList{"", "Albers"}));
        QCOMPARE(s.getCurrentText(), QStringLiteral("Albers"));
        QVERIFY(s.saveButton && s.removeButton && !s.editButton && !s.sortButton);

        // A typed name on the new entry: stored without a question, listed, selected.
        s.setCurrentId(0);
        // Typing changes only the edit field. The current row is still the new entry with id 0,
        // which makes the save an insert and not a rename.
        s.comboBox->setEditText(QStringLiteral("Meier Hans"));
        s.saveButton->click();
        QVERIFY(prompter->requests().isEmpty());
        QCOMPARE(storedNames(db), (QStringList{"Albers", "Meier Hans"}));
        QCOMPARE(comboTexts(s), (QStringList{"", "Albers", "Meier Hans"}));
        QCOMPARE(s.getCurrentText(), QStringLiteral("Meier Hans"));
        // Kept for the rename below: an unchanged id proves that the row was overwritten and not
        // deleted and inserted again.
        const int meier = idOf(db, QStringLiteral("Meier Hans"));
        QCOMPARE(s.getCurrentId(), meier);
        QVERIFY(log.contains(QStringLiteral("NamenSelector::setNames  listcount = 2")));

        // Renaming asks, then overwrites the same row.
        s.comboBox->setEditText(QStringLiteral("Maier Hans"));
        // With a stored row selected, a changed text is ambiguous and leads to a question. This
        // button text chooses the overwriting.
        prompter->answerButtonText(QStringLiteral("überschreiben"));
        s.save();
        QCOMPARE(prompter->requests().size(), 1);
        QCOMPARE(storedNames(db), (QStringList{"Albers", "Maier Hans"}));
        QCOMPARE(idOf(db, QStringLiteral("Maier Hans")), meier);
        QCOMPARE(s.getCurrentId(), meier);
        QCOMPARE(s.getCurrentText(), QStringLiteral("Maier Hans"));

        // Removing the selected name leaves the new entry.
        prompter->answerYes();
        s.removeButton->click();
        QCOMPARE(storedNames(db), QStringList{"Albers"});
        QCOMPARE(comboTexts(s), (QStringList{"", "Albers"}));
        QCOMPARE(s.comboBox->currentIndex(), 0);
        // Index 0 and id 0 belong together: after the removal the selector does not move on to the
        // neighbour "Albers".
        QCOMPARE(s.getCurrentId(), 0);
        QCOMPARE(s.getCurrentText(), QString());
    }

    void typedNameSurvivesOtherChanges()
    {
        AddressDB db;
        QVERIFY(db.open(newPath(), false));
        for (const char *name : {"Berg", "Roth"}) {
            QuonDBString entry = QuonDBString::fromInput(QLatin1String(name), 0);
            QVERIFY(db.insertName(entry) > 0);
        }
        NamenSelector typing(nullptr, &db, QString());
        // Typed but not saved. This text must outlive the refills caused by the changes further
        // down.
        typing.comboBox->setEditText(QStringLiteral("Neumann"));

        // A second selector on the same database, this one with a stored name selected. The
        // changes below reach both, so each is checked for keeping its own state.
        NamenSelector shown(nullptr, &db, QStringLiteral("Roth"));
        QCOMPARE(shown.getCurrentText(), QStringLiteral("Roth"));

        // Another name changes elsewhere.
        QuonDBString other = QuonDBString::fromInput(QStringLiteral("Adler"), 0);
        QVERIFY(db.insertName(other) > 0);
        // The new entry carries the typed text; the entries stay as read.
        QCOMPARE(comboTexts(typing), (QStringList{"Neumann", "Adler", "Berg", "Roth"}));
        // The typed text lives only in the combo row. The entry behind it stays a default
        // QuonDBString, so unsaved text is not taken for a stored name.
        QCOMPARE(typing.entries.first(), QuonDBString());
        QCOMPARE(typing.comboBox->lineEdit()->text(), QStringLiteral("Neumann"));
        QCOMPARE(typing.getEditText(), QStringLiteral("Neumann"));
        QCOMPARE(typing.getCurrentId(), 0);
        QCOMPARE(shown.getCurrentText(), QStringLiteral("Roth"));

        // Another name is removed: the shown one stays.
        QVERIFY(db.removeName(idOf(db, QStringLiteral("Berg"))));
        QCOMPARE(shown.getCurrentText(), QStringLiteral("Roth"));
        QCOMPARE(typing.comboBox->lineEdit()->text(), QStringLiteral("Neumann"));

        // The shown name is removed: the new entry is left.
        QVERIFY(db.removeName(shown.getCurrentId()));
        // The removed id can no longer be found in the list, so the selection falls back to index
        // 0 with an empty text.
        QCOMPARE(shown.comboBox->currentIndex(), 0);
        QCOMPARE(shown.getCurrentText(), QString());

        // An unknown initial name waits in the edit field.
        NamenSelector unknown(nullptr, &db, QStringLiteral("Zander"));
        QCOMPARE(unknown.comboBox->lineEdit()->text(), QStringLiteral("Zander"));
        QCOMPARE(unknown.getCurrentId(), 0);
    }

    void vetoOfTheDatabaseIsShown()
    {
        AddressDB db;
        const QString path = newPath();
        QVERIFY(db.open(path, false));
        NamenSelector s(nullptr, &db, QString());
        // Dropping the table after the selector was built lets the list load normally and makes
        // only the following insert fail.
        QVERIFY(db.exec(QStringLiteral("DROP TABLE namen;")));
        s.comboBox->setEditText(QStringLiteral("Kurz"));
        s.save();
        QCOMPARE(prompter->requests().size(), 1);
        QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Warning));
        QVERIFY(!prompter->texts().first().isEmpty());
        // The text shown is the database's own error message, and it has to be non-empty as well,
        // since two empty strings would also be equal.
        QCOMPARE(prompter->texts().first(), db.lastError());
    }

    void withoutOwnerNothingIsStored()
    {
        // Without a database there are no buttons, yet the selector still works as a plain input
        // with a single entry.
        NamenSelector s(nullptr, nullptr, QStringLiteral("Otto"));
        QVERIFY(s.findChildren<QPushButton *>().isEmpty());
        QCOMPARE(comboTexts(s), QStringList{"Otto"}); // the new entry shows the initial name
        QCOMPARE(s.entries, QList<QuonDBString>{QuonDBString()});
        // save() reports the typed name through this signal even without a database, so an outside
        // receiver can store it.
        QSignalSpy inserts(&s, &QuonDBSelector::insertCurrentEntry);
        s.comboBox->setEditText(QStringLiteral("Paul"));
        QString error;
        // Called directly to reach the null database in all three operations. They return without
        // an error text and leave the entries alone.
        s.insertName(error);
        s.updateName(error);
        s.removeName(error);
        QVERIFY(error.isEmpty());
        s.save();
        QCOMPARE(inserts.size(), 1);
        QVERIFY(prompter->requests().isEmpty());
        QCOMPARE(s.entries.size(), 1);
        s.setNames();
        QCOMPARE(s.entries.size(), 1);
        // Refilling without a database keeps both the single entry and the typed text.
        QCOMPARE(s.comboBox->lineEdit()->text(), QStringLiteral("Paul"));
    }

    void compactSheetSelector()
    {
        MeldeListeDB db;
        // Stored out of order on purpose: the selector has to list the sheets by id, so 10123
        // comes first and is the one selected at the start.
        fillSheets(db, {10125, 10123, 10124});
        ACSheetSelector s(nullptr, &db, ACSheetSelector::Compact, ACTeamData());
        QVERIFY(s.compact);
        QCOMPARE(comboTexts(s), (QStringList{"123", "124", "125"}));
        QCOMPARE(s.getWbId(), 10123);
        QCOMPARE(s.comboBox->minimumContentsLength(), 2);
        QVERIFY(s.comboBox->minimumWidth() >= 50);
        QCOMPARE(s.comboBox->focusPolicy(), Qt::NoFocus);
        QVERIFY(s.findChildren<QPushButton *>().isEmpty());

        // Connected after construction, so the initial selection is not counted and the numbers
        // below start from 0.
        QSignalSpy changed(&s, &ACSheetSelector::signalWbChanged);
        s.setWbId(10125);
        QCOMPARE(s.comboBox->currentText(), QStringLiteral("125"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().first().toInt(), 10125);

        // The last sheet has no next one.
        s.selectNext();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(s.getWbId(), 10125);
        s.setWbId(10123);
        s.selectNext();
        // The count goes from 1 to 3: setWbId(10123) gives the second signal and the step to 10124
        // the third.
        QCOMPARE(changed.size(), 3);
        QCOMPARE(changed.last().first().toInt(), 10124);

        // A refill repeats the selection.
        s.updateList();
        // The refill announces the sheet again although the id is the same, so receivers can
        // reload its data.
        QCOMPARE(changed.size(), 4);
        QCOMPARE(changed.last().first().toInt(), 10124);

        // An editable selector is never compact.
        ACSheetSelector editable(nullptr, &db, ACSheetSelector::Editable | ACSheetSelector::Compact, ACTeamData());
        // Editable wins when both flags are given, as a name can only be edited where the full
        // name is shown.
        QVERIFY(!editable.compact);
        QCOMPARE(editable.comboBox->itemText(0), QStringLiteral("Bogen 10123"));
        QCOMPARE(editable.comboBox->minimumContentsLength(), 24);
    }

    // No sheet shown stays so, without a signal, through refills and a
    // change of the sort order, until a sheet is chosen.
    void noSheetShown()
    {
        MeldeListeDB db;
        fillSheets(db, {1, 2, 3});
        ACSheetSelector s(nullptr, &db, ACSheetSelector::Compact | ACSheetSelector::SortOrder, ACTeamData());
        QSignalSpy changed(&s, &ACSheetSelector::signalWbChanged);
        // A filled selector starts on a sheet. Having none shown is a state of its own that only
        // selectNone() brings about here.
        QVERIFY(!s.showsNone());
        s.selectNone();
        QVERIFY(s.showsNone());
        QCOMPARE(s.getWbId(), 0);
        QCOMPARE(s.comboBox->currentText(), QString());
        s.updateList();
        s.sortButton->click();
        QVERIFY(s.showsNone());
        // The rows were rebuilt in reverse, yet none was selected and no signal was sent.
        QCOMPARE(comboIds(s), (QList<int>{3, 2, 1}));
        QCOMPARE(s.comboBox->currentText(), QString());
        QCOMPARE(changed.size(), 0);

        // An id not listed changes nothing; a listed one is chosen.
        s.setWbId(7);
        QVERIFY(s.showsNone());
        s.setWbId(2);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.last().first().toInt(), 2);
        s.updateList();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(s.getWbId(), 2);

        // From no sheet the next one is the first.
        s.selectNone();
        s.selectNext();
        // The order is still reversed from the click above, so the first row is sheet 3 and not
        // sheet 1.
        QCOMPARE(s.getWbId(), 3);

        // An empty list is not "no sheet shown".
        ACTeamData nobody;
        // The sheets were stored with discipline 1, so a team of discipline 3 matches none of them
        // and the list becomes empty.
        nobody.Diszi = 3;
        s.setTeam(nobody);
        QVERIFY(!s.showsNone());
    }

    void sortButtonReversesTheSheets()
    {
        MeldeListeDB db;
        fillSheets(db, {3, 1, 2});
        LogCapture log;
        ACSheetSelector s(nullptr, &db, ACSheetSelector::SortOrder, ACTeamData());
        QVERIFY(s.sortButton);
        QVERIFY(!s.editButton && !s.removeButton);
        QCOMPARE(comboIds(s), (QList<int>{1, 2, 3}));
        s.setWbId(2);
        s.sortButton->click();
        QCOMPARE(comboIds(s), (QList<int>{3, 2, 1}));
        QCOMPARE(comboTexts(s), (QStringList{"Bogen 3", "Bogen 2", "Bogen 1"}));
        // The selection follows the id through the reversal.
        QCOMPARE(s.getWbId(), 2);
        QVERIFY(log.contains(QStringLiteral("QuonDBSelector::setReverseOrder 1")));
        s.sortButton->click();
        QCOMPARE(comboIds(s), (QList<int>{1, 2, 3}));
    }

    void teamFilter()
    {
        MeldeListeDB db;
        fillSheets(db, {1, 2});
        ACCompetitorData pair;
        pair.setName(QStringLiteral("Paar"));
        pair.setDisci(2, true);
        pair.ID = 3;
        QVERIFY(db.updateACCompetitor(pair));
        // Sheets 1 and 2 have discipline 1 and the pair has 2, so this team leaves only id 3. A
        // default team, used at the end, filters nothing.
        ACTeamData pairs;
        pairs.Diszi = 2;
        ACSheetSelector s(nullptr, &db, ACSheetSelector::Editable, pairs);
        QCOMPARE(comboIds(s), QList<int>{3});
        QVERIFY(s.editButton->isEnabled());
        pairs.Diszi = 3;
        s.setTeam(pairs);
        QVERIFY(s.entries.isEmpty());
        QVERIFY(!s.editButton->isEnabled());
        QCOMPARE(s.getWbId(), 0);

        // Nothing to rename on the entry with id 0.
        QString error;
        // Sets the pending name directly, as the empty list offers no row to edit. With id 0
        // updateLumo() must neither report an error nor touch a stored sheet.
        s.editText = QStringLiteral("Anders");
        s.updateLumo(error);
        QVERIFY(error.isEmpty());
        s.setTeam(ACTeamData());
        QCOMPARE(comboIds(s), (QList<int>{1, 2, 3}));
        QCOMPARE(sheetName(db, 1), QStringLiteral("Bogen 1"));
    }

    void editButtonRenamesAndRemoveDeletes()
    {
        MeldeListeDB db;
        fillSheets(db, {4, 5});
        ACSheetSelector s(nullptr, &db, ACSheetSelector::Editable, ACTeamData());
        QVERIFY(s.editButton && s.removeButton);
        QVERIFY(!s.saveButton);
        s.setWbId(5);
        // The button is clicked before and after the typing. The new name is in the database after
        // the second click, without a question.
        s.editButton->click();
        s.comboBox->setEditText(QStringLiteral("Neuer Name"));
        s.editButton->click();
        QVERIFY(prompter->requests().isEmpty());
        QCOMPARE(sheetName(db, 5), QStringLiteral("Neuer Name"));
        QCOMPARE(sheetName(db, 4), QStringLiteral("Bogen 4"));
        QCOMPARE(s.comboBox->currentText(), QStringLiteral("Neuer Name"));

        // Deleting does ask. The single request counted below is this one, since the rename before
        // it asked nothing.
        prompter->answerYes();
        s.removeButton->click();
        QCOMPARE(sheetName(db, 5), QStringLiteral("<none>"));
        QCOMPARE(prompter->requests().size(), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
TAVIX_TEST_MAIN(TstSelectors)
#include "tst_selectors.moc"
