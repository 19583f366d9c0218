/*
 * Checks the club editor and the two widgets that display clubs, VereinSelector and VereinView,
 * against real database files, plus the colouring of QuonLineEdit. Editor tests fill a database
 * with addClub and member, change fields through clubView or contactView, call save() and compare
 * the boxes logged by the prompter with the rows read back. Answers are queued in the order in
 * which the boxes will appear. Much of the work concerns clubs that turn out to be the same, whose
 * persons and data have to end up in the stored club.
 */
#include "addressdb.h"
#include "ansprechpartnerview.h"
#include "emailedit.h"
#include "logcapture.h"
#include "nationselector.h"
#include "quonlineedit.h"
#include "quoncombobox.h"
#include "quonprops.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "vereinedit.h"
#include "vereinselector.h"
#include "vereinview.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString title = QStringLiteral("Lumo2008-Qt Verein");
// The club name stands in two places, and one arg() call fills both. The text is compared as a
// whole, so tags and runs of blanks have to match the editor's string exactly.
const QString mergeQuestion = QStringLiteral(
    "<html>Es werden jetzt die beiden Vereine zusammengeführt und:<ul><li>die Sporler dem bestehenden Verein '%1' "
    "zugwiesen</li>    <li>der aktuelle Verein gelöscht</li>    <li>die Daten des Vereins '%1' übernommen</li></ul>");
const QString nationQuestion = QStringLiteral(
    "<html>Sie haben die Nationalität geändert.<br><br>Soll auch bei allen Sportlern dieses Vereins die "
    "Nationalität geändert werden?");

Club club(const QString &name, const QString &nation)
{
    Club c;
    c.setName(name);
    c.Nation = nation;
    return c;
}

// The first name is fixed, so callers pass different last names to keep the persons apart. GER is
// the nation that the carry-over test expects to change or to stay.
Athlete member(const QString &last, int clubId, int attributes)
{
    Athlete a;
    a.setVorname(QStringLiteral("Vorname"));
    a.setNachname(last);
    a.verein = clubId;
    a.attributes = attributes;
    a.setNation(QStringLiteral("GER"));
    return a;
}

// Uses a record with just the club set as the filter and reads from the database, so it shows
// where persons really belong after a merge.
QuonDBList<Athlete> membersOf(AddressDB &db, int clubId)
{
    Athlete filter;
    filter.verein = clubId;
    QuonDBList<Athlete> list;
    db.getPersons(list, &filter, 0);
    return list;
}

// Tells stored clubs from clubs that exist only in an editor.
int clubCount(AddressDB &db)
{
    QuonDBList<Club> list;
    db.getVereine(list, nullptr, 0);
    return list.size();
}

// An editor deleted with the test function; unsaved edits are dropped.
struct Editor
{
    explicit Editor(VereinEdit *e) : editor(e) {}
    ~Editor()
    {
        // Null when the editor closed itself or a test deleted it, as contactNamesStayAsStored
        // does.
        if (editor) {
            editor->stored = editor->edited;
            delete editor;
        }
    }
    VereinEdit *operator->() const { return editor; }
    // Follows the widget's lifetime, so it can be tested for null after a Discard.
    QPointer<VereinEdit> editor;
};

} // namespace

// One fixture object serves the whole run: the directory and the file counter persist, while the
// prompter is replaced around each test function and data row.
class TstVereinEdit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Makes the file names v1.ldb, v2.ldb and so on, so each test starts from an empty database.
    int m_files = 0;
    ScriptedPrompter *prompter = nullptr;

    // Adds no club, so clubCount starts at 0. A failed check in here does not stop the calling
    // test function.
    void openDb(AddressDB &db)
    {
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("v%1.ldb").arg(++m_files)), false));
    }

    // Stores a club without going through an editor, hence without duplicate checks or boxes, and
    // returns its id.
    int addClub(AddressDB &db, const QString &name, const QString &nation = QStringLiteral("GER"))
    {
        Club c = club(name, nation);
        return db.insertVerein(c);
    }

private slots:
    void init() { prompter = new ScriptedPrompter; }
    void cleanup()
    {
        delete prompter;
        prompter = nullptr;
    }

    void clubChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nation");
        QTest::addColumn<QString>("message"); // empty: stored
        // One letter is too short for a nation, and both complaints arrive in one text behind a
        // single opening tag.
        QTest::newRow("empty name, one-letter nation")
            << QString() << "G"
            << "<html>Der Verein MUSS einen Namen haben!<br>Der Verein MUSS eine Nationalität  haben!<br>";
        // Three characters long, but one after trimming: the length of the name is judged without
        // the outer blanks.
        QTest::newRow("one letter between blanks") << " x " << "GER" << "<html>Der Verein MUSS einen Namen haben!<br>";
        QTest::newRow("no nation") << "RV Ulm" << QString() << "<html>Der Verein MUSS eine Nationalität  haben!<br>";
        // Two letters are enough for a nation, so this row is stored.
        QTest::newRow("two-letter nation") << "RV Ulm" << "DE" << QString();
    }
    void clubChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, nation);
        QFETCH(QString, message);
        AddressDB db;
        openDb(db);
        Editor e(new VereinEdit(&db, nullptr, 0, false));
        QCOMPARE(e->windowTitle(), title);
        e->clubView->nameEdit->setText(name);
        // The temporary byte array lives until the end of the full expression, so the pointer
        // stays valid during the call.
        e->clubView->nationSelector->setNation(nation.toLatin1().constData());
        QCOMPARE(e->edited.Nation, nation);
        // An empty message column stands for success, so one comparison covers both kinds of row.
        QCOMPARE(e->save(), message.isEmpty());
        if (message.isEmpty()) {
            QVERIFY(prompter->requests().isEmpty());
            QVERIFY(e->getId() > 0);
            QCOMPARE(clubCount(db), 1);
            QVERIFY(!e->isChanged());
        } else {
            QCOMPARE(prompter->texts(), QStringList{message});
            QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Critical));
            QCOMPARE(prompter->requests().first().title, title);
            QCOMPARE(clubCount(db), 0);
        }
    }

    // Two clubs already share a name. Saving one of them with another field changed must not raise
    // the "exists" box, since the name itself was left alone.
    void unchangedNameKeyRunsNoSearch()
    {
        AddressDB db;
        openDb(db);
        const int first = addClub(db, QStringLiteral("RSV Blau"));
        addClub(db, QStringLiteral("RSV Blau"));
        Editor e(new VereinEdit(&db, nullptr, first, false));
        e->clubView->verbandEdit->setText(QStringLiteral("BDR"));
        QVERIFY(e->save());
        QVERIFY(prompter->requests().isEmpty());
        Club read;
        QVERIFY(db.getVerein(read, first));
        QCOMPARE(read.Verband, QStringLiteral("BDR"));
    }

    void renamingIntoAnotherClubMerges_data()
    {
        QTest::addColumn<int>("answer"); // 0 OK, 1 Cancel
        QTest::newRow("ok") << 0;
        QTest::newRow("cancel") << 1;
    }
    // Club "old" is renamed to the name of "kept". OK moves its persons to "kept" and removes it;
    // Cancel refuses the save and leaves both clubs as they were.
    void renamingIntoAnotherClubMerges()
    {
        QFETCH(int, answer);
        AddressDB db;
        openDb(db);
        Club adler = club(QStringLiteral("RV Adler"), QStringLiteral("GER"));
        // Set on the kept club alone, so its appearance in the editor proves that the stored data
        // replaced the edited ones.
        adler.Verband = QStringLiteral("BDR");
        const int kept = db.insertVerein(adler);
        const int old = addClub(db, QStringLiteral("RV Falke"));
        // Three persons with different attributes, so that a move covering one function alone
        // would be noticed.
        for (int attributes : {1, 2, 4}) {
            Athlete a = member(QStringLiteral("Alt%1").arg(attributes), old, attributes);
            QVERIFY(db.insertAthlete(a) > 0);
        }
        Athlete a = member(QStringLiteral("Stamm"), kept, 1);
        QVERIFY(db.insertAthlete(a) > 0);
        // Confirms the starting point; otherwise the 0 expected after the merge could be true from
        // the beginning.
        QCOMPARE(membersOf(db, old).size(), 3);

        Editor e(new VereinEdit(&db, nullptr, old, false));
        e->clubView->nameEdit->setText(QStringLiteral("RV Adler"));
        // The message about the existing club comes first and the merge question second, so the
        // answers are queued in that order.
        prompter->answer(PromptAnswer()); // "exists"
        prompter->answerButton(answer);
        QCOMPARE(e->save(), answer == 0);
        QCOMPARE(prompter->texts().at(0), QStringLiteral("Verein 'RV Adler' existiert bereits!\n"));
        QCOMPARE(prompter->requests().at(0).title, QStringLiteral("findSame"));
        QCOMPARE(prompter->texts().at(1), mergeQuestion.arg(QStringLiteral("RV Adler")));
        QCOMPARE(prompter->requests().at(1).icon, int(PromptRequest::Question));
        QCOMPARE(prompter->requests().at(1).defaultButton, 0);
        if (answer == 0) {
            QCOMPARE(membersOf(db, old).size(), 0);
            // The person already there plus the three moved ones.
            QCOMPARE(membersOf(db, kept).size(), 4);
            Club gone;
            QVERIFY(!db.getVerein(gone, old));
            QCOMPARE(clubCount(db), 1);
            // value(2) yields an empty string if the third box is missing, so the comparison fails
            // cleanly where at(2) would abort the program.
            QCOMPARE(prompter->texts().value(2), QStringLiteral("Vereinsdaten NEU aus der Datenbank übernommen !"));
            QCOMPARE(e->getId(), kept);
            QCOMPARE(e->clubView->nameEdit->text(), QStringLiteral("RV Adler"));
            QCOMPARE(e->clubView->verbandEdit->text(), QStringLiteral("BDR"));
            QVERIFY(!e->isChanged());
        } else {
            // After Cancel there is no third box, and the new name stays in the editor as an
            // unsaved edit.
            QCOMPARE(prompter->requests().size(), 2);
            QCOMPARE(membersOf(db, old).size(), 3);
            QCOMPARE(clubCount(db), 2);
            QCOMPARE(e->getId(), old);
            QVERIFY(e->isChanged());
        }
    }

    // A club without a row of its own has nothing to move or remove, so no merge question follows:
    // the editor reports the match and switches to the stored club.
    void newClubSwitchesToTheStoredOne()
    {
        AddressDB db;
        openDb(db);
        Club wien = club(QStringLiteral("RSC Wien"), QStringLiteral("AUT"));
        wien.Verband = QStringLiteral("ÖRV");
        const int stored = db.insertVerein(wien);
        // Two blanks against one in the stored name; the club is still found.
        Club imported = club(QStringLiteral("RSC  Wien"), QStringLiteral("AUT"));
        Editor e(VereinEdit::editImported(&db, &imported));
        QVERIFY(e->isChanged());
        prompter->answer(PromptAnswer()); // "exists"
        QVERIFY(e->save());
        QCOMPARE(prompter->texts().size(), 2);
        QCOMPARE(prompter->texts().first(), QStringLiteral("Verein 'RSC Wien' existiert bereits!\n"));
        QCOMPARE(prompter->texts().at(1), QStringLiteral("Vereinsdaten NEU aus der Datenbank übernommen !"));
        QCOMPARE(e->getId(), stored);
        QCOMPARE(clubCount(db), 1);
        QCOMPARE(imported.ID, stored); // the import reads the kept club
        QCOMPARE(imported.Name, QStringLiteral("RSC Wien"));
    }

    void importedClubs()
    {
        AddressDB db;
        openDb(db);
        Club fresh = club(QStringLiteral("Neuer Verein"), QStringLiteral("SUI"));
        {
            Editor e(VereinEdit::editImported(&db, &fresh));
            QCOMPARE(e->windowTitle(), title);
            QCOMPARE(e->clubView->nameEdit->text(), QStringLiteral("Neuer Verein"));
            QVERIFY(e->save());
            QVERIFY(fresh.ID > 0);
        }
        // Closed with Discard: the record keeps id 0.
        Club dropped = club(QStringLiteral("Anderer Verein"), QStringLiteral("SUI"));
        // Held without the guard because closing is what is tested here; the QPointer merely
        // watches for the deletion.
        auto *editor = VereinEdit::editImported(&db, &dropped);
        QPointer<VereinEdit> guard(editor);
        // Has to be queued before close(), which asks about the unsaved import and returns true
        // once Discard is chosen.
        prompter->answerButton(1); // Discard
        QVERIFY(editor->close());
        // The widget may outlive close() until events have been processed, so the check waits for
        // it.
        QTRY_VERIFY(guard.isNull());
        QCOMPARE(dropped.ID, 0);
        // Still the one club saved in the block above.
        QCOMPARE(clubCount(db), 1);
    }

    // The plain call returns the editor that is already open for this id, while the copy gets its
    // own editor, id 0, a prefixed name and the state of unsaved data.
    void copyOfAClub()
    {
        AddressDB db;
        openDb(db);
        const int id = addClub(db, QStringLiteral("RV Kranich"));
        Editor first(VereinEdit::open(&db, nullptr, id, false));
        QCOMPARE(VereinEdit::open(&db, nullptr, id, false), first.editor.data());
        Editor copy(VereinEdit::open(&db, nullptr, id, true));
        QCOMPARE(copy->getId(), 0);
        QCOMPARE(copy->edited.Name, QStringLiteral("Kopie: RV Kranich"));
        QVERIFY(copy->isChanged());
        QVERIFY(!first->isChanged());
    }

    void nationCarriesOverToThePersons_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    // Both answers let the club be saved; they decide whether its persons take the new nation as
    // well.
    void nationCarriesOverToThePersons()
    {
        QFETCH(bool, yes);
        AddressDB db;
        openDb(db);
        const int id = addClub(db, QStringLiteral("RV Möwe"));
        // Different attribute values show that the answer applies to the club's persons whatever
        // their function.
        for (int attributes : {1, 2, 8}) {
            Athlete a = member(QStringLiteral("M%1").arg(attributes), id, attributes);
            QVERIFY(db.insertAthlete(a) > 0);
        }
        Editor e(new VereinEdit(&db, nullptr, id, false));
        e->clubView->nationSelector->setNation("ITA");
        // One answer is queued, and the comparison below also proves that the nation question was
        // the sole box.
        yes ? prompter->answerYes() : prompter->answerNo();
        QVERIFY(e->save());
        QCOMPARE(prompter->texts(), QStringList{nationQuestion});
        QCOMPARE(prompter->requests().first().defaultButton, 1); // Yes
        // Read back from the database after the save, so it checks the rows and not the editor's
        // copy.
        for (const Athlete &a : membersOf(db, id))
            QCOMPARE(a.nation, yes ? QStringLiteral("ITA") : QStringLiteral("GER"));
    }

    // Going from no nation to GER on the first save is no change to ask about. The second save
    // changes the name alone, so it has to stay silent too.
    void firstStoreIsNeverAskedForTheNation()
    {
        AddressDB db;
        openDb(db);
        Editor e(new VereinEdit(&db, nullptr, 0, false));
        e->clubView->nameEdit->setText(QStringLiteral("RV Star"));
        e->clubView->nationSelector->setNation("GER");
        QVERIFY(e->save());
        e->clubView->nameEdit->setText(QStringLiteral("RV Star 2"));
        QVERIFY(e->save());
        QVERIFY(prompter->requests().isEmpty());
    }

    void contactNamesStayAsStored()
    {
        AddressDB db;
        openDb(db);
        // Stored with the contact "Müller, Anna Maria" (last name first).
        QuonProps::nameFormat = 1;
        Editor e(new VereinEdit(&db, nullptr, 0, false));
        e->clubView->nameEdit->setText(QStringLiteral("RV Lerche"));
        e->clubView->nationSelector->setNation("GER");
        e->contactView->nameEdit->setText(QStringLiteral("Müller, Anna Maria"));
        QCOMPARE(e->edited.Fachwart.vorname, QStringLiteral("Anna Maria"));
        QCOMPARE(e->edited.Fachwart.nachname, QStringLiteral("Müller"));
        e->contactView->emailEdit->setText(QStringLiteral("anna@example.org"));
        QVERIFY(e->save());
        // Fetched before the delete below, because the id is needed to open the club again.
        const int id = e->getId();
        delete e.editor;

        // Shown with the first name first: the names stay as they are.
        QuonProps::nameFormat = 0;
        // Splitting the shown text at its first blank would give "Anna" and "Maria Müller". The
        // checks below prove that showing a contact does not split the name anew, so opening a
        // club leaves its record unchanged.
        Editor again(new VereinEdit(&db, nullptr, id, false));
        QCOMPARE(again->contactView->nameEdit->text(), QStringLiteral("Anna Maria Müller"));
        QCOMPARE(again->edited.Fachwart.vorname, QStringLiteral("Anna Maria"));
        QCOMPARE(again->edited.Fachwart.nachname, QStringLiteral("Müller"));
        QVERIFY(!again->isChanged());
        // A typed name is split as usual.
        again->contactView->nameEdit->setText(QStringLiteral("Eva Maria Schulz"));
        QCOMPARE(again->edited.Fachwart.vorname, QStringLiteral("Eva"));
        QCOMPARE(again->edited.Fachwart.nachname, QStringLiteral("Maria Schulz"));
        QVERIFY(again->isChanged());
    }

    void followsChangesElsewhere()
    {
        AddressDB db;
        openDb(db);
        const int id = addClub(db, QStringLiteral("RV Dohle"));
        Editor e(new VereinEdit(&db, nullptr, id, false));
        e->show();
        Club changed;
        QVERIFY(db.getVerein(changed, id));
        changed.Verband = QStringLiteral("ÖRV");
        // Written past the editor, which has to announce the change and show the new value before
        // the next line runs.
        QVERIFY(db.updateVerein(changed));
        QCOMPARE(prompter->texts(), QStringList{"Vereinsdaten NEU aus der Datenbank übernommen !"});
        QCOMPARE(e->clubView->verbandEdit->text(), QStringLiteral("ÖRV"));

        // Empties the log so that first() below means the removal question and not the earlier
        // notice.
        prompter->clear();
        // Here Save is button 1 and Discard button 0, the reverse of the unsaved-data question in
        // importedClubs, where 1 discards.
        prompter->answerButton(1); // Save
        QVERIFY(db.removeVerein(id));
        QCOMPARE(prompter->texts().first(),
                 QStringLiteral("Der Datensatz wurde in der Datenbank gelöscht!<br>Was sollen mit den hier "
                                "angezeigten/eingegebenen Werten passieren? "));
        QVERIFY(e->getId() > 0);
        QCOMPARE(clubCount(db), 1);
        QVERIFY(!e->isChanged());

        prompter->answerButton(0); // Discard
        // Asks the editor for the id, since the club was stored again after its first removal and
        // may have a different one.
        QVERIFY(db.removeVerein(e->getId()));
        QTRY_VERIFY(e.editor.isNull());
    }

    void selectorFollowsTheDatabase()
    {
        AddressDB db;
        openDb(db);
        const int b = addClub(db, QStringLiteral("B-Club"));
        const int a = addClub(db, QStringLiteral("A-Club"));
        VereinSelector s(nullptr, &db, true);
        // Two clubs and one entry without a club; the latter is selected at first and gives id 0
        // and an empty name.
        QCOMPARE(s.comboBox->count(), 3);
        QCOMPARE(s.getCurrentId(), 0);
        QCOMPARE(s.currentVerein().ID, 0);
        QVERIFY(s.currentVerein().Name.isEmpty());

        QSignalSpy announced(&s, &VereinSelector::vereinSelected);
        // The spy may see several signals here, so just the last is compared; the list is then
        // cleared for an exact count.
        s.setCurrentVerein(b);
        QCOMPARE(s.getCurrentId(), b);
        QCOMPARE(announced.last().first().toInt(), b);
        QCOMPARE(s.currentVerein().Name, QStringLiteral("B-Club"));
        announced.clear();
        // No club has the id 99. The selection stays on b, and the signal is still sent once, with
        // the id that remains selected.
        s.setCurrentVerein(99);
        QCOMPARE(s.getCurrentId(), b);
        QCOMPARE(announced.size(), 1);
        QCOMPARE(announced.first().first().toInt(), b);

        // Inserting and removing other clubs changes the list but not the selected id.
        addClub(db, QStringLiteral("C-Club"));
        QCOMPARE(s.comboBox->count(), 4);
        QCOMPARE(s.getCurrentId(), b);
        QVERIFY(db.removeVerein(a));
        QCOMPARE(s.comboBox->count(), 3);
        // Index 0 is the entry without a club, so B-Club moves up to 1 once A-Club is gone.
        QCOMPARE(s.comboBox->itemText(1), QStringLiteral("B-Club"));
    }

    // A read-only view offers a selector and a check box where the editable one has input fields.
    // The box limits to one club, and the signal carries that club's id, or 0 when the limit is
    // lifted.
    void readOnlyViewAnnouncesOneClub()
    {
        AddressDB db;
        openDb(db);
        addClub(db, QStringLiteral("Erster"));
        const int second = addClub(db, QStringLiteral("Zweiter"));
        Club other = club(QStringLiteral("Zweiter"), QStringLiteral("GER"));
        // The view is built while this database and the default club are set. The pointer is taken
        // back right after, since the database is local to this test.
        QuonProps::instance()->setDB(&db);
        QuonProps::setDefaultClub(second);
        Club shown;
        // Created before the view, so that it catches the message checked after the box is ticked.
        LogCapture log;
        VereinView view(nullptr, &db, &shown, true);
        QuonProps::instance()->setDB(nullptr);
        QVERIFY(!view.nameEdit && !view.nationSelector && !view.logoInput);
        QVERIFY(view.selector && view.singleBox);
        QCOMPARE(view.selector->getCurrentId(), second);
        // The view fills the record passed to it, so the caller sees the default club there.
        QCOMPARE(shown.ID, second);
        QVERIFY(view.verbandEdit->isReadOnly());

        QSignalSpy single(&view, &VereinView::singleVerein);
        view.singleBox->setChecked(true);
        QCOMPARE(single.size(), 1);
        QCOMPARE(single.last().first().toInt(), second);
        QVERIFY(log.contains(QStringLiteral("slotSingleVerein: %1").arg(second)));
        // Nothing is sent while the announced club stays the same: the count holds at 1 here, and
        // at 2 for the repeated call after unticking.
        view.vereinSelected(second); // the same club again
        QCOMPARE(single.size(), 1);
        view.singleBox->setChecked(false);
        QCOMPARE(single.size(), 2);
        QCOMPARE(single.last().first().toInt(), 0);
        view.slotSingleVerein();
        QCOMPARE(single.size(), 2);
        Q_UNUSED(other);
    }

    void lineEditColours()
    {
        QuonLineEdit mail(nullptr);
        mail.setValidator(emailValidator(&mail));
        // Incomplete as an address, so the validator does not accept it and the field turns red.
        mail.setText(QStringLiteral("anna@"));
        QCOMPARE(mail.styleSheet(), QStringLiteral("QLineEdit { color: red;}"));
        mail.setText(QStringLiteral("anna@example.org"));
        QCOMPARE(mail.styleSheet(), QStringLiteral("QLineEdit { color: black;}"));
        // A plain QLineEdit leaves the cursor at the end after setText; this class moves it to the
        // start.
        QCOMPARE(mail.cursorPosition(), 0);
        // Without a validator there is nothing to judge the text by, so even this stays black.
        QuonLineEdit plain(nullptr);
        plain.setText(QStringLiteral("@@@"));
        QCOMPARE(plain.styleSheet(), QStringLiteral("QLineEdit { color: black;}"));
        QCOMPARE(plain.inputMethodHints(), Qt::ImhNoPredictiveText);

        // A read-only field tells its view that it was clicked.
        Club record;
        AnsprechpartnerView view(nullptr, &record, true);
        QSignalSpy focused(&view, &AnsprechpartnerView::focused);
        QTest::mouseClick(view.strEdit, Qt::LeftButton);
        QTest::mouseClick(view.plzEdit, Qt::LeftButton);
        // One signal for each of the two clicked fields.
        QCOMPARE(focused.size(), 2);
        QVERIFY(view.strEdit->isReadOnly());
        QVERIFY(!view.strEdit->hasFrame());
        QCOMPARE(view.plzBox->maximumWidth(), postcodeBoxWidth(view.fontMetrics()));
    }
};

// Supplies the program's entry point for this test class. The moc include below has to come after
// the class definition, since the generated code refers to it.
TAVIX_TEST_MAIN(TstVereinEdit)
#include "tst_vereinedit.moc"
