#include "printerdialog.h"
#include "printjob.h"
#include "printserver.h"
#include "printservice.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScopeGuard>
#include <QTcpServer>

#include <cups/cups.h>

namespace {

// A print service that does not answer frees the program within the limit
// and a little more; a limit well above the promised few seconds fails.
constexpr qint64 freeWithinMs = 11000;

// Points this process at the given print server address.
void useServer(const QByteArray &server)
{
    qputenv("CUPS_SERVER", server);
    cupsSetServer(server.constData());
}

// A loopback port that nothing listens on.
quint16 closedPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    return probe.serverPort();
}

} // namespace

// What the programs ask the print service before any printer or print dialog
// is made, and the reasons they give when it cannot be reached.
class TstPrintService : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Points the process at the service in the given state: "answering",
    // "frozen" (held still), "no socket", "refused" (a closed port) or
    // "dropped" (a loopback port whose packets are dropped).
    bool setUp(PrintServer &server, const QString &kind)
    {
        if (kind == QLatin1String("no socket")) {
            useServer(m_dir.filePath(QStringLiteral("none.sock")).toLocal8Bit());
            return true;
        }
        if (kind == QLatin1String("refused")) {
            useServer("127.0.0.1:" + QByteArray::number(closedPort()));
            return true;
        }
        if (kind == QLatin1String("dropped"))
            return server.dropPackets();
        if (!server.start())
            return false;
        return kind != QLatin1String("frozen") || server.setFrozen(true);
    }

    void rows()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("answering") << "answering" << int(PrintService::Answers) << QString();
        QTest::newRow("frozen") << "frozen" << int(PrintService::Silent)
                                << QStringLiteral("keine Antwort nach 5 s");
        QTest::newRow("packets dropped")
            << "dropped" << int(PrintService::Silent) << QStringLiteral("keine Antwort nach 5 s");
        QTest::newRow("no socket") << "no socket" << int(PrintService::Absent)
                                   << QStringLiteral("none.sock: No such file or directory");
        QTest::newRow("connection refused")
            << "refused" << int(PrintService::Absent) << QStringLiteral(": Connection refused");
    }

private slots:
    void cleanup()
    {
        PrinterDialog::setDialogRunner({});
        qunsetenv("CUPS_SERVER");
        cupsSetServer(nullptr);
    }

    void askedFirst_data() { rows(); }

    // The service is asked with the short limit before any printer or print
    // dialog is made: the dialog opens once the service answered, or at
    // once offering file output when there is none; a service that does not
    // answer, or an address whose packets are dropped, is named in one box,
    // soon, and no dialog or printer is made. A PDF printer needs no service.
    void askedFirst()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, kind);
        QFETCH(int, state);
        QFETCH(QString, reason);
        QString why;
        if (kind == QLatin1String("dropped") && !PrintServer::canDropPackets(&why))
            QSKIP(qPrintable(why));
        PrintServer server;
        QVERIFY2(setUp(server, kind), qPrintable(server.error()));
        QElapsedTimer clock;
        clock.start();
        QString said;
        QCOMPARE(int(PrintService::probe(&said)), state);
        QVERIFY2(clock.elapsed() < freeWithinMs, qPrintable(QString::number(clock.elapsed())));
        if (!reason.isEmpty()) {
            QVERIFY2(said.startsWith(QStringLiteral("der Druckdienst ist nicht erreichbar (")),
                     qPrintable(said));
            QVERIFY2(said.contains(reason), qPrintable(said));
        }

        int shown = 0;
        PrinterDialog::setDialogRunner([&shown](QPrintDialog *) {
            ++shown;
            return int(QDialog::Rejected);
        });
        ScriptedPrompter prompter;
        clock.restart();
        PrinterDialog dialog(nullptr, nullptr);
        const int result = dialog.exec();
        const std::unique_ptr<QPrinter> printer = PrintService::newPrinter(&said);
        const std::unique_ptr<QPrinter> pdf = PrintService::newPdfPrinter();
        QVERIFY2(clock.elapsed() < 2 * freeWithinMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(pdf->outputFormat(), QPrinter::PdfFormat);
        if (state != PrintService::Silent) {
            QCOMPARE(shown, 1);
            QVERIFY(dialog.printer());
            QVERIFY(printer);
            // With no service at all, the dialog offers file output.
            if (state == PrintService::Absent)
                QCOMPARE(printer->outputFormat(), QPrinter::PdfFormat);
            return;
        }
        QCOMPARE(result, PrinterDialog::NoService);
        QCOMPARE(shown, 0);
        QVERIFY(!dialog.printer());
        QVERIFY(!printer);
        QVERIFY2(said.contains(reason), qPrintable(said));
        QCOMPARE(prompter.requests().size(), 1);
        const QString text = ScriptedPrompter::shownText(prompter.requests().first());
        QVERIFY2(text.contains(QStringLiteral("der Druckdienst ist nicht erreichbar (")), qPrintable(text));
        QVERIFY2(text.contains(reason), qPrintable(text));
    }

    void jobReason_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("reason");
        const QString unreachable = QStringLiteral("der Druckdienst ist nicht erreichbar (");
        QTest::newRow("service stopped") << "stopped" << int(PrintJob::Refused)
                                         << unreachable + QStringLiteral("%1: No such file or directory).");
        QTest::newRow("connection refused") << "refused" << int(PrintJob::Refused)
                                            << unreachable + QStringLiteral("%1: Connection refused).");
        QTest::newRow("temporary folder not a folder")
            << "no folder" << int(PrintJob::NotWritten)
            << QStringLiteral("die Seiten lassen sich im temporären Ordner %1 nicht schreiben (");
    }

    // A job on a queue that cannot be printed names the cause the system
    // gave: the service's socket or port, not what closing the connection
    // left behind, or the temporary folder its pages cannot be written into.
    void jobReason()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, kind);
        QFETCH(int, result);
        QFETCH(QString, reason);
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        QString said;
        const std::unique_ptr<QPrinter> printer = PrintService::newPrinter(&said);
        QVERIFY2(printer, qPrintable(said));
        printer->setPrinterName(PrintServer::queue());
        QVERIFY(PrintJob::isQueue(printer.get()));
        const QByteArray tmp = qgetenv("TMPDIR");
        auto restore = qScopeGuard([tmp] { qputenv("TMPDIR", tmp); });
        QString cause;
        if (kind == QLatin1String("stopped")) {
            server.stop();
            cause = QString::fromLocal8Bit(qgetenv("CUPS_SERVER"));
        } else if (kind == QLatin1String("refused")) {
            cause = QStringLiteral("127.0.0.1:%1").arg(closedPort());
            useServer(cause.toLatin1());
        } else {
            // A file where the folder should be: nothing can be made in it.
            cause = TestEnv::writeFile(m_dir.filePath(QStringLiteral("no-folder")), "x");
            qputenv("TMPDIR", cause.toLocal8Bit());
        }
        PrintJob job(printer.get());
        QPainter painter;
        QVERIFY(!job.begin(&painter));
        QCOMPARE(int(job.result()), result);
        QVERIFY2(job.reason().startsWith(reason.arg(cause)), qPrintable(job.reason()));
    }
};

TAVIX_TEST_MAIN(TstPrintService)
#include "tst_printservice.moc"
