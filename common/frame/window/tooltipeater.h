#pragma once

#include <QObject>

// Installed on the application object: swallows every tooltip event while
// tooltips are switched off, so no tooltip shows anywhere in the program.
// The switch is stored in the program's settings ("TOOLTIP"). Each program
// window owns one; it leaves the application object with its window.
class TooltipEater : public QObject
{
    Q_OBJECT

public:
    explicit TooltipEater(QObject *parent = nullptr) : QObject(parent) {}
    bool tooltipsOn = false;

public slots:
    void setTooltip(bool on);

protected:
    bool eventFilter(QObject *object, QEvent *event) override;
};
