/*
 * Runs the score-sheet editor against a temporary database and compares its fields, its message
 * boxes and the stored records after each action. A test typically builds a record with
 * registration(), may store it through storeSheet(), wraps it in an ACCompetitorSheet and opens an
 * Editor on that. Answers have to be queued in the prompter before the action that raises the
 * question, because the boxes are answered inside that call. The database, the rule book, the
 * clubs and the athletes are shared by the tests, so a test that changes them puts them back,
 * while cleanup() removes the sheets. The printing tests replace the print dialog by a function
 * and read the resulting PDF with command-line tools.
 */
#include "acathleteselectiontable.h"
#include "acfigureselectiontable.h"
#include "acsheetedit.h"
#include "acteamselector.h"
#include "athlete.h"
#include "basetext.h"
#include "club.h"
#include "loadgauge.h"
#include "meldelistedb.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printserver.h"
#include "printservice.h"
#include "quoncombobox.h"
#include "quondbselector.h"
#include "quonprops.h"
#include "quontoucharea.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace {

// The macro has to expand to a string literal, since it is joined with the file name at compile
// time.
const QString ruleBookFile = QStringLiteral(TAVIX_FIXTURE_DIR "/sheet_rulebook.ldb");
// The rule book gives these four exercises 10.40 points together. Points are held in hundredths,
// which is why sheets with these codes are often stored with given = 1040.
const QStringList fourCodes{"1001a", "1104n", "1181a", "1301n"};

// A registration database whose sheets have start numbers, as in the chief
// judge's program.
class NumberedDB : public MeldeListeDB
{
public:
    // An id without an entry yields 0, which the tests use for a sheet without a start number.
    int startNumberOf(int id) override { return numbers.value(id, 0); }
    // Maps sheet id to start number. storeSheet() fills it and cleanup() empties it, so that a
    // later sheet with the same id does not inherit a number.
    QHash<int, int> numbers;
};

// Returns the program's standard output, or an empty string when it cannot be started or takes
// longer than 30 seconds. The exit code is not looked at, so callers notice a failure by the text
// they miss.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// An editor deleted with the test function, also when that failed.
struct Editor
{
    // The editor is created on the heap because it deletes itself when closed; an object on the
    // stack would then be destroyed twice.
    explicit Editor(ACCompetitorSheet *sheet) : editor(new ACSheetEdit(sheet)) {}
    // A closed editor has already cleared the pointer, and deleting null does nothing. A test may
    // therefore close or delete the editor early.
    ~Editor() { delete editor.data(); }
    ACSheetEdit *operator->() const { return editor; }
    ACSheetEdit *get() const { return editor; }
    // Becomes null as soon as the editor is destroyed by anyone, which the destructor and
    // sheetRemovedElsewhere() rely on.
    QPointer<ACSheetEdit> editor;
};

} // namespace

// The score-sheet editor over a real registration database and a fixture
// rule book; every box is answered by a scripted prompter.
class TestACSheetEdit : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots by name: the first pair runs once around the whole class, init()
    // and cleanup() run around each data row. A slot ending in _data only supplies rows for the
    // test of the same name.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // The window and its fields.
    void window();
    void storedSheetOpensUnchanged();
    void newSheetCountsAsChangedUntilUndo();
    void sheetWithoutDiscipline();
    void disciplineChange_data();
    void disciplineChange();
    void ageClassEntry_data();
    void ageClassEntry();
    void removingEveryAthleteClearsGender();
    void startCommunityBox_data();
    void startCommunityBox();
    void checksumAndDeclaredPoints();
    void bestPerformance_data();
    void bestPerformance();
    void teamSelection();

    // Checking and saving.
    void failingCheckShowsReport();
    void declaredPointsRaised_data();
    void declaredPointsRaised();
    void sheetNameQuestion_data();
    void sheetNameQuestion();
    void renamingStoredSheet_data();
    void renamingStoredSheet();
    void vetoedStore();
    void opennerLearnsAboutSave_data();
    void opennerLearnsAboutSave();

    // Changes made elsewhere.
    void sheetChangedElsewhere();
    void sheetRemovedElsewhere_data();
    void sheetRemovedElsewhere();
    void teamAndAthleteChanges();

    // Printing.
    void printForms_data();
    void printForms();
    void printOnQueue_data();
    void printOnQueue();

private:
    // Both add functions return the id given by the database; a positive id means the record was
    // inserted.
    int addClub(const QString &name);
    int addAthlete(const QString &last, int club, int gender, int born);
    // Builds a record in memory only, so its ID stays 0 until something stores it. Athletes and
    // codes go to the places they have in their lists, and an empty code leaves a gap.
    ACCompetitorData registration(int disci, const QList<int> &athletes, const QStringList &codes,
                                  const QString &name, int ageClass = 5);
    // Stores the registration and gives it a start number; the stored record.
    ACCompetitorData storeSheet(ACCompetitorData r, int startNumber);
    // The name the program itself would propose for the athletes of the record. Tests compare with
    // this instead of a fixed text.
    QString starterName(const ACCompetitorData &r);
    int sheetCount();

    // Declared before the database, so it is destroyed after it and the directory still exists
    // while the database object goes away.
    QTemporaryDir dir;
    NumberedDB db;
    ReglementDB ruleBook;
    // Lives for one data row: made in init(), deleted in cleanup(). Recorded requests and queued
    // answers do not carry over to the next row.
    ScriptedPrompter *prompter = nullptr;
    // Ids filled in by initTestCase(). The data functions use them too, which works because QtTest
    // calls those after initTestCase().
    int clubA = 0, clubB = 0;
    int man1 = 0, man2 = 0, manB = 0, woman = 0;
};

int TestACSheetEdit::addClub(const QString &name)
{
    Club c;
    c.setName(name);
    c.Verband = QStringLiteral("BY");
    return db.insertVerein(c);
}

int TestACSheetEdit::addAthlete(const QString &last, int club, int gender, int born)
{
    Athlete a;
    a.setVorname(QStringLiteral("Vorname"));
    a.setNachname(last);
    a.verein = club;
    a.gender = gender;
    // The athletes made in initTestCase() share one birth date, so differences between tests come
    // from club, gender or discipline and not from age.
    a.birthDate = QDate(born, 3, 3);
    a.setNation(QStringLiteral("GER"));
    a.attributes = Athlete::Sportler;
    return db.insertAthlete(a);
}

ACCompetitorData TestACSheetEdit::registration(int disci, const QList<int> &athletes, const QStringList &codes,
                                               const QString &name, int ageClass)
{
    ACCompetitorData r;
    r.setDisci(disci, true);
    for (int i = 0; i < athletes.size(); ++i)
        r.setAthlete(i, athletes.at(i));
    for (int i = 0; i < codes.size(); ++i)
        r.setFigure(i, codes.at(i));
    r.setAgeClass(ageClass);
    // Gender is fixed to 1 whatever athletes are passed, even for an empty list.
    // removingEveryAthleteClearsGender() starts from this value.
    r.setGender(1);
    r.setName(name);
    return r;
}

ACCompetitorData TestACSheetEdit::storeSheet(ACCompetitorData r, int startNumber)
{
    // Silent insertion: an editor may already be open, as in sheetChangedElsewhere(), and must not
    // react to the preparation of a test. The earlier blocking state is put back rather than
    // simply switched off.
    const bool blocked = db.blockSignals(true);
    const int id = db.insertStarter(r);
    db.blockSignals(blocked);
    // Entered before the record is read back, so that the returned copy can carry the number;
    // declaredPointsRaised() checks that it does.
    db.numbers[id] = startNumber;
    ACCompetitorData stored;
    db.getCompetitorById(stored, id);
    return stored;
}

QString TestACSheetEdit::starterName(const ACCompetitorData &r)
{
    // A throwaway sheet that is only asked for the name; nothing is stored by the test here.
    ACCompetitorSheet probe(&db, r, &ruleBook, Competition());
    return probe.getStarterName(r, false);
}

int TestACSheetEdit::sheetCount()
{
    return db.starterCount();
}

void TestACSheetEdit::initTestCase()
{
    QVERIFY(dir.isValid());
    QVERIFY(db.open(dir.filePath(QStringLiteral("melde.ldb")), false));
    // The global properties object gets the database before the first editor is built.
    // cleanupTestCase() takes it away again, because the pointer would otherwise outlast the test
    // object that owns the database.
    QuonProps::instance()->setDB(&db);
    QVERIFY(ruleBook.open(ruleBookFile, true));
    clubA = addClub(QStringLiteral("RV Musterstadt"));
    clubB = addClub(QStringLiteral("RSV Beispielheim"));
    man1 = addAthlete(QStringLiteral("Huber"), clubA, 1, 2000);
    man2 = addAthlete(QStringLiteral("Maier"), clubA, 1, 2000);
    manB = addAthlete(QStringLiteral("Becker"), clubB, 1, 2000);
    woman = addAthlete(QStringLiteral("Lang"), clubA, 2, 2000);
    // A failure here makes QtTest skip the test functions, so none of them runs with an id of 0.
    QVERIFY(clubA > 0 && clubB > 0 && man1 > 0 && woman > 0);
}

void TestACSheetEdit::cleanupTestCase()
{
    QuonProps::instance()->setDB(nullptr);
}

void TestACSheetEdit::init()
{
    prompter = new ScriptedPrompter;
}

void TestACSheetEdit::cleanup()
{
    delete prompter;
    prompter = nullptr;
    // The runners installed by the printing tests capture local variables by reference. Those are
    // gone once the test function has returned, so the functions must be replaced before anything
    // prints again.
    PrinterDialog::setDialogRunner({});
    PrinterDialog::setFileAsker({});
    // Runs after failed tests as well. Together with the silent removal this lets each row start
    // with sheetCount() at 0, which several tests compare against exact numbers.
    const bool blocked = db.blockSignals(true);
    for (int id : ACCompetitorData::getStarterIds(&db))
        db.removeStarter(id);
    db.blockSignals(blocked);
    db.numbers.clear();
}

// ---------------------------------------------------------------------------
// The window and its fields

void TestACSheetEdit::window()
{
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber")), &ruleBook,
                            Competition());
    Editor editor(&sheet);
    QCOMPARE(editor->windowTitle(), QStringLiteral("Wertungsbogen"));
    QVERIFY(!editor->isModal());
    QVERIFY(editor->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!editor->parentWidget());
    QCOMPARE(editor->splitter->styleSheet(),
             QStringLiteral("QSplitter::handle:horizontal { background: solid #ccc;  border: 1px solid #777;  "
                            "margin-bottom: 170px;  margin-top:    150px;  border-radius: 4px; } "));
    QCOMPARE(editor->splitter->handleWidth(), 10);
    // The table keeps six rows whatever the discipline; getActiveRows() tells how many are in use,
    // here one for discipline 1. After a change to discipline 2 it is two, see disciplineChange().
    QCOMPARE(editor->athleteTable->rowCount(), 6);
    QCOMPARE(editor->athleteTable->getActiveRows(), 1);
    // Six characters are just enough for the largest value, "655,35".
    QCOMPARE(editor->pbBestEdit->maxLength(), 6);
    QCOMPARE(editor->sgBox->text(), QStringLiteral("SG"));
    QCOMPARE(editor->sgBox->toolTip(), QStringLiteral("Startgemeinschaft.\n Dies erlaubt, Mannschaften mit Sportlern "
                                                      "verschiedener Vereine."));
    QCOMPARE(editor->clubLabel->text(), QStringLiteral("RV Musterstadt"));

    // One validator for all editors, in the pattern syntax it was written in.
    Editor second(&sheet);
    // Compares the pointers, not the patterns: both editors must hold the very same validator
    // object.
    QCOMPARE(editor->pbBestEdit->validator(), second->pbBestEdit->validator());
    QValidator *validator = ACSheetEdit::bestValidator();
    // Comma, point and vertical bar are accepted as separators, and the digits before the
    // separator may be missing.
    for (const char *text : {"12,34", "655.35", "1|5", ",5"}) {
        // validate() takes its text by non-const reference, so a named string is needed instead of
        // a temporary.
        QString input = QString::fromLatin1(text);
        int pos = 0;
        QCOMPARE(validator->validate(input, pos), QValidator::Acceptable);
    }
    // Six characters would fit the field, so it is the pattern that has to refuse four digits
    // before the separator. Invalid, unlike Intermediate, means that further typing cannot make
    // the text acceptable.
    QString tooLong = QStringLiteral("1234,5");
    int pos = 0;
    QCOMPARE(validator->validate(tooLong, pos), QValidator::Invalid);

    // The base dialog's buttons scroll with the content.
    QStringList buttons;
    // The search starts at the content widget of the touch area, so a button placed outside the
    // scrolled part is missed and fails the check below.
    for (QPushButton *button : editor->touchArea->widget()->findChildren<QPushButton *>())
        buttons << button->text();
    // The captions come from the base text table by number. Order does not matter here, and
    // further buttons are allowed.
    for (int text : {77, 79, 82, 72, 64, 66, 76})
        QVERIFY2(buttons.contains(baseText(text)), qPrintable(baseText(text)));
}

void TestACSheetEdit::storedSheetOpensUnchanged()
{
    ACCompetitorData r = registration(1, {man1}, fourCodes, QStringLiteral("Huber"));
    // Agrees with the sum of the four exercises, so the record is consistent in itself before the
    // editor opens it.
    r.given = 1040;
    ACCompetitorSheet sheet(&db, storeSheet(r, 0), &ruleBook, Competition());
    Editor editor(&sheet);
    QVERIFY(editor->getId() > 0);
    QVERIFY(!editor->isChanged());
}

void TestACSheetEdit::newSheetCountsAsChangedUntilUndo()
{
    // This record is passed on without being stored. Its ID is 0, and that alone makes the editor
    // count as changed although nobody has typed anything.
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber Import")), &ruleBook,
                            Competition());
    Editor editor(&sheet);
    QCOMPARE(editor->getId(), 0);
    QVERIFY(editor->isChanged());
    // A copy taken after the editor has opened, because opening may itself complete the record.
    // This is the state undoAll() must return to.
    const ACCompetitorData taken = editor->edited;

    editor->nameEdit->setText(QStringLiteral("Anderer Name"));
    // setText() does not emit textEdited, while key clicks do. The field is emptied by the first
    // and then filled the way a user would do it.
    editor->pbPlaceEdit->setText(QString());
    QTest::keyClicks(editor->pbPlaceEdit, QStringLiteral("Ulm"));
    // delRow() works on the current row. With row 0 deleted the later codes move up, so place 0
    // holds 1104n instead of 1001a.
    editor->figureTable->setCurrentCell(0, 0);
    editor->figureTable->delRow();
    QCOMPARE(editor->edited.WbName, QStringLiteral("Anderer Name"));
    QCOMPARE(editor->edited.team.BestOrt, QStringLiteral("Ulm"));
    QCOMPARE(editor->edited.getFigure(0), QStringLiteral("1104n"));

    editor->undoAll();
    QVERIFY(editor->edited == taken);
    QCOMPARE(editor->nameEdit->text(), QStringLiteral("Huber Import"));
    QCOMPARE(editor->pbPlaceEdit->text(), QString());
    QCOMPARE(editor->edited.getFigure(0), QStringLiteral("1001a"));
    QCOMPARE(editor->figureTable->item(0, 0)->text(), QStringLiteral("1001a"));
    // Undo brings back the contents, not a stored state: the sheet still has no record in the
    // database.
    QVERIFY(editor->isChanged());
}

void TestACSheetEdit::sheetWithoutDiscipline()
{
    ACCompetitorData r;
    r.setAthlete(0, man1);
    QCOMPARE(r.getDisci(), 0);
    // With discipline 0 and no name the editor falls back to discipline 1 and proposes the starter
    // name. Both must reach the edited record as well as the widgets, and without a question.
    ACCompetitorSheet sheet(&db, r, &ruleBook, Competition());
    Editor editor(&sheet);
    QCOMPARE(editor->edited.getDisci(), 1);
    QCOMPARE(editor->disziSelector->disziplinArt(), 1);
    QCOMPARE(editor->nameEdit->text(), starterName(editor->edited));
    QVERIFY(editor->nameEdit->text().contains(QStringLiteral("Huber")));
    QCOMPARE(editor->edited.WbName, editor->nameEdit->text());
    QVERIFY(prompter->requests().isEmpty());
}

void TestACSheetEdit::disciplineChange_data()
{
    QTest::addColumn<int>("answer"); // 0 Ok, 1 Cancel
    QTest::newRow("Cancel keeps discipline and exercises") << 1;
    QTest::newRow("Ok empties the exercises") << 0;
}

void TestACSheetEdit::disciplineChange()
{
    QFETCH(int, answer);
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Alter Name")), &ruleBook,
                            Competition());
    Editor editor(&sheet);
    QCOMPARE(editor->nameEdit->text(), QStringLiteral("Alter Name"));
    // Queued first, since setDisziplinArt() raises the question and waits for the answer before it
    // returns.
    prompter->answerButton(answer);
    editor->disziSelector->setDisziplinArt(2);

    QCOMPARE(prompter->requests().size(), 1);
    const PromptRequest &question = prompter->requests().first();
    QCOMPARE(question.text, QStringLiteral("Vor dem Wechsel der Disziplin müssen alle Übungen gelöscht werden!"));
    QCOMPARE(question.icon, int(PromptRequest::Critical));
    QCOMPARE(question.title, editor->windowTitle());
    QCOMPARE(question.buttons.size(), 2);
    // Button 1 is Cancel, so simply confirming the box keeps the exercises.
    QCOMPARE(question.defaultButton, 1);
    if (answer == 1) {
        // On Cancel the selector has to jump back too; otherwise it would show discipline 2 over a
        // record of discipline 1.
        QCOMPARE(editor->edited.getDisci(), 1);
        QCOMPARE(editor->disziSelector->disziplinArt(), 1);
        QCOMPARE(editor->edited.getFigure(0), QStringLiteral("1001a"));
        // The sheet name was emptied and proposed anew.
        QCOMPARE(editor->nameEdit->text(), starterName(editor->edited));
    } else {
        QCOMPARE(editor->edited.getDisci(), 2);
        QCOMPARE(editor->disziSelector->disziplinArt(), 2);
        QVERIFY(editor->edited.figures.isEmpty());
        QCOMPARE(editor->figureTable->item(0, 0)->text(), QString());
        // The athlete table follows the discipline: a pair has two places, although only one
        // athlete is entered.
        QCOMPARE(editor->athleteTable->getActiveRows(), 2);
    }
}

void TestACSheetEdit::ageClassEntry_data()
{
    QTest::addColumn<int>("entryId");
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("ageClass");
    // An id is gender x 256 + age class. 4 therefore means gender 0 and class 4, and the sheet
    // keeps its gender 1; 0x204 is 2 x 256 + 4 and sets gender 2 and class 4.
    QTest::newRow("gender 0 changes only the age class") << 4 << 1 << 4;
    QTest::newRow("gender in the id changes it too") << 0x204 << 2 << 4;
}

void TestACSheetEdit::ageClassEntry()
{
    QFETCH(int, entryId);
    QFETCH(int, gender);
    QFETCH(int, ageClass);
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber")), &ruleBook,
                            Competition());
    Editor editor(&sheet);
    QCOMPARE(editor->edited.getGender(), 1);
    QCOMPARE(editor->edited.getAgeClass(), 5);
    // The offered entries carry gender x 256 + age class.
    QVERIFY(editor->ageSelector->comboBox->count() > 0);
    // 1 x 256 + 5, the gender and age class that registration() sets by default.
    QCOMPARE(editor->ageSelector->getCurrentId(), 0x105);
    const QuonDBString entry(QStringLiteral("Klasse"), entryId);
    // The slot is called directly, so the entry does not have to be among those the selector
    // offers for this athlete.
    editor->slotAgeSelected(&entry);
    QCOMPARE(editor->edited.getGender(), gender);
    QCOMPARE(editor->edited.getAgeClass(), ageClass);
}

void TestACSheetEdit::removingEveryAthleteClearsGender()
{
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber")), &ruleBook,
                            Competition());
    Editor editor(&sheet);
    QCOMPARE(editor->edited.getGender(), 1);
    // Emptying the table passes through to the record: the gender is derived from the athletes,
    // and with nobody left it goes from 1 to 0.
    editor->athleteTable->setRowIds({});
    QCOMPARE(editor->edited.getGender(), 0);
    QCOMPARE(editor->edited.getAthleteId(0), 0);
}

void TestACSheetEdit::startCommunityBox_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<QList<int>>("athletes");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("checked");
    // Athletes of two clubs force the box on and lock it. With one club it is free only where the
    // discipline allows start communities: discipline 2 does in this rule book, discipline 1 does
    // not.
    QTest::newRow("two clubs") << 2 << QList<int>{man1, manB} << false << true;
    QTest::newRow("one club, start communities allowed") << 2 << QList<int>{man1, man2} << true << false;
    QTest::newRow("one club, not allowed") << 1 << QList<int>{man1} << false << false;
}

void TestACSheetEdit::startCommunityBox()
{
    QFETCH(int, disci);
    QFETCH(QList<int>, athletes);
    QFETCH(bool, enabled);
    QFETCH(bool, checked);
    ACCompetitorSheet sheet(&db, registration(disci, athletes, {}, QStringLiteral("Paar")), &ruleBook, Competition());
    Editor editor(&sheet);
    QCOMPARE(editor->sgBox->isEnabled(), enabled);
    QCOMPARE(editor->sgBox->isChecked(), checked);
}

void TestACSheetEdit::checksumAndDeclaredPoints()
{
    // Starts without exercises, so the points and the checksum can only come from the codes
    // entered below.
    ACCompetitorSheet sheet(&db, registration(1, {man1}, {}, QStringLiteral("Huber")), &ruleBook, Competition());
    Editor editor(&sheet);
    for (int i = 0; i < fourCodes.size(); ++i)
        QVERIFY(editor->figureTable->dropText(i, fourCodes.at(i), false));
    QCOMPARE(editor->checksumLabel->text(), QStringLiteral("A119DB8D"));
    // 1,5 + 4,9 + 3,5 + 0,5 points of the rule book.
    QCOMPARE(editor->edited.given, 1040);
    // Shown with a decimal comma and two places: 1040 hundredths become 10,40.
    QCOMPARE(editor->pointsLabel->text(), QStringLiteral("10,40"));
    for (int i = 0; i < fourCodes.size(); ++i)
        QCOMPARE(editor->edited.getFigure(i), fourCodes.at(i));
}

void TestACSheetEdit::bestPerformance_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("best");
    QTest::addColumn<QString>("shown");
    // The value is kept in hundredths: 655,35 becomes 65535, the top of an unsigned 16-bit number.
    // One hundredth more is refused, and both the field and the record keep the earlier 12,34.
    QTest::newRow("largest value") << "655,35" << 65535 << "655,35";
    QTest::newRow("above the field refused") << "655,36" << 1234 << "12,34";
    // The point counts as a separator for the value, 8850, while the field goes on showing the
    // text as typed.
    QTest::newRow("point as separator") << "88.5" << 8850 << "88.5";
}

void TestACSheetEdit::bestPerformance()
{
    QFETCH(QString, typed);
    QFETCH(int, best);
    QFETCH(QString, shown);
    ACCompetitorData r = registration(1, {man1}, fourCodes, QStringLiteral("Huber"));
    r.team.Best = 1234;
    ACCompetitorSheet sheet(&db, r, &ruleBook, Competition());
    Editor editor(&sheet);
    QCOMPARE(editor->pbBestEdit->text(), QStringLiteral("12,34"));
    editor->pbBestEdit->selectAll();
    // insert() replaces the selection and runs the validator, which setText() would bypass. A
    // refused text leaves the old contents in place.
    editor->pbBestEdit->insert(typed);
    QCOMPARE(int(editor->edited.team.Best), best);
    QCOMPARE(editor->pbBestEdit->text(), shown);

    QVERIFY(editor->save());
    ACCompetitorData stored;
    // The sheet was new, so its id is known only after save(). Reading the record back shows that
    // the value survives storage and not just the editor.
    QVERIFY(db.getCompetitorById(stored, editor->getId()));
    QCOMPARE(int(stored.team.Best), best);
}

void TestACSheetEdit::teamSelection()
{
    ACTeamData team;
    team.Diszi = 2;
    team.setName(QStringLiteral("Team Süd"));
    team.addAthletes({man1, man2});
    // The new id has to be in team.ID after this call, since the lines below select and remove the
    // team by it.
    QVERIFY(db.insertTeam(team) > 0);
    // Opened without athletes, so those found afterwards must have come from the team.
    ACCompetitorSheet sheet(&db, registration(2, {}, {}, QStringLiteral("Bisher")), &ruleBook, Competition());
    Editor editor(&sheet);
    prompter->answerYes();
    editor->teamSelector->setCurrentId(team.ID);
    QCOMPARE(editor->edited.team.ID, team.ID);
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().first().text,
             QStringLiteral("Wollen Sie den Name des Wertungsbogens an den Teamnamen anpassen?<p>Bisher<b> --> Team "
                            "Süd</b>"));
    QCOMPARE(editor->nameEdit->text(), QStringLiteral("Team Süd"));
    QCOMPARE(editor->edited.getAthleteId(0), man1);
    QCOMPARE(editor->edited.getAthleteId(1), man2);
    // The same two athletes without a team leave the box free, see startCommunityBox(); with a
    // team chosen it is locked.
    QVERIFY(!editor->sgBox->isEnabled());
    // cleanup() removes sheets only, so the team has to go here. The editor is still open and must
    // not react to the removal.
    const bool blocked = db.blockSignals(true);
    db.removeTeam(team.ID);
    db.blockSignals(blocked);
}

// ---------------------------------------------------------------------------
// Checking and saving

void TestACSheetEdit::failingCheckShowsReport()
{
    // An athlete whose name needs escaping, twice in the pair; a gap in the exercises.
    const int child = addAthlete(QStringLiteral("Klein<b>"), clubA, 1, 2000);
    ACCompetitorSheet sheet(&db, registration(2, {child, child}, {"2101a", "", "2102a"}, QStringLiteral("Paar")),
                            &ruleBook, Competition());
    Editor editor(&sheet);
    const int before = sheetCount();
    // A failed check ends the save before anything is written, which the unchanged number of
    // sheets confirms.
    QVERIFY(!editor->save());
    QCOMPARE(sheetCount(), before);

    const QList<PromptRequest> &requests = prompter->requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).text,
             QStringLiteral("Die Daten konnten nicht gespeichert werden, weil der Wertungsbogen Fehler enthält!"));
    QCOMPARE(requests.at(0).icon, int(PromptRequest::Critical));
    const PromptRequest &report = requests.at(1);
    QCOMPARE(report.title, QStringLiteral("Testergebnis"));
    QCOMPARE(report.icon, int(PromptRequest::NoIcon));
    QVERIFY(report.text.startsWith(QStringLiteral("<HTML><BODY><br><b>Sportler</b>")));
    QVERIFY(report.text.endsWith(QStringLiteral("</BODY></HTML>")));

    // Cuts the frame off: "<HTML><BODY>" has 12 characters and "</BODY></HTML>" has 14.
    const QString body = report.text.mid(12, report.text.size() - 12 - 14);
    // Only a heading has a line break directly before its bold text; a mark follows spaces or a
    // font tag and is not split off. The empty piece before the first heading is dropped.
    const QStringList sections = body.split(QStringLiteral("<br><b>"), Qt::SkipEmptyParts);
    const QStringList titles{"Sportler", "Jahrgang", "Übungen", "Übergänge", "Standdrehungen", "Einzeln"};
    QCOMPARE(sections.size(), 6);
    const QString ok = QStringLiteral("  .....  <font color=\"#00FF00\"><b>OK</b></font><br>");
    const QString error = QStringLiteral("  .....  <font color=\"#FF0000\"><b>FEHLER</b></font><br>");
    const QString untested = QStringLiteral("  .....  <b>nicht getestet</b><br>");
    // The index has two uses: the position of the section in the report and the two-digit number
    // at the start of its messages, from "00:" for Sportler to "05:" for Einzeln.
    for (int n = 0; n < 6; ++n) {
        const QString &section = sections.at(n);
        QVERIFY2(section.startsWith(titles.at(n) + QStringLiteral("</b>  .....  ")), qPrintable(section));
        // Each section shows exactly one result, whichever of the three it is.
        const int marks = section.count(ok) + section.count(error) + section.count(untested);
        QCOMPARE(marks, 1);
        // The message lines of the check follow its mark, one per line.
        const QString lines = section.mid(section.indexOf(QStringLiteral("</b><br>")) + 8);
        QString expectedLines;
        // The expected text is built from the messages of the editor's own check, escaped one by
        // one. The comparison therefore holds for whatever the check reports.
        for (const QString &line : editor->ownSheet.checkMessages.split('\n')) {
            if (line.startsWith(QString::asprintf("%02d:", n)))
                expectedLines += line.toHtmlEscaped() + QStringLiteral("<br>");
        }
        QVERIFY2(section.endsWith(expectedLines), qPrintable(section));
    }
    QVERIFY(sections.at(2).contains(error)); // the gap at place 2
    // The name may be mentioned by either of the first two checks, so one place is enough.
    QVERIFY(sections.at(0).contains(QStringLiteral("Klein&lt;b&gt;")) ||
            sections.at(1).contains(QStringLiteral("Klein&lt;b&gt;")));
    // Unescaped, the "<b>" in the name would be read as markup and would turn the rest of the
    // report bold.
    QVERIFY(!report.text.contains(QStringLiteral("Klein<b>")));
    const bool blocked = db.blockSignals(true);
    db.removeSportler(child);
    db.blockSignals(blocked);
}

void TestACSheetEdit::declaredPointsRaised_data()
{
    QTest::addColumn<int>("storedPoints");
    QTest::addColumn<int>("editedPoints");
    QTest::addColumn<int>("startNumber");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("inDatabase");

    // The question needs all three: points already declared, a higher new value and a start
    // number. Only Yes lets the raise through; No and closing the box both leave 4000 in the
    // database.
    QTest::newRow("raised, No") << 4000 << 4100 << 7 << "no" << true << 4000;
    QTest::newRow("raised, closed") << 4000 << 4100 << 7 << "" << true << 4000;
    QTest::newRow("raised, Yes") << 4000 << 4100 << 7 << "yes" << true << 4100;
    // The remaining rows each drop one of the conditions, and saving goes through without a
    // question.
    QTest::newRow("lowered") << 4100 << 4000 << 7 << "" << false << 4000;
    QTest::newRow("raised from 0") << 0 << 4100 << 7 << "" << false << 4100;
    QTest::newRow("no start number") << 4000 << 4100 << 0 << "" << false << 4100;
}

void TestACSheetEdit::declaredPointsRaised()
{
    QFETCH(int, storedPoints);
    QFETCH(int, editedPoints);
    QFETCH(int, startNumber);
    QFETCH(QString, answer);
    QFETCH(bool, asked);
    QFETCH(int, inDatabase);

    // Built without a name first, because starterName() needs the athletes of the record. With the
    // starter name as sheet name, the question about the name does not come up as well.
    ACCompetitorData r = registration(1, {man1}, fourCodes, QString());
    r.setName(starterName(r));
    r.given = storedPoints;
    ACCompetitorSheet sheet(&db, storeSheet(r, startNumber), &ruleBook, Competition());
    QCOMPARE(sheet.competitor.startNumber, startNumber);
    Editor editor(&sheet);
    QCOMPARE(editor->stored.given, storedPoints);
    // Set directly in the record, past the exercise table, whose four codes would only add up to
    // 1040.
    editor->edited.given = editedPoints;
    if (answer == QLatin1String("yes"))
        prompter->answerYes();
    else if (answer == QLatin1String("no"))
        prompter->answerNo();
    else
        prompter->setFallback([](const PromptRequest &) {
            // A box closed without a choice: not accepted, and a button number that is neither Yes
            // nor No.
            PromptAnswer a;
            a.accepted = false;
            a.button = -1;
            return a;
        });

    // The save succeeds exactly when the edited points reach the database. For "raised, No" that
    // is 4000 against 4100, so save() must return false.
    QCOMPARE(editor->save(), inDatabase == editedPoints);
    QCOMPARE(prompter->requests().size(), asked ? 1 : 0);
    if (asked) {
        const PromptRequest &question = prompter->requests().first();
        QCOMPARE(question.kind, PromptRequest::YesNo);
        QCOMPARE(question.icon, int(PromptRequest::Critical));
        QCOMPARE(question.defaultButton, 0); // No
        QCOMPARE(question.text,
                 QStringLiteral("Die aufgestellten Punkte wurden von <b>40,00</b> auf <b>41,00 erhöht!</b><br><br>Für "
                                "<b>Welt- und Europameisterschaften</b> ist dies nicht zulässig!<br>In einigen Ländern "
                                "(z.B. Deutschland) ist dies lt. <b>nationaler Regelungen</b> für Meisterschaften "
                                "ebenfalls nicht zulässig!<br><br>Wollen Sie den Wertungsbogen ändern?<br>"));
    }
    ACCompetitorData stored;
    QVERIFY(db.getCompetitorById(stored, sheet.competitor.ID));
    QCOMPARE(stored.given, inDatabase);
}

void TestACSheetEdit::sheetNameQuestion_data()
{
    QTest::addColumn<int>("disci");
    QTest::addColumn<QString>("nameForm"); // %1: the starter name
    QTest::addColumn<int>("startNumber");
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("saved");

    // The starter name is looked for with regard to letter case. In lower case it does not count
    // as contained, so the question comes.
    QTest::newRow("other letter case, Yes proposes the name") << 1 << "lower:%1 Bogen" << 3 << true << true << false;
    QTest::newRow("other letter case, No stores") << 1 << "lower:%1 Bogen" << 3 << false << true << true;
    QTest::newRow("contained") << 1 << "%1 Bogen" << 3 << true << false << true;
    // This name does not contain the starter at all, yet a sheet without a start number is stored
    // without a question.
    QTest::newRow("without start number") << 1 << "Anders" << 0 << true << false << true;
}

void TestACSheetEdit::sheetNameQuestion()
{
    QFETCH(int, disci);
    QFETCH(QString, nameForm);
    QFETCH(int, startNumber);
    QFETCH(bool, answerYes);
    QFETCH(bool, asked);
    QFETCH(bool, saved);

    ACCompetitorData r = registration(disci, {man1}, fourCodes, QString());
    const QString starter = starterName(r);
    QString name = nameForm;
    // The prefix "lower:" has six characters, which mid(6) removes before the lower-case name is
    // put in. A form without %1, such as "Anders", comes out of arg() as it went in.
    if (name.startsWith(QLatin1String("lower:")))
        name = name.mid(6).arg(starter.toLower());
    else
        name = name.arg(starter);
    r.setName(name);
    r.given = 1040;
    ACCompetitorSheet sheet(&db, storeSheet(r, startNumber), &ruleBook, Competition());
    Editor editor(&sheet);
    if (answerYes)
        prompter->answerYes();
    else
        prompter->answerNo();
    // A change that has nothing to do with the name. Whether it arrives in the database tells
    // later if the save was carried out.
    editor->edited.team.BestOrt = QStringLiteral("geändert");
    QCOMPARE(editor->save(), saved);
    QCOMPARE(prompter->requests().size(), asked ? 1 : 0);
    if (asked) {
        const PromptRequest &question = prompter->requests().first();
        QCOMPARE(question.text, QStringLiteral("Der Name des Wertungsbogens sollte <b>den/die Sportlernamen</b> "
                                               "enthalten<br><br>Wollen Sie den Namen des Wertungsbogen anpassen?"));
        QCOMPARE(question.icon, int(PromptRequest::Critical));
        QCOMPARE(question.defaultButton, 1);
    }
    // Yes only puts the proposed name into the field and the record. Nothing is stored yet, so the
    // user can look at it and save again.
    if (asked && answerYes) {
        QCOMPARE(editor->nameEdit->text(), starter);
        QCOMPARE(editor->edited.WbName, starter);
    }
    ACCompetitorData stored;
    QVERIFY(db.getCompetitorById(stored, sheet.competitor.ID));
    QCOMPARE(stored.team.BestOrt, saved ? QStringLiteral("geändert") : QString());
}

void TestACSheetEdit::renamingStoredSheet_data()
{
    QTest::addColumn<bool>("asNew");
    QTest::newRow("Yes stores a new sheet") << true;
    QTest::newRow("No renames the sheet") << false;
}

void TestACSheetEdit::renamingStoredSheet()
{
    QFETCH(bool, asNew);
    ACCompetitorData r = registration(1, {man1}, fourCodes, QStringLiteral("Huber Alt"));
    r.given = 1040;
    ACCompetitorSheet sheet(&db, storeSheet(r, 0), &ruleBook, Competition());
    // Noted before saving, since the editor takes on another id when it stores a new sheet.
    const int oldId = sheet.competitor.ID;
    Editor editor(&sheet);
    editor->nameEdit->setText(QStringLiteral("Huber Neu"));
    if (asNew)
        prompter->answerYes();
    else
        prompter->answerNo();
    QVERIFY(editor->save());
    QCOMPARE(prompter->requests().size(), 1);
    const PromptRequest &question = prompter->requests().first();
    QCOMPARE(question.text, QStringLiteral("Sie haben den Namen des Wertungsbogens 'Huber Alt' geändert.<br><br>Wollen "
                                           "Sie die Änderungen <b>als neuen Bogen speichern?</b>"));
    QCOMPARE(question.defaultButton, 1);

    ACCompetitorData old;
    QVERIFY(db.getCompetitorById(old, oldId));
    // As a new sheet, the old record keeps "Huber Alt" and a second one appears. As a renaming,
    // the one record changes its name and keeps its id.
    QCOMPARE(sheetCount(), asNew ? 2 : 1);
    QCOMPARE(old.WbName, asNew ? QStringLiteral("Huber Alt") : QStringLiteral("Huber Neu"));
    // One comparison for both rows: the id differs exactly when the sheet was stored as new.
    QCOMPARE(editor->getId() != oldId, asNew);
    QVERIFY(!editor->isChanged());

    // A sheet never stored is renamed without the question.
    prompter->clear();
    ACCompetitorSheet fresh(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber Eins")), &ruleBook,
                            Competition());
    Editor second(&fresh);
    second->nameEdit->setText(QStringLiteral("Huber Zwei"));
    QVERIFY(second->save());
    QVERIFY(prompter->requests().isEmpty());
}

void TestACSheetEdit::vetoedStore()
{
    // The hook is a signal whose receiver answers through the accept reference. The direct
    // connection makes it run inside the store call, before the database looks at the answer.
    const QMetaObject::Connection veto =
        connect(&db, &MeldeListeDB::competitorHook, this,
                [](ACCompetitorData &, bool &accept) { accept = false; }, Qt::DirectConnection);
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber")), &ruleBook,
                            Competition());
    Editor editor(&sheet);
    QVERIFY(!editor->save());
    // The database is shared by the tests, and the second save below has to get past the hook.
    disconnect(veto);
    QCOMPARE(sheetCount(), 0);
    // The refused insert must not leave an id behind, or the next save would try to update a
    // record that does not exist.
    QVERIFY(editor->edited.ID <= 0);
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Critical));
    QVERIFY(prompter->requests().first().text.endsWith(QStringLiteral("refused by user")));
    // The next save inserts.
    QVERIFY(editor->save());
    QCOMPARE(sheetCount(), 1);
}

void TestACSheetEdit::opennerLearnsAboutSave_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("saved, then closed") << true;
    QTest::newRow("closed, edits discarded") << false;
}

void TestACSheetEdit::opennerLearnsAboutSave()
{
    QFETCH(bool, save);
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber Import")), &ruleBook,
                            Competition());
    bool acted = false;
    // editModal() returns only after the editor has closed, so the test has to act from inside its
    // event loop. The timer looks every 10 ms whether the editor is the active modal window.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *editor = qobject_cast<ACSheetEdit *>(QApplication::activeModalWidget());
        if (!editor || acted)
            return;
        // Set before anything else is done, because saving or closing may run the event loop again
        // and a further tick must not start over.
        acted = true;
        QCOMPARE(editor->windowTitle(), QStringLiteral("Lumo-Qt Starter Import"));
        editor->nameEdit->setText(QStringLiteral("Huber Bearbeitet"));
        if (save)
            editor->save();
        else
            prompter->answerButton(1); // Discard
        // With unsaved edits closing asks what to do, and the answer queued above discards them.
        // After a save there is nothing to ask.
        editor->close();
    });
    poll.start();
    const bool stored = ACSheetEdit::editModal(&sheet, QStringLiteral("Lumo-Qt Starter Import"));
    poll.stop();
    QVERIFY(acted);
    QCOMPARE(stored, save);
    // The sheet holds the last stored state; unsaved edits never reach it.
    if (save) {
        QVERIFY(prompter->requests().isEmpty());
        QVERIFY(sheet.competitor.ID > 0);
        QCOMPARE(sheet.competitor.WbName, QStringLiteral("Huber Bearbeitet"));
        QCOMPARE(sheetCount(), 1);
    } else {
        QCOMPARE(prompter->requests().size(), 1);
        QCOMPARE(sheet.competitor.ID, 0);
        QCOMPARE(sheet.competitor.WbName, QStringLiteral("Huber Import"));
        QCOMPARE(sheetCount(), 0);
    }

    // The flag of an editor the opener runs itself.
    bool flag = false;
    Editor editor(&sheet);
    // The editor writes through this pointer when it stores, so the flag is declared before the
    // editor and outlives it.
    editor->reportStoreTo(&flag);
    QVERIFY(!editor->hasStored());
    // In the first row the sheet already has a record. Without an id the save inserts a new one,
    // so both rows take the same path from here.
    editor->edited.ID = 0;
    QVERIFY(editor->save());
    QVERIFY(flag);
    QVERIFY(editor->hasStored());
}

// ---------------------------------------------------------------------------
// Changes made elsewhere

void TestACSheetEdit::sheetChangedElsewhere()
{
    ACCompetitorData r = registration(1, {man1}, fourCodes, QStringLiteral("Huber"));
    r.given = 1040;
    const ACCompetitorData stored = storeSheet(r, 0);
    ACCompetitorSheet sheet(&db, stored, &ruleBook, Competition());
    Editor editor(&sheet);
    // Another sheet changing is no concern of this editor.
    ACCompetitorData other = storeSheet(registration(1, {man2}, fourCodes, QStringLiteral("Maier")), 0);
    other.setPbOrt(QStringLiteral("Bonn"));
    QVERIFY(db.updateStarter(other));
    QVERIFY(prompter->requests().isEmpty());

    // A copy with the id of the open sheet, so the database reports a change to the very record
    // the editor shows.
    ACCompetitorData changed = stored;
    changed.setName(QStringLiteral("Huber von anderswo"));
    QVERIFY(db.updateStarter(changed));
    QCOMPARE(prompter->requests().size(), 1);
    QCOMPARE(prompter->requests().first().text, QStringLiteral("Wertungsbogen NEU aus der Datenbank übernommen !"));
    QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Warning));
    QCOMPARE(editor->edited.WbName, QStringLiteral("Huber von anderswo"));
    QCOMPARE(editor->nameEdit->text(), QStringLiteral("Huber von anderswo"));
    // The stored state stays what this editor last stored.
    QCOMPARE(editor->stored.WbName, QStringLiteral("Huber"));

    // The editor's own store brings no such warning.
    prompter->clear();
    QTest::keyClicks(editor->pbPlaceEdit, QStringLiteral("Ulm"));
    QVERIFY(editor->save());
    QCOMPARE(editor->stored.team.BestOrt, QStringLiteral("Ulm"));
    // Other questions may come up in this save, as the name now differs from the stored one. Only
    // the message about data taken over must be missing.
    for (const QString &text : prompter->texts())
        QVERIFY2(!text.contains(QStringLiteral("NEU")), qPrintable(text));
}

void TestACSheetEdit::sheetRemovedElsewhere_data()
{
    QTest::addColumn<bool>("saveShown");
    QTest::newRow("Save stores the shown data anew") << true;
    QTest::newRow("Discard closes the editor") << false;
}

void TestACSheetEdit::sheetRemovedElsewhere()
{
    QFETCH(bool, saveShown);
    ACCompetitorData r = registration(1, {man1}, fourCodes, QStringLiteral("Huber"));
    r.given = 1040;
    ACCompetitorSheet sheet(&db, storeSheet(r, 0), &ruleBook, Competition());
    const int oldId = sheet.competitor.ID;
    // Keeps a higher id in use, so that the sheet stored anew cannot be given the id of the
    // removed one. The check newId != oldId depends on this.
    storeSheet(registration(1, {man2}, fourCodes, QStringLiteral("Maier")), 0); // the highest id
    Editor editor(&sheet);
    editor->show();
    editor->pbPlaceEdit->setText(QStringLiteral("Ulm"));
    // The typed letter is what carries the field into the record: the text set before it and the
    // key together give "Ulmx".
    QTest::keyClicks(editor->pbPlaceEdit, QStringLiteral("x"));
    QCOMPARE(editor->edited.team.BestOrt, QStringLiteral("Ulmx"));

    // Button 1 saves and button 0 discards. The question is raised during removeStarter(), so the
    // answer has to be waiting.
    prompter->answerButton(saveShown ? 1 : 0);
    QVERIFY(db.removeStarter(oldId));
    QCOMPARE(prompter->requests().first().text,
             QStringLiteral("Der Datensatz wurde in der Datenbank gelöscht!<br>Was sollen mit den hier "
                            "angezeigten/eingegebenen Werten passieren? "));
    if (saveShown) {
        QVERIFY(editor.editor);
        QCOMPARE(prompter->requests().size(), 1);
        const int newId = editor->getId();
        QVERIFY(newId > 0 && newId != oldId);
        QVERIFY(!editor->isChanged());
        ACCompetitorData stored;
        QVERIFY(db.getCompetitorById(stored, newId));
        QCOMPARE(stored.team.BestOrt, QStringLiteral("Ulmx"));
        // The opening sheet gets the last stored state when the editor is destroyed, so the editor
        // is deleted here before the sheet is examined. The wrapper then finds a null pointer.
        delete editor.get();
        QCOMPARE(sheet.competitor.ID, newId);
        QCOMPARE(sheet.competitor.team.BestOrt, QStringLiteral("Ulmx"));
    } else {
        // An editor closed by its own attribute is deleted later, from the event loop. QTRY_VERIFY
        // keeps that loop running until the pointer is null or its time is up.
        QTRY_VERIFY(editor.editor.isNull());
        // No unsaved-data question, and the opening sheet gets the last stored
        // state, not the edits.
        QCOMPARE(prompter->requests().size(), 1);
        QCOMPARE(sheet.competitor.ID, oldId);
        QCOMPARE(sheet.competitor.team.BestOrt, QString());
        // The removed sheet is not written back; the one left is the second sheet stored above.
        QCOMPARE(sheetCount(), 1);
    }
}

void TestACSheetEdit::teamAndAthleteChanges()
{
    ACTeamData team;
    team.Diszi = 2;
    team.setName(QStringLiteral("Team Nord"));
    team.addAthletes({man1, man2});
    QVERIFY(db.insertTeam(team) > 0);
    ACCompetitorData r = registration(2, {man1, man2}, {}, QStringLiteral("Huber und Maier"));
    // Ties the sheet to the stored team, so that the editor recognises updateTeam() below as its
    // own concern.
    r.team.ID = team.ID;
    ACCompetitorSheet sheet(&db, r, &ruleBook, Competition());
    Editor editor(&sheet);

    // The team's best performance, date and place follow the stored team;
    // nothing else of it.
    team.Best = 5025;
    team.BestOrt = QStringLiteral("Köln");
    team.BestDatum = QDate(2025, 5, 17);
    team.setName(QStringLiteral("Team Nord Neu"));
    QVERIFY(db.updateTeam(team));
    QCOMPARE(int(editor->edited.team.Best), 5025);
    QCOMPARE(editor->pbBestEdit->text(), QStringLiteral("50,25"));
    QCOMPARE(editor->pbPlaceEdit->text(), QStringLiteral("Köln"));
    QCOMPARE(editor->pbDateEdit->date(), QDate(2025, 5, 17));
    QCOMPARE(editor->edited.team.Name, QStringLiteral("Huber und Maier"));

    // A club of a member renamed elsewhere shows at once.
    Club renamed;
    QVERIFY(db.getVerein(renamed, clubA));
    // The club is shared with other tests, so its name is put back. The second update is also a
    // second check of the label.
    const QString oldName = renamed.Name;
    renamed.setName(QStringLiteral("RV Neustadt"));
    QVERIFY(db.updateVerein(renamed));
    QCOMPARE(editor->clubLabel->text(), QStringLiteral("RV Neustadt"));
    renamed.setName(oldName);
    QVERIFY(db.updateVerein(renamed));
    QCOMPARE(editor->clubLabel->text(), oldName);

    // A member renamed elsewhere shows in the athlete table.
    Athlete member;
    QVERIFY(db.getAthlete(member, man2));
    member.setNachname(QStringLiteral("Mayer"));
    QVERIFY(db.updateAthlete(member));
    // Row 1 belongs to the second athlete, who is man2.
    QVERIFY(editor->athleteTable->item(1, 1)->text().contains(QStringLiteral("Mayer")));
    member.setNachname(QStringLiteral("Maier"));
    QVERIFY(db.updateAthlete(member));

    // Removed first, so that no editor is left working with a team that no longer exists.
    delete editor.get();
    const bool blocked = db.blockSignals(true);
    db.removeTeam(team.ID);
    db.blockSignals(blocked);
}

// ---------------------------------------------------------------------------
// Printing

void TestACSheetEdit::printForms_data()
{
    // The number is both the button that answers the form question and part of the PDF's file
    // name: 0 is the score sheet, 1 the training form.
    QTest::addColumn<int>("form");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("score sheet") << 0 << false;
    QTest::newRow("training form") << 1 << true;
}

void TestACSheetEdit::printForms()
{
    QFETCH(int, form);
    QFETCH(bool, landscape);
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber")), &ruleBook,
                            Competition());
    Editor editor(&sheet);
    const QString pdf = dir.filePath(QStringLiteral("form%1.pdf").arg(form));
    // Takes the place of the user in the print window. With an output file name the printer writes
    // a PDF instead of sending a job.
    PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
        d->printer()->setOutputFileName(pdf);
        return int(QDialog::Accepted);
    });
    // Gives the same path if the program asks for a file, so the output ends up in one known place
    // either way.
    PrinterDialog::setFileAsker([&](QWidget *, const QString &, const QString &, const QString &) { return pdf; });
    prompter->answerButton(form);
    editor->print();

    const PromptRequest &question = prompter->requests().first();
    QCOMPARE(question.kind, PromptRequest::Buttons);
    QCOMPARE(question.text, QStringLiteral("Welches Formular ?"));
    QCOMPARE(question.buttons, (QStringList{"Wertungsbogen", "Trainingsbogen"}));
    QCOMPARE(editor->trainingForm, landscape);

    const QString info = run(QStringLiteral("pdfinfo"), {pdf});
    const QRegularExpressionMatch size =
        QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(info);
    QVERIFY2(size.hasMatch(), qPrintable(info));
    // pdfinfo reports width x height in points. A4 upright is about 595 x 842, so the comparison
    // is false for the score sheet and has to be true for the training form.
    QCOMPARE(size.captured(1).toDouble() > size.captured(2).toDouble(), landscape);
    // The dash makes pdftotext write to standard output, which is what run() returns.
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Only the digits are looked for, so the letter of an exercise may be printed apart from its
    // number.
    for (const char *code : {"1001", "1104", "1181", "1301"})
        QVERIFY2(text.contains(QLatin1String(code)), qPrintable(text));
}

// The editor's print button on a queue of the print service: the sheet is
// printed while the queue takes jobs; otherwise one box says so with the
// service's reason as it was written. A service that does not answer
// leaves a print window soon that lists no queue and names the service on
// its state line (cancelled, nothing is printed); held while the print
// window is open, it is named in one box soon. Once it answers again, the
// editor prints the sheet.
void TestACSheetEdit::printOnQueue_data()
{
    QTest::addColumn<QString>("service");
    QTest::newRow("accepting") << "accepting";
    QTest::newRow("refusing") << "refusing";
    QTest::newRow("frozen") << "frozen";
    QTest::newRow("packets dropped") << "dropped";
    QTest::newRow("frozen while the window is open") << "frozen in the window";
}

void TestACSheetEdit::printOnQueue()
{
    TAVIX_REQUIRE_TOOL("cupsd");
    QFETCH(QString, service);
    PrintServer server;
    QVERIFY2(server.start(), qPrintable(server.error()));
    if (service == QLatin1String("refusing"))
        QVERIFY2(server.setAccepting(false, QString::fromUtf8("Papier & Toner \"leer\"")),
                 qPrintable(server.error()));
    QString why;
    // Dropping packets is not possible on every machine. The row is then skipped with the reason
    // instead of failing.
    if (service == QLatin1String("dropped") && !PrintServer::canDropPackets(&why))
        QSKIP(qPrintable(why));
    ACCompetitorSheet sheet(&db, registration(1, {man1}, fourCodes, QStringLiteral("Huber")), &ruleBook,
                            Competition());
    Editor editor(&sheet);
    int dialogs = 0;
    const bool inTheWindow = service == QLatin1String("frozen in the window");
    // Holds for the first print window only. The runner clears it, so that the second print at the
    // end of the test meets a working service.
    bool freeze = inTheWindow;
    QString windowState;
    // Stays installed for both prints of the test. It captures local variables by reference, and
    // cleanup() removes it afterwards.
    PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
        ++dialogs;
        // Read as soon as the window opens, before the service is held or a queue is chosen.
        windowState = d->findChild<QLabel *>(QStringLiteral("queueState"))->text();
        if (freeze)
            server.setFrozen(true);
        freeze = false;
        // A window that lists no queue is cancelled, as the user would.
        if (!d->chooseQueue(PrintServer::queue()))
            return int(QDialog::Rejected);
        d->accept();
        return d->result();
    });
    prompter->answerButton(0);
    // For these two rows the service goes silent before printing starts, so already the print
    // window has to cope with it.
    if (service == QLatin1String("frozen"))
        QVERIFY(server.setFrozen(true));
    if (service == QLatin1String("dropped"))
        QVERIFY2(server.dropPackets(), qPrintable(server.error()));
    // Covers just the print call: started directly before it and stopped before the service is
    // released, so the cleaning up is not measured.
    LoadGauge gauge;
    QElapsedTimer clock;
    clock.start();
    editor->print();
    const qint64 took = clock.elapsed();
    gauge.stop();
    // Both are released in every row before the jobs are read and before the second print,
    // whichever one was in force.
    server.setFrozen(false);
    server.passPackets();

    const QStringList jobs = server.jobDocuments();
    if (service == QLatin1String("accepting")) {
        QCOMPARE(prompter->requests().size(), 1); // the form only
        QCOMPARE(jobs.size(), 1);
        // The document of the job is a PDF, so the text can be checked as in printForms().
        const QString text = run(QStringLiteral("pdftotext"), {jobs.first(), QStringLiteral("-")});
        for (const char *code : {"1001", "1104", "1181", "1301"})
            QVERIFY2(text.contains(QLatin1String(code)), qPrintable(text));
        return;
    }
    // From here on the service did not take the job: nothing may have been printed, and the window
    // must have appeared just once.
    QCOMPARE(jobs.size(), 0);
    QCOMPARE(dialogs, 1);
    if (service == QLatin1String("refusing")) {
        QCOMPARE(prompter->requests().size(), 2);
        QCOMPARE(prompter->requests().at(1).icon, int(PromptRequest::Critical));
        // Compares the text as the user sees it, so the ampersand and the quotation marks of the
        // reason must come out as they were written.
        QCOMPARE(ScriptedPrompter::shownText(prompter->requests().at(1)),
                 QString::fromUtf8(
                     "Der Wertungsbogen konnte nicht gedruckt werden: der Drucker %1 nimmt keine Aufträge "
                     "an (Papier & Toner \"leer\").")
                     .arg(PrintServer::queue()));
        return;
    }
    // The message is checked in two parts, which leaves open what stands between the bracket and
    // the colon.
    const QString unreachable = QStringLiteral("der Druckdienst ist nicht erreichbar (");
    const QString silent = QStringLiteral(": keine Antwort nach 5 s).");
    if (inTheWindow) {
        QCOMPARE(prompter->requests().size(), 2);
        const PromptRequest box = prompter->requests().at(1);
        QCOMPARE(box.icon, int(PromptRequest::Critical));
        const QString text = ScriptedPrompter::shownText(box);
        QVERIFY2(text.contains(unreachable) && text.contains(silent), qPrintable(text));
    } else {
        // Only the form and, as the window was closed at once, the hint
        // that no printer may be set up.
        for (int i = 1; i < prompter->requests().size(); ++i)
            QVERIFY2(prompter->requests().at(i).text.startsWith(
                         QStringLiteral("Der Druckerdialog konnte nicht geöffnet werden.")),
                     qPrintable(prompter->texts().join('\n')));
        QVERIFY2(windowState.startsWith(QString::fromUtf8("Kein Drucker aufgeführt: ") + unreachable) &&
                     windowState.contains(silent),
                 qPrintable(windowState));
    }
    // An empty text means that the print call kept within the limit for a held service; otherwise
    // it says what went over.
    const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
    QVERIFY2(over.isEmpty(), qPrintable(over));
    // The service answers again: the editor prints the sheet.
    prompter->clear();
    // clear() comes first, so the question about the form needs its answer again.
    prompter->answerButton(0);
    editor->print();
    QCOMPARE(prompter->requests().size(), 1); // the form only
    // The first attempt left no job behind, so the only one is that of this second print.
    QCOMPARE(server.jobDocuments().size(), 1);
}

// The include after it is needed because a class with Q_OBJECT is defined in this source file and
// not in a header.
TAVIX_TEST_MAIN(TestACSheetEdit)
#include "tst_acsheetedit.moc"
