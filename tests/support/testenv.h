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
}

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
