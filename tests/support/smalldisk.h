#pragma once

#include <QString>
#include <QtTest>

// A small file system of a test's own: a tmpfs of a few hundred kilobytes
// mounted on a fresh folder, which fill() fills to the last byte and
// makeRoom() empties again, so that a program's database or working folder
// runs out of space for real. It mounts only below the folder that the test
// command gives every test in a mount namespace of its own
// (TAVIX_PRIVATE_MOUNTS, see tools/netns-exec.sh), wherever /tmp, TMPDIR or the
// build tree lie; anywhere else, or without the right to mount, isMounted() is
// false and error() says why.
class SmallDisk
{
public:
    explicit SmallDisk(qint64 bytes = 1024 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    QString error() const { return m_error; }
    QString path() const { return m_path; }
    QString filePath(const QString &name) const { return m_path + QLatin1Char('/') + name; }

    // Writes a filler file until the file system has no byte left; false when
    // it could not (no mount, or an error other than a full disk).
    bool fill();
    // The same, then gives back about the given bytes (whole pages), so that
    // a file a little smaller still fits and a larger one is cut short.
    bool fillLeaving(qint64 bytes);
    // Mounts the file system read-only, or writable again: writing there
    // fails as on a read-only medium, also for root.
    bool setReadOnly(bool readOnly);
    // Removes the filler, giving back all it took.
    void makeRoom();
    // The bytes still free.
    qint64 freeBytes() const;

private:
    QString m_path;
    QString m_error;
    bool m_mounted = false;
};

// Skips the test function when the small file system could not be mounted.
#define TAVIX_REQUIRE_SMALL_DISK(disk)                                                             \
    do {                                                                                           \
        if (!(disk).isMounted())                                                                   \
            QSKIP(qPrintable(QStringLiteral("no small file system: ") + (disk).error()));          \
    } while (false)
