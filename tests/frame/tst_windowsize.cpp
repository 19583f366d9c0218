/*
 * Checks how an ApplicationWindow turns its size hint into a real size on a screen of known
 * height. HintedWindow supplies the hint; each case calls restoreSettings before show, and the
 * last one changes the hint afterwards and calls fitToScreen itself. A ScriptedPrompter is created
 * before each window and so outlives it.
 */
#include "applicationwindow.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

namespace {

class HintedWindow : public ApplicationWindow
{
public:
    explicit HintedWindow(int height)
        : ApplicationWindow(QStringLiteral("TavixTest"), QStringLiteral("4.3.5"), nullptr, false)
        , hint(600, height)
    {
    }
    QSize sizeHint() const override { return hint; }
    // Public and changeable so that a case can let the content grow while the window is shown;
    // sizeHint returns the current value.
    QSize hint;
};

} // namespace

// Runs on a real X server with a 1024 x 800 screen.
class TstWindowSize : public QObject
{
    Q_OBJECT
    QTemporaryDir work;

private slots:
    void initTestCase()
    {
        // Makes a fresh temporary folder the current one, so that relative paths used by the tests
        // end there.
        QVERIFY(QDir::setCurrent(work.path()));
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().height(), 800);
    }

    void heightCutToTheScreen_data()
    {
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("height");
        QTest::newRow("700") << 700 << 700;
        // On the 800 pixel high screen the limit is 700: a hint of 750 is cut, 700 just passes and
        // 500 stays as it is.
        QTest::newRow("750") << 750 << 700;
        QTest::newRow("500") << 500 << 500;
    }
    void heightCutToTheScreen()
    {
        QFETCH(int, hint);
        QFETCH(int, height);
        ScriptedPrompter prompter;
        HintedWindow w(hint);
        w.restoreSettings();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.height(), height);
        QCOMPARE(w.width(), 600);
    }

    // A shown window whose content grew is fitted again: cut to the screen
    // and moved back onto it where it reached past the edge.
    void fittedAgainWhenTheContentGrows()
    {
        ScriptedPrompter prompter;
        HintedWindow w(500);
        w.restoreSettings();
        w.move(700, 50);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QTRY_COMPARE(w.frameGeometry().left(), 700);
        // At left 700 a width of 900 would reach to 1600 on a 1024 wide screen, so the window must
        // move left to 124 or less; the height of 760 must be cut to 700.
        w.hint = QSize(900, 760);
        w.fitToScreen();
        QTRY_COMPARE(w.size(), QSize(900, 700));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QTRY_VERIFY2(available.contains(w.frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                           .arg(w.frameGeometry().x())
                                                                           .arg(w.frameGeometry().y())
                                                                           .arg(w.frameGeometry().width())
                                                                           .arg(w.frameGeometry().height())));
    }
};

TAVIX_TEST_MAIN(TstWindowSize)
#include "tst_windowsize.moc"
