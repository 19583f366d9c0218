/*
 * Checks that the selector behaves alike as a drop-down and as a group of radio buttons: which
 * kind is picked at the start, how a kind number maps to a row, and when signalDisziChanged is
 * sent. The last constructor argument chooses the form, and the accessor of the other form then
 * returns null. Most tests use the built-in kinds, loaded once in initTestCase(), and attach a
 * QSignalSpy after construction, so the lists they compare hold later announcements and grow with
 * each one.
 */
#include "disziplinartselector.h"
#include "logcapture.h"
#include "quoncombobox.h"
#include "reglementdb.h"
#include "testenv.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QtTest>

namespace {

QList<int> announced(const QSignalSpy &spy)
{
    QList<int> kinds;
    for (const QList<QVariant> &call : spy)
        kinds << call.at(0).toInt();
    return kinds;
}

} // namespace

// The discipline-kind selector in both forms.
class TestDisziplinArtSelector : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fallbackKinds();
    void radioGrid();
    void sameChoiceAnnouncedOnce();
    void emptyList();
    void duplicateTexts();
    void replacedKinds();

private:
    ReglementDB unopened; // no "Disziplinen" table: the built-in kinds
    // Filled once and then handed to several selectors as plain pointers, so the tests share the
    // same entry objects and must not change them.
    QList<QuonDBString *> fallback;
};

void TestDisziplinArtSelector::initTestCase()
{
    LogCapture log;
    fallback = DisziplinArtSelector::entriesOf(unopened.getDisziplinen());
    QCOMPARE(fallback.size(), 6);
}

void TestDisziplinArtSelector::fallbackKinds()
{
    DisziplinArtSelector selector(nullptr, fallback, 0, true);
    QuonComboBox *combo = selector.comboBox();
    QVERIFY(combo);
    QVERIFY(!selector.buttonGroup());
    QCOMPARE(combo->objectName(), QString("Disziplin Art"));
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->count(), 6);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(selector.disziplinArt(), 1);

    QSignalSpy spy(&selector, &DisziplinArtSelector::signalDisziChanged);
    // Kind numbers are not row numbers. There is no kind 3, so kind 4 sits in row 2 and kind 7 in
    // row 5.
    selector.setDisziplinArt(4);
    QCOMPARE(combo->currentIndex(), 2);
    QCOMPARE(combo->currentText(), QString("4er Kunst"));
    QCOMPARE(announced(spy), QList<int>({4}));
    selector.setDisziplinArt(3); // no such kind: the first row
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(announced(spy), QList<int>({4, 1}));
    selector.setDisziplinArt(1); // already reported
    QCOMPARE(announced(spy), QList<int>({4, 1}));

    DisziplinArtSelector started(nullptr, fallback, 7, true);
    QCOMPARE(started.comboBox()->currentText(), QString("6er Einrad"));
    QCOMPARE(started.disziplinArt(), 7);
}

void TestDisziplinArtSelector::radioGrid()
{
    const QList<QuonDBString *> five = fallback.mid(0, 5);
    DisziplinArtSelector selector(nullptr, five, 0, false);
    QVERIFY(!selector.comboBox());
    QButtonGroup *group = selector.buttonGroup();
    QVERIFY(group);
    QVERIFY(group->exclusive());
    auto *box = selector.findChild<QGroupBox *>();
    QCOMPARE(box->title(), QString("Disziplin:"));
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    QVERIFY(grid);
    QList<int> rows, columns;
    QStringList texts;
    // The buttons fill the grid column by column with two rows: button i goes to row i % 2 and
    // column i / 2. Button 3, for example, is in row 1 and column 1, and the fifth opens column 2.
    for (QAbstractButton *button : group->buttons()) {
        int row, column, rowSpan, columnSpan;
        grid->getItemPosition(grid->indexOf(button), &row, &column, &rowSpan, &columnSpan);
        rows << row;
        columns << column;
        texts << button->text();
    }
    QCOMPARE(rows, QList<int>({0, 1, 0, 1, 0}));
    QCOMPARE(columns, QList<int>({0, 0, 1, 1, 2}));
    QCOMPARE(texts, QStringList({"1er Kunst", "2er Kunst", "4er Kunst", "4er Einrad", "6er Kunst"}));
    QVERIFY(group->buttons().at(0)->isChecked());
    QCOMPARE(selector.disziplinArt(), 1);

    DisziplinArtSelector picked(nullptr, five, 5, false);
    QVERIFY(picked.buttonGroup()->buttons().at(3)->isChecked());
    QCOMPARE(picked.disziplinArt(), 5);
}

void TestDisziplinArtSelector::sameChoiceAnnouncedOnce()
{
    DisziplinArtSelector radio(nullptr, fallback, 0, false);
    QSignalSpy radioSpy(&radio, &DisziplinArtSelector::signalDisziChanged);
    radio.show();
    // The simulated clicks need a window that is really on screen. The second click hits a button
    // that is already checked and must add nothing to the spy.
    QVERIFY(QTest::qWaitForWindowExposed(&radio));
    QAbstractButton *third = radio.buttonGroup()->buttons().at(2);
    QTest::mouseClick(third, Qt::LeftButton);
    QTest::mouseClick(third, Qt::LeftButton);
    QCOMPARE(announced(radioSpy), QList<int>({4}));

    DisziplinArtSelector dropDown(nullptr, fallback, 0, true);
    QSignalSpy comboSpy(&dropDown, &DisziplinArtSelector::signalDisziChanged);
    QuonComboBox *combo = dropDown.comboBox();
    // setCurrentIndex() does not emit activated(), so it is sent by hand as if the user had picked
    // the row. Two rounds give one index change and two activations, yet kind 7 may be announced
    // just once.
    for (int i = 0; i < 2; ++i) {
        combo->setCurrentIndex(5);
        emit combo->activated(5);
    }
    QCOMPARE(announced(comboSpy), QList<int>({7}));
}

void TestDisziplinArtSelector::emptyList()
{
    // With no entries the requested kind 4 cannot be picked and the kind reads 0. Neither setting
    // a kind nor calling changed() directly may announce that 0.
    DisziplinArtSelector selector(nullptr, {}, 4, true);
    QSignalSpy spy(&selector, &DisziplinArtSelector::signalDisziChanged);
    QCOMPARE(selector.comboBox()->count(), 0);
    QCOMPARE(selector.disziplinArt(), 0);
    selector.setDisziplinArt(4);
    selector.changed();
    QVERIFY(spy.isEmpty());
}

void TestDisziplinArtSelector::duplicateTexts()
{
    // The kind is looked up by the text shown, and the first match wins: row 1 belongs to the
    // entry with number 2, but 1 is reported. Texts therefore have to be distinct for each kind to
    // be reachable. Both entries are declared before the selector so that they outlive it.
    QuonDBString first("Kunst", 1);
    QuonDBString second("Kunst", 2);
    DisziplinArtSelector selector(nullptr, {&first, &second}, 0, true);
    selector.comboBox()->setCurrentIndex(1);
    QCOMPARE(selector.disziplinArt(), 1);
}

void TestDisziplinArtSelector::replacedKinds()
{
    DisziplinArtSelector selector(nullptr, fallback, 5, true);
    QSignalSpy spy(&selector, &DisziplinArtSelector::signalDisziChanged);
    // The kind stays picked where the new list has it.
    const QList<QuonDBString *> reversed = {fallback.at(5), fallback.at(4), fallback.at(3)};
    // Kind 5 moves from row 3 to row 2 of the shorter list. The row changes but the kind does not,
    // so nothing is announced.
    selector.setDisziplinen(reversed);
    QCOMPARE(selector.comboBox()->count(), 3);
    QCOMPARE(selector.comboBox()->currentIndex(), 2);
    QVERIFY(spy.isEmpty());
    // Missing in the new list: the first entry is picked and announced.
    selector.setDisziplinen(fallback.mid(0, 2));
    QCOMPARE(selector.comboBox()->currentIndex(), 0);
    QCOMPARE(announced(spy), QList<int>({1}));
}

TAVIX_TEST_MAIN(TestDisziplinArtSelector)
#include "tst_disziplinartselector.moc"
