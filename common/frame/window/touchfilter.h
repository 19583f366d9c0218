#pragma once

#include <QObject>
#include <QPointF>

class QuonTouchArea;

// Touch handling of a QuonTouchArea: one finger scrolls, two fingers zoom the
// area's font. A child of its area, installed on the application while it
// lives; it acts only while the area has the focus or lies under the mouse,
// and sees the events of the area's child widgets.
class TouchFilter : public QObject
{
    Q_OBJECT

public:
    explicit TouchFilter(QuonTouchArea *area);

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QuonTouchArea *m_area;
    bool m_onScrollBar = false;
    qreal m_startPointSize = 0;
    qreal m_zoom = 1;
};
