/*
 * Pins down baseText, which maps a number to a fixed label and translates it on each call. The
 * first two cases work without a translator: one compares chosen numbers with their exact source
 * texts, the other walks the whole range from 0 to 87. The last one installs a translator,
 * compares again and removes it, so that the labels return to their source texts.
 */
#include "basetext.h"
#include "testenv.h"

#include <QTranslator>

// The fixed labels: numbering, the exact source texts and the context each
// one is translated under.
class TstBaseText : public QObject
{
    Q_OBJECT

private slots:
    void sourceTexts_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("text");
        QTest::newRow("first") << 0 << "Wertungsbogen";
        // QTest reads these literals as UTF-8, so this file has to stay in that encoding for the
        // umlauts to match.
        QTest::newRow("umlaut") << 3 << "für Kunstradsport-Wettbewerbe";
        QTest::newRow("line break") << 17 << "Lfd.\nNr.";
        QTest::newRow("last sheet label") << 45 << "Prüfsumme:";
        QTest::newRow("first address label") << 46 << "Anprechpartner:";
        QTest::newRow("street") << 48 << "Str.:";
        QTest::newRow("gender m") << 58 << "m";
        QTest::newRow("gender w") << 59 << "w";
        QTest::newRow("nation") << 63 << "Nation";
        QTest::newRow("save") << 64 << "Save";
        QTest::newRow("copy accel") << 69 << "&Copy";
        QTest::newRow("ok") << 73 << "Ok";
        QTest::newRow("print preview") << 79 << "Print Preview";
        QTest::newRow("replace question") << 85 << "%1 already exists.\nDo you want to replace it?";
        // The wording is compared letter by letter and is also the key for translations, so
        // changing a source text, even its spelling, detaches it from existing translation files.
        QTest::newRow("delete question") << 86 << "Are sure you want to delete '%1'?";
        QTest::newRow("folder code") << 87 << "DE";
        QTest::newRow("past the end") << 88 << "MSG_WB_????";
        QTest::newRow("negative") << -1 << "MSG_WB_????";
        // The smallest int has no positive counterpart, so a range check that negates the number
        // would go wrong here.
        QTest::newRow("most negative") << int(0x80000000) << "MSG_WB_????";
    }
    void sourceTexts()
    {
        QFETCH(int, number);
        QFETCH(QString, text);
        QCOMPARE(baseText(number), text);
    }

    void everyNumberHasAText()
    {
        QSet<QString> seen;
        for (int n = 0; n < 88; ++n) {
            const QString text = baseText(n);
            QVERIFY2(!text.isEmpty() && text != QLatin1String("MSG_WB_????"), qPrintable(QString::number(n)));
            seen << text;
        }
        // A set drops duplicates: if two numbers shared a text, it would hold 87 entries or fewer.
        QCOMPARE(seen.size(), 88); // no label repeated by a slip of numbering
    }

    // A translation file keyed on context and source: each label is found
    // under its own context only, and the text changes at call time.
    void translatedUnderFixedContexts()
    {
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(FIXTURE_DIR "/basetext_en.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(baseText(0), QStringLiteral("Score sheet"));
        QCOMPARE(baseText(18), QStringLiteral("Exercise\nNo."));
        QCOMPARE(baseText(48), QStringLiteral("Street:"));
        QCOMPARE(baseText(68), QStringLiteral("Abbrechen (Qt)"));
        QCOMPARE(baseText(87), QStringLiteral("GB"));
        QCOMPARE(baseText(1), QStringLiteral("Trainingsbogen")); // untranslated stays German
        QCOMPARE(baseText(88), QStringLiteral("MSG_WB_????"));
        // The translator is local to this case. The checks after its removal show that no
        // translated text was kept from the earlier calls.
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(baseText(0), QStringLiteral("Wertungsbogen"));
        QCOMPARE(baseText(87), QStringLiteral("DE"));
    }
};

TAVIX_TEST_MAIN_CORE(TstBaseText)
#include "tst_basetext.moc"
