/*
 * Checks how TestEnv::testArguments turns the comma-separated names in TAVIX_TEST_EXCEPT into a
 * command line naming the functions that remain. Sample only supplies slots to choose from. Each
 * row gives the variable and the arguments, and an empty expected list stands for an error.
 */
#include <QtTest>

#include "testenv.h"

// The functions a test program runs when its long parts run as tests of
// their own.
class Sample : public QObject
{
    Q_OBJECT
public:
    // Qt Test runs private slots without parameters, so this method, publicSlot and withParameter
    // must not be listed: excepting second leaves just first and third.
    Q_INVOKABLE void notATest() {}
public slots:
    void publicSlot() {}
private slots:
    void initTestCase() {}
    void init() {}
    void first() {}
    void second_data() {}
    void second() {}
    void third() {}
    void withParameter(int) {}
    void cleanup() {}
    void cleanupTestCase() {}
};

class TstTestArguments : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each row, failed ones too, so a row with an empty except finds the variable
    // unset.
    void cleanup() { qunsetenv("TAVIX_TEST_EXCEPT"); }

    void arguments_data()
    {
        QTest::addColumn<QByteArray>("except");
        QTest::addColumn<QStringList>("given");
        QTest::addColumn<QStringList>("expected");
        const QStringList none{"prog"};
        QTest::newRow("nothing excepted") << QByteArray() << none << none;
        QTest::newRow("one excepted") << QByteArray("second") << none << QStringList{"prog", "first", "third"};
        // The option values out.xml,xml and 0 must not pass for function names, or second would
        // not be appended.
        QTest::newRow("two, with options")
            << QByteArray("first,third") << QStringList{"prog", "-o", "out.xml,xml", "-maxwarnings", "0", "-silent"}
            << QStringList{"prog", "-o", "out.xml,xml", "-maxwarnings", "0", "-silent", "second"};
        // A run that names its functions runs just those.
        QTest::newRow("functions named") << QByteArray("second") << QStringList{"prog", "second"}
                                         << QStringList{"prog", "second"};
        // A name that is no test function is an error, not a silent run of it.
        QTest::newRow("renamed function") << QByteArray("first,fourth") << none << QStringList();
        QTest::newRow("data function") << QByteArray("second_data") << none << QStringList();
        QTest::newRow("set-up") << QByteArray("init") << none << QStringList();
    }

    void arguments()
    {
        QFETCH(QByteArray, except);
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        if (!except.isEmpty())
            qputenv("TAVIX_TEST_EXCEPT", except);
        // argv only borrows the buffers bytes owns, so bytes must stay alive and unchanged until
        // the call returns.
        QList<QByteArray> bytes;
        std::vector<char *> argv;
        for (const QString &arg : given)
            bytes << arg.toLocal8Bit();
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        // ignoreMessage also fails the test if the message never comes, so an error row needs both
        // message and empty list.
        if (expected.isEmpty())
            QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TAVIX_TEST_EXCEPT names no test function"));
        Sample sample;
        QCOMPARE(TestEnv::testArguments(&sample, int(argv.size()), argv.data()), expected);
    }
};

QTEST_GUILESS_MAIN(TstTestArguments)
#include "tst_testarguments.moc"
