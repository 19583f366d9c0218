/*
 * Tests how QuonPrint opens, numbers and sizes pages. newPage is driven with a painter on a plain
 * image, with one on a QPrinter, and with one that has no device, where a printer chooser has to
 * supply the output; print() and the viewPort functions are checked as well. OpenPrint reveals
 * inherited members and records what paintPage receives. The output is judged from image rows,
 * captured log lines and pdfinfo run on PDF files, so a job has to be ended before its file is
 * read. The chooser is static state, set by scriptDialog and reset after each test.
 */
#include "logcapture.h"
#include "quonprint.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cmath>

namespace {

// The printer members of the page device, for checking what it opened.
class OpenPrint : public QuonPrint
{
public:
    QPrinter *currentPrinter() const { return printer; }
    bool ownsPrinter() const { return ownPrinter; }
    QPainter *currentPagePainter() const { return pagePainter; }
    QList<QRect> painted;
    QPainter::RenderHints hints;
    // The hints are read before the base class paints, so they are those set up before paintPage
    // was called; without a page painter they stay empty.
    void paintPage(const QRect &rect) override
    {
        painted << rect;
        hints = pagePainter ? pagePainter->renderHints() : QPainter::RenderHints();
        QuonPrint::paintPage(rect);
    }
};

// Returns an empty string when the program cannot be started, after which pdfPages yields 0 and
// pdfPageSize 0 x 0.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    return QRegularExpression("Pages:\\s+(\\d+)").match(run("pdfinfo", {pdf})).captured(1).toInt();
}

QSizeF pdfPageSize(const QString &pdf)
{
    const QRegularExpressionMatch m =
        QRegularExpression("Page size:\\s+([\\d.]+) x ([\\d.]+)").match(run("pdfinfo", {pdf}));
    return QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

// At 10 pixels per millimetre a picture of 2100 x 2970 stands for A4 portrait. The density is set
// before a painter opens the image, as the margins in pixels depend on it.
QImage sheet(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.setDotsPerMeterX(10000); // 254 dots per inch, 10 per millimetre
    image.setDotsPerMeterY(10000);
    image.fill(Qt::white);
    return image;
}

// The rows of the image that hold anything but white.
QList<int> paintedRows(const QImage &image)
{
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        // Reading the line as QRgb fits Format_RGB32, which stores 0xffRRGGBB, so white compares
        // equal to qRgb(255, 255, 255). Another pixel format could be misread.
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] != qRgb(255, 255, 255)) {
                rows << y;
                break;
            }
        }
    }
    return rows;
}

} // namespace

// Lets QMarginsF serve as a test data column; the macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QMarginsF)

class TestQuonPrint : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void plainDevice_data();
    void plainDevice();
    void printerPages_data();
    void printerPages();
    void noDevice_data();
    void noDevice();
    void laterPagesOfOwnJob();
    void printWithPainter_data();
    void printWithPainter();
    void printWithActivePainter();
    void printOnDeviceBeforeAnyPage();
    void viewPortF_data();
    void viewPortF();
    void viewPortRoundsHalfToEven_data();
    void viewPortRoundsHalfToEven();

private:
    QString pdfPath(const QString &name) const { return dir.filePath(name); }
    // The chooser of a user who picks PDF output into path (empty: cancels).
    static void scriptDialog(const QString &path, int *asked = nullptr);

    QTemporaryDir dir;
};

void TestQuonPrint::initTestCase()
{
    QVERIFY(dir.isValid());
    // The page counts depend on this tool. A failure here makes Qt Test skip the test functions
    // instead of letting them report 0 pages.
    QVERIFY(!QStandardPaths::findExecutable("pdfinfo").isEmpty());
}

void TestQuonPrint::cleanup()
{
    // Runs after each data row. A chooser left behind could hold a pointer to the counter of a
    // test that has returned.
    QuonPrint::setPrinterChooser(QuonPrint::PrinterChooser());
}

void TestQuonPrint::scriptDialog(const QString &path, int *asked)
{
    // The path is copied into the lambda because the chooser outlives this call; asked is a bare
    // pointer and must live until the chooser is replaced. Returning false with the printer
    // untouched plays the cancelled dialog.
    QuonPrint::setPrinterChooser([path, asked](QPrinter *printer) {
        if (asked)
            ++*asked;
        if (path.isEmpty())
            return false;
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        return true;
    });
}

// Corners are inclusive: in portrait 90 to 2009 is 1920 wide, leaving 90 on both sides, and 90 to
// 2829 is 2740 high, leaving 90 above and 140 below. In landscape the 140 moves to the left edge:
// 140 + 2740 + 90 = 2970.
void TestQuonPrint::plainDevice_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<QString>("viewportLine");
    QTest::newRow("portrait") << QSize(2100, 2970) << QRect(QPoint(90, 90), QPoint(2009, 2829))
                              << "VIEWPORT: margin= 90 / 90   size=1920 / 2740 dpmi: 10.000000 / 10.000000";
    QTest::newRow("landscape") << QSize(2970, 2100) << QRect(QPoint(140, 90), QPoint(2879, 2009))
                               << "VIEWPORT: margin= 140 / 90   size=2740 / 1920 dpmi: 10.000000 / 10.000000";
}

void TestQuonPrint::plainDevice()
{
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    QFETCH(QString, viewportLine);
    QImage image = sheet(size.width(), size.height());
    int asked = 0;
    scriptDialog(QString(), &asked);
    LogCapture log;
    {
        QPainter painter(&image);
        // Declared after the painter and thus destroyed before it, so the object does not outlive
        // the painter it was given. The block ends both before the picture is read.
        OpenPrint print;
        int page = 0;
        QRect rect;
        QVERIFY(print.newPage(&painter, &page, &rect));
        QCOMPARE(rect, expected);
        QCOMPARE(page, 1);
        QVERIFY(!print.currentPrinter());
        QCOMPARE(print.currentPagePainter(), &painter);
        // The painter is left with a solid pen of its former width.
        QCOMPARE(painter.pen().style(), Qt::SolidLine);
        QCOMPARE(painter.pen().width(), 1);
        QVERIFY(painter.isActive());
    }
    QCOMPARE(asked, 0);
    QVERIFY(log.contains(viewportLine));
    QCOMPARE(log.countStartingWith("QuonPrint::newPage( page=0 device=0x"), 1);
    // Only the two marks reach the picture: its first row, and the row 14 mm
    // below the rectangle (the last one of a portrait page).
    const QList<int> rows = paintedRows(image);
    QVERIFY(!rows.isEmpty());
    QVERIFY2(rows.first() <= 1, qPrintable(QString::number(rows.first())));
    // In portrait 2829 + 140 = 2969 is the last row of the picture. In landscape 2009 + 140 = 2149
    // lies beyond the 2100 rows, so that mark is cut off and is not required below.
    const int lastMark = expected.bottom() + 140;
    for (int row : rows)
        QVERIFY2(row <= 1 || qAbs(row - lastMark) <= 1, qPrintable(QString::number(row)));
    if (size.width() < size.height())
        QVERIFY(rows.contains(size.height() - 1));
}

// Beginning the painter already opens the first page, so three calls need two page breaks. With a
// range from 3, four calls yield 4 - 3 + 1 = 2 pages.
void TestQuonPrint::printerPages_data()
{
    QTest::addColumn<int>("fromPage");
    QTest::addColumn<int>("calls");
    QTest::addColumn<int>("pages");
    QTest::newRow("no range: each later call starts a page") << 0 << 3 << 3;
    QTest::newRow("range from 3: pages start from the third call") << 3 << 4 << 2;
}

void TestQuonPrint::printerPages()
{
    QFETCH(int, fromPage);
    QFETCH(int, calls);
    QFETCH(int, pages);
    const QString path = pdfPath(QStringLiteral("pages%1.pdf").arg(fromPage));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    if (fromPage)
        printer.setFromTo(fromPage, 9);
    int asked = 0;
    scriptDialog(QString(), &asked);
    // Opening the painter starts the job, so format, file name and page range have to be set
    // before.
    QPainter painter(&printer);
    {
        OpenPrint print;
        int page = 0;
        for (int call = 0; call < calls; ++call) {
            QRect rect;
            QVERIFY(print.newPage(&painter, &page, &rect));
            QCOMPARE(page, call + 1);
            QCOMPARE(rect, QuonPrint::viewPort(&printer));
            QCOMPARE(print.currentPrinter(), &printer);
            QVERIFY(!print.ownsPrinter());
            painter.drawText(rect, QStringLiteral("Seite %1").arg(page));
        }
    }
    // The printer of the painter's device is not the object's to end.
    QVERIFY(painter.isActive());
    painter.end();
    QCOMPARE(asked, 0);
    QCOMPARE(pdfPages(path), pages);
}

// A rectangle higher than wide asks for portrait. The corners (0, 0) and (-1, -1) make width and
// height 0, and equal sides give landscape.
void TestQuonPrint::noDevice_data()
{
    QTest::addColumn<QString>("output"); // empty: the dialog is cancelled
    QTest::addColumn<QRect>("incoming");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("landscape");
    QTest::newRow("accepted, narrow rectangle") << "accepted.pdf" << QRect(0, 0, 100, 200) << true << false;
    QTest::newRow("accepted, square rectangle") << "square.pdf" << QRect(QPoint(0, 0), QPoint(-1, -1)) << true
                                                << true;
    QTest::newRow("cancelled") << "" << QRect(1, 2, 3, 4) << false << false;
    // The chooser accepts here, but the folder does not exist, so the printer cannot open its file
    // and the outcome has to match a cancelled dialog.
    QTest::newRow("unwritable PDF path") << "missing/folder/out.pdf" << QRect(1, 2, 3, 4) << false << false;
}

void TestQuonPrint::noDevice()
{
    QFETCH(QString, output);
    QFETCH(QRect, incoming);
    QFETCH(bool, accepted);
    QFETCH(bool, landscape);
    const QString path = output.isEmpty() ? QString() : pdfPath(output);
    int asked = 0;
    scriptDialog(path, &asked);
    LogCapture log;
    QPainter painter;
    {
        OpenPrint print;
        // A job opened by the object starts counting anew at 1. On failure the number still goes
        // up, from 5 to 6, while the rectangle stays as it came in.
        int page = 5;
        QRect rect = incoming;
        QCOMPARE(print.newPage(&painter, &page, &rect), accepted);
        QCOMPARE(asked, 1);
        QVERIFY(log.contains("creating PDF- device"));
        QVERIFY(log.contains("QuonPrint::newPage( page=5 device=0x0 PaintEngine=0x0 type=-1)"));
        if (accepted) {
            QCOMPARE(page, 1);
            QVERIFY(print.ownsPrinter());
            QVERIFY(print.currentPrinter());
            QCOMPARE(rect, QuonPrint::viewPort(print.currentPrinter()));
            QCOMPARE(print.currentPrinter()->pageLayout().orientation(),
                     landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
            QVERIFY(painter.isActive());
            painter.drawText(rect, QStringLiteral("eigener Drucker"));
        } else {
            QCOMPARE(page, 6);
            QCOMPARE(rect, incoming);
            QVERIFY(!print.currentPrinter());
            QVERIFY(!painter.isActive());
            QVERIFY(log.contains("unable to setup the printer"));
        }
    }
    // Destroying the object ends the job it opened itself.
    QVERIFY(!painter.isActive());
    if (accepted) {
        QCOMPARE(pdfPages(path), 1);
        const QSizeF size = pdfPageSize(path);
        QCOMPARE(size.width() > size.height(), landscape);
    } else if (!path.isEmpty()) {
        QVERIFY(!QFile::exists(path));
    }
}

void TestQuonPrint::laterPagesOfOwnJob()
{
    const QString path = pdfPath(QStringLiteral("ownjob.pdf"));
    scriptDialog(path);
    QPainter painter;
    {
        OpenPrint print;
        int page = 0;
        QRect rect(0, 0, 10, 20);
        // The first call opens the job through the chooser; from then on the painter has a device,
        // and the later calls add pages to that job. Destroying print finishes the file.
        for (int call = 1; call <= 3; ++call) {
            QVERIFY(print.newPage(&painter, &page, &rect));
            QCOMPARE(page, call);
            QVERIFY(print.ownsPrinter());
            painter.drawText(rect, QStringLiteral("Seite %1").arg(page));
        }
    }
    QVERIFY(!painter.isActive());
    QCOMPARE(pdfPages(path), 3);
}

void TestQuonPrint::printWithPainter_data()
{
    QTest::addColumn<QString>("output");
    QTest::newRow("accepted") << "printed.pdf";
    QTest::newRow("cancelled") << "";
}

void TestQuonPrint::printWithPainter()
{
    QFETCH(QString, output);
    const QString path = output.isEmpty() ? QString() : pdfPath(output);
    scriptDialog(path);
    QPainter painter;
    OpenPrint print;
    int page = 0;
    // print() ends a job it opened itself before returning, so the PDF can be read while the
    // object still exists. After a cancel the page is 1 as well, though nothing was painted.
    print.print(&painter, &page);
    QVERIFY(!painter.isActive());
    QVERIFY(!print.currentPrinter());
    QVERIFY(!print.ownsPrinter());
    QCOMPARE(page, 1);
    if (path.isEmpty()) {
        QVERIFY(print.painted.isEmpty());
        return;
    }
    QCOMPARE(print.painted.size(), 1);
    QCOMPARE(pdfPages(path), 1);
    const QSizeF size = pdfPageSize(path);
    QVERIFY(size.width() > size.height());
}

void TestQuonPrint::printWithActivePainter()
{
    QImage image = sheet(2100, 2970);
    QPainter painter(&image);
    OpenPrint print;
    int page = 0;
    print.print(&painter, &page);
    QCOMPARE(page, 1);
    QCOMPARE(print.painted, QList<QRect>({QRect(QPoint(90, 90), QPoint(2009, 2829))}));
    QVERIFY(print.hints.testFlag(QPainter::Antialiasing));
    QVERIFY(print.hints.testFlag(QPainter::TextAntialiasing));
    QVERIFY(print.hints.testFlag(QPainter::SmoothPixmapTransform));
    // The caller's painter stays the caller's.
    QVERIFY(painter.isActive());
}

void TestQuonPrint::printOnDeviceBeforeAnyPage()
{
    const QString path = pdfPath(QStringLiteral("device.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    OpenPrint print;
    int page = 1; // a later page, without any newPage before
    // Page 1 is taken as already done, so a page break comes first: the file holds two pages
    // although one was painted.
    print.print(&printer, &page);
    QCOMPARE(page, 2);
    QCOMPARE(print.painted, QList<QRect>({QuonPrint::viewPort(&printer)}));
    // The painter used for this job is gone by now, so the pointer to it must not remain.
    QVERIFY(!print.currentPagePainter());
    QCOMPARE(pdfPages(path), 2);

    // An image handed over as the device is left alone: no page is counted or painted.
    QImage image = sheet(100, 100);
    page = 0;
    print.print(&image, &page);
    QCOMPARE(page, 0);
    QCOMPARE(print.painted.size(), 1);
}

// The viewport keeps a quarter inch to the paper edge, and the printer's own margins count towards
// it. 12.7 mm is 0.5 inch and needs nothing more; 2.54 mm is 0.1 inch, which leaves 0.25 - 0.1 =
// 0.15.
void TestQuonPrint::viewPortF_data()
{
    QTest::addColumn<bool>("fullPage");
    QTest::addColumn<QMarginsF>("margins"); // millimetres
    QTest::addColumn<QMarginsF>("expectedInches");
    QTest::newRow("paint rectangle reaches every edge") << true << QMarginsF() << QMarginsF(0.25, 0.25, 0.25, 0.25);
    QTest::newRow("half an inch to every edge") << false << QMarginsF(12.7, 12.7, 12.7, 12.7) << QMarginsF();
    QTest::newRow("only the left edge reached") << false << QMarginsF(0, 12.7, 12.7, 12.7)
                                                << QMarginsF(0.25, 0, 0, 0);
    QTest::newRow("a tenth of an inch at the bottom") << false << QMarginsF(12.7, 12.7, 12.7, 2.54)
                                                      << QMarginsF(0, 0, 0, 0.15);
}

void TestQuonPrint::viewPortF()
{
    QFETCH(bool, fullPage);
    QFETCH(QMarginsF, margins);
    QFETCH(QMarginsF, expectedInches);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath(QStringLiteral("viewport.pdf")));
    printer.setPageSize(QPageSize(QPageSize::A4));
    if (fullPage)
        printer.setFullPage(true);
    else
        QVERIFY(printer.setPageMargins(margins, QPageLayout::Millimeter));
    const QRectF paint = printer.pageLayout().paintRect(QPageLayout::Inch);
    const double r = printer.resolution();
    // Relative to the paint rectangle, not to the paper: the origin is just the extra margin in
    // dots, and the size is the printable area less the extra on both sides.
    const QRectF expected(expectedInches.left() * r, expectedInches.top() * r,
                          (paint.width() - expectedInches.left() - expectedInches.right()) * r,
                          (paint.height() - expectedInches.top() - expectedInches.bottom()) * r);
    const QRectF got = QuonPrint::viewPortF(&printer);
    QVERIFY2(qAbs(got.left() - expected.left()) < 0.5 && qAbs(got.top() - expected.top()) < 0.5
                 && qAbs(got.width() - expected.width()) < 0.5 && qAbs(got.height() - expected.height()) < 0.5,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(got.left())
                            .arg(got.top())
                            .arg(got.width())
                            .arg(got.height())));
}

// The quarter inch margin hits a tie at these resolutions: 0.25 * 2 = 0.5, 0.25 * 6 = 1.5, 0.25 *
// 10 = 2.5. Rounding halves up would give 1, 2 and 3.
void TestQuonPrint::viewPortRoundsHalfToEven_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("margin");
    QTest::newRow("0.5 down to 0") << 2 << 0;
    QTest::newRow("1.5 up to 2") << 6 << 2;
    QTest::newRow("2.5 down to 2") << 10 << 2;
}

void TestQuonPrint::viewPortRoundsHalfToEven()
{
    QFETCH(int, resolution);
    QFETCH(int, margin);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdfPath(QStringLiteral("rounding.pdf")));
    printer.setResolution(resolution);
    // Without printer margins the whole quarter inch has to come from the viewport, which puts the
    // tie into left and top.
    printer.setFullPage(true);
    const QRectF exact = QuonPrint::viewPortF(&printer);
    QCOMPARE(exact.left(), 0.25 * resolution);
    const QRect rounded = QuonPrint::viewPort(&printer);
    QCOMPARE(rounded.left(), margin);
    QCOMPARE(rounded.top(), margin);
    QCOMPARE(rounded.width(), int(std::nearbyint(exact.width())));
}

TAVIX_TEST_MAIN(TestQuonPrint)
#include "tst_quonprint.moc"
