/*
 * Checks the suffix given for each registration file type and the type detected from a file's name
 * and content. Types appear as plain integers, so renumbering them breaks the rows here. Qt Test
 * runs each test slot once per row of its matching _data slot. The file tests share one temporary
 * directory that lives as long as the test object, so names must differ between rows.
 */
#include "meldefiletype.h"
#include "namedpipe.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TstMeldeFileType : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString write(const QString &name, const QByteArray &bytes)
    {
        return TestEnv::writeFile(dir.filePath(name), bytes);
    }

private slots:
    void suffixes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("suffix");
        // The position in the list is the type value, 0 to 14, so an entry inserted in the middle
        // shifts those after it. Suffixes do not mirror detection: detect() expects 4 for a.XQZ,
        // while 4 has the suffix xml here.
        const QStringList expected = {"", "xml", "xml", "xqz", "xml", "", "pdf", "csv",
                                      "xls", "ldb", "xls", "", "csv", "csv", "xml"};
        for (int t = 0; t < expected.size(); ++t)
            QTest::addRow("%d", t) << t << expected.at(t);
        // 15 is the first value past the list and must yield an empty suffix.
        QTest::newRow("outside") << 15 << "";
    }
    void suffixes()
    {
        QFETCH(int, type);
        QFETCH(QString, suffix);
        QCOMPARE(QString::fromLatin1(meldeFileTypeSuffix(MeldeFileType(type))), suffix);
    }

    void detect_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("type");
        // The comment is 4 + 10000 + 3 = 10007 bytes long, so the root element appended to it
        // below starts at offset 10007 and the type stays 0.
        const QByteArray longComment = "<!--" + QByteArray(10000, 'x') + "-->";
        QTest::newRow("xqz upper, not opened") << "a.XQZ" << QByteArray() << 4;
        QTest::newRow("ldb") << "a.ldb" << QByteArray("junk") << 9;
        QTest::newRow("pdf") << "a.Pdf" << QByteArray() << 6;
        QTest::newRow("xls") << "a.xls" << QByteArray() << 10;
        QTest::newRow("xlsx") << "a.XLSX" << QByteArray() << 10;
        QTest::newRow("other") << "a.txt" << QByteArray("Meldung") << 0;
        QTest::newRow("csv training lower") << "a.csv" << QByteArray("name;training;x\n") << 12;
        // The word starts at offset 100, behind the semicolons, so the result is 13 and not 12 as
        // in the row before.
        QTest::newRow("csv training after 100 bytes")
            << "b.csv" << QByteArray(100, ';') + "TRAINING" << 13;
        QTest::newRow("csv plain") << "c.csv" << QByteArray("a;b\n") << 13;
        QTest::newRow("pilo xml") << "p.xml" << QByteArray("<cycleball_notification><Meldung/>") << 14;
        QTest::newRow("federation") << "k.xml" << QByteArray("<kunstradmeldung>") << 1;
        QTest::newRow("team") << "t.xml" << QByteArray("<Teammeldung>") << 11;
        QTest::newRow("suite") << "m.xml" << QByteArray("<?xml?><Meldung>") << 4;
        QTest::newRow("judged") << "w.xml" << QByteArray("<Meldung><Wertungsblatt/>") << 7;
        QTest::newRow("no registration") << "n.xml" << QByteArray("<Liste/>") << 0;
        QTest::newRow("root beyond 10000 bytes") << "l.xml" << longComment + "<Meldung>" << 0;
        // The explicit length of 16 (8 characters of 2 bytes) is needed because QByteArray would
        // otherwise stop at the first zero byte.
        QTest::newRow("utf-16") << "u.xml" << QByteArray("<\0M\0e\0l\0d\0u\0n\0g\0", 16) << 0;
    }
    void detect()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(int, type);
        // Rows with a null QByteArray() create no file, so only the name can decide their type. An
        // empty but non-null array would be written.
        const QString path = content.isNull() ? dir.filePath(name) : write(name, content);
        QCOMPARE(int(detectMeldeFileType(QFileInfo(path))), type);
    }

    void unreadableFiles()
    {
        // Missing files: an XML file is unknown, a CSV file the general kind.
        QCOMPARE(int(detectMeldeFileType(QFileInfo(dir.filePath("gone.xml")))), 0);
        QCOMPARE(int(detectMeldeFileType(QFileInfo(dir.filePath("gone.csv")))), 13);
    }

    void namedPipes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("type");
        QTest::newRow("xml") << "pipe.xml" << 0;
        QTest::newRow("csv") << "pipe.csv" << 13;
    }
    void namedPipes()
    {
        // A pipe is no file to read: detecting it neither waits for a writer
        // nor takes its bytes; it is read as unreadable.
        QFETCH(QString, name);
        QFETCH(int, type);
        NamedPipe pipe(dir.filePath(name));
        QVERIFY(pipe.isMade());
        QCOMPARE(int(detectMeldeFileType(QFileInfo(pipe.path()))), type);
        // Asked after detection, since the type alone would not show that the reader had waited.
        QVERIFY(!pipe.readerWasBlocked());
    }

    void unreadableAsRoot_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("link");
        QTest::addColumn<int>("type");
        QTest::newRow("dangling xml link") << "dangling.xml" << true << 0;
        QTest::newRow("dangling csv link") << "dangling.csv" << true << 13;
        QTest::newRow("xml folder") << "folder.xml" << false << 0;
        QTest::newRow("csv folder") << "folder.csv" << false << 13;
    }
    void unreadableAsRoot()
    {
        // Root reads every file: an unreadable one is a link to nothing or a
        // folder of that name.
        QFETCH(QString, name);
        QFETCH(bool, link);
        QFETCH(int, type);
        const QString path = dir.filePath(name);
        // No test here creates "nowhere", which keeps the link dangling.
        if (link)
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("nowhere")), path));
        else
            QVERIFY(QDir().mkpath(path));
        QCOMPARE(int(detectMeldeFileType(QFileInfo(path))), type);
    }
};

TAVIX_TEST_MAIN_CORE(TstMeldeFileType)
#include "tst_meldefiletype.moc"
