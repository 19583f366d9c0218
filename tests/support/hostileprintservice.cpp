/*
 * Runs a TCP server on loopback that speaks just enough HTTP and IPP to misbehave in a chosen way.
 * The constructor binds the socket and starts a thread in serve(), which takes a connection and
 * hands it to answer(). That reads a request whole, with some kinds stopping short of this, takes
 * the operation and request id from its body, and then picks the reply by m_kind. Waits that could
 * last are cut into short polls or sleeps around stopping(), so that the destructor can join the
 * thread. The counters the test reads meanwhile are atomics.
 */
#include "hostileprintservice.h"

#include <QList>

#include <cups/cups.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

// Taken from the steady clock, so that setting the system time moves no deadline. Only differences
// between two calls mean anything.
qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The write callback for ippWriteIO: context is the QByteArray that goodAnswer() passes. Returning
// the full count tells CUPS that nothing is left to write again.
ssize_t appendTo(void *context, ipp_uchar_t *buffer, size_t bytes)
{
    static_cast<QByteArray *>(context)->append(reinterpret_cast<const char *>(buffer), int(bytes));
    return ssize_t(bytes);
}

// A good answer to the request: the queue, taking jobs and idle, or the job
// it created.
QByteArray goodAnswer(int requestId, int operation)
{
    ipp_t *answer = ippNew();
    ippSetVersion(answer, 2, 0);
    ippSetStatusCode(answer, IPP_STATUS_OK);
    // An IPP response carries the id of its request, which is how the client pairs the two.
    ippSetRequestId(answer, requestId);
    // IPP wants the charset first and the language second in the operation group, so these two
    // calls keep their order and come before the other attributes.
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_CHARSET, "attributes-charset", nullptr, "utf-8");
    ippAddString(answer, IPP_TAG_OPERATION, IPP_TAG_LANGUAGE, "attributes-natural-language", nullptr, "en");
    // Every operation but Create-Job gets the printer's attributes, so a cancel or a document sent
    // is answered with those and the status OK.
    if (operation == IPP_OP_CREATE_JOB) {
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_INTEGER, "job-id", 1);
        ippAddInteger(answer, IPP_TAG_JOB, IPP_TAG_ENUM, "job-state", IPP_JSTATE_PENDING);
    } else {
        ippAddString(answer, IPP_TAG_PRINTER, IPP_TAG_NAME, "printer-name", nullptr, "tavixsheets");
        ippAddBoolean(answer, IPP_TAG_PRINTER, "printer-is-accepting-jobs", 1);
        ippAddInteger(answer, IPP_TAG_PRINTER, IPP_TAG_ENUM, "printer-state", IPP_PSTATE_IDLE);
    }
    QByteArray body;
    // The 1 asks for a blocking write, so the whole message is in body when the call returns and
    // its size can go into Content-Length.
    ippWriteIO(&body, appendTo, 1, nullptr, answer);
    ippDelete(answer);
    return "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

} // namespace

HostilePrintService::HostilePrintService(Kind kind, const QHash<int, int> &answerDelays)
    : HostilePrintService(kind)
{
    m_answerDelays = answerDelays;
}

HostilePrintService::HostilePrintService(Kind kind, int acceptAfterMs, int giveUpMs)
    : m_kind(kind)
    , m_acceptAfterMs(acceptAfterMs)
    , m_giveUpMs(giveUpMs)
    , m_startMs(nowMs())
{
    // Close-on-exec keeps the socket out of programs the test starts, which would otherwise hold
    // the port open after the service closed it.
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // A small receive buffer, so that pages left unread hold the sender
    // soon.
    const int small = 16 * 1024;
    ::setsockopt(m_listener, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    // The port in address is still 0, so the system picks a free one and getsockname() reads it
    // back. On failure m_port stays 0, which isListening() reports, and no thread starts; the
    // destructor closes what was opened.
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(m_listener, acceptAfterMs > 0 ? 0 : 8) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        return;
    if (acceptAfterMs > 0) {
        // A connection of the service's own fills the queue of connections
        // waiting to be taken: the system drops a client's connect until
        // it is taken.
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // address holds the real port by now. The connect succeeds without an accept, because the
        // system completes the handshake for a listening socket by itself.
        if (m_filler < 0 || ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0)
            return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

HostilePrintService::~HostilePrintService()
{
    // The flag comes before the join, or the thread would run on until giveUpMs. The listener is
    // looked at only after the join, since serve() closes it and sets it to -1; it is still open
    // here only if the thread never started.
    m_done = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_filler >= 0)
        ::close(m_filler);
    if (m_listener >= 0)
        ::close(m_listener);
}

QByteArray HostilePrintService::address() const
{
    return "127.0.0.1:" + QByteArray::number(m_port);
}

bool HostilePrintService::stopping() const
{
    return m_done || nowMs() - m_startMs > m_giveUpMs;
}

// Appends what the client sent within waitMs; false when it closed.
bool HostilePrintService::readSome(int client, QByteArray *buffer, int waitMs)
{
    pollfd wait = {client, POLLIN, 0};
    // A timeout counts as still open: the buffer is unchanged and the caller loops, checking
    // stopping() between the waits.
    if (::poll(&wait, 1, waitMs) != 1)
        return true;
    char bytes[65536];
    const ssize_t n = ::recv(client, bytes, sizeof bytes, 0);
    // 0 is an orderly close by the client, a negative result an error; both end the connection.
    if (n <= 0)
        return false;
    buffer->append(bytes, int(n));
    return true;
}

bool HostilePrintService::sendAll(int client, const QByteArray &bytes)
{
    // The socket blocks, so a short count means that the connection failed. MSG_NOSIGNAL turns a
    // write to a closed connection into an error instead of a SIGPIPE that would end the test
    // program.
    return ::send(client, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
}

void HostilePrintService::serve()
{
    if (m_acceptAfterMs > 0) {
        while (!stopping() && nowMs() - m_startMs < m_acceptAfterMs)
            ::usleep(20000);
        // The service's own connection is first in the queue. It is taken and closed before the
        // loop, so that it counts neither in m_connections nor in m_firstAcceptedMs.
        const int filler = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (filler >= 0)
            ::close(filler);
    }
    while (!stopping()) {
        pollfd wait = {m_listener, POLLIN, 0};
        if (::poll(&wait, 1, 50) != 1)
            continue;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ++m_connections;
        // The exchange works only while the value is still -1, so later connections leave the
        // first time alone. A failed exchange overwrites none, which is why it is set anew for
        // each connection.
        qint64 none = -1;
        m_firstAcceptedMs.compare_exchange_strong(none, nowMs() - m_startMs);
        // Closed once the client closed, or the service stops: every wait on
        // it ends then.
        if (answer(client))
            ::close(client);
        else
            m_held.push_back(client);
    }
    for (const int fd : m_held)
        ::close(fd);
    m_held.clear();
    ::close(m_listener);
    // The destructor must not close this number again, as the system may have given it to another
    // file by then.
    m_listener = -1;
}

// Reads the client's requests one after the other and answers each as the
// service's kind says, until the client closes or the service stops.
bool HostilePrintService::answer(int client)
{
    // Lives across requests: bytes that came after the end of one request are the start of the
    // next.
    QByteArray buffer;
    while (!stopping()) {
        // The request's head.
        while (!buffer.contains("\r\n\r\n")) {
            if (!readSome(client, &buffer, 50))
                return true;
            if (stopping())
                return true;
        }
        const int headEnd = buffer.indexOf("\r\n\r\n") + 4;
        // Header names may come in any case, so the searches below run on a lower-case copy.
        const QByteArray head = buffer.left(headEnd).toLower();
        buffer.remove(0, headEnd);
        const bool chunked = head.contains("transfer-encoding: chunked");
        int length = 0;
        const int at = head.indexOf("content-length:");
        // 15 is the length of "content-length:". From "content-length: 123" the rest is " 123",
        // trimmed to 123. Without the header length stays 0 and the body is empty.
        if (at >= 0)
            length = head.mid(at + 15, head.indexOf("\r\n", at) - at - 15).trimmed().toInt();
        const bool refusesPages = m_kind == PagesTooLarge || m_kind == PagesUnauthorized;
        const bool answersNormally =
            m_kind == PagesUnread || m_kind == AnswerTrickled || refusesPages || m_kind == PagesTaken;
        if (answersNormally && m_kind != PagesTaken && head.contains("expect: 100-continue") &&
            !sendAll(client, "HTTP/1.1 100 Continue\r\n\r\n"))
            return true;
        if (chunked && m_kind == PagesUnread) {
            // The pages are left unread.
            while (!stopping())
                ::usleep(50000);
            return true;
        }
        // The request's body.
        QByteArray body;
        if (chunked) {
            for (;;) {
                const int line = buffer.indexOf("\r\n");
                if (line >= 0) {
                    const int size = buffer.left(line).trimmed().toInt(nullptr, 16);
                    // Waits until the size line, the data and both line ends are there. For
                    // "5\r\nhello\r\n" line is 1 and size 5, so 1 + 2 + 5 + 2 = 10 bytes are
                    // needed and the data starts at 3. The last chunk, "0\r\n\r\n", is taken the
                    // same way and ends the body.
                    if (buffer.size() >= line + 2 + size + 2) {
                        body.append(buffer.mid(line + 2, size));
                        buffer.remove(0, line + 2 + size + 2);
                        if (size == 0)
                            break;
                        continue;
                    }
                }
                if (!readSome(client, &buffer, 50) || stopping())
                    return true;
            }
        } else {
            while (buffer.size() < length) {
                if (!readSome(client, &buffer, 50) || stopping())
                    return true;
            }
            body = buffer.left(length);
            buffer.remove(0, length);
        }
        // An IPP request starts with two bytes of version, two of operation and four of request
        // id, high byte first: 0x00 0x05 gives 5, Create-Job. The casts to uchar keep bytes from
        // 0x80 up from turning negative. A shorter body counts as operation 0 with id 1.
        const int operation = body.size() >= 8 ? (uchar(body.at(2)) << 8) | uchar(body.at(3)) : 0;
        const int requestId = body.size() >= 8 ? int((uchar(body.at(4)) << 24) | (uchar(body.at(5)) << 16) |
                                                     (uchar(body.at(6)) << 8) | uchar(body.at(7)))
                                               : 1;
        // A client that follows redirects without end makes a few hundred
        // connections a second, not tens of thousands.
        if (m_kind == Redirect301 || m_kind == Redirect307)
            ::usleep(2000);
        // An operation without an entry gets 0 and is answered at once.
        const qint64 answerAt = nowMs() + m_answerDelays.value(operation);
        while (!stopping() && nowMs() < answerAt)
            ::usleep(10000);
        // A break keeps the connection for the next request; returning true has serve() close it.
        switch (m_kind) {
        case Redirect301:
            if (!sendAll(client, "HTTP/1.1 301 Moved Permanently\r\nLocation: http://" + address() +
                                     "/\r\nContent-Length: 0\r\n\r\n"))
                return true;
            break;
        case Redirect307:
            sendAll(client, "HTTP/1.1 307 Temporary Redirect\r\nLocation: http://" + address() +
                                "/\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
            return true;
        case Password:
            if (!sendAll(client, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                                 "Content-Length: 0\r\n\r\n"))
                return true;
            break;
        case Silent:
            while (!stopping())
                ::usleep(50000);
            return true;
        case HeadOnly:
            sendAll(client,
                    "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 4096\r\n\r\n");
            // False makes serve() keep the socket in m_held and go on to the next client, while
            // this one waits for 4096 bytes that never come.
            return false;
        case PagesTooLarge:
        case PagesUnauthorized:
            if (operation == IPP_OP_SEND_DOCUMENT) {
                if (m_kind == PagesTooLarge) {
                    sendAll(client, "HTTP/1.1 413 Request Entity Too Large\r\nConnection: close\r\n"
                                    "Content-Length: 0\r\n\r\n");
                    return true;
                }
                // The connection stays open, so the client can send its cancel on it.
                if (!sendAll(client, "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"CUPS\"\r\n"
                                     "Content-Length: 0\r\n\r\n"))
                    return true;
                break;
            }
            // Counted before the answer goes out, so a cancel counts even if the client has gone
            // by then.
            if (operation == IPP_OP_CANCEL_JOB)
                ++m_cancels;
            if (!sendAll(client, goodAnswer(requestId, operation)))
                return true;
            break;
        case PagesTaken:
            if (!sendAll(client, goodAnswer(requestId, operation)))
                return true;
            break;
        case PagesUnread:
        case AnswerTrickled:
            if (operation == IPP_OP_SEND_DOCUMENT) {
                // The head of a good answer, then its first attribute one
                // byte at a time, never whole.
                QByteArray start =
                    "HTTP/1.1 200 OK\r\nContent-Type: application/ipp\r\nContent-Length: 100000\r\n\r\n";
                // The IPP header: version 2.0, status 0 for success, the request id high byte
                // first, then the operation group (1), a charset value (0x47) and the name's
                // length, 18 as in "attributes-charset".
                const char ipp[] = {2,
                                    0,
                                    0,
                                    0,
                                    char(requestId >> 24),
                                    char(requestId >> 16),
                                    char(requestId >> 8),
                                    char(requestId),
                                    1,
                                    0x47,
                                    0,
                                    18};
                start.append(ipp, int(sizeof ipp));
                start.append("attributes-charset");
                // The value's length, 0x7fff or 32767 bytes. At two bytes a second that takes over
                // four hours, while the default giveUpMs of 20 s ends it after about 40.
                start.append(char(0x7f)).append(char(0xff));
                if (!sendAll(client, start))
                    return true;
                while (!stopping()) {
                    ::usleep(500000);
                    if (!sendAll(client, "a"))
                        return true;
                }
                return true;
            }
            if (!sendAll(client, goodAnswer(requestId, operation)))
                return true;
            break;
        }
    }
    return true;
}
