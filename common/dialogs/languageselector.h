#pragma once

#include "languageinfo.h"

#include <QComboBox>
#include <QList>

// The editable combo box of a person's language: offers the display names of
// the installed language folders after an empty entry, accepts any other text,
// and shows a stored value whether it holds a language's code or its name.
class LanguageSelector : public QComboBox
{
    Q_OBJECT

public:
    LanguageSelector(QWidget *parent, const QString &language);

    // Makes the language (a code, a display name or any text) the current
    // item: a known code or name shows as the display name; an item equal
    // without regard to case is selected, any other text is inserted at its
    // place in the list (compared without regard to case).
    void setCurrentLanguage(const QString &language);

public slots:
    void currentChanged(int index);

private:
    QList<LanguageInfo> languages;
};
