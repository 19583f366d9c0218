/*
 * Has the base class judge the number without its percent sign, then turns overlong unfinished
 * input away.
 */
#include "zoomfactorvalidator.h"

#include <QLocale>

QValidator::State ZoomFactorValidator::validate(QString &input, int &pos) const
{
    State state;
    if (input.endsWith(QLatin1Char('%'))) {
        input.chop(1);
        state = QDoubleValidator::validate(input, pos);
        // input is the caller's text, so the sign must go back.
        input.append(QLatin1Char('%'));
    } else {
        state = QDoubleValidator::validate(input, pos);
    }
    if (state != Intermediate)
        return state;
    const int point = input.indexOf(QLocale::system().decimalPoint());
    // "1234.5" has its point at index 4 and passes; "12345.6" does not.
    if ((point < 0 && input.size() > 4) || point > 4)
        return Invalid;
    return Intermediate;
}
