#pragma once

#include <QRegExpValidator>

class Athlete;

// Line-edit validator of a UCI ID (eleven digits): Acceptable when complete,
// Intermediate while the text begins with digits, Invalid otherwise. It shows
// the text of its parent widget red until the ID is complete.
class UCIValidator : public QRegExpValidator
{
public:
    explicit UCIValidator(QObject *parent);

    State validate(QString &input, int &position) const override;
};

// True when the whole text is eleven decimal digits.
bool isUciId(const QString &text);
// The nation code of a licence number of three capital letters and eight
// digits ("GER12345678" gives "GER"); empty for any other text.
QString nationOfLicence(const QString &licence);
// True when the athlete's licence is a UCI ID; otherwise false, after a
// warning to the user unless quiet is set.
bool checkUciLicence(const Athlete &athlete, bool quiet);
