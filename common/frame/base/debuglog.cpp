#include "debuglog.h"

#include <QCoreApplication>
#include <QDir>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr qint64 flushIntervalMs = 1000;
}

DebugLog::~DebugLog()
{
    // Messages issued after this object is gone must not reach it.
    if (handlerInstalled) {
        QtMessageHandler previous = qInstallMessageHandler(nullptr);
        if (previous != debugMessageHandler)
            qInstallMessageHandler(previous);
    }
    close();
}

DebugLog &DebugLog::instance()
{
    static DebugLog log;
    return log;
}

QString DebugLog::defaultFileName()
{
    return QDir::tempPath() + QLatin1Char('/') + QCoreApplication::applicationName() + QStringLiteral(".log");
}

bool DebugLog::open(const QString &fileName)
{
    QMutexLocker lock(&mutex);
    if (file.isOpen())
        file.close();
    path = fileName;

    // O_NOFOLLOW: a link planted under the log's name is never followed; the
    // file is emptied only once it is known to be our own plain file.
    const QByteArray native = QFile::encodeName(fileName);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()
        || ::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return false;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    clock.start();
    lastFlush = 0;
    return true;
}

bool DebugLog::isOpen() const
{
    QMutexLocker lock(&mutex);
    return file.isOpen();
}

void DebugLog::close()
{
    QMutexLocker lock(&mutex);
    if (file.isOpen()) {
        file.flush();
        file.close();
    }
}

QString DebugLog::typeWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return QStringLiteral("Debug");
    case QtWarningMsg: return QStringLiteral("Warning");
    case QtCriticalMsg: return QStringLiteral("Critical");
    case QtFatalMsg: return QStringLiteral("Fatal");
    default: return QStringLiteral("Assert");
    }
}

QString DebugLog::formatLine(QtMsgType type, const QString &message, const QTime &timeOfDay)
{
    // Joined, not filled into a pattern: a "%1" in the message stays as it is.
    return timeOfDay.toString(QStringLiteral("hh:mm:ss:zzz")) + QLatin1Char(' ') + typeWord(type)
           + QLatin1Char(' ') + message;
}

void DebugLog::write(QtMsgType type, const QString &message, const QTime &timeOfDay, qint64 elapsedMs)
{
    QMutexLocker lock(&mutex);
    writeLocked(type, message, timeOfDay, elapsedMs);
}

void DebugLog::writeLocked(QtMsgType type, const QString &message, const QTime &timeOfDay, qint64 elapsedMs)
{
    if (!file.isOpen())
        return;
    QByteArray line = formatLine(type, message, timeOfDay).toLocal8Bit();
    line += '\n';
    file.write(line);
    if (elapsedMs - lastFlush > flushIntervalMs || type != QtDebugMsg) {
        file.flush();
        lastFlush = elapsedMs;
    }
}

void DebugLog::message(QtMsgType type, const QString &text)
{
    // Time and write under one lock, so lines reach the file in time order.
    QMutexLocker lock(&mutex);
    writeLocked(type, text, QTime::currentTime(), clock.isValid() ? clock.elapsed() : 0);
}

void installDebugLog()
{
    const QString fileName = DebugLog::defaultFileName();
    std::printf("open debugfile: %s\n", fileName.toLatin1().constData());
    std::fflush(stdout);
    DebugLog &log = DebugLog::instance();
    log.open(fileName);
    log.handlerInstalled = true;
    qInstallMessageHandler(debugMessageHandler);
}

void debugMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    DebugLog::instance().message(type, message);
}
