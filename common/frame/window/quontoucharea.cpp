/*
 * Sends gesture and wheel events through one filter before the normal scroll handling. event() and
 * viewportEvent() both ask handleGesture() first, and only what it declines reaches QScrollArea.
 * Control with the wheel changes the area's font there and then calls fitToScreen(), the step
 * setWidget() also ends with, so the parent is resized after new content as well as after a zoom.
 */
#include "quontoucharea.h"

#include "touchfilter.h"

#include <QApplication>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

QuonTouchArea::QuonTouchArea(QWidget *parent)
    : QScrollArea(parent)
    , m_filter(new TouchFilter(this))
{
    if (parent) {
        auto *layout = new QVBoxLayout(parent);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(this);
    }
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TouchPadAcceptSingleTouchEvents);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWidgetResizable(true);
}

void QuonTouchArea::setWidget(QWidget *w)
{
    // With a null widget the content stays as it is, but the gestures are still grabbed and the
    // parent is still fitted.
    if (w) {
        w->show();
        QScrollArea::setWidget(w);
    }
    viewport()->setAttribute(Qt::WA_AcceptTouchEvents);
    viewport()->setAttribute(Qt::WA_TouchPadAcceptSingleTouchEvents);
    const Qt::GestureFlags flags = Qt::ReceivePartialGestures;
    viewport()->grabGesture(Qt::PanGesture, flags);
    viewport()->grabGesture(Qt::PinchGesture, flags);
    viewport()->grabGesture(Qt::SwipeGesture, flags);
    viewport()->grabGesture(Qt::TapAndHoldGesture, flags);
    fitToScreen();
}

void QuonTouchArea::fitToScreen()
{
    updateGeometry();
    adjustSize();
    QWidget *parent = parentWidget();
    if (!parent)
        return;
    QSize size = sizeHint();
    // The hint is cut to the free screen area side by side: 1200x700 on a screen with 1024x768
    // available becomes 1024x700, and the rest is reached by scrolling.
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect available = screen->availableGeometry();
        size = size.boundedTo(available.size());
    }
    parent->resize(size);
}

QSize QuonTouchArea::sizeHint() const
{
    if (!widget())
        return QScrollArea::sizeHint();
    return widget()->sizeHint() + QSize(30, 30);
}

void QuonTouchArea::keyPressEvent(QKeyEvent *e)
{
    const QScrollBar *v = verticalScrollBar();
    const QScrollBar *h = horizontalScrollBar();
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        // An ignored key event travels on to the parent widget, so arrows still work there when no
        // bar is shown in that direction.
        if (!v || !v->isVisibleTo(this)) {
            e->ignore();
            return;
        }
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
        if (!h || !h->isVisibleTo(this)) {
            e->ignore();
            return;
        }
        break;
    default:
        break;
    }
    QScrollArea::keyPressEvent(e);
}

bool QuonTouchArea::event(QEvent *e)
{
    if (handleGesture(e))
        return true;
    return QScrollArea::event(e);
}

bool QuonTouchArea::viewportEvent(QEvent *e)
{
    if (handleGesture(e))
        return true;
    return QScrollArea::viewportEvent(e);
}

bool QuonTouchArea::handleGesture(QEvent *e)
{
    if (e->type() == QEvent::Wheel) {
        auto *wheel = static_cast<QWheelEvent *>(e);
        // Without Control the event is declined, so the wheel scrolls as usual.
        if (!(wheel->modifiers() & Qt::ControlModifier))
            return false;
        const QPoint angle = wheel->angleDelta();
        const int delta = angle.y() != 0 ? angle.y() : angle.x();
        const int current = font().pointSize();
        // One wheel notch of 120 changes the font by one point; integer division turns a smaller
        // delta into 0, which leaves the size alone. The ceiling is twice the application font, so
        // 10 points allow 20.
        int size = current + delta / 120;
        const int maximum = 2 * QApplication::font().pointSize();
        if (size > maximum)
            size = maximum;
        if (size != current && size > 0) {
            QFont f = font();
            f.setPointSize(size);
            setFont(f);
            fitToScreen();
        }
        wheel->accept();
        return true;
    }
    if (e->type() == QEvent::Gesture) {
        e->accept();
        return true;
    }
    return false;
}
