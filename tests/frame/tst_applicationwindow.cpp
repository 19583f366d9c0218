/*
 * Drives ApplicationWindow through real windows, real database files and scripted answers, and
 * checks menus, stored settings, closing, the rule book check and "save as". One temporary folder
 * serves as home, working folder and database store for the whole run. QuonProps holds the
 * program's settings in a database there, and a ScriptedPrompter answers and records the message
 * boxes. Qt Test runs the slots in the order they are declared, and settings such as the style
 * carry over from one to the next. Calls that open a modal dialog block, so a ModalDriver or a
 * queued answer is set up before each of them.
 */
#include "applicationwindow.h"
#include "basetext.h"
#include "frametestdb.h"
#include "helpviewer.h"
#include "languageregistry.h"
#include "modaldriver.h"
#include "quonaction.h"
#include "quondialog.h"
#include "quonprops.h"
#include "scriptedprompter.h"
#include "smalldisk.h"
#include "testenv.h"
#include "tooltipeater.h"
#include "urlrecorder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QHelpEvent>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QSettings>
#include <QStyle>
#include <QTextBrowser>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// Gives every test window the same name, version and help page; the expected "TavixTest - Qt",
// "4.3.5" and "TavixHelp.html" further down must change together with these.
class TestWindow : public ApplicationWindow
{
public:
    TestWindow() : ApplicationWindow(QStringLiteral("TavixTest"), QStringLiteral("4.3.5"), "TavixHelp.html", true) {}
};

// Editors that hold unsaved data or none.
class ChangedEditor : public QuonDialog
{
public:
    ChangedEditor() : QuonDialog(nullptr, nullptr, nullptr) {}
    // This answer alone makes the editor hold back a closing window; CleanEditor keeps the base
    // class's answer.
    bool isChanged() override { return true; }
};
class CleanEditor : public QuonDialog
{
public:
    CleanEditor() : QuonDialog(nullptr, nullptr, nullptr) {}
};

// Sits on the target widget, not on the application. Qt asks the application's filters before an
// object's own, so a count of 0 means that the tip was swallowed on its way here.
class ToolTipCounter : public QObject
{
public:
    int seen = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::ToolTip)
            ++seen;
        // False lets the event travel on; the counter only watches.
        return false;
    }
};

// Turns a menu into its entry numbers, in menu order. An entry without a number shows as -999,
// because an invalid QVariant would convert to 0, which is the number of the file menu.
QList<int> ids(const QList<QAction *> &entries)
{
    QList<int> list;
    for (QAction *a : entries)
        list << (a->data().isValid() ? a->data().toInt() : -999);
    return list;
}

// Reads a database through a process of its own, so the result shows what is committed on the disk
// and not what the program's connection holds. Columns come separated by '|'. If the tool cannot
// be started the result is empty, and the comparisons with expected rows fail.
QString sqliteShell(const QString &file, const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("sqlite3"), {file, sql});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// An unreadable file and an empty one both give an empty array, so a caller that compares before
// and after may first have to check that there was something to compare.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TstApplicationWindow : public QObject
{
    Q_OBJECT
    QTemporaryDir work;
    // Declared after work and so destroyed before it: the database object is gone before the
    // folder with its file is removed.
    FrameTestDB programDB;
    QString ruleBook;
    ScriptedPrompter *prompter = nullptr;
    // For tests that need just some window. Tests that count menu entries, close the window or
    // give it a database make their own.
    TestWindow *shared = nullptr;

    QStringList texts() const { return prompter->texts(); }

private slots:
    // The order matters: the folders and environment come first, then the rule book and the
    // settings database, then prompter and language, and the shared window last, since it is built
    // on all of them.
    void initTestCase()
    {
        QVERIFY(work.isValid());
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("home")));
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("tmp")));
        qputenv("HOME", work.filePath(QStringLiteral("home")).toUtf8());
        qputenv("TMPDIR", work.filePath(QStringLiteral("tmp")).toUtf8());
        QVERIFY(QDir(work.path()).mkpath(QStringLiteral("DE")));
        QVERIFY(QDir::setCurrent(work.path()));
        ruleBook = work.filePath(QStringLiteral("DE/Reglement.ldb"));
        // An edition dated in the current year raises no warning (see ruleBookEdition), so the
        // boxes recorded by other tests stay their own.
        QVERIFY(writeRuleBook(ruleBook, QStringLiteral("%1-01-01").arg(QDate::currentDate().year())));
        QVERIFY(programDB.open(work.filePath(QStringLiteral("program.ldb")), false));
        QuonProps::instance()->setDB(&programDB);
        prompter = new ScriptedPrompter;
        selectLanguage(QStringLiteral("DE"), QString());
        QCOMPARE(currentLanguage().code, QStringLiteral("DE"));
        shared = new TestWindow;
    }
    void cleanupTestCase()
    {
        delete shared;
        delete prompter;
        // The settings object is a singleton that outlives this test object; without this it would
        // keep a pointer to the destroyed programDB.
        QuonProps::instance()->setDB(nullptr);
    }
    // Qt Test calls this before each test and each data row, so texts() starts empty and the box
    // counts below can be exact.
    void init() { prompter->clear(); }

    // Runs first: every window adds its own tooltip filter to the application.
    void tooltipSwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("shown");
        QTest::newRow("on") << "1" << true;
        QTest::newRow("off") << "0" << false;
        // A null QString stands for a setting that was never stored; tooltips are then shown.
        QTest::newRow("missing") << QString() << true;
    }
    void tooltipSwitch()
    {
        QFETCH(QString, stored);
        QFETCH(bool, shown);
        // Null becomes a null pointer, which differs from an empty text. The temporary byte array
        // lives until the end of the full expression, so the pointer stays valid during the call.
        QuonProps::instance()->setValue(QStringLiteral("TOOLTIP"), stored.isNull() ? nullptr : stored.toLatin1().constData());
        shared->restoreSettings();
        QCOMPARE(shared->tooltipAction->isChecked(), shown);
        QWidget target;
        ToolTipCounter counter;
        target.installEventFilter(&counter);
        QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        // sendEvent delivers at once, so the counter can be read on the next line. With "0" stored
        // the action is unchecked and the count stays 0; with "1" it is 1.
        QCoreApplication::sendEvent(&target, &tip);
        QCOMPARE(counter.seen, shown ? 1 : 0);
    }

    // The tooltip filter belongs to its window and leaves with it.
    void tooltipFilterGoesWithWindow()
    {
        // A QPointer turns null when its object is destroyed, so it can still be asked after the
        // window has left the inner block.
        QPointer<TooltipEater> eater;
        {
            TestWindow w;
            eater = w.findChild<TooltipEater *>();
            QVERIFY(eater);
        }
        QVERIFY(eater.isNull());
    }

    void menuTexts_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("text");
        QTest::newRow("3") << 3 << baseText(60);
        QTest::newRow("302") << 302 << baseText(60);
        // A separator has a number for its place in the menu but no text of its own, and is
        // answered like a number outside the table.
        QTest::newRow("98 separator") << 98 << "unknown id";
        QTest::newRow("141") << 141 << "Vorname Nachname";
        QTest::newRow("142") << 142 << "Nachname, Vorname";
        QTest::newRow("156") << 156 << QString::fromUtf8("ÜbungsNr.");
        QTest::newRow("170") << 170 << "Wettbewerb...";
        QTest::newRow("12") << 12 << "Open...";
        QTest::newRow("2") << 2 << "Verein";
        QTest::newRow("110") << 110 << "Sprache...";
        QTest::newRow("901") << 901 << "Help";
        QTest::newRow("outside") << 5000 << "unknown id";
    }
    void menuTexts()
    {
        QFETCH(int, id);
        QFETCH(QString, text);
        QCOMPARE(ApplicationWindow::menuText(id), text);
    }

    // Uses a window that never saw languageChanged(), because that call takes empty menus out of
    // the bar and would change the first list.
    void baseMenusAndProgramEntries()
    {
        TestWindow w;
        QCOMPARE(ids(w.menuBar()->actions()), QList<int>({0, 100, 200, 300, 900}));
        QCOMPARE(ids(w.fileMenu->actions()), QList<int>({98, 99, 109}));
        QCOMPARE(ids(w.settingsMenu->actions()), QList<int>({101, 103, 110, 140, 145, 179}));
        QCOMPARE(ids(w.helpMenu->actions()), QList<int>({901, 912, 980, 990, 991}));
        QCOMPARE(ids(w.nameFormatGroup->actions()), QList<int>({141, 142}));
        QCOMPARE(ids(w.decimalGroup->actions()), QList<int>({146, 147}));
        QCOMPARE(w.objectName(), QStringLiteral("TavixTest - Qt"));
        QCOMPARE(w.helpFile, QStringLiteral("TavixHelp.html"));
        QCOMPARE(QCoreApplication::organizationName(), QStringLiteral("Lumo_Tavix"));
        // A QuonAction places itself by its number, not at the end: 50 goes before 98, and 105
        // between 99 and 109. The separators 98 and 109 therefore end up at positions 1 and 4.
        new QuonAction(QStringLiteral("fifty"), w.fileMenu, 50);
        new QuonAction(QStringLiteral("hundred five"), w.fileMenu, 105);
        QCOMPARE(ids(w.fileMenu->actions()), QList<int>({50, 98, 99, 105, 109}));
        QVERIFY(w.fileMenu->actions().at(1)->isSeparator());
        QVERIFY(w.fileMenu->actions().at(4)->isSeparator());
    }

    // languageChanged() removes menus that are empty at that moment, here 200 and 300, and a
    // removed menu does not come back when it is filled later. Entries must therefore be added
    // before the first call.
    void emptyMenusLeaveForGood()
    {
        TestWindow w;
        w.languageChanged();
        QVERIFY(!w.menuBar()->actions().contains(w.toolsMenu->menuAction()));
        QVERIFY(!w.menuBar()->actions().contains(w.applicationMenu->menuAction()));
        QVERIFY(w.toolsMenu->title().isEmpty());
        // Too late for this window: the bar keeps 0, 100 and 900 even after the second
        // languageChanged().
        new QuonAction(ApplicationWindow::menuText(201), w.toolsMenu, 201);
        new QuonAction(ApplicationWindow::menuText(301), w.applicationMenu, 301);
        w.languageChanged();
        QCOMPARE(ids(w.menuBar()->actions()), QList<int>({0, 100, 900}));

        TestWindow filled;
        // In time here: the tools menu has an entry at the first call and stays, while the empty
        // application menu goes.
        new QuonAction(ApplicationWindow::menuText(201), filled.toolsMenu, 201);
        filled.languageChanged();
        QCOMPARE(ids(filled.menuBar()->actions()), QList<int>({0, 100, 200, 900}));
    }

    // An entry's number decides its text on a language change; entries without one, such as the
    // program's own or the style names, keep theirs.
    void languageChangeRetextsNumberedEntries()
    {
        TestWindow w;
        // The text is deliberately not the one belonging to number 1, so "New" and later "Neu" can
        // only come from the number.
        new QuonAction(QStringLiteral("irgendwas"), w.fileMenu, 1);
        QAction *own = w.fileMenu->addAction(QStringLiteral("Eigener Eintrag"));
        // Position 1 of the settings menu is entry 103, whose submenu lists the styles. value(0)
        // gives null for an empty list, which the next line reports, where at(0) would abort.
        QAction *style = w.settingsMenu->actions().at(1)->menu()->actions().value(0);
        QVERIFY(style);
        const QString styleName = style->text();
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(FIXTURE_DIR "/appwindow_gb.qm")));
        QCoreApplication::installTranslator(&translator);
        // Qt posts the language change to the windows, so the first check has to wait for the
        // event loop. The texts change in one pass, and the following checks can compare directly.
        QTRY_COMPARE(w.fileMenu->title(), QStringLiteral("File"));
        QCOMPARE(w.menuBar()->actions().first()->text(), QStringLiteral("File"));
        QCOMPARE(w.fileMenu->actions().first()->text(), QStringLiteral("New"));
        // The file menu now holds 1, 98 and 99, so position 2 is entry 99.
        QCOMPARE(w.fileMenu->actions().at(2)->text(), QStringLiteral("Exit"));
        QCOMPARE(w.settingsMenu->actions().first()->text(), QStringLiteral("Font"));
        QCOMPARE(w.tooltipAction->text(), QStringLiteral("Tooltips"));
        QCOMPARE(own->text(), QStringLiteral("Eigener Eintrag"));
        QCOMPARE(style->text(), styleName);
        QCoreApplication::removeTranslator(&translator);
        QTRY_COMPARE(w.fileMenu->title(), QStringLiteral("Datei"));
        QCOMPARE(w.fileMenu->actions().first()->text(), QStringLiteral("Neu"));
    }

    void styleChoice()
    {
        QStyle *before = QApplication::style();
        QAction unknown(QStringLiteral("NoSuchStyle"), nullptr);
        // An unknown name must change neither the style nor the settings; comparing the pointer
        // shows that no new style object was set.
        shared->styleSelected(&unknown);
        QCOMPARE(QApplication::style(), before);
        // Starts as true so that the check below passes only if get() itself reports the value as
        // missing.
        bool found = true;
        QuonProps::instance()->get(QStringLiteral("STYLE"), "", &found);
        QVERIFY(!found);

        QAction fusion(QStringLiteral("Fusion"), nullptr);
        shared->styleSelected(&fusion);
        QCOMPARE(QuonProps::instance()->get(QStringLiteral("STYLE")), QStringLiteral("Fusion"));
        QCOMPARE(QApplication::style()->objectName().toLower(), QStringLiteral("fusion"));

        QStyle *fusionStyle = QApplication::style();
        // An unknown name that is already stored is ignored when settings are restored, and it is
        // not overwritten either.
        QuonProps::instance()->setString(QStringLiteral("STYLE"), QStringLiteral("NoSuchStyle"));
        shared->restoreSettings();
        QCOMPARE(QApplication::style(), fusionStyle);
        QCOMPARE(QuonProps::instance()->get(QStringLiteral("STYLE")), QStringLiteral("NoSuchStyle"));
    }

    void storedFontBecomesApplicationFont()
    {
        const QFont before = QApplication::font();
        QFont stored = before;
        // Any size other than the present one would do; it only has to show that the stored font
        // was taken.
        stored.setPointSize(before.pointSize() + 7);
        QSettings().setValue(QStringLiteral("GlobalFont"), stored);
        shared->restoreSettings();
        QCOMPARE(QApplication::font().pointSize(), stored.pointSize());
        QSettings().remove(QStringLiteral("GlobalFont"));
        QApplication::setFont(before);
    }

    // Checks both directions. Stored values select the entries: name format 1 gives 142, and '.'
    // gives 147. Triggering the first entry of each group, 141 and 146, then writes name format 0
    // and ',' back.
    void nameFormatAndDecimalSettings()
    {
        QuonProps::setNameFormat(1);
        QuonProps::setDecimalSeparator('.');
        shared->restoreSettings();
        QCOMPARE(shared->nameFormatGroup->checkedAction()->data().toInt(), 142);
        QCOMPARE(shared->decimalGroup->checkedAction()->data().toInt(), 147);
        shared->nameFormatGroup->actions().first()->trigger();
        shared->decimalGroup->actions().first()->trigger();
        QVERIFY(!QuonProps::getNameFormat());
        QCOMPARE(QuonProps::getDecimalSeparator(), ',');
    }

    // A refused close works in steps: close() returns false at once, the editors without changes
    // are deleted from the event loop, and one warning for the remaining editor follows after
    // that.
    void closeRefusedWhileAnEditorHoldsChanges()
    {
        TestWindow w;
        w.show();
        auto *changed = new ChangedEditor;
        auto *clean = new CleanEditor;
        // Guards are needed because the window deletes the clean editor itself; the plain pointer
        // would dangle afterwards.
        QPointer<QuonDialog> changedGuard(changed), cleanGuard(clean);
        changed->show();
        clean->show();
        QVERIFY(!w.close());
        QVERIFY(w.isVisible());
        QVERIFY(texts().isEmpty()); // the warning follows later
        QTRY_VERIFY(cleanGuard.isNull());
        QVERIFY(!changedGuard.isNull());
        QVERIFY(changed->isVisible());
        QTRY_COMPARE(texts().size(), 1);
        QCOMPARE(texts().first(), QStringLiteral("<b>Bitte schliessen Sie die Fenster</b> mit bearbeiteten Daten."));
        QCOMPARE(prompter->requests().first().title, QStringLiteral("Lumo-Qt"));
        QVERIFY(w.isVisible());
        // The refused close left this editor alive, and it has no parent. Left behind, it would
        // hold back the close in the next test as well.
        delete changed;
    }

    void closeWithoutEditorsClosesEveryWindowAfterwards()
    {
        TestWindow w;
        QWidget other;
        w.show();
        other.show();
        QVERIFY(w.close());
        // The close is accepted first and the other windows follow from the event loop, so this
        // one is still visible right after the call.
        QVERIFY(other.isVisible());
        QTRY_VERIFY(!other.isVisible());
        QVERIFY(texts().isEmpty());
    }

    void ruleBookEdition_data()
    {
        // Years are counted from today so that the rows stay true every year. An edition is
        // accepted for its own year and the year before it: with 2031 as the current year, 2030 is
        // out of date, 2031 and 2032 pass, and 2033 is too far ahead.
        QTest::addColumn<int>("yearOffset");
        QTest::addColumn<QString>("warning");
        const QString outdated = QStringLiteral("nicht mehr gültig");
        const QString ahead = QStringLiteral("wirklich der");
        QTest::newRow("last year: out of date") << -1 << outdated;
        QTest::newRow("this year") << 0 << QString();
        QTest::newRow("next year") << 1 << QString();
        QTest::newRow("two years ahead") << 2 << ahead;
    }
    void ruleBookEdition()
    {
        QFETCH(int, yearOffset);
        QFETCH(QString, warning);
        const int year = QDate::currentDate().year() + yearOffset;
        // These editions stay valid longer, so the row for last year would expect a warning that
        // does not come.
        if (year == 2017 || year == 2020 || year == 2022)
            QSKIP("edition years with a longer validity");
        QVERIFY(writeRuleBook(ruleBook, QStringLiteral("%1-03-01").arg(year)));
        // Changing the language opens the rule book again and checks the date just written.
        shared->languageChanged();
        QVERIFY(shared->reglement.isOpen());
        if (warning.isEmpty()) {
            QVERIFY2(texts().isEmpty(), qPrintable(texts().join('|')));
        } else {
            QCOMPARE(texts().size(), 1);
            QVERIFY2(texts().first().contains(warning), qPrintable(texts().first()));
            QCOMPARE(prompter->requests().first().icon, int(PromptRequest::Critical));
        }
        // Closed so that the next row can write the file anew, and so that missingRuleBook() finds
        // no book still open.
        shared->reglement.close();
    }

    void missingRuleBook()
    {
        QVERIFY(QFile::remove(ruleBook));
        shared->languageChanged();
        QVERIFY(!shared->reglement.isOpen());
        QVERIFY(texts().last().startsWith(QStringLiteral("<b>Das Reglement kann nicht geöffnet werden!</b>")));
        // Put back for the tests that follow, which count their boxes and must not find one about
        // a missing rule book.
        QVERIFY(writeRuleBook(ruleBook, QStringLiteral("%1-01-01").arg(QDate::currentDate().year())));
    }

    // In write-ahead mode a committed row may still be only in the log, and copying the main file
    // alone would lose it. Reading 42 from the target with another process shows that the backup
    // is complete by itself.
    void saveAsCopiesCommittedRows()
    {
        FrameTestDB db;
        const QString file = work.filePath(QStringLiteral("wal.ldb"));
        QVERIFY(db.open(file, false));
        QVERIFY(db.exec("CREATE TABLE Wertung (id INTEGER);"));
        QVERIFY(db.exec("INSERT INTO Wertung VALUES (42);"));
        // The condition for this test: with another journal mode a plain file copy would pass too.
        QCOMPARE(sqliteShell(file, QStringLiteral("PRAGMA journal_mode;")), QStringLiteral("wal"));
        TestWindow w;
        w.databasePath = file;
        // The window only borrows the database. It is declared after db and so destroyed before
        // it.
        w.database = &db;
        const QString target = work.filePath(QStringLiteral("backup.ldb"));
        ModalDriver driver;
        // Planned in advance because saveAs() does not return while its dialog is open: the driver
        // fills the field named fileEdit and presses the button with this text.
        driver.fillAndPress({{QStringLiteral("fileEdit"), target}}, baseText(73));
        QVERIFY(w.saveAs());
        QVERIFY(texts().isEmpty());
        QCOMPARE(sqliteShell(target, QStringLiteral("SELECT id FROM Wertung;")), QStringLiteral("42"));
        db.close();
    }

    void saveAsFailuresLeaveTheDatabase()
    {
        FrameTestDB db;
        const QString file = work.filePath(QStringLiteral("own.ldb"));
        QVERIFY(db.open(file, false));
        QVERIFY(db.exec("CREATE TABLE Wertung (id INTEGER);"));
        QVERIFY(db.exec("INSERT INTO Wertung VALUES (7);"));
        // Moves the log into the main file, so that the bytes read next contain the row and can be
        // compared after each failed attempt.
        QVERIFY(db.checkpoint());
        const QByteArray before = contents(file);
        TestWindow w;
        w.databasePath = file;
        w.database = &db;

        // A target the copy cannot write.
        {
            ModalDriver driver;
            driver.fillAndPress({{QStringLiteral("fileEdit"), work.filePath(QStringLiteral("no/such/folder/x.ldb"))}},
                                baseText(73));
            QVERIFY(!w.saveAs());
        }
        QCOMPARE(texts().size(), 1);
        const QString head = QStringLiteral("Die Sicherung ist fehlgeschlagen!<br><br><b>");
        QVERIFY(texts().first().startsWith(head));
        // Something must follow the fixed opening: the reason for the failure.
        QVERIFY(texts().first().size() > head.size());
        QCOMPARE(contents(file), before);

        // The program's own file: refused, the dialog stays open, then cancelled.
        prompter->clear();
        ModalDriver again;
        again.fillAndPress({{QStringLiteral("fileEdit"), file}}, baseText(73));
        // The second step of the same dialog: the refusal leaves it open, and only this button
        // ends it.
        again.press(baseText(68));
        // Cancelling counts as success. False is returned for a failed copy or a missing database,
        // so true does not prove that a backup was written.
        QVERIFY(w.saveAs()); // cancelled
        QCOMPARE(texts().size(), 1);
        QVERIFY(texts().first().contains(QStringLiteral("kann nicht überschrieben werden")));
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(contents(file), before);
        QCOMPARE(sqliteShell(file, QStringLiteral("SELECT id FROM Wertung;")), QStringLiteral("7"));
        db.close();
    }

    // Save as onto an older backup on a nearly full stick: the copy fails for
    // lack of room, the reason is named, and the older backup stays whole.
    void saveAsWithoutRoomKeepsTheOlderBackup()
    {
        SmallDisk disk(1024 * 1024);
        TAVIX_REQUIRE_SMALL_DISK(disk);
        const QString backup = disk.filePath(QStringLiteral("backup.ldb"));
        {
            // The block closes the old database before its bytes are read for the later
            // comparison.
            FrameTestDB old;
            QVERIFY(old.open(backup, false));
            QVERIFY(old.exec("CREATE TABLE Wertung (id INTEGER);"));
            QVERIFY(old.exec("INSERT INTO Wertung VALUES (1);"));
        }
        const QByteArray before = contents(backup);
        // An unreadable backup would also give an empty array, and the comparison after the
        // failure would then prove nothing.
        QVERIFY(!before.isEmpty());

        FrameTestDB db;
        const QString file = work.filePath(QStringLiteral("grown.ldb"));
        QVERIFY(db.open(file, false));
        QVERIFY(db.exec("CREATE TABLE Wertung (id INTEGER, data BLOB);"));
        // The blob alone needs 400000 bytes, while fillLeaving() leaves 131072 free, so the copy
        // must run out of room. The whole disk of 1048576 bytes has space for it once the filler
        // is gone.
        QVERIFY(db.exec("INSERT INTO Wertung VALUES (2, zeroblob(400000));"));
        QVERIFY(disk.fillLeaving(128 * 1024));
        TestWindow w;
        w.databasePath = file;
        w.database = &db;
        prompter->answerButton(0); // "Ja": replace the older backup
        {
            ModalDriver driver;
            driver.fillAndPress({{QStringLiteral("fileEdit"), backup}}, baseText(73));
            QVERIFY(!w.saveAs());
        }
        // Two boxes in this order: the question about replacing the backup, then the failure with
        // the system's own text for a full disk.
        QCOMPARE(texts().size(), 2);
        QCOMPARE(texts().first(), baseText(85).arg(backup));
        QCOMPARE(texts().last(), QStringLiteral("Die Sicherung ist fehlgeschlagen!<br><br><b>")
                                     + QString::fromLocal8Bit(strerror(ENOSPC)));
        QCOMPARE(contents(backup), before);
        QCOMPARE(sqliteShell(backup, QStringLiteral("SELECT id FROM Wertung;")), QStringLiteral("1"));
        // Nothing of the failed copy is left beside it (the disk's own
        // filler aside), hidden or not.
        QStringList left = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        left.removeAll(QStringLiteral(".filler"));
        QCOMPARE(left, QStringList({"backup.ldb"}));

        // With room again the backup is replaced by the whole copy.
        disk.makeRoom();
        // Forgets the two boxes of the failed attempt, so that the list below can hold just the
        // new question.
        prompter->clear();
        prompter->answerButton(0);
        {
            ModalDriver driver;
            driver.fillAndPress({{QStringLiteral("fileEdit"), backup}}, baseText(73));
            QVERIFY(w.saveAs());
        }
        QCOMPARE(texts(), QStringList({baseText(85).arg(backup)}));
        // The length shows that the blob arrived whole, not merely that the row exists.
        QCOMPARE(sqliteShell(backup, QStringLiteral("SELECT id, length(data) FROM Wertung;")),
                 QStringLiteral("2|400000"));
        db.close();
    }

    void saveAsOntoSymbolicLink_data()
    {
        QTest::addColumn<bool>("relative");
        QTest::newRow("absolute link") << false;
        QTest::newRow("relative link") << true;
    }

    // "Sichern" onto a backup name that is a symbolic link into another
    // folder: the link stays, and the file it leads to holds the new backup.
    void saveAsOntoSymbolicLink()
    {
        QFETCH(bool, relative);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("stick")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("links")));
        const QString real = dir.filePath(QStringLiteral("stick/Sicherung.ldb"));
        {
            FrameTestDB old;
            QVERIFY(old.open(real, false));
            QVERIFY(old.exec("CREATE TABLE Wertung (id INTEGER);"));
            QVERIFY(old.exec("INSERT INTO Wertung VALUES (1);"));
        }
        const QString link = dir.filePath(QStringLiteral("links/Sicherung.ldb"));
        // A relative link is resolved from the folder it lies in, so "../stick/Sicherung.ldb"
        // leads from links to the same file as the absolute one.
        QVERIFY(QFile::link(relative ? QStringLiteral("../stick/Sicherung.ldb") : real, link));

        FrameTestDB db;
        const QString file = dir.filePath(QStringLiteral("own.ldb"));
        QVERIFY(db.open(file, false));
        QVERIFY(db.exec("CREATE TABLE Wertung (id INTEGER);"));
        QVERIFY(db.exec("INSERT INTO Wertung VALUES (2);"));
        TestWindow w;
        w.databasePath = file;
        w.database = &db;
        prompter->answerButton(0); // "Ja": replace the older backup
        {
            ModalDriver driver;
            driver.fillAndPress({{QStringLiteral("fileEdit"), link}}, baseText(73));
            QVERIFY(w.saveAs());
        }
        // The question names the path the user typed, not the file the link leads to.
        QCOMPARE(texts(), QStringList({baseText(85).arg(link)}));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(QFileInfo(link).symLinkTarget(), real);
        QCOMPARE(sqliteShell(real, QStringLiteral("SELECT id FROM Wertung;")), QStringLiteral("2"));
        // One name in each folder: the copy leaves no temporary file beside the link or beside its
        // target.
        QCOMPARE(QDir(dir.filePath(QStringLiteral("links"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"Sicherung.ldb"}));
        QCOMPARE(QDir(dir.filePath(QStringLiteral("stick"))).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 QStringList({"Sicherung.ldb"}));
        db.close();
    }

    void aboutTextInOrder()
    {
        ModalDriver driver;
        shared->showAbout(QStringLiteral("<i>extra</i>"));
        QCOMPARE(driver.seen().size(), 1);
        const ModalDriver::Seen seen = driver.seen().first();
        QCOMPARE(seen.title, shared->objectName());
        const QStringList parts = {QStringLiteral("<b>TavixTest</b><br><br>"), QStringLiteral("Programm Version"),
                                   QStringLiteral(": <b>4.3.5</b> &nbsp;&nbsp;(") + QSysInfo::kernelType(),
                                   QStringLiteral(")<br><i>extra</i><br><br>"), QStringLiteral("Bug-Reports bitte an"),
                                   QStringLiteral("mailto:") + ApplicationWindow::bugReportAddress(),
                                   QStringLiteral("Homepage"), ApplicationWindow::homepage()};
        // Each search starts where the last match ended, which proves the order as well as the
        // presence. If the first part, 24 characters long, is found at 0, the second is looked for
        // from 24 on.
        int at = 0;
        for (const QString &part : parts) {
            const int found = seen.text.indexOf(part, at);
            QVERIFY2(found >= 0, qPrintable(part + QStringLiteral(" in ") + seen.text));
            at = found + part.size();
        }
    }

    void chosenFontStoredOnYes_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void chosenFontStoredOnYes()
    {
        QFETCH(bool, keep);
        QSettings().remove(QStringLiteral("GlobalFont"));
        const QFont before = QApplication::font();
        // Queued before the call because the question is asked while chooseFont() runs. Either
        // answer leads to the same single question; only yes may store the font.
        keep ? prompter->answerYes() : prompter->answerNo();
        ModalDriver driver;
        driver.press(QStringLiteral("accept"));
        shared->chooseFont();
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(texts(), QStringList({"Möchten Sie diese Einstellung in Zukunft immer verwenden?"}));
        QCOMPARE(QSettings().contains(QStringLiteral("GlobalFont")), keep);
        QSettings().remove(QStringLiteral("GlobalFont"));
        QApplication::setFont(before);
    }

    void helpViewerFollowsTheWindow()
    {
        TestWindow w;
        // The window needs a real icon: two empty icons both have the key 0 and would compare as
        // equal.
        w.setWindowIcon(QIcon(QPixmap(16, 16)));
        w.setLanguage();
        QCOMPARE(HelpViewer::instance()->browser()->source().fileName(), QStringLiteral("TavixHelp.html"));
        w.help();
        QVERIFY(HelpViewer::instance()->isVisible());
        QCOMPARE(HelpViewer::instance()->windowIcon().cacheKey(), w.windowIcon().cacheKey());
        // The viewer is one instance shared by the whole program and does not close with this
        // window.
        HelpViewer::instance()->close();
    }

    void saveAsWithoutDatabase()
    {
        TestWindow w;
        // Without a database there is nothing to copy: the result is false, and no box or dialog
        // appears.
        QVERIFY(!w.saveAs());
        QVERIFY(texts().isEmpty());
    }

    void tutorialsAndAddressesAreSettings()
    {
        UrlRecorder recorder;
        const QList<QUrl> &opened = recorder.urls;
        // Sends https addresses to the recorder, so no browser is started and both calls can be
        // checked.
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
        shared->tutorials();
        QSettings().setValue(QStringLiteral("TUTORIALS_ADDRESS"), QStringLiteral("https://club.example.net/kurse"));
        shared->tutorials();
        // Handler and setting are removed before the comparisons, because a failing QCOMPARE
        // leaves the function at once and would skip anything after it.
        QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
        QSettings().remove(QStringLiteral("TUTORIALS_ADDRESS"));
        QCOMPARE(opened.size(), 2);
        // The first call ran without a stored address and shows the built-in one; the second shows
        // that the setting replaces it as a whole.
        QCOMPARE(opened.at(0).path(), QStringLiteral("/tutorials"));
        QCOMPARE(opened.at(1), QUrl(QStringLiteral("https://club.example.net/kurse")));
    }
};

// The moc file included below is needed because a class with Q_OBJECT is defined in this source
// file and not in a header.
TAVIX_TEST_MAIN(TstApplicationWindow)
#include "tst_applicationwindow.moc"
