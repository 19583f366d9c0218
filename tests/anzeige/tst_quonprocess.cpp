/*
 * Tests the object that runs the external pause program: starting, stopping, forced end, captured
 * output and its set-up dialog. The cases write small shell scripts, hand them over through the
 * dialog and then count the finished() signals. That count depends on how a run ends: one for a
 * normal end or a failed start, two for a crash, because the error and the end are both reported.
 * Signals and output arrive through the event loop, hence the waiting checks.
 */
#include "devicetestutil.h"
#include "quonprocess.h"
#include "quonprocessconfig.h"

#include "logcapture.h"
#include "modaldriver.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace {


// Prepares the pause program through its set-up dialog.
void prepare(QuonProcess &process, const QString &program, const QString &parameters)
{
    // The dialog lives only for this call, so program and arguments must be stored in the process
    // by the time setup() returns.
    QuonProcessConfig config(&process);
    // The path is passed as item data as well as text. An empty program leaves the box without an
    // entry, which is what the "empty" row of the failed starts needs.
    if (!program.isEmpty())
        config.programBox()->addItem(program, program);
    // Has to follow addItem(), because selecting a program fills this field with suggested
    // parameters.
    config.paramEdit()->setText(parameters);
    config.setup();
}

} // namespace

class TestQuonProcess : public QObject
{
    Q_OBJECT

private slots:
    void startWhileRunningCancelsForcedEnd()
    {
        QTemporaryDir dir;
        // An ignored signal stays ignored across exec, so the sleep resists TERM as well. The
        // "ready" line is printed after the trap is set and tells the test when it may call
        // stop().
        const QString stubborn = writeScript(dir, "stubborn", "trap '' TERM\necho ready\nexec sleep 30");
        QuonProcess process(nullptr);
        QCOMPARE(process.killDelay(), 10000);
        // Shortens the default of ten seconds so that the forced end happens within the test.
        process.setKillDelay(200);
        prepare(process, stubborn, "");
        QSignalSpy finished(&process, &QuonProcess::finished);
        LogCapture log;
        QVERIFY(process.start());
        QVERIFY(log.contains("QuonProcess::start()"));
        QVERIFY(log.contains("processStarted()"));
        QTRY_VERIFY(!process.stdoutPieces().isEmpty()); // the close request is ignored from now on
        process.stop();
        QVERIFY(process.killPending());
        // Starting while the program still runs succeeds without a second launch and withdraws the
        // pending kill.
        QVERIFY(process.start());
        QVERIFY(log.contains("Process is running"));
        QVERIFY(!process.killPending());
        QTest::qWait(600); // well past the forced end that was cancelled
        QCOMPARE(process.process().state(), QProcess::Running);
        QCOMPARE(finished.count(), 0);

        // It ignores the close request and is killed after the delay: a crash,
        // reported as the error and as the end.
        process.stop();
        QTRY_COMPARE(finished.count(), 2);
        QCOMPARE(process.process().exitStatus(), QProcess::CrashExit);
        QCOMPARE(log.lines().count("processFinished()"), 2);
    }

    void crashReportsTwice()
    {
        QTemporaryDir dir;
        // The shell sends ABRT to itself, so the process dies from a signal and not with an exit
        // code.
        const QString crasher = writeScript(dir, "crasher", "kill -ABRT $$");
        QuonProcess process(nullptr);
        prepare(process, crasher, "");
        QSignalSpy finished(&process, &QuonProcess::finished);
        QVERIFY(process.start());
        QTRY_COMPARE(finished.count(), 2);
    }

    void failedStartReportsOnce_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("empty") << QString();
        QTest::newRow("missing") << "/nonexistent/folder/player";
        // Not a path but a mark, which the test replaces by a real file in its temporary folder.
        QTest::newRow("not executable") << "notexec";
    }
    void failedStartReportsOnce()
    {
        QFETCH(QString, program);
        QTemporaryDir dir;
        if (program == "notexec") {
            program = dir.filePath("data.txt");
            QFile f(program);
            // Opening for writing creates the file without execute permission, so it exists but
            // can't be started.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QuonProcess process(nullptr);
        prepare(process, program, "");
        QSignalSpy finished(&process, &QuonProcess::finished);
        QVERIFY(!process.start());
        QTRY_COMPARE(finished.count(), 1);
        // Leaves time for a late second signal, which the check above would miss.
        QTest::qWait(100);
        QCOMPARE(finished.count(), 1);
    }

    void outputCapturedPerStart()
    {
        QTemporaryDir dir;
        // Writes to both channels and ends with a NUL byte between a and b. The text behind the
        // NUL is lost on conversion, so b must not show up.
        const QString talker =
            writeScript(dir, "talker", "printf 'out<1>'\nprintf 'err' >&2\nprintf 'a\\000b'");
        const QString silent = writeScript(dir, "silent", "exit 0");
        QuonProcess process(nullptr);
        prepare(process, talker, "");
        QSignalSpy finished(&process, &QuonProcess::finished);
        QVERIFY(process.start());
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY2(process.stdoutPieces().join("").startsWith("out<1>"),
                 qPrintable(process.stdoutPieces().join("|")));
        QVERIFY(!process.stdoutPieces().join("").contains("b")); // dropped after the NUL byte
        QCOMPARE(process.stderrPieces().join(""), QString("err"));

        prepare(process, silent, "");
        QVERIFY(process.start());
        // Checked before the new program can have delivered anything: start() itself discards the
        // output of the previous run.
        QVERIFY(process.stdoutPieces().isEmpty());
        QVERIFY(process.stderrPieces().isEmpty());
        QTRY_COMPARE(finished.count(), 2);
        QVERIFY(process.stdoutPieces().isEmpty());
    }

    void configureShowsTheSameDialog()
    {
        QWidget window;
        QuonProcess process(&window);
        ModalDriver driver;
        // Set up in advance, because configure() doesn't return until the dialog is closed.
        driver.press("reject");
        QVERIFY(!process.configure());
        QuonProcessConfig *first = process.config();
        QVERIFY(first);
        QCOMPARE(first->parentWidget(), &window);
        first->paramEdit()->setText("--kept");
        ScriptedPrompter prompts;
        // The program is untested, so accepting the dialog raises a question that needs a yes.
        prompts.answerYes();
        driver.press("Benutzen");
        QVERIFY(process.configure());
        QCOMPARE(process.config(), first);
        QCOMPARE(first->paramEdit()->text(), QString("--kept"));
        // The parameters hold no placeholder, so the data file is appended as the last argument,
        // here an empty one.
        QCOMPARE(process.arguments(), QStringList({"--kept", ""}));
    }
};

TAVIX_TEST_MAIN(TestQuonProcess)
#include "tst_quonprocess.moc"
