/*
 * Drives the person editor against real database files and compares its records, widgets, message
 * boxes and the stored rows. A test opens a database through openDb, which also leaves a club's id
 * in clubId, then wraps a SportlerEdit in the Editor guard and acts on its widgets. Input travels
 * from a widget into the editor's edited record, and save() moves it on to the database. Boxes go
 * to the ScriptedPrompter made in init, so answers have to be queued before the step that raises
 * the box. Databases are declared before guards, so the editor is destroyed while its database
 * still exists.
 */
#include "addressdb.h"
#include "emailedit.h"
#include "nationselector.h"
#include "quondbselector.h"
#include "scriptedprompter.h"
#include "sportleredit.h"
#include "testenv.h"
#include "ucivalidator.h"
#include "vereinselector.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Expected both as the editor's window title and as the title of its validation box.
const QString title = QStringLiteral("Lumo2008-Qt Person");
// deletedElsewhere expects this text and mergeKeepsTheLowerId expects its absence. Both compare
// whole strings, so the trailing blank counts.
const QString removedQuestion = QStringLiteral(
    "Der Datensatz wurde in der Datenbank gelöscht!<br>Was sollen mit den hier angezeigten/eingegebenen Werten "
    "passieren? ");

// Builds the record in memory; the caller inserts it and gets the id from the database.
Club club(const QString &name, const QString &nation)
{
    Club c;
    c.setName(name);
    c.Nation = nation;
    return c;
}

// A complete athlete of the club.
Athlete athlete(const QString &first, const QString &last, int clubId)
{
    Athlete a;
    a.setVorname(first);
    a.setNachname(last);
    a.verein = clubId;
    // duplicateOfANewPerson types 1 January 2004 against this 6 May 2004 and still expects a
    // match, so a change of the year here would break that test.
    a.birthDate = QDate(2004, 5, 6);
    // Equals the id of the button that genderGroup reports as checked for this person.
    a.gender = 2;
    a.setNation(QStringLiteral("GER"));
    // Eleven digits, the full length that the licence field accepts.
    a.lizense = QStringLiteral("10012345678");
    a.attributes = Athlete::Sportler;
    return a;
}

// Reads the persons back without a filter record, so the count reflects what reached the database
// and not what the editor believes it saved.
int personCount(AddressDB &db)
{
    QuonDBList<Athlete> list;
    db.getPersons(list, nullptr, 0);
    return list.size();
}

// An editor that is deleted with the test function, also when it failed.
struct Editor
{
    // Takes over the widget: the guard deletes it unless it has already deleted itself.
    explicit Editor(SportlerEdit *e) : editor(e) {}
    ~Editor()
    {
        // The pointer is null when the editor went away during the test, for example after Discard
        // in deletedElsewhere; then there is nothing left to delete.
        if (editor) {
            // Has to come before the delete: with both records equal the editor goes away without
            // unsaved edits.
            editor->stored = editor->edited;
            delete editor;
        }
    }
    // Makes no null check, so a test that expects the editor to vanish must look at the editor
    // member instead.
    SportlerEdit *operator->() const { return editor; }
    // A QPointer turns null by itself when the widget is destroyed, which is how tests observe
    // that an editor closed.
    QPointer<SportlerEdit> editor;
};

} // namespace

// QtTest calls the private slots: init and cleanup surround each test function and, for functions
// with a _data partner, each row of the table. openDb stands outside that section so that it is
// not run as a test.
class TstSportlerEdit : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Counts up with each openDb call, giving p1.ldb, p2.ldb and so on. The directory is shared by
    // the whole run, so a repeated name would bring back rows of an earlier test.
    int m_files = 0;
    // Owned by the fixture and renewed for each row, so logged requests and unused answers do not
    // leak into the next one.
    ScriptedPrompter *prompter = nullptr;
    // Id of the club made by the latest openDb call that asked for one; a call without a club
    // leaves the old value standing.
    int clubId = 0;

    // A failing QVERIFY in here returns from this helper alone. The test is marked as failed, but
    // the calling function carries on.
    void openDb(AddressDB &db, bool withClub = true)
    {
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("p%1.ldb").arg(++m_files)), false));
        if (withClub) {
            // The club is AUT while athlete() gives GER, so a nation in a record shows where it
            // came from.
            Club c = club(QStringLiteral("RV Ulm"), QStringLiteral("AUT"));
            clubId = db.insertVerein(c);
            QVERIFY(clubId > 0);
        }
    }

private slots:
    // Creating the object is all it takes for the editors' boxes to reach it; it is not handed to
    // any of them.
    void init() { prompter = new ScriptedPrompter; }
    void cleanup()
    {
        // Runs after the test function has returned, so guards destroyed at its end still find a
        // prompter.
        delete prompter;
        prompter = nullptr;
    }

    void checksInTableOrder_data()
    {
        // The lines column holds the expected complaints in the order of the checks; an empty list
        // means that save() has to succeed.
        QTest::addColumn<bool>("withClub");
        QTest::addColumn<int>("attributes");
        QTest::addColumn<bool>("filled"); // names, club, nation, e-mail entered
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("athlete and responsible, empty")
            << false << (Athlete::Sportler | Athlete::Verantwortlich) << false
            << QStringList{"Der Sportler MUSS einen Namen und Vornamen haben!",
                           "Der Sportler MUSS einem Verein zugeordnet sein!",
                           "Der Sportler hat keinen gültigen Jahrgang!",
                           "Der Sportler hat kein gültiges Geschlecht!",
                           "Der Sportler hat keine gültige Nation!",
                           "Der Sportler hat keine gültige UCI-ID!",
                           "Verantwortliche benötigen eine gültige email!"};
        // Birth year, gender and UCI ID are missing here too, yet a single line is expected: those
        // checks depend on the chosen function.
        QTest::newRow("no function") << true << 0 << true
                                     << QStringList{"Die Person MUSS eine Funktion "
                                                    "(Sportler/Kommissär/Verantwortlicher) haben!"};
        // The cast is needed because a test row stores the static type of the value, and a bare
        // enumerator would not match the int column. In the first row the OR already yields an
        // int.
        QTest::newRow("commissaire without licence")
            << true << int(Athlete::Kommissaer) << true << QStringList{"Der Sportler hat keinen gültigen Jahrgang!",
                                                                       "Der Sportler hat kein gültiges Geschlecht!",
                                                                       "Der Sportler hat keine gültige UCI-ID!"};
        QTest::newRow("responsible person: no birth date nor gender needed")
            << true << int(Athlete::Verantwortlich) << true << QStringList();
    }
    void checksInTableOrder()
    {
        QFETCH(bool, withClub);
        QFETCH(int, attributes);
        QFETCH(bool, filled);
        QFETCH(QStringList, lines);
        AddressDB db;
        openDb(db, withClub);
        // Id 0 opens an empty form for a new person; the false asks for no copy and the last 0
        // presets no club.
        Editor e(new SportlerEdit(&db, nullptr, 0, false, 0));
        QCOMPARE(e->windowTitle(), title);
        // No nation is typed. A person without one gets it from the selected club, as
        // clubGivesItsNationOnlyToPersonsWithout checks.
        if (filled) {
            e->vornameEdit->setText(QStringLiteral("Anna"));
            e->nachnameEdit->setText(QStringLiteral("Berg"));
            e->vereinSelector->setCurrentVerein(clubId);
            e->emailEdit->setText(QStringLiteral("anna@example.org"));
        }
        // Each mask leaves one bit or zero, which converts to the checked state. The comparison
        // below proves that the three boxes put the same value together again.
        e->sportlerBox->setChecked(attributes & Athlete::Sportler);
        e->kommissaerBox->setChecked(attributes & Athlete::Kommissaer);
        e->verantwortlichBox->setChecked(attributes & Athlete::Verantwortlich);
        QCOMPARE(e->edited.attributes, attributes);
        const bool saved = e->save();
        QCOMPARE(saved, lines.isEmpty());
        // A successful save raises no box, gives the edited record its new id and adds one row.
        if (lines.isEmpty()) {
            QVERIFY(prompter->requests().isEmpty());
            QVERIFY(e->edited.id > 0);
            QCOMPARE(personCount(db), 1);
            return;
        }
        // The complaints share one box, with a break after each line, the last included. Comparing
        // with a one-element list also proves that no second box appeared.
        QString expected;
        for (const QString &line : lines)
            expected += line + QStringLiteral("<br>");
        QCOMPARE(prompter->texts(), QStringList{expected});
        QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Critical));
        QCOMPARE(prompter->requests().first().title, title);
        QCOMPARE(personCount(db), 0);
    }

    // Separates what the licence field shows from what the record holds: text reaches
    // edited.lizense when editing finishes with acceptable input.
    void uciFieldChangesOnlyWhenAcceptable()
    {
        AddressDB db;
        openDb(db);
        Athlete a = athlete(QStringLiteral("Ina"), QStringLiteral("Roth"), clubId);
        QVERIFY(db.insertAthlete(a) > 0);
        Editor e(new SportlerEdit(&db, nullptr, a.id, false, 0));
        e->show();
        QCOMPARE(e->uciEdit->text(), a.lizense);
        QCOMPARE(e->uciEdit->maxLength(), 11);
        e->uciEdit->setText(QString()); // the validator refuses deleting to nothing
        // QLineEdit emits editingFinished on Return only if the validator accepts the text. The
        // empty field is not acceptable, so the record keeps 10012345678 while the field stays
        // empty.
        QTest::keyClick(e->uciEdit, Qt::Key_Return);
        QVERIFY(e->uciEdit->text().isEmpty());
        QCOMPARE(e->edited.lizense, a.lizense);
        // Eleven digits are acceptable, so this time Return commits them.
        QTest::keyClicks(e->uciEdit, QStringLiteral("10098765432"));
        QTest::keyClick(e->uciEdit, Qt::Key_Return);
        QCOMPARE(e->edited.lizense, QStringLiteral("10098765432"));
        QVERIFY(e->isChanged());
    }

    // The licence field is red while it holds no complete UCI ID and black
    // once it does, in an editor of a stored person and in the one the
    // import opens after its "UCI-Licence" warning.
    void uciFieldRedUntilComplete_data()
    {
        QTest::addColumn<bool>("imported");
        QTest::newRow("stored person") << false;
        QTest::newRow("import after the licence warning") << true;
    }
    void uciFieldRedUntilComplete()
    {
        QFETCH(bool, imported);
        AddressDB db;
        openDb(db);
        const QColor red(QStringLiteral("red"));
        // The expected "black" is the text colour of the application palette, which depends on the
        // style. The check below stops the test if that colour is red, since the later comparisons
        // would then prove nothing.
        const QColor black = QApplication::palette().color(QPalette::Text);
        QVERIFY(black != red);
        // Declared ahead of the guard because an editor from editImported writes back into the
        // caller's record, which therefore has to outlive it.
        Athlete a = athlete(QStringLiteral("Ina"), QStringLiteral("Roth"), clubId);
        SportlerEdit *opened = nullptr;
        if (imported) {
            // Five digits are too few, so the check returns false and raises the one warning that
            // the next lines look for.
            a.lizense = QStringLiteral("12345");
            QVERIFY(!checkUciLicence(a, false));
            QCOMPARE(prompter->requests().size(), 1);
            QCOMPARE(prompter->requests().first().title, QStringLiteral("UCI-Licence"));
            opened = SportlerEdit::editImported(&db, &a);
        } else {
            QVERIFY(db.insertAthlete(a) > 0);
            opened = new SportlerEdit(&db, nullptr, a.id, false, 0);
        }
        Editor e(opened);
        e->show();
        QLineEdit *field = e->uciEdit;
        if (imported) {
            QCOMPARE(field->text(), QStringLiteral("12345"));
            QCOMPARE(field->palette().color(QPalette::Text), red);
        } else {
            QCOMPARE(field->palette().color(QPalette::Text), black);
        }
        // Selected text is replaced by the first key. Without this the new digits would be added
        // to the old ones or be stopped by the maximum length of 11.
        field->selectAll();
        QTest::keyClicks(field, QStringLiteral("12345"));
        QCOMPARE(field->text(), QStringLiteral("12345"));
        QCOMPARE(field->palette().color(QPalette::Text), red);
        // 5 + 6 digits make 11 and the colour turns; the Backspace further down leaves 10 and
        // turns it back to red.
        QTest::keyClicks(field, QStringLiteral("678901"));
        QCOMPARE(field->text(), QStringLiteral("12345678901"));
        QCOMPARE(field->palette().color(QPalette::Text), black);
        QTest::keyClick(field, Qt::Key_Backspace);
        QCOMPARE(field->palette().color(QPalette::Text), red);
    }

    // Starts without a nation, picks the SUI club and then the AUT club. The first choice fills
    // the nation in, the second finds one and leaves SUI alone.
    void clubGivesItsNationOnlyToPersonsWithout()
    {
        AddressDB db;
        openDb(db);
        Club other = club(QStringLiteral("SV Linz"), QStringLiteral("SUI"));
        // The insert also puts the new id into other.ID, which the selection below uses.
        QVERIFY(db.insertVerein(other) > 0);
        Editor e(new SportlerEdit(&db, nullptr, 0, false, 0));
        QVERIFY(e->edited.nation.isEmpty() || e->edited.nation == QLatin1String("AUT"));
        // A new editor may start with AUT already set, so the nation is emptied first.
        e->nationSelector->setNation("");
        QVERIFY(e->edited.nation.isEmpty());
        e->vereinSelector->setCurrentVerein(other.ID);
        QCOMPARE(e->edited.verein, other.ID);
        QCOMPARE(e->edited.nation, QStringLiteral("SUI"));
        e->vereinSelector->setCurrentVerein(clubId);
        QCOMPARE(e->edited.verein, clubId);
        QCOMPARE(e->edited.nation, QStringLiteral("SUI"));
    }

    void showingThePerson()
    {
        AddressDB db;
        openDb(db);
        Athlete a = athlete(QStringLiteral("O'Brien"), QStringLiteral("Kelly"), clubId);
        a.birthDate = QDate();
        a.attributes = Athlete::Verantwortlich | Athlete::Fachwart;
        // Needed for the save at the end, because a responsible person without a valid e-mail
        // address is refused.
        a.setEmail(QStringLiteral("k@example.org"));
        QVERIFY(db.insertAthlete(a) > 0);
        Athlete read;
        // Checks first that the apostrophe survives the database itself, so that a later mismatch
        // points to the editor.
        QVERIFY(db.getAthlete(read, a.id));
        QCOMPARE(read.vorname, QStringLiteral("O'Brien"));

        Editor e(new SportlerEdit(&db, nullptr, a.id, false, 0));
        QCOMPARE(e->vornameEdit->text(), QStringLiteral("O'Brien"));
        QCOMPARE(e->dateEdit->date(), QDate(1900, 1, 1));
        QVERIFY(!e->edited.birthDate.isValid());
        QCOMPARE(e->genderGroup->checkedId(), 2);
        QVERIFY(e->verantwortlichBox->isChecked() && !e->sportlerBox->isChecked());
        QCOMPARE(e->edited.attributes, int(Athlete::Verantwortlich)); // only the boxes' bits stay
        QCOMPARE(e->getId(), a.id);

        // Swapping twice has to give back the starting names.
        e->swapNames();
        QCOMPARE(e->edited.vorname, QStringLiteral("Kelly"));
        QCOMPARE(e->edited.nachname, QStringLiteral("O'Brien"));
        e->swapNames();
        QCOMPARE(e->edited.vorname, QStringLiteral("O'Brien"));

        // Blanks at the ends are dropped and runs inside shrink to one before the name enters the
        // record.
        e->vornameEdit->setText(QStringLiteral("  Sean   Patrick "));
        QCOMPARE(e->edited.vorname, QStringLiteral("Sean Patrick"));
        // Goes back to the values as loaded, in the widgets too.
        e->undoAll();
        QCOMPARE(e->vornameEdit->text(), QStringLiteral("O'Brien"));

        // Saved and read back unchanged.
        e->verantwortlichBox->setChecked(true);
        QVERIFY(e->save());
        QVERIFY(db.getAthlete(read, a.id));
        QCOMPARE(read.vorname, QStringLiteral("O'Brien"));
        QVERIFY(prompter->requests().isEmpty());
    }

    void duplicateOfANewPerson_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("merge") << true;
        QTest::newRow("no") << false;
    }
    // A new person matches a stored one. Yes turns the editor into an editor of the stored person,
    // No refuses the save and keeps the input; in both cases one row remains.
    void duplicateOfANewPerson()
    {
        QFETCH(bool, yes);
        AddressDB db;
        openDb(db);
        Athlete known = athlete(QStringLiteral("Lea"), QStringLiteral("Sommer"), clubId);
        // Never typed into the editor, so seeing this street there proves that the stored data
        // were loaded.
        known.setStrasse(QStringLiteral("Hauptstr. 1"));
        QVERIFY(db.insertAthlete(known) > 0);

        Editor e(new SportlerEdit(&db, nullptr, 0, false, clubId));
        e->vornameEdit->setText(QStringLiteral("Lea"));
        e->nachnameEdit->setText(QStringLiteral("Sommer"));
        e->dateEdit->setDate(QDate(2004, 1, 1));
        e->genderGroup->button(2)->click();
        e->nationSelector->setNation("GER");
        // Differs from the stored licence to show which side wins: the stored one after merging,
        // the typed one after No.
        e->uciEdit->setText(QStringLiteral("10011111111"));
        // setText does not emit editingFinished, and the licence is taken over on that signal, so
        // the test sends it.
        emit e->uciEdit->editingFinished();
        e->sportlerBox->setChecked(true);
        QCOMPARE(e->edited.verein, clubId);
        // Answers are used in the order of the boxes: first the message, then the question about
        // merging.
        prompter->answer(PromptAnswer());     // the "exists" message
        yes ? prompter->answerYes() : prompter->answerNo();
        QCOMPARE(e->save(), yes);
        QCOMPARE(prompter->requests().size(), 2);
        QCOMPARE(prompter->requests().at(0).title, QStringLiteral("findSame"));
        QCOMPARE(prompter->texts().at(0), QStringLiteral("Sportler '%1' existiert bereits!\n").arg(known.displayName()));
        QCOMPARE(prompter->texts().at(1), QStringLiteral("Sind die Sportler identisch und können zusammengeführt werden ?"));
        QCOMPARE(prompter->requests().at(1).icon, int(PromptRequest::Critical));
        QCOMPARE(prompter->requests().at(1).defaultButton, 0);
        QCOMPARE(personCount(db), 1);
        if (yes) {
            QCOMPARE(e->getId(), known.id);
            QCOMPARE(e->strEdit->text(), QStringLiteral("Hauptstr. 1"));
            QCOMPARE(e->edited.lizense, known.lizense);
            QVERIFY(!e->isChanged());
        } else {
            QCOMPARE(e->getId(), 0);
            QCOMPARE(e->edited.lizense, QStringLiteral("10011111111"));
        }
    }

    // Person 12 is changed until it matches person 7. Saving has to remove 12, keep 7 and leave
    // the editor open on 7.
    void mergeKeepsTheLowerId()
    {
        AddressDB db;
        openDb(db);
        for (int i = 1; i <= 12; ++i) {
            // Letters and birth years run along with i, so no two persons match at first: 7 is
            // VornameH of 1997 and 12 is VornameM of 2002.
            Athlete a = athlete(QStringLiteral("Vorname%1").arg(QChar('A' + i)), QStringLiteral("Familie"), clubId);
            a.birthDate = QDate(1990 + i, 1, 1);
            QCOMPARE(db.insertAthlete(a), i);
        }
        Editor e(new SportlerEdit(&db, nullptr, 12, false, 0));
        Athlete seven;
        QVERIFY(db.getAthlete(seven, 7));
        e->vornameEdit->setText(seven.vorname);
        e->dateEdit->setDate(seven.birthDate);
        // Attached before the save so that it sees the removal made by the merge.
        QSignalSpy removed(&db, &AddressDB::signalSportlerRemoved);
        // Answers however many boxes come up, so an unexpected one is logged and not left without
        // an answer. Button 0 would mean Discard in the removal question and close the editor,
        // which the checks below would notice.
        prompter->setFallback([](const PromptRequest &r) {
            PromptAnswer a;
            a.accepted = r.kind != PromptRequest::Buttons;
            a.button = 0;
            return a;
        });
        QVERIFY(e->save());
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().first().toInt(), 12);
        QCOMPARE(e->getId(), 7);
        QVERIFY(!e.editor.isNull());
        QCOMPARE(e->vornameEdit->text(), seven.vorname);
        QCOMPARE(personCount(db), 11);
        for (const QString &text : prompter->texts())
            QVERIFY2(text != removedQuestion, "the merge asked about its own removal");
    }

    // The editor's own save has to stay silent, while a change written directly to the database is
    // announced and shown.
    void followsChangesElsewhere()
    {
        AddressDB db;
        openDb(db);
        Athlete a = athlete(QStringLiteral("Mia"), QStringLiteral("Wolf"), clubId);
        QVERIFY(db.insertAthlete(a) > 0);
        Editor e(new SportlerEdit(&db, nullptr, a.id, false, 0));
        QVERIFY(!e->isChanged());

        // A normal save raises none of the boxes.
        e->strEdit->setText(QStringLiteral("Weg 3"));
        QVERIFY(e->save());
        QVERIFY(prompter->requests().isEmpty());

        Athlete changed;
        QVERIFY(db.getAthlete(changed, a.id));
        changed.setOrt(QStringLiteral("Graz"));
        // Writes past the editor. The box and the new field contents are checked straight away,
        // without waiting for events.
        QVERIFY(db.updateAthlete(changed));
        QCOMPARE(prompter->texts(), QStringList{"Sportlerdaten NEU aus der Datenbank übernommen !"});
        QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Warning));
        QCOMPARE(e->ortEdit->text(), QStringLiteral("Graz"));
        QCOMPARE(e->edited.ort, QStringLiteral("Graz"));
        // Data taken over this way count as unsaved, unlike after the merge in
        // duplicateOfANewPerson.
        QVERIFY(e->isChanged());
    }

    void deletedElsewhere_data()
    {
        QTest::addColumn<int>("answer"); // 0 Discard, 1 Save
        QTest::newRow("discard") << 0;
        QTest::newRow("save") << 1;
    }
    void deletedElsewhere()
    {
        QFETCH(int, answer);
        AddressDB db;
        openDb(db);
        Athlete a = athlete(QStringLiteral("Tom"), QStringLiteral("Fink"), clubId);
        QVERIFY(db.insertAthlete(a) > 0);
        Editor e(new SportlerEdit(&db, nullptr, a.id, false, 0));
        e->show();
        // The unsaved town shows what happens to the input: it is lost with Discard and stored
        // with Save.
        e->ortEdit->setText(QStringLiteral("Bern")); // unsaved
        // Queued first, because the question comes up while removeSportler is still running.
        prompter->answerButton(answer);
        QVERIFY(db.removeSportler(a.id));
        QCOMPARE(prompter->texts().first(), removedQuestion);
        QCOMPARE(prompter->requests().first().buttons.size(), 2);
        QCOMPARE(prompter->requests().first().defaultButton, 0);
        if (answer == 0) {
            // Waits with the event loop running, since the editor may be deleted after the call
            // has returned.
            QTRY_VERIFY(e.editor.isNull());
            QCOMPARE(prompter->requests().size(), 1); // no unsaved-data question
            QCOMPARE(personCount(db), 0);
        } else {
            QCOMPARE(personCount(db), 1);
            // Save stores the person again as a row; the id is read from the editor and not
            // assumed to equal the old one.
            QVERIFY(e->getId() > 0);
            Athlete again;
            QVERIFY(db.getAthlete(again, e->getId()));
            QCOMPARE(again.ort, QStringLiteral("Bern"));
            QVERIFY(!e->isChanged());
        }
    }

    // Three imports share one database. The inner blocks end each editor before the next starts,
    // while the imported records live outside because saving writes to them.
    void importedPersons()
    {
        AddressDB db;
        openDb(db);

        // Invalid: the error box comes before the modal loop.
        Athlete invalid;
        invalid.setNachname(QStringLiteral("X"));
        invalid.attributes = Athlete::Sportler;
        {
            Editor e(SportlerEdit::editImported(&db, &invalid));
            QCOMPARE(prompter->requests().size(), 1);
            QVERIFY(prompter->texts().first().startsWith(QStringLiteral("Der Sportler MUSS einen Namen")));
            QCOMPARE(e->windowTitle(), title);
            QVERIFY(e->isVisible());
        }
        // Empties the log, so the next import can be checked for having raised no box.
        prompter->clear();

        // Valid: stored on save and written back with the new id.
        Athlete fresh = athlete(QStringLiteral("Eva"), QStringLiteral("Lang"), clubId);
        {
            Editor e(SportlerEdit::editImported(&db, &fresh));
            QVERIFY(prompter->requests().isEmpty());
            // An imported record counts as unsaved from the start, even though nothing has been
            // typed.
            QVERIFY(e->isChanged());
            QVERIFY(e->save());
            QVERIFY(fresh.id > 0);
            QCOMPARE(fresh.vorname, QStringLiteral("Eva"));
            QCOMPARE(personCount(db), 1);
        }

        // A negative id: no database write, only copied back.
        Athlete local = athlete(QStringLiteral("Udo"), QStringLiteral("Kern"), clubId);
        local.id = -3;
        {
            Editor e(SportlerEdit::editImported(&db, &local));
            e->ortEdit->setText(QStringLiteral("Wels"));
            QSignalSpy writes(&db, &AddressDB::signalSportlerChanged);
            QVERIFY(e->save());
            QCOMPARE(writes.size(), 0);
            // Still the one row of the previous import.
            QCOMPARE(personCount(db), 1);
            QCOMPARE(local.id, -3);
            QCOMPARE(local.ort, QStringLiteral("Wels"));
        }
    }

    // Opening a stored person twice yields the same editor, while asking for a copy yields a
    // separate one with id 0.
    void copyAndOneEditorPerPerson()
    {
        AddressDB db;
        openDb(db);
        Athlete a = athlete(QStringLiteral("Ben"), QStringLiteral("Hahn"), clubId);
        QVERIFY(db.insertAthlete(a) > 0);
        // This guard covers the next call too, as it returns the same pointer.
        Editor first(SportlerEdit::open(&db, nullptr, a.id, false, 0));
        QCOMPARE(SportlerEdit::open(&db, nullptr, a.id, false, 0), first.editor.data());
        Editor copy(SportlerEdit::open(&db, nullptr, a.id, true, 0));
        QVERIFY(copy.editor != first.editor);
        QCOMPARE(copy->getId(), 0);
        QCOMPARE(copy->edited.vorname, QStringLiteral("Kopie: Ben"));
        QCOMPARE(copy->edited.nachname, QStringLiteral("Kopie: Hahn"));
        QCOMPARE(copy->vornameEdit->text(), QStringLiteral("Kopie: Ben"));
        // The copy has no row yet, so it starts as changed, and the original is untouched by it.
        QVERIFY(copy->isChanged());
        QVERIFY(!first->isChanged());
    }

    void newPersonAfterTheDefaultClub()
    {
        AddressDB db;
        openDb(db);
        Editor e(new SportlerEdit(&db, nullptr, 0, false, clubId));
        QCOMPARE(e->edited.verein, clubId);
        QCOMPARE(e->vereinSelector->getCurrentId(), clubId);
        e->vornameEdit->setText(QStringLiteral("Jan"));
        // Button numbers belong to the single box: Discard is 1 here but 0 in the question of
        // deletedElsewhere.
        prompter->answerButton(1); // unsaved: asks, Discard
        e->editNext();
        QCOMPARE(prompter->requests().size(), 1);
        QVERIFY(e->vornameEdit->text().isEmpty());
    }
};

// The moc include that follows is needed because the Q_OBJECT class is declared in a source file
// and not in a header.
TAVIX_TEST_MAIN(TstSportlerEdit)
#include "tst_sportleredit.moc"
