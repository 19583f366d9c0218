#include "printerwindow.h"
#include "printservice.h"
#include "testenv.h"

#include <QApplication>
#include <QLabel>
#include <QPrinter>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <memory>

namespace {

// A small laptop's screen, the one the test runs on.
constexpr int screenWidth = 1366;
constexpr int screenHeight = 768;
// The most of a state the window's line shows, and the mark of the cut.
constexpr int shownLength = 240;
const QChar cutMark(0x2026);

// A state message as a hostile service sends it: words, markup and control
// characters, of the given length.
QString hostileMessage(int length)
{
    QString text;
    const QString piece = QStringLiteral("Papierstau <b>Fach 2</b> &amp; Toner\t\x01\x1b[31m ");
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

// A state message of one word: letters and digits, no place to break a line.
QString wordWithoutBlank(int length)
{
    QString text;
    const QString piece = QStringLiteral("PapierstauFach2TonerLeer");
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

// The text of a widget's tool tip as the user reads it (the invisible
// chances to break a line left out).
QString tipText(const QString &toolTip)
{
    QTextDocument document;
    document.setHtml(toolTip);
    return document.toPlainText().remove(QChar(0x200B));
}

// The tool tip's window while one is shown.
QWidget *shownTip()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            return widget;
    return nullptr;
}

bool within(const QSize &size)
{
    return size.width() <= screenWidth && size.height() <= screenHeight;
}

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

} // namespace

// The print window's state line with a state of some thousand characters,
// or of hundreds of line breaks, as a service may send it: the line shows
// its start as one line, cut, and the window and the line's tool tip stay
// on a laptop's screen.
class TstPrinterWindowState : public QObject
{
    Q_OBJECT
private slots:
    void longStateCut_data()
    {
        QTest::addColumn<bool>("queueListed");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("message");
        // A queue that refuses jobs, with the service's message for it.
        const QString refusing = QString::fromUtf8("nimmt keine Aufträge an (");
        QTest::newRow("a queue's state message, 2,000 characters")
            << true << refusing << hostileMessage(2000);
        QTest::newRow("a queue's state message, 32,000 characters")
            << true << refusing << hostileMessage(32000);
        // One word: the line and its tool tip can break it nowhere else.
        QTest::newRow("a queue's state message, 32,000 characters without a blank")
            << true << refusing << wordWithoutBlank(32000);
        // As a rejecting queue's reason of 1,000 bytes can be set.
        QTest::newRow("a queue's state message, 500 line feeds")
            << true << refusing << QStringLiteral("a\n").repeated(500);
        QTest::newRow("a queue's state message, 500 line separators")
            << true << refusing << (QStringLiteral("Fach") + QChar(0x2028)).repeated(500);
        QTest::newRow("a queue's state message, paragraphs and carriage returns")
            << true << refusing
            << (QStringLiteral("Toner") + QChar(0x2029) + QStringLiteral("\r\x0b\x0c") + QChar(0x85))
                   .repeated(300);
        // No queue listed: the line says why (the service's note).
        QTest::newRow("why no queue is listed, 32,000 characters")
            << false << QString() << hostileMessage(32000);
        QTest::newRow("why no queue is listed, 32,000 characters without a blank")
            << false << QString() << wordWithoutBlank(32000);
        QTest::newRow("why no queue is listed, 500 line feeds")
            << false << QString() << QStringLiteral("\nx").repeated(500);
    }
    void longStateCut()
    {
        QFETCH(bool, queueListed);
        QFETCH(QString, start);
        QFETCH(QString, message);
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrinterWindow window(printer.get(), nullptr);
        PrintService::Queue queue;
        queue.name = QStringLiteral("tavixsheets");
        queue.accepting = false;
        queue.message = message;
        if (queueListed)
            window.setQueues({queue}, queue.name);
        else
            window.setQueues({}, QString(), {}, message);
        window.show();
        window.adjustSize();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *line = window.findChild<QLabel *>(QStringLiteral("queueState"));
        QVERIFY(line);
        const QString shown = line->text();
        // The service's text, as trimmed, in the window's words.
        const QString whole = start + message.trimmed() + (queueListed ? QStringLiteral(")") : QString());
        qDebug("a state of %d characters: the line shows %d, the window is %s (wants %s)", int(whole.size()),
               int(shown.size()), qPrintable(sizeText(window.frameGeometry().size())),
               qPrintable(sizeText(window.sizeHint())));
        // The screen is a laptop's, and the window fits on it, as does its line.
        QCOMPARE(window.screen()->geometry().size(), QSize(screenWidth, screenHeight));
        QVERIFY2(within(window.frameGeometry().size()), qPrintable(sizeText(window.frameGeometry().size())));
        QVERIFY2(within(window.sizeHint()), qPrintable(sizeText(window.sizeHint())));
        QVERIFY2(window.minimumSizeHint().height() <= screenHeight,
                 qPrintable(QString::number(window.minimumSizeHint().height())));
        const int lineHeight = line->heightForWidth(line->width());
        QVERIFY2(lineHeight <= screenHeight / 2, qPrintable(QString::number(lineHeight)));
        // One line: no break of any kind, the state's start as written, cut.
        static const QRegularExpression breaks(
            QStringLiteral("[\\n\\r\\x{0b}\\x{0c}\\x{85}\\x{2028}\\x{2029}]"));
        QVERIFY2(!shown.contains(breaks), qPrintable(shown.left(100)));
        QCOMPARE(shown.size(), shownLength + 1);
        QVERIFY(shown.endsWith(cutMark));
        QVERIFY2(shown.simplified().startsWith(whole.simplified().left(100)), qPrintable(shown.left(100)));
        // The tool tip holds more of the state, as written, and fits on the
        // screen too.
        const QString tip = tipText(line->toolTip());
        QVERIFY2(tip.simplified().startsWith(whole.simplified().left(shownLength + 100)),
                 qPrintable(tip.left(400)));
        QToolTip::showText(line->mapToGlobal(line->rect().center()), line->toolTip(), line);
        QTRY_VERIFY(shownTip());
        const QSize tipSize = shownTip()->frameGeometry().size();
        qDebug("its tool tip holds %d characters, %s", int(tip.size()), qPrintable(sizeText(tipSize)));
        QVERIFY2(within(tipSize), qPrintable(sizeText(tipSize)));
        QToolTip::hideText();
    }
};

TAVIX_TEST_MAIN(TstPrinterWindowState)
#include "tst_printerwindowstate.moc"
