#include "printjob.h"

#include "printservice.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPaintEngine>
#include <QPainter>
#include <QPrintEngine>
#include <QPrinter>
#include <QTemporaryFile>

#include <cups/cups.h>

namespace {

std::function<void()> &beforeHandOver()
{
    static std::function<void()> step;
    return step;
}

std::function<void()> &beforeAnswer()
{
    static std::function<void()> step;
    return step;
}

QString attributeText(ipp_t *response, const char *name)
{
    ipp_attribute_t *attribute = ippFindAttribute(response, name, IPP_TAG_TEXT);
    return attribute ? QString::fromUtf8(ippGetString(attribute, 0, nullptr)).trimmed() : QString();
}

// A printer name may carry an instance after a slash; the queue is the part before it.
QString queueName(const QPrinter *printer)
{
    return printer->printerName().section(QLatin1Char('/'), 0, 0);
}

// A request of the operation about the queue.
ipp_t *queueRequest(ipp_op_t operation, const QByteArray &queue)
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", queue.constData());
    ipp_t *request = ippNewRequest(operation);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    return request;
}

// The key under which the print dialog leaves the queue's own job options
// (pairs of name and value) on Qt's printer.
const QPrintEngine::PrintEnginePropertyKey queueOptionsKey = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// The job options Qt's printer gives a queue's job: the paper, the copies,
// the sides, the orientation and what the print dialog added.
int jobOptions(const QPrinter *printer, cups_option_t **options)
{
    int count = 0;
    const QPageLayout layout = printer->pageLayout();
    count = cupsAddOption("media", layout.pageSize().key().toLocal8Bit().constData(), count, options);
    const int copies = printer->copyCount();
    if (copies > 1) {
        count = cupsAddOption("copies", QByteArray::number(copies).constData(), count, options);
        if (printer->collateCopies())
            count = cupsAddOption("Collate", "True", count, options);
    }
    const bool portrait = layout.orientation() == QPageLayout::Portrait;
    const char *sides = "one-sided";
    switch (QPrinter::DuplexMode(PrintService::sides(printer))) {
    case QPrinter::DuplexNone:
        break;
    case QPrinter::DuplexAuto:
        sides = portrait ? "two-sided-long-edge" : "two-sided-short-edge";
        break;
    case QPrinter::DuplexLongSide:
        sides = "two-sided-long-edge";
        break;
    case QPrinter::DuplexShortSide:
        sides = "two-sided-short-edge";
        break;
    }
    count = cupsAddOption("sides", sides, count, options);
    if (!portrait)
        count = cupsAddOption("landscape", "", count, options);
    const QStringList added = printer->printEngine()->property(queueOptionsKey).toStringList();
    for (int i = 0; i + 1 < added.size(); i += 2)
        count = cupsAddOption(added.at(i).toLocal8Bit().constData(),
                              added.at(i + 1).toLocal8Bit().constData(), count, options);
    return count;
}

} // namespace

PrintJob::PrintJob(QPrinter *printer)
    : m_printer(printer)
{
}

PrintJob::~PrintJob()
{
    writeToQueue();
}

void PrintJob::setBeforeHandOver(std::function<void()> step)
{
    beforeHandOver() = std::move(step);
}

void PrintJob::setBeforeAnswer(std::function<void()> step)
{
    beforeAnswer() = std::move(step);
}

bool PrintJob::isQueue(const QPrinter *printer)
{
    // The programs' printers write PDF and carry the queue's name
    // (PrintService::setQueue); a printer of Qt's own for a queue is a queue
    // too.
    if (!printer || !printer->outputFileName().isEmpty() || printer->printerName().isEmpty())
        return false;
    // The preview puts an engine of its own on the printer that records the
    // pages: nothing goes to the service then.
    const QPaintEngine *engine = printer->paintEngine();
    return !engine || engine->type() != QPaintEngine::Picture;
}

bool PrintJob::begin(QPainter *painter)
{
    m_result = Printed;
    m_reason.clear();
    m_exchangesMs = 0;
    const bool queue = isQueue(m_printer);
    QElapsedTimer clock;
    clock.start();
    const bool ready = !queue || queueReady(PrintService::answerTimeoutMs);
    m_exchangesMs = clock.elapsed();
    if (!ready) {
        m_result = Refused;
        qDebug().noquote() << "PrintJob::begin: the queue" << m_printer->printerName()
                           << "takes no job:" << m_reason;
        return false;
    }
    if (queue && !writeToFile()) {
        m_result = NotWritten;
        qDebug().noquote() << "PrintJob::begin: no file for the pages:" << m_reason;
        return false;
    }
    if (!painter->begin(m_printer)) {
        writeToQueue();
        m_result = NotStarted;
        qDebug() << "PrintJob::begin: the printer could not be started" << m_printer->printerName()
                 << m_printer->outputFileName();
        return false;
    }
    return true;
}

bool PrintJob::end(QPainter *painter)
{
    const bool queue = m_pages != nullptr;
    const bool ended = painter->end();
    if (!ended) {
        writeToQueue();
        m_result = NotFinished;
        qDebug() << "PrintJob::end: the printer did not finish the job" << m_printer->printerName()
                 << m_printer->outputFileName();
        return false;
    }
    if (queue && !writtenWhole()) {
        writeToQueue();
        renewEngine();
        m_result = NotWritten;
        qDebug().noquote() << "PrintJob::end: the pages were not written whole:" << m_reason;
        return false;
    }
    if (queue && beforeHandOver())
        beforeHandOver()();
    if (queue && !handOver()) {
        writeToQueue();
        m_result = Refused;
        qDebug().noquote() << "PrintJob::end: the print service refused the job on"
                           << m_printer->printerName() << ":" << m_reason;
        return false;
    }
    writeToQueue();
    m_result = Printed;
    return true;
}

QString PrintJob::tempFolderFailure(const QString &error)
{
    return tr("die Seiten lassen sich im temporären Ordner %1 nicht schreiben (%2).")
        .arg(QDir::toNativeSeparators(QDir::tempPath()), error);
}

// Qt's printer writes a queue's pages into a file when its engine is given
// a file name; it then sends nothing, keeps its settings for the queue and
// paints the same pages.
bool PrintJob::writeToFile()
{
    m_pages =
        std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("tavix-druck-XXXXXX.pdf")));
    if (!m_pages->open()) {
        m_reason = tempFolderFailure(m_pages->errorString());
        m_pages.reset();
        return false;
    }
    m_printer->printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, m_pages->fileName());
    return true;
}

// Qt's PDF engine ends well also when its writes failed (a full folder): a
// file that does not end as a PDF ends is not handed over. The system's
// words for the failure come from writing to the file once more.
bool PrintJob::writtenWhole()
{
    QFile file(m_pages->fileName());
    if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
        file.seek(qMax<qint64>(0, file.size() - 32));
        if (file.readAll().contains("%%EOF"))
            return true;
    }
    file.close();
    QString error = tr("die Datei ist unvollständig");
    QFile again(m_pages->fileName());
    if (!again.open(QIODevice::Append) || again.write(QByteArray(64 * 1024, ' ')) < 0 || !again.flush())
        error = again.errorString();
    m_reason = tempFolderFailure(error);
    return false;
}

// Qt's PDF engine loses every later write once one failed: the printer
// gets a fresh engine for the same queue, with the job options the print
// window gave, so that its next job prints once the folder has room. A PDF
// printer is renewed by a change of its PDF version and back, which makes
// a new engine without asking the print service.
void PrintJob::renewEngine()
{
    const QString name = m_printer->printerName();
    const QVariant options = m_printer->printEngine()->property(queueOptionsKey);
    if (m_printer->outputFormat() == QPrinter::NativeFormat) {
        PrintService::Offline none;
        m_printer->setOutputFormat(QPrinter::PdfFormat);
    } else {
        const QPrinter::PdfVersion version = m_printer->pdfVersion();
        m_printer->setPdfVersion(version == QPrinter::PdfVersion_1_6 ? QPrinter::PdfVersion_1_4
                                                                     : QPrinter::PdfVersion_1_6);
        m_printer->setPdfVersion(version);
    }
    PrintService::setQueue(m_printer, name);
    if (options.isValid())
        m_printer->printEngine()->setProperty(queueOptionsKey, options);
    qDebug().noquote() << "PrintJob::renewEngine:" << m_printer->printerName();
}

// The printer prints to its queue again; the pages' file is gone.
void PrintJob::writeToQueue()
{
    if (!m_pages)
        return;
    m_printer->printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, QString());
    m_pages.reset();
}

// Gives the painted pages to the queue as Qt's printer would (a job with
// its options, then the file as its one document), all on a connection of
// its own; false with the reason when the service did not take them. The
// pages count as taken only when the service answered them itself, with
// success, before it fell silent for the limit: a service that went away or
// fell silent after the pages went over took nothing the program knows of,
// but may print them all the same, and the reason then says so. A service
// that answered them with a refusal, of the print protocol or of HTTP (too
// large, a password wanted), took nothing: its job is cancelled.
bool PrintJob::handOver()
{
    const QByteArray queue = queueName(m_printer).toUtf8();
    QElapsedTimer clock;
    clock.start();
    // The time the test hooks took does not count, nor the time the service
    // took the pages in: what is left is of the time the job waited for a
    // silent service.
    qint64 hooksMs = 0;
    qint64 takingMs = 0;
    const auto left = [&] {
        return int(silenceLimitMs - m_exchangesMs - clock.elapsed() + hooksMs + takingMs);
    };
    // One exchange waits for a silent service at most its own limit, and no
    // longer than the job has left.
    const auto limit = [&] { return qMin(PrintService::answerTimeoutMs, left()); };
    const auto runHook = [&](const std::function<void()> &hook) {
        QElapsedTimer hookClock;
        hookClock.start();
        hook();
        hooksMs += hookClock.elapsed();
    };
    // With less left, the service's answer to a new job would most likely
    // come too late: a job whose number never came cannot be cancelled, so
    // none is made.
    if (left() < jobMinimumMs) {
        m_reason = PrintService::noAnswer();
        return false;
    }
    bool timedOut = false;
    http_t *http = PrintService::connect(&timedOut, &m_reason, limit());
    if (!http)
        return false;
    const QByteArray resource = "/printers/" + queue;
    ipp_t *request = queueRequest(IPP_OP_CREATE_JOB, queue);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    const QByteArray title = m_printer->docName().toUtf8();
    if (!title.isEmpty())
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "job-name", nullptr, title.constData());
    cups_option_t *options = nullptr;
    const int count = jobOptions(m_printer, &options);
    cupsEncodeOptions2(request, count, options, IPP_TAG_OPERATION);
    cupsEncodeOptions2(request, count, options, IPP_TAG_JOB);
    cupsFreeOptions(count, options);
    ipp_t *response = nullptr;
    if (left() < jobMinimumMs) {
        timedOut = true;
        ippDelete(request);
    } else {
        const PrintService::AnswerLimit watch(http, &timedOut, limit());
        response = PrintService::send(http, request, resource.constData());
    }
    ipp_attribute_t *idAttribute = ippFindAttribute(response, "job-id", IPP_TAG_INTEGER);
    const int id =
        idAttribute && !timedOut && !PrintService::lastRequestFailed() ? ippGetInteger(idAttribute, 0) : 0;
    ippDelete(response);
    bool sent = false;
    // Whether the service itself answered that it does not take the pages
    // (its answer to them, or its words instead of reading them).
    bool pagesRefused = false;
    // Whether the program gave up on the pages before they went over whole
    // (the service fell silent while they went, or the file could not be
    // read) or before any of them went: the service then holds a job
    // without its document, which it cannot print.
    bool pagesCut = false;
    QString failure;
    // Why the library gave up on the pages, where it left its own words or not.
    const auto pagesFailed = [&](http_status_t status) {
        failure = PrintService::lastRequestFailed() ? PrintService::lastRequestError()
                                                    : PrintService::failureOf(http, status);
    };
    // Reads the service's answer to the pages, whole or not; whether it
    // refused them (its refusal is then the failure). Pages that did not go
    // over whole are not taken, whatever the service says of them.
    const auto readAnswer = [&](bool whole) {
        ipp_t *answer = nullptr;
        {
            // The end of the pages may still be on their way to the service.
            const PrintService::AnswerLimit watch(http, &timedOut, PrintService::answerTimeoutMs, left(),
                                                  &takingMs);
            answer = PrintService::answer(http, resource.constData());
        }
        // The service's own answer to the pages decides: the library's
        // status of the last request is the job's creation's still when
        // the connection broke before that answer.
        sent = whole && answer && !timedOut && ippGetStatusCode(answer) <= IPP_STATUS_OK_CONFLICTING;
        const bool refused = !timedOut && !sent && (answer || PrintService::lastRequestRefused());
        if (!sent && !timedOut && (refused || failure.isEmpty()))
            failure = PrintService::lastRequestError();
        ippDelete(answer);
        return refused;
    };
    if (id > 0) {
        const QByteArray name = QFileInfo(m_pages->fileName()).fileName().toUtf8();
        QFile file(m_pages->fileName());
        http_status_t status = HTTP_STATUS_ERROR;
        bool readable = file.open(QIODevice::ReadOnly);
        bool started = false;
        bool whole = false;
        if (readable) {
            ipp_t *document = queueRequest(IPP_OP_SEND_DOCUMENT, queue);
            ippAddInteger(document, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
            ippAddString(document, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                         cupsUser());
            ippAddString(document, IPP_TAG_OPERATION, IPP_TAG_NAME, "document-name", nullptr,
                         name.constData());
            ippAddString(document, IPP_TAG_OPERATION, IPP_TAG_MIMETYPE, "document-format", nullptr,
                         CUPS_FORMAT_AUTO);
            ippAddBoolean(document, IPP_TAG_OPERATION, "last-document", 1);
            // Pages the service keeps taking go on however long they take.
            const PrintService::AnswerLimit watch(http, &timedOut, PrintService::answerTimeoutMs, left(),
                                                  &takingMs);
            status = http_status_t(PrintService::startRequest(http, document, resource.constData()));
            started = status == HTTP_STATUS_CONTINUE && !timedOut;
            whole = started;
            while (whole && !file.atEnd()) {
                const QByteArray block = file.read(64 * 1024);
                readable = !block.isEmpty();
                status = readable ? cupsWriteRequestData(http, block.constData(), size_t(block.size()))
                                  : HTTP_STATUS_ERROR;
                whole = status == HTTP_STATUS_CONTINUE && !timedOut;
            }
        }
        if (!whole && !timedOut)
            pagesFailed(status);
        // A connection that broke while the pages went (a service that went
        // away) leaves what the service took of them to the service.
        pagesCut = !whole && (!started || !readable || timedOut);
        pagesRefused = !whole && !pagesCut && status != HTTP_STATUS_ERROR;
        // A service that refused the pages while they went may have closed
        // the connection at once: its refusal waits to be read.
        if (!whole && !pagesCut && !pagesRefused)
            pagesRefused = readAnswer(false);
        if (whole && beforeAnswer())
            runHook(beforeAnswer());
        // A service that stopped answering while the pages went over is
        // not waited for a second time.
        if (whole && !timedOut)
            pagesRefused = readAnswer(true);
    } else if (!timedOut) {
        failure = PrintService::lastRequestError();
    }
    // Once the service made the job, only its own refusal of the pages, or
    // pages that never went whole, make a job that cannot print: a service
    // that broke the connection or fell silent after that (restarted or
    // killed just after the pages reached its spool) may still print them.
    const bool mayStillBePrinted = id > 0 && !sent && !pagesRefused && !pagesCut;
    // A service that answered each question late, until the job's whole
    // wait was spent, is named by that wait.
    if (timedOut && left() <= spentMarginMs)
        m_reason =
            PrintService::unreachable(tr("keine Antwort nach insgesamt %1 s").arg(silenceLimitMs / 1000));
    else if (timedOut)
        m_reason = PrintService::noAnswer();
    else if (!sent)
        m_reason = failure;
    if (mayStillBePrinted)
        m_reason += QLatin1Char(' ') + mayStillPrint();
    const ipp_status_t status = cupsLastError();
    const bool refused = !sent && !timedOut && !mayStillBePrinted;
    // A job without its whole document, or whose pages the service refused,
    // is no job, also when the service fell silent while the pages went:
    // it is cancelled. One that may still be printed is left to the
    // service: cancelled, a sheet already coming out could be cut short.
    // A service that fell silent is not waited for long once more: the
    // cancel, sent whole, takes effect once it goes on.
    if (id > 0 && !sent && !mayStillBePrinted)
        cancel(http, queue, id,
               timedOut ? cancelMinimumMs
                        : qMin(PrintService::answerTimeoutMs, qMax(left(), cancelMinimumMs)));
    httpClose(http);
    // The service names a queue that stopped taking jobs in general words;
    // the queue's own reason says why, when there is time to ask for it.
    if (refused && left() > 0 &&
        (status == IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS || status == IPP_STATUS_ERROR_NOT_POSSIBLE)) {
        const QString general = m_reason;
        if (queueReady(limit()))
            m_reason = general;
    }
    // A queue removed meanwhile is named, as the other refusals are.
    if (refused && status == IPP_STATUS_ERROR_NOT_FOUND)
        m_reason = queueGone();
    return sent;
}

// Cancels the job on the connection, within msec.
void PrintJob::cancel(http_t *http, const QByteArray &queue, int id, int msec)
{
    ipp_t *request = queueRequest(IPP_OP_CANCEL_JOB, queue);
    ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", id);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    bool timedOut = false;
    bool cancelled = false;
    {
        // Without asking for a go-ahead first: a service held still reads
        // the whole request once it goes on, also after the program stopped
        // waiting for its answer, and cancels the job then; it would drop a
        // request whose go-ahead it cannot send.
        const PrintService::AnswerLimit limit(http, &timedOut, msec);
        if (PrintService::startRequest(http, request, "/jobs/") == HTTP_STATUS_CONTINUE) {
            ipp_t *answer = PrintService::answer(http, "/jobs/");
            cancelled = answer && ippGetStatusCode(answer) <= IPP_STATUS_OK_CONFLICTING;
            ippDelete(answer);
        }
    }
    qDebug().noquote() << "PrintJob::cancel: job" << id << "on" << queue
                       << (timedOut    ? "no answer"
                           : cancelled ? "cancelled"
                                       : "refused");
}

QString PrintJob::mayStillPrint()
{
    return tr("Der Auftrag kann trotzdem noch gedruckt werden, sobald der Druckdienst wieder antwortet: "
              "bitte vor einem neuen Druck am Drucker nachsehen.");
}

QString PrintJob::queueGone() const
{
    return tr("der Drucker %1 ist beim Druckdienst nicht (mehr) eingerichtet.").arg(queueName(m_printer));
}

bool PrintJob::queueReady(int msec)
{
    const QString name = queueName(m_printer);
    ipp_t *request = queueRequest(IPP_OP_GET_PRINTER_ATTRIBUTES, name.toUtf8());
    static const char *const wanted[] = {"printer-is-accepting-jobs", "printer-state",
                                         "printer-state-message"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
    // The answer comes from the service itself, not from what the print
    // dialog saw.
    ipp_t *response = PrintService::ask(request, &m_reason, msec);
    if (!response) {
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            m_reason = queueGone();
        return false;
    }
    ipp_attribute_t *accepting = ippFindAttribute(response, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN);
    ipp_attribute_t *state = ippFindAttribute(response, "printer-state", IPP_TAG_ENUM);
    const QString message = attributeText(response, "printer-state-message");
    QString why;
    if (accepting && !ippGetBoolean(accepting, 0))
        why = tr("der Drucker %1 nimmt keine Aufträge an").arg(name);
    else if (state && ippGetInteger(state, 0) == IPP_PSTATE_STOPPED)
        why = tr("der Drucker %1 ist angehalten").arg(name);
    ippDelete(response);
    if (why.isEmpty())
        return true;
    m_reason = message.isEmpty() ? why + QLatin1Char('.')
                                 : why + QStringLiteral(" (") + message + QStringLiteral(").");
    return false;
}
