// Test tool: a station in a process of its own, for tests that need a second
// network namespace or a second host name. "node" runs a transport driven by
// lines on standard input and reports its signals as lines on standard output.
#include "tavixnetio.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {
// Flushes after the newline because standard output to a pipe is block buffered: without it
// NsPeer::waitLine() in the parent would time out on a line still sitting in this process.
void out(const QString &line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}
QString addr(const TavixAddress &a)
{
    return QStringLiteral("%1.%2.%3").arg(a.type).arg(a.area).arg(a.sub);
}
} // namespace

// The host name is settled first, then the notifier on standard input does the work: it runs the
// commands of one read in order, and answers and transport signals leave through out(). Both
// "quit" and the end of the input leave the event loop, with exit code 0.
int main(int argc, char *argv[])
{
    // Started in a UTS namespace of its own with a host name to take.
    if (const char *host = std::getenv("TAVIX_PEER_HOST")) {
        // On failure the process ends before it prints HELLO, and NsPeer::start() in the parent
        // then returns false.
        if (::sethostname(host, std::strlen(host)) != 0) {
            std::perror("sethostname");
            return 1;
        }
    }
    QCoreApplication app(argc, argv);
    qputenv("QT_LOGGING_RULES", "*.debug=false");
    // TAVIX_PEER_TRACE=DIR: the transport's debug lines go to DIR/trace-PID.log
    // (standard error is not read by the tests and would fill up).
    static FILE *trace = nullptr;
    if (const char *dir = std::getenv("TAVIX_PEER_TRACE")) {
        const QByteArray path = QByteArray(dir) + "/trace-" + QByteArray::number(qint64(::getpid())) + ".log";
        trace = std::fopen(path.constData(), "w");
        if (trace) {
            qputenv("QT_LOGGING_RULES", "*.debug=true");
            // Qt takes a plain function pointer here, so the lambda may not capture; it can still
            // use trace because that is static. The flush keeps the lines written so far if the
            // process is killed.
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
                std::fprintf(trace, "%s\n", m.toLocal8Bit().constData());
                std::fflush(trace);
            });
        }
    }
    // Null until "start" arrives. The lambda below holds it by reference, so the command handler
    // and the end of main() see the same pointer.
    TavixNetIo *io = nullptr;
    // NsPeer::start() waits for this line. Commands written before the event loop runs stay in the
    // pipe until then.
    out(QStringLiteral("HELLO"));
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[4096];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof(line) - 1);
        // Zero means the other end closed the pipe. The transport is then deleted after exec()
        // returns.
        if (n <= 0) {
            app.quit();
            return;
        }
        // The read left one byte of the buffer free for this terminator, so it takes at most 4095
        // bytes.
        line[n] = 0;
        const QStringList commands = QString::fromUtf8(line).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        for (const QString &command : commands) {
            const QStringList w = command.split(QLatin1Char(' '));
            if (w.value(0) == QLatin1String("quit")) {
                // The null keeps the delete after exec() from freeing the transport twice. The
                // return drops commands that followed "quit" in the same read.
                delete io;
                io = nullptr;
                app.quit();
                return;
            }
            // With a transport already running, a further "start" is ignored and gets no answer.
            if (w.value(0) == QLatin1String("start") && !io) {
                // "start" alone takes no address; "start T A S" starts as that station.
                io = w.size() >= 4 ? new TavixNetIo(w[1].toInt(), w[2].toUInt(), w[3].toInt())
                                   : new TavixNetIo(0, 0, 0);
                qDebug("OWN %s", qPrintable(w.join(QLatin1Char(' '))));
                QObject::connect(
                    io, &TavixNetIo::dataReceived, [](const void *data, int size, TavixAddress &from) {
                        qDebug("DELIVER %s",
                               qPrintable(QString::fromUtf8(static_cast<const char *>(data), size)));
                        // Both values go into one arg() call, so a payload that itself contains
                        // "%1" is printed as it is. Its length comes from size, as the data need
                        // not end in a zero byte.
                        out(QStringLiteral("DATA %1 %2")
                                .arg(addr(from), QString::fromUtf8(static_cast<const char *>(data), size)));
                    });
                QObject::connect(io, &TavixNetIo::TxSuccess, [](int seq) { out(QStringLiteral("TXSUCCESS %1").arg(seq)); });
                QObject::connect(io, &TavixNetIo::TxFailure, [](int seq, const QString &reason) {
                    out(QStringLiteral("TXFAILURE %1 %2").arg(seq).arg(reason));
                });
                QObject::connect(io, &TavixNetIo::newApp, [](const AppLocation &loc) {
                    out(QStringLiteral("NEWAPP %1 %2").arg(addr(loc.address), loc.hostName()));
                });
                QObject::connect(io, &TavixNetIo::appRestarted, [](const AppLocation &loc) {
                    out(QStringLiteral("RESTARTED %1 %2").arg(addr(loc.address), loc.hostName()));
                });
                QObject::connect(io, &TavixNetIo::appLost, [](const AppLocation &loc) {
                    out(QStringLiteral("APPLOST %1 %2").arg(addr(loc.address), loc.hostName()));
                });
                QObject::connect(io, &TavixNetIo::Warning, [](const QString &text) { out(QStringLiteral("WARNING ") + text); });
                // Printed after the connections are made, so signals emitted from here on are
                // reported.
                out(QStringLiteral("STARTED ") + io->ownHostName());
            }
            if (w.value(0) == QLatin1String("addr") && io && w.size() >= 4)
                out(QStringLiteral("ADDR %1").arg(io->changeAddress(w[1].toInt(), w[2].toUInt(), w[3].toInt()) ? "ok" : "refused"));
            // The split keeps empty words, so joining restores runs of spaces in the text: "send 1
            // 2 3 a  b" gives seven words, and those from index 4 join to "a  b" again. With fewer
            // than five words nothing is sent or answered.
            if (w.value(0) == QLatin1String("send") && io && w.size() >= 5) {
                const TavixAddress to(w[1].toInt(), w[2].toUInt(), w[3].toInt());
                const QByteArray text = w.mid(4).join(QLatin1Char(' ')).toUtf8();
                out(QStringLiteral("QUEUED %1").arg(io->send(text.constData(), text.size(), &to)));
            }
        }
    });
    const int rc = app.exec();
    delete io;
    return rc;
}
