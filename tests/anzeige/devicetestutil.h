#pragma once

// Helpers of the display-device tests: byte strings, executable scripts and
// an emulated relay card on a pseudo-terminal.

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

inline QByteArray bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(static_cast<char>(v));
    return b;
}

// Milliseconds of the monotonic clock that the timers count in.
inline qint64 monotonicMs()
{
    QElapsedTimer now;
    now.start();
    return now.msecsSinceReference();
}

// A shell script in the folder, made executable; its path, empty on failure.
inline QString writeScript(const QTemporaryDir &dir, const QString &name, const QByteArray &body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return path;
}

// A relay card on the master side of a pseudo-terminal pair: answers the
// probe with a scripted reply (none when silent) and records every frame.
class CardEmulator : public QObject
{
public:
    explicit CardEmulator(const QByteArray &probeReply = QByteArray())
        : reply(probeReply)
    {
        struct termios raw;
        std::memset(&raw, 0, sizeof raw);
        cfmakeraw(&raw);
        char name[256] = {0};
        if (::openpty(&master, &slave, name, &raw, nullptr) != 0)
            qFatal("openpty failed");
        path = QString::fromLocal8Bit(name);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        notifier = new QSocketNotifier(master, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this] { readAll(); });
    }
    ~CardEmulator() override
    {
        delete notifier;
        ::close(master);
        ::close(slave);
    }

    void readAll()
    {
        char buf[256];
        for (;;) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0)
                break;
            pending.append(buf, int(n));
        }
        while (pending.size() >= 4) {
            const QByteArray frame = pending.left(4);
            pending.remove(0, 4);
            frames << frame;
            arrivals << monotonicMs();
            if (frame == bytes({1, 0, 0, 1}) && !reply.isEmpty())
                write(reply);
        }
    }
    void write(const QByteArray &data)
    {
        QVERIFY(::write(master, data.constData(), data.size()) == data.size());
    }
    int count(const QByteArray &frame) const { return frames.count(frame); }

    int master = -1;
    int slave = -1;
    QString path;
    QByteArray reply;
    QByteArray pending;
    QList<QByteArray> frames;
    // When each frame was read, in milliseconds of the monotonic clock.
    QList<qint64> arrivals;
    QSocketNotifier *notifier = nullptr;
};
