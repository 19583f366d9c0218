/*
 * Scans the language folders once, at construction, and afterwards answers look-ups from that list
 * and switches the application's translators. Look-ups return references to list entries or to one
 * shared empty entry; the list does not change after the scan, so they hold as long as the
 * registry does. A nation is first turned into a code by the table and then looked up like any
 * code. Selecting works on a copy of the found entry, adds the fallback, stores or restores the
 * choice and exchanges the translators.
 */
#include "languageregistry.h"

#include "quonprops.h"
#include "textroutines.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

const char *const languageKey = "LANGUAGE";
const char *const fallbackKey = "KXT_LANGUAGE";

struct NationLanguage
{
    const char *nation;
    const char *code;
};

// Nations may share a code, and the code must still name a scanned folder: JPN gives GB, which
// finds the empty entry when there is no GB folder.
const NationLanguage nationLanguages[] = {
    {"GER", "DE"}, {"SUI", "DE"}, {"AUT", "DE"}, {"ITA", "DE"}, {"LIE", "DE"}, {"LUX", "DE"},
    {"FRA", "FR"}, {"HUN", "HU"}, {"SVK", "HU"}, {"UKR", "HU"}, {"CZE", "CZ"}, {"CAN", "GB"},
    {"GBR", "GB"}, {"JPN", "GB"}, {"MAC", "GB"}, {"MAS", "GB"}, {"HKG", "HKG"}, {"ESP", "ES"},
    {"PER", "ES"},
};

// The display name: the first line of the file, at most 15 bytes, UTF-8 or
// Latin-1, blanks simplified; the folder name when the file cannot be read
// or names nothing.
QString readDisplayName(const QString &path, const QString &folderName)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return folderName;
    // simplified() also drops the line end, which readLine keeps.
    const QString name = decodeText(file.readLine(16)).simplified();
    return name.isEmpty() ? folderName : name;
}

} // namespace

LanguageRegistry &LanguageRegistry::instance()
{
    // The default folder is relative and is used again whenever translators are loaded, so the
    // working folder must be right before the first call and stay the same afterwards.
    static LanguageRegistry registry;
    return registry;
}

LanguageRegistry::LanguageRegistry(const QString &folder)
    : folder(folder)
{
    scan();
}

LanguageRegistry::~LanguageRegistry() = default; // the translators leave the application themselves

QString LanguageRegistry::filePath(const QString &code, const QString &file) const
{
    return folder + QLatin1Char('/') + code + QLatin1Char('/') + file;
}

void LanguageRegistry::scan()
{
    // Sorted by name, which fixes the order that languageList gives.
    const QStringList folders = QDir(folder).entryList(QDir::Dirs, QDir::Name);
    for (const QString &name : folders) {
        LanguageInfo info;
        info.code = name;
        info.hasRuleBook = QFileInfo::exists(filePath(name, QStringLiteral("Reglement.ldb")));
        const bool hasNameFile = QFileInfo::exists(filePath(name, QStringLiteral("lang.txt")));
        info.name = hasNameFile ? readDisplayName(filePath(name, QStringLiteral("lang.txt")), name) : name;
        const bool flagLoaded = info.flag.load(filePath(name, QStringLiteral("flag.png")));
        // DE needs no translation file, because the source texts are German.
        info.translated =
            name == QLatin1String("DE") || QFileInfo::exists(filePath(name, QStringLiteral("Lumo.qm")));
        // A folder counts as a language by its rule book, its name file or a readable flag; a
        // translation file alone is not enough.
        if (info.hasRuleBook || hasNameFile || flagLoaded)
            languages << info;
    }
}

const LanguageInfo &LanguageRegistry::findLanguage(const QString &code) const
{
    if (code.isEmpty())
        return none;
    // Only the wanted code is put in upper case, so a folder must itself have an upper-case name
    // to be found: "fr" finds "FR".
    const QString wanted = code.toUpper();
    for (const LanguageInfo &info : languages) {
        if (info.code == wanted)
            return info;
    }
    return none;
}

QString LanguageRegistry::languageCodeOfNation(const QString &nation)
{
    for (const NationLanguage &entry : nationLanguages) {
        if (nation.compare(QLatin1String(entry.nation), Qt::CaseInsensitive) == 0)
            return QLatin1String(entry.code);
    }
    return QString();
}

const LanguageInfo &LanguageRegistry::languageForNation(const QString &nation) const
{
    return findLanguage(languageCodeOfNation(nation));
}

QList<LanguageInfo> LanguageRegistry::languageList(bool onlyWithRuleBook) const
{
    QList<LanguageInfo> list;
    for (const LanguageInfo &info : languages) {
        if (!onlyWithRuleBook || info.hasRuleBook)
            list << info;
    }
    return list;
}

const LanguageInfo &LanguageRegistry::selectLanguage(const QString &code, const QString &fallback)
{
    QuonProps *props = QuonProps::instance();
    const LanguageInfo &found = findLanguage(code);
    // A copy, because the fallback belongs to the selection and must not enter the list.
    LanguageInfo chosen = found;
    chosen.fallback = fallback;

    if (!found.code.isEmpty()) {
        QSettings().setValue(QLatin1String(languageKey), code);
        props->setString(QLatin1String(languageKey), code);
        props->setString(QLatin1String(fallbackKey), fallback);
    } else {
        bool stored = false;
        // The database's choice goes before the per-user one, which is asked only when the
        // database has none.
        QString storedCode = props->get(QLatin1String(languageKey), QString(), &stored);
        if (!stored) {
            QSettings settings;
            stored = settings.contains(QLatin1String(languageKey));
            storedCode = settings.value(QLatin1String(languageKey)).toString();
        }
        chosen = stored ? findLanguage(storedCode) : none;
        chosen.fallback = props->get(QLatin1String(fallbackKey), "de");
    }

    const bool changed = chosen.code != current.code || chosen.fallback != current.fallback;
    // Set before the translators change, because that raises the language-change event and its
    // receivers read currentLanguage().
    current = chosen;
    if (!changed)
        return current;

    QCoreApplication::removeTranslator(&qtTranslator);
    QCoreApplication::removeTranslator(&appTranslator);
    if (current.code.isEmpty())
        return current; // the German source texts
    if (qtTranslator.load(filePath(current.code, QStringLiteral("qtbase.qm"))))
        QCoreApplication::installTranslator(&qtTranslator);
    if (current.code == QLatin1String("DE"))
        return current; // German is the source language
    // A language not fully translated has one file per fallback in its own folder: fallback "GB"
    // loads Lumo_gb.qm.
    const QString appFile = current.translated
                                ? QStringLiteral("Lumo.qm")
                                : QStringLiteral("Lumo_%1.qm").arg(current.fallback.toLower());
    // Installed also when it did not load: it then translates nothing.
    appTranslator.load(filePath(current.code, appFile));
    // Qt searches the translator installed last first, so the program's texts go before Qt's own.
    QCoreApplication::installTranslator(&appTranslator);
    return current;
}
