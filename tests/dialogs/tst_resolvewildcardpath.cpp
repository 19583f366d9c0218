/*
 * Checks resolveWildcardPath() on real files in a temporary folder. initTestCase() builds the tree
 * once, the data rows pair a relative path with the expected one, and resolve() puts the folder in
 * front of both. The rows depend on the exact names created here, so a new file in one of these
 * folders can change which entry is chosen.
 */
#include "resolvewildcardpath.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The wildcard look-up of registration files, over a real folder tree.
class TestResolveWildcardPath : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resolve_data();
    void resolve();

private:
    void touch(const QString &relative);
    QTemporaryDir dir;
};

// Creates missing parent folders first, as opening a file does not. A failed QVERIFY leaves this
// helper but not its caller, which goes on with the next file.
void TestResolveWildcardPath::touch(const QString &relative)
{
    const QString path = dir.filePath(relative);
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

void TestResolveWildcardPath::initTestCase()
{
    QVERIFY(dir.isValid());
    touch("eins/XMeldung.xml");
    touch("eins/Verein Meldung.xml");
    // Created out of order and in mixed case, so neither creation order nor plain character order
    // explains the expected choice of A.
    touch("zwei/b Meldung.xml");
    touch("zwei/A Meldung.xml");
    touch("zwei/c Meldung.xml");
    touch("vereine/RV Nord/Meldung.xml");
    touch("vereine/RV Ost/Meldung.xml");
    touch("vereine/RVWest/Meldung.xml");
    // Needs a file system that allows an asterisk in names, as the usual Linux ones do.
    touch("stern/a*b/c d.txt"); // an entry whose own name holds the wildcard
    // An empty folder has no file to create, so touch() cannot make it.
    QVERIFY(QDir(dir.path()).mkpath("leer"));
}

void TestResolveWildcardPath::resolve_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("resolved");
    // Paths are relative to the temporary folder; "=" means unchanged.
    QTest::newRow("white space before Meldung") << "eins/*?Meldung.xml"
                                                << "eins/Verein Meldung.xml";
    QTest::newRow("first in name order ignoring case") << "zwei/*?Meldung.xml"
                                                       << "zwei/A Meldung.xml";
    QTest::newRow("listing ignores case, expression does not") << "zwei/*?meldung.XML"
                                                               << "=";
    QTest::newRow("wildcard folder, rest inside") << "vereine/RV*?/Meldung.xml"
                                                  << "vereine/RV Nord/Meldung.xml";
    // The rest of the path is appended to the chosen folder without asking whether the file exists
    // there.
    QTest::newRow("rest missing in chosen folder") << "vereine/RV*?/Fehlt.xml"
                                                   << "vereine/RV Nord/Fehlt.xml";
    QTest::newRow("leading star is no expression") << "eins/*.xml"
                                                   << "=";
    QTest::newRow("no star") << "eins/XMeldung.xml"
                             << "=";
    QTest::newRow("question mark only") << "eins/?Meldung.xml"
                                        << "=";
    // An empty folder and, in the next row, a missing one both give the path back unchanged.
    QTest::newRow("nothing qualifies") << "leer/*?Meldung.xml"
                                       << "=";
    QTest::newRow("missing folder") << "fehlt/*?Meldung.xml"
                                    << "=";
    // The first star belongs to an existing folder and must be kept; the one in the last part is
    // resolved.
    QTest::newRow("entry named with a star") << "stern/a*b/c*?d.txt"
                                             << "stern/a*b/c d.txt";
}

void TestResolveWildcardPath::resolve()
{
    QFETCH(QString, path);
    QFETCH(QString, resolved);
    const QString full = dir.filePath(path);
    const QString expected = resolved == "=" ? full : dir.filePath(resolved);
    QCOMPARE(resolveWildcardPath(full), expected);
}

TAVIX_TEST_MAIN_CORE(TestResolveWildcardPath)
#include "tst_resolvewildcardpath.moc"
