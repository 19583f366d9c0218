#pragma once

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QTemporaryDir>

// A print user of the test's own while it lives: its options file (the
// user's, or root's in CUPS_SERVERROOT) in a temporary folder, and no default
// printer named by the environment; the environment is put back after.
class OwnPrintUser
{
public:
    OwnPrintUser()
    {
        for (const char *name : {"HOME", "CUPS_SERVERROOT", "PRINTER", "LPDEST"})
            m_old.insert(name, qgetenv(name));
        QDir().mkpath(m_dir.filePath(QStringLiteral("home")));
        QDir().mkpath(m_dir.filePath(QStringLiteral("etc")));
        qputenv("HOME", m_dir.filePath(QStringLiteral("home")).toUtf8());
        qputenv("CUPS_SERVERROOT", m_dir.filePath(QStringLiteral("etc")).toUtf8());
        qunsetenv("PRINTER");
        qunsetenv("LPDEST");
    }
    ~OwnPrintUser()
    {
        for (auto it = m_old.cbegin(); it != m_old.cend(); ++it) {
            if (it.value().isEmpty())
                qunsetenv(it.key().constData());
            else
                qputenv(it.key().constData(), it.value());
        }
    }
    OwnPrintUser(const OwnPrintUser &) = delete;
    OwnPrintUser &operator=(const OwnPrintUser &) = delete;

private:
    QTemporaryDir m_dir;
    QMap<QByteArray, QByteArray> m_old;
};
