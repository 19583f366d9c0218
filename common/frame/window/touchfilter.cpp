#include "touchfilter.h"

#include "quontoucharea.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTouchEvent>
#include <QtMath>

TouchFilter::TouchFilter(QuonTouchArea *area)
    : QObject(area)
    , m_area(area)
{
    // It looks at the events of the area's children too (the scroll bars,
    // the content): it watches the application and picks the area's out.
    qApp->installEventFilter(this);
}

bool TouchFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_area || !(m_area->hasFocus() || m_area->underMouse()))
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || !(widget == m_area || m_area->isAncestorOf(widget)))
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        m_onScrollBar = qobject_cast<QScrollBar *>(widget) != nullptr;
        return false;
    }
    case QEvent::TouchBegin: {
        m_startPointSize = m_area->font().pointSizeF();
        m_zoom = 1;
        // Fingers on a touch pad also move the pointer, whose mouse events the
        // content gets anyway: the area takes such a touch. A touch screen's
        // touch stays with Qt, which turns taps and drags into mouse input.
        auto *touch = static_cast<QTouchEvent *>(event);
        if (touch->device() && touch->device()->type() == QTouchDevice::TouchPad) {
            event->accept();
            return true;
        }
        return false;
    }
    case QEvent::TouchUpdate: {
        auto *touch = static_cast<QTouchEvent *>(event);
        const QList<QTouchEvent::TouchPoint> points = touch->touchPoints();
        if (points.size() == 1) {
            if (m_onScrollBar)
                return false;
            const QPointF delta = points.first().pos() - points.first().lastPos();
            QScrollBar *h = m_area->horizontalScrollBar();
            QScrollBar *v = m_area->verticalScrollBar();
            h->setValue(qBound(h->minimum(), h->value() - int(delta.x()), h->maximum()));
            v->setValue(qBound(v->minimum(), v->value() - int(delta.y()), v->maximum()));
            return true;
        }
        if (points.size() == 2) {
            const QLineF now(points.at(0).pos(), points.at(1).pos());
            const QLineF before(points.at(0).lastPos(), points.at(1).lastPos());
            if (before.length() > 0)
                m_zoom *= now.length() / before.length();
            const qreal maximum = 2 * QApplication::font().pointSizeF();
            const qreal size = qBound<qreal>(2, m_startPointSize * m_zoom, maximum);
            QFont f = m_area->font();
            f.setPointSizeF(size);
            m_area->setFont(f);
            m_area->fitToScreen();
            return true;
        }
        return false;
    }
    default:
        return false;
    }
}
