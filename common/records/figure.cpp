/*
 * Lets text become a code only when isFigure accepts it, so disci and number work on a checked or
 * empty code.
 */
#include "figure.h"

#include "conversions.h"
#include "textroutines.h"

#include <QRegExp>

Figure::Figure(const QString &text)
{
    if (isFigure(text))
        m_text = text;
}

Figure &Figure::operator=(const QString &text)
{
    m_text = isFigure(text) ? text : QString();
    return *this;
}

bool Figure::isFigure(const QString &text)
{
    static const QRegExp pattern(QStringLiteral("[124567][0-9]{3}[a-z][a]{,1}"), Qt::CaseSensitive,
                                 QRegExp::RegExp);
    // The whole text must fit: 1104n and 1104na pass, 3104n and 1104N do not.
    return pattern.exactMatch(text);
}

int Figure::disci() const
{
    return disziOfFigureCode(m_text);
}

int Figure::number() const
{
    return m_text.isEmpty() ? 0 : textToInt(m_text);
}
