/*
 * Checks the look and structure of the common window frame: the TavixTitle strip, which wraps its
 * text in HTML on a coloured background, and the TavixMainWindow, which puts that strip on top and
 * further widgets below it. Each test builds its own widgets and reads back their properties and
 * log lines, so no state passes between tests.
 */
#include "logcapture.h"
#include "tavixmainwindow.h"
#include "tavixtitle.h"
#include "testenv.h"

#include <QApplication>
#include <QLayout>
#include <QPalette>
#include <QTextDocument>
#include <QtTest>

// A view that refuses closing, as the judging views do while a judging runs.
class BusyView : public TavixMainWindow
{
public:
    bool mayClose() override { return false; }
};

class TestNetFrame : public QObject
{
    Q_OBJECT

private slots:
    void titleLook();
    void titleMarkupIsInterpreted();
    void frameAtStart();
    void frameTitleAndWidgets();
};

// The exact markup is compared, so any change to the wrapping in TavixTitle has to be repeated
// here and in the frame tests.
void TestNetFrame::titleLook()
{
    TavixTitle title(QStringLiteral("X"));
    QCOMPARE(title.text(), QStringLiteral("<HTML><font size=\"+2\" color=\"#FFFFFF\"><b>X</b></font></html>"));
    QVERIFY(title.autoFillBackground());
    // The colour must be the same in all three groups, or the strip would change when the window
    // loses focus or is disabled. It is only painted because autoFillBackground is on.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QBrush brush = title.palette().brush(group, title.backgroundRole());
        QCOMPARE(brush.color(), QColor(1, 80, 5));
        QCOMPARE(brush.style(), Qt::SolidPattern);
    }
    QCOMPARE(title.alignment(), Qt::AlignHCenter | Qt::AlignVCenter);

    // The slot is virtual and wraps; the plain QLabel one does not.
    TavixTitle empty(nullptr);
    // A null text stays empty and is not wrapped in markup.
    QVERIFY(empty.text().isEmpty());
    // Calling by name goes through the meta-object, as a string-based connection would, and must
    // end in the wrapping version.
    QMetaObject::invokeMethod(&empty, "setText", Q_ARG(QString, QStringLiteral("Y")));
    QCOMPARE(empty.text(), QStringLiteral("<HTML><font size=\"+2\" color=\"#FFFFFF\"><b>Y</b></font></html>"));
    // QLabel::setText() is not virtual, so the static type decides and the text stays as given.
    static_cast<QLabel &>(empty).setText(QStringLiteral("plain"));
    QCOMPARE(empty.text(), QStringLiteral("plain"));
}

// A program text with its own markup shows interpreted.
void TestNetFrame::titleMarkupIsInterpreted()
{
    TavixTitle title(QStringLiteral("Obmann&nbsp;<i>1</i>"));
    QCOMPARE(title.textFormat(), Qt::RichText);
    // QTextDocument renders the markup as a reader would see it; toPlainText() also turns the
    // no-break space into an ordinary one.
    QTextDocument shown;
    shown.setHtml(title.text());
    QCOMPARE(shown.toPlainText(), QStringLiteral("Obmann 1")); // no "&nbsp;" or "<i>" left
}

void TestNetFrame::frameAtStart()
{
    // Created before the frame, because the lines checked below are logged during construction.
    LogCapture log;
    TavixMainWindow frame;
    QVERIFY(frame.titleStrip());
    QCOMPARE(frame.titleStrip()->parent(), &frame);
    QCOMPARE(frame.titleStrip()->text(),
             QStringLiteral("<HTML><font size=\"+2\" color=\"#FFFFFF\"><b>Tavix - Qt</b></font></html>"));
    // The qualified call reaches QWidget's own layout, whatever the frame class declares under
    // that name.
    QCOMPARE(frame.QWidget::layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    QCOMPARE(frame.QWidget::layout()->itemAt(0)->widget(), frame.titleStrip());
    QVERIFY(frame.mayClose());
    // The test never calls show(): the frame is visible once constructed.
    QVERIFY(frame.isVisible());
    QCOMPARE(frame.sizePolicy().horizontalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(frame.sizePolicy().verticalPolicy(), QSizePolicy::Maximum);
    QCOMPARE(log.matching("TavixMainWindow::languageChanged()"),
             QStringList({"TavixMainWindow::languageChanged()", "TavixMainWindow::languageChanged() DONE"}));

    BusyView busy;
    // Called through the base class, so this fails if mayClose() stops being virtual.
    TavixMainWindow *asFrame = &busy;
    QVERIFY(!asFrame->mayClose());
}

void TestNetFrame::frameTitleAndWidgets()
{
    TavixMainWindow frame;
    frame.setTitle(QStringLiteral("Obmann Fläche 2"));
    QCOMPARE(frame.titleStrip()->text(),
             QStringLiteral("<HTML><font size=\"+2\" color=\"#FFFFFF\"><b>Obmann Fläche 2</b></font></html>"));
    // Created without a parent; addWidget() makes the frame its parent, which then deletes it.
    auto *content = new QLabel(QStringLiteral("content"));
    frame.addWidget(content);
    QCOMPARE(content->parentWidget(), &frame);
    QCOMPARE(frame.QWidget::layout()->count(), 2);
    QCOMPARE(frame.QWidget::layout()->itemAt(1)->widget(), content);
    // Started only now, so the two lines logged during construction are not counted.
    LogCapture log;
    frame.languageChanged();
    QCOMPARE(log.countStartingWith("TavixMainWindow::languageChanged()"), 2);
}

TAVIX_TEST_MAIN(TestNetFrame)
#include "tst_netframe.moc"
