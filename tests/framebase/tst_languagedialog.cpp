#include "languagedialog.h"
#include "languageregistry.h"
#include "quondb.h"
#include "quonprops.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

class PropsDB : public QuonDB
{
public:
    PropsDB() = default;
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

QList<QPushButton *> languageButtons(const QDialog &dialog)
{
    QList<QPushButton *> buttons;
    for (QPushButton *b : dialog.findChildren<QPushButton *>()) {
        if (b->property("LANG").isValid())
            buttons << b;
    }
    return buttons;
}

} // namespace

// The flags offered, the question for a partly translated language, and the
// stored choice.
class TstLanguageDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir root;
    QString previous;
    PropsDB db;

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QStringLiteral("TavixLanguageDialogTest"));
        const QString work = root.filePath("work");
        QVERIFY(put(work + "/DE/lang.txt", "Deutsch\n"));
        QVERIFY(putFlag(work + "/DE/flag.png", Qt::yellow));
        QVERIFY(put(work + "/DE/Reglement.ldb", ""));
        QVERIFY(put(work + "/GB/lang.txt", "English\n"));
        QVERIFY(putFlag(work + "/GB/flag.png", Qt::blue));
        QVERIFY(put(work + "/GB/Lumo.qm", ""));
        QVERIFY(put(work + "/GB/Reglement.ldb", ""));
        QVERIFY(put(work + "/FR/lang.txt", "Français\n"));
        QVERIFY(putFlag(work + "/FR/flag.png", Qt::red));
        previous = QDir::currentPath();
        QVERIFY(QDir::setCurrent(work)); // the programs' working folder
        QVERIFY(db.open(root.filePath("settings.ldb"), false));
        QuonProps::instance()->setDB(&db);
    }
    void cleanupTestCase()
    {
        QuonProps::instance()->setDB(nullptr);
        QDir::setCurrent(previous);
    }

    void offersTheFlagsFound_data()
    {
        QTest::addColumn<bool>("onlyWithRuleBook");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("all") << false << QStringList{"DE", "FR", "GB"}
                             << QStringList{"Deutsch", "Français", "English"};
        QTest::newRow("with rule book") << true << QStringList{"DE", "GB"} << QStringList{"Deutsch", "English"};
    }
    void offersTheFlagsFound()
    {
        QFETCH(bool, onlyWithRuleBook);
        QFETCH(QStringList, codes);
        QFETCH(QStringList, names);
        LanguageDialog dialog(onlyWithRuleBook);
        QCOMPARE(dialog.windowTitle(), QStringLiteral(" "));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        QStringList shownCodes, shownNames;
        for (QPushButton *b : languageButtons(dialog)) {
            shownCodes << b->property("LANG").toString();
            shownNames << b->text();
            QVERIFY(!b->icon().isNull());
        }
        QCOMPARE(shownCodes, codes);
        QCOMPARE(shownNames, names);
    }

    void choiceIsStored_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("answer"); // button of the question, -2 for no question
        QTest::addColumn<QString>("fallback");
        QTest::newRow("german source") << "DE" << -2 << "";
        QTest::newRow("translated") << "GB" << -2 << "";
        QTest::newRow("partly, Deutsch") << "FR" << 0 << "de";
        QTest::newRow("partly, English") << "FR" << 1 << "gb";
        QTest::newRow("partly, closed") << "FR" << -1 << "gb";
    }
    void choiceIsStored()
    {
        QFETCH(QString, code);
        QFETCH(int, answer);
        QFETCH(QString, fallback);
        ScriptedPrompter prompter;
        if (answer != -2)
            prompter.answerButton(answer);
        LanguageRegistry::instance().selectLanguage("DE", "x"); // a different starting point
        LanguageDialog dialog(false);
        dialog.show();
        QAbstractButton *button = nullptr;
        for (QPushButton *b : languageButtons(dialog)) {
            if (b->property("LANG").toString() == code)
                button = b;
        }
        QVERIFY(button);
        button->click();

        QVERIFY(!dialog.isVisible());
        QCOMPARE(currentLanguage().code, code);
        QCOMPARE(currentLanguage().fallback, fallback);
        QCOMPARE(QuonProps::instance()->get("LANGUAGE"), code);
        QCOMPARE(QuonProps::instance()->get("KXT_LANGUAGE", "?"), fallback);
        if (answer == -2) {
            QVERIFY(prompter.requests().isEmpty());
            return;
        }
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &q = prompter.requests().first();
        QCOMPARE(q.kind, PromptRequest::Buttons);
        QCOMPARE(q.icon, int(PromptRequest::Question));
        QCOMPARE(q.title, QStringLiteral(" "));
        QCOMPARE(q.buttons, QStringList({"Deutsch", "English"}));
        QCOMPARE(q.buttonIcons, QStringList({"DE/flag.png", "GB/flag.png"}));
        QVERIFY(q.text.startsWith("Leider wird die gew&auml;hlte Sprache noch nicht vollst&auml;ndig"));
        QVERIFY(q.text.contains(". <br><p><br>Unfortunately the selected language is not fully supported yet."));
        QCOMPARE(q.text.count("mailto:"), 2);
    }

    void nullButtonDoesNothing()
    {
        ScriptedPrompter prompter;
        LanguageRegistry::instance().selectLanguage("GB", "");
        LanguageDialog dialog(false);
        dialog.show();
        dialog.languageSelected(nullptr);
        QVERIFY(dialog.isVisible());
        QCOMPARE(currentLanguage().code, QStringLiteral("GB"));
        QVERIFY(prompter.requests().isEmpty());
    }

    void noLanguagesFound()
    {
        QTemporaryDir bare;
        LanguageRegistry registry(bare.path());
        LanguageDialog dialog(true, nullptr, &registry);
        dialog.show();
        QVERIFY(languageButtons(dialog).isEmpty());
        const QList<QLabel *> labels = dialog.findChildren<QLabel *>();
        QCOMPARE(labels.size(), 1);
        QVERIFY(labels.first()->text().startsWith("Die <b>Sprachauswahl</b> konnte <b>nicht gefunden</b>"));
        QPushButton *ok = dialog.findChild<QPushButton *>();
        QVERIFY(ok);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        ok->click();
        QVERIFY(!dialog.isVisible());
    }
};

TAVIX_TEST_MAIN(TstLanguageDialog)
#include "tst_languagedialog.moc"
