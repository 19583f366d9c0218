/*
 * Checks the size a parent widget takes when it is shown with a QuonTouchArea inside and no size
 * of its own set. Sized supplies a content with an exact size hint, so the expected numbers depend
 * on neither fonts nor style.
 */
#include "quontoucharea.h"
#include "testenv.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>

namespace {
class Sized : public QWidget
{
public:
    explicit Sized(QSize s) : m_size(s) {}
    QSize sizeHint() const override { return m_size; }

private:
    QSize m_size;
};
} // namespace

// On a real X server (1024x800): the parent is sized to the content, limited
// to the screen's available geometry.
class TstTouchAreaScreen : public QObject
{
    Q_OBJECT

private slots:
    void tallContentOpensAtScreenHeight()
    {
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget dialog;
        auto *area = new QuonTouchArea(&dialog);
        auto *content = new Sized(QSize(300, 3000));
        // The minimum height keeps the content at 3000 even though the dialog is cut to the
        // screen, so a vertical scroll bar is needed.
        content->setMinimumSize(300, 3000);
        area->setWidget(content);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.height(), available.height());
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    }

    void smallContentOpensAtItsSize()
    {
        QWidget dialog;
        auto *area = new QuonTouchArea(&dialog);
        auto *content = new Sized(QSize(200, 120));
        area->setWidget(content);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The content's 200 x 120 plus 30 in each direction gives 230 x 150.
        QCOMPARE(dialog.size(), QSize(230, 150));
    }
};

TAVIX_TEST_MAIN(TstTouchAreaScreen)
#include "tst_toucharea_screen.moc"
