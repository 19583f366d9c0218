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
        QVERIFY(QDir::setCurrent(work.path()));
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().height(), 800);
    }

    void heightCutToTheScreen_data()
    {
        QTest::addColumn<int>("hint");
        QTest::addColumn<int>("height");
        QTest::newRow("700") << 700 << 700;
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
};

TAVIX_TEST_MAIN(TstWindowSize)
#include "tst_windowsize.moc"
