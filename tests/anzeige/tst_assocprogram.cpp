/*
 * Tests the look-up that turns a file name into an ordered list of programs for opening it. The
 * registry cases install an in-memory backend, fill it with extension keys and associations, call
 * listOpenWithPrograms() and compare the resulting paths in order. Some also read the captured
 * log, which makes its wording part of the tested behaviour. The last case works without the fake
 * and builds a tree of desktop files that is found through environment variables. Backend and
 * environment belong to the whole process, so a case puts back what it changed before it ends.
 */
#include "assocprogram.h"
#include "memoryassocbackend.h"
#include "xdgassocbackend.h"

#include "logcapture.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

Q_DECLARE_METATYPE(QList<AssocProgram>)

namespace {

// Ends with a backslash so that an extension, dot included, can be appended directly: fileExts +
// ".mp4" names the key of that extension.
const QString fileExts = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\";

// Keeps the order of the programs, so a comparison with the result checks the ranking as well as
// the content.
QStringList executables(const QList<AssocProgram> &programs)
{
    QStringList list;
    for (const AssocProgram &p : programs)
        list << p.executable;
    return list;
}

// An in-memory registry for the look-up, installed while it lives.
struct FakeRegistry : MemoryAssocBackend
{
    // The backend is one pointer for the whole process and is set to this object, so two of these
    // must not overlap in one test.
    FakeRegistry() { AssocBackend::setCurrent(this); }
    // Takes the pointer back before the object dies. Otherwise the next look-up would go through a
    // destroyed stack object.
    ~FakeRegistry() override { AssocBackend::setCurrent(nullptr); }
    // Registers what an id resolves to, where the id may be a ProgID, an exe name or an extension.
    // Without a name the entry gets the file's base name, which ends at the first dot.
    void program(const QString &id, const QString &exe, const QString &name = QString())
    {
        setAssociation(id, exe, name.isEmpty() ? QFileInfo(exe).baseName() : name);
    }
};

// Creates missing parent folders first, so callers can name deep paths straight away. Returns
// false if the file can't be opened or is written short.
bool writeFile(const QString &path, const QByteArray &text, bool executable = false)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        return false;
    f.close();
    // Adds the execute bits to the permissions the file already has. Without them the scripts
    // would not count as programs that can be run.
    if (executable)
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeUser);
    return true;
}

} // namespace

// Qt Test runs the private slots by name, and a slot ending in _data supplies the rows for the
// slot it is named after. As the class is declared in a source file, its generated moc code has to
// be included at the end.
class TestAssocProgram : public QObject
{
    Q_OBJECT

private slots:
    void fileExtensionsKeepCase_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("extension");
        QTest::newRow("upper") << "/videos/clip.MP4"
                               << ".MP4";
        // The extension starts at the last dot, so "a.b.tar.gz" gives ".gz" and not ".tar.gz".
        QTest::newRow("last point") << "a.b.tar.gz"
                                    << ".gz";
        // A name without a dot still gives one entry, a lone ".", and not an empty list.
        QTest::newRow("none") << "/videos/README"
                              << ".";
    }
    void fileExtensionsKeepCase()
    {
        QFETCH(QString, file);
        QFETCH(QString, extension);
        QCOMPARE(fileExtensions(file), QStringList{extension});
    }

    // The key exists in upper case, and the log must show the extension unchanged in the places
    // searched. No OpenWithList is set, hence the lengths of 0, and the program is found through
    // the ProgID in the default value.
    void lookupUsesExtensionAsWritten()
    {
        FakeRegistry reg;
        reg.setDefault(AssocBackend::ClassesRoot, ".MP4", "Player.MP4");
        reg.program("Player.MP4", "C:\\Player\\player.exe");
        LogCapture log;
        QList<AssocProgram> programs;
        QVERIFY(listOpenWithPrograms("D:\\clip.MP4", programs));
        QVERIFY(log.contains(fileExts + ".MP4 ListLen=0"));
        QVERIFY(log.contains("Software\\Classes\\.MP4 ListLen=0"));
        QVERIFY(log.contains(".MP4 ListLen=0"));
        QCOMPARE(executables(programs), QStringList{"C:\\Player\\player.exe"});
        QCOMPARE(reg.openKeyCount(), 0); // every key is closed again
    }

    void openWithListsInOrder()
    {
        FakeRegistry reg;
        const QString key = fileExts + ".mp4";
        reg.setValue(AssocBackend::CurrentUser, key + "\\OpenWithList", "a", "vlc.exe");
        reg.setValue(AssocBackend::CurrentUser, key + "\\OpenWithList", "b", "wmplayer.exe");
        // The letters name the values in order of use: "ba" puts b (wmplayer.exe) first and a
        // (vlc.exe) second, which is also the numbering expected in the log.
        reg.setValue(AssocBackend::CurrentUser, key + "\\OpenWithList", "MRUList", "ba");
        // Without an MRU list the value names count, not their data.
        reg.setValue(AssocBackend::CurrentUser, key + "\\OpenWithProgids", "Photos.Video", "data.exe");
        // Empty data is no obstacle, because the value name Media.Mp4 is itself the ProgID.
        reg.setValue(AssocBackend::CurrentUser, key + "\\OpenWithProgids", "Media.Mp4", "");
        reg.program("vlc.exe", "C:\\VLC\\vlc.exe", "VLC media player");
        reg.program("wmplayer.exe", "C:\\WMP\\wmplayer.exe", "Windows Media Player");
        reg.program("Photos.Video", "C:\\Apps\\Photos.exe");
        reg.program("Media.Mp4", "C:\\Apps\\Media.EXE");
        // A decoy: were the data of Photos.Video read as a ProgID, this program would turn up in
        // the result.
        reg.program("data.exe", "C:\\Apps\\data.exe");
        LogCapture log;
        QList<AssocProgram> programs;
        QVERIFY(listOpenWithPrograms("clip.mp4", programs));
        // The OpenWithList entries come first in MRU order, then the ProgIDs. The upper-case
        // ".EXE" is accepted as a program too and keeps its spelling.
        QCOMPARE(executables(programs), QStringList({"C:\\WMP\\wmplayer.exe", "C:\\VLC\\vlc.exe",
                                                     "C:\\Apps\\Photos.exe", "C:\\Apps\\Media.EXE"}));
        QCOMPARE(programs.first().name, QString("Windows Media Player"));
        QVERIFY(log.contains("RegQueryValueEx (MRUList): len=3 value='ba'"));
        QVERIFY(log.contains("(1) wmplayer.exe"));
        QVERIFY(log.contains("(2) vlc.exe"));
        QVERIFY(log.contains("OpenWithProids:"));
    }

    // Two ids lead to the same path, and the one found first wins together with its name. The
    // default ProgID gives vlc.exe, the list adds other.exe, and its second entry is dropped as a
    // repeat, so two programs remain.
    void sameExecutableListedOnce()
    {
        FakeRegistry reg;
        reg.setDefault(AssocBackend::LocalMachine, "Software\\Classes\\.avi", "VLC.avi");
        reg.setValue(AssocBackend::ClassesRoot, ".avi\\OpenWithList", "a", "other.exe");
        reg.setValue(AssocBackend::ClassesRoot, ".avi\\OpenWithList", "b", "vlc.exe");
        reg.setValue(AssocBackend::ClassesRoot, ".avi\\OpenWithList", "MRUList", "ab");
        reg.program("VLC.avi", "C:\\VLC\\vlc.exe", "VLC (ProgID)");
        reg.program("vlc.exe", "C:\\VLC\\vlc.exe", "VLC (exe)");
        reg.program("other.exe", "C:\\Other\\other.exe");
        QList<AssocProgram> programs;
        QVERIFY(listOpenWithPrograms("x.avi", programs));
        QCOMPARE(executables(programs), QStringList({"C:\\VLC\\vlc.exe", "C:\\Other\\other.exe"}));
        QCOMPARE(programs.first().name, QString("VLC (ProgID)"));
    }

    void defaultProgramFirst_data()
    {
        QTest::addColumn<QString>("defaultExe");
        QTest::addColumn<QStringList>("expected");
        const QString a = "C:\\A\\a.exe", b = "C:\\B\\b.exe", c = "C:\\C\\c.exe", d = "C:\\D\\d.exe";
        // The default program moves to the front and the others keep their order: a, b, c with
        // default c becomes c, a, b.
        QTest::newRow("third moves first") << c << QStringList({c, a, b});
        QTest::newRow("first stays") << a << QStringList({a, b, c});
        // A default that is missing from the lists is added in front, so three candidates become
        // four.
        QTest::newRow("missing inserted first") << d << QStringList({d, a, b, c});
        QTest::newRow("no default") << QString() << QStringList({a, b, c});
    }
    void defaultProgramFirst()
    {
        QFETCH(QString, defaultExe);
        QFETCH(QStringList, expected);
        FakeRegistry reg;
        const QString list = fileExts + ".mkv\\OpenWithList";
        reg.setValue(AssocBackend::CurrentUser, list, "a", "a.exe");
        reg.setValue(AssocBackend::CurrentUser, list, "b", "b.exe");
        reg.setValue(AssocBackend::CurrentUser, list, "c", "c.exe");
        reg.setValue(AssocBackend::CurrentUser, list, "MRUList", "abc");
        reg.program("a.exe", "C:\\A\\a.exe");
        reg.program("b.exe", "C:\\B\\b.exe");
        reg.program("c.exe", "C:\\C\\c.exe");
        // An association under the extension itself is what makes a program the default. For the
        // empty row it is left out, so the MRU order must survive unchanged.
        if (!defaultExe.isEmpty())
            reg.program(".mkv", defaultExe);
        QList<AssocProgram> programs;
        QVERIFY(listOpenWithPrograms("film.mkv", programs));
        QCOMPARE(executables(programs), expected);
    }

    // Of three ProgIDs one remains: Show.Script leads to a batch file, Show.Unknown has no
    // association, and Show.App leads to an exe.
    void candidatesWithoutProgramDropped()
    {
        FakeRegistry reg;
        reg.setValue(AssocBackend::ClassesRoot, ".ppt\\OpenWithProgids", "Show.Script", "");
        reg.setValue(AssocBackend::ClassesRoot, ".ppt\\OpenWithProgids", "Show.Unknown", "");
        reg.setValue(AssocBackend::ClassesRoot, ".ppt\\OpenWithProgids", "Show.App", "");
        reg.program("Show.Script", "C:\\tools\\show.bat");
        reg.program("Show.App", "C:\\tools\\show.exe");
        LogCapture log;
        QList<AssocProgram> programs;
        QVERIFY(listOpenWithPrograms("talk.ppt", programs));
        QCOMPARE(executables(programs), QStringList{"C:\\tools\\show.exe"});
        QVERIFY(log.contains("AssocQueryStringA( ASSOCF_VERIFY, ASSOCSTR_EXECUTABLE...) failed"));

        AssocProgram program;
        // The query fails for the batch file but still fills in its path, so callers must go by
        // the return value and not by whether executable is set.
        QVERIFY(!queryAssociatedProgram("Show.Script", program));
        QCOMPARE(program.executable, QString("C:\\tools\\show.bat"));
        // The list still holds show.exe from the call above, so this also checks that a look-up
        // without a result empties it.
        QVERIFY(!listOpenWithPrograms("talk.odp", programs));
        QVERIFY(programs.isEmpty());
    }

    void overlongValueCountsAsAbsent()
    {
        FakeRegistry reg;
        // A value of 300 characters is too long for the look-up and is treated as if it were not
        // there. The search then goes on to the OpenWithList.
        reg.setDefault(AssocBackend::ClassesRoot, ".jpg", QString(300, 'x'));
        reg.setValue(AssocBackend::ClassesRoot, ".jpg\\OpenWithList", "a", "view.exe");
        reg.setValue(AssocBackend::ClassesRoot, ".jpg\\OpenWithList", "MRUList", "a");
        // Registered under the full long name, so long.exe would appear in the result if the value
        // were accepted after all.
        reg.program(QString(300, 'x'), "C:\\Long\\long.exe");
        reg.program("view.exe", "C:\\View\\view.exe");
        QList<AssocProgram> programs;
        QVERIFY(listOpenWithPrograms("p.jpg", programs));
        QCOMPARE(executables(programs), QStringList{"C:\\View\\view.exe"});
    }

    void xdgBackend()
    {
        QTemporaryDir tmp;
        const QString root = tmp.path();
        const QString bin = root + "/bin";
        const QString marker = root + "/marker";
        QVERIFY(writeFile(bin + "/fakeplayer", "#!/bin/sh\nexit 0\n", true));
        QVERIFY(writeFile(bin + "/otherplayer", "#!/bin/sh\nexit 0\n", true));
        // This script creates the file named by its first argument. As marker.desktop passes the
        // marker path, the file would appear if the look-up ever started the program.
        QVERIFY(writeFile(bin + "/touchy", "#!/bin/sh\ntouch \"$1\"\n", true));
        // Ties *.mp4 to video/mp4 within the test's own data folder, so the result doesn't depend
        // on the MIME database of the machine.
        QVERIFY(writeFile(root + "/data/mime/packages/test.xml",
                          "<?xml version=\"1.0\"?>\n"
                          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "<mime-type type=\"video/mp4\"><glob pattern=\"*.mp4\"/></mime-type>\n"
                          "</mime-info>\n"));
        const QString apps = root + "/data/applications/";
        // The Exec lines cover two forms: a bare name to be found through PATH, and a quoted
        // absolute path followed by options. Both must come out as the plain path of the program.
        QVERIFY(writeFile(apps + "fake.desktop",
                          "[Desktop Entry]\nType=Application\nName=Fake Player\nExec=fakeplayer %f\n"));
        QVERIFY(writeFile(apps + "other.desktop", "[Desktop Entry]\nName=Other Player\nExec=\"" +
                                                      bin.toUtf8() + "/otherplayer\" --x %u\n"));
        // Its program doesn't exist, so the entry must vanish from the cache list and be passed
        // over as the default.
        QVERIFY(writeFile(apps + "missing.desktop",
                          "[Desktop Entry]\nName=Missing\nExec=no-such-player-here %f\n"));
        QVERIFY(writeFile(apps + "marker.desktop",
                          "[Desktop Entry]\nName=Marker\nExec=touchy " + marker.toUtf8() + "\n"));
        QVERIFY(writeFile(
            apps + "mimeinfo.cache",
            "[MIME Cache]\nvideo/mp4=fake.desktop;missing.desktop;marker.desktop;other.desktop;\n"));
        QVERIFY(writeFile(root + "/config/mimeapps.list",
                          "[Default Applications]\nvideo/mp4=missing.desktop;other.desktop;\n"));

        const QByteArray oldPath = qgetenv("PATH");
        // The four variables point into the temporary folder, which keeps desktop files and user
        // settings of the machine out of the result. The home-data and sysconfig folders are never
        // created, so missing folders must be tolerated.
        qputenv("XDG_DATA_HOME", (root + "/home-data").toUtf8());
        qputenv("XDG_DATA_DIRS", (root + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
        qputenv("XDG_CONFIG_DIRS", (root + "/sysconfig").toUtf8());
        // The test's folder goes in front, so fakeplayer and touchy are found there first.
        qputenv("PATH", bin.toUtf8() + ":" + oldPath);

        QVERIFY(XdgAssocBackend::mimeTypesOfExtension(".mp4").contains("video/mp4"));
        QList<AssocProgram> programs;
        QVERIFY(listOpenWithPrograms(root + "/clip.mp4", programs));
        // The first default, missing.desktop, is passed over, so otherplayer leads. The cache then
        // adds fakeplayer and touchy, and its own entry for otherplayer is dropped as a repeat.
        QCOMPARE(executables(programs),
                 QStringList({bin + "/otherplayer", bin + "/fakeplayer", bin + "/touchy"}));
        QCOMPARE(programs.at(0).name, QString("Other Player"));
        QCOMPARE(programs.at(1).name, QString("Fake Player"));
        QVERIFY(!QFile::exists(marker));

        // The user's added associations come first, most recent first.
        QVERIFY(writeFile(root + "/config/mimeapps.list",
                          "[Added Associations]\nvideo/mp4=marker.desktop;fake.desktop;\n"));
        // The same process must notice the rewritten file. It names no default any more, so touchy
        // and fakeplayer come from the added associations and otherplayer follows from the cache.
        QVERIFY(listOpenWithPrograms(root + "/clip.mp4", programs));
        QCOMPARE(executables(programs),
                 QStringList({bin + "/touchy", bin + "/fakeplayer", bin + "/otherplayer"}));
        QVERIFY(!QFile::exists(marker));

        // Nothing known for the extension: an empty list.
        QVERIFY(!listOpenWithPrograms(root + "/notes.nothingknown", programs));

        qputenv("PATH", oldPath);
        for (const char *name : {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"})
            qunsetenv(name);
    }
};

TAVIX_TEST_MAIN_CORE(TestAssocProgram)
#include "tst_assocprogram.moc"
