#include "smalldisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {
const char fillerName[] = ".filler";

// A mount point as /proc/self/mountinfo writes it: space, tab, newline and
// backslash as three octal digits after a backslash.
QByteArray unescapedMountPoint(const QByteArray &field)
{
    QByteArray out;
    for (int i = 0; i < field.size(); ++i) {
        if (field.at(i) == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok) {
                out += char(code);
                i += 3;
                continue;
            }
        }
        out += field.at(i);
    }
    return out;
}

// The folder under which a small disk may mount: the one the test command
// gives each test in a mount namespace of the test's own
// (TAVIX_PRIVATE_MOUNTS), when it is that tmpfs and its mounts do not
// propagate to any other namespace. A small disk mounted below it is seen by
// this test alone and goes with the namespace, whatever happens. Empty, with
// why, anywhere else: a mount there could reach the machine's own namespace.
QString privateMountFolder(QString *why)
{
    const QString folder = qEnvironmentVariable("TAVIX_PRIVATE_MOUNTS");
    if (folder.isEmpty()) {
        *why = QStringLiteral("no folder of the test's own for mounts (run it through the test command)");
        return QString();
    }
    QFile info(QStringLiteral("/proc/self/mountinfo"));
    if (!info.open(QIODevice::ReadOnly)) {
        *why = info.errorString();
        return QString();
    }
    // The kernel names the mount point by its path without symbolic links.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QByteArray wanted = QFile::encodeName(canonical.isEmpty() ? folder : canonical);
    bool found = false;
    for (const QByteArray &line : info.readAll().split('\n')) {
        // "id parent major:minor root mountpoint options [optional...] - fstype source options";
        // the last line of a mount point is the mount on top.
        const QList<QByteArray> fields = line.split(' ');
        const int dash = fields.indexOf("-");
        if (fields.size() <= 4 || dash < 6 || dash + 2 >= fields.size()
            || unescapedMountPoint(fields.at(4)) != wanted)
            continue;
        bool shared = false;
        for (int i = 6; i < dash; ++i)
            shared = shared || fields.at(i).startsWith("shared:");
        found = fields.at(dash + 1) == "tmpfs" && fields.at(dash + 2) == "netns-exec-mounts" && !shared;
    }
    if (!found) {
        *why = QStringLiteral("%1 is not the private tmpfs the test command mounts for the test").arg(folder);
        return QString();
    }
    return folder;
}
} // namespace

SmallDisk::SmallDisk(qint64 bytes)
{
    const QString folder = privateMountFolder(&m_error);
    if (folder.isEmpty())
        return;
    QTemporaryDir dir(folder + QStringLiteral("/smalldisk.XXXXXX"));
    if (!dir.isValid()) {
        m_error = dir.errorString();
        return;
    }
    dir.setAutoRemove(false);
    m_path = dir.path();
    const QByteArray options = QByteArrayLiteral("mode=0777,size=") + QByteArray::number(bytes);
    if (mount("tavix-smalldisk", QFile::encodeName(m_path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
              options.constData()) != 0) {
        m_error = QStringLiteral("mount tmpfs on %1: %2")
                      .arg(m_path, QString::fromLocal8Bit(strerror(errno)));
        QDir().rmdir(m_path);
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted && umount2(QFile::encodeName(m_path).constData(), MNT_DETACH) != 0)
        qWarning("SmallDisk: umount %s: %s", qPrintable(m_path), strerror(errno));
    if (!m_path.isEmpty())
        QDir().rmdir(m_path);
}

bool SmallDisk::fill()
{
    if (!m_mounted)
        return false;
    const int fd = ::open(QFile::encodeName(filePath(QLatin1String(fillerName))).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(strerror(errno));
        return false;
    }
    // Large blocks first, then single bytes for the last partly used page.
    static const char block[64 * 1024] = {};
    bool full = false;
    for (size_t size = sizeof block; size > 0 && !full; size /= 2) {
        for (;;) {
            const ssize_t n = ::write(fd, block, size);
            if (n > 0)
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && errno != ENOSPC) {
                m_error = QString::fromLocal8Bit(strerror(errno));
                ::close(fd);
                return false;
            }
            break; // no room for a block of this size: try a smaller one
        }
        if (size == 1)
            full = true;
    }
    ::close(fd);
    return freeBytes() == 0;
}

bool SmallDisk::fillLeaving(qint64 bytes)
{
    if (!fill())
        return false;
    const QString filler = filePath(QLatin1String(fillerName));
    const qint64 size = QFileInfo(filler).size();
    if (!QFile::resize(filler, qMax<qint64>(0, size - bytes))) {
        m_error = QStringLiteral("cannot shorten the filler");
        return false;
    }
    return true;
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    if (!m_mounted)
        return false;
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    if (mount("tavix-smalldisk", QFile::encodeName(m_path).constData(), "tmpfs", flags, nullptr) != 0) {
        m_error = QStringLiteral("remount %1: %2").arg(m_path, QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    return true;
}

void SmallDisk::makeRoom()
{
    if (m_mounted)
        QFile::remove(filePath(QLatin1String(fillerName)));
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs st {};
    if (!m_mounted || statvfs(QFile::encodeName(m_path).constData(), &st) != 0)
        return -1;
    return qint64(st.f_bavail) * qint64(st.f_frsize);
}
