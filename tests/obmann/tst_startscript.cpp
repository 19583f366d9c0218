#include "singleinstance.h"
#include "testenv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

// The start command of the README, run as a user would on a prepared
// machine: without standard input, with a HOME of its own whose settings
// name the language (else the first start waits in the language dialog) and
// a TMPDIR of its own for the debug log. The program is ended by its process
// id once its start-up dialogue has begun.
class TstStartScript : public QObject
{
    Q_OBJECT

    static QString readLog(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

    // Offscreen, with a HOME and TMPDIR of their own below root; the per-user
    // settings name the language.
    static QProcessEnvironment userEnvironment(const QString &root)
    {
        const QString home = root + QStringLiteral("/home");
        const QString tmp = root + QStringLiteral("/tmp");
        QDir().mkpath(home);
        QDir().mkpath(tmp);
        QSettings settings(home + QStringLiteral("/.config/Lumo_Tavix/TavixObmann.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("LANGUAGE"), QStringLiteral("DE"));
        settings.sync();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("TMPDIR"), tmp);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), tmp);
        env.remove(QStringLiteral("XDG_CONFIG_HOME"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

private slots:
    void readmeNamesTheCommand()
    {
        QFile readme(TestEnv::sourceDir() + QStringLiteral("/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        QVERIFY(readme.readAll().contains("\n    ./run.sh\n"));
    }

    // A second start hands its arguments to the running program and ends
    // with exit code 1 before it makes a window or a debug log.
    void secondStartEndsAtOnce()
    {
        QTemporaryDir root;
        const QString tmp = root.filePath(QStringLiteral("tmp"));
        QProcessEnvironment env = userEnvironment(root.path());
        const QString program = TestEnv::binaryDir() + QStringLiteral("/bin/TavixObmann");
        QProcess first;
        first.setProcessEnvironment(env);
        first.setWorkingDirectory(TestEnv::binaryDir() + QStringLiteral("/bin"));
        first.start(program, QStringList());
        QVERIFY(first.waitForStarted(10000));
        const QString socket = tmp + QLatin1Char('/') + SingleInstance::serverName(QStringLiteral("TavixObmann"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(tmp + QStringLiteral("/TavixObmann.log")), 30000);
        const QByteArray logBefore = [&] {
            QFile f(tmp + QStringLiteral("/TavixObmann.log"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();

        QProcess second;
        second.setProcessEnvironment(env);
        second.setWorkingDirectory(TestEnv::binaryDir() + QStringLiteral("/bin"));
        second.start(program, {QStringLiteral("Meldung.xml")});
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(!second.readAllStandardOutput().contains("open debugfile"));
        QCOMPARE(first.state(), QProcess::Running);
        QFile log(tmp + QStringLiteral("/TavixObmann.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().startsWith(logBefore));
        first.kill();
        first.waitForFinished(10000);
    }

    void startsTheChiefJudgesProgram()
    {
        QTemporaryDir root;
        const QString tmp = root.filePath(QStringLiteral("tmp"));
        QProcessEnvironment env = userEnvironment(root.path());
        // The build of this test run is the one the script builds and starts.
        env.insert(QStringLiteral("BUILD_DIR"), TestEnv::binaryDir());
        QProcess script;
        script.setProcessEnvironment(env);
        script.setWorkingDirectory(TestEnv::sourceDir());
        script.setProcessChannelMode(QProcess::ForwardedChannels);
        script.start(QStringLiteral("./run.sh"), QStringList());
        QVERIFY(script.waitForStarted(10000));
        script.closeWriteChannel();

        const QString logPath = tmp + QStringLiteral("/TavixObmann.log");
        QElapsedTimer clock;
        clock.start();
        bool seen = false;
        while (!seen && !clock.hasExpired(240000) && script.state() == QProcess::Running) {
            script.waitForFinished(250);
            seen = readLog(logPath).contains(QStringLiteral("Debug testing for neu ..."));
        }
        const qint64 pid = script.processId();
        QVERIFY2(seen, qPrintable(QStringLiteral("no start-up line; exit code %1").arg(script.exitCode())));
        // The script hands its process over to the program.
        QVERIFY(pid > 0);
        ::kill(pid_t(pid), SIGTERM);
        if (!script.waitForFinished(10000)) {
            ::kill(pid_t(pid), SIGKILL);
            QVERIFY(script.waitForFinished(10000));
        }
    }
};

TAVIX_TEST_MAIN(TstStartScript)
#include "tst_startscript.moc"
