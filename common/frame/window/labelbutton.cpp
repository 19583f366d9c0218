/*
 * A push button with a large, bold label that takes no keyboard focus and emits doubleClicked on a
 * context menu request.
 */
#include "labelbutton.h"

#include <QContextMenuEvent>

LabelButton::LabelButton(QWidget *parent)
    : QPushButton(parent)
{
    // pointSize() is -1 for a font sized in pixels; that one grows by half, 20 to 30.
    QFont f = font();
    if (f.pointSize() > 0)
        f.setPointSize(f.pointSize() + 12);
    else
        f.setPixelSize(int(f.pixelSize() * 1.5));
    f.setWeight(75);
    setFont(f);
    setFocusPolicy(Qt::NoFocus);
}

void LabelButton::mouseDoubleClickEvent(QMouseEvent *e)
{
    QWidget::mouseDoubleClickEvent(e);
}

void LabelButton::contextMenuEvent(QContextMenuEvent *e)
{
    emit doubleClicked();
    e->accept();
}
