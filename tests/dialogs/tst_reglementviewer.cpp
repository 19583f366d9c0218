/*
 * Exercises the rule-book search panel against a writable copy of the shipped rule book.
 * initTestCase() prepares the copy, both databases and the kind entries once, while init() and
 * cleanup() build and delete sheet, selector and panel around each test, so typed text and entered
 * figures do not carry over. The tests fill the panel's fields, start a search and compare the
 * codes in the result tree. The databases are shared, so a test that closes one has to open it
 * again.
 */
#include "accompetitorsheet.h"
#include "disziplinartselector.h"
#include "logcapture.h"
#include "meldelistedb.h"
#include "reglementdb.h"
#include "reglementviewer.h"
#include "testenv.h"
#include "uebungviewer.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <sqlite3.h>

namespace {

// The macro has to expand to a string literal, because QStringLiteral builds the string at compile
// time.
const QString shipped = QStringLiteral(TAVIX_SHIPPED_RULEBOOK);

// Reads column 0 of the top-level items in their present order, so comparing the result also
// checks the sorting.
QStringList codesOf(const UebungViewer *tree)
{
    QStringList codes;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        codes << tree->topLevelItem(i)->text(0);
    return codes;
}

} // namespace

// The rule-book search panel over the shipped rule book.
class TestReglementViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void layout();
    void boundsTyped_data();
    void boundsTyped();
    void search_data();
    void search();
    void hideSheetExercises_data();
    void hideSheetExercises();
    void returnAndButtonSearchAlike();
    void failedQueryKeepsRows();

private:
    // Declared before the databases, so it is destroyed after them and the folder is removed once
    // they are gone.
    QTemporaryDir dir;
    ReglementDB ruleBook;
    MeldeListeDB registrations;
    // Filled once and passed to the selector of each test, so the entries have to stay valid
    // across cleanup().
    QList<QuonDBString *> kinds;
    ACCompetitorSheet *sheet = nullptr;
    DisziplinArtSelector *kindSelector = nullptr;
    ReglementViewer *panel = nullptr;
};

void TestReglementViewer::initTestCase()
{
    QVERIFY(dir.isValid());
    // A copy of the shipped rule book with a second exercise of group 1001.
    const QString path = dir.filePath("Reglement.ldb");
    QVERIFY(QFile::copy(shipped, path));
    // QFile::copy() also copies the permissions, so a read-only rule book would give a copy that
    // refuses the INSERT below.
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    sqlite3 *handle = nullptr;
    QCOMPARE(sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int added =
        sqlite3_exec(handle, "INSERT INTO uebungen VALUES ('1001b', 'Reitsitz einhändig', 1.0);", nullptr,
                     nullptr, nullptr);
    // Closed before the result is compared: QCOMPARE leaves the function on failure and would
    // leave this connection open.
    sqlite3_close(handle);
    QCOMPARE(added, SQLITE_OK);
    QVERIFY(ruleBook.open(path, false));
    QVERIFY(registrations.open(dir.filePath("meldung.ldb"), false));
    kinds = DisziplinArtSelector::entriesOf(ruleBook.getDisziplinen());
}

// QtTest runs this before each data row as well. The panel comes last because it takes pointers to
// the other two. Tests that never call setDisziplinArt() expect codes starting with 1 and so rely
// on the kind the selector starts with.
void TestReglementViewer::init()
{
    sheet = new ACCompetitorSheet(&registrations, &ruleBook, Competition());
    kindSelector = new DisziplinArtSelector(nullptr, kinds, 1, true);
    panel = new ReglementViewer(nullptr, sheet, kindSelector);
}

// Deletes in reverse order of creation, so the panel goes before the sheet and selector it points
// to.
void TestReglementViewer::cleanup()
{
    delete panel;
    delete kindSelector;
    delete sheet;
}

void TestReglementViewer::layout()
{
    QCOMPARE(panel->frameStyle(), int(QFrame::Box));
    QCOMPARE(panel->lineWidth(), 2);
    QCOMPARE(panel->textField()->maxLength(), 32);
    QVERIFY(panel->exerciseTree()->isSortingEnabled());
    // Measured with the panel's own font, so the expected width holds on any system.
    const int width = panel->fontMetrics().horizontalAdvance("88,009 ");
    for (QLineEdit *bound : {panel->lowerField(), panel->upperField()}) {
        QCOMPARE(bound->maxLength(), 5);
        QCOMPARE(bound->maximumWidth(), width);
        // Compares addresses: pointValidator() has to hand out the same object on each call, and
        // both fields share it.
        QCOMPARE(bound->validator(), ReglementViewer::pointValidator());
        QCOMPARE(int(bound->inputMethodHints()), int(Qt::ImhPreferNumbers | Qt::ImhNoPredictiveText));
    }
    QStringList labels;
    for (QLabel *label : panel->findChildren<QLabel *>())
        labels << label->text();
    QVERIFY(labels.contains("Übungstext"));
    QVERIFY(labels.contains("< Punkte <"));
    QCOMPARE(panel->notOnSheetBox()->text(), QString("Übung nicht im Wertungsbogen"));
    QCOMPARE(panel->groupNotOnSheetBox()->text(), QString("Übungsgruppe nicht im Wertungsbogen"));
    QVERIFY(!panel->notOnSheetBox()->isChecked());
    QVERIFY(!panel->groupNotOnSheetBox()->isChecked());
    QCOMPARE(panel->searchButton()->text(), QString("Suchen"));
    QVERIFY(panel->searchButton()->isDefault());
    panel->erleuterung("1001a"); // no browser in this panel: nothing happens
}

void TestReglementViewer::boundsTyped_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("comma") << "12,5"
                           << "12,5";
    QTest::newRow("point") << "12.50"
                           << "12.50";
    QTest::newRow("whole number") << "12"
                                  << "12";
    QTest::newRow("third digit refused") << "123"
                                         << "12";
    // The five characters fit the maximum length of 5, so it is the validator that refuses the
    // last 9 and leaves 9.99.
    QTest::newRow("third decimal cut by length") << "9.999"
                                                 << "9.99";
    // Each key is judged on its own: a and b are dropped, while 1, the comma and 5 stay.
    QTest::newRow("letters refused") << "1a,b5"
                                     << "1,5";
}

// Sends single keys because the validator can refuse a typed character, whereas setText() would
// put the string in without that check.
void TestReglementViewer::boundsTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QTest::keyClicks(panel->lowerField(), typed);
    QCOMPARE(panel->lowerField()->text(), shown);
}

// The expected codes stand in ascending order, as the tree shows them. An empty text or bound does
// not restrict the search.
void TestReglementViewer::search_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QStringList>("codes");
    // The same word is searched under two kinds; the first digit of the codes found is the kind.
    QTest::newRow("text of kind 1") << 1 << "Steiger"
                                    << ""
                                    << "" << QStringList({"1104n", "1104na", "1105a", "1110a"});
    QTest::newRow("text of kind 2") << 2 << "Steiger"
                                    << ""
                                    << "" << QStringList({"2104n", "2105a", "2262a"});
    QTest::newRow("comma bound") << 1 << ""
                                 << "6"
                                 << "12,5" << QStringList({"1105a", "1110a", "1183a", "1250a"});
    // Comma and point must be read as the same decimal sign, so 12.50 finds the same four codes as
    // 12,5.
    QTest::newRow("point bound, same") << 1 << ""
                                       << "6"
                                       << "12.50" << QStringList({"1105a", "1110a", "1183a", "1250a"});
    // Raising the lower bound from 6 to 7 drops 1105a and 1183a.
    QTest::newRow("lower bound only") << 1 << ""
                                      << "7"
                                      << "" << QStringList({"1110a", "1250a"});
    QTest::newRow("upper bound only") << 4 << ""
                                      << ""
                                      << "0.6" << QStringList({"4001a", "4101a"});
    // Crossed bounds are not swapped; the result is simply empty.
    QTest::newRow("lower above upper") << 1 << ""
                                       << "9"
                                       << "2" << QStringList();
}

void TestReglementViewer::search()
{
    QFETCH(int, kind);
    QFETCH(QString, text);
    QFETCH(QString, lower);
    QFETCH(QString, upper);
    QFETCH(QStringList, codes);
    kindSelector->setDisziplinArt(kind);
    panel->textField()->setText(text);
    panel->lowerField()->setText(lower);
    panel->upperField()->setText(upper);
    // Created after the fields are filled, so the count covers this one search, which must log one
    // line even if it finds nothing.
    LogCapture log;
    panel->suchen();
    QCOMPARE(codesOf(panel->exerciseTree()), codes);
    QCOMPARE(log.countStartingWith("ReglementViewer::suchen:"), 1);
}

void TestReglementViewer::hideSheetExercises_data()
{
    QTest::addColumn<bool>("exercise");
    QTest::addColumn<bool>("group");
    QTest::addColumn<QStringList>("codes");
    QTest::newRow("both unchecked") << false << false << QStringList({"1001a", "1001b", "1002a"});
    QTest::newRow("exercise not on sheet") << true << false << QStringList({"1001b", "1002a"});
    // The group is the number without its letter: 1001a on the sheet hides 1001b too, but not
    // 1002a.
    QTest::newRow("group not on sheet") << false << true << QStringList({"1002a"});
    QTest::newRow("both") << true << true << QStringList({"1002a"});
}

void TestReglementViewer::hideSheetExercises()
{
    QFETCH(bool, exercise);
    QFETCH(bool, group);
    QFETCH(QStringList, codes);
    QVERIFY(sheet->competitor.figures.setFigure(0, "1001a"));
    // The gap at place 1 checks that an empty place hides nothing: 1002a stays in each data row.
    QVERIFY(sheet->competitor.figures.setFigure(2, "1250a")); // place 1 stays empty
    panel->textField()->setText("Reitsitz");
    panel->notOnSheetBox()->setChecked(exercise);
    panel->groupNotOnSheetBox()->setChecked(group);
    panel->suchen();
    QCOMPARE(codesOf(panel->exerciseTree()), codes);
}

void TestReglementViewer::returnAndButtonSearchAlike()
{
    panel->textField()->setText("Kehrstand");
    QTest::keyClick(panel->textField(), Qt::Key_Return);
    QCOMPARE(codesOf(panel->exerciseTree()), QStringList({"1150a", "1183a"}));
    // Passes an empty list between the two triggers, so that rows left by the Return key cannot
    // pass for the result of the click.
    panel->exerciseTree()->ListChanged({});
    QTest::mouseClick(panel->searchButton(), Qt::LeftButton);
    QCOMPARE(codesOf(panel->exerciseTree()), QStringList({"1150a", "1183a"}));
    // Points are padded to five characters with two decimals, so " 5.40" comes before "12.50" even
    // when compared as plain text.
    QCOMPARE(panel->exerciseTree()->topLevelItem(0)->text(2), QString(" 5.40"));

    // Without a kind selector the kind is 0: no exercise number starts with it.
    ReglementViewer bare(nullptr, sheet, nullptr);
    // The panel lives on the stack and is gone before cleanup() deletes the sheet it was given.
    bare.suchen();
    QCOMPARE(bare.exerciseTree()->topLevelItemCount(), 0);
}

void TestReglementViewer::failedQueryKeepsRows()
{
    panel->textField()->setText("Sattelstand");
    panel->suchen();
    const QStringList before = codesOf(panel->exerciseTree());
    // With no rows from the first search, the final comparison would prove nothing.
    QVERIFY(!before.isEmpty());
    ruleBook.close();
    LogCapture log;
    panel->suchen();
    const QString path = dir.filePath("Reglement.ldb");
    // Reopened ahead of the checks, because a failing one leaves the function and the shared rule
    // book would stay closed.
    QVERIFY(ruleBook.open(path, false));
    QCOMPARE(log.matching("ERROR selecting Übungen: ").size(), 1);
    // at(0) is valid because the line above has already required one match.
    QVERIFY(log.matching("ERROR selecting Übungen: ").at(0).startsWith("ERROR selecting Übungen: "));
    QCOMPARE(codesOf(panel->exerciseTree()), before);
}

// The moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not in a header.
TAVIX_TEST_MAIN(TestReglementViewer)
#include "tst_reglementviewer.moc"
