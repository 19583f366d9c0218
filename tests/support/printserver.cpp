/*
 * Runs a cupsd of the test's own from a temporary folder and brings it into the states a print
 * test needs: refusing, stopped, frozen, killed or out of reach. start() writes the configuration,
 * launches the service, points this process's CUPS client at its socket, waits for an answer and
 * adds the queue. Later changes to queues go as IPP requests to wherever the client points, while
 * freezing and ending work by signals to the process. Results are read from the spool folder and
 * from the job attributes. The functions at the end freeze the service during a print and check
 * what comes of it.
 */
#include "printserver.h"

#include "loadgauge.h"

#include "scriptedprompter.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>

#include <cups/cups.h>

#include <signal.h>

namespace {

QString socketIn(const QTemporaryDir &dir)
{
    return dir.filePath(QStringLiteral("print.sock"));
}

bool writeText(const QString &path, const QString &text)
{
    // Compares bytes, not characters: "ü" is one character but two bytes in UTF-8, so the length
    // of the QString would be the wrong measure. The flush brings a full disk to light here
    // instead of at closing.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size() && file.flush();
}

void pointAt(const QByteArray &server)
{
    // The variable reaches child processes such as lpoptions; cupsSetServer() changes the client
    // in this process, and there only for the calling thread.
    qputenv("CUPS_SERVER", server);
    cupsSetServer(server.constData());
}

// The loopback port whose packets dropPackets() drops; nothing listens there.
constexpr int droppedPort = 6319;

// The drop rule gets a table of its own, so that deleting the table takes away the chain and the
// rule with it and touches no other rules.
const QString dropTable = QStringLiteral("tavixprint");

} // namespace

PrintServer::PrintServer()
{
    // Puts what the service writes to stderr into the same stream, from which start() quotes it
    // when the service does not answer.
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
}

PrintServer::~PrintServer()
{
    // Has to come before the variable is unset below, because passPackets() points the client back
    // at the socket.
    passPackets();
    stop();
    // Nothing later in this process goes to a service that is gone.
    qunsetenv("CUPS_SERVER");
    cupsSetServer(nullptr);
}

bool PrintServer::isRunning() const
{
    // A service still starting counts as running, and so does a frozen one: SIGSTOP does not end
    // the process.
    return m_daemon.state() != QProcess::NotRunning;
}

bool PrintServer::start()
{
    m_error.clear();
    // A second call on a running service changes nothing and does not set up the queue again;
    // whatever state the queue is in stays.
    if (isRunning())
        return true;
    const QString daemon = TestEnv::systemTool(QStringLiteral("cupsd"));
    if (daemon.isEmpty()) {
        m_error = QStringLiteral("cupsd is not installed");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: ") + m_dir.errorString();
        return false;
    }
    const QString socket = socketIn(m_dir);
    // A Unix socket address has room for 108 bytes on Linux, the closing zero included. The limit
    // is tested in the bytes of the local encoding, as a path with umlauts is longer there than in
    // characters.
    if (socket.toLocal8Bit().size() >= 100) {
        m_error = QStringLiteral("the socket path is too long: ") + socket;
        return false;
    }
    const QDir dir(m_dir.path());
    for (const char *sub : {"root", "spool", "tmp", "cache", "state", "log"}) {
        if (!dir.mkpath(QLatin1String(sub))) {
            m_error = QStringLiteral("cannot make the folder ") + QLatin1String(sub);
            return false;
        }
    }
    // Everyone may do everything, on a socket only this test knows; job
    // documents and the job history stay, so the test can count and read
    // them.
    const QString config =
        QStringLiteral("Listen %1\n"
                       "LogLevel warn\n"
                       "Browsing No\n"
                       "WebInterface No\n"
                       "DefaultAuthType None\n"
                       "PreserveJobHistory Yes\n"
                       "PreserveJobFiles Yes\n"
                       "MaxJobs 0\n"
                       "LimitRequestBody %2\n"
                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                       "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                       "</Policy>\n")
            .arg(socket)
            .arg(m_maxRequestSize);
    // One arg() replaces every %1, so all working folders and logs lie below the temporary folder.
    // FileDevice has to be on because the queues print to a file: address, which cupsd refuses
    // otherwise.
    const QString files = QStringLiteral("ServerRoot %1/root\n"
                                         "RequestRoot %1/spool\n"
                                         "TempDir %1/tmp\n"
                                         "CacheDir %1/cache\n"
                                         "StateDir %1/state\n"
                                         "ErrorLog %1/log/error_log\n"
                                         "AccessLog %1/log/access_log\n"
                                         "PageLog %1/log/page_log\n"
                                         "FileDevice Yes\n")
                              .arg(m_dir.path());
    const QString configPath = dir.filePath(QStringLiteral("cupsd.conf"));
    const QString filesPath = dir.filePath(QStringLiteral("cups-files.conf"));
    if (!writeText(configPath, config) || !writeText(filesPath, files)) {
        m_error = QStringLiteral("cannot write the configuration");
        return false;
    }
    // A killed service leaves its socket file behind. With that gone, the path exists again only
    // when the new service has made it.
    QFile::remove(socket);
    // With -f the service stays in the foreground, so the process that QProcess knows is the
    // service itself; setFrozen() and stop() depend on that for their signals.
    m_daemon.start(daemon,
                   {QStringLiteral("-f"), QStringLiteral("-c"), configPath, QStringLiteral("-s"), filesPath});
    if (!m_daemon.waitForStarted(5000)) {
        m_error = QStringLiteral("cupsd did not start: ") + m_daemon.errorString();
        return false;
    }
    // Must come before waitReady(), whose requests go to the default server of the CUPS client.
    pointAt(socket.toLocal8Bit());
    if (!waitReady(15000)) {
        // Put together before stop(), while the output of the service and the last CUPS error
        // still belong to the failed start.
        m_error = QStringLiteral("cupsd does not answer: ") + QString::fromUtf8(m_daemon.readAll()) +
                  QStringLiteral(" ") + QString::fromUtf8(cupsLastErrorString());
        stop();
        return false;
    }
    return request(IPP_OP_CUPS_ADD_MODIFY_PRINTER, true, QString());
}

QString PrintServer::socketPath() const
{
    return socketIn(m_dir);
}

void PrintServer::useAddress(const QByteArray &server)
{
    // Moves only the client; the service keeps listening on its socket. A later successful start
    // of a service that is not running points the client back there.
    pointAt(server);
}

// To be called from a data function of QTest. The state travels as an int and has to be cast back
// to QueueState for start() or changeWhilePainted(). withRemoved has an effect only together with
// whilePainted, because of the early return.
void PrintServer::addQueueRows(bool withGone, bool whilePainted, bool withRemoved)
{
    QTest::addColumn<int>("queue");
    QTest::addColumn<QString>("reason");
    QTest::newRow("accepting") << int(Accepting) << QString();
    QTest::newRow("refusing") << int(Refusing) << QString::fromUtf8("nimmt keine Aufträge an (Papier fehlt)");
    QTest::newRow("stopped") << int(Stopped) << QStringLiteral("ist angehalten");
    // The cause as the system gave it: the service's socket is gone.
    const QString gone = QStringLiteral("print.sock: No such file or directory).");
    if (withGone)
        QTest::newRow("service gone") << int(Gone) << gone;
    if (!whilePainted)
        return;
    // The queue's own reason, also when it stops taking jobs while the job is painted.
    QTest::newRow("refused while painted")
        << int(RefusedWhilePainted)
        << QString::fromUtf8("der Drucker %1 nimmt keine Aufträge an (Papier fehlt).").arg(queue());
    QTest::newRow("service gone while painted") << int(GoneWhilePainted) << gone;
    QTest::newRow("service frozen while painted")
        << int(FrozenWhilePainted) << QStringLiteral("print.sock: keine Antwort nach 5 s).");
    // A queue deleted meanwhile is named.
    if (withRemoved)
        QTest::newRow("queue removed while painted")
            << int(RemovedWhilePainted)
            << QStringLiteral("der Drucker %1 ist beim Druckdienst nicht (mehr) eingerichtet.").arg(queue());
    // The connection broke off before the answer: the service is named.
    QTest::newRow("service killed before the answer")
        << int(KilledBeforeAnswer) << QStringLiteral("print.sock: ");
}

// The second half of a "while painted" case: start() has left the queue accepting, and the test
// calls this in the middle of the job. States that are not meant for that moment change nothing
// and give true.
bool PrintServer::changeWhilePainted(QueueState state)
{
    if (state == GoneWhilePainted) {
        stop();
        return true;
    }
    if (state == KilledBeforeAnswer) {
        kill();
        return true;
    }
    if (state == FrozenWhilePainted)
        return setFrozen(true);
    if (state == RemovedWhilePainted)
        return request(IPP_OP_CUPS_DELETE_PRINTER, true, QString());
    // Accepting, for example, makes the left side true and no request is sent; RefusedWhilePainted
    // makes it false, so the outcome of setAccepting() is returned.
    return state != RefusedWhilePainted || setAccepting(false, QStringLiteral("Papier fehlt"));
}

// Only Refusing and Stopped are set up here. With any other state, Gone included, the service runs
// and its queue accepts jobs; the change itself is up to the caller.
bool PrintServer::start(QueueState state)
{
    if (!start())
        return false;
    if (state == Refusing)
        return setAccepting(false, QStringLiteral("Papier fehlt"));
    if (state == Stopped)
        return setStopped(true);
    return true;
}

// Stops the process without ending it. Its socket stays open, so a client can still connect but
// gets no answer, which is a different failure from a service that is gone.
bool PrintServer::setFrozen(bool frozen)
{
    // Nothing to signal: true when the service already is in the wanted state, false when it does
    // not run at all.
    if (!isRunning() || frozen == m_frozen)
        return isRunning();
    if (::kill(pid_t(m_daemon.processId()), frozen ? SIGSTOP : SIGCONT) != 0) {
        m_error = QStringLiteral("cannot signal cupsd");
        return false;
    }
    m_frozen = frozen;
    return true;
}

void PrintServer::stop()
{
    if (!isRunning())
        return;
    // A process held by SIGSTOP handles SIGTERM only after it goes on; still frozen, it would sit
    // out the full 10 s below and then be killed. This also resets m_frozen for the next start.
    setFrozen(false);
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(10000)) {
        m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

void PrintServer::kill()
{
    if (!isRunning())
        return;
    // SIGKILL ends a frozen process too, so it need not go on first.
    m_daemon.kill();
    m_daemon.waitForFinished(10000);
    // The next service starts unfrozen; with the flag left set, setFrozen(true) would take it for
    // frozen already and send no signal.
    m_frozen = false;
}

bool PrintServer::waitReady(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // Ends early when the process dies, for instance over a configuration it does not accept. The
    // time is tested between the tries, so a slow request can run past ms.
    while (clock.elapsed() < ms && isRunning()) {
        // Without a queue yet the service answers that it has none: an answer.
        ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_PRINTERS), "/"));
        // The successful IPP status codes end at IPP_STATUS_OK_CONFLICTING; whatever lies above is
        // an error.
        if (cupsLastError() <= IPP_STATUS_OK_CONFLICTING || cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
            return true;
        QThread::msleep(50);
    }
    return false;
}

bool PrintServer::request(int operation, bool accepting, const QString &message)
{
    return request(queue(), operation, accepting, message);
}

// Sends one operation about one queue. accepting counts only for IPP_OP_CUPS_ADD_MODIFY_PRINTER;
// for the others the operation itself says what happens, and the value passed is ignored.
bool PrintServer::request(const QString &name, int operation, bool accepting, const QString &message)
{
    char uri[HTTP_MAX_URI];
    // "localhost" only completes the name of the queue in the request; the connection goes to the
    // server set by pointAt(). The coding flag escapes characters in the name that a URI does not
    // allow.
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.toUtf8().constData());
    ipp_t *ask = ippNewRequest(ipp_op_t(operation));
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    if (operation == IPP_OP_CUPS_ADD_MODIFY_PRINTER) {
        // Jobs run through to their end but print nowhere. Their documents stay in the spool
        // folder, where jobDocuments() finds them.
        ippAddString(ask, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "file:///dev/null");
        ippAddBoolean(ask, IPP_TAG_PRINTER, "printer-is-accepting-jobs", accepting);
        ippAddInteger(ask, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    }
    if (!message.isEmpty())
        ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_TEXT, "printer-state-message", nullptr,
                     message.toUtf8().constData());
    // cupsDoRequest() frees the request it is given, so only the answer is deleted here; that may
    // be null after a failure, which ippDelete() accepts.
    ippDelete(cupsDoRequest(CUPS_HTTP_DEFAULT, ask, "/admin/"));
    // cupsLastError() speaks of the latest request of this thread, so it has to be read before
    // another one is sent.
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        m_error = QStringLiteral("the print service refused %1: %2")
                      .arg(QString::fromUtf8(ippOpString(ipp_op_t(operation))),
                           QString::fromUtf8(cupsLastErrorString()));
        return false;
    }
    return true;
}

bool PrintServer::setAccepting(bool accepting, const QString &reason)
{
    return request(accepting ? IPP_OP_CUPS_ACCEPT_JOBS : IPP_OP_CUPS_REJECT_JOBS, accepting, reason);
}

// A paused queue still takes jobs and keeps them waiting, whereas setAccepting(false) has new jobs
// turned away.
bool PrintServer::setStopped(bool stopped)
{
    return request(stopped ? IPP_OP_PAUSE_PRINTER : IPP_OP_RESUME_PRINTER, true, QString());
}

bool PrintServer::addQueue(const QString &name)
{
    // The operation adds or modifies: for a name that exists already it sets the queue to idle and
    // accepting again instead of failing.
    return request(name, IPP_OP_CUPS_ADD_MODIFY_PRINTER, true, QString());
}

bool PrintServer::setDefault(const QString &name)
{
    return request(name, IPP_OP_CUPS_SET_DEFAULT, true, QString());
}

bool PrintServer::addDuplexQueue()
{
    // A description of a printer with both sides and Letter paper first,
    // which takes PDF as it is.
    const QString ppd = QStringLiteral(
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TAVIXDUP.PPD\"\n*Manufacturer: \"Tavix\"\n"
        "*Product: \"(Tavix Duplex)\"\n*ModelName: \"Tavix Duplex\"\n*ShortNickName: \"Tavix Duplex\"\n"
        "*NickName: \"Tavix Duplex\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
        "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
        "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
        "*cupsFilter: \"application/pdf 0 -\"\n"
        "*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n*DefaultPageSize: Letter\n"
        "*PageSize Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
        "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: Letter\n"
        "*PageRegion Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
        "*PageRegion A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
        "*DefaultImageableArea: Letter\n*ImageableArea Letter: \"18 36 594 756\"\n"
        "*ImageableArea A4: \"18 36 577 806\"\n"
        "*DefaultPaperDimension: Letter\n*PaperDimension Letter: \"612 792\"\n*PaperDimension A4: \"595 842\"\n"
        "*OpenUI *Duplex: PickOne\n*OrderDependency: 20 AnySetup *Duplex\n*DefaultDuplex: None\n"
        "*Duplex None: \"<</Duplex false>>setpagedevice\"\n"
        "*Duplex DuplexNoTumble: \"<</Duplex true/Tumble false>>setpagedevice\"\n"
        "*Duplex DuplexTumble: \"<</Duplex true/Tumble true>>setpagedevice\"\n*CloseUI: *Duplex\n"
        "*DefaultFont: Courier\n*Font Courier: Standard \"(002.004S)\" Standard ROM\n");
    const QString path = m_dir.filePath(QStringLiteral("duplex.ppd"));
    if (!writeText(path, ppd)) {
        m_error = QStringLiteral("cannot write the printer description");
        return false;
    }
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", duplexQueue().toUtf8().constData());
    // Built here and not through request(), because the printer description has to travel as a
    // file along with the attributes.
    ipp_t *ask = ippNewRequest(IPP_OP_CUPS_ADD_MODIFY_PRINTER);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ippAddString(ask, IPP_TAG_PRINTER, IPP_TAG_URI, "device-uri", nullptr, "file:///dev/null");
    ippAddBoolean(ask, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
    ippAddInteger(ask, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    ippDelete(cupsDoFileRequest(CUPS_HTTP_DEFAULT, ask, "/admin/", path.toLocal8Bit().constData()));
    if (cupsLastError() > IPP_STATUS_OK_CONFLICTING) {
        m_error = QStringLiteral("the print service refused the duplex queue: ") +
                  QString::fromUtf8(cupsLastErrorString());
        return false;
    }
    return true;
}

// Works in two requests: the first finds the newest job of the queue, the second reads its
// attributes. The map is empty when the queue has had no job and also when the service gives no
// answer.
QVariantMap PrintServer::lastJobAttributes(const QString &name) const
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.toUtf8().constData());
    ipp_t *ask = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    // Finished jobs must be asked for; without this the service lists only those not completed.
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "all");
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
    ipp_t *jobs = cupsDoRequest(CUPS_HTTP_DEFAULT, ask, "/");
    int lastId = 0;
    for (ipp_attribute_t *attribute = ippFindAttribute(jobs, "job-id", IPP_TAG_INTEGER); attribute;
         attribute = ippFindNextAttribute(jobs, "job-id", IPP_TAG_INTEGER))
        lastId = qMax(lastId, ippGetInteger(attribute, 0));
    ippDelete(jobs);
    // Job numbers start at 1, so 0 means that none was found.
    if (lastId == 0)
        return {};
    // The list of jobs carries a finished job's own attributes only until
    // the service puts it aside, about a second after the end; asked for by
    // its number, the job is read back from its file.
    ask = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddInteger(ask, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", lastId);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "all");
    ipp_t *answer = cupsDoRequest(CUPS_HTTP_DEFAULT, ask, "/");
    QVariantMap job;
    for (ipp_attribute_t *attribute = ippFirstAttribute(answer); attribute;
         attribute = ippNextAttribute(answer)) {
        const char *attributeName = ippGetName(attribute);
        // Attributes without a name are separators between groups, and those of the operation
        // group, such as the character set, describe the answer and not the job.
        if (!attributeName || ippGetGroupTag(attribute) != IPP_TAG_JOB)
            continue;
        char value[1024];
        // Writes enumerated values as their keywords, so job-state reads "completed" and not a
        // number; lastJobEndState() compares with these words. Values longer than the buffer are
        // cut off.
        ippAttributeString(attribute, value, sizeof value);
        job.insert(QString::fromUtf8(attributeName), QString::fromUtf8(value));
    }
    ippDelete(answer);
    return job;
}

// Counts the jobs that are waiting, held or being printed. It also gives 0 when the service does
// not answer, so 0 alone does not show that the service is up.
int PrintServer::openJobs(const QString &name) const
{
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(),
                     "/printers/%s", name.toUtf8().constData());
    ipp_t *ask = ippNewRequest(IPP_OP_GET_JOBS);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "which-jobs", nullptr, "not-completed");
    ippAddString(ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "job-id");
    ipp_t *jobs = cupsDoRequest(CUPS_HTTP_DEFAULT, ask, "/");
    int open = 0;
    for (ipp_attribute_t *attribute = ippFindAttribute(jobs, "job-id", IPP_TAG_INTEGER); attribute;
         attribute = ippFindNextAttribute(jobs, "job-id", IPP_TAG_INTEGER))
        ++open;
    ippDelete(jobs);
    return open;
}

QString PrintServer::lastJobEndState(const QString &name, int waitMs) const
{
    QString state;
    QElapsedTimer clock;
    clock.start();
    // Asks at least once, even with a waitMs of 0. With 10000, a job still at work gives
    // "processing" after about 10 s, while a queue without any job gives an empty text after about
    // 3 s.
    for (;;) {
        state = lastJobAttributes(name).value(QStringLiteral("job-state")).toString();
        const bool ended = state == QLatin1String("completed") || state == QLatin1String("canceled") ||
                           state == QLatin1String("aborted");
        // A service that holds no job gets a few seconds to load its jobs.
        if (ended || clock.elapsed() >= waitMs || (state.isEmpty() && clock.elapsed() >= 3000))
            return state;
        // Waits with the event loop running, so timers and windows of the test go on meanwhile.
        QTest::qWait(100);
    }
}

QStringList PrintServer::jobDocuments() const
{
    const QDir spool(m_dir.filePath(QStringLiteral("spool")));
    QStringList documents;
    // The service names documents by job number and document number, as in d00012-001, so the
    // pattern finds the first document of each job and sorting by name puts the jobs in order.
    // Finished jobs are found only because the configuration keeps job files.
    for (const QString &name : spool.entryList({QStringLiteral("d*-001")}, QDir::Files, QDir::Name))
        documents.append(spool.filePath(name));
    return documents;
}

// Waits until two counts taken quietMs apart agree. Counts of 2, 3 and 3 take two rounds and give
// 3. After 50 rounds it gives the latest count even if that still changes; with 200 ms that is
// about 10 s.
int PrintServer::settledDocuments(int quietMs) const
{
    int count = jobDocuments().size();
    for (int round = 0; round < 50; ++round) {
        QTest::qWait(quietMs);
        const int now = jobDocuments().size();
        if (now == count)
            break;
        count = now;
    }
    return count;
}

// Fills output on success and on failure alike, with the arguments in front, so the caller can put
// it into a message. The tool finds the service through CUPS_SERVER, which it inherits.
bool PrintServer::lpoptions(const QStringList &arguments, QString *output)
{
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(TestEnv::systemTool(QStringLiteral("lpoptions")), arguments);
    // The exit code has a meaning only after a normal exit, hence the order of the tests.
    const bool done =
        tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    *output = QStringLiteral("lpoptions %1: %2")
                  .arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(tool.readAll()));
    return done;
}

QStringList PrintServer::pagesOf(const QString &document)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {document});
    info.waitForFinished(30000);
    QStringList lines;
    // pdfinfo pads its columns; simplified() turns such a line into "Pages: 2", which can be
    // compared as it is. If the tool is missing or fails to read the document, the list is empty.
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Pages:")) || line.startsWith(QLatin1String("Page size:")))
            lines.append(line.simplified());
    return lines;
}

bool PrintServer::canDropPackets(QString *why)
{
    if (TestEnv::systemTool(QStringLiteral("nft")).isEmpty()) {
        *why = QStringLiteral("nft is not installed");
        return false;
    }
    const QString own = QFileInfo(QStringLiteral("/proc/self/ns/net")).symLinkTarget();
    if (own.isEmpty() || own == QFileInfo(QStringLiteral("/proc/1/ns/net")).symLinkTarget()) {
        *why = QStringLiteral("not in a private network namespace (run through tools/netns-exec.sh)");
        return false;
    }
    // Found by trying: some kernels refuse the firewall to the namespace of
    // an ordinary user's test command. Any other failure is left to
    // dropPackets(), whose caller fails with nft's answer.
    QString refusal;
    // The probe table is deleted by the same command that adds it, so a successful try leaves
    // nothing behind.
    if (!TestEnv::firewall(QStringLiteral("nft add table inet tavixprobe && nft delete table inet tavixprobe"),
                           &refusal) &&
        !refusal.isEmpty()) {
        *why = refusal;
        return false;
    }
    return true;
}

// Makes the service unreachable in the slow way. A port where nothing listens refuses a connection
// at once; with its packets dropped the client hears nothing and has to wait for its own timeout.
bool PrintServer::dropPackets()
{
    if (!canDropPackets(&m_error))
        return false;
    // With the rule already in place only the client is pointed at the port again; adding the rule
    // twice would leave a second copy in the chain.
    if (!m_dropping) {
        QString refusal;
        QString said;
        if (!TestEnv::firewall(
                QStringLiteral("nft add table inet %1 && "
                               "nft add chain inet %1 in '{ type filter hook input priority 0 ; }' && "
                               "nft add rule inet %1 in tcp dport %2 drop")
                    .arg(dropTable)
                    .arg(droppedPort),
                &refusal, &said)) {
            m_error = refusal.isEmpty() ? QStringLiteral("nft refused the drop rule: ") + said.trimmed() : refusal;
            // The commands are joined by &&, so a failure at the chain or the rule leaves the
            // table made before it. It may also not exist at all, hence the ignored outcome.
            TestEnv::firewall(QStringLiteral("nft delete table inet %1 2>/dev/null; true").arg(dropTable), nullptr);
            return false;
        }
        m_dropping = true;
    }
    pointAt("127.0.0.1:" + QByteArray::number(droppedPort));
    return true;
}

void PrintServer::passPackets()
{
    // Without a drop rule the client is left where it points, so an address set by useAddress()
    // survives the call.
    if (!m_dropping)
        return;
    TestEnv::firewall(QStringLiteral("nft delete table inet %1").arg(dropTable), nullptr);
    m_dropping = false;
    pointAt(socketIn(m_dir).toLocal8Bit());
}

// Lets a stopped process go on after a while, from a thread, for callers that are blocked
// themselves. The wait goes in steps of 50 ms so that the destructor can cut it short, and is
// rounded up to them: 120 becomes about 150 ms. The signal goes straight to the process, so
// m_frozen of a PrintServer does not change.
ReleaseLater::ReleaseLater(qint64 pid, int afterMs)
    : m_thread([this, pid, afterMs] {
        for (int waited = 0; waited < afterMs && !m_done; waited += 50)
            QThread::msleep(50);
        ::kill(pid_t(pid), SIGCONT);
    })
{
}

ReleaseLater::~ReleaseLater()
{
    // Ends the wait early, but the thread still sends SIGCONT before it is joined, so the process
    // is not left stopped.
    m_done = true;
    m_thread.join();
}

// Freezes the service from a thread while the caller prints. This wait cannot be cut short: the
// destructor returns only after the freeze has been tried, so the server has to outlive the
// object.
FreezeLater::FreezeLater(PrintServer *server, int afterMs)
    : m_thread([server, afterMs] {
        QThread::msleep(static_cast<unsigned long>(afterMs));
        server->setFrozen(true);
    })
{
}

FreezeLater::~FreezeLater()
{
    m_thread.join();
}

qint64 printHeldAfter(PrintServer *server, int atMs, const std::function<void()> &print)
{
    QElapsedTimer clock;
    qint64 took = 0;
    {
        const FreezeLater freeze(server, atMs);
        clock.start();
        print();
        // Taken before the scope ends, where the destructor waits for the freeze. A print of 400
        // ms with atMs at 3000 gives 400, although the whole call takes about 3 s.
        took = clock.elapsed();
    }
    // Only after the thread has been joined; earlier, a late freeze could follow and leave the
    // service held for the next print.
    server->setFrozen(false);
    return took;
}

namespace {
// Counts for the whole process and is not set back, so users compare its value before and after a
// print.
int unlistedWindows = 0;
}

void PrintServer::noteWindowWithoutQueue()
{
    ++unlistedWindows;
}

int PrintServer::windowsWithoutQueue()
{
    return unlistedWindows;
}

// Uses the QVERIFY macros, which on failure leave only this function; a caller with more to do has
// to ask QTest::currentTestFailed() afterwards. The service must be running with an accepting
// queue, since the first print sets the measure for the others.
void printHeldAtRandomMoments(PrintServer *server, ScriptedPrompter *prompter, const char *what,
                              const std::function<void()> &print, const QString &boxText,
                              const std::function<void(const QString &trial, bool printed)> &check)
{
    // Drawn anew for each run and named in the messages, so the moments of a failed run can be
    // drawn again from it.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    int boxes = 0;
    int unlisted = 0;
    qint64 longest = 0;
    // How long a print takes with the service answering.
    prompter->clear();
    QElapsedTimer once;
    once.start();
    print();
    // At least 1, because bounded() needs a range that is not empty.
    const quint32 printMs = quint32(qMax<qint64>(1, once.elapsed()));
    // A box here would mean that the print failed, and its time would be no measure for the
    // trials.
    QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
    for (int trial = 0; trial < 30; ++trial) {
        // Every other moment falls within the time a print takes, while it
        // still talks to the service.
        const int at = int(random.bounded(trial % 2 ? printMs : 3000));
        prompter->clear();
        // Waits for the spool to come to rest, so a job stored late in the last trial does not
        // count for this one.
        const int before = server->settledDocuments();
        const int windowsBefore = PrintServer::windowsWithoutQueue();
        const LoadGauge gauge;
        const qint64 took = printHeldAfter(server, at, print);
        longest = qMax(longest, took);
        const QString trialText =
            QStringLiteral("seed %1, trial %2, held after %3 ms, print %4 ms").arg(seed).arg(trial).arg(at).arg(took);
        const QString over = gauge.overLimit(took, PrintServer::heldLimitMs);
        QVERIFY2(over.isEmpty(), qPrintable(trialText + QStringLiteral(": ") + over));
        QVERIFY2(prompter->requests().size() <= 1, qPrintable(prompter->texts().join('\n')));
        const bool boxed = !prompter->requests().isEmpty();
        // One of three outcomes follows. With 4 documents before, a window without a queue must
        // leave 4, a print without a box must lead to 5, and a print with a box may end with 4 or
        // 5.
        const bool noQueue = PrintServer::windowsWithoutQueue() > windowsBefore;
        if (noQueue) {
            // The window listed no queue and was cancelled: nothing printed.
            ++unlisted;
            QVERIFY2(!boxed, qPrintable(trialText + QLatin1Char(' ') + prompter->texts().join('\n')));
            QVERIFY2(server->settledDocuments() == before, qPrintable(trialText));
        } else if (!boxed) {
            // A service held right after it answered stores the job once it goes on.
            QTRY_VERIFY2_WITH_TIMEOUT(server->jobDocuments().size() == before + 1,
                                      qPrintable(trialText + QStringLiteral(", jobs %1 before, %2 now")
                                                                 .arg(before)
                                                                 .arg(server->jobDocuments().size())),
                                      10000);
        } else {
            ++boxes;
            const QString text = ScriptedPrompter::shownText(prompter->requests().first());
            QVERIFY2(text.contains(boxText), qPrintable(trialText + QLatin1Char(' ') + text));
            // Pages that were whole at the service when it was held are
            // still taken once it goes on; nothing more.
            QVERIFY2(server->settledDocuments() <= before + 1, qPrintable(trialText));
        }
        if (check) {
            check(trialText, !boxed && !noQueue);
            // A failed check inside the callback leaves only the callback, so the failure has to
            // be looked up here to end the trials.
            if (QTest::currentTestFailed())
                return;
        }
    }
    // The 30 in the text repeats the limit of the loop and has to be changed along with it.
    qInfo("30 %s held at a random moment (seed %u, a print takes %u ms): %d boxes, %d windows without a queue, "
          "the longest %lld ms",
          what, seed, printMs, boxes, unlisted, longest);
    // A last print with the service answering shows that the trials left nothing behind: no box,
    // and exactly one document more. The count needs no settling first, as each outcome above has
    // waited for its documents.
    prompter->clear();
    const int before = server->jobDocuments().size();
    print();
    QVERIFY2(prompter->requests().isEmpty(), qPrintable(prompter->texts().join('\n')));
    QCOMPARE(server->jobDocuments().size(), before + 1);
}
