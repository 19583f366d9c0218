/*
 * Drives an HTTP client engine against servers inside the same process and checks what comes out
 * at both ends: which requests arrive and when, and which error, body and text the asking object
 * gets. The plain server picks its answer by path and records each complete request, while the
 * hostile one sends answers that are endless, oversized, trickled or compressed. Receivers collect
 * replies through a slot named as text or through the engine's finished signal, which carries the
 * answers to posts. One clock stamps both arrivals and replies, so the two can be subtracted to
 * measure waits. Tests share a temporary folder and settings that are cleared before each run, and
 * they spin the event loop while waiting, since servers and engine live on the same thread.
 */
#include "hostilehttpserver.h"
#include "httpengine.h"
#include "logcapture.h"
#include "loopwatch.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QHostInfo>
#include <QNetworkReply>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>
#include <QtTest>

#include <functional>

namespace {
// Shared by TestHttpServer and Receiver, so that a request's arrival and a reply's delivery are on
// one time scale. It has to be started before the first request, which initTestCase() does.
QElapsedTimer testClock;
}

// A small HTTP(S) server on 127.0.0.1 whose answer depends on the path:
// /ok… 200 "hello <path>"; /fail… 500; /drip 12 bytes, one every 200 ms;
// /silent never answers; /hold… waits for release(); /big 100000 bytes.
class TestHttpServer : public QTcpServer
{
    Q_OBJECT
public:
    // One complete request as it arrived. The field at holds testClock's milliseconds at the
    // moment the last body byte was in, not when the connection opened.
    struct Seen
    {
        QByteArray method;
        QByteArray path;
        QHash<QByteArray, QByteArray> headers; // names in lower case
        QByteArray body;
        qint64 at = 0;
    };

    explicit TestHttpServer(bool tls = false)
        : m_tls(tls)
    {
    }

    // Port 0 lets the system pick a free port. url() asks for that port, so it gives a usable
    // address only after start() has returned true. The certificate and key matter in TLS mode
    // alone; plain servers leave them null.
    bool start(const QSslCertificate &certificate = QSslCertificate(), const QSslKey &key = QSslKey())
    {
        m_certificate = certificate;
        m_key = key;
        return listen(QHostAddress::LocalHost, 0);
    }
    // The host is the literal address, not a name, so the certificate in selfSignedCertificate()
    // has to carry this address as an IP entry.
    QUrl url(const QString &path) const
    {
        return QUrl(
            QStringLiteral("%1://127.0.0.1:%2%3").arg(m_tls ? "https" : "http").arg(serverPort()).arg(path));
    }
    // The paths in order of arrival, repeated sendings included, so one comparison shows the
    // order, the retries and the requests that were not sent.
    QList<QByteArray> paths() const
    {
        QList<QByteArray> out;
        for (const Seen &s : seen)
            out << s.path;
        return out;
    }
    // Tests wait for this to become 1 before they call release(), as the request arrives only once
    // the event loop has run.
    int heldCount() const { return m_held.size(); }
    // Answers the oldest held request first. At least one must be held, because takeFirst() may
    // not be called on an empty list. If the client has closed the connection meanwhile, the
    // pointer is null and the entry is dropped without an answer.
    void release(int status, const QByteArray &body)
    {
        const QPointer<QTcpSocket> socket = m_held.takeFirst();
        if (socket)
            answer(socket, status, body);
    }

    QList<Seen> seen;

protected:
    // Creates the socket itself, because the base class would make a plain QTcpSocket and the TLS
    // mode needs a QSslSocket. Both kinds are used through QTcpSocket afterwards, so the request
    // handling is the same.
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket *socket;
        if (m_tls) {
            auto *ssl = new QSslSocket(this);
            ssl->setSocketDescriptor(descriptor);
            ssl->setLocalCertificate(m_certificate);
            ssl->setPrivateKey(m_key);
            // The certificate and key have to be set before this call, as the handshake presents
            // them. The handshake goes on in the event loop, and readyRead then reports decrypted
            // bytes. If the client rejects the certificate, no request is read and seen stays
            // empty.
            ssl->startServerEncryption();
            socket = ssl;
        } else {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        }
        connect(socket, &QIODevice::readyRead, this, [this, socket] { onData(socket); });
        // Deleting the socket also ends a dribble() timer, which is its child, and turns its entry
        // in m_held to null.
        connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    // Collects bytes until a whole request is there, then records it and answers. TCP may deliver
    // a request in several pieces, so each early return keeps what has come so far for the next
    // readyRead.
    void onData(QTcpSocket *socket)
    {
        // A reference into the hash, created empty for a new connection. It is invalid once the
        // entry is removed below, so whatever is needed from it must be copied out before that.
        QByteArray &buffer = m_buffers[socket];
        buffer += socket->readAll();
        const int end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        Seen seen;
        // Splitting at the line feed leaves a carriage return at the end of each line, which the
        // trimmed() calls take away.
        const QList<QByteArray> lines = buffer.left(end).split('\n');
        // value() gives an empty array for a missing part, so a malformed request line leads to an
        // empty method or path and not to an access out of range.
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        seen.method = first.value(0);
        seen.path = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const int colon = lines[i].indexOf(':');
            if (colon > 0)
                seen.headers.insert(lines[i].left(colon).trimmed().toLower(),
                                    lines[i].mid(colon + 1).trimmed());
        }
        // Without this header the value is empty and toInt() gives 0, so a GET is complete at its
        // blank line. With a header end at 100 and a length of 7, the request is complete at 100 +
        // 4 + 7 = 111 bytes.
        const int length = seen.headers.value("content-length").toInt();
        if (buffer.size() < end + 4 + length)
            return;
        seen.body = buffer.mid(end + 4, length);
        seen.at = testClock.elapsed();
        m_buffers.remove(socket);
        // The local variable hides the member of the same name, hence this->. Recording comes
        // before answering, so requests that get no answer, such as /silent, are counted as well.
        this->seen << seen;
        respond(socket, seen.path);
    }

    // Compares the start of the path only, so tests can append a name, as in /ok/1 and /ok/2, and
    // tell their requests apart in paths().
    void respond(QTcpSocket *socket, const QByteArray &path)
    {
        if (path.startsWith("/ok")) {
            answer(socket, 200, "hello " + path);
        } else if (path.startsWith("/fail")) {
            answer(socket, 500, "broken");
        } else if (path.startsWith("/hold")) {
            m_held << socket;
        } else if (path.startsWith("/drip")) {
            // Twelve pieces of one byte, the first after 200 ms and the last after 12 * 200 = 2400
            // ms.
            dribble(socket, QByteArray(12, 'd'), 1, 200);
        } else if (path.startsWith("/big")) {
            // Sent as four pieces of 25000 bytes, 50 ms apart, so the client sees several steps of
            // progress. The content repeats after 23 letters: byte 22 is 'w' and byte 23 is 'a'
            // again, which download() checks.
            QByteArray body(100000, '\0');
            for (int i = 0; i < body.size(); ++i)
                body[i] = char('a' + i % 23);
            dribble(socket, body, 25000, 50);
        }
        // "/silent": no answer at all.
    }

    // disconnectFromHost() waits until the written bytes are out, so the body is not cut off even
    // though the close is asked for at once.
    void answer(QTcpSocket *socket, int status, const QByteArray &body)
    {
        socket->write(header(status, body.size()) + body);
        socket->disconnectFromHost();
    }

    // Any status other than 200 gets the reason phrase of a 500. "Connection: close" matches the
    // server's habit of closing after each answer, so a client has to connect anew for its next
    // request.
    static QByteArray header(int status, int length)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + (status == 200 ? " OK" : " Internal Server Error") +
               "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(length) +
               "\r\nConnection: close\r\n\r\n";
    }

    // Sends the header at once and the body in pieces from a timer, so that the event loop, and
    // with it the engine under test, runs in between. The header declares the full length, so the
    // client knows the body is incomplete until the last piece.
    void dribble(QTcpSocket *socket, const QByteArray &body, int piece, int everyMs)
    {
        socket->write(header(200, body.size()));
        // The socket owns the timer and is the context of the connection, so no tick reaches a
        // socket that has been deleted.
        auto *timer = new QTimer(socket);
        // The lambda's own captures are constant, so the position that must survive from one tick
        // to the next sits behind a shared pointer.
        auto offset = std::make_shared<int>(0);
        connect(timer, &QTimer::timeout, socket, [socket, timer, body, piece, offset] {
            // mid() returns what is left when fewer than piece bytes remain, so the last piece may
            // be shorter.
            socket->write(body.mid(*offset, piece));
            *offset += piece;
            if (*offset >= body.size()) {
                timer->stop();
                socket->disconnectFromHost();
            }
        });
        timer->start(everyMs);
    }

    bool m_tls;
    QSslCertificate m_certificate;
    QSslKey m_key;
    // Bytes of requests that are not complete yet, one entry for each connection. onData() removes
    // the entry when the request is whole.
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // Connections waiting for release(), oldest first. The pointers are guarded because a client
    // may give up and its socket be deleted while it is listed here.
    QList<QPointer<QTcpSocket>> m_held;
};

// An object that asks for replies, as the calendar does.
class Receiver : public QObject
{
    Q_OBJECT
public:
    // What one delivered reply held. The values are copies, so a test can check them long after
    // the slot has returned, without relying on the reply object still being there.
    struct Got
    {
        int error;
        QByteArray body;
        QString path;
        QString errorText;
        qint64 at;
        QString fileName;
    };
    QList<Got> got;
    // Optional hook that runs inside the slot, after the reply has been appended to got. A test
    // uses it to look at the engine at the moment of delivery.
    std::function<void()> onReply;

public slots:
    void dataFromHttp(QNetworkReply *reply)
    {
        // The initializers follow the order of the members in Got and have to be changed together
        // with it. The FILENAME property is an empty string for replies that do not carry one.
        got << Got{HttpEngine::replyError(reply), reply->readAll(),
                   reply->url().path(),           HttpEngine::replyErrorString(reply),
                   testClock.elapsed(),           reply->property("FILENAME").toString()};
        // Calling an empty std::function throws, and most tests leave the hook unset.
        if (onReply)
            onReply();
    }
    // Exists so that refusedRequests() can name a real slot whose parameter does not fit a reply.
    void wrongArguments(int) {}
};

// Qt Test runs these slots in the order declared, calling init() before each test function and
// each of its data rows. A slot whose name ends in _data fills the table for the test of the same
// name.
class TestHttpEngine : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void retries_data();
    void retries();
    void silenceTimeOut_data();
    void silenceTimeOut();
    void backToBack_data();
    void backToBack();
    void deletedReceiver();
    void userAgentAndContentType();
    void passwordNeverLogged();
    void selfSignedCertificate();
    void clearedRequestLateReply();
    void refusedRequests();
    void download();
    void failedStoreIsReported();
    void urlWithoutScheme();
    void onlineSwitch();
    void processWideInstance();
    void endlessAnswersEnd_data();
    void endlessAnswersEnd();
    void overallLimitIncludesTries_data();
    void overallLimitIncludesTries();
    void lengthOverTheBoundRefusedBeforeReading_data();
    void lengthOverTheBoundRefusedBeforeReading();
    void endedRequestLeavesNothingRunning_data();
    void endedRequestLeavesNothingRunning();
    void quitEndsHeldRequestsAtOnce_data();
    void quitEndsHeldRequestsAtOnce();
    void compressedAnswerBoundedAsInflated_data();
    void compressedAnswerBoundedAsInflated();
    void limitsNeverEndEarly_data();
    void limitsNeverEndEarly();

private:
    // Holds the settings, certificates and downloaded files of all tests here, and is removed with
    // its content when the object is destroyed.
    QTemporaryDir m_dir;
};

namespace {
// SLOT() turns the signature into text that is looked up at run time. A slot renamed in Receiver
// would therefore still compile, and would show up as get() or put() returning false.
const char *const replySlot = SLOT(dataFromHttp(QNetworkReply *));

// What the kernel counts for this process: its threads, its resident
// memory and the processor time it has used.
struct ProcessState
{
    // All three counters stay 0 if /proc cannot be read, as on systems other than Linux.
    int threads = 0;
    qint64 residentKb = 0;
    qint64 cpuTicks = 0;

    // Takes a snapshot. Single values mean little, as they cover the test program and its servers
    // too; the tests compare two snapshots.
    static ProcessState now()
    {
        ProcessState state;
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray &line : status.readAll().split('\n')) {
                // The numbers 8 and 6 in the two mid() calls are the lengths of "Threads:" and
                // "VmRSS:". The memory line goes on with a unit, so only the first word after
                // trimming is converted.
                if (line.startsWith("Threads:"))
                    state.threads = line.mid(8).trimmed().toInt();
                else if (line.startsWith("VmRSS:"))
                    state.residentKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
        QFile stat(QStringLiteral("/proc/self/stat"));
        if (stat.open(QIODevice::ReadOnly)) {
            // The fields after the command's name, which ends with ')'.
            const QByteArray all = stat.readAll();
            // The search is for the last ')', since the command's name may itself hold spaces and
            // brackets. Skipping that bracket and the space after it makes index 0 the third
            // field, so field 14 is at index 11 and field 15 at index 12.
            const QList<QByteArray> fields = all.mid(all.lastIndexOf(')') + 2).split(' ');
            // utime and stime, fields 14 and 15 of the whole line.
            state.cpuTicks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
        }
        return state;
    }
};
}

// Sends the user's settings to the temporary folder before any QSettings object is made, as a path
// set later does not affect existing objects. Without this the tests would clear and overwrite
// real settings.
void TestHttpEngine::initTestCase()
{
    testClock.start();
    QVERIFY(m_dir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.filePath("settings"));
}

// Settings written by one test, such as the CA file or the online switch, would change how the
// engine behaves in the next one, so each run starts with none.
void TestHttpEngine::init()
{
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    settings.clear();
}

// In maxTries, 0 means that the engine's own default is left in place, which the test checks to be
// 3.
void TestHttpEngine::retries_data()
{
    QTest::addColumn<int>("maxTries");
    QTest::addColumn<int>("sendings");
    QTest::newRow("default") << 0 << 3;
    QTest::newRow("setMaxTries(1)") << 1 << 1;
    QTest::newRow("setMaxTries(6)") << 6 << 6;
}

// The answer is always a 500, so the number of sendings is the number of tries. The receiver must
// get a single reply, after the last try, and not one for each failure.
void TestHttpEngine::retries()
{
    QFETCH(int, maxTries);
    QFETCH(int, sendings);
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    QCOMPARE(engine.maxTries(), 3);
    if (maxTries)
        engine.setMaxTries(maxTries);
    Receiver receiver;
    QVERIFY(engine.get(server.url("/fail"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 15000);
    QCOMPARE(server.seen.size(), sendings);
    // Tries are to be about a second apart; 950 ms leaves room for small differences in timing.
    // Six sendings need five such waits, which fits well into the 15 seconds allowed above.
    for (int i = 1; i < server.seen.size(); ++i)
        QVERIFY2(server.seen[i].at - server.seen[i - 1].at >= 950,
                 qPrintable(QString::number(server.seen[i].at - server.seen[i - 1].at)));
    QCOMPARE(receiver.got.first().error, int(QNetworkReply::InternalServerError));
    // Nothing is left to send again.
    QCOMPARE(engine.queueLength(), 0);
    QVERIFY(!engine.isBusy());
}

// The two rows separate a limit on silence from a limit on the whole transfer. The drip lasts 2400
// ms, longer than the 1500 ms set in the test, but no gap in it is longer than 200 ms, so it must
// succeed at the first try.
void TestHttpEngine::silenceTimeOut_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("sendings");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("slow but steady") << "/drip" << 1 << 0 << QByteArray(12, 'd');
    QTest::newRow("silent") << "/silent" << 2 << int(QNetworkReply::OperationCanceledError) << QByteArray();
}

void TestHttpEngine::silenceTimeOut()
{
    QFETCH(QString, path);
    QFETCH(int, sendings);
    QFETCH(int, error);
    QFETCH(QByteArray, body);
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    QCOMPARE(engine.timeoutMs(), 10000);
    // The drip takes 2400 ms in all, with 200 ms between bytes.
    engine.setTimeout(1500);
    engine.setMaxTries(2);
    LogCapture log;
    Receiver receiver;
    QVERIFY(engine.get(server.url(path), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 15000);
    QCOMPARE(receiver.got.first().error, error);
    QCOMPARE(receiver.got.first().body, body);
    QCOMPARE(server.seen.size(), sendings);
    // One log entry is expected for each try that fell silent, so two with two tries, and none for
    // the drip.
    QCOMPARE(log.countStartingWith(QStringLiteral("HttpEngine::timeout()")), error ? 2 : 0);
}

// The delay column is the wait in milliseconds before the next queued request: 100 after a success
// and 1000 after a failure.
void TestHttpEngine::backToBack_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("delay");
    QTest::newRow("after a success") << "/ok/1" << 100;
    QTest::newRow("after a failure") << "/fail/1" << 1000;
}

void TestHttpEngine::backToBack()
{
    QFETCH(QString, first);
    QFETCH(int, delay);
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    engine.setMaxTries(1);
    Receiver receiver;
    // Neither of the expected delays, so a callback that did not run cannot pass for a result.
    int scheduled = -2;
    // Reads the delay from a zero timer and not in the slot itself, so that the engine has
    // returned from delivering the reply and has scheduled the next sending by then.
    receiver.onReply = [&] {
        if (receiver.got.size() == 1)
            QTimer::singleShot(0, [&] { scheduled = engine.scheduledSendDelay(); });
    };
    QVERIFY(engine.get(server.url(first), &receiver, replySlot));
    QVERIFY(engine.get(server.url("/ok/2"), &receiver, replySlot));
    // One at a time: the second waits in the queue.
    QCOMPARE(engine.queueLength(), 2);
    QTRY_COMPARE(receiver.got.size(), 2);
    QCOMPARE(scheduled, delay);
    QCOMPARE(server.paths(), (QList<QByteArray>{first.toUtf8(), "/ok/2"}));
    // Runs from the delivery of the first reply to the arrival of the second request. The wait may
    // appear up to 10 ms short before this fails.
    const qint64 gap = server.seen[1].at - receiver.got[0].at;
    QVERIFY2(gap >= delay - 10, qPrintable(QString::number(gap)));
    QCOMPARE(receiver.got[1].body, QByteArray("hello /ok/2"));
}

// Deletes a receiver that has one request on its way and two waiting, with a request of another
// receiver behind them. The waiting two must vanish unsent, the first must end without a call into
// the deleted object, and the last must still be served.
void TestHttpEngine::deletedReceiver()
{
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    auto *gone = new Receiver;
    Receiver stays;
    QVERIFY(engine.get(server.url("/hold/a"), gone, replySlot));
    QVERIFY(engine.get(server.url("/ok/b"), gone, replySlot));
    QVERIFY(engine.get(server.url("/ok/c"), gone, replySlot));
    QVERIFY(engine.get(server.url("/ok/d"), &stays, replySlot));
    // The first request has to be on its way before the receiver is deleted; otherwise all three
    // would simply be waiting ones.
    QTRY_COMPARE(server.heldCount(), 1);

    LogCapture log;
    delete gone;
    QVERIFY(log.matching(QStringLiteral("will be deleted now")).size() == 1);
    QVERIFY(log.contains(QStringLiteral("resetting receiver for current request ...")));
    QVERIFY(log.contains(QStringLiteral("removing request (2) ...")));
    QVERIFY(log.contains(QStringLiteral("removing request (1) ...")));
    // Two remain: the held request, which can no longer be taken back, and the one of the receiver
    // that stays.
    QCOMPARE(engine.queueLength(), 2);

    // A failure of the orphaned request is not retried and reaches nobody.
    server.release(500, "late");
    QTRY_COMPARE(stays.got.size(), 1);
    QVERIFY(log.contains(QStringLiteral("receiver was deleted, ignoring data ...")));
    // The engine still allows three tries here, so a retry of the orphaned request would show up
    // as a second /hold/a.
    QCOMPARE(server.paths(), (QList<QByteArray>{"/hold/a", "/ok/d"}));
    QCOMPARE(stays.got.first().body, QByteArray("hello /ok/d"));
    // The longer wait after a failure applies even though nobody was told of this one.
    QVERIFY(server.seen[1].at - server.seen[0].at >= 950);
}

// Sends one request of each kind and checks its headers and body as the server saw them. The
// engine sends one at a time in the order asked, so the indexes of seen match the calls below.
void TestHttpEngine::userAgentAndContentType()
{
    const QString agent = QStringLiteral("Lumo-HttpEngine (%1 %2) %3")
                              .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(),
                                   QHostInfo::localHostName());
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    QCOMPARE(HttpEngine::userAgent(), agent);
    QSignalSpy finished(&engine, &HttpEngine::finished);
    Receiver receiver;
    QVERIFY(engine.get(server.url("/ok/get"), &receiver, replySlot));
    engine.post(server.url("/ok/post"), "a=1&b=2");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Name"), QStringLiteral("Jörg Müller"));
    query.addQueryItem(QStringLiteral("Ort"), QStringLiteral("Bad Ö"));
    engine.postQuery(server.url("/ok/query"), query);
    QNetworkRequest custom(server.url("/ok/put"));
    custom.setRawHeader("X-Custom", "1");
    QVERIFY(engine.put(custom, "payload", &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(server.seen.size(), 4, 10000);
    QTRY_COMPARE(receiver.got.size(), 2);
    // Only the two posts are announced by the signal; the replies to get() and put() go to the
    // slot given with them.
    QCOMPARE(finished.size(), 2);

    const auto &get = server.seen[0];
    QCOMPARE(get.method, QByteArray("GET"));
    QCOMPARE(QString::fromUtf8(get.headers.value("user-agent")), agent);
    const auto &post = server.seen[1];
    QCOMPARE(post.method, QByteArray("POST"));
    QCOMPARE(QString::fromUtf8(post.headers.value("user-agent")), agent);
    QCOMPARE(post.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(post.body, QByteArray("a=1&b=2"));
    const auto &postQuery = server.seen[2];
    QCOMPARE(postQuery.headers.value("content-type"), QByteArray("application/x-www-form-urlencoded"));
    // The query's text arrives as plain UTF-8, with the space and the umlauts not percent-encoded.
    QCOMPARE(postQuery.body, QStringLiteral("Name=Jörg Müller&Ort=Bad Ö").toUtf8());
    const auto &put = server.seen[3];
    QCOMPARE(put.method, QByteArray("PUT"));
    QCOMPARE(put.headers.value("x-custom"), QByteArray("1"));
    // A request built by the caller is sent with its own headers; the engine's user agent is not
    // added to it.
    QVERIFY(QString::fromUtf8(put.headers.value("user-agent")) != agent);
    QCOMPARE(put.body, QByteArray("payload"));
}

// Sends a secret in three ways: in a ready-made form body, in a QUrlQuery and in a JSON body. The
// server must get each unchanged, while no captured log line may show it.
void TestHttpEngine::passwordNeverLogged()
{
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    QSignalSpy finished(&engine, &HttpEngine::finished);
    LogCapture log;
    engine.post(server.url("/ok/ticker"), "Veranstaltung=17&Benutzer=s3cr%C3%A9tWort&Name=x");
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("Benutzer"), QStringLiteral("z4uberWort"));
    engine.postQuery(server.url("/ok/ticker2"), query);
    Receiver receiver;
    QNetworkRequest custom(server.url("/ok/put"));
    QVERIFY(engine.put(custom, "{\"Benutzer\":\"k3nnWort\"}", &receiver, replySlot));
    QTRY_COMPARE(finished.size(), 2);
    QTRY_COMPARE(receiver.got.size(), 1);
    // Sent as given, logged without the secret.
    QCOMPARE(server.seen[0].body, QByteArray("Veranstaltung=17&Benutzer=s3cr%C3%A9tWort&Name=x"));
    QCOMPARE(server.seen[1].body, QByteArray("Benutzer=z4uberWort"));
    // Only the value up to the next '&' is masked, so the fields around it stay readable in the
    // log.
    QVERIFY(log.contains(QStringLiteral("Veranstaltung=17&Benutzer=***&Name=x")));
    QVERIFY(log.contains(QStringLiteral("Benutzer=***")));
    // The body of the put is logged by its size and not its text. The JSON above is 23 bytes long:
    // 10 for each quoted word, and 3 for the two braces and the colon.
    QVERIFY(log.contains(QStringLiteral("(23 bytes)")));
    // The three secret values end in the same four letters, so one search finds any of them, even
    // if only the end of a value had slipped through the masking.
    for (const QString &line : log.lines())
        QVERIFY2(!line.contains(QLatin1String("Wort")), qPrintable(line));
}

// Uses the same certificate twice: first unknown to the engine, which must refuse it, then named
// in the settings, which must make the same request succeed.
void TestHttpEngine::selfSignedCertificate()
{
    if (!QSslSocket::supportsSsl())
        QSKIP("no TLS library");
    QByteArray output;
    QProcess openssl;
    // Merges the error output into the normal one, so that readAll() below can show why openssl
    // failed.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    // The -nodes option leaves the key without a passphrase, so QSslKey can load it as it is. The
    // subjectAltName names the address that url() uses, so the host check passes once the
    // certificate is accepted.
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                   "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", m_dir.filePath("key.pem"), "-out",
                   m_dir.filePath("cert.pem")});
    if (!openssl.waitForStarted())
        QSKIP("openssl is not installed");
    QVERIFY(openssl.waitForFinished(30000));
    QVERIFY2(openssl.exitCode() == 0, openssl.readAll().constData());
    QFile certFile(m_dir.filePath("cert.pem"));
    QFile keyFile(m_dir.filePath("key.pem"));
    QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    QVERIFY(!certificate.isNull() && !key.isNull());

    TestHttpServer server(true);
    QVERIFY(server.start(certificate, key));
    Receiver receiver;
    {
        // Lives in its own block, so this engine is gone before the setting is written. The engine
        // that must accept the certificate is made afterwards.
        HttpEngine engine;
        engine.setMaxTries(1);
        QVERIFY(engine.get(server.url("/ok/secure"), &receiver, replySlot));
        QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 10000);
        QCOMPARE(receiver.got[0].error, int(QNetworkReply::SslHandshakeFailedError));
        // The handshake fails before any request is sent, so neither path nor headers reach the
        // server.
        QVERIFY(server.seen.isEmpty());
    }
    // A self-hosted service's CA named in the settings is trusted.
    QSettings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName())
        .setValue(HttpEngine::CaFileKey, m_dir.filePath("cert.pem"));
    HttpEngine engine;
    engine.setMaxTries(1);
    QVERIFY(engine.get(server.url("/ok/secure"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 2, 10000);
    QCOMPARE(receiver.got[1].error, 0);
    QCOMPARE(receiver.got[1].body, QByteArray("hello /ok/secure"));
}

// Clears the queue while a request is on its way and lets its answer come in when newer requests
// are queued. The late answer must not be taken for the answer to one of those.
void TestHttpEngine::clearedRequestLateReply()
{
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    QSignalSpy finished(&engine, &HttpEngine::finished);
    Receiver cleared, later;
    QVERIFY(engine.get(server.url("/hold/old"), &cleared, replySlot));
    QVERIFY(engine.get(server.url("/ok/queued"), &cleared, replySlot));
    QTRY_COMPARE(server.heldCount(), 1);
    engine.clearQueue();
    QCOMPARE(engine.queueLength(), 0);
    LogCapture log;
    QVERIFY(engine.get(server.url("/ok/new"), &later, replySlot));
    engine.post(server.url("/ok/newpost"), "x=1");
    server.release(200, "late answer");
    QTRY_COMPARE(later.got.size(), 1);
    QTRY_COMPARE(finished.size(), 1);
    QVERIFY(log.matching(QStringLiteral("reply of a cleared request dropped")).size() == 1);
    QVERIFY(cleared.got.isEmpty());
    QCOMPARE(later.got[0].body, QByteArray("hello /ok/new"));
    // The request still waiting when the queue was cleared does not appear, so it was not sent.
    QCOMPARE(server.paths(), (QList<QByteArray>{"/hold/old", "/ok/new", "/ok/newpost"}));
}

// Requests that cannot be delivered or stored are refused at the call: the return value is false,
// nothing is queued and the server sees nothing.
void TestHttpEngine::refusedRequests()
{
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    Receiver receiver;
    LogCapture log;
    // The slot names are plain text, so these calls compile. The first slot exists with the wrong
    // parameter, the second does not exist at all.
    QVERIFY(!engine.get(server.url("/ok/a"), &receiver, SLOT(wrongArguments(int))));
    QVERIFY(!engine.get(server.url("/ok/b"), &receiver, SLOT(noSuchSlot(QNetworkReply *))));
    QVERIFY(!engine.put(QNetworkRequest(server.url("/ok/c")), "x", &receiver, SLOT(wrongArguments(int))));
    // The refusal in put() is logged with the same wording as in get(), which makes three entries.
    QCOMPARE(log.countStartingWith(QStringLiteral("HttpEngine::get: receiver method is not compatible")), 3);
    QCOMPARE(engine.queueLength(), 0);

    // A target that is a folder cannot be replaced.
    ScriptedPrompter prompter;
    QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("taken")));
    QVERIFY(!engine.get(server.url("/ok/d"), m_dir.filePath("taken"), &receiver, replySlot));
    QCOMPARE(prompter.requests().size(), 1);
    QCOMPARE(prompter.requests()[0].title, QStringLiteral("Download"));
    QCOMPARE(
        prompter.requests()[0].text,
        QStringLiteral("<br>%1 existiert, ist aber keine Datei!<br><br>Die Datei kann nicht heruntergeladen "
                       "werden!")
            .arg(m_dir.filePath("taken")));
    QCOMPARE(engine.queueLength(), 0);
    QVERIFY(server.seen.isEmpty());
}

// Downloads over an existing file with a leftover .part file beside it. The old target must be
// gone as soon as get() returns, and the .part file once the download is complete.
void TestHttpEngine::download()
{
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    QSignalSpy progress(&engine, &HttpEngine::downloadProgress);
    const QString target = m_dir.filePath("download.txt");
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old copy") > 0);
    old.close();
    QFile oldPart(target + ".part");
    QVERIFY(oldPart.open(QIODevice::WriteOnly) && oldPart.write("stale") > 0);
    oldPart.close();
    Receiver receiver;
    QVERIFY(engine.get(server.url("/big"), target, &receiver, replySlot));
    QVERIFY(!QFile::exists(target));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 10000);
    QCOMPARE(receiver.got[0].error, 0);
    QCOMPARE(receiver.got[0].fileName, target);
    QVERIFY(!QFile::exists(target + ".part"));
    QFile stored(target);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray content = stored.readAll();
    // Had the leftover been appended to, the file would be 100005 bytes long and would start with
    // "stale" instead of "abcde".
    QCOMPARE(content.size(), 100000);
    QCOMPARE(content.left(5), QByteArray("abcde"));
    QCOMPARE(content.mid(23, 2), QByteArray("ab"));
    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.first().at(0).toString(), target);
    // Argument 0 of the signal is the target's path and argument 1 a byte count, which may not
    // exceed the size of the body.
    QVERIFY(progress.last().at(1).toLongLong() <= 100000);
}

// The server answers with 200, but the target's folder does not exist, so the answer cannot be
// stored. That counts as a failed try: the request is sent a second time and then reported as an
// error, though the server did nothing wrong.
void TestHttpEngine::failedStoreIsReported()
{
    TestHttpServer server;
    QVERIFY(server.start());
    HttpEngine engine;
    engine.setMaxTries(2);
    Receiver receiver;
    QVERIFY(
        engine.get(server.url("/ok/file"), m_dir.filePath("missing/folder/file.txt"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 10000);
    QCOMPARE(receiver.got[0].error, int(QNetworkReply::OperationCanceledError));
    QCOMPARE(server.seen.size(), 2);
}

// A URL that holds nothing but a path is read as a local file and delivered through the same slot
// as an answer from a server.
void TestHttpEngine::urlWithoutScheme()
{
    const QString path = m_dir.filePath("local.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write("local content") > 0);
    file.close();
    HttpEngine engine;
    Receiver receiver;
    QUrl url;
    url.setPath(path);
    QVERIFY(url.scheme().isEmpty());
    QVERIFY(engine.get(url, &receiver, replySlot));
    QTRY_COMPARE(receiver.got.size(), 1);
    QCOMPARE(receiver.got[0].error, 0);
    QCOMPARE(receiver.got[0].body, QByteArray("local content"));
}

// Turns access off through the question asked by enableHttp(), checks that a later engine starts
// switched off, then turns it on again. The server's list at the end shows that the request made
// while offline was not sent later.
void TestHttpEngine::onlineSwitch()
{
    TestHttpServer server;
    QVERIFY(server.start());
    ScriptedPrompter prompter;
    {
        HttpEngine engine;
        QVERIFY(engine.isOnline());
        prompter.answerNo();
        engine.enableHttp();
        QCOMPARE(prompter.requests().size(), 1);
        const PromptRequest &question = prompter.requests()[0];
        QCOMPARE(question.kind, PromptRequest::YesNo);
        QCOMPARE(question.title, QStringLiteral("Internetzugriff"));
        QCOMPARE(question.icon, int(PromptRequest::Critical));
        QCOMPARE(question.defaultButton, 0);
        QVERIFY(question.text.endsWith(QStringLiteral("Wollen Sie den <b>Internetzugriff</b> erlauben?")));
        QVERIFY(question.detailedText.startsWith(QStringLiteral("Das Problem liegt an OpenSSL.\n\n")));
        QVERIFY(!engine.isOnline());
    }
    QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    QCOMPARE(settings.value(HttpEngine::EnabledKey), QVariant(false));

    // Switched off (also for an engine made later): answered at once, error 99.
    HttpEngine engine;
    QVERIFY(!engine.isOnline());
    Receiver receiver;
    QVERIFY(engine.get(server.url("/ok/offline"), &receiver, replySlot));
    // Checked without waiting: the slot has already run when get() returns. Callers must expect
    // their slot to be called from within get() in this state.
    QCOMPARE(receiver.got.size(), 1);
    QCOMPARE(receiver.got[0].error, int(QNetworkReply::UnknownNetworkError));
    QCOMPARE(
        receiver.got[0].errorText,
        QStringLiteral("Internetzugriff ausgeschaltet!<br> siehe Menü - Einstellungen - Internetzugriff "));
    QCOMPARE(receiver.got[0].body, QByteArray());
    // The refused request counts as a failure, so the longer wait applies before the next sending.
    QCOMPARE(engine.scheduledSendDelay(), 1000);

    prompter.answerYes();
    engine.enableHttp();
    // The value was changed through the engine and not through this object, so it is brought up to
    // date with what is stored before it is read.
    settings.sync();
    QCOMPARE(settings.value(HttpEngine::EnabledKey), QVariant(true));
    QVERIFY(engine.isOnline());
    QVERIFY(engine.get(server.url("/ok/online"), &receiver, replySlot));
    QTRY_COMPARE(receiver.got.size(), 2);
    QCOMPARE(receiver.got[1].body, QByteArray("hello /ok/online"));
    QCOMPARE(server.paths(), QList<QByteArray>{"/ok/online"});
}

// The old engine is deleted after its successor exists. Its destructor must not reset the shared
// pointer, which by then belongs to the new engine; the comparison after the delete checks this.
void TestHttpEngine::processWideInstance()
{
    HttpEngine *engine = HttpEngine::instance();
    QCOMPARE(HttpEngine::instance(), engine);
    engine->quit();
    // After quit a new engine takes over.
    HttpEngine *next = HttpEngine::instance();
    QVERIFY(next != engine);
    delete engine;
    QCOMPARE(HttpEngine::instance(), next);
    delete next;
}

// Two limits are told apart by error code and sentence: too many bytes give UnknownContentError,
// too much time TimeoutError. The enum values are stored as int, a type Qt Test can put into its
// table without registration.
void TestHttpEngine::endlessAnswersEnd_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("text");
    const QString tooLarge =
        QStringLiteral("Die Antwort des Servers ist größer als 4 MB und wurde nicht gelesen.");
    const QString tooSlow =
        QStringLiteral("Die Antwort des Servers kam nicht innerhalb von 3 Sekunden vollständig an.");
    const int large = QNetworkReply::UnknownContentError, slow = QNetworkReply::TimeoutError;
    QTest::newRow("Content-Length 2^40") << int(HostileHttpServer::HugeLength) << false << large << tooLarge;
    QTest::newRow("endless chunked") << int(HostileHttpServer::EndlessChunked) << false << large << tooLarge;
    QTest::newRow("endless without length") << int(HostileHttpServer::Endless) << false << large << tooLarge;
    QTest::newRow("one byte a second") << int(HostileHttpServer::Trickle) << false << slow << tooSlow;
    // A post starts its connection later than a query.
    QTest::newRow("post, endless chunked") << int(HostileHttpServer::EndlessChunked) << true << large << tooLarge;
    QTest::newRow("post, endless without length") << int(HostileHttpServer::Endless) << true << large << tooLarge;
    QTest::newRow("post, one byte a second") << int(HostileHttpServer::Trickle) << true << slow << tooSlow;
}

// Answers that never end, or end only after hours: each is ended within the
// engine's limits, without its memory growing by more than a few MB, and
// reaches its receiver as a failure with a word saying why, once (another
// try would only take as long again).
void TestHttpEngine::endlessAnswersEnd()
{
    QFETCH(int, kind);
    QFETCH(bool, post);
    QFETCH(int, error);
    QFETCH(QString, text);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::Kind(kind);
    QVERIFY(server.start(answer));
    HttpEngine engine;
    // The programs' limits; the test lowers the time so that it runs in seconds.
    QCOMPARE(engine.totalTimeoutMs(), 30000);
    QCOMPARE(engine.maxReplyBytes(), qint64(4) << 20);
    QCOMPARE(engine.timeoutMs(), 10000);
    engine.setTotalTimeout(3000);
    Receiver receiver;
    LogCapture log;
    LoopWatch watch;
    watch.start();
    QElapsedTimer clock;
    clock.start();
    // Posts are given no receiver, so their replies are collected from the signal. For a get the
    // reply comes through the slot, and the count of exactly 1 below would fail if it came both
    // ways.
    connect(&engine, &HttpEngine::finished, &receiver, &Receiver::dataFromHttp);
    if (post)
        engine.post(server.url("/livedaten_eingabe.php"), "Startnummer=101");
    else
        QVERIFY(engine.get(server.url("/calendarquery.php"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 20000);
    const qint64 took = clock.elapsed();
    watch.stop();
    // overLimit() gives an empty text when the time is within the limit. The extra second is room
    // for a busy machine.
    const QString late = LoopWatch::overLimit(took, 3000 + 1000);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    QVERIFY2(watch.peakGrowthMb() < LoopWatch::growthLimitMb, qPrintable(QString::number(watch.peakGrowthMb())));
    QCOMPARE(receiver.got[0].error, error);
    QCOMPARE(receiver.got[0].body, QByteArray());
    QCOMPARE(HttpEngine::limitText(nullptr), QString());
    QTRY_VERIFY(!server.isSending());
    // The answer was held up to twice the bound at most.
    const QStringList ended = log.matching(QStringLiteral("HttpEngine: reply ended after"));
    QCOMPARE(ended.size(), 1);
    // The words of the log line are numbered from 0, so after "HttpEngine:", "reply", "ended" and
    // "after" the number is word 4. Rewording that line in the engine breaks this check.
    const qint64 held = ended.first().section(QLatin1Char(' '), 4, 4).toLongLong();
    QVERIFY2(held <= 2 * engine.maxReplyBytes(), qPrintable(ended.first()));
    // What the program took off the connection: twice the bound at most, and
    // what the system buffers (a few MB).
    QVERIFY2(server.bytesSent() < qint64(32) << 20, qPrintable(QString::number(server.bytesSent())));
    // The engine still allows three tries, so a single request shows that reaching a limit is not
    // retried.
    QCOMPARE(server.requests(), 1);
    QCOMPARE(engine.queueLength(), 0);
    QVERIFY(!engine.isBusy());
    qDebug("%s: ended after %lld ms, %.1f MB more memory at the peak, %.1f MB taken from the server",
           QTest::currentDataTag(), took, watch.peakGrowthMb(), double(server.bytesSent()) / (1 << 20));
    // Compared after the figures have been printed, so they are in the output even when the
    // sentence differs.
    QCOMPARE(receiver.got[0].errorText, text);
}

// The first row keeps the default limits and so takes about half a minute; the second covers the
// post path in a few seconds.
void TestHttpEngine::overallLimitIncludesTries_data()
{
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("silenceMs");
    QTest::addColumn<int>("totalMs");
    // How far apart the service sends: just under the silence time, and, with
    // the limits lowered, far enough under it that a busy machine's delay
    // does not end every try by its silence before the overall limit.
    QTest::addColumn<int>("trickleMs");
    QTest::newRow("query, the programs' limits") << false << 10000 << 30000 << 9500;
    QTest::newRow("post, lowered") << true << 1000 << 3500 << 700;
}

// A service that sends two bytes just under the silence time apart and
// then falls silent: each try ends by its silence and would be tried
// again, but the request ends at its overall limit, its tries included.
void TestHttpEngine::overallLimitIncludesTries()
{
    QFETCH(bool, post);
    QFETCH(int, silenceMs);
    QFETCH(int, totalMs);
    QFETCH(int, trickleMs);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::Trickle;
    answer.trickleBytes = 2;
    answer.trickleMs = trickleMs;
    QVERIFY(server.start(answer));
    HttpEngine engine;
    engine.setTimeout(silenceMs);
    engine.setTotalTimeout(totalMs);
    QCOMPARE(engine.maxTries(), 3);
    Receiver receiver;
    connect(&engine, &HttpEngine::finished, &receiver, &Receiver::dataFromHttp);
    QElapsedTimer clock;
    clock.start();
    if (post)
        engine.post(server.url("/livedaten_eingabe.php"), "Startnummer=101");
    else
        QVERIFY(engine.get(server.url("/calendarquery.php"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 4 * totalMs);
    const qint64 took = clock.elapsed();
    qDebug("%s: ended after %lld ms, %d tries", QTest::currentDataTag(), took, server.requests());
    // Ending early would mean that a single try's silence was reported, and not the overall limit.
    QVERIFY2(took >= totalMs - 50, qPrintable(QString::number(took)));
    const QString late = LoopWatch::overLimit(took, totalMs + 500);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    // This code belongs to the overall limit. A request that had used up its tries by silence
    // would end with OperationCanceledError, as silenceTimeOut() expects.
    QCOMPARE(receiver.got[0].error, int(QNetworkReply::TimeoutError));
    // The seconds are written without needless decimals: 30000 ms gives "30" and 3500 ms gives
    // "3.5".
    QCOMPARE(receiver.got[0].errorText,
             QStringLiteral("Die Antwort des Servers kam nicht innerhalb von %1 Sekunden vollständig an.")
                 .arg(QString::number(totalMs / 1000.0)));
    // The second try was under way when the time ran out, so the third that the engine would allow
    // is not sent.
    QCOMPARE(server.requests(), 2);
    QTRY_VERIFY(!engine.isBusy() && engine.queueLength() == 0);
}

void TestHttpEngine::lengthOverTheBoundRefusedBeforeReading_data()
{
    QTest::addColumn<bool>("post");
    QTest::newRow("query") << false;
    QTest::newRow("post") << true;
}

// An answer whose Content-Length is over the bound is refused as soon as
// its header is read, before its body (here never sent) is waited for.
void TestHttpEngine::lengthOverTheBoundRefusedBeforeReading()
{
    QFETCH(bool, post);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::Trickle;
    answer.trickleBytes = 0;
    // One byte over the bound: 4 * 1048576 + 1 = 4194305.
    answer.trickleLength = (qint64(4) << 20) + 1;
    QVERIFY(server.start(answer));
    HttpEngine engine;
    engine.setTimeout(3000);
    engine.setMaxTries(1);
    Receiver receiver;
    connect(&engine, &HttpEngine::finished, &receiver, &Receiver::dataFromHttp);
    if (post)
        engine.post(server.url("/livedaten_eingabe.php"), "Startnummer=101");
    else
        QVERIFY(engine.get(server.url("/calendarquery.php"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 10000);
    // The error tells when the refusal came. Had the engine waited for the body, the 3 seconds of
    // silence would have ended the try with a different code.
    QCOMPARE(receiver.got[0].error, int(QNetworkReply::UnknownContentError));
    QCOMPARE(receiver.got[0].errorText,
             QStringLiteral("Die Antwort des Servers ist größer als 4 MB und wurde nicht gelesen."));
}

// The last column says whether the header itself breaks the engine's bound. With the endless
// chunk-size line the header is in order, so that row asks for a failure without fixing its
// sentence.
void TestHttpEngine::endedRequestLeavesNothingRunning_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("post");
    QTest::addColumn<bool>("headerRefused");
    const int line = HostileHttpServer::EndlessHeaderLine, status = HostileHttpServer::EndlessStatusLine,
              many = HostileHttpServer::ManyHeaders, chunk = HostileHttpServer::EndlessChunkSize;
    QTest::newRow("query, endless header line") << line << false << true;
    QTest::newRow("post, endless header line") << line << true << true;
    QTest::newRow("query, endless status line") << status << false << true;
    QTest::newRow("post, endless status line") << status << true << true;
    QTest::newRow("query, 100,000 header lines") << many << false << true;
    QTest::newRow("post, 100,000 header lines") << many << true << true;
    QTest::newRow("query, endless chunk-size line") << chunk << false << false;
}

// Answers whose status line, header lines or chunk-size line never end (or
// end after 100,000 lines): each ends as a failure, and a second later
// nothing of it runs: its connection is closed, the threads are back to
// their count before, the processor is idle and the memory back within
// 16 MB. A header beyond its bound says so.
void TestHttpEngine::endedRequestLeavesNothingRunning()
{
    QFETCH(int, kind);
    QFETCH(bool, post);
    QFETCH(bool, headerRefused);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.count = 0;
    QVERIFY(server.start(answer));
    HttpEngine engine;
    engine.setTotalTimeout(3000);
    Receiver receiver;
    connect(&engine, &HttpEngine::finished, &receiver, &Receiver::dataFromHttp);
    // A first, ordinary request: the engine is as it stays between requests.
    QVERIFY(engine.get(server.url("/warm"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 10000);
    QCOMPARE(receiver.got[0].error, 0);
    // A negative delay means that no sending is scheduled. Waiting for it keeps leftovers of the
    // first request out of the snapshot taken below.
    QTRY_VERIFY(!engine.isBusy() && engine.scheduledSendDelay() < 0);

    answer.kind = HostileHttpServer::Kind(kind);
    answer.headerLines = 100000;
    answer.body = "17";
    // The server is started again with the hostile answer, and the addresses below are asked for
    // after that, since they depend on the running server.
    QVERIFY(server.start(answer));
    const ProcessState before = ProcessState::now();
    if (post)
        engine.post(server.url("/livedaten_eingabe.php"), "Startnummer=101");
    else
        QVERIFY(engine.get(server.url("/calendarquery.php"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 2, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!engine.isBusy() && engine.queueLength() == 0, 10000);

    // About a second later the connection is closed and the threads are gone.
    QElapsedTimer settle;
    settle.start();
    ProcessState after;
    // Looks every 100 ms and gives up after 5 seconds. Giving up is not a failure here; the checks
    // below then report what is still running, with its numbers.
    for (;;) {
        QTest::qWait(100);
        after = ProcessState::now();
        if ((after.threads <= before.threads && !server.isSending()) || settle.elapsed() > 5000)
            break;
    }
    const qint64 settledMs = settle.elapsed();
    // Over a second of its own, the process uses next to no processor time.
    QTest::qWait(1000);
    const ProcessState idle = ProcessState::now();
    // Ticks are turned into seconds with the system's own rate. At 100 ticks a second, 12 ticks
    // are 0.12 s and pass, while 30 ticks are 0.30 s and fail the check below.
    const double cpuSeconds = double(idle.cpuTicks - after.cpuTicks) / double(sysconf(_SC_CLK_TCK));
    const double growthMb = double(idle.residentKb - before.residentKb) / 1024.0;
    qDebug("%s: settled after %lld ms, threads %d -> %d, %.2f s of processor time in the idle second, memory "
           "%+.1f MB, %.1f MB taken from the server",
           QTest::currentDataTag(), settledMs, before.threads, idle.threads, cpuSeconds, growthMb,
           double(server.bytesSent()) / (1 << 20));
    QVERIFY2(!server.isSending(), "the connection is still read");
    QVERIFY2(idle.threads <= before.threads, qPrintable(QString::number(idle.threads)));
    QVERIFY2(cpuSeconds < 0.3, qPrintable(QString::number(cpuSeconds)));
    QVERIFY2(growthMb < 16, qPrintable(QString::number(growthMb)));
    QVERIFY(receiver.got[1].error != 0);
    QCOMPARE(receiver.got[1].body, QByteArray());
    if (headerRefused)
        QCOMPARE(receiver.got[1].errorText,
                 QStringLiteral("Die Kopfzeilen der Antwort des Servers sind länger als 64 KB und wurden nicht "
                                "gelesen."));
}

void TestHttpEngine::quitEndsHeldRequestsAtOnce_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("endless header line") << int(HostileHttpServer::EndlessHeaderLine);
    QTest::newRow("endless status line") << int(HostileHttpServer::EndlessStatusLine);
    QTest::newRow("one byte a second") << int(HostileHttpServer::Trickle);
}

// Requests ended by their limit one after the other, the last still on
// its way: quitting ends within about a second, its connection closed and
// the engine's threads gone.
void TestHttpEngine::quitEndsHeldRequestsAtOnce()
{
    QFETCH(int, kind);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::Kind(kind);
    QVERIFY(server.start(answer));
    const ProcessState before = ProcessState::now();
    // Made on the heap so that its destructor can be timed, and after the snapshot, so that
    // threads it starts are not counted as having been there before.
    auto *engine = new HttpEngine;
    engine->setTotalTimeout(1000);
    engine->setMaxTries(1);
    Receiver receiver;
    // Each request may last one second and has a single try, so they end one after the other. The
    // number in the query tells them apart.
    for (int i = 0; i < 3; ++i)
        QVERIFY(engine->get(server.url(QStringLiteral("/calendarquery.php?%1").arg(i)), &receiver, replySlot));
    // Two have ended; the third is sent, or waits to be sent.
    QTRY_VERIFY_WITH_TIMEOUT(receiver.got.size() >= 2, 20000);
    QElapsedTimer clock;
    clock.start();
    delete engine;
    const qint64 took = clock.elapsed();
    qDebug("%s: the engine ended after %lld ms", QTest::currentDataTag(), took);
    const QString late = LoopWatch::overLimit(took, 1000);
    QVERIFY2(late.isEmpty(), qPrintable(late));
    QTRY_VERIFY_WITH_TIMEOUT(!server.isSending(), 1000);
    // An ended thread leaves the kernel's count a moment after it is joined.
    QTRY_VERIFY_WITH_TIMEOUT(ProcessState::now().threads <= before.threads, 1000);
    // Whether the third request was still delivered depends on the moment of the delete, so 2 and
    // 3 are both right. More would mean that one was reported twice.
    QVERIFY(receiver.got.size() <= 3);
}

// The sizes lie on both sides of the limit: 4194304 bytes must pass and 4194305 must be refused,
// for each encoding.
void TestHttpEngine::compressedAnswerBoundedAsInflated_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<qint64>("inflated");
    QTest::addColumn<bool>("post");
    const qint64 bound = qint64(4) << 20;
    for (const QByteArray &encoding : {QByteArray("gzip"), QByteArray("deflate")}) {
        QTest::newRow(encoding + ", 100 KB") << encoding << qint64(100 * 1024) << false;
        QTest::newRow(encoding + ", exactly the bound") << encoding << bound << false;
        QTest::newRow(encoding + ", a byte more") << encoding << bound + 1 << false;
    }
    // The ticker's answers come to its posts.
    QTest::newRow("post, gzip, 100 KB") << QByteArray("gzip") << qint64(100 * 1024) << true;
    QTest::newRow("post, gzip, a byte more") << QByteArray("gzip") << bound + 1 << true;
}

// A compressed answer is read as it inflates, up to the bound of an answer
// (4 MB), and refused with the bound's sentence one byte beyond it,
// without the memory growing past the bound.
void TestHttpEngine::compressedAnswerBoundedAsInflated()
{
    QFETCH(QByteArray, encoding);
    QFETCH(qint64, inflated);
    QFETCH(bool, post);
    HostileHttpServer server;
    HostileHttpServer::Answer answer;
    answer.kind = HostileHttpServer::Encoded;
    answer.encoding = encoding;
    answer.body = HostileHttpServer::compressedZeros(encoding, inflated);
    // The compressed body stays far under the 4 MB bound, so neither its length nor the bytes
    // received can cause a refusal. Only counting the inflated bytes can.
    QVERIFY(!answer.body.isEmpty() && answer.body.size() < 64 * 1024);
    QVERIFY(server.start(answer));
    HttpEngine engine;
    engine.setMaxTries(1);
    Receiver receiver;
    LogCapture log;
    connect(&engine, &HttpEngine::finished, &receiver, &Receiver::dataFromHttp);
    LoopWatch watch;
    watch.start();
    if (post)
        engine.post(server.url("/livedaten_eingabe.php"), "Startnummer=101");
    else
        QVERIFY(engine.get(server.url("/calendarquery.php"), &receiver, replySlot));
    QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 20000);
    watch.stop();
    qDebug("%s: memory %.1f MB more at the peak", QTest::currentDataTag(), watch.peakGrowthMb());
#ifdef __SANITIZE_ADDRESS__
    // Freed memory stays in the sanitizer's quarantine.
    const double boundMb = LoopWatch::growthLimitMb;
#else
    // The answer, and the room it grew in.
    const double boundMb = 3 * double(engine.maxReplyBytes() >> 20);
#endif
    QVERIFY2(watch.peakGrowthMb() < boundMb, qPrintable(QString::number(watch.peakGrowthMb())));
    if (inflated <= engine.maxReplyBytes()) {
        QCOMPARE(receiver.got[0].error, 0);
        QCOMPARE(receiver.got[0].body.size(), int(inflated));
        // Counting the zero bytes checks the content as well as the size: if all of them are zero,
        // nothing was lost or garbled while inflating.
        QCOMPARE(receiver.got[0].body.count('\0'), int(inflated));
        QVERIFY(log.matching(QStringLiteral("HttpEngine: reply ended after")).isEmpty());
    } else {
        QCOMPARE(receiver.got[0].error, int(QNetworkReply::UnknownContentError));
        QCOMPARE(receiver.got[0].errorText,
                 QStringLiteral("Die Antwort des Servers ist größer als 4 MB und wurde nicht gelesen."));
        QCOMPARE(receiver.got[0].body, QByteArray());
        const QStringList ended = log.matching(QStringLiteral("HttpEngine: reply ended after"));
        QCOMPARE(ended.size(), 1);
        // Tighter than in endlessAnswersEnd(), which allows twice the bound: here the engine may
        // not have held more than the bound itself when it gave up.
        QVERIFY2(ended.first().section(QLatin1Char(' '), 4, 4).toLongLong() <= engine.maxReplyBytes(),
                 qPrintable(ended.first()));
    }
}

void TestHttpEngine::limitsNeverEndEarly_data()
{
    QTest::addColumn<QString>("limit");
    QTest::newRow("silence") << "silence";
    QTest::newRow("overall") << "overall";
    QTest::newRow("spacing after a failure") << "spacing";
}

// A limit's timer never ends a try, a request or the wait before the next
// sending before its time, at any moment it is started (a coarse timer may
// fire up to 5 % early, depending on where in the second it started).
void TestHttpEngine::limitsNeverEndEarly()
{
    QFETCH(QString, limit);
    TestHttpServer server;
    QVERIFY(server.start());
    // Eight rounds with intervals from 550 to 1250 ms. Each round has a new engine, so no wait is
    // carried over from the one before.
    for (int i = 0; i < 8; ++i) {
        // Multiples of 50 ms, which a coarse timer rounds to the most.
        const int interval = 550 + 100 * i;
        HttpEngine engine;
        engine.setMaxTries(1);
        Receiver receiver;
        qint64 took = 0;
        // The time that must pass at least. It is the round's interval for the two limits, and a
        // fixed 1000 ms for the wait after a failure, which the test does not set.
        int wanted = interval;
        // Started at another moment of the second each time.
        QTest::qWait((i * 137) % 250);
        if (limit == QLatin1String("spacing")) {
            wanted = 1000;
            // The server is shared by the rounds, and the indexes below need a list that starts
            // with this round's requests.
            server.seen.clear();
            QVERIFY(engine.get(server.url("/fail"), &receiver, replySlot));
            QVERIFY(engine.get(server.url("/ok/next"), &receiver, replySlot));
            QTRY_COMPARE_WITH_TIMEOUT(server.seen.size(), 2, 10000);
            QTRY_COMPARE(receiver.got.size(), 2);
            took = server.seen[1].at - receiver.got[0].at;
        } else {
            if (limit == QLatin1String("silence"))
                engine.setTimeout(interval);
            else
                engine.setTotalTimeout(interval);
            // Taken before the request is made, so the measured time can only come out longer than
            // the engine's own. A value below the interval therefore means that the timer fired
            // early.
            const qint64 start = testClock.elapsed();
            // The drip keeps bytes coming every 200 ms, so the silence limit does not act, and it
            // lasts 2400 ms, longer than the largest interval of 1250 ms. Only the overall limit
            // can end it with an error.
            QVERIFY(engine.get(server.url(limit == QLatin1String("silence") ? "/silent" : "/drip"), &receiver,
                               replySlot));
            QTRY_COMPARE_WITH_TIMEOUT(receiver.got.size(), 1, 10000);
            QVERIFY(receiver.got[0].error != 0);
            // A query to a silent service moves nothing the silence is
            // counted from after its sending.
            took = receiver.got[0].at - start;
        }
        // No tolerance here, unlike in backToBack(): a single millisecond too early fails.
        QVERIFY2(took >= wanted, qPrintable(QStringLiteral("%1 ms of %2").arg(took).arg(wanted)));
    }
}

TAVIX_TEST_MAIN(TestHttpEngine)
#include "tst_httpengine.moc"
