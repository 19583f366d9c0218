#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace TestEnv {

namespace {
const QStringList systemDirs{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
}

void prepare()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // The shell commands of the tests and the tools they start find nft and
    // ip by name, also where this user's PATH lacks the system folders.
    QStringList path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString &dir : systemDirs)
        if (!path.contains(dir))
            path << dir;
    qputenv("PATH", path.join(QLatin1Char(':')).toLocal8Bit());
}

QString systemTool(const QString &name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(name, systemDirs) : onPath;
}

QString sourceDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVIX_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVIX_SOURCE_DIR_DEFAULT) : fromEnv;
}

QString binaryDir()
{
    const QString fromEnv = qEnvironmentVariable("TAVIX_BINARY_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(TAVIX_BINARY_DIR_DEFAULT) : fromEnv;
}

bool useOwnHome(const QString &root)
{
    const QDir dir(root);
    for (const char *sub : {"home", "config", "tmp", "run"})
        if (!dir.mkpath(QLatin1String(sub)))
            return false;
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    qputenv("TMPDIR", dir.filePath(QStringLiteral("tmp")).toUtf8());
    return true;
}

bool copyLanguageFolder(const QString &folder)
{
    const QDir shipped(binaryDir() + QStringLiteral("/bin/DE"));
    const QDir target(folder + QStringLiteral("/DE"));
    if (!target.mkpath(QStringLiteral(".")))
        return false;
    const QStringList files = shipped.entryList(QDir::Files);
    for (const QString &f : files)
        if (!QFile::copy(shipped.filePath(f), target.filePath(f)))
            return false;
    return !files.isEmpty();
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace TestEnv
