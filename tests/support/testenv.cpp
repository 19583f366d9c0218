/*
 * Sets up the process a test program runs in and gives its tests paths, files, an argument list
 * and firewall rules. The main macros call prepare() before they make the application object, then
 * pass the result of testArguments() to QTest::qExec. Much of the set-up goes through environment
 * variables, which hold for the whole process and are inherited by the programs a test starts.
 */
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QMetaMethod>
#include <QSet>
#include <QStandardPaths>

namespace TestEnv {

namespace {
const QStringList systemDirs{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")};
}

void prepare()
{
    // A platform chosen by the caller is kept. The application object reads the variable when it
    // is constructed, so setting it later would have no effect.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    // The shell commands of the tests and the tools they start find nft and
    // ip by name, also where this user's PATH lacks the system folders.
    QStringList path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Missing folders go to the end, so the user's own entries keep precedence: "/usr/bin:/sbin"
    // becomes "/usr/bin:/sbin:/usr/sbin".
    for (const QString &dir : systemDirs)
        if (!path.contains(dir))
            path << dir;
    qputenv("PATH", path.join(QLatin1Char(':')).toLocal8Bit());
}

QString systemTool(const QString &name)
{
    // Without a list of folders findExecutable() searches PATH; the second search makes the result
    // independent of whether prepare() has run.
    const QString onPath = QStandardPaths::findExecutable(name);
    return onPath.isEmpty() ? QStandardPaths::findExecutable(name, systemDirs) : onPath;
}

QString sourceDir()
{
    // The environment wins over the path compiled in.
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
    // Reached only once all four folders exist, so a failure leaves the environment as it was.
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
    // QFile::copy() does not overwrite, so a folder that already holds one of these files makes
    // the call fail.
    for (const QString &f : files)
        if (!QFile::copy(shipped.filePath(f), target.filePath(f)))
            return false;
    // An empty or absent source folder counts as failure, although the loop had nothing to refuse.
    return !files.isEmpty();
}

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as failure too, hence the comparison with the full size.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

QStringList testArguments(const QObject *test, int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    const QStringList names = qEnvironmentVariable("TAVIX_TEST_EXCEPT").split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Anything but QtTest's options and their values names a function.
    static const QSet<QString> withValue{QStringLiteral("-o"),          QStringLiteral("-maxwarnings"),
                                         QStringLiteral("-eventdelay"), QStringLiteral("-keydelay"),
                                         QStringLiteral("-mousedelay"), QStringLiteral("-iterations"),
                                         QStringLiteral("-median"),     QStringLiteral("-minimumvalue"),
                                         QStringLiteral("-minimumtotal"), QStringLiteral("-seed")};
    bool namesFunctions = false;
    // Starts after the program name. The value of an option is stepped over, so "-o out.txt" names
    // no function, while "-silent opensFile" does.
    for (int i = 1; i < args.size(); ++i) {
        if (withValue.contains(args.at(i)))
            ++i;
        else if (!args.at(i).startsWith(QLatin1Char('-')))
            namesFunctions = true;
    }
    // Functions named on the command line take precedence over the exception list.
    if (names.isEmpty() || namesFunctions)
        return args;
    QSet<QString> excepted(names.begin(), names.end());
    // The functions QtTest runs: private slots without parameters, but for
    // the data functions and the set-up and clean-up around them.
    static const QSet<QString> special{QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
                                       QStringLiteral("init"), QStringLiteral("cleanup")};
    const QMetaObject *meta = test->metaObject();
    for (int m = 0; m < meta->methodCount(); ++m) {
        const QMetaMethod method = meta->method(m);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() != QMetaMethod::Slot || method.access() != QMetaMethod::Private ||
            method.parameterCount() != 0 || name.endsWith(QLatin1String("_data")) || special.contains(name))
            continue;
        // remove() both tests the name and strikes it off. With "slow" excepted and the slots
        // "slow" and "fast", only "fast" is added and the set ends empty; a misspelt "slwo" would
        // stay in it and be reported below.
        if (!excepted.remove(name))
            args << name;
    }
    if (!excepted.isEmpty()) {
        qCritical("TAVIX_TEST_EXCEPT names no test function: %s", qPrintable(QStringList(excepted.values()).join(',')));
        // The main macros turn the empty list into exit code 1 without running a test.
        return {};
    }
    return args;
}

bool firewall(const QString &commands, QString *refusal, QString *output)
{
    // TAVIX_FIREWALL tells a skip from a failure only by whether this text is empty, so nothing
    // from an earlier call may remain.
    if (refusal)
        refusal->clear();
    auto answer = [output](const QString &text) {
        if (output)
            *output = text;
    };
    // Rules outside a namespace of the test's own would reach the machine's.
    const QString own = QFileInfo(QStringLiteral("/proc/self/ns/net")).symLinkTarget();
    if (own.isEmpty() || own == QFileInfo(QStringLiteral("/proc/1/ns/net")).symLinkTarget()) {
        // The refusal stays empty here, so TAVIX_FIREWALL fails the case instead of skipping it.
        answer(QStringLiteral("not in a private network namespace (run through tools/netns-exec.sh)"));
        return false;
    }
    QProcess shell;
    // Error messages arrive in the same text as normal output, which is searched for the kernel's
    // refusal below.
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), commands});
    if (!shell.waitForFinished(20000)) {
        shell.kill();
        // Lets the killed shell end before the QProcess object is destroyed.
        shell.waitForFinished(5000);
        answer(QStringLiteral("no answer from nft within 20 s: ") + commands);
        return false;
    }
    const QString said = QString::fromLocal8Bit(shell.readAll());
    answer(said);
    // The exit code means something only after a normal exit, so a crashed shell counts as
    // failure.
    if (shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0)
        return true;
    qWarning().noquote() << "firewall rule failed:" << commands << said;
    // nft names the kernel's EPERM; the first such line is the reason.
    if (refusal) {
        for (const QString &line : said.split(QLatin1Char('\n'))) {
            if (line.contains(QLatin1String("Operation not permitted"))) {
                *refusal = QStringLiteral("the firewall of this namespace refuses the rule: ") + line.trimmed();
                break;
            }
        }
    }
    return false;
}

} // namespace TestEnv
