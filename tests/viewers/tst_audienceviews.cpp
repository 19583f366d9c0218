/*
 * Drives three display widgets and checks what they work out: the size hint and font a label takes
 * from its parent, the number of ticks after which a text view reports the end of its text, and
 * what a ranking view hands to its title and body. Expected sizes depend on font metrics, so the
 * application font is set once before the tests. Where ticks are counted, the view stays hidden
 * and the test calls timeout() itself; several other tests show the parent and wait until it is
 * exposed, so that layout has taken place.
 */
#include "quontextview.h"
#include "rangliste.h"
#include "resizelabel.h"
#include "testenv.h"

#include <QApplication>
#include <QFontDatabase>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QtTest>

// The self-fitting label, the paging text view and the ranking view, offscreen
// with a pinned application font.
class TestAudienceViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void labelSizeHints();
    void labelPictures();
    void fitFontRange_data();
    void fitFontRange();
    void fitText_data();
    void fitText();
    void speedZeroNeverPages();
    void pagingTimes();
    void handInputIgnored();
    void ranglisteContent();
    void demoPage();

private:
    // The ticks of one pass of a text that fits the view: top wait, the tick
    // that finds the end, the end wait and the tick that reports.
    static int ticksOfOnePass(QuonTextView *view);
};

void TestAudienceViews::initTestCase()
{
    // Text heights, and with them the fitted sizes and line counts below, follow from this font.
    // The 10 points are also the value that labelSizeHints() and the empty row of fitText_data()
    // expect back, so change them together.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
}

void TestAudienceViews::labelSizeHints()
{
    QWidget parent;
    parent.resize(400, 300);
    auto *layout = new QVBoxLayout(&parent);
    layout->setSpacing(6);
    auto *plain = new QLabel(QStringLiteral("Start 101"), &parent);
    auto *unset = new ResizeLabel(&parent);
    unset->setText(QStringLiteral("Start 101"));
    // A width of -1 leaves the label unfitted although a height of 25 is given: its hint and font
    // must equal those of the plain QLabel beside it.
    unset->setRelativeSize(QSize(-1, 25));
    auto *quarter = new ResizeLabel(&parent);
    quarter->setRelativeSize(QSize(0, 25));
    quarter->setText(QStringLiteral("Start 101"));
    layout->addWidget(plain);
    layout->addWidget(unset);
    layout->addWidget(quarter);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QCOMPARE(unset->sizeHint(), plain->sizeHint());
    QCOMPARE(unset->font().pointSize(), 10);
    const QRect r = parent.contentsRect();
    // The percentage is taken after the layout spacing of 6 is subtracted. A parent of 400 x 300
    // gives a width of 400 - 6 = 394 and a height of (300 - 6) * 25 / 100 = 73, rounded down by
    // the integer division.
    QCOMPARE(quarter->sizeHint(), QSize(r.width() - 6, (r.height() - 6) * 25 / 100));
    // The fitted font fills the height: larger than the default, and a text
    // laid out in it stays within the box.
    QVERIFY(quarter->font().pointSize() > 10);
    QTextDocument doc;
    doc.setDefaultFont(quarter->font());
    doc.setHtml(quarter->text());
    QVERIFY(doc.size().height() <= quarter->sizeHint().height() * 1.05);
}

void TestAudienceViews::labelPictures()
{
    QTemporaryDir dir;
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    QVERIFY(image.save(file));

    QWidget parent;
    parent.resize(100, 100);
    auto *label = new ResizeLabel(&parent);
    // With 0 for both sizes the picture takes the room the parent offers and keeps its
    // proportions: 200 x 100 in a parent of 100 x 100 becomes 100 x 50.
    label->setRelativeSize(QSize(0, 0));
    label->setImage(file);
    QCOMPARE(label->sizeHint(), QSize(100, 50));
    QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());

    auto *missing = new ResizeLabel(&parent);
    // The relative size would reserve room for a text label; with a file that cannot be loaded the
    // hint must still be 0 x 0, so that no gap remains.
    missing->setRelativeSize(QSize(30, 25));
    missing->setImage(dir.filePath(QStringLiteral("none.png")));
    QCOMPARE(missing->sizeHint(), QSize(0, 0));
    QVERIFY(missing->sourceImage().isNull());
}

void TestAudienceViews::fitFontRange_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QSize>("parentSize");
    QTest::addColumn<bool>("wrap");
    // The start sizes 2 and 499 are the ends of the range that fitFontRange() accepts, each paired
    // with a box that pulls the search to the other end.
    QTest::newRow("2 in a large box") << 2 << QSize(1600, 1200) << false;
    QTest::newRow("499 in a small box") << 499 << QSize(60, 40) << false;
    QTest::newRow("12 wrapped") << 12 << QSize(500, 300) << true;
    QTest::newRow("300 wrapped, tiny") << 300 << QSize(20, 10) << true;
}

void TestAudienceViews::fitFontRange()
{
    QFETCH(int, start);
    QFETCH(QSize, parentSize);
    QFETCH(bool, wrap);
    QWidget parent;
    parent.resize(parentSize);
    auto *label = new ResizeLabel(&parent);
    QFont f = label->font();
    f.setPointSize(start);
    label->setFont(f);
    label->setWordWrap(wrap);
    label->setText(QStringLiteral("Kunstradsport Schülerinnen U15"));
    label->setRelativeSize(QSize(50, 50));
    label->fitFont();
    QVERIFY2(label->font().pointSize() >= 2 && label->font().pointSize() <= 499,
             qPrintable(QString::number(label->font().pointSize())));
}

void TestAudienceViews::fitText_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pointSize");
    QTest::newRow("needs less than 3 points") << QSize(20, 20)
                                              << QString(QStringLiteral("Starter auf dieser Fläche ").repeated(20))
                                              << 2;
    // A box this large would allow more than the expected 450 points, so the row pins the upper
    // end of the search, as the row before it pins the lower end with 2.
    QTest::newRow("could take more than 500") << QSize(4000, 4000) << QStringLiteral("x") << 450;
    // QString() is null, which fitText() takes as the sign to set no text at all. The document
    // then stays empty and its font must keep the 10 points of the application font.
    QTest::newRow("empty document") << QSize(300, 200) << QString() << 10;
}

void TestAudienceViews::fitText()
{
    QFETCH(QSize, size);
    QFETCH(QString, text);
    QFETCH(int, pointSize);
    QWidget parent;
    parent.resize(size);
    auto *view = new QuonTextView(&parent, 0);
    view->resize(size);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    view->setMode(3);
    if (!text.isNull())
        view->newText(text);
    view->fitText();
    QCOMPARE(view->document()->defaultFont().pointSize(), pointSize);
    if (text.isNull())
        QVERIFY(view->document()->isEmpty());
}

void TestAudienceViews::speedZeroNeverPages()
{
    QWidget parent;
    parent.resize(300, 200);
    auto *view = new QuonTextView(&parent, 0);
    view->resize(300, 200);
    QSignalSpy ends(view, &QuonTextView::endPage);
    view->setMode(1);
    view->newText(QStringLiteral("<html>Zeile<br>Zeile<br>Zeile</html>"));
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // At speed 0 even an explicit request to update the timer must leave the view standing,
    // although it is visible and in mode 1.
    view->updateTimer();
    QVERIFY(!view->isPaging());
    const int top = view->topWait();
    view->newText(QString()); // restarting changes nothing
    QCOMPARE(view->topWait(), top);
    // Runs the event loop for 300 ms, so that a timer started by mistake would have the chance to
    // fire.
    QTest::qWait(300);
    QCOMPARE(ends.size(), 0);
    // Negative speeds count as 0.
    QuonTextView negative(&parent, -2.5);
    QCOMPARE(negative.speed(), 0.0);
}

int TestAudienceViews::ticksOfOnePass(QuonTextView *view)
{
    QTextDocument *doc = view->document();
    const int line = QFontMetrics(doc->defaultFont()).height();
    const int topTicks = (int(doc->size().height()) / line) * 30;
    QScrollBar *bar = view->verticalScrollBar();
    const int k = qMax(2, qMin(int(doc->size().height()), bar->pageStep()) / (2 * bar->singleStep()));
    return topTicks + 1 + k * 30 + 2;
}

void TestAudienceViews::pagingTimes()
{
    // The view stays hidden, so its own timer does not run and the test
    // drives the ticks.
    QWidget parent;
    auto *view = new QuonTextView(&parent, 3.0);
    view->resize(600, 400);
    view->setMode(1);
    view->newText(QStringLiteral("<html>erste Zeile<br>zweite Zeile<br>dritte Zeile</html>"));
    // ticksOfOnePass() counts no ticks for scrolling, so the text has to fit the view.
    QVERIFY(view->verticalScrollBar()->maximum() == 0);
    QSignalSpy ends(view, &QuonTextView::endPage);
    const int ticks = ticksOfOnePass(view);
    QVERIFY(ticks > 3 * 30); // at least three whole lines of 3 s each
    // The report must come with the last tick and not one earlier. The second pass shows that the
    // view starts over by itself and takes the same number of ticks.
    for (int pass = 1; pass <= 2; ++pass) {
        for (int i = 1; i < ticks; ++i)
            view->timeout();
        QCOMPARE(ends.size(), pass - 1);
        view->timeout();
        QCOMPARE(ends.size(), pass);
    }
    // Showing the view starts its timer in mode 1.
    parent.show();
    QVERIFY(view->isPaging());
}

void TestAudienceViews::handInputIgnored()
{
    QWidget parent;
    parent.resize(300, 150);
    // Speed 0 keeps the view from scrolling by itself, so a changed scroll bar can come only from
    // the input sent below.
    auto *view = new QuonTextView(&parent, 0);
    view->resize(300, 150);
    QString text;
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("Zeile %1<br>").arg(i);
    view->newText(text);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    QScrollBar *bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    // A position away from the top lets a movement in either direction show.
    bar->setValue(10);
    QWidget *port = view->viewport();
    QTest::mouseClick(port, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(port, QPoint(200, 120));
    QTest::mouseRelease(port, Qt::LeftButton, Qt::NoModifier, QPoint(200, 120));
    QTest::keyClick(view, Qt::Key_PageDown);
    QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
    // The angle delta of -240 is two wheel notches downwards. The event goes to the viewport,
    // which is where a scroll area receives wheel input.
    QWheelEvent wheel(QPointF(20, 20), QPointF(port->mapToGlobal(QPoint(20, 20))), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(port, &wheel);
    QCOMPARE(bar->value(), 10);
    QVERIFY(!view->textCursor().hasSelection());
}

void TestAudienceViews::ranglisteContent()
{
    QWidget parent;
    parent.resize(600, 400);
    auto *ranking = new Rangliste(&parent);
    ranking->resize(600, 400);
    QSignalSpy ends(ranking, &Rangliste::endPage);
    // A null content ends the page at once, while the empty but non-null text further down has to
    // run through its waiting first. Replacing one by the other changes when endPage arrives.
    ranking->setContent(QStringLiteral("Einer U15"), QString());
    QCOMPARE(ends.size(), 1);
    QCOMPARE(ranking->titleLabel()->text(), QStringLiteral("Einer U15"));

    ranking->setContent(QStringLiteral("Leer"), QStringLiteral(""));
    QCOMPARE(ends.size(), 1);
    QuonTextView *body = ranking->body();
    QCOMPARE(body->speed(), 3.0);
    // The parent is never shown, so the ticks are given by hand. The bound of 5000 lets the test
    // fail instead of looping for ever when no end is reported.
    for (int i = 0; i < 5000 && ends.size() == 1; ++i)
        body->timeout();
    QCOMPARE(ends.size(), 2);
    // Restart from the top: the whole waiting begins again.
    ranking->moveToTop();
    QCOMPARE(body->topWait(), -2);
    QVERIFY(!body->atEnd());
}

void TestAudienceViews::demoPage()
{
    QWidget parent;
    auto *ranking = new Rangliste(&parent);
    const QString html = Rangliste::demoPage();
    // The rows are numbered from 101 to 124, and the checks below pick one of each look: 104
    // struck out, 105 grey, 106 bold and 124 plain.
    QCOMPARE(html.count(QStringLiteral("<tr>")), 24);
    QVERIFY(html.startsWith(QStringLiteral("<html><table border=\"0\" width=\"100%\">")));
    QVERIFY(html.endsWith(QStringLiteral("</table></html>")));
    QVERIFY(html.contains(QStringLiteral("<tr><td><s>104</s></td><td><s>Starter #4 auf dieser Fl&auml;che.</s></td>"
                                         "<td align=\"right\"><s>123.12</s></td></tr>")));
    QVERIFY(html.contains(QStringLiteral("<tr><td><b>106</b></td><td><b>Starter #6 auf dieser Fl&auml;che.</b></td>")));
    QVERIFY(html.contains(QStringLiteral("<td><font color=\"#2f2f2f\">105</font></td>")));
    QVERIFY(html.contains(QStringLiteral("<tr><td>124</td><td>Starter #24 auf dieser Fl&auml;che.</td>")));
    // No content was set on this view, so the demo page must already be in it after construction.
    // The entity for the umlaut has become the letter, because the body parses the page as HTML.
    QVERIFY(ranking->body()->toPlainText().contains(QStringLiteral("Starter #24 auf dieser Fläche.")));
    QCOMPARE(ranking->titleLabel()->text(), QStringLiteral("<html>Fl&auml;che 1</html>"));
    // In Qt 5 the weight 75 is QFont::Bold.
    QCOMPARE(ranking->titleLabel()->font().weight(), 75);
}

TAVIX_TEST_MAIN(TestAudienceViews)
#include "tst_audienceviews.moc"
