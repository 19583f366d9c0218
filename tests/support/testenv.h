#pragma once

#include <QString>
#include <QtTest>

// Common set-up of every test program: headless platform, Qt's test mode for
// standard paths (nothing touches the real user folders), and the paths of the
// source and build trees.
namespace TestEnv {
// Also puts /usr/sbin and /sbin on PATH when it lacks them (see systemTool).
void prepare();
// The path of a system tool such as nft, ip, setpriv or unshare, looked up on
// PATH and in /usr/sbin and /sbin, where Debian keeps some of them out of an
// ordinary user's PATH; empty when it is not installed.
QString systemTool(const QString &name);
// The folder of the project's sources (for shipped data) and of the build.
QString sourceDir();
QString binaryDir();
// Points HOME, XDG_CONFIG_HOME and TMPDIR at root/home, root/config and
// root/tmp (made, with root/run), so that a program under test finds nothing
// of the user's and leaves nothing behind. False when a folder can't be made.
bool useOwnHome(const QString &root);
// Copies the built "DE" language folder (texts, rule book) into folder/DE.
bool copyLanguageFolder(const QString &folder);
// Writes bytes into the file at path, replacing what it held; the path, or
// an empty text when the file can't be written.
QString writeFile(const QString &path, const QByteArray &bytes);
// The command line for QTest::qExec. Where it names no test function and
// TAVIX_TEST_EXCEPT lists some (comma-separated; so that the long parts of a
// test program run as CTest tests of their own, beside the rest), it gets
// the object's other test functions. A name there that is no test function
// is an error (empty list, message on stderr), so that a renamed function
// does not silently run twice.
QStringList testArguments(const QObject *test, int argc, char *argv[]);
// Sets firewall rules of this process's network namespace: `commands` is a
// shell command line of nft calls, run only in a network namespace of the
// test's own (the test command's). True when it exits with 0. Where the
// kernel refuses the rules ("Operation not permitted", as some kernels do in
// an ordinary user's namespace), `refusal` gets the reason to skip for,
// naming nft's answer; on any other failure it is left empty and `output`
// (nft's answer in any case) says why.
bool firewall(const QString &commands, QString *refusal, QString *output = nullptr);
}

// Sets firewall rules of this namespace for a case (TestEnv::firewall): the
// case skips with the reason where the kernel refuses them, and fails on
// any other failure.
#define TAVIX_FIREWALL(commands)                                                                   \
    do {                                                                                           \
        QString firewallRefusal_;                                                                  \
        QString firewallOutput_;                                                                   \
        if (!TestEnv::firewall((commands), &firewallRefusal_, &firewallOutput_)) {                 \
            if (!firewallRefusal_.isEmpty())                                                       \
                QSKIP(qPrintable(firewallRefusal_));                                               \
            QVERIFY2(false, qPrintable(QStringLiteral("the firewall rule failed: ") + firewallOutput_)); \
        }                                                                                          \
    } while (false)

// Skips the test function when a system tool it calls is not installed.
#define TAVIX_REQUIRE_TOOL(name)                                                                   \
    do {                                                                                           \
        if (TestEnv::systemTool(QStringLiteral(name)).isEmpty())                                   \
            QSKIP(name " is not installed (looked on PATH, in /usr/sbin and /sbin)");              \
    } while (false)

// Like QTEST_MAIN, with TestEnv::prepare() before the application object.
#define TAVIX_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnv::prepare();                                                                        \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const QStringList args = TestEnv::testArguments(&tc, argc, argv);                          \
        return args.isEmpty() ? 1 : QTest::qExec(&tc, args);                                       \
    }

// For tests of code that must run without a user interface.
#define TAVIX_TEST_MAIN_CORE(TestObject)                                                           \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        TestEnv::prepare();                                                                        \
        QCoreApplication app(argc, argv);                                                          \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        const QStringList args = TestEnv::testArguments(&tc, argc, argv);                          \
        return args.isEmpty() ? 1 : QTest::qExec(&tc, args);                                       \
    }
