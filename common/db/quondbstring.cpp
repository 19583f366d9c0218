/*
 * Collapses whitespace before sqlSafe sees the text; fromInput() turns an id of -1 into 0.
 */
#include "quondbstring.h"

#include "textroutines.h"

void QuonDBString::setText(const QString &t)
{
    text = sqlSafe(t.simplified());
}

QuonDBString QuonDBString::fromInput(const QString &t, int i)
{
    QuonDBString s;
    s.setText(t);
    s.id = i < 0 ? 0 : i;
    return s;
}
