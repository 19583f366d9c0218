#include "basetext.h"
#include "languageregistry.h"
#include "quondb.h"
#include "quonprops.h"
#include "testenv.h"

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QWidget>

namespace {

class PropsDB : public QuonDB
{
public:
    PropsDB() = default;
};

// Counts the language-change events that reach a window.
class Window : public QWidget
{
public:
    int changes = 0;

protected:
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++changes;
        QWidget::changeEvent(event);
    }
};

bool put(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool putFlag(const QString &path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage flag(16, 11, QImage::Format_RGB32);
    flag.fill(colour);
    return flag.save(path, "PNG");
}

bool putFixture(const QString &path, const char *fixture)
{
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).path());
    return QFile::copy(QStringLiteral(FIXTURE_DIR "/") + QLatin1String(fixture), path);
}

// Delivers the language-change events Qt has posted to the windows and
// answers how many one window got.
int deliveredChanges(Window &w)
{
    w.changes = 0;
    QCoreApplication::sendPostedEvents();
    return w.changes;
}

} // namespace

// The language folders of the working folder, the selection with its
// translators and stored choice, and the language of a nation.
class TstLanguageRegistry : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    QString lang; // the folder holding the language folders
    PropsDB db;

    QString at(const QString &rel) const { return lang + '/' + rel; }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("TavixLanguageTest"));
        QCoreApplication::setApplicationName(QStringLiteral("tst_languageregistry"));
        lang = root.filePath("work");
        // A full German folder: name, flag, rule book and Qt's texts.
        QVERIFY(put(at("DE/lang.txt"), "Deutsch\n"));
        QVERIFY(putFlag(at("DE/flag.png"), Qt::yellow));
        QVERIFY(put(at("DE/Reglement.ldb"), ""));
        QVERIFY(putFixture(at("DE/qtbase.qm"), "qtbase_de.qm"));
        // Partly translated: Latin-1 name, texts only in the fallback files.
        QVERIFY(put(at("FR/lang.txt"), "Fran\xe7" "ais\r\nsecond line\n"));
        QVERIFY(putFlag(at("FR/flag.png"), Qt::blue));
        QVERIFY(putFixture(at("FR/qtbase.qm"), "qtbase_fr.qm"));
        QVERIFY(putFixture(at("FR/Lumo_gb.qm"), "lumo_fallback_gb.qm"));
        QVERIFY(putFixture(at("FR/Lumo_de.qm"), "lumo_fallback_de.qm"));
        // Fully translated, no flag, a long UTF-8 name.
        QVERIFY(put(at("GB/lang.txt"), "English (United Kingdom)\n"));
        QVERIFY(put(at("GB/Reglement.ldb"), ""));
        QVERIFY(putFixture(at("GB/Lumo.qm"), "lumo_full_gb.qm"));
        // Only a loadable flag.
        QVERIFY(putFlag(at("HU/flag.png"), Qt::red));
        // Blanks in the name; only the first 15 bytes count.
        QVERIFY(put(at("AA/lang.txt"), "  Neue \t Sprache und mehr\n"));
        // A name file that cannot be read.
        QVERIFY(QDir().mkpath(at("ZZ/lang.txt")));
        // Lower-case folder name.
        QVERIFY(put(at("cz/lang.txt"), "Cesky\n"));
        // No language: translations only, an unreadable flag, a hidden folder.
        QVERIFY(putFixture(at("XX/Lumo.qm"), "lumo_full_gb.qm"));
        QVERIFY(putFixture(at("XX/qtbase.qm"), "qtbase_fr.qm"));
        QVERIFY(put(at("YY/flag.png"), "not a picture"));
        QVERIFY(put(at(".hidden/lang.txt"), "Hidden\n"));
        QVERIFY(put(at("empty/.keep"), ""));

        QVERIFY(db.open(root.filePath("settings.ldb"), false));
    }

    void init()
    {
        QuonProps::instance()->setDB(nullptr);
        QSettings().clear();
    }

    void scan()
    {
        LanguageRegistry registry(lang);
        QStringList codes;
        for (const LanguageInfo &info : registry.languageList(false))
            codes << info.code;
        QCOMPARE(codes, QStringList({"AA", "DE", "FR", "GB", "HU", "ZZ", "cz"}));
        codes.clear();
        for (const LanguageInfo &info : registry.languageList(true))
            codes << info.code;
        QCOMPARE(codes, QStringList({"DE", "GB"}));

        const LanguageInfo &de = registry.findLanguage("de");
        QCOMPARE(de.name, QStringLiteral("Deutsch"));
        QVERIFY(de.hasRuleBook && de.translated);
        QCOMPARE(de.flag.size(), QSize(16, 11));
        QVERIFY(de.fallback.isEmpty());
        const LanguageInfo &fr = registry.findLanguage("FR");
        QCOMPARE(fr.name, QStringLiteral("Français"));
        QVERIFY(!fr.hasRuleBook && !fr.translated);
        const LanguageInfo &gb = registry.findLanguage("GB");
        QCOMPARE(gb.name, QStringLiteral("English (United"));
        QVERIFY(gb.translated && gb.flag.isNull());
        const LanguageInfo &hu = registry.findLanguage("HU");
        QCOMPARE(hu.name, QStringLiteral("HU"));
        QVERIFY(!hu.hasRuleBook && !hu.translated && !hu.flag.isNull());
        QCOMPARE(registry.findLanguage("AA").name, QStringLiteral("Neue Sprach")); // 15 bytes, then simplified
        QCOMPARE(registry.findLanguage("ZZ").name, QStringLiteral("ZZ"));

        // Look-ups upper-case the wanted code: a lower-case folder is never found.
        QVERIFY(registry.findLanguage("cz").code.isEmpty());
        QVERIFY(registry.findLanguage("").code.isEmpty());
        QVERIFY(registry.findLanguage("XX").code.isEmpty());
        QVERIFY(registry.findLanguage("YY").name.isEmpty());
    }

    void languageForNation_data()
    {
        QTest::addColumn<QString>("nation");
        QTest::addColumn<QString>("code");
        QTest::newRow("AUT") << "AUT" << "DE";
        QTest::newRow("aut") << "aut" << "DE";
        QTest::newRow("GER") << "GER" << "DE";
        QTest::newRow("Lux") << "Lux" << "DE";
        QTest::newRow("FRA") << "FRA" << "FR";
        QTest::newRow("JPN") << "JPN" << "GB";
        QTest::newRow("MAS") << "MAS" << "GB";
        QTest::newRow("UKR") << "UKR" << "HU";
        QTest::newRow("folder in lower case") << "CZE" << "";
        QTest::newRow("no folder") << "ESP" << "";
        QTest::newRow("outside the table") << "USA" << "";
        QTest::newRow("empty") << "" << "";
    }
    void languageForNation()
    {
        QFETCH(QString, nation);
        QFETCH(QString, code);
        LanguageRegistry registry(lang);
        QCOMPARE(registry.languageForNation(nation).code, code);
    }

    void nothingStoredSelectsNothing()
    {
        Window window;
        LanguageRegistry registry(lang);
        const LanguageInfo &current = registry.selectLanguage("", "");
        QVERIFY(current.code.isEmpty());
        QCOMPARE(current.fallback, QStringLiteral("de"));
        QCOMPARE(deliveredChanges(window), 0);
        QCOMPARE(baseText(68), QStringLiteral("Cancel"));
        QVERIFY(!QSettings().contains("LANGUAGE"));
    }

    void selectingInstallsTranslatorsOnce()
    {
        QuonProps *props = QuonProps::instance();
        props->setDB(&db);
        Window window;
        {
            LanguageRegistry registry(lang);

            // German: only Qt's texts of the folder.
            QCOMPARE(registry.selectLanguage("DE", "").code, QStringLiteral("DE"));
            QCOMPARE(deliveredChanges(window), 1);
            QCOMPARE(baseText(68), QStringLiteral("Abbrechen"));
            QCOMPARE(baseText(0), QStringLiteral("Wertungsbogen"));
            QCOMPARE(baseText(87), QStringLiteral("DE"));
            QCOMPARE(props->get("LANGUAGE"), QStringLiteral("DE"));
            QCOMPARE(props->get("KXT_LANGUAGE", "x"), QString());
            QCOMPARE(QSettings().value("LANGUAGE").toString(), QStringLiteral("DE"));
            registry.selectLanguage("DE", "");
            QCOMPARE(deliveredChanges(window), 0);

            // Partly translated: the fallback file of the folder.
            const LanguageInfo &fr = registry.selectLanguage("fr", "gb");
            QCOMPARE(fr.code, QStringLiteral("FR"));
            QCOMPARE(fr.fallback, QStringLiteral("gb"));
            QCOMPARE(fr.name, QStringLiteral("Français"));
            QCOMPARE(deliveredChanges(window), 1);
            QCOMPARE(baseText(0), QStringLiteral("Score sheet (fallback)"));
            QCOMPARE(baseText(68), QStringLiteral("Annuler"));
            QCOMPARE(baseText(87), QStringLiteral("FR"));
            QCOMPARE(props->get("LANGUAGE"), QStringLiteral("fr")); // as passed
            QCOMPARE(props->get("KXT_LANGUAGE"), QStringLiteral("gb"));
            registry.selectLanguage("FR", "gb");
            QCOMPARE(deliveredChanges(window), 0);
            QCOMPARE(baseText(0), QStringLiteral("Score sheet (fallback)"));
            registry.selectLanguage("FR", "de");
            QCOMPARE(deliveredChanges(window), 1);
            QCOMPARE(baseText(0), QStringLiteral("Wertungsbogen (de)"));

            // Fully translated without Qt's texts: those stay English.
            registry.selectLanguage("GB", "");
            QCOMPARE(deliveredChanges(window), 1);
            QCOMPARE(baseText(0), QStringLiteral("Score sheet"));
            QCOMPARE(baseText(87), QStringLiteral("GB"));
            QCOMPARE(baseText(68), QStringLiteral("Cancel"));

            // An unknown code restores the stored choice and writes nothing.
            const LanguageInfo &kept = registry.selectLanguage("IT", "de");
            QCOMPARE(kept.code, QStringLiteral("GB"));
            QCOMPARE(kept.fallback, QString()); // as stored with GB
            QCOMPARE(props->get("LANGUAGE"), QStringLiteral("GB"));
            QCOMPARE(deliveredChanges(window), 0);

            // A language without files of its own: no translation loads, the
            // German source texts show.
            registry.selectLanguage("HU", "gb");
            QCOMPARE(deliveredChanges(window), 1);
            QCOMPARE(baseText(0), QStringLiteral("Wertungsbogen"));
            QCOMPARE(baseText(68), QStringLiteral("Cancel"));
            registry.selectLanguage("FR", "gb");
        }
        // Gone with its registry.
        QCOMPARE(baseText(0), QStringLiteral("Wertungsbogen"));
        QCOMPARE(baseText(68), QStringLiteral("Cancel"));

        // A new start restores the stored choice from the database.
        LanguageRegistry again(lang);
        QCOMPARE(again.currentLanguage().code, QString());
        const LanguageInfo &restored = again.selectLanguage("", "");
        QCOMPARE(restored.code, QStringLiteral("FR"));
        QCOMPARE(restored.fallback, QStringLiteral("gb"));
        QCOMPARE(deliveredChanges(window), 1);
        QCOMPARE(baseText(0), QStringLiteral("Score sheet (fallback)"));
    }

    // Without a database row the per-user setting counts, an empty text too.
    void restoreFromUserSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("code");
        QTest::newRow("german") << QVariant("de") << "DE";
        QTest::newRow("empty text") << QVariant("") << "";
        QTest::newRow("folder gone") << QVariant("IT") << "";
    }
    void restoreFromUserSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, code);
        QSettings().setValue("LANGUAGE", stored);
        LanguageRegistry registry(lang);
        registry.selectLanguage("DE", "gb"); // stored nowhere: no database is bound
        QSettings().setValue("LANGUAGE", stored);
        const LanguageInfo &current = registry.selectLanguage("", "");
        QCOMPARE(current.code, code);
        QCOMPARE(current.fallback, QStringLiteral("de")); // the default
        QCOMPARE(baseText(68), code.isEmpty() ? QStringLiteral("Cancel") : QStringLiteral("Abbrechen"));
    }

    // The German folder the build puts next to the programs.
    void shippedGermanFolder()
    {
        LanguageRegistry registry(TestEnv::binaryDir() + QStringLiteral("/bin"));
        const LanguageInfo &de = registry.findLanguage("DE");
        QCOMPARE(de.name, QStringLiteral("Deutsch"));
        QVERIFY(de.translated);
        QVERIFY(de.hasRuleBook);
        QVERIFY(!de.flag.isNull());
        QVERIFY(QFileInfo(TestEnv::binaryDir() + QStringLiteral("/bin/DE/Lumo.qm")).size() > 0);
        Window window;
        registry.selectLanguage("DE", "");
        QCOMPARE(deliveredChanges(window), 1);
        QCOMPARE(baseText(68), QStringLiteral("Abbrechen")); // Qt's own German texts
        QCOMPARE(baseText(87), QStringLiteral("DE"));
    }

    // The registry of the process scans the working folder on first use.
    void processRegistry()
    {
        const QString previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(lang));
        const QList<LanguageInfo> list = languageList(true);
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(list.size(), 2);
        QCOMPARE(::languageForNation("aut").name, QStringLiteral("Deutsch"));
        QCOMPARE(&LanguageRegistry::instance(), &LanguageRegistry::instance());
        QVERIFY(currentLanguage().code.isEmpty());
        QCOMPARE(findLanguage("GB").code, QStringLiteral("GB"));
    }
};

TAVIX_TEST_MAIN(TstLanguageRegistry)
#include "tst_languageregistry.moc"
