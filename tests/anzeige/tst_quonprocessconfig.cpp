/*
 * Tests the dialog that sets up the pause program: suggesting parameters, splitting them into
 * arguments, trying the program out and asking before an untested one is used. A numeric test
 * state links these steps: 0 is untested, 1 failed, 2 accepted and 3 changed since then. The trial
 * run and ok() move it, and later edits take it from 2 to 3. Message boxes are answered by a
 * scripted prompter, whose answers must be queued before the call that asks. Texts and titles are
 * compared literally, so rewording the dialog means changing them here too.
 */
#include "devicetestutil.h"
#include "memoryassocbackend.h"
#include "quonprocess.h"
#include "quonprocessconfig.h"

#include "helpviewer.h"
#include "logcapture.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextDocument>

namespace {


// Shared by the window and its message boxes, and compared letter by letter.
const QString title = "Tavix Qt - PocessSetup";

} // namespace

class TestQuonProcessConfig : public QObject
{
    Q_OBJECT

private slots:
    void knownProgramParameters_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("parameters");
        QTest::newRow("vlc") << "/opt/VideoLAN/VLC/vlc"
                             << "--fullscreen --no-audio --loop %DATEN%";
        // Upper and lower case make no difference when a known program is recognised.
        QTest::newRow("case ignored") << "/usr/bin/WMPlayer"
                                      << "/fullscreen /play /close %DATEN%";
        QTest::newRow("xnview") << "/opt/XnView/xnview"
                                << "-full -slide %DATEN%";
        // This path contains both "Office" and "POWERPNT". The more specific name has to be tried
        // first, or the office parameters would be chosen.
        QTest::newRow("powerpnt before office") << "/opt/Microsoft Office/POWERPNT"
                                                << "/S %DATEN%";
        QTest::newRow("office") << "/opt/libreoffice/program/soffice"
                                << "/impress /show %DATEN%";
        // The whole path is searched, so a folder called vlc-tools is enough even though the
        // program is called player.
        QTest::newRow("folder counts") << "/opt/vlc-tools/player"
                                       << "--fullscreen --no-audio --loop %DATEN%";
        // An unknown program gets just the placeholder, so it still receives the data file.
        QTest::newRow("unknown") << "/usr/bin/mpv"
                                 << "%DATEN%";
    }
    void knownProgramParameters()
    {
        QFETCH(QString, program);
        QFETCH(QString, parameters);
        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        QCOMPARE(config.windowTitle(), title);
        // The first item added to an empty combo box becomes the current one, and that change
        // fills in the parameters.
        config.programBox()->addItem("x", program);
        QCOMPARE(config.paramEdit()->text(), parameters);
        // Parameters filled in by the dialog don't count as a change, so the state stays at
        // untested.
        QCOMPARE(config.testState(), 0);
        // With no program selected the suggestion is removed as well.
        config.programBox()->clear();
        QCOMPARE(config.paramEdit()->text(), QString());
    }

    void argumentsFromParameters_data()
    {
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected"); // "@" stands for the absolute data path
        QTest::newRow("placeholder") << "--loop %DATEN%"
                                     << "clip.mp4" << QStringList({"--loop", "@"});
        QTest::newRow("blanks collapse") << "  -a   %DATEN%  -b "
                                         << "clip.mp4" << QStringList({"-a", "@", "-b"});
        // With no placeholder standing alone, "x%DATEN%" stays as it is and the file is appended
        // as an extra argument.
        QTest::newRow("inside a word") << "x%DATEN%"
                                       << "clip.mp4" << QStringList({"x%DATEN%", "@"});
        // Here one placeholder stands alone, and the one inside "-o=%DATEN%" is replaced too, so
        // nothing is appended.
        QTest::newRow("placeholder everywhere") << "%DATEN% -o=%DATEN%"
                                                << "clip.mp4" << QStringList({"@", "-o=@"});
        // An empty file name still takes up an argument, whether it is appended or put in place of
        // the placeholder.
        QTest::newRow("empty file appended") << "-a"
                                             << "" << QStringList({"-a", ""});
        QTest::newRow("empty file replaced") << "%DATEN%"
                                             << "" << QStringList({""});
    }
    void argumentsFromParameters()
    {
        QFETCH(QString, parameters);
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        config.programBox()->addItem("p", "player");
        config.paramEdit()->setText(parameters);
        config.fileEdit()->setText(file);
        config.setup();
        // The dialog gets the bare name clip.mp4 and must resolve it against the current folder,
        // since the program may be started in another one.
        const QString data = QDir::current().absoluteFilePath("clip.mp4");
        for (QString &e : expected)
            e.replace("@", data);
        QCOMPARE(process.arguments(), expected);
        QCOMPARE(process.program(), QString("player"));
        // A program without a folder: the current folder and the environment as they are.
        QCOMPARE(process.process().workingDirectory(), QString());
        QCOMPARE(process.process().processEnvironment().value("PATH"), qEnvironmentVariable("PATH"));
    }

    // Follows program folder, PATH and data path into a real child process, which prints what it
    // received.
    void programFolderAndDataPathReachTheProgram()
    {
        QTemporaryDir dir;
        const QString bin = dir.filePath("bin");
        QVERIFY(QDir().mkpath(bin));
        const QString program = bin + "/show";
        {
            // The file is closed before the start, because Linux refuses to run a file that is
            // still open for writing.
            QFile f(program);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Prints the argument count, the first argument, PATH and the working folder,
            // separated by bars.
            f.write("#!/bin/sh\necho \"$#|$1|$PATH|$(pwd)\"\n");
            f.close();
            f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        }
        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        config.programBox()->addItem("show", program);
        // The name holds a blank and a semicolon. It must arrive as one argument (count 1),
        // whereas a shell would split it and run "touch m".
        config.fileEdit()->setText(dir.filePath("a;touch m"));
        LogCapture log;
        config.setup();
        // The folder keeps its trailing slash both as working directory and in PATH, while pwd
        // prints it without one. That is why the expected output ends with bin and not with
        // folder.
        const QString folder = bin + "/";
        const QString path = qEnvironmentVariable("PATH") + ":" + folder;
        QCOMPARE(process.process().workingDirectory(), folder);
        QVERIFY(log.contains(QString("setting PATH to: '%1'").arg(path)));
        QSignalSpy finished(&process, &QuonProcess::finished);
        QVERIFY(process.start());
        QTRY_COMPARE(finished.count(), 1);
        QCOMPARE(process.stdoutPieces().join(""),
                 QString("1|%1|%2|%3\n").arg(dir.filePath("a;touch m"), path, bin));
        // Looks in both folders where a stray "touch m" could have left its file.
        QVERIFY(!QFile::exists(bin + "/m"));
        QVERIFY(!QFile::exists(dir.filePath("m")));
    }

    void countdownThenQuestion_data()
    {
        QTest::addColumn<bool>("endedWell");
        QTest::addColumn<int>("state");
        // The answer to the question decides the state: yes gives 2, no gives 1.
        QTest::newRow("yes") << true << 2;
        QTest::newRow("no") << false << 1;
    }
    void countdownThenQuestion()
    {
        QFETCH(bool, endedWell);
        QFETCH(int, state);
        QTemporaryDir dir;
        const QString sleeper = writeScript(dir, "sleeper", "exec sleep 30");
        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        // One hour keeps the timer from firing, so the calls to poll() alone drive the countdown
        // and the test needs no real waiting.
        config.setPollInterval(3600 * 1000); // the test below beats the countdown itself
        config.programBox()->addItem("sleeper", sleeper);
        ScriptedPrompter prompts;
        if (endedWell)
            prompts.answerYes();
        else
            prompts.answerNo();
        config.test();
        QVERIFY(config.testRunning());
        QVERIFY(!config.testButton()->isEnabled());
        QCOMPARE(config.secondsLeft(), 20);
        // Twenty calls take the counter from 20 to 0. The first nineteen show "19 sec" down to "1
        // sec"; the last one ends the test and asks the question, so the button reads "Test"
        // again.
        for (int left = 19; left >= 0; --left) {
            config.poll();
            if (left > 0)
                QCOMPARE(config.testButton()->text(), QString("%1 sec").arg(left));
        }
        QVERIFY(!config.testRunning());
        QVERIFY(config.testButton()->isEnabled());
        QCOMPARE(config.testButton()->text(), QString("Test"));
        QVERIFY(prompts.requests().size() >= 1);
        const PromptRequest question = prompts.requests().first();
        QCOMPARE(question.kind, PromptRequest::YesNo);
        QCOMPARE(question.text, QString("Wurde das Program jetzt erfolgreich beendet?"));
        QCOMPARE(question.title, title);
        QCOMPARE(question.defaultButton, 1);
        QCOMPARE(config.testState(), state);
        // A no adds a second message that tells the user to end the program by hand.
        if (!endedWell) {
            QCOMPARE(prompts.texts().last(), QString("<b>Beenden Sie das Program bitte manuell!</b>"));
            QCOMPARE(prompts.requests().last().icon, int(PromptRequest::Critical));
        }
        // The close request ends it; the dialog no longer listens.
        QTRY_COMPARE(process.process().state(), QProcess::NotRunning);
        // Still one or two messages after the process has really ended: the late end must not be
        // reported as an unexpected one.
        QCOMPARE(prompts.requests().size(), endedWell ? 1 : 2);
    }

    void earlyEndIsReported()
    {
        QTemporaryDir dir;
        // Ends at once and writes to both channels. The angle brackets and the ampersand would
        // spoil the report if they were put into its HTML unescaped.
        const QString quick = writeScript(dir, "quick", "echo 'usage: quick <file>'\necho 'bad & worse' >&2");
        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        config.programBox()->addItem("Quick <1>", quick);
        ScriptedPrompter prompts;
        config.test();
        // The end of the process arrives through the event loop, so the report has to be waited
        // for.
        QTRY_COMPARE(prompts.requests().size(), 1);
        const PromptRequest report = prompts.requests().first();
        QCOMPARE(report.title, title);
        QCOMPARE(report.icon, int(PromptRequest::Critical));
        QVERIFY2(
            report.text.startsWith("Das Program: <b>'Quick &lt;1&gt;'</b> hat sich unerwartet beendet!<br>"
                                   "<br><b>Meldungen:</b><br>"),
            qPrintable(report.text));
        QVERIFY(report.text.contains("<br><b>Fehlermeldungen:</b><br>"));
        // Rendering the report shows what the user would read, whichever way the special
        // characters were escaped.
        QTextDocument shown;
        shown.setHtml(report.text);
        QVERIFY2(shown.toPlainText().contains("usage: quick <file>"), qPrintable(shown.toPlainText()));
        QVERIFY(shown.toPlainText().contains("bad & worse"));
        QCOMPARE(config.testState(), 1);
        QVERIFY(!config.testRunning());
        QVERIFY(config.testButton()->isEnabled());
    }

    void missingProgramIsReported()
    {
        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        config.programBox()->addItem("Gone <x>", "/nonexistent/folder/gone");
        ScriptedPrompter prompts;
        config.test();
        // The message is there as soon as test() returns, without waiting, because a failed start
        // is noticed during the call.
        QCOMPARE(prompts.texts(), QStringList{"konnte das Program: <b>'Gone &lt;x&gt;'</b> nicht starten!"});
        QCOMPARE(prompts.requests().first().title, title);
        QCOMPARE(prompts.requests().first().icon, int(PromptRequest::Critical));
        QCOMPARE(config.testState(), 1);
        QVERIFY(!config.testRunning());
    }

    void useAsksUnlessTested_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("reason");
        QTest::newRow("untested") << 0 << "Sie es nicht getestet haben";
        QTest::newRow("failed") << 1 << "der Test nicht erfolgreich war";
        // The question is rich text, so the umlaut is expected as an HTML entity.
        QTest::newRow("changed") << 3 << "Sie Parameter ge&auml;ndert haben";
    }
    void useAsksUnlessTested()
    {
        QFETCH(int, state);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        ScriptedPrompter prompts;
        // The failing row needs a path that can't be started; for the others the program is never
        // run and any name will do.
        config.programBox()->addItem("p", state == 1 ? "/nonexistent/p" : "player");
        if (state == 1) {
            config.test();
        } else if (state == 3) {
            // State 3 can be reached only from an accepted set-up: the yes leads to 2, and the
            // edit that follows turns it into 3.
            prompts.answerYes();
            config.ok();
            QCOMPARE(config.testState(), 2);
            config.paramEdit()->setText("--changed");
        }
        QCOMPARE(config.testState(), state);
        // Drops the messages from the preparation, so the counts below start at zero.
        prompts.clear();
        // Starting from Rejected, a later Accepted can come only from ok().
        config.setResult(QDialog::Rejected);

        prompts.answerNo();
        config.ok();
        QCOMPARE(prompts.requests().size(), 1);
        const PromptRequest question = prompts.requests().first();
        QCOMPARE(question.kind, PromptRequest::YesNo);
        QCOMPARE(question.title, title);
        QCOMPARE(question.defaultButton, 0);
        QCOMPARE(question.text,
                 "Wollen Sie das Program wirklich in der Pause starten, obwohl <b>" + reason + "</b>?");
        // A no leaves both the result and the state untouched, so the same question comes up again
        // on the next ok().
        QCOMPARE(config.result(), int(QDialog::Rejected));
        QCOMPARE(config.testState(), state);

        prompts.answerYes();
        config.ok();
        QCOMPARE(config.result(), int(QDialog::Accepted));
        // Consenting counts like a passed test, so the next ok() doesn't ask.
        QCOMPARE(config.testState(), 2);

        // Tested: no question.
        prompts.clear();
        config.setResult(QDialog::Rejected);
        config.ok();
        QVERIFY(prompts.requests().isEmpty());
        QCOMPARE(config.result(), int(QDialog::Accepted));
        // A new data file name also counts as a change.
        config.fileEdit()->setText(dir.filePath("other.mp4"));
        QCOMPARE(config.testState(), 3);
    }

    void dataFileOffersAssociatedPrograms()
    {
        QTemporaryDir dir;
        MemoryAssocBackend registry;
        // Installs a backend that lives on this function's stack, so it has to be removed again
        // before the function ends.
        AssocBackend::setCurrent(&registry);
        registry.setDefault(AssocBackend::ClassesRoot, ".mp4", "VLC.mp4");
        registry.setAssociation("VLC.mp4", "/opt/videolan/vlc.exe", "VLC media player");
        // Registered for the extension itself and therefore the default program, which puts it
        // ahead of the one found through the ProgID.
        registry.setAssociation(".mp4", "/opt/other/Show.Player.exe", "Show");
        const QString clip = dir.filePath("clip.mp4");
        // The list is filled only for a file that exists. The temporary QFile closes at once and
        // leaves an empty file behind.
        QFile(clip).open(QIODevice::WriteOnly);

        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        config.fileEdit()->setText(clip);
        QCOMPARE(config.programBox()->count(), 2);
        // An entry shows the name and, in brackets, the file name up to its first dot:
        // Show.Player.exe gives "Show". The full path is kept as item data.
        QCOMPARE(config.programBox()->itemText(0), QString("Show (Show)"));
        QCOMPARE(config.programBox()->itemData(0).toString(), QString("/opt/other/Show.Player.exe"));
        QCOMPARE(config.programBox()->itemText(1), QString("VLC media player (vlc)"));
        QCOMPARE(config.paramEdit()->text(), QString("%DATEN%"));
        // Choosing another program replaces the suggested parameters by those that belong to it.
        config.programBox()->setCurrentIndex(1);
        QCOMPARE(config.paramEdit()->text(), QString("--fullscreen --no-audio --loop %DATEN%"));

        // A name typed by hand that names no file leaves the list alone.
        config.fileEdit()->setText(dir.filePath("typo.mp4"));
        QCOMPARE(config.programBox()->count(), 2);
        // Must come before registry goes out of scope, or the current backend would point to a
        // dead object.
        AssocBackend::setCurrent(nullptr);
    }

    void enterInTextFieldAsksForHelp()
    {
        QuonProcess process(nullptr);
        QuonProcessConfig config(&process);
        config.show();
        QVERIFY(QTest::qWaitForWindowExposed(&config));
        // Return in a text field triggers the default button. With help in that role, a stray
        // Return can neither accept the set-up nor start a test run.
        QVERIFY(config.helpButton()->isDefault());
        QVERIFY(!config.testButton()->isDefault());
        QVERIFY(!HelpViewer::instance()->isVisible());
        config.paramEdit()->setFocus();
        QTest::keyClick(config.paramEdit(), Qt::Key_Return);
        QTRY_VERIFY(HelpViewer::instance()->isVisible());
        QVERIFY(config.isVisible());
        // The viewer is a shared instance and would otherwise stay open after the dialog is gone.
        HelpViewer::instance()->hide();
    }
};

TAVIX_TEST_MAIN(TestQuonProcessConfig)
#include "tst_quonprocessconfig.moc"
