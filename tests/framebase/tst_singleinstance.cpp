#include "logcapture.h"
#include "scriptedprompter.h"
#include "singleinstance.h"
#include "testenv.h"

#include <QDataStream>
#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One copy of the probe program, its output collected as it comes.
class Probe
{
public:
    Probe(const QString &key, const QStringList &args = {}, const QString &answer = QString())
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PROBE_KEY", key);
        if (!answer.isEmpty())
            env.insert("PROBE_ANSWER", answer);
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this] { output += QString::fromUtf8(process.readAllStandardOutput()); });
        process.start(QStringLiteral(PROBE_PROGRAM), args);
    }
    ~Probe()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(10000);
        }
    }
    bool waitFor(const QString &fragment, int ms = 15000)
    {
        QElapsedTimer t;
        t.start();
        while (!output.contains(fragment) && t.elapsed() < ms)
            QTest::qWait(20);
        return output.contains(fragment);
    }
    bool finished(int ms = 15000)
    {
        return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
    }
    int exitCode() const { return process.exitCode(); }

    QProcess process;
    QString output;
};

QString uniqueKey(const char *tag)
{
    static int n = 0;
    return QStringLiteral("TavixGuardTest%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(tag).arg(++n);
}

} // namespace

// The guard against a second copy: hand-over of arguments between two real
// processes, the question of a start without arguments, recovery after a
// crash, and the access rights of the socket.
class TstSingleInstance : public QObject
{
    Q_OBJECT

private slots:
    // The guards' sockets lie in the temporary folder, and copies killed by
    // the cases leave theirs behind: they go into a folder of this test's own.
    void initTestCase()
    {
        QVERIFY(m_tmp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
        QCOMPARE(QDir::tempPath(), m_tmp.path());
    }

    void firstStartAsksNothing()
    {
        ScriptedPrompter prompter;
        const QString key = uniqueKey("first");
        SingleInstance guard(key);
        QVERIFY(guard.isFirst());
        QVERIFY(prompter.requests().isEmpty());

        // The socket is made per user and opened to the user only.
        QVERIFY(SingleInstance::serverName(key).endsWith(QStringLiteral("-%1").arg(::getuid())));
        const QByteArray path = QFile::encodeName(QDir::tempPath() + '/' + SingleInstance::serverName(key));
        struct stat info;
        QCOMPARE(::stat(path.constData(), &info), 0);
        QVERIFY(S_ISSOCK(info.st_mode));
        QCOMPARE(int(info.st_mode & 077), 0);
    }

    void secondStartHandsOverArguments()
    {
        const QString key = uniqueKey("args");
        Probe first(key);
        QVERIFY(first.waitFor("running"));

        Probe second(key, {"a", "b", "a", ""});
        QVERIFY(second.finished());
        QCOMPARE(second.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 1);
        QVERIFY(!second.output.contains("prompt:"));
        QVERIFY(!second.output.contains("running"));
        QVERIFY2(first.waitFor("request:"), qPrintable(first.output));
        QVERIFY(first.waitFor("\n", 100));
        QCOMPARE(first.output.section("request:", 1).section('\n', 0, 0), QStringLiteral("a|b|"));

        // Another program's key is no obstacle.
        Probe other(uniqueKey("other"), {"x"});
        QVERIFY(other.waitFor("running"));
    }

    void secondStartWithoutArgumentsAsks_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("runs");
        QTest::newRow("no") << "no" << false;
        QTest::newRow("yes") << "yes" << true;
    }
    void secondStartWithoutArgumentsAsks()
    {
        QFETCH(QString, answer);
        QFETCH(bool, runs);
        const QString key = uniqueKey("ask");
        Probe first(key);
        QVERIFY(first.waitFor("running"));
        Probe second(key, {}, answer);
        QVERIFY(second.waitFor("prompt:"));
        const QString prompt = second.output.section("prompt:", 1);
        QVERIFY(prompt.startsWith(QStringLiteral("Programmstart|%1|0|").arg(int(PromptRequest::Critical))));
        QVERIFY(prompt.contains(QStringLiteral("Das Programm <b>%1</b> scheint <b>schon einmal gestartet</b>").arg(key)));
        if (runs) {
            QVERIFY(second.waitFor("running"));
        } else {
            QVERIFY(second.finished());
            QCOMPARE(second.exitCode(), 1);
        }
        // The first copy got an empty hand-over and still serves.
        QVERIFY(first.waitFor("request:"));
        Probe third(key, {"z"});
        QVERIFY(third.finished());
        QCOMPARE(third.exitCode(), 1);
        QVERIFY(first.waitFor("request:z"));
    }

    // A first copy killed outright leaves its socket file behind; the next
    // start becomes the first copy again and serves later starts.
    void recoversAfterKill()
    {
        const QString key = uniqueKey("kill");
        auto first = std::make_unique<Probe>(key);
        QVERIFY(first->waitFor("running"));
        ::kill(pid_t(first->process.processId()), SIGKILL);
        QVERIFY(first->finished());
        QCOMPARE(first->process.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(QDir::tempPath() + '/' + SingleInstance::serverName(key)));

        Probe again(key, {"after", "crash"});
        QVERIFY2(again.waitFor("running"), qPrintable(again.output));
        Probe later(key, {"later"});
        QVERIFY(later.finished());
        QCOMPARE(later.exitCode(), 1);
        QVERIFY(again.waitFor("request:later"));
    }

    // What arrives is read with care: a count that the bytes cannot hold
    // gives the texts that are complete, without a huge allocation.
    void damagedMessages_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("list");
        QByteArray whole;
        {
            QDataStream out(&whole, QIODevice::WriteOnly);
            out << QStringList{"one", "two", "three"};
        }
        QTest::newRow("complete") << whole << QStringList{"one", "two", "three"};
        QTest::newRow("cut in the third") << whole.left(whole.size() - 3) << QStringList{"one", "two"};
        QByteArray huge = whole;
        huge[0] = huge[1] = huge[2] = huge[3] = char(0xff);
        QTest::newRow("huge count") << huge << QStringList{"one", "two", "three"};
        QTest::newRow("two bytes") << QByteArray("\0\0", 2) << QStringList{};
        QTest::newRow("nothing") << QByteArray() << QStringList{};
    }
    void damagedMessages()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, list);
        LogCapture log;
        const QString key = uniqueKey("raw");
        SingleInstance guard(key);
        QVERIFY(guard.isFirst());
        QSignalSpy spy(&guard, &SingleInstance::gotRequest);
        QLocalSocket peer;
        peer.connectToServer(SingleInstance::serverName(key));
        QVERIFY(peer.waitForConnected(5000));
        peer.write(bytes);
        QVERIFY(bytes.isEmpty() || peer.waitForBytesWritten(5000));
        peer.disconnectFromServer();
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.at(0).at(0).toStringList(), list);
        QVERIFY(!log.matching(QStringLiteral("received %1 bytes").arg(bytes.size())).isEmpty());
    }

private:
    QTemporaryDir m_tmp;
};

TAVIX_TEST_MAIN_CORE(TstSingleInstance)
#include "tst_singleinstance.moc"
