#include "smalldisk.h"
#include "testenv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The small file system of the store-failure tests: it mounts in the test's
// own mount namespace wherever the test command runs the test, fills and
// empties, and mounts nowhere else.
class TstSmallDisk : public QObject
{
    Q_OBJECT

private slots:
    // Fills to the last byte, so that a write fails for want of space, and
    // gives all of it back; the disk lies in the folder the test command gave
    // this test, which is run once more with TMPDIR under /tmp (a skip fails
    // that run).
    void fillsAndEmpties()
    {
        SmallDisk disk(256 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        QVERIFY(disk.path().startsWith(qEnvironmentVariable("TAVIX_PRIVATE_MOUNTS") + QLatin1Char('/')));
        const qint64 empty = disk.freeBytes();
        QVERIFY2(empty > 128 * 1024 && empty <= 256 * 1024, qPrintable(QString::number(empty)));

        QVERIFY2(disk.fill(), qPrintable(disk.error()));
        QCOMPARE(disk.freeBytes(), 0);
        QFile file(disk.filePath(QStringLiteral("data")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(QByteArray(64 * 1024, 'x')), -1);
        file.close();

        disk.makeRoom();
        QCOMPARE(disk.freeBytes(), empty);
    }

    // Without the test command's folder, or with a folder that is not its
    // private tmpfs, nothing is mounted and the reason names what is missing.
    void mountsOnlyInTheTestsOwnFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no folder") << QString() << QStringLiteral("no folder of the test's own for mounts");
        QTest::newRow("a plain folder")
            << QStringLiteral("{plain}") << QStringLiteral("is not the private tmpfs");
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("is not the private tmpfs");
    }
    void mountsOnlyInTheTestsOwnFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        QTemporaryDir plain;
        QVERIFY(plain.isValid());
        folder.replace(QStringLiteral("{plain}"), plain.path());
        const QByteArray given = qgetenv("TAVIX_PRIVATE_MOUNTS");
        if (folder.isEmpty())
            qunsetenv("TAVIX_PRIVATE_MOUNTS");
        else
            qputenv("TAVIX_PRIVATE_MOUNTS", QFile::encodeName(folder));
        {
            SmallDisk disk(256 * 1024);
            QVERIFY(!disk.isMounted());
            QVERIFY2(disk.error().contains(reason), qPrintable(disk.error()));
            QVERIFY(!disk.fill());
            QCOMPARE(disk.freeBytes(), -1);
        }
        QCOMPARE(QDir(plain.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        if (given.isNull())
            qunsetenv("TAVIX_PRIVATE_MOUNTS");
        else
            qputenv("TAVIX_PRIVATE_MOUNTS", given);
    }
};

TAVIX_TEST_MAIN_CORE(TstSmallDisk)
#include "tst_smalldisk.moc"
