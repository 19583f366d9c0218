/*
 * Drives PrintDialog with stub documents and checks what the dialog shows and what it passes on.
 * Each StubDoc writes calls it gets into one shared log, so a test can compare both the order of
 * the calls and which document got them. The radio buttons choose the document, whose output mask
 * decides which of the five output buttons are enabled. addSix() fills a dialog, and cleanup()
 * deletes the documents and empties the log after each test or data row.
 */
#include "basetext.h"
#include "builtinicons.h"
#include "doccreator.h"
#include "docstestutil.h"
#include "modaldriver.h"
#include "printdialog.h"
#include "tavixtitle.h"
#include "testenv.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// A document that records what the dialog asks of it.
class StubDoc : public DocCreator
{
public:
    StubDoc(const QString &name, int outputs, QStringList *log)
        : DocCreator(0), name(name), outputs(outputs), log(log)
    {
    }

    QString name;
    int outputs;
    // Not owned: it points at the list of the test class, so the entries of all documents land in
    // one sequence.
    QStringList *log;

    void setWettkampf(int id) override
    {
        DocCreator::setWettkampf(id);
        *log << QStringLiteral("%1:wettkampf %2").arg(name).arg(id);
    }
    QString title() override { return name; }
    int supportedOutputs() override { return outputs; }
    QString defaultFileName() override
    {
        *log << name + QStringLiteral(":file");
        return QString();
    }
    void build() override
    {
        DocCreator::build();
        *log << name + QStringLiteral(":build");
    }
    void changeOutputs(int value)
    {
        // The mask is replaced before the signal goes out, so a receiver that calls
        // supportedOutputs() in response reads the new value.
        outputs = value;
        emit supportedOutputChanged();
    }
};

// Finds a button by its exact text, the first match if several share it, and gives null if none
// does. enabled() uses the result directly, so its five texts must be ones the dialog shows.
QPushButton *button(QDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TstPrintDialog : public QObject
{
    Q_OBJECT

private:
    QStringList m_log;
    // Deleted in cleanup(), which runs once the dialog, a local variable of the test, is gone.
    QList<StubDoc *> m_docs;

    void addSix(PrintDialog &dialog)
    {
        // The output masks by position, which the tests rely on. 7 (1 + 2 + 4) enables Print,
        // Print Preview and PDF, 8 adds Excel and 16 is Office, so 15 lacks only Office and 255
        // has all five.
        const QList<int> outputs = {255, 7, 255, 15, 255, 7};
        for (int i = 0; i < outputs.size(); ++i) {
            m_docs << new StubDoc(QStringLiteral("Dok%1").arg(i), outputs.at(i), &m_log);
            dialog.addCreator(m_docs.last());
        }
    }
    QList<bool> enabled(PrintDialog &dialog)
    {
        QList<bool> states;
        for (const char *text : {"Print", "Print Preview", "PDF", "Excel", "Office"})
            states << button(dialog, QString::fromLatin1(text))->isEnabled();
        return states;
    }

private slots:
    void initTestCase() { DocsTest::pinFont(); }
    void cleanup()
    {
        qDeleteAll(m_docs);
        m_docs.clear();
        m_log.clear();
    }

    void window()
    {
        PrintDialog dialog(nullptr, 3);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Tavix PrintDialog - Qt"));
        QVERIFY(dialog.findChild<TavixTitle *>(QStringLiteral("titleStrip")));
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("titleStrip"))->text().contains(baseText(77)));
        QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("selectionGroup"))->title(), QStringLiteral("Auswahl"));
        QCOMPARE(dialog.findChild<QGroupBox *>(QStringLiteral("outputGroup"))->title(), QStringLiteral("Ausgabe"));
        QVERIFY(button(dialog, baseText(66)));
        addSix(dialog);
        const QList<QRadioButton *> radios = dialog.findChildren<QRadioButton *>();
        QCOMPARE(radios.size(), 6);
        QVERIFY(radios.first()->isChecked());
        QCOMPARE(radios.first()->text(), QStringLiteral("Dok0"));
        for (int i = 0; i < 6; ++i) {
            // optionWidget() is asked again with a null parent and must still give the widget that
            // sits in the dialog's selection group.
            QCOMPARE(m_docs.at(i)->optionWidget(nullptr)->isEnabled(), i == 0);
            QCOMPARE(m_docs.at(i)->optionWidget(nullptr)->parentWidget(),
                     dialog.findChild<QGroupBox *>(QStringLiteral("selectionGroup")));
        }
        QCOMPARE(enabled(dialog), QList<bool>({true, true, true, true, true}));
    }

    // The output buttons and Close show their built-in pictures.
    void icons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("icon");
        QTest::newRow("print") << baseText(77) << 26;
        QTest::newRow("preview") << baseText(79) << 27;
        QTest::newRow("pdf") << "PDF" << 51;
        QTest::newRow("office") << "Office" << 48;
        QTest::newRow("excel") << "Excel" << 49;
        QTest::newRow("close") << baseText(66) << 21;
    }
    void icons()
    {
        QFETCH(QString, text);
        QFETCH(int, icon);
        PrintDialog dialog(nullptr, 3);
        QPushButton *shown = button(dialog, text);
        QVERIFY(shown);
        QVERIFY(!shown->icon().isNull());
        // QIcon has no comparison of its own, so both icons are rendered at 32 x 32 and their
        // images compared.
        QCOMPARE(shown->icon().pixmap(QSize(32, 32)).toImage(), iconById(icon).pixmap(QSize(32, 32)).toImage());
    }

    void buttonsFollowDocument_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QList<bool>>("states"); // Print, Preview, PDF, Excel, Office
        QTest::newRow("255") << 2 << QList<bool>({true, true, true, true, true});
        QTest::newRow("7") << 1 << QList<bool>({true, true, true, false, false});
        QTest::newRow("15") << 3 << QList<bool>({true, true, true, true, false});
        QTest::newRow("7 again") << 5 << QList<bool>({true, true, true, false, false});
    }
    void buttonsFollowDocument()
    {
        QFETCH(int, choice);
        QFETCH(QList<bool>, states);
        PrintDialog dialog(nullptr, 3);
        addSix(dialog);
        dialog.findChildren<QRadioButton *>().at(choice)->click();
        QCOMPARE(enabled(dialog), states);
        for (int i = 0; i < 6; ++i)
            QCOMPARE(m_docs.at(i)->optionWidget(nullptr)->isEnabled(), i == choice);
    }

    void outputChangeFollowed()
    {
        PrintDialog dialog(nullptr, 3);
        addSix(dialog);
        // The first document is the chosen one from the start, so its change must show without a
        // click. 16 leaves only Office enabled.
        m_docs.at(0)->changeOutputs(16);
        QCOMPARE(enabled(dialog), QList<bool>({false, false, false, false, true}));
        m_docs.at(0)->changeOutputs(0);
        QCOMPARE(enabled(dialog), QList<bool>({false, false, false, false, false}));
        // Even with no output left, the options of the chosen document stay enabled.
        QVERIFY(m_docs.at(0)->optionWidget(nullptr)->isEnabled());
    }

    void wettkampfInOrder()
    {
        PrintDialog dialog(nullptr, 3);
        addSix(dialog);
        // Adding a document passes it the dialog's number, here the 3 from the constructor, which
        // gives one entry per document.
        QCOMPARE(m_log.size(), 6);
        QCOMPARE(m_log.first(), QStringLiteral("Dok0:wettkampf 3"));
        m_log.clear();
        dialog.setWettkampf(9);
        QStringList expected;
        for (int i = 0; i < 6; ++i)
            expected << QStringLiteral("Dok%1:wettkampf 9").arg(i);
        QCOMPARE(m_log, expected);
    }

    void outputsReachChosenOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("seen");  // title or class of the dialog the output opens
        QTest::addColumn<QString>("logged");
        // The export dialog is rejected, so the document is asked for a file name but not built.
        QTest::newRow("pdf") << "PDF" << "Export PDF" << "Dok2:file";
        QTest::newRow("excel") << "Excel" << "Export Excel" << "Dok2:file";
        QTest::newRow("office") << "Office" << "Export Word" << "Dok2:file";
        QTest::newRow("preview") << "Print Preview" << "PrintPreview" << "Dok2:build";
        // Nothing has been asked of the document by the time the print dialog is rejected, so the
        // log stays empty. The preview, in contrast, builds the document first.
        QTest::newRow("print") << "Print" << "Print Document" << "";
    }
    void outputsReachChosenOnly()
    {
        QFETCH(QString, text);
        QFETCH(QString, seen);
        QFETCH(QString, logged);
        PrintDialog dialog(nullptr, 3);
        addSix(dialog);
        dialog.findChildren<QRadioButton *>().at(2)->click();
        m_log.clear();
        ModalDriver driver;
        // Has to be set up before the click, because click() does not return until the modal
        // dialog it opens is closed.
        driver.press(QStringLiteral("reject"));
        button(dialog, text)->click();
        QCOMPARE(driver.seen().size(), 1);
        QVERIFY(driver.seen().first().title == seen || driver.seen().first().className == seen);
        QCOMPARE(m_log, logged.isEmpty() ? QStringList() : QStringList(logged));
    }
};

TAVIX_TEST_MAIN(TstPrintDialog)
#include "tst_printdialog.moc"
