/*
 * Tests the file dialog for import and export: the formats it offers, how it completes and checks
 * a typed name, what it asks before taking one, and the icons shown for files. Before each test,
 * init() builds a scratch tree and points HOME, TMPDIR and the current directory into it;
 * cleanup() takes the tree down. Tests typically fill fileEdit or call setFilename(), then call
 * accept() and read result(), getFilename() and the messages the ScriptedPrompter collected. An
 * answer has to be queued in the prompter before accept(), because the question comes up inside
 * that call.
 */
#include "basetext.h"
#include "builtinicons.h"
#include "dateidialog.h"
#include "iconprovider.h"
#include "namedpipe.h"
#include "scriptedprompter.h"
#include "smalldisk.h"
#include "testenv.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

namespace {

// True only if the file opened and took the whole byte array. Parent folders are not created, so
// they must exist beforehand; an existing file is truncated.
bool touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// QIcon has no comparison operator, so icons are compared as images rendered at one common size.
QImage imageOf(const QIcon &icon)
{
    return icon.pixmap(QSize(32, 32)).toImage();
}

// A scripted answer that picks a button by its position. In the overwrite question 0 takes the
// name and 1 aborts.
PromptAnswer button(int index)
{
    PromptAnswer a;
    a.button = index;
    return a;
}

} // namespace

// QtTest calls initTestCase() once and init() and cleanup() around each test, and around each data
// row of a test with a _data() function. Files one row creates are therefore gone when the next
// one starts.
class TstDateiDialog : public QObject
{
    Q_OBJECT
    QTemporaryDir *work = nullptr;
    // Created anew in init(), so texts() and requests() start empty and hold just the messages of
    // the running test. The dialogs are not handed this object; it only has to exist while they
    // run.
    ScriptedPrompter *prompter = nullptr;
    QString systemTemp;

    // The expected working folder, spelled out independently of getKunstradDir(). The trailing
    // slash matters, because the tests append file names directly to it.
    QString kunstrad() const { return work->filePath(QStringLiteral("home/Kunstrad/")); }

private slots:
    // Has to be read before the first init(), which redirects TMPDIR; QDir::tempPath() would then
    // return a folder inside the scratch tree.
    void initTestCase() { systemTemp = QDir::tempPath(); }
    // The three subfolders keep the places a name can be resolved against apart: a file found in
    // cwd cannot be mistaken for one found in the working folder under home.
    void init()
    {
        work = new QTemporaryDir(systemTemp + QStringLiteral("/tst-XXXXXX"));
        QVERIFY(work->isValid());
        QVERIFY(QDir(work->path()).mkpath(QStringLiteral("home")));
        QVERIFY(QDir(work->path()).mkpath(QStringLiteral("cwd")));
        QVERIFY(QDir(work->path()).mkpath(QStringLiteral("tmp")));
        qputenv("HOME", work->filePath(QStringLiteral("home")).toUtf8());
        qputenv("TMPDIR", work->filePath(QStringLiteral("tmp")).toUtf8());
        QVERIFY(QDir::setCurrent(work->filePath(QStringLiteral("cwd"))));
        prompter = new ScriptedPrompter;
    }
    // The current directory is moved out of the scratch tree before the tree is deleted, and
    // TMPDIR is set back so that it does not name a folder that no longer exists.
    void cleanup()
    {
        delete prompter;
        QDir::setCurrent(systemTemp);
        qputenv("TMPDIR", systemTemp.toUtf8());
        delete work;
    }

    // getKunstradDir() creates the folder on demand: init() makes only the home folder, so the
    // path is absent before the call and a directory after it.
    void workingFolder()
    {
        QVERIFY(!QFileInfo::exists(kunstrad()));
        QCOMPARE(getKunstradDir(), kunstrad());
        QVERIFY(QFileInfo(kunstrad()).isDir());
    }

    // A null format table selects the built-in formats, and the second constructor argument
    // decides between import and export. The fourth one is the type to preselect.
    void builtInFormats()
    {
        DateiDialog import(nullptr, true, nullptr, 1, nullptr);
        QCOMPARE(import.windowTitle(), QStringLiteral("Lumo2008-Qt Import Dialog"));
        QCOMPARE(import.selector->count(), 3);
        QCOMPARE(import.selector->item(0)->text(), QStringLiteral("Lumo  (XML,XQZ)"));
        // getType(false) reports the current selection, while getType(true) reports it only once
        // the dialog was accepted and gives 0 until then.
        QCOMPARE(int(import.getType(false)), 1);
        QCOMPARE(int(import.getType(true)), 0); // not accepted
        DateiDialog exportDialog(nullptr, false, nullptr, 77, nullptr);
        QCOMPARE(exportDialog.windowTitle(), QStringLiteral("Lumo2008-Qt Export Dialog"));
        QStringList names;
        for (int i = 0; i < exportDialog.selector->count(); ++i)
            names << exportDialog.selector->item(i)->text();
        QCOMPARE(names, QStringList({"Quon/Lumo (XML)", "Lumo compressed (XQZ)", "BDR/Kuras  (XML)", "PDF (PDF)"}));
        // Type 77 is in no entry, so the selection stays on the first one, whose type is 2.
        QCOMPARE(int(exportDialog.getType(false)), 2); // an unlisted default changes nothing
    }

    void exportNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");
        QTest::newRow("bare name") << "liste" << "liste.xml";
        QTest::newRow("suffix in capitals kept") << "liste.XML" << "liste.XML";
    }
    // A bare name gets the suffix of the selected format and the working folder in front, so
    // "liste" becomes "liste.xml" in that folder. The suffix check ignores case, so "liste.XML"
    // does not turn into "liste.XML.xml". No question appears, because the folder holds no file of
    // that name yet.
    void exportNames()
    {
        QFETCH(QString, typed);
        QFETCH(QString, result);
        DateiDialog dialog(nullptr, false, nullptr, 2, nullptr);
        dialog.fileEdit->setText(typed);
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.getFilename(), kunstrad() + result);
        QCOMPARE(int(dialog.getType(true)), 2);
        QVERIFY(prompter->texts().isEmpty());
    }

    // An import needs an existing file. The first dialog finds neither "meldung" nor
    // "meldung.xml", reports that and stays without a result; the second finds the file in the
    // working folder although only the bare name was typed.
    void importLooksInTheWorkingFolder()
    {
        DateiDialog missing(nullptr, true, nullptr, 1, nullptr);
        missing.fileEdit->setText(QStringLiteral("meldung"));
        missing.accept();
        QVERIFY(missing.result() != QDialog::Accepted);
        QCOMPARE(missing.getFilename(), QString());
        QCOMPARE(prompter->texts(), QStringList({"die angegebene Datei existiert nicht"}));

        // touch() makes no folders, so this relies on the first dialog having created the working
        // folder.
        QVERIFY(touch(kunstrad() + QStringLiteral("meldung.xml")));
        DateiDialog found(nullptr, true, nullptr, 1, nullptr);
        found.fileEdit->setText(QStringLiteral("meldung"));
        found.accept();
        QCOMPARE(found.getFilename(), kunstrad() + QStringLiteral("meldung.xml"));
    }

    // The file lies in the current directory and matches exactly as typed. It is then returned
    // unchanged: no suffix is added and no folder is put in front.
    void importOfAnExistingFileWithoutSuffix()
    {
        QVERIFY(touch(QStringLiteral("daten")));
        DateiDialog dialog(nullptr, true, nullptr, 1, nullptr);
        dialog.fileEdit->setText(QStringLiteral("daten"));
        dialog.accept();
        QCOMPARE(dialog.getFilename(), QStringLiteral("daten"));
    }

    // The rows use formats that list more than one suffix, including one typed in capitals.
    // Appending the format's first suffix regardless would look for a name like "lumo.xqz.xml" and
    // fail.
    void importNameWithAListedSuffix_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("workbook xlsx") << 10 << "meldung.xlsx";
        QTest::newRow("workbook XLS") << 10 << "meldung.XLS";
        QTest::newRow("suite xqz") << 4 << "lumo.xqz";
        QTest::newRow("suite xml") << 4 << "lumo.xml";
    }
    void importNameWithAListedSuffix()
    {
        // A name ending in any suffix its format lists is taken as written.
        QFETCH(int, type);
        QFETCH(QString, name);
        QVERIFY(touch(getKunstradDir() + name));
        DateiDialog dialog(nullptr, true, nullptr, type, nullptr);
        dialog.fileEdit->setText(name);
        dialog.accept();
        QCOMPARE(prompter->texts(), QStringList());
        QCOMPARE(dialog.getFilename(), kunstrad() + name);
    }

    void enterAcceptsTheTypedName_data()
    {
        QTest::addColumn<bool>("import");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("result");
        QTest::newRow("export") << false << 2 << "liste.xml";
        QTest::newRow("import") << true << 4 << "liste.xml";
    }
    void enterAcceptsTheTypedName()
    {
        // The name field has the keyboard when the dialog opens and Enter is
        // Ok, as the user sees it.
        QFETCH(bool, import);
        QFETCH(int, type);
        QFETCH(QString, result);
        // An import is accepted only for an existing file, whereas for the export row the same
        // file would raise the overwrite question.
        if (import)
            QVERIFY(touch(getKunstradDir() + result));
        DateiDialog dialog(nullptr, import, nullptr, type, nullptr);
        QPushButton *ok = nullptr;
        // The button is found by its caption, the text with number 73. If no caption matches, ok
        // stays null and the check below ends the test before it is dereferenced.
        for (QPushButton *button : dialog.findChildren<QPushButton *>()) {
            if (button->text() == baseText(73))
                ok = button;
        }
        QVERIFY(ok);
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        // Keyboard focus is only settled once the window is active, so the test waits up to 30
        // seconds for that before it looks at the focus widget.
        QVERIFY(QTest::qWaitForWindowActive(&dialog, 30000));
        QCOMPARE(QApplication::focusWidget(), dialog.fileEdit);
        QVERIFY(ok->isDefault());
        // The keys go to whichever widget has the focus and not to fileEdit directly, so the test
        // also fails if the dialog opens with the focus elsewhere.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("liste"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(prompter->texts(), QStringList());
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.getFilename(), kunstrad() + result);
    }

    // Opening a pipe for reading normally blocks until a writer appears. The name ends in .xml, so
    // looking inside to detect the format would be tempting; the icon provider and setFilename()
    // must notice first that it is no regular file.
    void namedPipeIsUnreadable()
    {
        // Browsing, choosing and accepting a pipe named like a registration
        // return at once; the pipe is no file to import.
        NamedPipe pipe(getKunstradDir() + QStringLiteral("pipe.xml"));
        QVERIFY(pipe.isMade());
        IconProvider provider;
        QFileIconProvider standard;
        // The provider falls back to the standard icon here, since it cannot judge the pipe by its
        // content.
        QCOMPARE(imageOf(provider.icon(QFileInfo(pipe.path()))),
                 imageOf(standard.icon(QFileInfo(pipe.path()))));
        DateiDialog dialog(nullptr, true, nullptr, 1, nullptr);
        dialog.setFilename(pipe.path());
        // The preselected type 1 is kept, as nothing could be detected.
        QCOMPARE(int(dialog.getType(false)), 1);
        dialog.accept();
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(prompter->texts(), QStringList({"die Datei ist nicht lesebar"}));
        QVERIFY(!pipe.readerWasBlocked());
    }

    // An empty name is refused with a message and leaves the dialog open. After reject() the file
    // name is empty too, so a caller can test getFilename() alone.
    void noName()
    {
        DateiDialog dialog(nullptr, false, nullptr, 2, nullptr);
        dialog.accept();
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(prompter->texts(), QStringList({"keine Datei ausgewählt"}));
        dialog.reject();
        QCOMPARE(dialog.getFilename(), QString());
    }

    void existingExportFile_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("yes takes the name") << 0 << true;
        QTest::newRow("abort keeps") << 1 << false;
    }
    // The question shows the completed path, not the typed "liste", and carries the dialog's own
    // title. Only the yes answer leads to acceptance; after an abort getFilename() is empty.
    void existingExportFile()
    {
        QFETCH(int, answer);
        QFETCH(bool, accepted);
        const QString file = getKunstradDir() + QStringLiteral("liste.xml");
        QVERIFY(touch(file));
        prompter->answer(button(answer));
        DateiDialog dialog(nullptr, false, nullptr, 2, nullptr);
        dialog.fileEdit->setText(QStringLiteral("liste"));
        dialog.accept();
        QCOMPARE(prompter->texts(), QStringList({baseText(85).arg(file)}));
        QCOMPARE(prompter->requests().first().title, dialog.windowTitle());
        QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
        // The older file stays until a whole new one replaces it.
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(dialog.getFilename(), accepted ? file : QString());
    }

    // An older file in a folder that cannot take a new one cannot be
    // replaced: the dialog says why before it asks, and stays open.
    void existingFileInWriteProtectedFolder()
    {
        SmallDisk disk(256 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        const QString file = disk.filePath(QStringLiteral("Sicherung.ldb"));
        // The file has to be written before the disk is made read-only, or there would be nothing
        // to overwrite.
        QVERIFY(touch(file, "database"));
        QVERIFY2(disk.setReadOnly(true), qPrintable(disk.error()));
        // The entry with the null name ends the table; the dialog gets no length.
        const DateiFormat formats[] = {{"Tavix-Qt Datenbank", Database}, {nullptr, Unknown}};
        DateiDialog dialog(nullptr, false, formats, 9, nullptr);
        dialog.fileEdit->setText(file);
        // A yes is queued although no question is expected. If the dialog did ask, its text would
        // show up in texts() and the comparison below would fail.
        prompter->answer(button(0));
        dialog.accept();
        // Write access comes back before the checks, because a failing QVERIFY or QCOMPARE leaves
        // the function at once.
        disk.setReadOnly(false);
        QVERIFY(dialog.result() != QDialog::Accepted);
        QCOMPARE(prompter->texts(),
                 QStringList({QStringLiteral("Die Datei <b>%1 kann nicht überschrieben werden</b>!<br><br>Das "
                                             "Verzeichnis <b>%2</b> ist schreibgeschützt.")
                                  .arg(file, disk.path())}));
    }

    // The folder is writable and the name is valid, so setProtectedFile() alone causes the
    // refusal. Exactly one message appears, which shows that no overwrite question precedes or
    // follows it.
    void protectedFileIsNeverDeleted()
    {
        const QString file = work->filePath(QStringLiteral("Obmann.ldb"));
        QVERIFY(touch(file, "database"));
        const DateiFormat formats[] = {{"Tavix-Qt Datenbank", Database}, {nullptr, Unknown}};
        DateiDialog own(nullptr, false, formats, 9, nullptr);
        own.setProtectedFile(file);
        own.fileEdit->setText(file);
        own.accept();
        QVERIFY(own.result() != QDialog::Accepted);
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(prompter->texts().size(), 1);
        QVERIFY(prompter->texts().first().contains(QStringLiteral("kann nicht überschrieben werden")));
    }

    // The last constructor argument points to the caller's flag. With a null pointer there is no
    // radio button at all; otherwise the button starts with the flag's value and setInteractive()
    // writes through the pointer at once, without waiting for accept().
    void interactiveOption()
    {
        DateiDialog none(nullptr, true, nullptr, 4, nullptr);
        QVERIFY(none.findChildren<QRadioButton *>().isEmpty());
        none.toggleInteractiv(true); // writes nothing, does not crash

        bool interactive = true;
        DateiDialog dialog(nullptr, true, nullptr, 4, &interactive);
        auto *option = dialog.findChild<QRadioButton *>();
        QVERIFY(option);
        QVERIFY(option->isChecked());
        dialog.setInteractive(false);
        QVERIFY(!interactive);
        dialog.setInteractive(true);
        QVERIFY(interactive);
    }

    // The format follows the content: the root element makes the selection move from type 4 to
    // type 1. A suffix that no entry lists leaves the selection where the previous call put it,
    // hence 1 and not 4.
    void pathAndDetectedFormat()
    {
        QVERIFY(touch(QStringLiteral("verband.xml"), "<Kunstradmeldung>"));
        DateiDialog dialog(nullptr, true, nullptr, 4, nullptr);
        dialog.setFilename(QStringLiteral("verband.xml"));
        QCOMPARE(int(dialog.getType(false)), 1);
        dialog.setFilename(QStringLiteral("tabelle.csv")); // not listed: no change
        QCOMPARE(int(dialog.getType(false)), 1);
    }

    void correctFileName_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("asked");
        // The leading "./" goes, the two blanks collapse into one underscore, the colon becomes
        // another, and nothing remains of the question mark before the suffix.
        QTest::newRow("dot slash and blanks") << "UTF-8" << "./a  b:c?.xml" << true << "a_b_c.xml" << true;
        // One character outside the codec changes the whole name: ü exists in Windows-1252 but
        // still becomes "ue", because Ł and ź do not exist there. Ł is dropped, while ó and ź lose
        // their accents. In "Größe" every letter fits, so that row keeps its umlauts.
        QTest::newRow("transliterated") << "Windows-1252" << QString::fromUtf8("Müller Łódź.xml") << false
                                        << "Mueller_odz.xml" << false;
        QTest::newRow("kept under UTF-8") << "UTF-8" << QString::fromUtf8("Müller Łódź.xml") << false
                                          << QString::fromUtf8("Müller_Łódź.xml") << false;
        QTest::newRow("umlauts that fit stay") << "Windows-1252" << QString::fromUtf8("Größe.xml") << false
                                               << QString::fromUtf8("Größe.xml") << false;
        QTest::newRow("backslash stays") << "UTF-8" << "a\\b.xml" << true << "a\\b.xml" << false;
        QTest::newRow("unchanged, no question") << "UTF-8" << "liste.xml" << true << "liste.xml" << false;
        // The characters * < > | \" and the apostrophe each become an underscore, while the
        // backtick and the tilde vanish, which gives "ghi" at the end.
        QTest::newRow("special characters") << "UTF-8" << "a*b<c>d|e\"f'g`h~i.pdf" << false << "a_b_c_d_e_f_ghi.pdf"
                                            << false;
    }
    void correctFileName()
    {
        QFETCH(QString, codec);
        QFETCH(QString, name);
        QFETCH(bool, ask);
        QFETCH(QString, result);
        QFETCH(bool, asked);
        // The locale codec is global to the process and decides which letters can stay. It is put
        // back before the comparisons, since a failing one would return early and leave it changed
        // for later tests.
        QTextCodec *before = QTextCodec::codecForLocale();
        QTextCodec::setCodecForLocale(QTextCodec::codecForName(codec.toLatin1()));
        const QString corrected = DateiDialog::correctFileName(name, ask);
        QTextCodec::setCodecForLocale(before);
        QCOMPARE(corrected, result);
        // A question needs both: the caller asks for it and the name really changed. No answer is
        // queued for the row that asks, and the corrected name is returned all the same.
        QCOMPARE(prompter->requests().size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(prompter->requests().first().title, QStringLiteral("Dateiname"));
            QCOMPARE(prompter->texts().first(),
                     QStringLiteral("Der Dateiname wurde korrigiert: <br>%1 --> <br><b>%2</b><br><br>Wollen Sie "
                                    "diesen Namen verwenden?")
                         .arg(name, result));
        }
    }

    // A picture of -1 stands for a type without an icon. Types 9 and 10 are left out because their
    // icons are checked by size in drawnTypeIcons().
    void typeIcons_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("picture");
        const QList<QPair<int, int>> table = {{1, 47}, {2, 90}, {3, 90}, {4, 90}, {6, 51}, {7, 87},
                                              {11, 82}, {12, 88}, {13, 91}, {14, 91}, {0, -1}, {5, -1}, {8, -1}};
        for (const auto &row : table)
            QTest::addRow("%d", row.first) << row.first << row.second;
    }
    void typeIcons()
    {
        QFETCH(int, type);
        QFETCH(int, picture);
        const QIcon icon = iconForType(type);
        if (picture < 0) {
            QVERIFY(icon.isNull());
            return;
        }
        QCOMPARE(imageOf(icon), imageOf(iconById(picture)));
    }

    // These two icons are compared with no numbered picture; it is enough that each offers exactly
    // one size, and type 10 is not square.
    void drawnTypeIcons()
    {
        QCOMPARE(iconForType(9).availableSizes(), QList<QSize>({QSize(32, 32)}));
        QCOMPARE(iconForType(10).availableSizes(), QList<QSize>({QSize(56, 70)}));
    }

    // Special folders are recognised by path and files by content; anything else must look just as
    // the standard provider shows it.
    void browserIcons()
    {
        IconProvider provider;
        QFileIconProvider standard;
        const QString home = work->filePath(QStringLiteral("home"));
        QVERIFY(QDir(home).mkpath(QStringLiteral("KUNSTRAD")));
        // This path ends in a slash, for which QFileInfo::fileName() is empty, yet the folder must
        // still be recognised. The next check shows that the spelling in capitals counts as well.
        QCOMPARE(imageOf(provider.icon(QFileInfo(getKunstradDir()))), imageOf(iconById(23)));
        QCOMPARE(imageOf(provider.icon(QFileInfo(home + QStringLiteral("/KUNSTRAD")))), imageOf(iconById(23)));
        QCOMPARE(imageOf(provider.icon(QFileInfo(QStringLiteral("/")))),
                 imageOf(standard.icon(QFileIconProvider::Computer)));
        const QString download = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
        // A fresh home need not contain a download folder, so it is made before its icon is asked
        // for.
        QVERIFY(QDir().mkpath(download));
        QCOMPARE(imageOf(provider.icon(QFileInfo(download))), imageOf(iconById(54)));
        // The name says nothing about the kind of file; the Wertungsblatt element inside leads to
        // picture 87, the one typeIcons() expects for type 7.
        QVERIFY(touch(QStringLiteral("judged.xml"), "<Meldung><Wertungsblatt/></Meldung>"));
        QCOMPARE(imageOf(provider.icon(QFileInfo(QStringLiteral("judged.xml")))), imageOf(iconById(87)));
        QVERIFY(touch(QStringLiteral("notes.txt")));
        QCOMPARE(imageOf(provider.icon(QFileInfo(QStringLiteral("notes.txt")))),
                 imageOf(standard.icon(QFileInfo(QStringLiteral("notes.txt")))));
    }

    // Turning down the corrected name yields an empty string and not the original name, so callers
    // have to treat empty as cancelled.
    void correctionRejected()
    {
        prompter->answer(button(1));
        QCOMPARE(DateiDialog::correctFileName(QStringLiteral("a b.xml"), true), QString());
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included here,
// after the class.
TAVIX_TEST_MAIN(TstDateiDialog)
#include "tst_dateidialog.moc"
