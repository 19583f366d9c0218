#pragma once

#include <QString>
#include <QTemporaryDir>

// Points the system's name look-up of the test at a resolver on loopback
// whose packets a firewall rule drops, as a network whose name server does
// not answer: looking up a name not in /etc/hosts then waits for the
// resolver's own limits (5 s a try, two tries). A file of the test's own is
// bound over /etc/resolv.conf in the test's mount namespace and port 53 on
// loopback dropped in its network namespace; both only where they reach no
// other namespace (the test command's private ones), else isActive() is
// false and error() says why: a reason to skip for (the kernel refusing the
// firewall to the namespace included), unless failed() tells that a step
// which should have worked did not. Both go with the object.
class DroppedResolver
{
public:
    DroppedResolver();
    ~DroppedResolver();
    DroppedResolver(const DroppedResolver &) = delete;
    DroppedResolver &operator=(const DroppedResolver &) = delete;

    bool isActive() const { return m_mounted && m_dropping; }
    QString error() const { return m_error; }
    bool failed() const { return m_failed; }

private:
    QTemporaryDir m_dir;
    QString m_error;
    bool m_mounted = false;
    bool m_dropping = false;
    bool m_failed = false;
};
