/*
 * Checks the dialog that takes the chief's name and the announcer and scribe of one to three
 * juries. The address database is opened and filled with three names once, then shared by the
 * later tests, while a new prompter is made before each test and deleted after it. Most tests set
 * names and read them back without showing the dialog; exitButtons() runs it with exec() and a
 * scripted modal step. Widgets are found through the grid layout, the child order and the buttons'
 * "Index" property, so a change to the dialog's structure shows up here too.
 */
#include "addressdb.h"
#include "kampfrichterdialog.h"
#include "modaldriver.h"
#include "namenselector.h"
#include "quondbstring.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The swap button of a jury (1..3), null when there is none.
QPushButton *swapButton(const KampfrichterDialog &dialog, int jury)
{
    // Swap buttons carry a zero-based "Index", so jury 2 is looked up as 1. The isValid() test has
    // to come first: a button without the property gives an invalid QVariant, whose toInt() is 0,
    // and would pass for the button of jury 1.
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->property("Index").isValid() && b->property("Index").toInt() == jury - 1)
            return b;
    return nullptr;
}

QString textAt(QGridLayout *grid, int row, int column)
{
    QLayoutItem *item = grid->itemAtPosition(row, column);
    // An empty cell, a cell without a widget and a widget that is no label all end as null here,
    // so a wrong layout fails with a readable text instead of a crash.
    auto *label = item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    return label ? label->text() : QStringLiteral("<none>");
}
} // namespace

class TestKampfrichterDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void juryCountClamped_data();
    void juryCountClamped();
    void layout();
    void namesOutsideTheJuries();
    void swapping();
    void unknownNameShows();
    void exitButtons_data();
    void exitButtons();

private:
    QTemporaryDir m_dir;
    // Declared after m_dir and therefore destroyed before it, so the database is gone when the
    // directory holding its file is removed.
    AddressDB m_db;
    // Made in init() and deleted in cleanup(), so requests() holds what the current test caused
    // and nothing older.
    ScriptedPrompter *m_prompter = nullptr;
};

void TestKampfrichterDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_db.open(m_dir.filePath(QStringLiteral("names.ldb")), false));
    // unknownNameShows() counts on exactly these three names being stored.
    for (const QString &name : {QStringLiteral("Albers"), QStringLiteral("Bauer"), QStringLiteral("Conrad")}) {
        QuonDBString entry = QuonDBString::fromInput(name, 0);
        QVERIFY(m_db.insertName(entry) > 0);
    }
}

void TestKampfrichterDialog::init()
{
    m_prompter = new ScriptedPrompter;
}

void TestKampfrichterDialog::cleanup()
{
    delete m_prompter;
}

void TestKampfrichterDialog::juryCountClamped_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("juries");
    // Counts below 1 are raised to 1 and counts above 3 lowered to 3, so -2 gives one jury and 5
    // gives three.
    QTest::newRow("0") << 0 << 1;
    QTest::newRow("-2") << -2 << 1;
    QTest::newRow("1") << 1 << 1;
    QTest::newRow("2") << 2 << 2;
    QTest::newRow("3") << 3 << 3;
    QTest::newRow("5") << 5 << 3;
}

void TestKampfrichterDialog::juryCountClamped()
{
    QFETCH(int, count);
    QFETCH(int, juries);
    KampfrichterDialog dialog(nullptr, count, &m_db);
    QCOMPARE(dialog.juryCount(), juries);
    // One selector for the chief and two for each jury: a count of 5 is cut to 3 juries, which
    // gives 1 + 2 * 3 = 7.
    QCOMPARE(dialog.findChildren<NamenSelector *>().size(), 1 + 2 * juries);
    // Runs over all three possible juries whatever the count, so with one jury the passes for 2
    // and 3 check that there is no swap button and that a name set there reads back empty.
    for (int jury = 1; jury <= 3; ++jury) {
        QCOMPARE(swapButton(dialog, jury) != nullptr, jury <= juries);
        dialog.setName1(jury, QStringLiteral("Albers"));
        dialog.setName2(jury, QStringLiteral("Bauer"));
        QCOMPARE(dialog.getName1(jury), jury <= juries ? QStringLiteral("Albers") : QString());
        QCOMPARE(dialog.getName2(jury), jury <= juries ? QStringLiteral("Bauer") : QString());
    }
}

void TestKampfrichterDialog::layout()
{
    KampfrichterDialog dialog(nullptr, 2, &m_db);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavix-Qt Jury Namen"));
    QVERIFY(dialog.isModal());
    auto *grid = dialog.findChild<QGridLayout *>();
    QVERIFY(grid);
    QCOMPARE(textAt(grid, 0, 0), QStringLiteral("<html><b>Chief:</b></html>"));
    QVERIFY(qobject_cast<NamenSelector *>(grid->itemAtPosition(0, 1)->widget()));
    QCOMPARE(textAt(grid, 1, 0), QStringLiteral("<html><br><b><u>Jury 1:</u></b></html>"));
    QCOMPARE(textAt(grid, 2, 0), QStringLiteral("Ansager:"));
    QCOMPARE(textAt(grid, 3, 0), QStringLiteral("Schreiber:"));
    QCOMPARE(textAt(grid, 4, 0), QStringLiteral("<html><br><b><u>Jury 2:</u></b></html>"));
    QCOMPARE(textAt(grid, 5, 0), QStringLiteral("Ansager:"));
    QCOMPARE(textAt(grid, 6, 0), QStringLiteral("Schreiber:"));
    // One row for the chief and three for each jury: 1 + 3 * 2 = 7.
    QCOMPARE(grid->rowCount(), 7);
    for (int jury = 1; jury <= 2; ++jury) {
        QPushButton *swap = swapButton(dialog, jury);
        QCOMPARE(swap->toolTip(), QStringLiteral("Tauscht Ansager und Schreiber"));
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(swap), &row, &column, &rowSpan, &columnSpan);
        // The button starts in the announcer's row and spans the scribe's as well: for jury 2 that
        // is row 3 * 2 - 1 = 5, covering rows 5 and 6.
        QCOMPARE(QList<int>({row, column, rowSpan, columnSpan}), QList<int>({3 * jury - 1, 2, 2, 1}));
        QVERIFY(swap->iconSize().width() <= 100 && swap->iconSize().height() <= 100);
        QVERIFY(!swap->icon().isNull());
    }
    QStringList texts;
    for (QLabel *l : dialog.findChildren<QLabel *>())
        texts << l->text();
    QCOMPARE(texts.first(), QStringLiteral("Bitte geben sie die Namen der Jury ein.<br>"));
    QStringList buttons;
    // Leaves the exit buttons: swap buttons have an "Index", and buttons nested in other widgets
    // have a different parent. The star marks the default button.
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (!b->property("Index").isValid() && !b->text().isEmpty() && b->parentWidget() == &dialog)
            buttons << b->text() + (b->isDefault() ? "*" : "");
    QCOMPARE(buttons, QStringList({"Ok*", "Cancel"}));
}

void TestKampfrichterDialog::namesOutsideTheJuries()
{
    KampfrichterDialog dialog(nullptr, 2, &m_db);
    dialog.setCommonName(QStringLiteral("Conrad"));
    dialog.setName1(2, QStringLiteral("Albers"));
    dialog.setName2(2, QStringLiteral("Bauer"));
    // Takes both neighbours of the range 1 to 2 and one step beyond each. Jury 3 is outside
    // because this dialog was built with two.
    for (int jury : {-1, 0, 3, 4}) {
        dialog.setName1(jury, QStringLiteral("Xaver"));
        dialog.setName2(jury, QStringLiteral("Xaver"));
        QCOMPARE(dialog.getName1(jury), QString());
        QCOMPARE(dialog.getName2(jury), QString());
    }
    // Reading back all five fields shows that no out-of-range call wrote into a neighbouring one.
    QCOMPARE(QStringList({dialog.getCommonName(), dialog.getName1(1), dialog.getName2(1), dialog.getName1(2),
                          dialog.getName2(2)}),
             QStringList({"Conrad", "", "", "Albers", "Bauer"}));
}

void TestKampfrichterDialog::swapping()
{
    KampfrichterDialog dialog(nullptr, 3, &m_db);
    dialog.setName1(2, QStringLiteral("Albers"));
    dialog.setName2(2, QStringLiteral("Neu Name")); // not stored
    dialog.setName1(3, QStringLiteral("Conrad"));
    // click() goes through the button's signal, which gives the slot the sender it needs to find
    // the jury.
    swapButton(dialog, 2)->click();
    QCOMPARE(dialog.getName1(2), QStringLiteral("Neu Name"));
    QCOMPARE(dialog.getName2(2), QStringLiteral("Albers"));
    QCOMPARE(dialog.getName1(3), QStringLiteral("Conrad")); // other juries untouched
    swapButton(dialog, 2)->click();
    QCOMPARE(dialog.getName1(2), QStringLiteral("Albers"));
    QCOMPARE(dialog.getName2(2), QStringLiteral("Neu Name"));

    // An empty announcer: the scribe's name moves up, the scribe is empty.
    dialog.setName1(1, QString());
    dialog.setName2(1, QStringLiteral("Bauer"));
    swapButton(dialog, 1)->click();
    QCOMPARE(dialog.getName1(1), QStringLiteral("Bauer"));
    QCOMPARE(dialog.getName2(1), QString());

    // Without a sender nothing happens.
    dialog.swapNames();
    QCOMPARE(dialog.getName1(1), QStringLiteral("Bauer"));
    // Neither showing an unstored name nor swapping it may ask the user anything.
    QVERIFY(m_prompter->requests().isEmpty());
}

void TestKampfrichterDialog::unknownNameShows()
{
    KampfrichterDialog dialog(nullptr, 1, &m_db);
    dialog.setCommonName(QStringLiteral("Obmann Ohneliste"));
    dialog.setName1(1, QStringLiteral("Bauer"));
    QCOMPARE(dialog.getCommonName(), QStringLiteral("Obmann Ohneliste"));
    QCOMPARE(dialog.getName1(1), QStringLiteral("Bauer"));
    // Nothing was stored by showing it.
    QList<QuonDBString> stored;
    QVERIFY(m_db.getNamen(stored));
    // A stored chief's name would be the fourth entry.
    QCOMPARE(stored.size(), 3);
}

void TestKampfrichterDialog::exitButtons_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Ok") << "Ok" << int(QDialog::Accepted);
    QTest::newRow("Cancel") << "Cancel" << int(QDialog::Rejected);
    QTest::newRow("Escape") << "escape" << int(QDialog::Rejected);
}

void TestKampfrichterDialog::exitButtons()
{
    QFETCH(QString, how);
    QFETCH(int, result);
    KampfrichterDialog dialog(nullptr, 2, &m_db);
    dialog.setName1(1, QStringLiteral("Albers"));
    ModalDriver driver;
    ModalDriver::Step step;
    // Escape belongs to no button, so that row sends the key to the open dialog.
    if (how == QLatin1String("escape"))
        step.action = [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); };
    else
        step.button = how;
    // Has to be queued before exec(), which does not return until the dialog is closed.
    driver.step(step);
    QCOMPARE(dialog.exec(), result);
    QCOMPARE(driver.seen().size(), 1);
    QCOMPARE(driver.seen().at(0).title, QStringLiteral("Tavix-Qt Jury Namen"));
    // The names stay readable after either result; rejecting does not reset them.
    QCOMPARE(dialog.getName1(1), QStringLiteral("Albers"));
}

TAVIX_TEST_MAIN(TestKampfrichterDialog)
#include "tst_kampfrichterdialog.moc"
