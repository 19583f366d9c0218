#pragma once

#include <QComboBox>
#include <QRegExpValidator>
#include <QStringList>

// The combo box for the three-letter nation code of a person or club. It
// offers the built-in nation codes, lets only three capital letters be typed
// (lower-case letters become capitals), shows the text red while it is not a
// complete code, completes from the list without regard to case, and can show
// a code that is not listed (in place of the first entry), so an empty or
// unknown stored nation never turns silently into a listed one.
class NationSelector : public QComboBox
{
public:
    // Checks typed text: turns it into capitals and colours the checked line
    // edit (its parent) red while the text is not a complete code.
    class Validator : public QRegExpValidator
    {
    public:
        Validator(const QRegExp &pattern, QObject *parent);
        State validate(QString &input, int &pos) const override;
    };

    NationSelector(QWidget *parent, const char *nation);
    NationSelector(QWidget *parent, const QString &nation);
    NationSelector(bool editable, QWidget *parent, const char *nation);
    NationSelector(bool editable, QWidget *parent, const QString &nation);
    ~NationSelector() override;

    // Shows a code: the listed entry when there is one, else the first entry
    // showing the code. A null code changes nothing. The code is Latin-1.
    void setNation(const char *code);

private:
    void setUp(const QString *nation);
    void showNation(const QString &code);

    QStringList codes;
    Validator *validator = nullptr;
};
