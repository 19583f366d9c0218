/*
 * Drives PrinterDialog without anyone at the screen: a dialog runner takes the place of the window
 * being shown, and a file asker takes the place of the save dialog. The runners change the
 * printer, advance a fake clock and return accept or reject; the tests then check the result of
 * exec(), the state of the printer and the prompts recorded. The file output test also paints a
 * page and reads the PDF back with command line tools.
 */
#include "monotonicclock.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printservice.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QTemporaryDir>

namespace {

QString run(const QString &program, const QStringList &args)
{
    // The exit status is not looked at: a tool that is not installed or fails to start gives an
    // empty string, so the caller's contains() check fails.
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void printHello(QPrinter *printer)
{
    // The painter's destructor ends the painting at the end of this scope, which completes the PDF
    // before the caller reads it.
    QPainter painter(printer);
    painter.drawText(100, 100, QStringLiteral("Hallo Druck"));
}

} // namespace

class TstPrinterDialog : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Fake time in milliseconds. It moves only when a runner adds to it and is not reset between
    // tests, so only the differences matter.
    qint64 m_now = 0;

private slots:
    void initTestCase() { MonotonicClock::setSource([this] { return m_now; }); }
    void cleanup()
    {
        // The runners and askers are static and capture locals of the test by reference, so they
        // must not outlast it.
        PrinterDialog::setDialogRunner({});
        PrinterDialog::setFileAsker({});
    }

    void printToFile_data()
    {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("written");
        QTest::newRow("no suffix") << "out" << "out.pdf";
        // A suffix the user typed is kept, even when it is not pdf; only a bare name such as "out"
        // gets ".pdf".
        QTest::newRow("other suffix") << "out.txt" << "out.txt";
    }
    void printToFile()
    {
        QFETCH(QString, entered);
        QFETCH(QString, written);
        ScriptedPrompter prompter;
        QPrinter printer;
        PrinterDialog dlg(&printer, nullptr);
        QString startSeen;
        PrinterDialog::setDialogRunner([this](PrinterWindow *d) {
            d->printer()->setOutputFileName(m_dir.filePath(QStringLiteral("chosen.pdf")));
            m_now += 1000;
            return int(QDialog::Accepted);
        });
        PrinterDialog::setFileAsker([&](QWidget *, const QString &caption, const QString &start,
                                        const QString &filter) {
            startSeen = start;
            // A wrong caption or filter answers like a cancelled save dialog, so exec() gives 0
            // and the first comparison below fails.
            if (caption != QLatin1String("Export to PDF") || filter != QLatin1String("*.pdf"))
                return QString();
            return m_dir.filePath(entered);
        });
        QCOMPARE(dlg.exec(), 1);
        // The save dialog starts from the output file that the window left on the printer.
        QCOMPARE(startSeen, m_dir.filePath(QStringLiteral("chosen.pdf")));
        QCOMPARE(printer.outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(printer.creator(), QStringLiteral("Lumo"));
        QCOMPARE(printer.outputFileName(), m_dir.filePath(written));
        printHello(&printer);
        QVERIFY(run(QStringLiteral("pdfinfo"), {m_dir.filePath(written)}).contains(QStringLiteral("Creator:")));
        QVERIFY(run(QStringLiteral("pdftotext"), {m_dir.filePath(written), QStringLiteral("-")})
                    .contains(QStringLiteral("Hallo Druck")));
        QVERIFY(prompter.requests().isEmpty());
    }

    // Settings changed on the printer between two calls of exec() are back at A4, one copy and no
    // file when the same window opens again.
    void secondExecResetsPrinter()
    {
        QPrinter printer;
        PrinterDialog dlg(&printer, nullptr);
        PrinterDialog::setDialogRunner([this](PrinterWindow *) {
            m_now += 500;
            return int(QDialog::Rejected);
        });
        dlg.exec();
        PrinterWindow *first = dlg.dialog();
        printer.setCopyCount(3);
        printer.setPageSize(QPageSize(QPageSize::A3));
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("x.pdf")));
        QPageSize seenSize;
        int seenCopies = 0;
        // Starts non-empty, so the isEmpty() check at the end also proves that the second runner
        // ran.
        QString seenFile = QStringLiteral("unset");
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            seenSize = d->printer()->pageLayout().pageSize();
            seenCopies = d->printer()->copyCount();
            seenFile = d->printer()->outputFileName();
            m_now += 500;
            return int(QDialog::Rejected);
        });
        QCOMPARE(dlg.exec(), 0);
        QCOMPARE(dlg.dialog(), first);
        QCOMPARE(seenSize.id(), QPageSize::A4);
        QCOMPARE(seenCopies, 1);
        QVERIFY(seenFile.isEmpty());
    }

    // Accepting the window is not enough: an empty file name makes exec() give 0, as a cancel
    // does.
    void cancelledSaveDialogGivesZero()
    {
        QPrinter printer;
        PrinterDialog dlg(&printer, nullptr);
        PrinterDialog::setDialogRunner([this](PrinterWindow *d) {
            d->printer()->setOutputFileName(m_dir.filePath(QStringLiteral("y.pdf")));
            m_now += 1000;
            return int(QDialog::Accepted);
        });
        PrinterDialog::setFileAsker([](QWidget *, const QString &, const QString &, const QString &) {
            return QString();
        });
        QCOMPARE(dlg.exec(), 0);
    }

    void dialogThatReturnsAtOnceWarns()
    {
        ScriptedPrompter prompter;
        QPrinter printer;
        PrinterDialog dlg(&printer, nullptr);
        PrinterDialog::setDialogRunner([this](PrinterWindow *) {
            // 150 ms is below the 200 ms limit, so this rejection counts as a window that never
            // opened and gives one prompt.
            m_now += 150;
            return int(QDialog::Rejected);
        });
        QCOMPARE(dlg.exec(), 0);
        QCOMPARE(prompter.requests().size(), 1);
        QCOMPARE(prompter.requests().first().text,
                 QStringLiteral("Der Druckerdialog konnte nicht geöffnet werden.<br><br>Wahrscheinlich ist auf "
                                "dem Computer <b>kein oder kein Standarddrucker</b> eingerichtet."));
        QCOMPARE(prompter.requests().first().icon, 2);
        QCOMPARE(prompter.requests().first().title, dlg.dialog()->windowTitle());

        // A cancel after 200 ms or more says nothing.
        PrinterDialog::setDialogRunner([this](PrinterWindow *) {
            // Exactly 200 ms tests the limit itself: the count of requests stays at the one from
            // the first call.
            m_now += 200;
            return int(QDialog::Rejected);
        });
        QCOMPARE(dlg.exec(), 0);
        QCOMPARE(prompter.requests().size(), 1);
    }
};

TAVIX_TEST_MAIN(TstPrinterDialog)
#include "tst_printerdialog.moc"
