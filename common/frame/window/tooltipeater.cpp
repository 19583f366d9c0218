/*
 * Ends a tooltip event in the filter by returning true while the switch is off; other events take
 * the normal way.
 */
#include "tooltipeater.h"

#include "quonprops.h"

#include <QEvent>

void TooltipEater::setTooltip(bool on)
{
    tooltipsOn = on;
    QuonProps::instance()->setInt(QStringLiteral("TOOLTIP"), on ? 1 : 0);
}

bool TooltipEater::eventFilter(QObject *object, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && !tooltipsOn) {
        event->accept();
        return true;
    }
    return QObject::eventFilter(object, event);
}
