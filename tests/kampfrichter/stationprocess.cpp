/*
 * Runs a station driver as a child process and talks to it over its pipes: script lines go to its
 * standard input, JSON reports come back one per line on its standard output. Complete lines end
 * up in m_reports, which only grows, so a caller that wants news notes the size of the list first
 * and searches from there. The waits for reports poll with QTest::qWait(), which keeps the event
 * loop of the test process running between looks. start() comes before any script line or probe;
 * finish() or the destructor ends the process.
 */
#include "stationprocess.h"

#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QProcessEnvironment>
#include <QTest>

StationProcess::StationProcess(const QString &folder) : m_folder(folder)
{
    QDir().mkpath(folder);
}

// A test that returns early at a failed check leaves its driver running; it is killed here without
// the "exit" line.
StationProcess::~StationProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString StationProcess::databasePath() const
{
    return m_folder + QStringLiteral("/home/AppData/Local/Lumo_Tavix/databases/Kampfrichter.ldb");
}

bool StationProcess::start(const QStringList &script, const QStringList &arguments, int timeoutMs)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("STATION_DIR"), m_folder);
    env.insert(QStringLiteral("TAVIX_BINARY_DIR"), TestEnv::binaryDir());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // An inherited value would reach the driver, while the start test expects the station to
    // choose its input method itself.
    env.remove(QStringLiteral("QT_IM_MODULE"));
    m_process.setProcessEnvironment(env);
    // Error output stays out of the JSON lines.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start(TestEnv::binaryDir() + QStringLiteral("/tests/tavix_stationdriver"), arguments);
    if (!m_process.waitForStarted(10000))
        return false;
    // Written before "ready" is awaited, because questions during the start-up may already need
    // these answers.
    send(script);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        readReports();
        for (const QJsonObject &r : qAsConst(m_reports)) {
            if (r.value(QStringLiteral("event")) == QLatin1String("ready"))
                return true;
        }
        // An ended process counts as started: a second start in the same folder exits with 1 and
        // never reports "ready", so the caller has to look at the exit code.
        if (m_process.state() == QProcess::NotRunning)
            return true;
        QTest::qWait(20);
    }
    return false;
}

void StationProcess::send(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(5000);
}

void StationProcess::send(const QStringList &lines)
{
    for (const QString &line : lines)
        send(line);
}

void StationProcess::readReports()
{
    // A read can stop in the middle of a line; the rest stays in the buffer until its line break
    // arrives.
    m_buffer += m_process.readAllStandardOutput();
    int end;
    while ((end = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(end);
        m_buffer.remove(0, end + 1);
        const QJsonDocument doc = QJsonDocument::fromJson(line);
        // Output that is no JSON object is dropped.
        if (doc.isObject())
            m_reports << doc.object();
    }
}

const QList<QJsonObject> &StationProcess::reports()
{
    readReports();
    return m_reports;
}

QJsonObject StationProcess::waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs, int from,
                                    int *at)
{
    QElapsedTimer timer;
    timer.start();
    // The reports are searched before the time is checked, so a timeout of 0 still finds one
    // already there. The search includes position from itself: to go past a match, pass its
    // position plus one.
    for (;;) {
        readReports();
        for (int i = from; i < m_reports.size(); ++i) {
            if (match(m_reports.at(i))) {
                if (at)
                    *at = i;
                return m_reports.at(i);
            }
        }
        if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
            return QJsonObject();
        QTest::qWait(10);
    }
}

QJsonObject StationProcess::waitEvent(const QString &event, int timeoutMs, int from)
{
    return waitFor([&](const QJsonObject &r) { return r.value(QStringLiteral("event")) == event; }, timeoutMs, from);
}

QJsonValue StationProcess::get(const QString &probe, int timeoutMs)
{
    // Taken before sending, so that an earlier answer to the same probe is not mistaken for this
    // one.
    const int from = reports().size();
    send(QStringLiteral("get ") + probe);
    const QJsonObject r = waitFor(
        [&](const QJsonObject &o) {
            return o.value(QStringLiteral("event")) == QLatin1String("value")
                   && o.value(QStringLiteral("probe")) == probe;
        },
        timeoutMs, from);
    // Without an answer this is an undefined value, which toInt() turns into 0 and toString() into
    // an empty string.
    return r.value(QStringLiteral("value"));
}

bool StationProcess::run(const QStringList &lines, int timeoutMs)
{
    // Answers are taken at once and report nothing; steps report "ok" in order.
    int steps = 0;
    // Counts the "ok" reports to expect: "key Q", "answer Ja" and "wait 500" make 2 steps.
    for (const QString &line : lines) {
        const QString word = line.section(QLatin1Char(' '), 0, 0);
        if (word != QLatin1String("answer") && word != QLatin1String("connect") && word != QLatin1String("dialog"))
            ++steps;
    }
    const int from = reports().size();
    send(lines);
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        int done = 0;
        bool timedOut = false;
        // Recounted from the start position on each pass; calling reports() in the loop condition
        // also takes in new output.
        for (int i = from; i < reports().size(); ++i) {
            if (m_reports.at(i).value(QStringLiteral("event")) == QLatin1String("ok")) {
                ++done;
                // One timed-out step fails the whole run, but the remaining steps are still
                // awaited.
                timedOut = timedOut || m_reports.at(i).value(QStringLiteral("timeout")).toBool();
            }
        }
        if (done >= steps)
            return !timedOut;
        if (timer.elapsed() > timeoutMs || m_process.state() == QProcess::NotRunning)
            return false;
        QTest::qWait(10);
    }
}

QList<QJsonObject> StationProcess::boxes()
{
    QList<QJsonObject> list;
    for (const QJsonObject &r : reports()) {
        if (r.value(QStringLiteral("event")) == QLatin1String("box"))
            list << r;
    }
    return list;
}

int StationProcess::finish(int timeoutMs)
{
    if (m_process.state() != QProcess::NotRunning) {
        send(QStringLiteral("exit"));
        if (!m_process.waitForFinished(timeoutMs)) {
            m_process.kill();
            m_process.waitForFinished(5000);
            return -1;
        }
    }
    // Takes in what the driver wrote just before it ended, so reports() and boxes() stay complete
    // afterwards.
    readReports();
    return m_process.exitCode();
}
