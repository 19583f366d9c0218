#pragma once

#include "languageinfo.h"

#include <QList>
#include <QString>
#include <QTranslator>

// The languages of the programs: the language folders found once in the
// working folder, the selected language with its two installed translators
// (Qt's own texts and the program's texts), the stored choice, and the
// language of a nation. Windows learn of a new language only through Qt's
// language-change event. Look-ups that find nothing give an empty entry,
// never a null. GUI thread only.
class LanguageRegistry
{
public:
    // The registry of the process; the first call scans the working folder.
    static LanguageRegistry &instance();

    // A registry over the language folders below folder (scanned now).
    explicit LanguageRegistry(const QString &folder = QStringLiteral("."));
    ~LanguageRegistry();
    LanguageRegistry(const LanguageRegistry &) = delete;
    LanguageRegistry &operator=(const LanguageRegistry &) = delete;

    // The first entry whose code equals code in upper case; empty entry for
    // an empty or unknown code.
    const LanguageInfo &findLanguage(const QString &code) const;
    // The language of a three-letter nation code (any case).
    const LanguageInfo &languageForNation(const QString &nation) const;
    // The languages in scan order; only those with a rule book when asked.
    QList<LanguageInfo> languageList(bool onlyWithRuleBook) const;
    // The selected language (empty code while none is selected).
    const LanguageInfo &currentLanguage() const { return current; }

    // Selects a language and installs its translators. A code that names a
    // folder is stored as the choice (per-user "LANGUAGE", the database's
    // "LANGUAGE" and "KXT_LANGUAGE"); an empty or unknown code restores the
    // stored choice and writes nothing. Translators are replaced only when
    // code or fallback changed.
    const LanguageInfo &selectLanguage(const QString &code, const QString &fallback);

    // The language code of a nation, upper case; empty for nations outside
    // the table.
    static QString languageCodeOfNation(const QString &nation);

private:
    void scan();
    QString filePath(const QString &code, const QString &file) const;

    QString folder;
    QList<LanguageInfo> languages;
    LanguageInfo none;
    LanguageInfo current;
    QTranslator qtTranslator;
    QTranslator appTranslator;
};

// The process registry's operations, for short calls.
inline const LanguageInfo &findLanguage(const QString &code)
{
    return LanguageRegistry::instance().findLanguage(code);
}
inline const LanguageInfo &languageForNation(const QString &nation)
{
    return LanguageRegistry::instance().languageForNation(nation);
}
inline QList<LanguageInfo> languageList(bool onlyWithRuleBook)
{
    return LanguageRegistry::instance().languageList(onlyWithRuleBook);
}
inline const LanguageInfo &currentLanguage()
{
    return LanguageRegistry::instance().currentLanguage();
}
inline const LanguageInfo &selectLanguage(const QString &code, const QString &fallback)
{
    return LanguageRegistry::instance().selectLanguage(code, fallback);
}
