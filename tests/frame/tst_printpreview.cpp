/*
 * Works the print preview from outside: widgets and actions are found by object name, actions are
 * triggered and keys typed, and the outcome is read from the widgets, the written files or a
 * PagePainter's record. That painter answers the preview's paint requests, so the same small pages
 * reach the screen, the PDF, the printout and the picture. Answers to modal dialogs are set up
 * before the action that opens them is triggered. cleanup() puts back the dialog callbacks and the
 * default locale, which would otherwise outlive a test. The last two tests do without the painter
 * and check a PreviewPrinter's recording and a printer owned by the caller.
 */
#include "builtinicons.h"
#include "docstestutil.h"
#include "logcapture.h"
#include "modaldriver.h"
#include "previewprinter.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printpreview.h"
#include "printserver.h"
#include "printservice.h"
#include "testenv.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>

namespace {

// The zoom validator reads the system locale's decimal point: pin it before
// the application starts.
const bool localePinned = [] {
    // A namespace-scope initialiser is run before main(), hence before any application object
    // exists. LC_ALL outranks LANG and the single LC_ variables, so the machine's own settings
    // don't show through.
    qputenv("LC_ALL", "C");
    return true;
}();

// Paints `pages` pages, each with a black square at (20, 20) and its number.
struct PagePainter
{
    // 0 is allowed and stands for a document that paints nothing.
    int pages = 1;
    // Counts every request, also one that paints no page. Showing the preview already adds to it,
    // so tests compare it with a value taken just before their action.
    int calls = 0;
    // The printers as handed over, not owned: an entry may be followed only while its printer
    // still lives.
    QList<QPrinter *> printers;
    QList<int> engineTypes;

    // Notes the request before anything is drawn, so the record is there even when no page
    // follows.
    void paint(QPrinter *printer)
    {
        ++calls;
        printers << printer;
        engineTypes << int(printer->paintEngine()->type());
        // Leaves before a QPainter is made: beginning one would already start a document on the
        // printer.
        if (pages == 0)
            return;
        QPainter painter(printer);
        for (int i = 0; i < pages; ++i) {
            // Breaks only between pages: three pages take two breaks, and no blank page trails
            // behind.
            if (i > 0)
                printer->newPage();
            // Covers 20 to 59 in both directions; pictureExport() probes the point (40, 40) in its
            // middle.
            painter.fillRect(QRect(20, 20, 40, 40), Qt::black);
            painter.drawText(100, 100, QStringLiteral("Seite %1").arg(i + 1));
        }
    }
};

// The answer to a save dialog: the name filter if one is given, the path typed into Qt's file name
// field, then accept. The filter is captured by value because the step is run after this function
// has returned.
ModalDriver::Step saveAs(const QString &path, const QString &filter = QString())
{
    ModalDriver::Step step;
    step.action = [filter](QWidget *w) {
        if (auto *dialog = qobject_cast<QFileDialog *>(w))
            if (!filter.isEmpty())
                dialog->selectNameFilter(filter);
    };
    step.fields.insert(QStringLiteral("fileNameEdit"), path);
    step.button = QStringLiteral("accept");
    return step;
}

// Gives null where the preview has no action of that name; the tests that use the result directly
// count on the name being right.
QAction *action(PrintPreview &preview, const char *name)
{
    return preview.findChild<QAction *>(QLatin1String(name));
}

// A combo box has a line edit only while it is editable, so the tests' typing depends on that too.
QLineEdit *zoomEdit(PrintPreview &preview)
{
    return preview.findChild<QComboBox *>(QStringLiteral("zoomBox"))->lineEdit();
}

// QIcon has no comparison of its own, so icons are drawn at one fixed size and compared pixel by
// pixel.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage();
}

} // namespace

class TstPrintPreview : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and removed with its contents at the end of the run. Tests that write
    // here need file names of their own, such as report.pdf, printed1.pdf and alive.pdf.
    QTemporaryDir m_dir;

    // A shown preview over `pages` pages (rendered on show).
    void open(PrintPreview &preview, PagePainter &painter)
    {
        // Connected before show(), since showing is what asks for the pages. The lambda holds the
        // painter by reference, so callers declare it before the preview: locals are destroyed in
        // reverse order, and the painter then outlives the preview.
        connect(&preview, &PrintPreview::paintRequested, this, [&painter](QPrinter *p) { painter.paint(p); });
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // Waits for the count, as the window may be exposed before its pages are rendered. With no
        // pages to paint, 0 is reached at once.
        QTRY_COMPARE(preview.findChild<QPrintPreviewWidget *>()->pageCount(), painter.pages);
    }

private slots:
    void initTestCase()
    {
        DocsTest::pinFont();
        QLocale::setDefault(QLocale::c());
        QVERIFY(m_dir.isValid());
    }
    // Run after every data row, also when a check failed and left the test early. The dialog
    // callbacks capture locals of their test by reference and must not stay set for the next one.
    void cleanup()
    {
        PrinterDialog::setDialogRunner({});
        PrinterDialog::setFileAsker({});
        QLocale::setDefault(QLocale::c());
    }

    void window()
    {
        PagePainter pages;
        PrintPreview preview;
        open(preview, pages);
        QCOMPARE(preview.windowTitle(), QStringLiteral("Print Preview"));
        auto *zoom = preview.findChild<QComboBox *>(QStringLiteral("zoomBox"));
        QStringList entries;
        for (int i = 0; i < zoom->count(); ++i)
            entries << zoom->itemText(i);
        QCOMPARE(entries, QStringList({"50%", "75%", "90%", "100%", "110%", "125%", "150%"}));
        QVERIFY(action(preview, "fitWidthAction")->isChecked());
        // Nine tenths of the free screen, at most 800 by 1200. With 1366x768 free, the width is
        // min(1229, 800) = 800 and the height min(691, 1200) = 691.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        QCOMPARE(preview.size(), QSize(qMin(int(available.width() * 0.9), 800),
                                       qMin(int(available.height() * 0.9), 1200)));
        // The painting ran on the dialog's own A4 printer.
        QVERIFY(!pages.printers.isEmpty());
        QCOMPARE(pages.printers.first()->pageLayout().pageSize().id(), QPageSize::A4);
    }

    // Every tool-bar action shows its built-in picture.
    void icons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("icon");
        QTest::newRow("print") << "printAction" << 26;
        QTest::newRow("pdf") << "pdfAction" << 51;
        QTest::newRow("picture") << "pictureAction" << 53;
        QTest::newRow("previous page") << "prevPageAction" << 38;
        QTest::newRow("next page") << "nextPageAction" << 37;
        QTest::newRow("zoom out") << "zoomOutAction" << 40;
        QTest::newRow("zoom in") << "zoomInAction" << 39;
        QTest::newRow("fit width") << "fitWidthAction" << 42;
        QTest::newRow("fit page") << "fitPageAction" << 41;
    }
    void icons()
    {
        QFETCH(QString, name);
        QFETCH(int, icon);
        PrintPreview preview;
        QAction *shown = action(preview, name.toLatin1().constData());
        QVERIFY(shown);
        // Two null icons give equal null images, so the comparison below means something only once
        // the icon is known to have a picture.
        QVERIFY(!shown->icon().isNull());
        QCOMPARE(imageOf(shown->icon()), imageOf(iconById(icon)));
    }

    void navigation_data()
    {
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("one page") << 1 << false;
        QTest::newRow("ten pages") << 10 << true;
    }
    void navigation()
    {
        QFETCH(int, pages);
        QFETCH(bool, nextEnabled);
        PagePainter painter;
        painter.pages = pages;
        PrintPreview preview;
        open(preview, painter);
        auto *label = preview.findChild<QLabel *>(QStringLiteral("pageCountLabel"));
        auto *field = preview.findChild<QLineEdit *>(QStringLiteral("pageNumEdit"));
        QCOMPARE(label->text(), QStringLiteral("/ %1").arg(pages));
        QCOMPARE(field->text(), QStringLiteral("1"));
        QCOMPARE(action(preview, "prevPageAction")->isEnabled(), false);
        QCOMPARE(action(preview, "nextPageAction")->isEnabled(), nextEnabled);
        // The field has room for as many digits as the page count has, measured in eights: "8" for
        // one page, "88" for ten.
        const QString eights(QString::number(pages).size(), QLatin1Char('8'));
        QCOMPARE(field->width(), field->minimumSizeHint().width() + preview.fontMetrics().horizontalAdvance(eights));
        if (!nextEnabled)
            return;
        // Stepping on must update the number shown and open the way back, which was closed on page
        // 1.
        action(preview, "nextPageAction")->trigger();
        QCOMPARE(field->text(), QStringLiteral("2"));
        QVERIFY(action(preview, "prevPageAction")->isEnabled());
        // A typed page number is taken; a text that is no number is ignored.
        field->setText(QStringLiteral("10"));
        // setText() doesn't emit this signal, and no validator stops a text set that way. Emitting
        // it by hand therefore brings even "x" to the preview's own handling.
        emit field->editingFinished();
        QCOMPARE(preview.findChild<QPrintPreviewWidget *>()->currentPage(), 10);
        field->setText(QStringLiteral("x"));
        emit field->editingFinished();
        QCOMPARE(preview.findChild<QPrintPreviewWidget *>()->currentPage(), 10);
    }

    void zoomSteps()
    {
        PagePainter painter;
        PrintPreview preview;
        open(preview, painter);
        auto *widget = preview.findChild<QPrintPreviewWidget *>();
        QLineEdit *edit = zoomEdit(preview);
        // With the old text selected, the typed digits replace it instead of being added to it.
        edit->selectAll();
        QTest::keyClicks(edit, QStringLiteral("100"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(widget->zoomFactor(), 1.0);
        // One step in and one step out lead back to the start, 100 to 110 to 100, and the field
        // shows the result with one decimal. Either fit button would be wrong now, as the zoom no
        // longer follows the window.
        action(preview, "zoomInAction")->trigger();
        QCOMPARE(edit->text(), QStringLiteral("110.0%"));
        action(preview, "zoomOutAction")->trigger();
        QCOMPARE(edit->text(), QStringLiteral("100.0%"));
        QVERIFY(!action(preview, "fitWidthAction")->isChecked());
        QVERIFY(!action(preview, "fitPageAction")->isChecked());
        action(preview, "fitPageAction")->trigger();
        QVERIFY(action(preview, "fitPageAction")->isChecked());
        QCOMPARE(widget->zoomMode(), QPrintPreviewWidget::FitInView);
    }

    void zoomTyped_data()
    {
        // Each row has the text typed, what the field then holds and the factor after Return. Text
        // can stay in the field and still not be applied: 0.5 and 2000 do, while of 20000 the last
        // digit is not even let in.
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("factor"); // 0: unchanged
        QTest::newRow("250") << "C" << "250" << "250" << 2.5;
        QTest::newRow("1000%") << "C" << "1000%" << "1000%" << 10.0;
        QTest::newRow("125.5") << "C" << "125.5" << "125.5" << 1.255;
        QTest::newRow("0.5") << "C" << "0.5" << "0.5" << 0.0;
        QTest::newRow("2000") << "C" << "2000" << "2000" << 0.0;
        QTest::newRow("20000") << "C" << "20000" << "2000" << 0.0;
        // Under a German locale the field takes a decimal comma.
        QTest::newRow("de 125,5") << "de_DE" << "125,5" << "125,5" << 1.255;
        QTest::newRow("de 87,5%") << "de_DE" << "87,5%" << "87,5%" << 0.875;
        QTest::newRow("de 250") << "de_DE" << "250" << "250" << 2.5;
    }
    void zoomTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, factor);
        // Set before the preview is made: the new default counts for what takes its locale from
        // here on, not for widgets that already exist.
        QLocale::setDefault(QLocale(locale));
        PagePainter painter;
        PrintPreview preview;
        open(preview, painter);
        auto *widget = preview.findChild<QPrintPreviewWidget *>();
        // Taken once the pages are there, so it is the factor that fit-width has settled on.
        const double before = widget->zoomFactor();
        QLineEdit *edit = zoomEdit(preview);
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        QTest::keyClick(edit, Qt::Key_Return);
        // Refused input must leave the fit mode alone as well as the factor, whereas an accepted
        // number ends it.
        if (factor == 0.0) {
            QCOMPARE(widget->zoomFactor(), before);
            QVERIFY(action(preview, "fitWidthAction")->isChecked());
        } else {
            // QCOMPARE compares doubles with a small tolerance, so 125.5 / 100 needn't match 1.255
            // to the last bit.
            QCOMPARE(widget->zoomFactor(), factor);
            QVERIFY(!action(preview, "fitWidthAction")->isChecked());
            QVERIFY(!action(preview, "fitPageAction")->isChecked());
        }
    }

    void pdfExport_data()
    {
        // A name typed without a suffix gets .pdf; one that has a suffix is kept, whatever the
        // suffix is.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "report" << "report.pdf";
        QTest::newRow("own suffix") << "report.out" << "report.out";
    }
    void pdfExport()
    {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        PagePainter painter;
        painter.pages = 2;
        PrintPreview preview;
        open(preview, painter);
        ModalDriver driver;
        // The step has to be queued first: trigger() comes back only after the modal dialog has
        // been dealt with.
        driver.step(saveAs(m_dir.filePath(typed)));
        action(preview, "pdfAction")->trigger();
        QVERIFY(QFile::exists(m_dir.filePath(written)));
        // The "-" makes pdftotext write to standard output. Finding both page texts shows that the
        // page break reached the file too.
        const QString text = DocsTest::run(QStringLiteral("pdftotext"), {m_dir.filePath(written), QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Seite 1")) && text.contains(QStringLiteral("Seite 2")), qPrintable(text));
        QVERIFY(DocsTest::run(QStringLiteral("pdfinfo"), {m_dir.filePath(written)}).contains(QStringLiteral("Lumo")));
        QVERIFY(preview.isVisible());
        QCOMPARE(driver.seen().first().title, QStringLiteral("Export to PDF"));
    }

    void printKeepsPreviewOpen()
    {
        PagePainter painter;
        PrintPreview preview;
        open(preview, painter);
        QList<PrinterWindow *> dialogs;
        // Numbers the output files. The runner only reads it and the file asker counts it up after
        // use, so the first print goes to printed0.pdf and the second to printed1.pdf, which is
        // read at the end.
        int n = 0;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            dialogs << d;
            d->printer()->setOutputFileName(m_dir.filePath(QStringLiteral("printed%1.pdf").arg(n)));
            return int(QDialog::Accepted);
        });
        PrinterDialog::setFileAsker([&](QWidget *, const QString &, const QString &, const QString &) {
            return m_dir.filePath(QStringLiteral("printed%1.pdf").arg(n++));
        });
        const int before = painter.calls;
        action(preview, "printAction")->trigger();
        action(preview, "printAction")->trigger();
        // Each print asks for the pages exactly once; the preview isn't rendered again on the way.
        QCOMPARE(painter.calls, before + 2);
        QCOMPARE(dialogs.size(), 2);
        QCOMPARE(dialogs.at(0), dialogs.at(1)); // the printer choice is kept
        QVERIFY(preview.isVisible());
        QVERIFY(DocsTest::run(QStringLiteral("pdftotext"), {m_dir.filePath(QStringLiteral("printed1.pdf")), "-"})
                    .contains(QStringLiteral("Seite 1")));
    }

    void pictureExport_data()
    {
        // The filter's suffix is added only where none was typed, and a typed one decides the
        // format: pages.jpg stays a JPEG under the BMP filter. The first bytes of the file prove
        // the format, as a name alone would not.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QString>("written"); // empty: no file
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow("png from filter") << "pages" << "PNG ( *.png )" << 3 << "pages.png" << QByteArray("\x89PNG");
        QTest::newRow("suffix over filter") << "pages.jpg" << "BMP ( *.bmp )" << 1 << "pages.jpg"
                                            << QByteArray("\xFF\xD8\xFF");
        QTest::newRow("bmp from filter") << "shot" << "BMP ( *.bmp )" << 1 << "shot.bmp" << QByteArray("BM");
        QTest::newRow("nothing painted") << "empty" << "PNG ( *.png )" << 0 << "" << QByteArray();
    }
    void pictureExport()
    {
        QFETCH(QString, typed);
        QFETCH(QString, filter);
        QFETCH(int, pages);
        QFETCH(QString, written);
        QFETCH(QByteArray, magic);
        // A directory for each row, since the checks below compare its whole listing: exactly the
        // one expected file, or none.
        QTemporaryDir dir;
        PagePainter painter;
        painter.pages = pages;
        PrintPreview preview;
        open(preview, painter);
        ModalDriver driver;
        driver.step(saveAs(dir.filePath(typed), filter));
        LogCapture log;
        const int before = painter.calls;
        action(preview, "pictureAction")->trigger();
        QCOMPARE(painter.calls, before + 1);
        QCOMPARE(painter.engineTypes.last(), int(QPaintEngine::Picture));
        QCOMPARE(driver.seen().first().title, QStringLiteral("Export to pixmap"));
        if (written.isEmpty()) {
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
            return;
        }
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList(written));
        QVERIFY(DocsTest::readAll(dir.filePath(written)).startsWith(magic));
        // The search is for this literal text, so its spelling has to stay the same as in the
        // logged message.
        QVERIFY(log.contains(QStringLiteral("QPreviewPaintEngine::end %1 picturs/pages present").arg(pages)));

        // A fresh printer gives the size of one page in pixels. The picture is one page wide with
        // the pages stacked downwards, so page i starts at i times the page height.
        PreviewPrinter reference;
        const QImage image(dir.filePath(written));
        QCOMPARE(image.size(), QSize(reference.width(), pages * reference.height()));
        for (int i = 0; i < pages; ++i) {
            const int top = i * reference.height();
            // The limits of 40 and 215 leave the same room at the dark and the light end, because
            // JPEG doesn't keep black and white exactly. The second probe, near the bottom right
            // corner, also shows that the page fills its share of the picture.
            QVERIFY(qGray(image.pixel(40, top + 40)) < 40);                                   // the square
            QVERIFY(qGray(image.pixel(reference.width() - 5, top + reference.height() - 5)) > 215); // white
        }
    }

    // The preview made with no printer, and its picture export, ask the
    // print service nothing: held still, it holds neither, and the picture
    // is written at once (the service is let go after 20 s, so that code
    // that asks it fails here instead of hanging).
    void pictureWhileTheServiceIsHeld()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        // Held before the preview is constructed, so that a question asked by the constructor
        // would be caught as well.
        QVERIFY(server.setFrozen(true));
        const ReleaseLater release(server.processId(), 20000);
        QTemporaryDir dir;
        PagePainter painter;
        painter.pages = 2;
        QElapsedTimer clock;
        clock.start();
        PrintPreview preview;
        open(preview, painter);
        // restart() returns the time so far and begins anew, so opening and exporting are timed
        // apart.
        const qint64 openMs = clock.restart();
        ModalDriver driver;
        driver.step(saveAs(dir.filePath(QStringLiteral("pages")), QStringLiteral("PNG ( *.png )")));
        action(preview, "pictureAction")->trigger();
        const qint64 pictureMs = clock.elapsed();
        // Let go before the checks, because a failing QVERIFY leaves the function at once.
        server.setFrozen(false);
        qDebug("with the service held: preview %lld ms, picture %lld ms", openMs, pictureMs);
        // Far below the 20 s after which the service is let go: a preview that had waited for it
        // would be well over this limit.
        QVERIFY2(openMs < 5000, qPrintable(QString::number(openMs)));
        QVERIFY2(pictureMs < 5000, qPrintable(QString::number(pictureMs)));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("pages.png"))));
    }

    // Pen and transform set before a page break still hold on the next page.
    void pageBreakKeepsState()
    {
        PreviewPrinter printer;
        {
            // The inner scope ends the painter, and with it the recording, before the pages are
            // read.
            QPainter painter(&printer);
            // The shift puts the square at 100 to 120 across and 50 to 70 down, with (110, 60) in
            // its middle. Had the second page lost the shift, the square would lie at the origin
            // and colour (10, 10) red.
            painter.translate(100, 50);
            painter.setPen(QPen(Qt::red, 4));
            painter.setBrush(Qt::red);
            painter.drawRect(0, 0, 20, 20);
            printer.newPage();
            painter.drawRect(0, 0, 20, 20);
        }
        const QList<const QPicture *> pages = printer.recordedPages();
        QCOMPARE(pages.size(), 2);
        for (const QPicture *page : pages) {
            QImage image(300, 200, QImage::Format_RGB32);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.drawPicture(0, 0, *page);
            painter.end();
            QCOMPARE(image.pixelColor(110, 60), QColor(Qt::red));
            QCOMPARE(image.pixelColor(10, 10), QColor(Qt::white));
        }
    }

    void callersPrinterStaysAlive()
    {
        QPrinter printer(QPrinter::HighResolution);
        // Letter and full page are both unlike what the preview sets, so the checks show that it
        // changes the caller's own printer, not a copy.
        printer.setPageSize(QPageSize(QPageSize::Letter));
        printer.setFullPage(true);
        {
            PrintPreview preview(&printer);
            QCOMPARE(printer.pageLayout().pageSize().id(), QPageSize::A4);
            QVERIFY(!printer.fullPage());
        }
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("alive.pdf")));
        QPainter painter;
        // The preview is gone by now; the printer must still take a painter and write a readable
        // file, so the preview may not delete a printer it was given.
        QVERIFY(painter.begin(&printer));
        painter.drawText(100, 100, QStringLiteral("noch da"));
        painter.end();
        QVERIFY(DocsTest::run(QStringLiteral("pdftotext"), {m_dir.filePath(QStringLiteral("alive.pdf")), "-"})
                    .contains(QStringLiteral("noch da")));
    }
};

TAVIX_TEST_MAIN(TstPrintPreview)
#include "tst_printpreview.moc"
