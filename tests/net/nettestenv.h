#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Set-up for tests of the station network. Every network test runs in a
// private network namespace that holds only loopback; these helpers refuse to
// touch anything outside one, add the test's own veth devices (names start
// with "tvx") and start peers in further namespaces.
namespace NetTestEnv {
// True when this process runs in a network namespace of its own and no
// interface but loopback and the test's own "tvx" devices exists.
bool isolated(QString *why = nullptr);
// Runs a shell command (only when isolated); true on exit code 0.
bool sh(const QString &command, QString *output = nullptr);
// A veth pair a/b, both up, each with an IPv4 address of 169.254.205.0/24.
bool vethPair(const QString &a, const QString &addrA, const QString &b, const QString &addrB);
// The test tool that runs a transport or a fake peer in another namespace.
QString peerTool();
} // namespace NetTestEnv

// A transport running in a child process (tavix_netpeer node), optionally in
// network and UTS namespaces of its own; its events arrive as lines.
class NsPeer : public QObject
{
    Q_OBJECT

public:
    NsPeer(bool ownNetwork, const QString &hostName = QString(), QObject *parent = nullptr);
    ~NsPeer() override;

    bool start(); // waits for the tool's HELLO
    qint64 pid() const { return m_pid; }
    // Moves a link of the test's namespace into the peer's and gives it the address.
    bool takeLink(const QString &link, const QString &address);
    void command(const QString &line);
    // Waits until a line starting with prefix arrived; returns it (or empty).
    QString waitLine(const QString &prefix, int timeoutMs = 10000);
    QStringList lines() const { return m_lines; }
    int countLines(const QString &prefix) const;

private:
    void readOutput();

    QProcess m_process;
    bool m_ownNetwork;
    QString m_hostName;
    qint64 m_pid = 0;
    QByteArray m_buffer;
    QStringList m_lines;
};
