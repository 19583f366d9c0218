#include "verticalscrollarea.h"

#include <QEvent>
#include <QScrollBar>

VerticalScrollArea::VerticalScrollArea(QWidget *parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The column itself never takes the focus: a click on a label or an
    // empty spot of it leaves the keys (the arrow keys among them) with the
    // widget around it, and its own controls take the focus as anywhere.
    setFocusPolicy(Qt::NoFocus);
}

QSize VerticalScrollArea::sizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::sizeHint();
    // The scroll bar's width is kept free, so that the content keeps its
    // width when the bar shows.
    const int bar = verticalScrollBar()->sizeHint().width();
    const QSize hint = content->sizeHint().expandedTo(content->minimumSizeHint());
    return QSize(hint.width() + bar + 2 * frameWidth(), hint.height() + 2 * frameWidth());
}

QSize VerticalScrollArea::minimumSizeHint() const
{
    const QWidget *content = widget();
    if (!content)
        return QScrollArea::minimumSizeHint();
    const int bar = verticalScrollBar()->sizeHint().width();
    const int low = verticalScrollBar()->minimumSizeHint().height();
    return QSize(content->minimumSizeHint().width() + bar + 2 * frameWidth(), low + 2 * frameWidth());
}

bool VerticalScrollArea::eventFilter(QObject *watched, QEvent *event)
{
    // The content's layout changed (a control shown or hidden): the column
    // asks for its new size. QScrollArea watches its widget already.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}
