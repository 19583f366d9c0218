#pragma once

#include "testenv.h"
#include "withoutcapabilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <functional>

// The chief driver (tavix_chiefdriver) as a child process of a test, with its
// own HOME, TMPDIR and working folder below root, offscreen unless the test
// names another platform (xcb: the test's own X server, see XVFB in
// tests/CMakeLists.txt); collects its JSON lines and waits for them.
class ChiefProcess
{
public:
    explicit ChiefProcess(const QString &root)
        : m_root(root)
    {
        for (const char *folder : {"home", "tmp", "work"})
            QDir(root).mkpath(QString::fromLatin1(folder));
        // The runtime folder of the driver's session: its owner's alone.
        QFile::setPermissions(path("tmp"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    ~ChiefProcess()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    // The window platform of the driver, set before start().
    QString platform = QStringLiteral("offscreen");

    QString path(const char *folder) const { return m_root + QLatin1Char('/') + QString::fromLatin1(folder); }

    // Starts the driver and waits for its "ready" line. withoutCapabilities:
    // the driver runs without the capabilities of a privileged test process
    // (through setpriv), so that file permissions hold for it as for an
    // ordinary user; false when setpriv is needed and missing.
    bool start(bool withoutCapabilities = false)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path("home"));
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("tmp"));
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setWorkingDirectory(path("work"));
        const QStringList command{TestEnv::binaryDir() + QStringLiteral("/tests/tavix_chiefdriver"),
                                  QStringLiteral("--workdir"), path("work")};
        if (!withoutCapabilities)
            m_process.start(command.first(), command.mid(1));
        else if (!WithoutCapabilities::start(m_process, command, writesAnywhere()))
            return false;
        if (!m_process.waitForStarted(10000))
            return false;
        const QJsonObject ready = waitEvent(QStringLiteral("ready"));
        database = ready.value(QStringLiteral("database")).toString();
        logFile = ready.value(QStringLiteral("log")).toString();
        return !database.isEmpty();
    }

    // Sends a command and waits for its answer; true for "ok".
    bool command(const QString &line, int timeoutMs = 20000)
    {
        send(line);
        const QJsonObject answer = waitFor(
            [&](const QJsonObject &e) {
                const QString kind = e.value(QStringLiteral("event")).toString();
                return (kind == QLatin1String("ok") || kind == QLatin1String("error"))
                       && e.value(QStringLiteral("cmd")).toString() == line;
            },
            timeoutMs, m_answerCursor);
        return answer.value(QStringLiteral("event")).toString() == QLatin1String("ok");
    }
    void send(const QString &line) { m_process.write(line.toUtf8() + '\n'); }
    // The driver's process id (0 when it does not run).
    qint64 processId() const { return m_process.processId(); }

    // The next modal dialog not yet taken (empty object on time-out).
    QJsonObject nextDialog(int timeoutMs = 20000)
    {
        const QJsonObject dialog = waitFor(
            [](const QJsonObject &e) { return e.value(QStringLiteral("event")) == QLatin1String("dialog"); },
            timeoutMs, m_dialogCursor);
        // A short wait may well be one for no dialog at all.
        if (dialog.isEmpty() && timeoutMs >= 5000)
            reportNoEvent(QStringLiteral("dialog"), timeoutMs);
        return dialog;
    }
    // Answers the next dialog with a button ("accept" and "reject" accept
    // or reject it) once it came.
    QJsonObject answerDialog(const QString &button, int timeoutMs = 20000)
    {
        const QJsonObject dialog = nextDialog(timeoutMs);
        if (!dialog.isEmpty())
            command(button == QLatin1String("accept") || button == QLatin1String("reject")
                        ? button
                        : QStringLiteral("press ") + button);
        return dialog;
    }

    QJsonObject state()
    {
        int cursor = m_events.size();
        send(QStringLiteral("state"));
        return waitFor([](const QJsonObject &e) { return e.value(QStringLiteral("event")) == QLatin1String("state"); },
                       20000, cursor);
    }
    // Sends a command that reports an event of its own name ("reach") and
    // returns that report (empty object on time-out).
    QJsonObject report(const QString &command)
    {
        int cursor = m_events.size();
        send(command);
        return waitFor(
            [&](const QJsonObject &e) { return e.value(QStringLiteral("event")).toString() == command; },
            20000, cursor);
    }
    QJsonArray menus()
    {
        int cursor = m_events.size();
        send(QStringLiteral("menus"));
        return waitFor([](const QJsonObject &e) { return e.value(QStringLiteral("event")) == QLatin1String("menus"); },
                       20000, cursor)
            .value(QStringLiteral("entries"))
            .toArray();
    }

    QJsonObject waitEvent(const QString &kind, int timeoutMs = 20000)
    {
        int cursor = 0;
        return waitFor([&](const QJsonObject &e) { return e.value(QStringLiteral("event")).toString() == kind; },
                       timeoutMs, cursor);
    }
    // True when the program logged the line (the debug-log text).
    bool waitLog(const QString &text, int timeoutMs = 20000) { return !logEvent(text, timeoutMs).isEmpty(); }
    // The first report of that debug-log line, with its time "ms" (empty
    // object on time-out).
    QJsonObject logEvent(const QString &text, int timeoutMs = 20000)
    {
        int cursor = 0;
        return waitFor(
            [&](const QJsonObject &e) {
                return e.value(QStringLiteral("event")) == QLatin1String("log")
                       && e.value(QStringLiteral("text")).toString() == text;
            },
            timeoutMs, cursor);
    }
    QStringList logLines() const
    {
        QStringList lines;
        for (const QJsonObject &e : m_events)
            if (e.value(QStringLiteral("event")) == QLatin1String("log"))
                lines << e.value(QStringLiteral("text")).toString();
        return lines;
    }
    // Quits the driver; its exit code.
    int quit()
    {
        send(QStringLiteral("quit"));
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        return m_process.exitCode();
    }

    // Ends the driver at once, as the system ends a program that crashed
    // or was killed.
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    QString database;
    QString logFile;

private:
    // Says, where an awaited event did not come, whether the driver still
    // runs and what it logged last: a failed wait names what the program
    // was doing.
    void reportNoEvent(const QString &kind, int timeoutMs)
    {
        const QStringList lines = logLines();
        qWarning("no %s event within %d ms; the driver %s; its last log lines:\n%s", qPrintable(kind),
                 timeoutMs, m_process.state() == QProcess::NotRunning ? "ended" : "runs",
                 qPrintable(lines.mid(qMax(0, lines.size() - 15)).join(QLatin1Char('\n'))));
    }

    // True when this process writes into a folder without write permission.
    bool writesAnywhere() const
    {
        const QString folder = m_root + QStringLiteral("/probe");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        QFile probe(folder + QStringLiteral("/probe"));
        const bool written = probe.open(QIODevice::WriteOnly);
        probe.remove();
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(folder).removeRecursively();
        return written;
    }

    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs, int &cursor)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            while (cursor < m_events.size()) {
                const QJsonObject e = m_events.at(cursor++);
                if (match(e))
                    return e;
            }
            if (clock.hasExpired(timeoutMs) || m_process.state() == QProcess::NotRunning) {
                readLines();
                if (cursor >= m_events.size())
                    return QJsonObject();
                continue;
            }
            m_process.waitForReadyRead(50);
            readLines();
        }
    }
    void readLines()
    {
        m_buffer += m_process.readAllStandardOutput();
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QJsonDocument line = QJsonDocument::fromJson(m_buffer.left(end));
            m_buffer.remove(0, end + 1);
            if (line.isObject())
                m_events << line.object();
        }
    }

    QString m_root;
    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_events;
    int m_dialogCursor = 0;
    int m_answerCursor = 0;
};
