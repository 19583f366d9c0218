/*
 * Keeps the state colour apart from the painted background, so blinking can cover it and
 * stopBlink() can bring it back. The timer toggles between the two by comparing what is painted
 * now with the state.
 */
#include "statuslabel.h"

#include <QPalette>
#include <QTimer>

StatusLabel::StatusLabel(QWidget *parent)
    : QLabel(parent)
    , blinkColour(QStringLiteral("yellow"))
    , stateColour(QStringLiteral("yellow"))
    , blinkTimer(new QTimer(this))
{
    connect(blinkTimer, &QTimer::timeout, this, &StatusLabel::slotBlink);
    setAlignment(Qt::AlignLeft);
    // Without this the label would not fill its background with the palette colour.
    setAutoFillBackground(true);
}

void StatusLabel::paintBackground(const QColor &colour)
{
    QPalette pal = palette();
    pal.setBrush(QPalette::All, backgroundRole(), QBrush(colour, Qt::SolidPattern));
    setPalette(pal);
}

void StatusLabel::setState(const QColor &colour)
{
    paintBackground(colour);
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    stateColour = colour;
}

void StatusLabel::setGreen()
{
    setState(QColor(QStringLiteral("#00E900")));
}

void StatusLabel::setYellow()
{
    setState(QColor(QStringLiteral("yellow")));
}

void StatusLabel::setRed()
{
    setState(QColor(QStringLiteral("#Ff4040")));
}

void StatusLabel::startBlink()
{
    // Starting a running QTimer again would restart its interval, so frequent calls could keep
    // postponing the next toggle.
    if (!blinkTimer->isActive())
        blinkTimer->start(500);
}

void StatusLabel::stopBlink()
{
    blinkTimer->stop();
    paintBackground(stateColour);
}

bool StatusLabel::isBlinking() const
{
    return blinkTimer->isActive();
}

QColor StatusLabel::shownColor() const
{
    return palette().brush(backgroundRole()).color();
}

void StatusLabel::slotBlink()
{
    paintBackground(shownColor() == stateColour ? blinkColour : stateColour);
}
