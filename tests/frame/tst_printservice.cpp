#include "printerdialog.h"
#include "printerwindow.h"
#include "printjob.h"
#include "printserver.h"
#include "queuechoice.h"
#include "printservice.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include "breakingproxy.h"
#include "delayingproxy.h"
#include "droppedresolver.h"
#include "hostileprintservice.h"
#include "loadgauge.h"
#include "logcapture.h"
#include "previewprinter.h"
#include "printpreview.h"
#include "ratelimitedproxy.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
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

// Asks the service for its queues: the state, with the reason and how long
// the question took.
int askQueues(QString *reason, qint64 *ms)
{
    QElapsedTimer clock;
    clock.start();
    QList<PrintService::Queue> queues;
    QString defaultQueue;
    const int state = int(PrintService::queues(&queues, &defaultQueue, reason));
    *ms = clock.elapsed();
    return state;
}

// One page of noise, many megabytes in the PDF (noise hardly compresses:
// somewhat more than side × side bytes), with a line of text, through the
// job; the job's result.
int printNoise(QPrinter *printer, QString *reason, int side = 2500)
{
    QImage noise(side, side, QImage::Format_RGB32);
    quint32 seed = 4711;
    for (int y = 0; y < noise.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(noise.scanLine(y));
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = seed >> 8;
        }
    }
    PrintJob job(printer);
    QPainter painter;
    if (job.begin(&painter)) {
        painter.drawImage(QRect(0, 0, noise.width(), noise.height()), noise);
        painter.drawText(100, noise.height() + 200, QStringLiteral("Ergebnisliste Rauschen"));
        job.end(&painter);
    }
    *reason = job.reason();
    return int(job.result());
}

// What a child started by passwordNeverPromptedOnATerminal reports of the
// queue question: its time and reason, one a line.
constexpr char childMark[] = "TAVIX_QUEUES_CHILD";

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
        // Nothing went over: the sheet cannot come out later.
        QVERIFY2(!reason.contains(PrintJob::mayStillPrint()), qPrintable(reason));
        QCOMPARE(server.jobDocuments().size(), 0);
        QCOMPARE(printLine(dialog.printer(), &reason), int(PrintJob::Printed));
        QCOMPARE(server.jobDocuments().size(), 1);
    }

    // A service that begins an answer and gives no more of it: the
    // question waits the limit once, not once more while the library reads
    // on; the queue question and a job both name the service.
    void answerCutShort()
    {
        HostilePrintService service(HostilePrintService::HeadOnly);
        QVERIFY(service.isListening());
        useServer(service.address());
        QString reason;
        qint64 queuesMs = 0;
        const LoadGauge queuesGauge;
        QCOMPARE(askQueues(&reason, &queuesMs), int(PrintService::Silent));
        const QString queuesOver = queuesGauge.overLimit(queuesMs, 8000);
        QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach 5 s")), qPrintable(reason));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        const LoadGauge jobGauge;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(printLine(printer.get(), &reason), int(PrintJob::Refused));
        const qint64 jobMs = clock.elapsed();
        const QString jobOver = jobGauge.overLimit(jobMs, 8000);
        qDebug("an answer cut short: queues %lld ms, job %lld ms", queuesMs, jobMs);
        QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach 5 s")), qPrintable(reason));
        for (const QString &over : {queuesOver, jobOver})
            QVERIFY2(over.isEmpty(), qPrintable(over));
    }

public:
    // As the child of passwordNeverPromptedOnATerminal the program asks the
    // service for its queues, writes what came of it and ends.
    TstPrintService()
    {
        if (!qEnvironmentVariableIsSet(childMark))
            return;
        QString reason;
        qint64 ms = 0;
        const LoadGauge gauge;
        const int state = askQueues(&reason, &ms);
        std::printf("state %d\ntook %lld\nqueued %lld\nreason %s\n", state, ms, gauge.queuedMs(),
                    reason.toUtf8().constData());
        std::fflush(stdout);
        m_dir.remove();
        std::_Exit(0);
    }

private slots:
    void hostileService_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("redirect 301") << int(HostilePrintService::Redirect301)
                                      << QStringLiteral("der Druckdienst ist nicht erreichbar (%1: ");
        QTest::newRow("redirect 307") << int(HostilePrintService::Redirect307)
                                      << QStringLiteral("der Druckdienst ist nicht erreichbar (%1: ");
        QTest::newRow("password") << int(HostilePrintService::Password)
                                  << QStringLiteral("der Druckdienst verlangt ein Kennwort (%1).");
    }

    // A service that answers every question with a redirect to itself, or
    // with a request for a password: the queue question and a job each end
    // within the limit, and name the service.
    void hostileService()
    {
        QFETCH(int, kind);
        QFETCH(QString, reason);
        HostilePrintService service{HostilePrintService::Kind(kind)};
        QVERIFY(service.isListening());
        useServer(service.address());
        const QString named = reason.arg(QString::fromLatin1(service.address()));
        QString said;
        qint64 queuesMs = 0;
        const LoadGauge queuesGauge;
        QVERIFY(askQueues(&said, &queuesMs) != PrintService::Answers);
        const QString queuesOver = queuesGauge.overLimit(queuesMs, 8000);
        QVERIFY2(said.startsWith(named), qPrintable(said));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        const LoadGauge jobGauge;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(printLine(printer.get(), &said), int(PrintJob::Refused));
        const qint64 jobMs = clock.elapsed();
        const QString jobOver = jobGauge.overLimit(jobMs, 8000);
        QVERIFY2(said.startsWith(named), qPrintable(said));
        qDebug("%s: queues %lld ms, job %lld ms, %d connections", QTest::currentDataTag(), queuesMs, jobMs,
               service.connections());
        for (const QString &over : {queuesOver, jobOver})
            QVERIFY2(over.isEmpty(), qPrintable(over));
        // A redirect is not followed: one connection a question.
        QVERIFY2(service.connections() <= 4, qPrintable(QString::number(service.connections())));
    }

    void limitCoversReconnections_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("redirect 301") << int(HostilePrintService::Redirect301);
        QTest::newRow("redirect 307, connection closed") << int(HostilePrintService::Redirect307);
    }

    // The library itself follows redirects without end, connecting again
    // each time: a question under an AnswerLimit ends at its limit all the
    // same, as the limit shuts down every connection the library makes to
    // the service until the question ends.
    void limitCoversReconnections()
    {
        QFETCH(int, kind);
        HostilePrintService service{HostilePrintService::Kind(kind)};
        QVERIFY(service.isListening());
        useServer(service.address());
        bool timedOut = false;
        QString failure;
        http_t *http = PrintService::connect(&timedOut, &failure);
        QVERIFY2(http, qPrintable(failure));
        auto close = qScopeGuard([http] { httpClose(http); });
        QElapsedTimer clock;
        clock.start();
        ipp_t *request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
        {
            const PrintService::AnswerLimit limit(http, &timedOut, 2000);
            ippDelete(cupsDoRequest(http, request, "/"));
        }
        const qint64 ms = clock.elapsed();
        qDebug("%s: %lld ms, %d connections", QTest::currentDataTag(), ms, service.connections());
        QVERIFY(timedOut);
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
    }

    // A service that wants a password, asked by a program started from a
    // terminal: nothing is asked on the terminal, no input is awaited, and
    // the answer names the service that wants the password, within the
    // limit.
    void passwordNeverPromptedOnATerminal()
    {
        HostilePrintService service(HostilePrintService::Password);
        QVERIFY(service.isListening());
        useServer(service.address());
        const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
        QByteArrayList environment;
        for (char **entry = environ; *entry; ++entry)
            environment.append(*entry);
        environment.append(QByteArray(childMark) + "=1");
        std::vector<char *> envp;
        for (QByteArray &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        char *argv[] = {const_cast<char *>(self.constData()), nullptr};
        int terminal = -1;
        const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        QVERIFY(child >= 0);
        if (child == 0) {
            ::execve(self.constData(), argv, envp.data());
            ::_exit(127);
        }
        QByteArray shown;
        QElapsedTimer clock;
        clock.start();
        int status = 0;
        bool ended = false;
        while (!ended && clock.elapsed() < 20000) {
            pollfd wait = {terminal, POLLIN, 0};
            if (::poll(&wait, 1, 100) == 1) {
                char bytes[4096];
                const ssize_t n = ::read(terminal, bytes, sizeof bytes);
                if (n > 0)
                    shown.append(bytes, int(n));
            }
            ended = ::waitpid(child, &status, WNOHANG) == child;
        }
        if (!ended) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
        }
        for (;;) {
            pollfd wait = {terminal, POLLIN, 0};
            char bytes[4096];
            ssize_t n = 0;
            if (::poll(&wait, 1, 100) != 1 || (n = ::read(terminal, bytes, sizeof bytes)) <= 0)
                break;
            shown.append(bytes, int(n));
        }
        ::close(terminal);
        const QString text = QString::fromUtf8(shown);
        QVERIFY2(ended, qPrintable(QStringLiteral("still waiting after 20 s; the terminal shows: ") + text));
        QVERIFY2(!text.contains(QStringLiteral("Password"), Qt::CaseInsensitive), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("der Druckdienst verlangt ein Kennwort (%1).")
                                   .arg(QString::fromLatin1(service.address()))),
                 qPrintable(text));
        const QRegularExpression took(QStringLiteral("took (\\d+)"));
        const qint64 ms = took.match(text).captured(1).toLongLong();
        // The child's own wait for a processor while it asked.
        const QRegularExpression queued(QStringLiteral("queued (\\d+)"));
        const QString over = LoadGauge::overLimit(ms, 8000, queued.match(text).captured(1).toLongLong());
        QVERIFY2(over.isEmpty(), qPrintable(over + QLatin1Char('\n') + text));
    }

    // A print server given by a name that cannot be looked up, the name
    // server's packets dropped: the look-up counts within the question's
    // limit, and the answer names the server.
    void nameNotLookedUp()
    {
        DroppedResolver resolver;
        if (!resolver.isActive()) {
            QVERIFY2(!resolver.failed(), qPrintable(resolver.error()));
            QSKIP(qPrintable(resolver.error()));
        }
        useServer("drucker.halle.example:631");
        QString reason;
        qint64 ms = 0;
        LoadGauge gauge;
        const int state = askQueues(&reason, &ms);
        gauge.stop();
        qDebug("a name not looked up: %lld ms, %s", ms, qPrintable(reason));
        QCOMPARE(state, int(PrintService::Silent));
        QVERIFY2(reason.startsWith(
                     QStringLiteral("der Druckdienst ist nicht erreichbar (drucker.halle.example:631: ")),
                 qPrintable(reason));
        const QString over = gauge.overLimit(ms, 8000);
        QVERIFY2(over.isEmpty(), qPrintable(over));
    }

    // A service slow to take the connection (2.5 s and more), then silent:
    // the queue question keeps to its limit in all, the connect within it,
    // and is not given the whole limit once more after the connect (which
    // took 8.5 s and more).
    void slowToConnectThenSilent()
    {
        HostilePrintService service(HostilePrintService::Silent, 2500);
        QVERIFY(service.isListening());
        useServer(service.address());
        QString reason;
        qint64 ms = 0;
        QCOMPARE(askQueues(&reason, &ms), int(PrintService::Silent));
        qDebug("connected after %lld ms, the queue question over after %lld ms", service.firstAcceptedMs(),
               ms);
        QVERIFY2(service.firstAcceptedMs() >= 2500, qPrintable(QString::number(service.firstAcceptedMs())));
        QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach 5 s")), qPrintable(reason));
        QVERIFY2(ms < 7500, qPrintable(QString::number(ms)));
    }

    void pagesNotAnswered_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("mayStillPrint");
        // Pages that did not go over whole are no job the service can print.
        QTest::newRow("silent while the pages go over") << int(HostilePrintService::PagesUnread) << false;
        QTest::newRow("answer a byte at a time") << int(HostilePrintService::AnswerTrickled) << true;
    }

    // A service that falls silent while the pages go over, or answers them
    // a byte at a time, never whole and never silent long enough for the
    // library's own limit: the job waits the limit once (not once more for
    // an answer to pages that never arrived), and a job whose pages did not
    // go over whole is then cancelled within a short time of its own; once
    // the pages went over whole, it says the sheet may still come out.
    void pagesNotAnswered()
    {
        QFETCH(int, kind);
        QFETCH(bool, mayStillPrint);
        HostilePrintService service{HostilePrintService::Kind(kind)};
        QVERIFY(service.isListening());
        useServer(service.address());
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        QElapsedTimer clock;
        LoadGauge gauge;
        PrintJob::setBeforeHandOver([&clock, &gauge] {
            gauge.restart();
            clock.start();
        });
        auto restore = qScopeGuard([] { PrintJob::setBeforeHandOver(nullptr); });
        QString reason;
        QCOMPARE(printNoise(printer.get(), &reason), int(PrintJob::Refused));
        const qint64 ms = clock.elapsed();
        gauge.stop();
        qDebug("%s: the hand-over over after %lld ms", QTest::currentDataTag(), ms);
        QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach 5 s).")), qPrintable(reason));
        QCOMPARE(reason.contains(PrintJob::mayStillPrint()), mayStillPrint);
        const QString over = gauge.overLimit(ms, 10000);
        QVERIFY2(over.isEmpty(), qPrintable(over));
    }

    void beforeThePagesAreAnswered_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::newRow("held still") << "held"
                                    << QStringLiteral("print.sock: keine Antwort nach 5 s). ") +
                                           PrintJob::mayStillPrint();
        QTest::newRow("killed") << "killed" << QStringLiteral("print.sock: ");
    }

    // The service held still, or killed, once the pages went over, before
    // it said whether it took them: the job is not printed, with the service
    // named in its reason, within the limit; the next one prints. (Pages
    // that were whole in a held service's socket are still taken once it
    // goes on: that job cannot be told apart from one the service never
    // saw, and the reason says the sheet may still come out. So does it for
    // a killed service, whose printing may have begun; started again, this
    // one holds no job of it.)
    void beforeThePagesAreAnswered()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, how);
        QFETCH(QString, reason);
        const bool killed = how == QLatin1String("killed");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        PrintJob::setBeforeAnswer([&server, killed] {
            if (killed)
                server.kill();
            else
                QVERIFY(server.setFrozen(true));
        });
        auto restore = qScopeGuard([] { PrintJob::setBeforeAnswer(nullptr); });
        QElapsedTimer clock;
        clock.start();
        QString said;
        const int result = printLine(printer.get(), &said);
        const qint64 printMs = clock.elapsed();
        server.setFrozen(false);
        QVERIFY2(printMs < freeWithinMs, qPrintable(QString::number(printMs)));
        QCOMPARE(result, int(PrintJob::Refused));
        QVERIFY2(said.startsWith(QStringLiteral("der Druckdienst ist nicht erreichbar (")), qPrintable(said));
        QVERIFY2(said.contains(reason), qPrintable(said));
        QVERIFY2(said.endsWith(PrintJob::mayStillPrint()), qPrintable(said));
        PrintJob::setBeforeAnswer(nullptr);
        if (killed) {
            QVERIFY2(server.start(), qPrintable(server.error()));
            QCOMPARE(server.settledDocuments(), 0);
        }
        const int before = server.settledDocuments();
        QCOMPARE(printLine(printer.get(), &said), int(PrintJob::Printed));
        QCOMPARE(server.jobDocuments().size(), before + 1);
    }

    void brokenOffAfterTheSpool_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("mayStillPrint");
        const QString unreachable = QStringLiteral("der Druckdienst ist nicht erreichbar (");
        QTest::newRow("restarted") << "restarted" << unreachable << true;
        QTest::newRow("killed") << "killed" << unreachable << true;
        // The service stays up (its queue stopped, so that the job waits):
        // a cancel after the break would reach it.
        QTest::newRow("connection broken, the service up") << "up" << unreachable << true;
        // A refusal the service answered: the job it had made is gone with its queue.
        QTest::newRow("queue removed before the answer")
            << "removed"
            << QStringLiteral("der Drucker %1 ist beim Druckdienst nicht (mehr) eingerichtet.")
                   .arg(PrintServer::queue())
            << false;
    }

    // The service restarted, or killed, once the pages are in its spool,
    // before its answer to them reached the program (its answer is held
    // back and the connection breaks off; the service is down until the
    // test starts it again): the job is not counted as printed, and since
    // the service may print it all the same, the reason says the sheet may
    // still come out; a sheet that then prints had that sentence. Where the
    // connection alone broke off, the job is left to the service, not
    // cancelled, and prints. A refusal the service answered does not say
    // it. No second job comes of it, and the print keeps to the limit.
    void brokenOffAfterTheSpool()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(QString, how);
        QFETCH(QString, reason);
        QFETCH(bool, mayStillPrint);
        const bool killed = how == QLatin1String("killed");
        const bool removed = how == QLatin1String("removed");
        const bool up = how == QLatin1String("up");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        BreakingProxy proxy;
        QVERIFY(proxy.start(server.socketPath()));
        PrintServer::useAddress(proxy.address());
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        if (removed)
            PrintJob::setBeforeAnswer(
                [&server] { QVERIFY(server.changeWhilePainted(PrintServer::RemovedWhilePainted)); });
        else if (up)
            proxy.armAfterSpoolServiceUp(&server);
        else
            proxy.armAfterSpool(&server, killed);
        // Stopped after the queue was asked, the queue takes the job and holds it.
        if (up)
            PrintJob::setBeforeHandOver(
                [&server] { QVERIFY2(server.setStopped(true), qPrintable(server.error())); });
        auto restore = qScopeGuard([] {
            PrintJob::setBeforeAnswer(nullptr);
            PrintJob::setBeforeHandOver(nullptr);
        });
        LoadGauge gauge;
        QElapsedTimer clock;
        clock.start();
        QString said;
        const int result = printLine(printer.get(), &said);
        const qint64 took = clock.elapsed();
        gauge.stop();
        PrintJob::setBeforeAnswer(nullptr);
        PrintJob::setBeforeHandOver(nullptr);
        qDebug("%s: %lld ms, %s", QTest::currentDataTag(), took, qPrintable(said));
        QCOMPARE(proxy.hasBroken(), !removed);
        QCOMPARE(result, int(PrintJob::Refused));
        QVERIFY2(said.startsWith(reason), qPrintable(said));
        QCOMPARE(said.contains(PrintJob::mayStillPrint()), mayStillPrint);
        const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
        QVERIFY2(over.isEmpty(), qPrintable(over));

        if (up) {
            // Straight to the service: the job waits, not cancelled, and
            // prints once the queue goes on.
            PrintServer::useAddress(server.socketPath().toLocal8Bit());
            QCOMPARE(server.openJobs(), 1);
            QVERIFY2(server.setStopped(false), qPrintable(server.error()));
            QCOMPARE(server.lastJobEndState(), QStringLiteral("completed"));
            QCOMPARE(server.settledDocuments(), 1);
        } else {
            // The service back (a removed queue set up again): what became of the job.
            proxy.checkJobOnceBack(&server, killed, said, PrintJob::mayStillPrint());
        }
        if (QTest::currentTestFailed())
            return;
        // The next print prints (a killed service gives its job's number
        // anew: the job is read back, not counted).
        QCOMPARE(printLine(printer.get(), &said), int(PrintJob::Printed));
        QCOMPARE(server.lastJobEndState(), QStringLiteral("completed"));
    }

    void pagesRefusedByStatus_data()
    {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("reason");
        // The daemon's own limit on what it takes, lower than the pages: it
        // answers them with 413 while or after they go over.
        QTest::newRow("413 of the service's limit")
            << "limited" << QStringLiteral("Request Entity Too Large");
        QTest::newRow("413 after the pages") << "too large" << QStringLiteral("Request Entity Too Large");
        QTest::newRow("401 after the pages")
            << "password" << QStringLiteral("der Druckdienst verlangt ein Kennwort (");
    }

    // A service that answers the pages with an HTTP status that refuses them
    // (too large, a password wanted) took nothing: the job is not printed,
    // its reason names the refusal without saying the sheet may still come
    // out, and the job the service made for the pages is cancelled, so none
    // is left open.
    void pagesRefusedByStatus()
    {
        QFETCH(QString, service);
        QFETCH(QString, reason);
        const bool real = service == QLatin1String("limited");
        if (real && TestEnv::systemTool(QStringLiteral("cupsd")).isEmpty())
            QSKIP("cupsd is not installed");
        PrintServer server;
        std::unique_ptr<HostilePrintService> hostile;
        if (real) {
            server.setMaxRequestSize(4096);
            QVERIFY2(server.start(), qPrintable(server.error()));
        } else {
            hostile = std::make_unique<HostilePrintService>(service == QLatin1String("password")
                                                                ? HostilePrintService::PagesUnauthorized
                                                                : HostilePrintService::PagesTooLarge);
            QVERIFY(hostile->isListening());
            useServer(hostile->address());
        }
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        QString said;
        QCOMPARE(printLine(printer.get(), &said), int(PrintJob::Refused));
        qDebug("%s: %s", QTest::currentDataTag(), qPrintable(said));
        QVERIFY2(said.contains(reason), qPrintable(said));
        QVERIFY2(!said.contains(PrintJob::mayStillPrint()), qPrintable(said));
        if (real) {
            QCOMPARE(server.lastJobEndState(), QStringLiteral("canceled"));
            QCOMPARE(server.openJobs(), 0);
        } else {
            QCOMPARE(hostile->cancelRequests(), 1);
        }
    }

    // What the print window sets arrives at the queue: the copies and
    // whether they are collated, on A4; a page range chosen in the window is
    // on the printer for the painter. The job is read back once the service
    // has put the finished job aside (about a second after its end), as on a
    // busy machine.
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
        QTest::qWait(3000);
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

    void slowService_data()
    {
        QTest::addColumn<int>("minMs");
        QTest::addColumn<int>("maxMs");
        QTest::addColumn<bool>("mustPrint");
        QTest::newRow("answers after 0.6-0.9 s") << 600 << 900 << true;
        // Three of the job's answers take longer than one question's limit
        // together: each exchange keeps to its own.
        QTest::newRow("answers after 1.7-2.5 s") << 1700 << 2500 << true;
        QTest::newRow("answers after 2.5 s") << 2500 << 2500 << true;
        // Each answer just inside the limit of a question: the job's wait
        // for the service ends before its last answer.
        QTest::newRow("answers after 4.9 s") << 4900 << 4900 << false;
    }

    // A service that answers every question late (a print server over a
    // poor link): the print window's question and a job on the queue take a
    // few of its answers, each within its limit, and the job prints. Answers
    // so late that the job stops waiting for them end within the limit, with
    // one box that says the sheet may still come out exactly where it then
    // does; no job is left open without its document.
    void slowService()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(int, minMs);
        QFETCH(int, maxMs);
        QFETCH(bool, mustPrint);
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        DelayingProxy proxy;
        QVERIFY(proxy.start(server.socketPath(), minMs, maxMs));
        PrintServer::useAddress(proxy.address());
        PrinterDialog::setDialogRunner([](PrinterWindow *d) { return chooseQueueAndAccept(d); });
        ScriptedPrompter prompter;
        LoadGauge gauge;
        QElapsedTimer clock;
        clock.start();
        PrinterDialog dialog(nullptr, nullptr);
        QCOMPARE(dialog.exec(), 1);
        QString reason;
        const int result = printLine(dialog.printer(), &reason);
        const qint64 took = clock.elapsed();
        gauge.stop();
        qDebug("%s: %lld ms, %s", QTest::currentDataTag(), took, qPrintable(reason));
        QVERIFY2(prompter.requests().isEmpty(), qPrintable(prompter.texts().join('\n')));
        if (mustPrint)
            QVERIFY2(result == PrintJob::Printed, qPrintable(reason));
        else
            QVERIFY2(result == PrintJob::Printed || result == PrintJob::Refused, qPrintable(reason));
        // Not printed, the reason names the whole wait, not one question's.
        if (result != PrintJob::Printed)
            QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach insgesamt 10 s")), qPrintable(reason));
        const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        // Straight to the service: what became of the job.
        PrintServer::useAddress(server.socketPath().toLocal8Bit());
        const bool mayPrint = result == PrintJob::Printed || reason.contains(PrintJob::mayStillPrint());
        if (mayPrint)
            QCOMPARE(server.lastJobEndState(), QStringLiteral("completed"));
        QCOMPARE(server.settledDocuments(1000), mayPrint ? 1 : 0);
        QCOMPARE(server.openJobs(), 0);
    }

    void pagesOverASlowLink_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("bytesPerSecond");
        // Pages that take well over a question's limit to send.
        QTest::newRow("1.6 MB at 200 KB/s") << 1200 << 200 * 1000;
        QTest::newRow("7.6 MB at 1 MB/s") << 2600 << 1000 * 1000;
    }

    // A large document through a slow link to the service: the service
    // takes the pages all the time they go over, however long that is, so
    // the job waits for nothing and prints, whole, without a box.
    void pagesOverASlowLink()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        QFETCH(int, side);
        QFETCH(int, bytesPerSecond);
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        RateLimitedProxy proxy;
        QVERIFY(proxy.start(server.socketPath(), bytesPerSecond));
        PrintServer::useAddress(proxy.address());
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        QElapsedTimer clock;
        PrintJob::setBeforeHandOver([&clock] { clock.start(); });
        auto restore = qScopeGuard([] { PrintJob::setBeforeHandOver(nullptr); });
        QString reason;
        const int result = printNoise(printer.get(), &reason, side);
        const qint64 took = clock.elapsed();
        const qint64 passed = proxy.passedBytes();
        qDebug("%s: %lld bytes handed over in %lld ms", QTest::currentDataTag(), passed, took);
        QVERIFY2(result == PrintJob::Printed, qPrintable(reason));
        QVERIFY2(took > PrintService::answerTimeoutMs, qPrintable(QString::number(took)));
        PrintServer::useAddress(server.socketPath().toLocal8Bit());
        const QStringList documents = server.jobDocuments();
        QCOMPARE(documents.size(), 1);
        QVERIFY2(QFileInfo(documents.first()).size() > qint64(side) * side,
                 qPrintable(QString::number(QFileInfo(documents.first()).size())));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {documents.first(), QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        QVERIFY2(QString::fromUtf8(text.readAllStandardOutput())
                     .contains(QStringLiteral("Ergebnisliste Rauschen")),
                 "the document arrived cut short");
        QCOMPARE(server.lastJobEndState(), QStringLiteral("completed"));
    }

    // The same slow link, the service held still while the pages go over,
    // more of them than the sockets on the way hold: once it took none of
    // them for the limit, the job is not printed, and without a sentence
    // that it may still come out, since the service never gets them whole;
    // the job is cancelled or ends broken off, so that none is left open
    // once the service goes on.
    void pagesNoLongerTaken()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        PrintServer server;
        QVERIFY2(server.start(), qPrintable(server.error()));
        RateLimitedProxy proxy;
        QVERIFY(proxy.start(server.socketPath(), 200 * 1000));
        PrintServer::useAddress(proxy.address());
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        std::unique_ptr<FreezeLater> freeze;
        LoadGauge gauge;
        QElapsedTimer clock;
        PrintJob::setBeforeHandOver([&] {
            freeze = std::make_unique<FreezeLater>(&server, 2000);
            gauge.restart();
            clock.start();
        });
        auto restore = qScopeGuard([] { PrintJob::setBeforeHandOver(nullptr); });
        QString reason;
        const int result = printNoise(printer.get(), &reason, 2600);
        const qint64 took = clock.elapsed();
        gauge.stop();
        freeze.reset();
        QVERIFY(server.setFrozen(false));
        qDebug("held after 2 s: %lld bytes went over, the hand-over over after %lld ms: %s",
               proxy.passedBytes(), took, qPrintable(reason));
        QCOMPARE(result, int(PrintJob::Refused));
        // The pages' own 5 s of silence, or (on a machine so busy that the
        // questions before them were slow too) the job's 10 s in all.
        QVERIFY2(reason.contains(QStringLiteral("keine Antwort nach 5 s)."))
                     || reason.contains(QStringLiteral("keine Antwort nach insgesamt 10 s).")),
                 qPrintable(reason));
        QVERIFY2(!reason.contains(PrintJob::mayStillPrint()), qPrintable(reason));
        const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
        QVERIFY2(over.isEmpty(), qPrintable(over));
        PrintServer::useAddress(server.socketPath().toLocal8Bit());
        const QString end = server.lastJobEndState();
        QVERIFY2(end == QLatin1String("canceled") || end == QLatin1String("aborted"), qPrintable(end));
        QCOMPARE(server.openJobs(), 0);
    }

    void mostOfTheWaitSpent_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("cancel");
        // The pages go without waiting for a go-ahead that never comes: the
        // wait for it would spend the job's last second.
        QTest::newRow("pages taken, no go-ahead")
            << int(HostilePrintService::PagesTaken) << int(PrintJob::Printed) << QString();
        // A refused job's cancel waits for an answer a second late, longer
        // than the job has left.
        QTest::newRow("pages refused, cancel answered after 1 s")
            << int(HostilePrintService::PagesTooLarge) << int(PrintJob::Refused)
            << QStringLiteral("PrintJob::cancel: job 1 on %1 cancelled").arg(PrintServer::queue());
    }

    // A service that answers the queue's and the job's questions each after
    // 4.6 s, so that less than a second is left of the job's wait for a
    // silent service once the job is made: the pages still go at once and
    // print, and a job whose pages the service refused is still cancelled
    // in a time of its own.
    void mostOfTheWaitSpent()
    {
        QFETCH(int, kind);
        QFETCH(int, result);
        QFETCH(QString, cancel);
        HostilePrintService service(
            HostilePrintService::Kind(kind),
            {{IPP_OP_GET_PRINTER_ATTRIBUTES, 4600}, {IPP_OP_CREATE_JOB, 4600}, {IPP_OP_CANCEL_JOB, 1000}});
        QVERIFY(service.isListening());
        useServer(service.address());
        const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
        PrintService::setQueue(printer.get(), PrintServer::queue());
        LogCapture log;
        QString reason;
        QCOMPARE(printLine(printer.get(), &reason), result);
        qDebug("%s: %s", QTest::currentDataTag(), qPrintable(reason));
        QVERIFY2(!reason.contains(PrintJob::mayStillPrint()), qPrintable(reason));
        if (!cancel.isEmpty())
            QVERIFY2(log.contains(cancel), qPrintable(log.matching(QStringLiteral("PrintJob::")).join('\n')));
    }
};

TAVIX_TEST_MAIN(TstPrintService)
#include "tst_printservice.moc"
