/*
 * Sets up the unanswered name look-up in steps, each of which ends the constructor with m_error
 * set if it cannot be done. The checks come first, so nothing is mounted before the mount
 * namespace has proved private. Then the written configuration is bound over /etc/resolv.conf, and
 * nft drops port 53. m_mounted and m_dropping record how far this got, and the destructor undoes
 * just those steps.
 */
#include "droppedresolver.h"

#include "printserver.h"
#include "testenv.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sys/mount.h>

namespace {

const char resolvConf[] = "/etc/resolv.conf";

// True when the mount that holds the path passes no mount on to another
// namespace, and this process has a mount namespace of its own (the test
// command's): a file bound over the path is seen by this test alone.
bool privateMountFor(const QByteArray &path, QString *why)
{
    if (qEnvironmentVariable("TAVIX_PRIVATE_MOUNTS").isEmpty()) {
        *why = QStringLiteral("not in a mount namespace of the test's own (run it through the test command)");
        return false;
    }
    const QString own = QFileInfo(QStringLiteral("/proc/self/ns/mnt")).symLinkTarget();
    // A process that sees the same mount namespace as process 1 has none of its own, whatever the
    // environment variable says.
    if (own.isEmpty() || own == QFileInfo(QStringLiteral("/proc/1/ns/mnt")).symLinkTarget()) {
        *why = QStringLiteral("not in a mount namespace of the test's own");
        return false;
    }
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly)) {
        *why = info.errorString();
        return false;
    }
    // The last mount whose mount point is the longest start of the path.
    QByteArray holder;
    // Stays true if no line matches, so an unreadable table counts as shared.
    bool shared = true;
    for (const QByteArray &line : info.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        // In mountinfo, field 4 is the mount point, and optional fields such as "shared:1" run
        // from index 6 up to a lone "-". With no optional fields the dash itself is at 6, so a
        // smaller index marks a malformed line.
        if (fields.size() <= 4 || dash < 6)
            continue;
        const QByteArray point = fields.at(4);
        const bool holds = point == "/" || path == point || path.startsWith(point + '/');
        // Only a shorter mount point loses. One of equal length replaces the earlier, because a
        // later mount on the same point lies on top of it.
        if (!holds || point.size() < holder.size())
            continue;
        holder = point;
        shared = false;
        for (int i = 6; i < dash; ++i)
            shared = shared || fields.at(i).startsWith("shared:");
    }
    if (holder.isEmpty() || shared) {
        *why = QStringLiteral("the mount of %1 passes mounts on to other namespaces")
                   .arg(QString::fromUtf8(path));
        return false;
    }
    return true;
}

} // namespace

DroppedResolver::DroppedResolver()
{
    if (!PrintServer::canDropPackets(&m_error))
        return;
    // /etc/resolv.conf may be a symbolic link, and the bind lands on the file it leads to, so the
    // mount to check is the one holding that file.
    const QString target = QFileInfo(QString::fromLatin1(resolvConf)).canonicalFilePath();
    if (target.isEmpty()) {
        m_error = QStringLiteral("%1 does not exist").arg(QString::fromLatin1(resolvConf));
        return;
    }
    if (!privateMountFor(QFile::encodeName(target), &m_error))
        return;
    const QString file = TestEnv::writeFile(m_dir.filePath(QStringLiteral("resolv.conf")),
                                            "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
    if (file.isEmpty()) {
        m_error = QStringLiteral("cannot write the resolver's configuration");
        return;
    }
    if (::mount(QFile::encodeName(file).constData(), resolvConf, nullptr, MS_BIND, nullptr) != 0) {
        m_error = QStringLiteral("bind over %1: %2")
                      .arg(QString::fromLatin1(resolvConf), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // Set before the firewall step, so that the destructor takes the mount away even if nft fails
    // below.
    m_mounted = true;
    ::mount(nullptr, resolvConf, nullptr, MS_PRIVATE, nullptr);
    QString refusal;
    QString said;
    if (!TestEnv::firewall(QStringLiteral("nft add table inet tavixresolver && "
                                          "nft add chain inet tavixresolver in "
                                          "'{ type filter hook input priority 0 ; }' && "
                                          "nft add rule inet tavixresolver in udp dport 53 drop && "
                                          "nft add rule inet tavixresolver in tcp dport 53 drop"),
                           &refusal, &said)) {
        // A filled refusal means the firewall is not to be had here, a reason to skip; left empty,
        // the rule itself went wrong and the test should fail.
        m_failed = refusal.isEmpty();
        m_error = m_failed ? QStringLiteral("nft refused the drop rule: ") + said.trimmed() : refusal;
        // The commands are chained, so a failure half way can leave the table behind. m_dropping
        // is still false and the destructor would not delete it.
        TestEnv::firewall(QStringLiteral("nft delete table inet tavixresolver 2>/dev/null; true"), nullptr);
        return;
    }
    m_dropping = true;
}

DroppedResolver::~DroppedResolver()
{
    if (m_dropping)
        TestEnv::firewall(QStringLiteral("nft delete table inet tavixresolver"), nullptr);
    if (m_mounted)
        ::umount2(resolvConf, MNT_DETACH);
}
