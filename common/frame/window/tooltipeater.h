#pragma once

#include <QObject>

// Installed on the application object: swallows every tooltip event while
// tooltips are switched off, so no tooltip shows anywhere in the program.
// The switch is stored in the program's settings ("TOOLTIP").
class TooltipEater : public QObject
{
    Q_OBJECT

public:
    TooltipEater() = default;
    bool tooltipsOn = false;

public slots:
    void setTooltip(bool on);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
