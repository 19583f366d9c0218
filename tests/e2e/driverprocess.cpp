/*
 * Runs a child program and turns its standard output into a growing list of JSON events. The event
 * loop calls read(), which cuts the output into lines and appends the objects to m_events;
 * waitFor() and matching() search that list by position. Events are never removed, so a caller can
 * note the list's size before sending a command and search from there.
 */
#include "driverprocess.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

DriverProcess::~DriverProcess()
{
    stop(3000);
}

bool DriverProcess::start(const QString &program, const QStringList &arguments, const QString &workDir,
                          const QMap<QString, QString> &environment, const QString &errorFile)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("QT_IM_MODULE"));
    // Inserted last, so a caller's value replaces the offscreen platform or brings back a variable
    // removed above.
    for (auto it = environment.constBegin(); it != environment.constEnd(); ++it)
        env.insert(it.key(), it.value());
    m_process.setProcessEnvironment(env);
    m_process.setWorkingDirectory(workDir);
    m_process.setStandardErrorFile(errorFile);
    m_process.setReadChannel(QProcess::StandardOutput);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &DriverProcess::read);
    m_process.start(program, arguments);
    return m_process.waitForStarted(10000);
}

void DriverProcess::send(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
}

void DriverProcess::send(const QStringList &lines)
{
    for (const QString &line : lines)
        send(line);
}

void DriverProcess::read()
{
    // A chunk can end inside a line: the rest stays in the buffer until its newline comes with a
    // later chunk.
    m_buffer += m_process.readAllStandardOutput();
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QJsonDocument line = QJsonDocument::fromJson(m_buffer.left(end));
        m_buffer.remove(0, end + 1);
        if (line.isObject())
            m_events << line.object();
    }
}

QJsonObject DriverProcess::waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs, int from,
                                   int *at)
{
    QElapsedTimer timer;
    timer.start();
    int next = from;
    for (;;) {
        for (; next < m_events.size(); ++next) {
            if (match(m_events.at(next))) {
                if (at)
                    *at = next + 1;
                return m_events.at(next);
            }
        }
        // Checked after the search, so a timeout of 0 still finds events already in the list and
        // returns without waiting.
        if (timer.elapsed() >= timeoutMs || !running())
            return QJsonObject();
        // Runs the event loop, which lets read() add events meanwhile.
        QTest::qWait(20);
    }
}

QList<QJsonObject> DriverProcess::matching(const std::function<bool(const QJsonObject &)> &match, int from) const
{
    QList<QJsonObject> out;
    for (int i = from; i < m_events.size(); ++i)
        if (match(m_events.at(i)))
            out << m_events.at(i);
    return out;
}

void DriverProcess::kill()
{
    m_process.kill();
    m_process.waitForFinished(10000);
}

void DriverProcess::stop(int timeoutMs)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of input gives the program the chance to end by itself before it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(timeoutMs)) {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
}
