/*
 * Checks the chief's rule-book window against folders made for the test. initTestCase writes a
 * generated rule book and some protocol pages below a temporary directory and makes that the
 * current one, which is where the window looks for them. Each test then builds its own window,
 * triggers a jump and compares the scroll bar with positionOf, which scrolls the same view to the
 * expected anchor. The current directory is shared by the tests, so one that changes it has to set
 * it back.
 */
#include "basetext.h"
#include "logcapture.h"
#include "obmannreglementbrowser.h"
#include "reglementbrowser.h"
#include "testenv.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBrowser>

namespace {
// Each anchor expected by a data row must be listed here, since positionOf gives 0 for one the
// page lacks.
const QStringList anchors = {"Start_Einrad", "Ende_Einrad", "1.2.000", "1.4.000",  "P_1.4.019",
                             "8.1.036",      "8.1.041",     "8.2.000", "8.4.000", "P_8.4.027",
                             "5012a",        "1104n"};

// Creates the parent folders first, as QFile::open does not. Returns void because a failing
// QVERIFY leaves the function without a value; the caller still runs on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A rule book in which every anchor stands far from the others, so that the
// scroll position tells which one was reached.
QByteArray ruleBookText()
{
    QString text = QStringLiteral("<h1>Regeln</h1>");
    for (const QString &anchor : anchors) {
        // One arg() call fills both %1, so "1.2.000" becomes the anchor's name and its visible
        // heading.
        text += QStringLiteral("<p><a name=\"%1\"></a>Kapitel %1</p>").arg(anchor);
        for (int i = 0; i < 40; ++i)
            text += QStringLiteral("<p>Absatz %1</p>").arg(i);
    }
    // Leaves room below the last anchor, so that it can be scrolled to the top instead of the bar
    // stopping at its maximum.
    for (int i = 0; i < 100; ++i)
        text += QStringLiteral("<p>Schluss %1</p>").arg(i);
    return text.toUtf8();
}

// Finds the first button, at any depth, whose text matches exactly; nullptr when there is none, so
// check before clicking.
QPushButton *buttonOf(QWidget *window, const QString &text)
{
    for (QPushButton *button : window->findChildren<QPushButton *>())
        if (button->text() == text)
            return button;
    return nullptr;
}
} // namespace

class TstObmannReglementBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_work;
    // Gets the rule book but no protocol pages.
    QTemporaryDir m_bare;

    // The scroll position at which the browser shows an anchor at the top.
    static int positionOf(ObmannReglementBrowser &window, const QString &anchor)
    {
        QTextBrowser *text = window.browser()->browser();
        // The old value is put back at the end, so a comparison of position() with positionOf()
        // holds whichever argument is evaluated first.
        const int before = text->verticalScrollBar()->value();
        text->verticalScrollBar()->setValue(0);
        text->scrollToAnchor(anchor);
        const int position = text->verticalScrollBar()->value();
        text->verticalScrollBar()->setValue(before);
        return position;
    }
    static int position(ObmannReglementBrowser &window)
    {
        return window.browser()->browser()->verticalScrollBar()->value();
    }

private slots:
    void initTestCase()
    {
        const QString folder = baseText(87);
        writeFile(m_work.filePath(folder + QStringLiteral("/Reglement.html")), ruleBookText());
        writeFile(m_work.filePath(folder + QStringLiteral("/Protokoll_Kunstrad.html")),
                  QByteArrayLiteral("<p>Protokoll Kunstrad</p>"));
        // Contains the prefix twice: taking out both and the ending leaves "Einrad_".
        writeFile(m_work.filePath(folder + QStringLiteral("/Protokoll_Einrad_Protokoll_.html")),
                  QByteArrayLiteral("<p>Protokoll Einrad</p>"));
        // Writing x.html makes a folder whose own name looks like a protocol page; the list must
        // pass over it.
        writeFile(m_work.filePath(folder + QStringLiteral("/Protokoll_Ordner.html/x.html")), QByteArray());
        // Lacks the underscore after "Protokoll", so it must not be listed either.
        writeFile(m_work.filePath(folder + QStringLiteral("/Protokoll.html")), QByteArray());
        writeFile(m_bare.filePath(folder + QStringLiteral("/Reglement.html")), ruleBookText());
        QDir::setCurrent(m_work.path());
    }

    void windowAndProtocolList()
    {
        ObmannReglementBrowser window;
        QCOMPARE(window.windowTitle(), QStringLiteral("Obmann - Reglement - Browser "));
        QCOMPARE(window.size(), QSize(640, 480));
        QCOMPARE(window.discipline(), 0);
        // Files only, in name order, with every "Protokoll_" and ".html" taken out.
        QStringList entries;
        for (int i = 0; i < window.protocolBox()->count(); ++i)
            entries << window.protocolBox()->itemText(i);
        QCOMPARE(entries, QStringList({"Einrad_", "Kunstrad"}));

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        LogCapture log;
        window.protocolBox()->setCurrentIndex(1);
        // Qt sends textActivated only for a user's choice, not for setCurrentIndex, so the test
        // emits it.
        emit window.protocolBox()->textActivated(QStringLiteral("Kunstrad"));
        QVERIFY(window.browser()->browser()->toPlainText().contains(QStringLiteral("Protokoll Kunstrad")));
        QVERIFY(log.matching(QStringLiteral("Kunstrad")).size() >= 1);
        QCOMPARE(window.browser()->browser()->source(),
                 QUrl::fromLocalFile(QDir(baseText(87)).absoluteFilePath(QStringLiteral("Protokoll_Kunstrad.html"))));
    }

    void withoutProtocolFilesTheListIsEmpty()
    {
        QDir::setCurrent(m_bare.path());
        ObmannReglementBrowser window;
        // Set back before the check, because a failing QCOMPARE returns at once and would leave
        // later tests in the bare folder. It also shows that the list is read during construction.
        QDir::setCurrent(m_work.path());
        QCOMPARE(window.protocolBox()->count(), 0);
    }

    // What the exercise and the chapter buttons lead to.
    void exercisesAndChapters_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("discipline");
        QTest::addColumn<QStringList>("chapters"); // general, difficulty, execution
        const QStringList unicycle = {"1.2.000", "1.4.000", "P_1.4.019"};
        const QStringList others = {"8.2.000", "8.4.000", "P_8.4.027"};
        QTest::newRow("nothing shown yet") << QString() << QString() << 0 << others;
        // The code's first digit gives the discipline: 5012a yields 5, which leads to the unicycle
        // anchors.
        QTest::newRow("start of a unicycle routine") << "START:5012a" << "Start_Einrad" << 5 << unicycle;
        QTest::newRow("end of a unicycle routine") << "ENDE:7001a" << "Ende_Einrad" << 7 << unicycle;
        QTest::newRow("start of a single routine") << "START:1104n" << "8.1.036" << 1 << others;
        QTest::newRow("end of a single routine") << "ENDE:1104n" << "8.1.041" << 1 << others;
        // A first digit of 8 yields discipline 0 and the anchors of the other disciplines.
        QTest::newRow("number beyond the disciplines") << "START:8001a" << "8.1.036" << 0 << others;
        QTest::newRow("exercise code") << "5012a" << "5012a" << 5 << unicycle;
        QTest::newRow("other exercise code") << "1104n" << "1104n" << 1 << others;
    }
    void exercisesAndChapters()
    {
        QFETCH(QString, what);
        QFETCH(QString, shown);
        QFETCH(int, discipline);
        QFETCH(QStringList, chapters);
        ObmannReglementBrowser window;
        window.show();
        // Scroll positions depend on the laid-out view, so the window must be on screen before
        // they are compared.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (!what.isEmpty()) {
            window.showExercise(what);
            QCOMPARE(position(window), positionOf(window, shown));
        }
        QCOMPARE(window.discipline(), discipline);
        // Same order as the chapters column: button i must lead to chapters.at(i).
        const QStringList buttons = {"Allgemeines", baseText(22), baseText(24)};
        for (int i = 0; i < buttons.size(); ++i) {
            // Back to the top, so that each click has to move the view itself.
            window.browser()->browser()->verticalScrollBar()->setValue(0);
            QPushButton *button = buttonOf(&window, buttons.at(i));
            QVERIFY(button);
            button->click();
            // Rules out a match of 0 with 0, which a missing anchor would give.
            QVERIFY(position(window) > 0);
            QCOMPARE(position(window), positionOf(window, chapters.at(i)));
        }
    }

    // The start and end anchors scroll within the page shown; a code shows
    // the rule book again after a protocol page.
    void codeReloadsTheRuleBook()
    {
        ObmannReglementBrowser window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showProtocol(QStringLiteral("Kunstrad"));
        // The protocol page has no "8.1.036" anchor, so the jump must leave its text in place.
        window.showExercise(QStringLiteral("START:1104n"));
        QVERIFY(window.browser()->browser()->toPlainText().contains(QStringLiteral("Protokoll Kunstrad")));
        window.showExercise(QStringLiteral("1104n"));
        QVERIFY(window.browser()->browser()->toPlainText().contains(QStringLiteral("Regeln")));
        QCOMPARE(position(window), positionOf(window, QStringLiteral("1104n")));
    }
};

// Q_OBJECT is used in a .cpp file here, so the generated moc code has to be included after the
// class.
TAVIX_TEST_MAIN(TstObmannReglementBrowser)
#include "tst_obmannreglementbrowser.moc"
