/*
 * Prepares the network devices of a test and runs a second station as a child process. Shell
 * commands pass through sh(), which asks isolated() anew each time and refuses when the answer is
 * no. NsPeer starts the tool through unshare, writes commands to its standard input and collects
 * its output as whole lines. Call start() first: its HELLO shows that the child is up, and
 * takeLink() needs the process id stored there. Received lines stay in the list, so waiting and
 * counting both look at everything since the start.
 */
#include "nettestenv.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QNetworkInterface>
#include <QProcessEnvironment>

namespace NetTestEnv {

// The reason is written only on refusal, and why may be null.
bool isolated(QString *why)
{
    const QString own = QFileInfo(QStringLiteral("/proc/self/ns/net")).symLinkTarget();
    const QString init = QFileInfo(QStringLiteral("/proc/1/ns/net")).symLinkTarget();
    if (own.isEmpty() || own == init) {
        if (why)
            *why = QStringLiteral("not in a private network namespace (run through tools/netns-exec.sh)");
        return false;
    }
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        if (iface.flags() & QNetworkInterface::IsLoopBack)
            continue;
        // Devices a test adds need this prefix: after adding "tvx0" the check still passes, but
        // with "veth0" present sh() would refuse each later command.
        if (iface.name().startsWith(QLatin1String("tvx")))
            continue;
        if (why)
            *why = QStringLiteral("foreign interface present: ") + iface.name();
        return false;
    }
    return true;
}

bool sh(const QString &command, QString *output)
{
    if (!isolated())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    // False also when the shell could not be started. After a timeout output stays untouched, and
    // the QProcess destructor kills the shell.
    if (!p.waitForFinished(20000))
        return false;
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitCode() != 0)
        qWarning().noquote() << "command failed:" << command << out;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool vethPair(const QString &a, const QString &addrA, const QString &b, const QString &addrB)
{
    // The && chain stops at the first failing step and hands its exit code to sh(). Devices made
    // by earlier steps are left in place.
    return sh(QStringLiteral("ip link add %1 type veth peer name %2 && ip addr add %3/24 dev %1 && "
                             "ip addr add %4/24 dev %2 && ip link set %1 up && ip link set %2 up")
                  .arg(a, b, addrA, addrB));
}

QString peerTool()
{
    // With TAVIX_BINARY_DIR=/b the result is /b/tests/tavix_netpeer; unset or empty, the tool is
    // looked for beside the running program.
    const QString env = qEnvironmentVariable("TAVIX_BINARY_DIR");
    const QString dir = env.isEmpty() ? QCoreApplication::applicationDirPath() : env + QStringLiteral("/tests");
    return dir + QStringLiteral("/tavix_netpeer");
}

} // namespace NetTestEnv

NsPeer::NsPeer(bool ownNetwork, const QString &hostName, QObject *parent)
    : QObject(parent), m_ownNetwork(ownNetwork), m_hostName(hostName)
{
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &NsPeer::readOutput);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
}

NsPeer::~NsPeer()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Asking first lets the tool delete its transport before it exits; the kill follows if it
        // has not ended within 5 seconds.
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }
}

bool NsPeer::start()
{
    if (!NetTestEnv::isolated())
        return false;
    QStringList args;
    if (m_ownNetwork)
        args << QStringLiteral("-n");
    if (!m_hostName.isNull())
        args << QStringLiteral("--uts");
    QString script;
    // Loopback is down in a new network namespace, so it is brought up before the tool starts.
    if (m_ownNetwork)
        script += QStringLiteral("ip link set lo up && ip link set lo multicast on && ");
    // The tool's path is the argument after the script, which sh -c offers as $0, so it needs no
    // quoting of its own. With exec the tool replaces the shell and keeps its process id.
    script += QStringLiteral("exec \"$0\" node");
    args << QStringLiteral("--") << QStringLiteral("sh") << QStringLiteral("-c") << script << NetTestEnv::peerTool();
    // The tool names its own host (sethostname works in the UTS namespace of
    // an ordinary user's namespace too, /proc/sys/kernel/hostname does not).
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited value would make a peer without a host name of its own, and so without --uts,
    // try to rename the test's host.
    env.remove(QStringLiteral("TAVIX_PEER_HOST"));
    if (!m_hostName.isNull())
        env.insert(QStringLiteral("TAVIX_PEER_HOST"), m_hostName);
    m_process.setProcessEnvironment(env);
    m_process.start(QStringLiteral("unshare"), args);
    if (!m_process.waitForStarted(5000))
        return false;
    // Neither unshare without --fork nor the exec in the script changes the process id, so this is
    // the tool's own and takeLink() can name its namespace by it.
    m_pid = m_process.processId();
    return !waitLine(QStringLiteral("HELLO")).isEmpty();
}

// The address is set after the move, from inside the peer's namespace, because a device loses its
// addresses and goes down when it changes namespace.
bool NsPeer::takeLink(const QString &link, const QString &address)
{
    return NetTestEnv::sh(QStringLiteral("ip link set %1 netns %2 && nsenter -t %2 -n sh -c "
                                         "'ip addr add %3/24 dev %1 && ip link set %1 up'")
                              .arg(link)
                              .arg(m_pid)
                              .arg(address));
}

void NsPeer::command(const QString &line)
{
    m_process.write(line.toUtf8() + '\n');
    // Pushes the line out now; otherwise it would wait in QProcess until the event loop runs.
    m_process.waitForBytesWritten(2000);
}

void NsPeer::readOutput()
{
    m_buffer += m_process.readAllStandardOutput();
    int nl;
    // Text after the last newline stays buffered: "HELLO\nSTAR" yields HELLO, and "STAR" waits for
    // its rest. Decoding whole lines also keeps a multi-byte character from being cut.
    while ((nl = m_buffer.indexOf('\n')) >= 0) {
        m_lines << QString::fromUtf8(m_buffer.left(nl));
        m_buffer.remove(0, nl + 1);
    }
}

// Lines are not used up, so a match that arrived earlier returns at once and a repeated call
// returns the same line. To wait for a further one, compare countLines().
QString NsPeer::waitLine(const QString &prefix, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    int from = 0;
    for (;;) {
        for (int i = from; i < m_lines.size(); ++i)
            if (m_lines.at(i).startsWith(prefix))
                return m_lines.at(i);
        from = 0;
        // Tested after the search, so a line read in the last round, or just before the child
        // ended, is still found.
        if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
            return QString();
        // Short slices let processEvents() keep the test's own timers and sockets running
        // meanwhile.
        m_process.waitForReadyRead(50);
        readOutput();
        QCoreApplication::processEvents();
    }
}

int NsPeer::countLines(const QString &prefix) const
{
    int n = 0;
    for (const QString &l : m_lines)
        if (l.startsWith(prefix))
            ++n;
    return n;
}
