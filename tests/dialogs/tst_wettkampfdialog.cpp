/*
 * Checks the competition form and the dialog around it, from the fields on screen down to the rows
 * in the database. Choosing an id fills the fields; saving compares them with the stored row and
 * then does nothing, inserts, or asks whether to overwrite or add. The internet search talks to a
 * local stub server whose address is put into the settings before any test runs. Dates are counted
 * from the current day, because the date field accepts nothing earlier.
 */
#include "addressdb.h"
#include "basetext.h"
#include "calendarstub.h"
#include "httpcompetitionwidget.h"
#include "httpengine.h"
#include "mysave.h"
#include "quoncombobox.h"
#include "quondbselector.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "wettkampfdialog.h"
#include "wettkampfedit.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

// Leaves the ID alone; the database assigns it and insertCompetition() returns it.
Competition competition(const QString &name, const QString &place, const QString &organiser, const QDate &date)
{
    Competition c;
    c.Name = name;
    c.Ort = place;
    c.Veranstalter = organiser;
    c.Datum = date;
    return c;
}

// Reads the rows from the database and not from the form. A newly inserted competition is expected
// at the end of this list.
QList<Competition> stored(AddressDB &db)
{
    QuonDBList<Competition> list;
    db.getCompetitions(list);
    return list;
}

QStringList comboTexts(const QuonDBSelector &s)
{
    QStringList texts;
    for (int i = 0; i < s.comboBox->count(); ++i)
        texts << s.comboBox->itemText(i);
    return texts;
}

// The fixed end of the question about changed fields. The tests put the expected list of changes
// in front of it.
const QString ask = QStringLiteral("<br><br>Was wollen Sie tun?");

} // namespace

class TstWettkampfDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;
    // Records the targets of the requests it receives and answers with the body the test has set.
    CalendarStub m_stub;
    ScriptedPrompter *prompter = nullptr;
    QDate today;
    // Set by openDb(). They are members because that helper uses QVERIFY and therefore cannot
    // return a value.
    int cupId = 0;
    int openId = 0;

    // A database holding "Stadtpokal" (Ulm, RV Ulm, in five days) and
    // "Offene" (Bonn, no organiser, in six days).
    void openDb(AddressDB &db)
    {
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("w%1.ldb").arg(++m_files)), false));
        Competition cup = competition("Stadtpokal", "Ulm", "RV Ulm", today.addDays(5));
        cupId = db.insertCompetition(cup);
        Competition open = competition("Offene", "Bonn", QString(), today.addDays(6));
        openId = db.insertCompetition(open);
        QVERIFY(cupId > 0 && openId > 0);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Has to come before the first QSettings object, since setPath() does not affect objects
        // that already exist. The test's settings then go into the temporary directory.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
        // Port 0 lets the system pick a free port. The server must listen before the address below
        // is built, as serverPort() is only known then.
        QVERIFY(m_stub.listen(QHostAddress::LocalHost, 0));
        HttpEngine::instance()->setMaxTries(1);
        // Organisation and application name have to match those under which the search reads its
        // address. The calendar test proves it, as its request arrives at this path.
        QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
        settings.setValue(HttpSarnixReader::QueryUrlKey,
                          QStringLiteral("http://127.0.0.1:%1/cal/query.php").arg(m_stub.serverPort()));
    }
    void init()
    {
        prompter = new ScriptedPrompter;
        // Read once for each test, so that the stored dates and the expected ones start from the
        // same day.
        today = QDate::currentDate();
    }
    void cleanup() { delete prompter; }

    void formLayout()
    {
        AddressDB db;
        openDb(db);
        QWidget owner;
        WettkampfDialog dialog(&owner, &db);
        // The owner passed in does not become the parent, so the dialog is not deleted along with
        // it.
        QCOMPARE(dialog.parent(), nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Wettkampf Dialog"));
        QVERIFY(dialog.findChild<QPushButton *>() != nullptr);
        QStringList buttons;
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            buttons << b->text();
        QCOMPARE(buttons, (QStringList{baseText(73), baseText(68)}));
        // The dialog stores through its own OK and so does not show the row with the store and
        // delete buttons.
        QVERIFY(!dialog.findChild<mysave *>());

        WettkampfEdit *edit = dialog.edit;
        QCOMPARE(edit->title(), QStringLiteral("Wettbewerb"));
        QCOMPARE(edit->dateEdit->displayFormat(), QStringLiteral("dd.MM.yyyy"));
        QVERIFY(edit->dateEdit->calendarPopup());
        QCOMPARE(edit->dateEdit->calendarWidget()->firstDayOfWeek(), Qt::Monday);
        // The minimum is today. An older date cannot be shown, and changesAreListedInOrder()
        // depends on that.
        QCOMPARE(edit->dateEdit->minimumDate(), today);
        QCOMPARE(edit->dateEdit->date(), today);
        QVERIFY(edit->searchButton->isEnabled());
        QCOMPARE(edit->searchButton->toolTip(),
                 QStringLiteral("Sucht im <b>Internet</b> nach <b>Ausschreibungen</b> <br>für das angegebenen Datum"));
        // The rows follow the database order behind the empty entry; an alphabetical list would
        // put "Offene" first.
        QCOMPARE(comboTexts(*edit->selector), (QStringList{"", "Stadtpokal", "Offene"}));
        QCOMPARE(edit->selector->comboBox->insertPolicy(), QComboBox::InsertAtCurrent);
        QVERIFY(edit->selector->findChildren<QPushButton *>().isEmpty());
    }

    void okOnAnUnchangedCompetitionStoresNothing()
    {
        AddressDB db;
        openDb(db);
        WettkampfDialog dialog(nullptr, &db);
        // Choosing the id fills the fields and the form from the stored row; the lines below check
        // both.
        dialog.edit->setId(cupId);
        QCOMPARE(dialog.edit->placeEdit->text(), QStringLiteral("Ulm"));
        QCOMPARE(dialog.edit->organiserEdit->text(), QStringLiteral("RV Ulm"));
        QCOMPARE(dialog.edit->dateEdit->date(), today.addDays(5));
        QCOMPARE(dialog.edit->form.Name, QStringLiteral("Stadtpokal"));
        // Connected after the two inserts of openDb(), so only a write caused by OK would be
        // counted.
        QSignalSpy changed(&db, &AddressDB::signalWettkampfChanged);
        dialog.OK();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting without a change still hands the chosen id to the caller.
        QCOMPARE(dialog.id, cupId);
        QCOMPARE(changed.size(), 0);
        QVERIFY(prompter->requests().isEmpty());
    }

    void newNameIsInsertedWithoutAQuestion()
    {
        AddressDB db;
        openDb(db);
        WettkampfDialog dialog(nullptr, &db);
        WettkampfEdit *edit = dialog.edit;
        // Goes through a filled competition first, so that the step to the empty entry really has
        // to leave it again.
        edit->setId(openId);
        edit->setId(0); // the empty entry
        QCOMPARE(edit->selector->comboBox->currentIndex(), 0);
        // The spaces are superfluous on purpose. Ends are trimmed and inner runs reduced to one,
        // so " Kreis   Cup " is stored as "Kreis Cup"; the organiser is treated the same way.
        edit->selector->comboBox->setEditText(QStringLiteral(" Kreis   Cup "));
        edit->placeEdit->setText(QStringLiteral("Linz"));
        edit->organiserEdit->setText(QStringLiteral("RSV  Linz"));
        edit->dateEdit->setDate(today.addDays(9));
        dialog.OK();
        QVERIFY(prompter->requests().isEmpty());
        const QList<Competition> all = stored(db);
        QCOMPARE(all.size(), 3);
        const Competition added = all.last();
        QCOMPARE(added.Name, QStringLiteral("Kreis Cup"));
        QCOMPARE(added.Ort, QStringLiteral("Linz"));
        QCOMPARE(added.Veranstalter, QStringLiteral("RSV Linz"));
        QCOMPARE(added.Datum, today.addDays(9));
        QVERIFY(added.ID > openId);
        // After the insert the dialog gives the new id and the selector moves from the empty entry
        // to the stored competition.
        QCOMPARE(dialog.id, added.ID);
        QCOMPARE(edit->selector->getCurrentText(), QStringLiteral("Kreis Cup"));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void changedFieldsAsk_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("place");   // stored place of the cup afterwards
        QTest::addColumn<int>("count");       // competitions afterwards
        QTest::addColumn<bool>("sameId");     // the dialog gives the cup's id
        // Cancelling here refuses only the storing: the dialog is still accepted with the cup's
        // id, and the stored place remains Ulm.
        QTest::newRow("cancel") << baseText(68) << "Ulm" << 2 << true;
        QTest::newRow("overwrite") << "überschreiben" << "Bonn" << 2 << true;
        QTest::newRow("as new") << "neu anlegen" << "Ulm" << 3 << false;
    }
    void changedFieldsAsk()
    {
        QFETCH(QString, answer);
        QFETCH(QString, place);
        QFETCH(int, count);
        QFETCH(bool, sameId);
        AddressDB db;
        openDb(db);
        WettkampfDialog dialog(nullptr, &db);
        dialog.edit->setId(cupId);
        // One changed field on a stored competition is enough to raise the question. The name is
        // unchanged, so the form cannot tell a correction from a new event.
        dialog.edit->placeEdit->setText(QStringLiteral("Bonn"));
        prompter->answerButtonText(answer);
        dialog.OK();
        // Exactly one question is asked, and it names the place as the only change.
        QCOMPARE(prompter->texts(), QStringList{"der <b>Ort</b> wurde geändert<br>" + ask});
        QCOMPARE(prompter->requests().first().buttons,
                 (QStringList{QStringLiteral("überschreiben"), QStringLiteral("neu anlegen"), baseText(68)}));
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(stored(db).size(), count);
        Competition cup;
        // Looks at the original row in every case. Only overwriting may change it; "as new" puts
        // Bonn into a separate row and leaves Ulm here.
        QVERIFY(db.getCompetition(cup, cupId));
        QCOMPARE(cup.Ort, place);
        if (sameId) {
            QCOMPARE(dialog.id, cupId);
        } else {
            // The copy is dated in five days and "Offene" in six, yet the copy comes last. The
            // list is therefore not ordered by date.
            QCOMPARE(dialog.id, stored(db).last().ID);
            QCOMPARE(stored(db).last().Ort, QStringLiteral("Bonn"));
            QCOMPARE(stored(db).last().Name, QStringLiteral("Stadtpokal"));
        }
    }

    void changesAreListedInOrder()
    {
        AddressDB db;
        openDb(db);
        // Stored before today: the date edit cannot show that day.
        Competition old = competition("Altpokal", "Gera", "SV", today.addDays(-3));
        const int oldId = db.insertCompetition(old);
        WettkampfEdit edit(nullptr, &db, false, false);
        edit.setId(oldId);
        // The stored day is three days ago, below the minimum, so the field shows today instead.
        QCOMPARE(edit.dateEdit->date(), today);
        QString changes;
        edit.checkEntryChanged(changes);
        // Nothing was typed, but the shown date differs from the stored one and counts as a
        // change. Saving such a competition therefore asks.
        QCOMPARE(changes, QStringLiteral("das <b>Datum</b> wurde geändert<br>"));
        edit.placeEdit->setText(QStringLiteral("Jena"));
        edit.organiserEdit->setText(QStringLiteral("RV"));
        // Cleared because checkEntryChanged() is given the same string again and the expected text
        // must hold only the new result.
        changes.clear();
        edit.checkEntryChanged(changes);
        // The order is fixed as place, organiser, date, whatever was edited first.
        QCOMPARE(changes, QStringLiteral("der <b>Ort</b> wurde geändert<br>der <b>Veranstalter</b> wurde "
                                         "geändert<br>das <b>Datum</b> wurde geändert<br>"));
        // Unknown id (the empty entry): nothing to compare.
        edit.setId(0);
        changes.clear();
        edit.checkEntryChanged(changes);
        QVERIFY(changes.isEmpty());
    }

    void emptyEntryEmptiesTheForm()
    {
        AddressDB db;
        openDb(db);
        WettkampfEdit edit(nullptr, &db, false, false);
        edit.setId(cupId);
        QCOMPARE(edit.form.Ort, QStringLiteral("Ulm"));
        // Uses the combo box itself, as a user would, and not setId(). Both ways have to empty the
        // fields and reset the date to today.
        edit.selector->comboBox->setCurrentIndex(0);
        QVERIFY(edit.placeEdit->text().isEmpty());
        QVERIFY(edit.organiserEdit->text().isEmpty());
        QCOMPARE(edit.dateEdit->date(), today);
        // The form data must follow the fields, otherwise a later save would store the place and
        // organiser of the cup.
        QCOMPARE(edit.form.Datum, today);
        QVERIFY(edit.form.Ort.isEmpty());
        QVERIFY(edit.form.Veranstalter.isEmpty());
        QCOMPARE(edit.getId(), 0);
    }

    void failingInsertShowsTheDatabaseError()
    {
        AddressDB db;
        openDb(db);
        WettkampfDialog dialog(nullptr, &db);
        // Dropped after the dialog has read its list, so building the form succeeds and only the
        // insert fails.
        QVERIFY(db.exec(QStringLiteral("DROP TABLE wettkampf;")));
        dialog.edit->selector->comboBox->setEditText(QStringLiteral("Neu"));
        dialog.OK();
        QCOMPARE(prompter->requests().size(), 1);
        const PromptRequest box = prompter->requests().first();
        QCOMPARE(box.icon, int(PromptRequest::Critical));
        QVERIFY(!box.text.isEmpty());
        QCOMPARE(box.text, db.lastError());
        // The failure shows in the id, which stays 0. The dialog itself closes as accepted, so a
        // caller has to look at the id.
        QCOMPARE(dialog.id, 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    void storeAndDeleteRow()
    {
        AddressDB db;
        openDb(db);
        // The third argument adds the row with the store and delete buttons that the dialog does
        // without.
        WettkampfEdit edit(nullptr, &db, true, false);
        auto *row = edit.findChild<mysave *>();
        QVERIFY(row);
        // findChildren() lists the buttons in the order they were added: storing at 0, deleting at
        // 1. The tool tips confirm this before the clicks rely on it.
        const QList<QPushButton *> buttons = row->findChildren<QPushButton *>();
        QCOMPARE(buttons.size(), 2);
        QCOMPARE(buttons.at(0)->toolTip(), QStringLiteral("Speichert den ausgewählten Wettkampf"));
        QCOMPARE(buttons.at(1)->toolTip(), QStringLiteral("Löscht den ausgewählten Wettkampf"));

        edit.setId(openId);
        edit.organiserEdit->setText(QStringLiteral("RC Bonn"));
        prompter->answerButtonText(QStringLiteral("überschreiben"));
        buttons.at(0)->click();
        QCOMPARE(prompter->texts().last(), "der <b>Veranstalter</b> wurde geändert<br>" + ask);
        Competition open;
        QVERIFY(db.getCompetition(open, openId));
        // Only the organiser was edited. The name is checked too, as overwriting writes the whole
        // competition and must not lose the other fields.
        QCOMPARE(open.Veranstalter, QStringLiteral("RC Bonn"));
        QCOMPARE(open.Name, QStringLiteral("Offene"));
        QCOMPARE(edit.getId(), openId);

        prompter->answerYes();
        buttons.at(1)->click();
        // The question contains the name of the competition about to be deleted.
        QCOMPARE(prompter->requests().last().text, baseText(86).arg(QStringLiteral("Offene")));
        QVERIFY(!db.getCompetition(open, openId));
        // The selector has dropped the deleted row by itself and keeps the empty entry and the
        // cup.
        QCOMPARE(comboTexts(*edit.selector), (QStringList{"", "Stadtpokal"}));
    }

    void singleCompetition()
    {
        AddressDB db;
        openDb(db);
        // With the fourth argument the form serves one competition only. Its selector stays empty
        // until an id is set, then lists just that one, without an empty entry.
        WettkampfEdit edit(nullptr, &db, false, true);
        QVERIFY(edit.selector->entries.isEmpty());
        edit.setId(openId);
        QCOMPARE(comboTexts(*edit.selector), QStringList{"Offene"});
        QCOMPARE(edit.getId(), openId);
        QCOMPARE(edit.placeEdit->text(), QStringLiteral("Bonn"));
        QCOMPARE(edit.selector->comboBox->insertPolicy(), QComboBox::NoInsert);
    }

    void calendarAroundTheDate()
    {
        AddressDB db;
        openDb(db);
        WettkampfEdit edit(nullptr, &db, false, false);
        edit.setId(cupId);
        const QDate day = today.addDays(10);
        // Moves the date away from the cup's stored one. The search has to use the day shown in
        // the field, and this change is never saved.
        edit.dateEdit->setDate(day);
        QSignalSpy changed(&db, &AddressDB::signalWettkampfChanged);
        // One event on the day after the shown date, without an organiser. The organiser field
        // must end up empty and not keep "RV Ulm" from the cup.
        const QByteArray reply = QStringLiteral(R"([{"date":"%1","name":"Bergpreis","place":"Graz","nation":"AUT"}])")
                                     .arg(day.addDays(1).toString(Qt::ISODate))
                                     .toUtf8();
        m_stub.body = reply;
        // The requests are counted from here, so earlier ones do not matter.
        const int before = m_stub.targets.size();
        edit.searchButton->click();
        QVERIFY(edit.calendar);
        // The request is sent while the event loop runs, hence the waiting comparison.
        QTRY_COMPARE(m_stub.targets.size(), before + 1);
        // The search covers two days on either side: with the field at today plus 10 it asks for
        // today plus 8 to today plus 12.
        QCOMPARE(m_stub.targets.last(), QStringLiteral("/cal/query.php?FROM=%1&UNTIL=%2")
                                            .arg(day.addDays(-2).toString(Qt::ISODate), day.addDays(2).toString(Qt::ISODate))
                                            .toUtf8());
        // The tab appears only after the reply has arrived and been read, so this waits as well.
        QTRY_COMPARE(edit.calendar->tabs()->count(), 1);
        auto *pick = edit.calendar->tabs()->widget(0)->findChild<CompetitionButton *>();
        QVERIFY(pick);
        pick->click();

        // "Bergpreis" is not in the database, so the form leaves the cup and shows the name on the
        // empty entry with id 0. A later save then inserts and cannot overwrite the cup.
        QCOMPARE(edit.selector->comboBox->currentIndex(), 0);
        QCOMPARE(edit.selector->comboBox->lineEdit()->text(), QStringLiteral("Bergpreis"));
        QCOMPARE(edit.getId(), 0);
        QCOMPARE(edit.placeEdit->text(), QStringLiteral("Graz"));
        QVERIFY(edit.organiserEdit->text().isEmpty());
        QCOMPARE(edit.dateEdit->date(), day.addDays(1));
        QCOMPARE(edit.form.Name, QStringLiteral("Bergpreis"));
        // Picking an event only fills the form; there is no write and no question until save().
        QCOMPARE(changed.size(), 0);
        QCOMPARE(stored(db).size(), 2);
        QVERIFY(prompter->requests().isEmpty());

        // The same calendar window serves the next search.
        HttpCompetitionWidget *first = edit.calendar;
        edit.searchButton->click();
        // Same pointer, but a second request: the window is reused and the search is done again.
        QCOMPARE(edit.calendar, first);
        QTRY_COMPARE(m_stub.targets.size(), before + 2);

        // Storing it afterwards inserts the calendar's competition.
        edit.save();
        QCOMPARE(stored(db).size(), 3);
        QCOMPARE(stored(db).last().Name, QStringLiteral("Bergpreis"));
        QCOMPARE(stored(db).last().Ort, QStringLiteral("Graz"));
    }

    void calendarPicksAListedCompetition()
    {
        AddressDB db;
        openDb(db);
        WettkampfEdit edit(nullptr, &db, false, false);
        // The name matches a stored competition while place and date differ from it.
        Competition picked = competition("Offene", "Köln", QString(), today.addDays(7));
        edit.WettkampfSelected(picked);
        // The match by name selects the stored row, but the fields show the calendar's values.
        // They now differ from the row, as after editing by hand.
        QCOMPARE(edit.getId(), openId);
        QCOMPARE(edit.placeEdit->text(), QStringLiteral("Köln"));
        QCOMPARE(edit.dateEdit->date(), today.addDays(7));
    }

    void formWithoutDatabase()
    {
        WettkampfEdit edit(nullptr, nullptr, false, false);
        Competition c = competition("Pokal", "Ulm", "RV", today.addDays(2));
        // Without a database there is no row to choose, so the competition is shown directly. The
        // name goes into the edit field of the selector.
        edit.showCompetition(&c);
        QCOMPARE(edit.selector->comboBox->lineEdit()->text(), QStringLiteral("Pokal"));
        QCOMPARE(edit.form.Name, QStringLiteral("Pokal"));
        QCOMPARE(edit.form.Ort, QStringLiteral("Ulm"));
        WettkampfDialog dialog(nullptr, nullptr);
        // OK without a database must neither ask nor fail: it accepts and leaves the id at 0.
        dialog.OK();
        QCOMPARE(dialog.id, 0);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(prompter->requests().isEmpty());
    }
};

TAVIX_TEST_MAIN(TstWettkampfDialog)
#include "tst_wettkampfdialog.moc"
