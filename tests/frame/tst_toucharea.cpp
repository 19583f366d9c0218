#include "quontoucharea.h"
#include "testenv.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class KeyParent : public QWidget
{
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *e) override { keys << e->key(); }
};

bool sendWheel(QWidget *w, int delta, Qt::KeyboardModifiers mods)
{
    QWheelEvent e(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
    return e.isAccepted();
}

} // namespace

class TstTouchArea : public QObject
{
    Q_OBJECT

private slots:
    void controlWheelZoomsFont()
    {
        QFont appFont = QApplication::font();
        appFont.setPointSize(10);
        QApplication::setFont(appFont);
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
        QCOMPARE(area->verticalScrollBar()->value(), scrollBefore);
        for (int i = 0; i < 20; ++i)
            sendWheel(area->viewport(), 120, Qt::ControlModifier);
        QCOMPARE(area->font().pointSize(), 20); // twice the application font
        for (int i = 0; i < 30; ++i)
            sendWheel(area->viewport(), -120, Qt::ControlModifier);
        QCOMPARE(area->font().pointSize(), 1); // never below 1
        QCOMPARE(area->verticalScrollBar()->value(), scrollBefore);

        // Without Control the wheel scrolls as usual.
        area->setFont(appFont);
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

    void sizeHintAddsMargin()
    {
        QuonTouchArea area(nullptr);
        auto *label = new QLabel(QStringLiteral("x"));
        area.setWidget(label);
        QCOMPARE(area.sizeHint(), label->sizeHint() + QSize(30, 30));
        QVERIFY(area.touchFilter() != nullptr);
        QVERIFY(area.viewport()->testAttribute(Qt::WA_AcceptTouchEvents));
        QCOMPARE(area.frameShape(), QFrame::NoFrame);
    }
};

TAVIX_TEST_MAIN(TstTouchArea)
#include "tst_toucharea.moc"
