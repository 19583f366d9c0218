/*
 * Checks the tree of exercises: how a list becomes rows with code, text and points, what a mouse
 * press announces, and when a mouse move starts a drag. The tests fill the tree through
 * ListChanged() and then read the items, the signal or the drag objects. Those that depend on cell
 * positions or mouse input show the window first. The data functions supply the rows for the test
 * of the same name.
 */
#include "testenv.h"
#include "uebungviewer.h"

#include <QDrag>
#include <QHeaderView>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

namespace {

Uebung exercise(const char *code, const char *text, double value)
{
    Uebung u;
    u.code = Figure(QString::fromUtf8(code));
    u.text = QString::fromUtf8(text);
    u.value = value;
    return u;
}

// The codes are deliberately out of order: sorted they read 1001a, 1104n, 1250a. A sorting tree
// and a plain one therefore differ in their first row.
const ACFigureList three = {exercise("1104n", "Steiger vorwaerts", 4.8), exercise("1001a", "Reitsitz", 0.7),
                            exercise("1250a", "Handstand", 12.5)};

// The drags that a mouse move started (a drag under the headless platform
// returns at once and is deleted later).
QStringList dragTexts(const QObject &tree)
{
    // findChildren() sees the drags because they are children of the tree. They have to be read
    // before the event loop runs again and carries out the deferred deletion.
    QStringList texts;
    for (QDrag *drag : tree.findChildren<QDrag *>())
        texts << drag->mimeData()->text();
    return texts;
}

// Sends the event straight to the viewport, so any combination of held buttons can be given. A
// move has no button of its own, hence NoButton beside the held ones.
void move(UebungViewer &tree, Qt::MouseButtons buttons)
{
    QMouseEvent event(QEvent::MouseMove, QPoint(10, 5), Qt::NoButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(tree.viewport(), &event);
}

} // namespace

// The exercise tree of the rule-book search.
class TestUebungViewer : public QObject
{
    Q_OBJECT

private slots:
    void valueText_data();
    void valueText();
    void construction();
    void listChanged();
    void pressAnnouncesCode_data();
    void pressAnnouncesCode();
    void dragOnlyWithLeftButton_data();
    void dragOnlyWithLeftButton();
    void dragPicture();
    void fontChangeFitsColumns();
};

void TestUebungViewer::valueText_data()
{
    // Points have two decimals and are padded on the left to five characters: 9.5 becomes " 9.50",
    // while 123.4 gives "123.40", which is longer and needs no padding.
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5") << 12.5 << "12.50";
    QTest::newRow("9.5") << 9.5 << " 9.50";
    QTest::newRow("123.4") << 123.4 << "123.40";
    QTest::newRow("0") << 0.0 << " 0.00";
}

void TestUebungViewer::valueText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    UebungViewer tree(nullptr, false);
    // Passes through the whole path from list to item, as the formatted text is only visible in
    // column 2 of the finished row.
    tree.ListChanged({exercise("1001a", "Reitsitz", value)});
    QCOMPARE(tree.topLevelItem(0)->text(2), text);
}

void TestUebungViewer::construction()
{
    UebungViewer sortable(nullptr, true);
    QVERIFY(sortable.isSortingEnabled());
    UebungViewer fixed(nullptr, false);
    QVERIFY(!fixed.isSortingEnabled());
    QCOMPARE(fixed.columnCount(), 3);
    QVERIFY(!fixed.rootIsDecorated());
    QCOMPARE(int(fixed.editTriggers()), int(QAbstractItemView::NoEditTriggers));
    QCOMPARE(fixed.frameShape(), QFrame::NoFrame);
    QCOMPARE(fixed.headerItem()->text(0), QString("ÜbungsNr."));
    QCOMPARE(fixed.headerItem()->text(1), QString("Übungstext"));
    QCOMPARE(fixed.headerItem()->text(2), QString("Punkte"));
    // The middle column takes the spare width. Stretching the last section as well would widen the
    // points column, so it is off.
    QCOMPARE(fixed.header()->sectionResizeMode(1), QHeaderView::Stretch);
    QVERIFY(!fixed.header()->stretchLastSection());
}

void TestUebungViewer::listChanged()
{
    UebungViewer sorted(nullptr, true);
    sorted.ListChanged(three);
    // Three rows after one call, and sorting moves whole rows: the text of 1104n follows its code
    // to position 1.
    QCOMPARE(sorted.topLevelItemCount(), 3);
    // Sorted by the code column.
    QCOMPARE(sorted.topLevelItem(0)->text(0), QString("1001a"));
    QCOMPARE(sorted.topLevelItem(1)->text(1), QString("Steiger vorwaerts"));
    QCOMPARE(sorted.topLevelItem(2)->text(2), QString("12.50"));

    UebungViewer plain(nullptr, false);
    plain.ListChanged(three);
    QCOMPARE(plain.topLevelItem(0)->text(0), QString("1104n")); // list order
    // A new list replaces the old rows and is not appended, so an empty one clears the tree.
    plain.ListChanged({});
    QCOMPARE(plain.topLevelItemCount(), 0);
}

void TestUebungViewer::pressAnnouncesCode_data()
{
    QTest::addColumn<int>("column");
    QTest::newRow("code") << 0;
    QTest::newRow("text") << 1;
    QTest::newRow("value") << 2;
}

void TestUebungViewer::pressAnnouncesCode()
{
    QFETCH(int, column);
    UebungViewer tree(nullptr, false);
    tree.resize(400, 200);
    tree.ListChanged(three);
    tree.show();
    // The cell rectangles are only reliable once the window is laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QSignalSpy selected(&tree, &UebungViewer::uebungSelected);
    QTreeWidgetItem *row = tree.topLevelItem(1);
    const QRect cell = tree.visualRect(tree.model()->index(1, column));
    QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    // Counted before the button is released: the press alone sends the signal, exactly once.
    QCOMPARE(selected.size(), 1);
    // Whichever column is pressed, the signal carries the code from column 0.
    QCOMPARE(selected.at(0).at(0).toString(), row->text(0));
    QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

void TestUebungViewer::dragOnlyWithLeftButton_data()
{
    // The button flags travel as int through the data table and are turned back into
    // Qt::MouseButtons when the move is sent.
    QTest::addColumn<int>("buttons");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QStringList>("drags");
    QTest::newRow("left") << int(Qt::LeftButton) << true << QStringList("1250a");
    QTest::newRow("right") << int(Qt::RightButton) << true << QStringList();
    QTest::newRow("left and right") << int(Qt::LeftButton | Qt::RightButton) << true << QStringList();
    QTest::newRow("left on an empty tree") << int(Qt::LeftButton) << false << QStringList();
}

void TestUebungViewer::dragOnlyWithLeftButton()
{
    QFETCH(int, buttons);
    QFETCH(bool, filled);
    QFETCH(QStringList, drags);
    UebungViewer tree(nullptr, false);
    tree.resize(400, 200);
    if (filled) {
        tree.ListChanged(three);
        // The drag takes the current item. Row 2 is made current, so "1250a" is expected and not
        // the first row's "1104n".
        tree.setCurrentItem(tree.topLevelItem(2));
    }
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    move(tree, Qt::MouseButtons(buttons));
    // Exactly the left button has to be held: left and right together start no drag, and neither
    // does an empty tree, which has no item to carry.
    QCOMPARE(dragTexts(tree), drags);
    if (filled)
        QCOMPARE(tree.topLevelItemCount(), 3); // the tree keeps its rows
}

void TestUebungViewer::dragPicture()
{
    UebungViewer tree(nullptr, false);
    tree.resize(400, 200);
    tree.ListChanged(three);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    QTreeWidgetItem *row = tree.topLevelItem(1);
    // The caller owns the returned data here, as no QDrag takes it over; the smart pointer deletes
    // it.
    std::unique_ptr<QMimeData> mime(UebungViewer::createDragData(row));
    QCOMPARE(mime->text(), QString("1001a"));
    QVERIFY(!mime->hasImage());
    const QPixmap picture = tree.createDragPicture(row);
    // The picture is as wide as the code and text columns together and one row high. The points
    // column is left out.
    QCOMPARE(picture.size(),
             QSize(tree.columnWidth(0) + tree.columnWidth(1), tree.visualItemRect(row).height()));
    const QImage image = picture.toImage();
    // The top right corner lies outside the label and so shows the plain background that the next
    // check compares with.
    QCOMPARE(image.pixelColor(image.width() - 1, 0), QColor("lightgray"));
    // The label "code | text" is drawn from the left.
    bool drawn = false;
    // Scans the left half at mid height and stops at the first pixel that is not background. This
    // proves that text was drawn without depending on the exact font.
    for (int x = 0; x < image.width() / 2 && !drawn; ++x)
        drawn = image.pixelColor(x, image.height() / 2) != QColor("lightgray");
    QVERIFY(drawn);
}

void TestUebungViewer::fontChangeFitsColumns()
{
    UebungViewer tree(nullptr, false);
    tree.ListChanged(three);
    // Measured after the list is filled, so it is the width fitted to the contents in the normal
    // font.
    const int before = tree.columnWidth(0);
    QFont large = tree.font();
    large.setPointSize(large.pointSize() * 3);
    // Setting the font alone has to refit the columns; the list is not sent again.
    tree.setFont(large);
    QVERIFY(tree.columnWidth(0) > before);
}

TAVIX_TEST_MAIN(TestUebungViewer)
#include "tst_uebungviewer.moc"
