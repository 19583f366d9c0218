#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTest>
#include <QUrl>

#include <zlib.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

// A web service on 127.0.0.1 that answers every request as a broken or
// hostile one would: a body far larger than asked for (made as it is sent,
// so that even 100 MB cost the test no memory), a Content-Length of 2^40, an
// endless chunked or unframed stream, one byte at a time, a compressed body
// that inflates far beyond what was sent, or a flood of header lines. It
// serves from a
// thread of its own, one connection after the other, so that it keeps
// sending while the test's window thread is busy, and its own work never
// shows in that thread's timing. A client that closes the connection ends
// the answer.
class HostileHttpServer
{
public:
    enum Kind {
        Whole,          // status, Content-Length and the made body
        HugeLength,     // Content-Length 2^40, then bytes without end
        EndlessChunked, // chunked, chunks without end
        Endless,        // no length, bytes until the client closes
        Trickle,        // Content-Length trickleLength, trickleBytes bytes trickleMs apart, then silence
        Encoded,        // Content-Encoding `encoding`, the bytes `body` (with Content-Length if withLength)
        ManyHeaders,    // headerLines distinct header lines, then Content-Length and `body`
        EndlessHeaderLine, // the status line, then one header line without end
        EndlessStatusLine, // a status line without end
        EndlessChunkSize   // chunked, then a chunk-size line of digits without end
    };
    struct Answer
    {
        Kind kind = Whole;
        int status = 200;
        // Whole: head, element(0), separator, element(1), ..., element(count - 1), tail.
        QByteArray head;
        QByteArray separator = ",";
        QByteArray tail;
        std::function<QByteArray(qint64)> element;
        qint64 count = 0;
        int trickleMs = 1000;
        int trickleBytes = 1000;
        qint64 trickleLength = 1000;
        QByteArray encoding;
        QByteArray body;
        bool withLength = true;
        int headerLines = 0;
    };

    // `inflated` bytes of zeros compressed as Content-Encoding `encoding`
    // names it ("gzip", or "deflate": zlib's format), made piece by piece:
    // a gigabyte costs a megabyte.
    static QByteArray compressedZeros(const QByteArray &encoding, qint64 inflated)
    {
        z_stream z{};
        if (deflateInit2(&z, 9, Z_DEFLATED, encoding == "gzip" ? 31 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return QByteArray();
        static const QByteArray zeros(1 << 20, '\0');
        QByteArray out;
        char buffer[64 * 1024];
        qint64 left = inflated;
        int flush = Z_NO_FLUSH;
        while (flush != Z_FINISH) {
            const qint64 piece = std::min<qint64>(left, zeros.size());
            left -= piece;
            flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
            z.avail_in = uInt(piece);
            do {
                z.next_out = reinterpret_cast<Bytef *>(buffer);
                z.avail_out = sizeof buffer;
                deflate(&z, flush);
                out.append(buffer, int(sizeof buffer - z.avail_out));
            } while (z.avail_out == 0);
        }
        deflateEnd(&z);
        return out;
    }

    // `bytes` compressed as Content-Encoding `encoding` names it.
    static QByteArray compressed(const QByteArray &encoding, const QByteArray &bytes)
    {
        z_stream z{};
        if (deflateInit2(&z, 9, Z_DEFLATED, encoding == "gzip" ? 31 : 15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
            return QByteArray();
        QByteArray out(int(deflateBound(&z, uLong(bytes.size()))), '\0');
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
        z.avail_in = uInt(bytes.size());
        z.next_out = reinterpret_cast<Bytef *>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        out.resize(int(z.total_out));
        deflateEnd(&z);
        return out;
    }

    // The rows of a test of compressed answers: "encoding" and "withLength".
    static void addCompressedRows()
    {
        QTest::addColumn<QByteArray>("encoding");
        QTest::addColumn<bool>("withLength");
        QTest::newRow("gzip") << QByteArray("gzip") << true;
        QTest::newRow("gzip without length") << QByteArray("gzip") << false;
        QTest::newRow("deflate") << QByteArray("deflate") << true;
        QTest::newRow("deflate without length") << QByteArray("deflate") << false;
    }

    // An answer of a gigabyte of zeros, compressed as `encoding` names it
    // into about a megabyte (made once per encoding).
    static Answer compressedAnswer(const QByteArray &encoding, bool withLength)
    {
        static QHash<QByteArray, QByteArray> made;
        if (!made.contains(encoding))
            made.insert(encoding, compressedZeros(encoding, qint64(1) << 30));
        Answer answer;
        answer.kind = Encoded;
        answer.encoding = encoding;
        answer.body = made.value(encoding);
        answer.withLength = withLength;
        return answer;
    }

    HostileHttpServer() = default;
    ~HostileHttpServer() { stop(); }
    HostileHttpServer(const HostileHttpServer &) = delete;
    HostileHttpServer &operator=(const HostileHttpServer &) = delete;

    // Starts serving `answer` to every request; false when it cannot listen.
    bool start(const Answer &answer)
    {
        stop();
        m_answer = answer;
        m_length = m_answer.head.size() + m_answer.tail.size();
        for (qint64 i = 0; i < m_answer.count; ++i)
            m_length += m_answer.element(i).size() + (i > 0 ? m_answer.separator.size() : 0);
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0)
            return false;
        const int on = 1;
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 8) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0 ||
            ::pipe(m_wake) != 0) {
            ::close(m_listener);
            m_listener = -1;
            return false;
        }
        m_port = ntohs(address.sin_port);
        m_requests = 0;
        m_sent = 0;
        m_thread = std::thread([this] { serve(); });
        return true;
    }

    void stop()
    {
        if (m_thread.joinable()) {
            const char byte = 1;
            (void)!::write(m_wake[1], &byte, 1);
            m_thread.join();
        }
        for (int *fd : {&m_listener, &m_wake[0], &m_wake[1]}) {
            if (*fd >= 0)
                ::close(*fd);
            *fd = -1;
        }
    }

    QUrl url(const QString &path) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    // The length of a Whole body.
    qint64 bodyLength() const { return m_length; }
    int requests() const { return m_requests.load(); }
    // Bytes of answers (header and body) the client took so far.
    qint64 bytesSent() const { return m_sent.load(); }
    // True while an answer is being sent.
    bool isSending() const { return m_sending.load(); }

private:
    // Waits until fd is ready for `events` or the test stops the server.
    bool wait(int fd, short events, int ms = 200)
    {
        pollfd fds[2] = {{fd, events, 0}, {m_wake[0], POLLIN, 0}};
        for (;;) {
            const int n = ::poll(fds, 2, ms);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || (fds[1].revents & POLLIN))
                return false;
            if (n > 0)
                return true;
        }
    }

    bool sendAll(int fd, const char *data, qint64 size)
    {
        while (size > 0) {
            if (!wait(fd, POLLOUT))
                return false;
            const ssize_t n = ::send(fd, data, size_t(size), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            data += n;
            size -= n;
            m_sent += n;
        }
        return true;
    }
    bool sendAll(int fd, const QByteArray &bytes) { return sendAll(fd, bytes.constData(), bytes.size()); }

    // Reads the request's head and its body (by Content-Length).
    bool readRequest(int fd)
    {
        QByteArray request;
        char buffer[4096];
        int end = -1;
        qint64 length = 0;
        for (;;) {
            if (end >= 0 && request.size() >= end + 4 + length)
                return true;
            if (!wait(fd, POLLIN))
                return false;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (n <= 0)
                return false;
            request.append(buffer, int(n));
            if (end < 0 && (end = request.indexOf("\r\n\r\n")) >= 0) {
                for (const QByteArray &line : request.left(end).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
            }
        }
    }

    void answer(int fd)
    {
        const QByteArray status = "HTTP/1.1 " + QByteArray::number(m_answer.status) +
                                  (m_answer.status == 200 ? " OK\r\n" : " Error\r\n");
        const QByteArray block(64 * 1024, 'x');
        switch (m_answer.kind) {
        case Whole: {
            if (!sendAll(fd, status + "Content-Type: application/json\r\nContent-Length: " +
                                 QByteArray::number(m_length) + "\r\nConnection: close\r\n\r\n" +
                                 m_answer.head))
                return;
            QByteArray piece;
            for (qint64 i = 0; i < m_answer.count; ++i) {
                if (i > 0)
                    piece += m_answer.separator;
                piece += m_answer.element(i);
                if (piece.size() >= 256 * 1024) {
                    if (!sendAll(fd, piece))
                        return;
                    piece.clear();
                }
            }
            sendAll(fd, piece + m_answer.tail);
            return;
        }
        case HugeLength:
            if (!sendAll(fd,
                         status + "Content-Type: application/json\r\nContent-Length: 1099511627776\r\n\r\n"))
                return;
            while (sendAll(fd, block)) {
            }
            return;
        case EndlessChunked: {
            if (!sendAll(fd, status + "Content-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n"))
                return;
            const QByteArray chunk = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
            while (sendAll(fd, chunk)) {
            }
            return;
        }
        case Endless:
            if (!sendAll(fd, status + "Content-Type: text/html\r\nConnection: close\r\n\r\n"))
                return;
            while (sendAll(fd, block)) {
            }
            return;
        case Trickle:
            if (!sendAll(fd, status + "Content-Type: text/html\r\nContent-Length: " +
                                 QByteArray::number(m_answer.trickleLength) + "\r\n\r\n"))
                return;
            for (int i = 0; i < 1000; ++i) {
                // Only a closed connection or the test's stop ends the wait early.
                pollfd fds[2] = {{fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
                if (i < m_answer.trickleBytes) {
                    if (!sendAll(fd, "1", 1))
                        return;
                    if (::poll(fds, 2, m_answer.trickleMs) != 0)
                        return;
                } else if (::poll(fds, 2, -1) != 0) {
                    return; // silent until then
                }
            }
            return;
        case Encoded:
            if (!sendAll(fd, status + "Content-Type: application/json\r\nContent-Encoding: " + m_answer.encoding +
                                 (m_answer.withLength
                                      ? "\r\nContent-Length: " + QByteArray::number(m_answer.body.size())
                                      : QByteArray()) +
                                 "\r\nConnection: close\r\n\r\n"))
                return;
            sendAll(fd, m_answer.body);
            return;
        case EndlessHeaderLine:
            if (!sendAll(fd, status + "Content-Type: text/html\r\nX-Endless: "))
                return;
            while (sendAll(fd, block)) {
            }
            return;
        case EndlessStatusLine:
            if (!sendAll(fd, "HTTP/1.1 200 "))
                return;
            while (sendAll(fd, block)) {
            }
            return;
        case EndlessChunkSize: {
            if (!sendAll(fd, status + "Content-Type: text/html\r\nTransfer-Encoding: chunked\r\n\r\n1"))
                return;
            const QByteArray zeros(64 * 1024, '0');
            while (sendAll(fd, zeros)) {
            }
            return;
        }
        case ManyHeaders: {
            QByteArray lines = status;
            for (int i = 0; i < m_answer.headerLines; ++i) {
                lines += "X-Line-" + QByteArray::number(i) + ": " + QByteArray::number(i) + "\r\n";
                if (lines.size() >= 64 * 1024) {
                    if (!sendAll(fd, lines))
                        return;
                    lines.clear();
                }
            }
            sendAll(fd, lines + "Content-Type: text/html\r\nContent-Length: " +
                            QByteArray::number(m_answer.body.size()) + "\r\nConnection: close\r\n\r\n" +
                            m_answer.body);
            return;
        }
        }
    }

    void serve()
    {
        for (;;) {
            if (!wait(m_listener, POLLIN))
                return;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            if (readRequest(fd)) {
                ++m_requests;
                m_sending = true;
                answer(fd);
                m_sending = false;
            }
            ::close(fd);
        }
    }

    Answer m_answer;
    qint64 m_length = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    quint16 m_port = 0;
    std::atomic<int> m_requests{0};
    std::atomic<qint64> m_sent{0};
    std::atomic<bool> m_sending{false};
    std::thread m_thread;
};
