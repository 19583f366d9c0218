#include "debuglog.h"

#include <QCoreApplication>
#include <QDateTime>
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

namespace {
const char *typeName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg: return "Debug";
    case QtWarningMsg: return "Warning";
    case QtCriticalMsg: return "Critical";
    case QtFatalMsg: return "Fatal";
    default: return "Assert";
    }
}

// "hh:mm:ss:zzz " and the type word and a blank, into out; the length.
int linePrefix(char *out, QtMsgType type, const QTime &timeOfDay)
{
    const int ms = timeOfDay.isValid() ? timeOfDay.msecsSinceStartOfDay() : 0;
    const int fields[] = {ms / 3600000, ms / 60000 % 60, ms / 1000 % 60};
    char *p = out;
    for (int f : fields) {
        *p++ = char('0' + f / 10);
        *p++ = char('0' + f % 10);
        *p++ = ':';
    }
    *p++ = char('0' + ms % 1000 / 100);
    *p++ = char('0' + ms % 100 / 10);
    *p++ = char('0' + ms % 10);
    *p++ = ' ';
    const char *word = typeName(type);
    while (*word)
        *p++ = *word++;
    *p++ = ' ';
    return int(p - out);
}
} // namespace

QString DebugLog::typeWord(QtMsgType type)
{
    return QString::fromLatin1(typeName(type));
}

QString DebugLog::formatLine(QtMsgType type, const QString &message, const QTime &timeOfDay)
{
    // Joined, not filled into a pattern: a "%1" in the message stays as it is.
    char prefix[32];
    return QString::fromLatin1(prefix, linePrefix(prefix, type, timeOfDay)) + message;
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
    char prefix[32];
    QByteArray line = message.toLocal8Bit();
    line.prepend(prefix, linePrefix(prefix, type, timeOfDay));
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
    writeLocked(type, text, timeOfDayNow(), clock.isValid() ? clock.elapsed() : 0);
}

QTime DebugLog::timeOfDayNow()
{
    // The local time of day from the UTC clock and the zone's offset, which
    // is looked up once a minute (zones change their offset only at whole
    // minutes): asking for the local time itself reads the zone file every
    // time.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 minute = now / 60000;
    if (minute != offsetMinute) {
        offsetMinute = minute;
        offsetMs = qint64(QDateTime::fromMSecsSinceEpoch(now).offsetFromUtc()) * 1000;
    }
    const qint64 day = 86400000;
    return QTime::fromMSecsSinceStartOfDay(int(((now + offsetMs) % day + day) % day));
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
