#pragma once

#include <QDoubleValidator>

// Validator of the print preview's zoom field: a number in percent, with or
// without a trailing "%". Text that could never become a zoom of at most four
// digits before the decimal point cannot be typed.
class ZoomFactorValidator : public QDoubleValidator
{
public:
    ZoomFactorValidator(double bottom, double top, int decimals, QObject *parent)
        : QDoubleValidator(bottom, top, decimals, parent)
    {
    }

    State validate(QString &input, int &pos) const override;
};
