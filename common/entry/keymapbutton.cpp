/*
 * Keeps the button square by taking both sides of each size hint from a height.
 */
#include "keymapbutton.h"

KeymapButton::KeymapButton(QWidget *parent) : QPushButton(parent) {}

KeymapButton::KeymapButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

QSize KeymapButton::sizeHint() const
{
    const int hinted = QPushButton::sizeHint().height();
    // With a hinted height of 25, a height of 30 is kept, 31 gives 25.
    const int side = qAbs(height() - hinted) <= 5 ? height() : hinted;
    return QSize(side, side);
}

QSize KeymapButton::minimumSizeHint() const
{
    const int side = QPushButton::minimumSizeHint().height();
    return QSize(side, side);
}
