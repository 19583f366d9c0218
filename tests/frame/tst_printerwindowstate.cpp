#include "printerwindow.h"
#include "printservice.h"
#include "testenv.h"

#include <QLabel>
#include <QPrinter>
#include <QTest>

#include <memory>

namespace {

// A small laptop's screen.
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

} // namespace

// The print window's state line with a state of some thousand characters:
// the line shows its start, cut, and the window stays on a laptop's screen.
class TstPrinterWindowState : public QObject
{
    Q_OBJECT
private slots:
    void longStateCut_data()
    {
        QTest::addColumn<bool>("queueListed");
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("length");
        // A queue that refuses jobs, with the service's message for it.
        const QString refusing = QString::fromUtf8("nimmt keine Aufträge an (");
        QTest::newRow("a queue's state message, 2,000 characters") << true << refusing << 2000;
        QTest::newRow("a queue's state message, 32,000 characters") << true << refusing << 32000;
        // No queue listed: the line says why (the service's note).
        QTest::newRow("why no queue is listed, 32,000 characters") << false << QString() << 32000;
    }
    void longStateCut()
    {
        QFETCH(bool, queueListed);
        QFETCH(QString, start);
        QFETCH(int, length);
        const QString message = hostileMessage(length);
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
        auto *line = window.findChild<QLabel *>(QStringLiteral("queueState"));
        QVERIFY(line);
        const QString shown = line->text();
        const QString whole = start + message + (queueListed ? QStringLiteral(")") : QString());
        qDebug("a state of %d characters: the line shows %d, the window wants %dx%d", int(whole.size()),
               int(shown.size()), window.sizeHint().width(), window.sizeHint().height());
        // The window needs no more than the screen, nor does its line.
        QVERIFY2(window.sizeHint().width() <= screenWidth && window.sizeHint().height() <= screenHeight,
                 qPrintable(
                     QStringLiteral("%1x%2").arg(window.sizeHint().width()).arg(window.sizeHint().height())));
        QVERIFY2(window.minimumSizeHint().height() <= screenHeight,
                 qPrintable(QString::number(window.minimumSizeHint().height())));
        const int lineHeight = line->heightForWidth(line->width());
        QVERIFY2(lineHeight <= screenHeight / 2, qPrintable(QString::number(lineHeight)));
        // The line shows the state's start as written, cut; the whole state
        // is its tool tip.
        QCOMPARE(shown, whole.left(shownLength) + cutMark);
        QVERIFY2(line->toolTip().contains(message.left(20).toHtmlEscaped()),
                 qPrintable(line->toolTip().left(200)));
    }
};

TAVIX_TEST_MAIN(TstPrinterWindowState)
#include "tst_printerwindowstate.moc"
