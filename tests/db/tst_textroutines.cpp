/*
 * Exercises the text, blob, similarity, prompt and file-copy helpers by calling them directly and
 * comparing the results with fixed expectations. Qt Test runs the private slots one after another,
 * and a slot with a _data companion runs once per row of that table. The slots share no members,
 * and those that need files build them in a temporary folder of their own, so none depends on what
 * another left behind. One copy test starts this same executable again with --copy; main then does
 * just that copy and prints the outcome for the parent to check.
 */
#include "logcapture.h"
#include "quondbstring.h"
#include "scriptedprompter.h"
#include "testenv.h"
#include "textroutines.h"
#include "userprompt.h"
#include "withoutcapabilities.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unistd.h>

// Some slots bear the name of the function they test, such as textToInt and ensureSuffix. Inside
// the class the slot hides the function, so these calls need the leading ::, without which the
// name finds the slot and the call does not compile.
class TstTextRoutines : public QObject
{
    Q_OBJECT

private slots:
    void copyToBufferCutsAtCharacterBoundary()
    {
        char field[16];
        // Leaves no accidental zero byte in the field that could pass for the terminator. The size
        // of 16 includes that terminator, so 15 bytes of text fit and the 20 letters are cut after
        // "o".
        std::memset(field, 'x', sizeof field);
        copyToBuffer(field, QStringLiteral("abcdefghijklmnopqrst"), 16);
        QCOMPARE(QByteArray(field), QByteArray("abcdefghijklmno"));

        // 14 ASCII bytes then "ü" (2 bytes) would end at byte 16: the whole
        // character is dropped, never half of it.
        copyToBuffer(field, QStringLiteral("abcdefghijklmnü"), 16);
        QCOMPARE(QByteArray(field), QByteArray("abcdefghijklmn"));
        QCOMPARE(decodeText(field), QStringLiteral("abcdefghijklmn"));
        // Thirteen ASCII bytes and the two of "ü" make exactly 15, the longest text that fits
        // beside the terminator.
        copyToBuffer(field, QStringLiteral("abcdefghijklmü"), 16);
        QCOMPARE(decodeText(field), QStringLiteral("abcdefghijklmü"));
        // A three-byte character at the end.
        copyToBuffer(field, QStringLiteral("abcdefghijklm€"), 16);
        // 13 + 3 bytes would be 16, one too many, so "€" goes as a whole and the 13 letters stay.
        QCOMPARE(decodeText(field), QStringLiteral("abcdefghijklm"));

        QCOMPARE(toBuffer(nullptr, QStringLiteral("x"), 4), static_cast<char *>(nullptr));
        // With a size of 1 there is room for the terminator alone; starting from 'x' shows that it
        // is really written.
        char one[1] = {'x'};
        copyToBuffer(one, QStringLiteral("abc"), 1);
        QCOMPARE(one[0], '\0');
    }

    void textToInt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value");
        QTest::newRow("plain") << "42" << 42;
        // Leading blanks and a sign are accepted, and reading stops at the first character that is
        // no digit. A text without a number gives 0, so a caller cannot tell "abc" from "0" by the
        // result.
        QTest::newRow("blanks sign") << "  -17x" << -17;
        QTest::newRow("none") << "abc" << 0;
        QTest::newRow("empty") << "" << 0;
    }
    void textToInt()
    {
        QFETCH(QString, text);
        QFETCH(int, value);
        QCOMPARE(::textToInt(text), value);
    }

    void decodeTextUtf8AndLatin1()
    {
        const QString word = QStringLiteral("Müller-Lüdenscheidt");
        QCOMPARE(decodeText(word.toUtf8()), word);
        // In Latin-1 "ü" is the single byte FC, which never occurs in valid UTF-8, so the bytes
        // themselves decide the encoding; the caller does not name it.
        QCOMPARE(decodeText(word.toLatin1()), word);
        QCOMPARE(decodeText("Gr\xe4", -1), QStringLiteral("Grä"));
        // One lone byte makes the whole text Latin-1.
        QCOMPARE(decodeText("\xc3\xbc und \xe4", -1), QString::fromLatin1("\xc3\xbc und \xe4"));
        QVERIFY(decodeText(nullptr).isNull());
        // A length of -1 reads up to the terminating zero, while a length of 0 or more bounds the
        // text, here to three of six bytes.
        QCOMPARE(decodeText("abcdef", 3), QStringLiteral("abc"));
        // A zero byte ends the text even inside a QByteArray that goes on after it: of these 5
        // bytes only the first two count.
        QCOMPARE(decodeText(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
    }

    void decodeTextForms_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QByteArray("") << QString::fromLatin1("");
        QTest::newRow("number") << QByteArray("-1774746000") << QStringLiteral("-1774746000");
        QTest::newRow("controls and DEL") << QByteArray("a\tb\r\n\x01\x7f") << QString::fromLatin1("a\tb\r\n\x01\x7f");
        QTest::newRow("UTF-8 after ASCII") << QByteArray("Jörg \"Der Ansager\"") << QStringLiteral("Jörg \"Der Ansager\"");
        QTest::newRow("UTF-8 first") << QByteArray("€ 5") << QStringLiteral("€ 5");
        // A leading UTF-8 byte order mark is dropped and does not become a character of the text.
        QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfx") << QStringLiteral("x");
        QTest::newRow("Latin-1 at the end") << QByteArray("Gr\xfc") << QStringLiteral("Grü");
        // C3 opens a two-byte character whose second byte is missing. That is not valid UTF-8, so
        // the whole text falls back to Latin-1 and the byte is kept as a character, not lost.
        QTest::newRow("cut UTF-8") << QByteArray("ab\xc3") << QString::fromLatin1("ab\xc3");
    }
    // Every stored form reads as before, a non-null text also when empty.
    void decodeTextForms()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        const QString read = decodeText(bytes.constData(), -1);
        QCOMPARE(read, text);
        // QString treats a null and an empty text as equal, so the comparison above cannot tell
        // them apart in the "empty" row.
        QVERIFY(!read.isNull());
        QCOMPARE(decodeText(bytes), text);
    }

    void sqlTexts()
    {
        // Each unwanted character is exchanged for exactly one other, so the length stays the
        // same. The single quote is left alone here; sqlQuote is the function that doubles it.
        QCOMPARE(sqlSafe(QStringLiteral("a\"b\\c&d;e'f")), QStringLiteral("a'b/c+d,e'f"));
        QCOMPARE(sqlSafe("x;y"), QStringLiteral("x,y"));
        // This has to be an array and not a pointer to a literal, because sqlSafeInPlace writes
        // into the memory it is given.
        char buf[] = "1\"2\\3&4;5";
        QCOMPARE(QByteArray(sqlSafeInPlace(buf)), QByteArray("1'2/3+4,5"));
        QCOMPARE(sqlSafeInPlace(nullptr), static_cast<char *>(nullptr));
        QCOMPARE(sqlQuote(QStringLiteral("o'brien")), QStringLiteral("'o''brien'"));
        QCOMPARE(sqlQuote(QStringLiteral("plain")), QStringLiteral("'plain'"));
        QCOMPARE(sqlQuoteDouble(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    }

    void blobs()
    {
        QCOMPARE(blobToText(QByteArray()), QStringLiteral("AAAAAA=="));
        QVERIFY(textToBlob(QString()).isEmpty());
        // Text that cannot be decoded gives an empty array, just as an empty text does, so an
        // empty result alone does not tell a caller which of the two it was.
        QVERIFY(textToBlob(QStringLiteral("not a blob")).isEmpty());
        QByteArray bytes;
        // 7 and 256 have no common factor, so the low byte of i * 7 takes all 256 values, zero
        // included, within the first 256 steps. The round trip is thus tested for every possible
        // byte.
        for (int i = 0; i < 1000; ++i)
            bytes.append(char(i * 7));
        QCOMPARE(textToBlob(blobToText(bytes)), bytes);
    }

    void ensureSuffix_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // An existing ending is recognised in either letter case and then left as written. Only
        // the end of the name counts, so "list.pdf.txt" still gets ".pdf", while a name that is
        // nothing but the suffix stays as it is.
        QTest::newRow("upper") << "list.PDF" << "list.PDF";
        QTest::newRow("none") << "list" << "list.pdf";
        QTest::newRow("other") << "list.pdf.txt" << "list.pdf.txt.pdf";
        QTest::newRow("bare suffix") << "pdf" << "pdf";
    }
    void ensureSuffix()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        ::ensureSuffix(name, QStringLiteral("pdf"));
        QCOMPARE(name, expected);
    }

    void searchKey()
    {
        // Blanks and tabs vanish everywhere, also between words, while letter case and umlauts are
        // kept.
        QCOMPARE(makeSearchKey(QStringLiteral(" \tRV  Vorwärts\t 1 ")), QStringLiteral("RVVorwärts1"));
    }

    void similarity_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<double>("percent");
        // The expected values fit n-grams of 3 over texts padded with two blanks at each end,
        // which gives length + 2 of them. "table" and "cable" have 7 each and share "abl", "ble",
        // "le " and "e  ", hence 4 of 7.
        QTest::newRow("table") << "table" << "cable" << 400.0 / 7;
        QTest::newRow("kitchen") << "kitchen" << "kitchin" << 600.0 / 9;
        // The divisor is the n-gram count of the shorter text: "ab" has 4 and "abc" has 5, they
        // share 2, and 2 of 4 is 50 percent in either order.
        QTest::newRow("ab/abc") << "ab" << "abc" << 50.0;
        QTest::newRow("abc/ab") << "abc" << "ab" << 50.0;
        // Repeated n-grams count each time, so the result can exceed 100: all 6 of "aaaa" occur in
        // "aaa", which has 5, and 6 / 5 is 120 percent. Code that uses the percentage must not
        // assume 100 as its upper limit.
        QTest::newRow("aaaa") << "aaaa" << "aaa" << 120.0;
        QTest::newRow("same") << "abc" << "ABC" << 100.0;
    }
    void similarity()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(double, percent);
        // Starts at a value no comparison yields, so an output that was never written fails the
        // check below.
        double got = -1;
        isSimilar(a, b, 75, 3, Qt::CaseInsensitive, &got);
        QVERIFY2(qAbs(got - percent) < 0.01, qPrintable(QString::number(got)));
        // Strictly above the threshold.
        QCOMPARE(isSimilar(a, b, got, 3, Qt::CaseInsensitive), false);
        // The measured value itself serves as the threshold: at exactly that value the answer is
        // false, just below it true.
        QCOMPARE(isSimilar(a, b, got - 0.001, 3, Qt::CaseInsensitive), true);
    }

    void similarityEmpty()
    {
        double p = -1;
        // Two empty texts count as identical, with 100 percent. If only one is empty the result is
        // 0 percent, which does not pass even a threshold of 0 because the comparison is strict.
        QVERIFY(isSimilar(QString(), QString(), 75, 3, Qt::CaseInsensitive, &p));
        QCOMPARE(p, 100.0);
        QVERIFY(!isSimilar(QString(), QStringLiteral("x"), 75, 3, Qt::CaseInsensitive, &p));
        QCOMPARE(p, 0.0);
        QVERIFY(!isSimilar(QStringLiteral("x"), QString(), 0, 3, Qt::CaseInsensitive, &p));
        // An n-gram length of 0 never matches, not even for two equal texts.
        QVERIFY(!isSimilar(QStringLiteral("x"), QStringLiteral("x"), 0, 0, Qt::CaseInsensitive, &p));
    }

    // Likeness measured against each text's own n-grams: an added word
    // counts against the longer text, where isSimilar passes it.
    void alikeBothWays_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("similar");
        QTest::addColumn<bool>("alike");
        const QString cup = QStringLiteral("Deutschland-Cup Kunstrad");
        const QString title = QStringLiteral("Landesmeisterschaft Kunstradfahren Schüler Junioren Elite");
        QTest::newRow("letter case") << cup << cup.toLower() << true << true;
        // All of the shorter text is found in the longer one, so isSimilar passes it; measured
        // against the longer text, the seven added characters on top of 24 push the likeness below
        // 95.
        QTest::newRow("word added") << cup << cup + QStringLiteral(" Junior") << true << false;
        QTest::newRow("word dropped") << cup + QStringLiteral(" Junior") << cup << true << false;
        QTest::newRow("class added") << title << title + QStringLiteral(" U23") << true << false;
        // One extra letter on a title of 57 characters changes too few n-grams to fall below 95,
        // whereas the four characters of " U23" in the row above do.
        QTest::newRow("typo corrected") << title + QStringLiteral("e") << title << true << true;
        QTest::newRow("blanks") << cup << QStringLiteral(" Deutschland-Cup  Kunstrad ") << true << true;
        QTest::newRow("empty") << QString() << QString() << true << true;
        QTest::newRow("one empty") << QString() << cup << false << false;
    }
    void alikeBothWays()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, similar);
        QFETCH(bool, alike);
        QCOMPARE(isSimilar(a, b, 95), similar);
        QCOMPARE(isAlikeBothWays(a, b, 95), alike);
        // Swapping the arguments must not change the answer, unlike a measure taken against one of
        // the texts only.
        QCOMPARE(isAlikeBothWays(b, a, 95), alike);
    }

    void bestMatchFirstWins()
    {
        double t = 0;
        // "abcd" and "abce" are equally like "abc", so the lower index has to win the tie.
        QCOMPARE(bestMatch({QStringLiteral("abcd"), QStringLiteral("abce"), QStringLiteral("zzzz")},
                           QStringLiteral("abc"), &t),
                 0);
        QVERIFY(t > 0);
        // A stale value from an earlier call must be reset to 0 when the list offers no match, so
        // the variable is filled first.
        t = 75;
        QCOMPARE(bestMatch({}, QStringLiteral("abc"), &t), -1);
        QCOMPARE(t, 0.0);
        // The percentage is optional: a null pointer is accepted.
        QCOMPARE(bestMatch({QStringLiteral("xyz")}, QStringLiteral("abc"), nullptr), -1);
    }

    void dbString()
    {
        QuonDBString s(QStringLiteral(" a;b "), 5);
        // The constructor keeps the text exactly as given, outer blanks and semicolon included.
        // fromInput is the one that tidies: it trims, folds runs of blanks into one, replaces the
        // double quote and turns a negative id into 0.
        QCOMPARE(s.text, QStringLiteral(" a;b "));
        QuonDBString t = QuonDBString::fromInput(QStringLiteral("  x\"y  z "), -4);
        QCOMPARE(t.text, QStringLiteral("x'y z"));
        QCOMPARE(t.id, 0);
        QCOMPARE(QuonDBString().id, 0);
    }

    void copyFileCases()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        const QString b = dir.filePath(QStringLiteral("b.txt"));
        QVERIFY(!copyFile(a, b));
        QFile f(a);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("hello");
        f.close();
        // Copying a file onto itself succeeds and must leave its contents intact; the next copy
        // still has to find "hello" in it.
        QVERIFY(copyFile(a, a));
        QVERIFY(copyFile(a, b));
        QFile g(b);
        QVERIFY(g.open(QIODevice::ReadOnly));
        QCOMPARE(g.readAll(), QByteArray("hello"));
        g.close();
        QVERIFY(copyFile(a, b)); // replaces an existing target
    }

    // An older file the user chose to replace is replaced also where it is
    // write-protected, as long as its folder takes the new file; the copy
    // takes the source's permissions.
    void copyOverWriteProtectedTarget()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("Obmann.ldb"));
        const QString target = dir.filePath(QStringLiteral("Sicherung.ldb"));
        QFile f(source);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("new contents");
        f.close();
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // A process that may ignore permission bits, such as root, can open the read-only file for
        // writing. In such a process the protection would have no effect and the test would prove
        // nothing, so the answer decides whether the child has to run without those capabilities.
        QFile probe(target);
        const bool privileged = probe.open(QIODevice::ReadWrite);
        probe.close();
        QProcess child;
        if (!WithoutCapabilities::start(child,
                                        {QCoreApplication::applicationFilePath(), QStringLiteral("--copy"), source,
                                         target},
                                        privileged))
            QSKIP("setpriv is needed to drop the capabilities of this privileged process");
        QVERIFY(child.waitForFinished(30000));
        // The child prints the result and then the error number, so "1 0" means copied without an
        // error; trimmed() removes the line break.
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("1 0"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("new contents"));
        QCOMPARE(QFileInfo(target).permissions(), QFileInfo(source).permissions());
        // Hidden files are listed as well, so a temporary file left behind by the copy would show
        // up here.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"Obmann.ldb", "Sicherung.ldb"}));
    }

    void copyOntoSymbolicLink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("relative");
        QTest::addColumn<bool>("chained");
        QTest::newRow("absolute link") << "Sicherung.ldb" << false << false;
        QTest::newRow("relative link") << "Sicherung.ldb" << true << false;
        QTest::newRow("link to a link") << "Sicherung.ldb" << true << true;
    }

    // A target name that is a symbolic link into another folder stays a
    // link, and the file it leads to holds the copy (as cp writes it),
    // through a hidden file beside that file; nothing is left beside the link.
    void copyOntoSymbolicLink()
    {
        QFETCH(QString, link);
        QFETCH(bool, relative);
        QFETCH(bool, chained);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("stick/backups")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("work")));
        const QString source = dir.filePath(QStringLiteral("work/Obmann.ldb"));
        const QString real = dir.filePath(QStringLiteral("stick/backups/real.ldb"));
        // The QFile lives for one pass of the loop, and its destructor flushes and closes it, so
        // both files are complete before the copy reads them.
        for (const auto &file : {std::make_pair(source, QByteArray("new backup")), std::make_pair(real, QByteArray("old"))}) {
            QFile f(file.first);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.second);
        }
        QString first = real;
        if (chained) {
            first = dir.filePath(QStringLiteral("stick/latest.ldb"));
            // The target is stored as relative text and is resolved from the folder of the link,
            // stick, not from the working directory. The chain is then work/Sicherung.ldb to
            // stick/latest.ldb to stick/backups/real.ldb.
            QVERIFY(QFile::link(QStringLiteral("backups/real.ldb"), first));
        }
        const QString name = dir.filePath(QStringLiteral("work/") + link);
        const QByteArray to = relative ? QFile::encodeName(QDir(dir.filePath(QStringLiteral("work"))).relativeFilePath(first))
                                       : QFile::encodeName(first);
        QCOMPARE(::symlink(to.constData(), QFile::encodeName(name).constData()), 0);

        QVERIFY2(copyFile(source, name), std::strerror(errno));
        QVERIFY(QFileInfo(name).isSymLink());
        // Compared with the first hop and not with the final file: in the chained row the link
        // must still lead to latest.ldb, not straight to real.ldb.
        QCOMPARE(QFile::encodeName(QFile::symLinkTarget(name)), QFile::encodeName(QFileInfo(first).absoluteFilePath()));
        QFile copy(real);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), QByteArray("new backup"));
        QVERIFY(!QFileInfo(real).isSymLink());
        QCOMPARE(QDir(dir.filePath(QStringLiteral("work"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"Obmann.ldb", link}));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("stick/backups"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList({"real.ldb"}));
    }

    // The backup is written to exactly the file the kernel opens for the
    // name, whatever links lie on the way: checked against the kernel's own
    // resolution (realpath after the copy), and no other file changes.
    // home/Wettkampf links to data/2026/Wettkampf, where a relative target
    // with ".." steps out of the real folder, not out of home/Wettkampf.
    void copyFollowsLinksAsTheKernel_data()
    {
        QTest::addColumn<QStringList>("links"); // "link>target", relative to the fixture
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("chain"); // links c1 ... cN in data/2026/Wettkampf, cN to the backup
        QTest::addColumn<int>("error"); // 0: the copy is written
        const QStringList none;
        // The kernel takes ".." from data/2026/Wettkampf and reaches
        // data/2026/Sicherungen/Obmann.ldb. Resolving the text of the path instead would give
        // home/Sicherungen/Obmann.ldb, which the fixture holds as "unrelated" so that a wrong
        // write is noticed.
        QTest::newRow("'..' inside a linked folder")
            << QStringList{"data/2026/Wettkampf/Obmann.ldb>../Sicherungen/Obmann.ldb"}
            << "home/Wettkampf/Obmann.ldb" << 0 << 0;
        QTest::newRow("'../..' inside a linked folder")
            << QStringList{"data/2026/Wettkampf/Obmann.ldb>../../2026/Sicherungen/Obmann.ldb"}
            << "home/Wettkampf/Obmann.ldb" << 0 << 0;
        // Read as plain text, this target would be home/Obmann.ldb, the source of the copy itself;
        // the kernel goes to data/2026/Obmann.ldb.
        QTest::newRow("'..' that reads as the open database")
            << QStringList{"data/2026/Wettkampf/Backup.ldb>../Obmann.ldb"} << "home/Wettkampf/Backup.ldb" << 0 << 0;
        QTest::newRow("'..' in the name after a linked folder") << none << "home/Wettkampf/../Sicherungen/Obmann.ldb" << 0 << 0;
        // The last link leads to a file that does not exist yet, and the copy has to create it
        // there, not replace the link.
        QTest::newRow("dangling link inside a linked folder")
            << QStringList{"data/2026/Wettkampf/Neu.ldb>../Sicherungen/Neu.ldb"} << "home/Wettkampf/Neu.ldb" << 0 << 0;
        QTest::newRow("dangling link to a dangling link")
            << QStringList{"data/2026/Wettkampf/Neu.ldb>../../2026/Sicherungen/Zwei.ldb",
                           "data/2026/Sicherungen/Zwei.ldb>../Drei.ldb"}
            << "home/Wettkampf/Neu.ldb" << 0 << 0;
        // Up to 40 links may be followed for one name. The folder link home/Wettkampf counts as
        // well, so behind it 39 links still work and 40 make 41 in total, which fails with ELOOP.
        QTest::newRow("chain of 40 links") << none << "data/2026/Wettkampf/c1" << 40 << 0;
        QTest::newRow("chain of 39 links behind a linked folder") << none << "home/Wettkampf/c1" << 39 << 0;
        QTest::newRow("chain of 41 links") << none << "data/2026/Wettkampf/c1" << 41 << int(ELOOP);
        QTest::newRow("chain of 40 links behind a linked folder") << none << "home/Wettkampf/c1" << 40 << int(ELOOP);
        QTest::newRow("links in a circle")
            << QStringList{"home/a.ldb>b.ldb", "home/b.ldb>a.ldb"} << "home/a.ldb" << 0 << int(ELOOP);
        QTest::newRow("missing folder behind a link")
            << QStringList{"home/x.ldb>../nowhere/x.ldb"} << "home/x.ldb" << 0 << int(ENOENT);
    }
    void copyFollowsLinksAsTheKernel()
    {
        QFETCH(QStringList, links);
        QFETCH(QString, name);
        QFETCH(int, chain);
        QFETCH(int, error);
        QTemporaryDir dir;
        const QDir root(dir.path());
        for (const char *folder : {"home/Sicherungen", "data/2026/Wettkampf", "data/2026/Sicherungen"})
            QVERIFY(root.mkpath(QLatin1String(folder)));
        const QByteArray source("new backup");
        const QList<QPair<QString, QByteArray>> files{{"home/Obmann.ldb", source},
                                                      {"home/Sicherungen/Obmann.ldb", "unrelated"},
                                                      {"data/2026/Sicherungen/Obmann.ldb", "old backup"},
                                                      {"data/2026/Obmann.ldb", "another file"}};
        for (const auto &file : files) {
            QFile f(root.filePath(file.first));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(file.second);
        }
        // Added for every row. The target is absolute, and since symlink() does not check that a
        // target exists, the order in which the links are made does not matter.
        links << QStringLiteral("home/Wettkampf>") + root.filePath(QStringLiteral("data/2026/Wettkampf"));
        // For chain = 3 this gives c1 to c2, c2 to c3 and c3 to ../Sicherungen/Obmann.ldb; for 0
        // it adds nothing.
        for (int i = 1; i <= chain; ++i)
            links << QStringLiteral("data/2026/Wettkampf/c%1>%2")
                         .arg(i)
                         .arg(i < chain ? QStringLiteral("c%1").arg(i + 1) : QStringLiteral("../Sicherungen/Obmann.ldb"));
        for (const QString &link : qAsConst(links)) {
            const QStringList parts = link.split(QLatin1Char('>'));
            QCOMPARE(::symlink(QFile::encodeName(parts.at(1)).constData(),
                               QFile::encodeName(root.filePath(parts.at(0))).constData()),
                     0);
        }
        // Every file and link of the fixture, with what it holds or names.
        const auto snapshot = [&root] {
            QMap<QString, QByteArray> state;
            // Without FollowSymlinks the iterator does not enter home/Wettkampf, so each file
            // appears once, under its real path. QDir::System is needed to list dangling links
            // too.
            QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                const QFileInfo info(path);
                // Links have to be tested first, because isFile() looks through a link at the file
                // behind it.
                if (info.isSymLink()) {
                    state.insert(path, "-> " + QFile::encodeName(QFile::symLinkTarget(path)));
                } else if (info.isFile()) {
                    QFile f(path);
                    state.insert(path, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("?"));
                } else {
                    state.insert(path, "folder");
                }
            }
            return state;
        };
        const QMap<QString, QByteArray> before = snapshot();
        // QDir::filePath leaves ".." in place, so both copyFile and realpath get the name
        // unresolved.
        const QByteArray full = QFile::encodeName(root.filePath(name));

        errno = 0;
        const bool copied = copyFile(root.filePath(QStringLiteral("home/Obmann.ldb")), root.filePath(name));
        // Saved at once, since the calls that follow may change errno.
        const int copyError = errno;
        char real[PATH_MAX];
        // Asked only after the copy, because realpath fails for a file that does not exist and in
        // the dangling rows the copy creates it.
        const bool resolved = ::realpath(full.constData(), real) != nullptr;
        const int kernelError = resolved ? 0 : errno;
        QMap<QString, QByteArray> expected = before;
        if (error == 0) {
            QVERIFY2(copied, std::strerror(copyError));
            QVERIFY2(resolved, std::strerror(kernelError));
            const QString written = QFile::decodeName(real);
            // If the name led to the source, writing the same contents there would change nothing
            // and the comparison below would prove nothing.
            QVERIFY(written != root.filePath(QStringLiteral("home/Obmann.ldb")));
            expected.insert(written, source);
        } else {
            QVERIFY(!copied);
            QCOMPARE(copyError, error);
            QCOMPARE(kernelError, error);
        }
        // On success exactly one entry may be new or changed. In the error rows expected is still
        // the state before the copy, so a failed copy must leave no trace, not even a temporary
        // file.
        QCOMPARE(snapshot(), expected);
    }

    void messageGoesThroughTheSeam()
    {
        // The prompter is not passed to showMessage or askYesNo, yet their requests arrive in it,
        // so it has to exist before the first call.
        ScriptedPrompter prompter;
        showMessage(QStringLiteral("<b>Hallo</b>"), PromptRequest::Warning);
        QCOMPARE(prompter.requests().size(), 1);
        QCOMPARE(prompter.requests().first().title, QStringLiteral("Lumo - Qt"));
        QCOMPARE(prompter.requests().first().icon, 2);
        // One prepared answer serves one question: the first askYesNo uses it up, and the second
        // finds none.
        prompter.answerYes();
        QVERIFY(askYesNo(QStringLiteral("T"), QStringLiteral("Q?")));
        QVERIFY(!askYesNo(QStringLiteral("T"), QStringLiteral("Q?"))); // default: No
    }
};

// The --copy branch comes before the test setup, so the child needs no QApplication and runs no
// tests, and its standard output holds the one line that the parent compares.
int main(int argc, char *argv[])
{
    // The copy of copyOverWriteProtectedTarget, in a child: the result and errno.
    if (argc == 4 && qstrcmp(argv[1], "--copy") == 0) {
        QCoreApplication app(argc, argv);
        errno = 0;
        const bool copied = copyFile(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
        // errno is printed only for a failed copy, as a successful one may leave a leftover value
        // in it.
        std::printf("%d %d\n", copied ? 1 : 0, copied ? 0 : errno);
        return 0;
    }
    TestEnv::prepare();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TstTextRoutines tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_textroutines.moc"
