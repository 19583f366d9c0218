#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QString>
#include <QTime>
#include <QtGlobal>

// The program's debug log: every diagnostic message of the process, one line
// each ("hh:mm:ss:zzz Type text"), in one file of the temporary folder named
// after the executable. Lines of debug type are flushed at most once a second,
// every other type at once. Writes from several threads are serialised, so
// lines never interleave.
class DebugLog
{
public:
    DebugLog() = default;
    ~DebugLog();

    // The process-wide log that installDebugLog() opens.
    static DebugLog &instance();

    // The file of this run: temporary folder + "/" + application name + ".log".
    static QString defaultFileName();

    // Opens the file for writing and empties it. The file is created for the
    // owner only; a path that is a symbolic link, not a plain file, or a file
    // owned by another user is refused (false, nothing touched).
    bool open(const QString &fileName);
    bool isOpen() const;
    void close();
    QString fileName() const { return path; }

    // Writes one message at the given time of day; elapsedMs is the reading of
    // a monotonic millisecond clock (message() passes the log's own clock).
    void write(QtMsgType type, const QString &message, const QTime &timeOfDay, qint64 elapsedMs);
    // Writes one message now.
    void message(QtMsgType type, const QString &text);

    // "Debug", "Warning", "Critical", "Fatal", for any other type "Assert".
    static QString typeWord(QtMsgType type);
    // The line without its line feed.
    static QString formatLine(QtMsgType type, const QString &message, const QTime &timeOfDay);

private:
    friend void installDebugLog();
    // Appends the line; the mutex is held.
    void writeLocked(QtMsgType type, const QString &message, const QTime &timeOfDay, qint64 elapsedMs);
    // The local time of day now; the mutex is held.
    QTime timeOfDayNow();

    mutable QMutex mutex;
    QFile file;
    QString path;
    QElapsedTimer clock;
    qint64 lastFlush = 0;
    qint64 offsetMinute = -1; // minute since 1970 (UTC) in which offsetMs was looked up
    qint64 offsetMs = 0;      // local time minus UTC
    bool handlerInstalled = false;
};

// Opens the process's debug log (DebugLog::defaultFileName()) and makes
// debugMessageHandler Qt's message handler. Called by main right after the
// application object is made.
void installDebugLog();

// The installed handler: writes the message into the process's debug log and
// nowhere else; the context is not used.
void debugMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);
