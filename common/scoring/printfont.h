#pragma once

#include <QFont>
#include <QPainter>

// Font changes of the printed forms: each works on a copy of the painter's
// current font, so the family and the other attributes stay.
inline void setPointSize(QPainter *painter, int size)
{
    QFont font = painter->font();
    font.setPointSize(size);
    painter->setFont(font);
}

// Bold is Qt's weight 75, normal 50.
inline void setBold(QPainter *painter, bool bold)
{
    QFont font = painter->font();
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    painter->setFont(font);
}
