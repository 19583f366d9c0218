#pragma once

#include <QImage>
#include <QString>

// One language folder of the working folder: its display name, its code (the
// folder name), the code whose translation stands in for untranslated texts
// (set only in the selected language), its flag, whether it holds a rule book
// and whether its program texts are fully translated. A value type; an empty
// entry (empty texts, null flag, both flags false) means "no language".
struct LanguageInfo
{
    QString name;
    QString code;
    QString fallback;
    QImage flag;
    bool hasRuleBook = false;
    bool translated = false;

    bool isEmpty() const { return code.isEmpty(); }
};
