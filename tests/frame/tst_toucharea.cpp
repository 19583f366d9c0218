/*
 * Drives a QuonTouchArea with synthetic wheel, key and touch events and checks what they do to its
 * scroll bars, its font, its content or its parent. The cases about font size first set the
 * application font to 10 points, because their expected sizes are measured against it. The touch
 * cases go through showFocused before the first touch, as the filter would otherwise leave the
 * events alone. Scroll ranges are awaited before they are relied on, since the layout may settle
 * only in the event loop.
 */
#include "quontoucharea.h"
#include "testenv.h"
#include "touchfilter.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

// Stands in for the window around the area: a key lands in the list only if the child that got it
// first left it unaccepted, as Qt then passes it on to the parent.
class KeyParent : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

bool sendWheel(QWidget *w, int delta, Qt::KeyboardModifiers mods)
{
    // The pixel delta stays empty, so only the angle delta counts; 120 is one notch of an ordinary
    // wheel, and a positive value turns away from the user.
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

void setApplicationFontSize(int points)
{
    // Works on a copy and sets it for the whole application. The change outlasts the calling case,
    // so a case that compares font sizes has to set its own start value.
    QFont font = QApplication::font();
    font.setPointSize(points);
    QApplication::setFont(font);
}

// Shows the area's 200 x 200 parent and gives the area the focus, as the
// touch filter acts only then (or under the mouse).
bool showFocused(QWidget &parent, QuonTouchArea *area)
{
    parent.show();
    parent.resize(200, 200);
    // Focus can only be gained by a window that is exposed and active, hence the order: show,
    // wait, activate, focus, wait again. Callers must check the result, as a false return means
    // that later touches prove nothing.
    if (!QTest::qWaitForWindowExposed(&parent))
        return false;
    QApplication::setActiveWindow(&parent);
    area->setFocus();
    return QTest::qWaitFor([area] { return area->hasFocus(); });
}

} // namespace

class TstTouchArea : public QObject
{
    Q_OBJECT

private slots:
    void controlWheelZoomsFont()
    {
        setApplicationFontSize(10);
        const QFont appFont = QApplication::font();
        QWidget parent;
        auto *area = new QuonTouchArea(&parent);
        auto *content = new QLabel(QStringLiteral("Inhalt\n").repeated(200));
        area->setWidget(content);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));

        QCOMPARE(area->font().pointSize(), 10);
        const int scrollBefore = area->verticalScrollBar()->value();
        QVERIFY(sendWheel(area->viewport(), 120, Qt::ControlModifier));
        QCOMPARE(area->font().pointSize(), 11);
        // The zooming wheel must be used up by the area; if it were also passed on as a normal
        // wheel, the bar would have moved.
        QCOMPARE(area->verticalScrollBar()->value(), scrollBefore);
        for (int i = 0; i < 20; ++i)
            sendWheel(area->viewport(), 120, Qt::ControlModifier);
        // One notch gave 11, and twenty more would give 31 without a limit, so 20 shows that the
        // upper bound holds.
        QCOMPARE(area->font().pointSize(), 20); // twice the application font
        for (int i = 0; i < 30; ++i)
            sendWheel(area->viewport(), -120, Qt::ControlModifier);
        // Thirty notches down from 20 would end at -10, so the lower bound is reached well before
        // the loop ends.
        QCOMPARE(area->font().pointSize(), 1); // never below 1
        QCOMPARE(area->verticalScrollBar()->value(), scrollBefore);

        // Without Control the wheel scrolls as usual.
        area->setFont(appFont);
        // At one point the content may have fitted without scrolling, so the range has to grow
        // back before a wheel step can move anything.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        sendWheel(area->viewport(), -120, Qt::NoModifier);
        QVERIFY(area->verticalScrollBar()->value() > scrollBefore);
    }

    void arrowKeysReachParentWithoutScrollBars()
    {
        KeyParent parent;
        auto *area = new QuonTouchArea(&parent);
        area->setWidget(new QLabel(QStringLiteral("klein")));
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        area->setFocus();
        QTest::keyClick(area, Qt::Key_Down);
        QTest::keyClick(area, Qt::Key_Right);
        QCOMPARE(parent.keys, (QList<int>{Qt::Key_Down, Qt::Key_Right}));
    }

    // One finger moves the scroll bars, two change the content's font; the
    // area's touch filter goes with the area.
    void touchScrollsAndZooms()
    {
        setApplicationFontSize(10);
        QWidget parent;
        auto *area = new QuonTouchArea(&parent);
        area->setWidget(new QLabel(QStringLiteral("Inhalt Inhalt Inhalt Inhalt Inhalt\n").repeated(200)));
        QVERIFY(showFocused(parent, area));
        QScrollBar *v = area->verticalScrollBar();
        // The range must exceed the 60 pixels dragged below, or the bar would stop at its end and
        // the comparison would fail.
        QTRY_VERIFY(v->maximum() > 100);
        QCOMPARE(v->value(), 0);

        QTouchDevice *device = QTest::createTouchDevice(QTouchDevice::TouchPad);
        QWidget *view = area->viewport();
        QTest::touchEvent(view, device).press(0, QPoint(50, 150), view);
        // The finger moves up from 150 to 90, and the content follows it, so the bar goes from 0
        // to 60. Each touch sequence is sent when its temporary object dies at the end of the
        // statement.
        QTest::touchEvent(view, device).move(0, QPoint(50, 90), view);
        QCOMPARE(v->value(), 60);
        QTest::touchEvent(view, device).release(0, QPoint(50, 90), view);

        QTest::touchEvent(view, device).press(0, QPoint(50, 50), view).press(1, QPoint(70, 50), view);
        // Both points are chained in one statement so that they arrive as one event. Their
        // distance grows from 20 (50 to 70) to 40 (40 to 80), a factor of 2 on the 10 point font.
        QTest::touchEvent(view, device).move(0, QPoint(40, 50), view).move(1, QPoint(80, 50), view);
        QCOMPARE(area->font().pointSizeF(), 20.0); // the fingers twice as far apart
        QTest::touchEvent(view, device).release(0, QPoint(40, 50), view).release(1, QPoint(80, 50), view);

        // QPointer turns null when its object is destroyed, so it can be asked about the filter
        // after the area is gone.
        QPointer<TouchFilter> filter = area->touchFilter();
        QVERIFY(filter);
        delete area;
        QVERIFY(filter.isNull());
    }

    // A tap on a button inside the area still presses it.
    void tapReachesContent()
    {
        QWidget parent;
        auto *area = new QuonTouchArea(&parent);
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *button = new QPushButton(QStringLiteral("OK"));
        layout->addWidget(button);
        layout->addWidget(new QLabel(QStringLiteral("Inhalt\n").repeated(100)));
        area->setWidget(content);
        QVERIFY(showFocused(parent, area));
        int clicks = 0;
        connect(button, &QPushButton::clicked, this, [&] { ++clicks; });
        QTouchDevice *device = QTest::createTouchDevice();
        QWidget *view = area->viewport();
        // Mapped only after the window is shown, because the button gets its place in the view
        // from the layout.
        const QPoint at = button->mapTo(view, button->rect().center());
        QTest::touchEvent(view, device).press(0, at, view);
        QTest::touchEvent(view, device).release(0, at, view);
        QTRY_COMPARE(clicks, 1);
    }

    void sizeHintAddsMargin()
    {
        QuonTouchArea area(nullptr);
        auto *label = new QLabel(QStringLiteral("x"));
        area.setWidget(label);
        // The margin adds 30 to the width and 30 to the height of the content's own hint.
        QCOMPARE(area.sizeHint(), label->sizeHint() + QSize(30, 30));
        QVERIFY(area.touchFilter() != nullptr);
        QVERIFY(area.viewport()->testAttribute(Qt::WA_AcceptTouchEvents));
        QCOMPARE(area.frameShape(), QFrame::NoFrame);
    }
};

TAVIX_TEST_MAIN(TstTouchArea)
#include "tst_toucharea.moc"
