#include "printerdialog.h"
#include "printerwindow.h"
#include "printjob.h"
#include "printserver.h"
#include "queuechoice.h"
#include "printservice.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include "delayingproxy.h"
#include "previewprinter.h"
#include "printpreview.h"

#include <QElapsedTimer>
#include <QPainter>
#include <QPrinter>
#include <QScopeGuard>
#include <QTcpServer>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>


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

// One page with a line of text, through the job; the job's result.
int printLine(QPrinter *printer, QString *reason)
{
    PrintJob job(printer);
    QPainter painter;
    if (job.begin(&painter)) {
        painter.drawText(100, 100, QStringLiteral("Hallo Druck"));
        job.end(&painter);
    }
    *reason = job.reason();
    return int(job.result());
}

// A service on a loopback port that reads each question and answers it
// only in part: the status line and headers of an answer whose body never
// comes, the connection kept open until it is stopped.
class HalfAnswer
{
public:
    HalfAnswer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~HalfAnswer()
    {
        m_done = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const int fd : m_clients)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    QByteArray address() const { return "127.0.0.1:" + QByteArray::number(m_port); }

private:
    void serve()
    {
        while (!m_done) {
            pollfd wait = {m_listener, POLLIN, 0};
            if (::poll(&wait, 1, 50) != 1)
                continue;
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            m_clients.push_back(client);
            // The question's head; its body is left unread.
            QByteArray head;
            char buffer[4096];
            while (!head.contains("\r\n\r\n")) {
                pollfd more = {client, POLLIN, 0};
                if (::poll(&more, 1, 2000) != 1)
                    break;
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0)
                    break;
                head.append(buffer, int(n));
            }
            const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\n"
                                      "Content-Length: 4096\r\n\r\n";
            if (::send(client, answer.constData(), size_t(answer.size()), MSG_NOSIGNAL) < 0)
                continue;
        }
    }

    int m_listener = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_done{false};
    std::vector<int> m_clients;
    std::thread m_thread;
};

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

    // The service is asked with the short limit before the print dialog
    // opens: once the service answered, or soon offering file output when
    // there is none, it does not answer, or its address drops packets. A
    // PDF printer needs no service.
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
        PrinterDialog::setDialogRunner([&shown](PrinterWindow *) {
            ++shown;
            return int(QDialog::Rejected);
        });
        ScriptedPrompter prompter;
        clock.restart();
        PrinterDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.exec(), 0);
        const std::unique_ptr<QPrinter> pdf = PrintService::newPdfPrinter();
        QVERIFY2(clock.elapsed() < 2 * freeWithinMs, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(pdf->outputFormat(), QPrinter::PdfFormat);
        // The dialog opens in every case: with no service, or one that does
        // not answer, it offers file output; else the service's queue first.
        QCOMPARE(shown, 1);
        QVERIFY(dialog.printer());
        QCOMPARE(dialog.printer()->outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(dialog.dialog()->chosenQueue(),
                 state == PrintService::Answers ? PrintServer::queue() : QString());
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
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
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

    // The programs' printers, the preview's and the picture export's, are
    // made without a question to the service: held still, it holds none of
    // them (it is let go after 20 s, so that code that asks it fails here
    // instead of hanging).
    void printersAskNothing()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY(server.setFrozen(true));
        const ReleaseLater release(server.processId(), 20000);
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<QPrinter> pdf = PrintService::newPdfPrinter();
        const qint64 pdfMs = clock.restart();
        { PreviewPrinter recorder; }
        const qint64 recorderMs = clock.restart();
        { PrintPreview preview; }
        const qint64 previewMs = clock.restart();
        PrintService::setQueue(pdf.get(), PrintServer::queue());
        pdf->setCopyCount(2);
        PrintService::setSides(pdf.get(), QPrinter::DuplexLongSide);
        const qint64 queueMs = clock.elapsed();
        qDebug("made while held: PDF printer %lld ms, recorder %lld ms, preview %lld ms, queue set %lld ms", pdfMs,
               recorderMs, previewMs, queueMs);
        for (const qint64 ms : {pdfMs, recorderMs, previewMs, queueMs})
            QVERIFY2(ms < 3000, qPrintable(QString::number(ms)));
        QVERIFY(PrintJob::isQueue(pdf.get()));
        QCOMPARE(pdf->outputFormat(), QPrinter::PdfFormat);
        QCOMPARE(PrintService::sides(pdf.get()), int(QPrinter::DuplexLongSide));
        server.setFrozen(false);
    }

    // The service held still while the print window is open: accepting it
    // asks nothing, and the job names the service in its reason within the
    // limit; once the service goes on, one print gives one job.
    void frozenWhileTheWindowIsOpen()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        PrinterDialog::setDialogRunner([&server](PrinterWindow *d) {
            server.setFrozen(true);
            d->chooseQueue(PrintServer::queue());
            d->accept();
            return d->result();
        });
        ScriptedPrompter prompter;
        PrinterDialog dialog(nullptr, nullptr);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(dialog.exec(), 1);
        const qint64 choiceMs = clock.restart();
        QString reason;
        const int result = printLine(dialog.printer(), &reason);
        const qint64 printMs = clock.elapsed();
        server.setFrozen(false);
        qDebug("held while the window was open: window %lld ms, print %lld ms", choiceMs, printMs);
        QVERIFY2(choiceMs < 3000, qPrintable(QString::number(choiceMs)));
        QVERIFY2(printMs < freeWithinMs, qPrintable(QString::number(printMs)));
        QCOMPARE(result, int(PrintJob::Refused));
        QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach 5 s")), qPrintable(reason));
        QCOMPARE(server.jobDocuments().size(), 0);
        QCOMPARE(printLine(dialog.printer(), &reason), int(PrintJob::Printed));
        QCOMPARE(server.jobDocuments().size(), 1);
    }

    // A service that begins an answer and gives no more of it: the
    // question waits the limit once, not once more while the library reads
    // on; the queue question and a job both name the service.
    void answerCutShort()
    {
        HalfAnswer service;
        useServer(service.address());
        QElapsedTimer clock;
        clock.start();
        QList<PrintService::Queue> queues;
        QString defaultQueue;
        QString reason;
        QCOMPARE(int(PrintService::queues(&queues, &defaultQueue, &reason)), int(PrintService::Silent));
        const qint64 queuesMs = clock.restart();
        QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach 5 s")), qPrintable(reason));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        QCOMPARE(printLine(printer.get(), &reason), int(PrintJob::Refused));
        const qint64 jobMs = clock.elapsed();
        qDebug("an answer cut short: queues %lld ms, job %lld ms", queuesMs, jobMs);
        QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach 5 s")), qPrintable(reason));
        for (const qint64 ms : {queuesMs, jobMs})
            QVERIFY2(ms < 8000, qPrintable(QString::number(ms)));
    }

    // The service held still once the pages went over, before it said
    // whether it took them: the job is not printed, with the service named
    // in its reason, within the limit; the next one prints. (Pages that were
    // whole in the service's socket are still taken once it goes on: that
    // job cannot be told apart from one the service never saw.)
    void frozenBeforeThePagesAreAnswered()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        PrintJob::setBeforeAnswer([&server] { QVERIFY(server.setFrozen(true)); });
        auto restore = qScopeGuard([] { PrintJob::setBeforeAnswer(nullptr); });
        QElapsedTimer clock;
        clock.start();
        QString reason;
        const int result = printLine(printer.get(), &reason);
        const qint64 printMs = clock.elapsed();
        server.setFrozen(false);
        QVERIFY2(printMs < freeWithinMs, qPrintable(QString::number(printMs)));
        QCOMPARE(result, int(PrintJob::Refused));
        QVERIFY2(reason.contains(QStringLiteral("print.sock: keine Antwort nach 5 s).")), qPrintable(reason));
        PrintJob::setBeforeAnswer(nullptr);
        QCOMPARE(printLine(printer.get(), &reason), int(PrintJob::Printed));
        QVERIFY(!server.jobDocuments().isEmpty());
    }

    // What the print window sets arrives at the queue: the copies and
    // whether they are collated, on A4; a page range chosen in the window is
    // on the printer for the painter.
    void optionsArriveAtTheQueue()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        PrinterDialog::setDialogRunner([](PrinterWindow *d) {
            d->chooseQueue(PrintServer::queue());
            d->setCopies(2, true);
            d->setPages(2, 3);
            d->accept();
            return d->result();
        });
        PrinterDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.exec(), 1);
        QPrinter *printer = dialog.printer();
        QCOMPARE(printer->printerName(), PrintServer::queue());
        QCOMPARE(printer->printRange(), QPrinter::PageRange);
        QCOMPARE(printer->fromPage(), 2);
        QCOMPARE(printer->toPage(), 3);
        QString reason;
        QCOMPARE(printLine(printer, &reason), int(PrintJob::Printed));
        const QVariantMap job = server.lastJobAttributes();
        QCOMPARE(job.value(QStringLiteral("copies")).toInt(), 2);
        QCOMPARE(job.value(QStringLiteral("Collate")).toString(), QStringLiteral("true"));
        QCOMPARE(job.value(QStringLiteral("media")).toString(), QStringLiteral("A4"));
        QCOMPARE(job.value(QStringLiteral("sides")).toString(), QStringLiteral("one-sided"));
    }

    void sidesArriveAtTheQueue_data()
    {
        QTest::addColumn<int>("duplex");
        QTest::addColumn<QString>("sides");
        QTest::newRow("long edge") << int(QPrinter::DuplexLongSide) << "two-sided-long-edge";
        QTest::newRow("short edge") << int(QPrinter::DuplexShortSide) << "two-sided-short-edge";
        QTest::newRow("one side") << int(QPrinter::DuplexNone) << "one-sided";
    }

    // The print window offers both sides where the service says the queue
    // prints them, and the sides chosen arrive at the queue, on A4 also
    // when the queue's own paper is Letter; a queue that prints one side is
    // not offered two.
    void sidesArriveAtTheQueue()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(int, duplex);
        QFETCH(QString, sides);
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        QVERIFY2(server.addDuplexQueue(), qPrintable(server.error()));
        bool oneSidedRefused = false;
        bool chosen = false;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            d->chooseQueue(PrintServer::queue());
            oneSidedRefused = !d->setSides(QPrinter::DuplexLongSide);
            chosen = d->chooseQueue(PrintServer::duplexQueue()) && d->setSides(duplex);
            d->accept();
            return d->result();
        });
        PrinterDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.exec(), 1);
        QVERIFY(oneSidedRefused);
        QVERIFY(chosen);
        QString reason;
        QCOMPARE(printLine(dialog.printer(), &reason), int(PrintJob::Printed));
        const QVariantMap job = server.lastJobAttributes(PrintServer::duplexQueue());
        QCOMPARE(job.value(QStringLiteral("sides")).toString(), sides);
        QCOMPARE(job.value(QStringLiteral("media")).toString(), QStringLiteral("A4"));
    }

    // A service that answers every question after 3 to 4 s: the print
    // window's question and a job on the queue take a few of its answers,
    // each within the limit, and the job prints.
    void slowService()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        DelayingProxy proxy;
        QVERIFY(proxy.start(server.socketPath(), 3000, 4000));
        PrintServer::useAddress(proxy.address());
        PrinterDialog::setDialogRunner([](PrinterWindow *d) { return chooseQueueAndAccept(d); });
        ScriptedPrompter prompter;
        QElapsedTimer clock;
        clock.start();
        PrinterDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.exec(), 1);
        QString reason;
        const int result = printLine(dialog.printer(), &reason);
        const qint64 took = clock.elapsed();
        qDebug("a print over a service that answers after 3-4 s: %lld ms", took);
        QVERIFY2(result == PrintJob::Printed, qPrintable(reason));
        QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
        QCOMPARE(server.jobDocuments().size(), 1);
        QVERIFY2(took < 30000, qPrintable(QString::number(took)));
    }
};

TAVIX_TEST_MAIN(TstPrintService)
#include "tst_printservice.moc"
