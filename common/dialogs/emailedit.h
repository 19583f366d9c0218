#pragma once

#include <QLineEdit>

class QRegularExpressionValidator;

// A new validator, owned by parent, that accepts a plausible e-mail address
// (a name, "@", a host with a dot and an ending of two to four letters, in
// any letter case). Shared by the e-mail inputs of the editors.
QRegularExpressionValidator *emailValidator(QObject *parent);

// The e-mail line edit of the editors: its text turns red while it is not a
// plausible address and black once it is. No style is set before the first
// change of the text.
class EmailEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit EmailEdit(QWidget *parent = nullptr);

public slots:
    void adjustTextColor();
};
