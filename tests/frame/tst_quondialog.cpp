/*
 * Drives the QuonDialog base class through small editor subclasses and checks closing, lookup by
 * class and id, the button row, preview, printing, help and undo. The editors count calls to their
 * overrides, and the tests read those counters afterwards. Questions the dialog asks are answered
 * from a ScriptedPrompter that has to be loaded before the call that asks. Modal print windows are
 * handled by a ModalDriver or by functions set on PrinterDialog, which stay set until they are
 * replaced with empty ones. Some printing tests also start a print server of their own.
 */
#include "basetext.h"
#include "helpviewer.h"
#include "modaldriver.h"
#include "ownprintuser.h"
#include "printerdialog.h"
#include "printerwindow.h"
#include "printserver.h"
#include "printservice.h"
#include "quondialog.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QElapsedTimer>
#include <QGridLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// An editor whose unsaved state and save result the test sets.
class RecordEditor : public QuonDialog
{
    Q_OBJECT
public:
    // The default id 5 is what the lookup test searches for; the other tests don't depend on it.
    explicit RecordEditor(int id = 5) : QuonDialog(nullptr, nullptr, nullptr), recordId(id) {}
    int getId() override { return recordId; }
    bool isChanged() override { return changed; }
    bool save() override
    {
        // Counted before the outcome is known, so a failed save counts too: the failed save rows
        // expect 1.
        ++saves;
        // A failed save leaves changed set, so the editor still reports unsaved data afterwards.
        if (saveWorks)
            changed = false;
        return saveWorks;
    }
    void undoAll() override { ++undos; }
    void printContents(QPainter *painter, int &position, int page) override
    {
        ++paints;
        // The device is checked for null first. The flag keeps only the latest call's answer, and
        // it tells a printer from a widget or image.
        paintedOnPrinter = painter->device() && painter->device()->devType() == QInternal::Printer;
        lastPage = page;
        // On a mismatch QCOMPARE returns from this function, so the text below is not drawn,
        // though paints has already been raised.
        QCOMPARE(position, 0);
        // The PDF test searches the extracted text for these words, so change both together.
        painter->drawText(200, 200, QStringLiteral("Bogen des Editors"));
    }
    int paints = 0;
    bool paintedOnPrinter = false;
    int lastPage = 0;
    int recordId;
    bool changed = false;
    bool saveWorks = true;
    int saves = 0;
    int undos = 0;
};

// Adds nothing but a class name of its own in the meta-object, so that a lookup for one class with
// id 5 can be told from a lookup for the other.
class DerivedEditor : public RecordEditor
{
    Q_OBJECT
public:
    using RecordEditor::RecordEditor;
};

// Leaves getId() as the base class has it; the lookup test expects to find such a dialog under -1
// and not under 0.
class PlainEditor : public QuonDialog
{
    Q_OBJECT
public:
    PlainEditor() : QuonDialog(nullptr, nullptr, nullptr) {}
};

// Builds an answer that picks a button by its zero-based position. In the question about unsaved
// data, 0 saves, 1 discards and 2 aborts.
PromptAnswer button(int index)
{
    PromptAnswer a;
    a.button = index;
    return a;
}

// Returns the first button whose text matches exactly, including any ampersand for a shortcut, or
// null if there is none. Callers have to check for null before they use the result.
QPushButton *buttonWithText(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>()) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

} // namespace

// QtTest runs each private slot as a test, and a slot ending in _data fills the table for the slot
// of the same name.
class TstQuonDialog : public QObject
{
    Q_OBJECT
    ScriptedPrompter *prompter = nullptr;

private slots:
    // Runs before every test and every data row, so no answers or recorded questions carry over
    // from one row to the next.
    void init() { prompter = new ScriptedPrompter; }
    void cleanup() { delete prompter; }

    void windowKind()
    {
        RecordEditor editor;
        QVERIFY(!editor.isModal());
        QVERIFY(editor.testAttribute(Qt::WA_DeleteOnClose));
        const Qt::WindowFlags wanted = Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                                       Qt::CustomizeWindowHint;
        // Masking with the wanted bits and comparing with them again demands all four at once; a
        // plain test for non-zero would pass with just one.
        QCOMPARE(editor.windowFlags() & wanted, wanted);
        QVERIFY(!(editor.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowContextHelpButtonHint)));
        QVERIFY(!editor.isSizeGripEnabled());
        // The editor lives on the stack, so Qt must not delete it on close. The other tests with a
        // local editor switch this off for the same reason.
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
    }

    void unchangedClosesWithoutQuestion()
    {
        auto *editor = new RecordEditor;
        QPointer<QuonDialog> guard(editor);
        QuonDialog::showDialog(editor);
        QVERIFY(editor->close());
        QVERIFY(prompter->requests().isEmpty());
        // The editor can still be read here because delete on close is deferred to the event loop,
        // which first runs in the wait below.
        QCOMPARE(editor->result(), int(QDialog::Accepted));
        QTRY_VERIFY(guard.isNull());
    }

    void unsavedDataQuestion_data()
    {
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("saveWorks");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("saves");
        QTest::addColumn<int>("questions");
        QTest::newRow("save") << QList<int>{0} << true << true << 1 << 1;
        QTest::newRow("discard") << QList<int>{1} << true << true << 0 << 1;
        QTest::newRow("abort") << QList<int>{2} << true << false << 0 << 1;
        // Answer 0 calls save(), which fails, so saves is 1 and a second question follows. There
        // answer 1 keeps the window open, giving two questions in all.
        QTest::newRow("failed save, retry") << QList<int>{0, 1} << false << false << 1 << 2;
        // In the second question button 0 means close anyway, unlike in the first, where it means
        // save.
        QTest::newRow("failed save, discard") << QList<int>{0, 0} << false << true << 1 << 2;
    }
    void unsavedDataQuestion()
    {
        QFETCH(QList<int>, answers);
        QFETCH(bool, saveWorks);
        QFETCH(bool, closed);
        QFETCH(int, saves);
        QFETCH(int, questions);
        // Queued before close(), because the questions are asked and answered inside that call.
        for (int a : answers)
            prompter->answer(button(a));
        auto *editor = new RecordEditor;
        QPointer<QuonDialog> guard(editor);
        editor->setWindowTitle(QStringLiteral("Sportler"));
        editor->changed = true;
        editor->saveWorks = saveWorks;
        editor->show();
        QCOMPARE(editor->close(), closed);
        QCOMPARE(editor->saves, saves);
        QCOMPARE(prompter->requests().size(), questions);
        QCOMPARE(prompter->texts().first(),
                 QStringLiteral("Die Daten wurden bearbeitet, aber noch nicht gespeichert.<br><br>Was wollen Sie tun?"));
        QCOMPARE(prompter->requests().first().title, QStringLiteral("Sportler"));
        if (questions > 1)
            QCOMPARE(prompter->texts().at(1), QStringLiteral("Die Daten konnten nicht gespeichert werden!"));
        if (closed) {
            QTRY_VERIFY(guard.isNull());
        } else {
            QCoreApplication::processEvents();
            QVERIFY(!guard.isNull());
            QVERIFY(editor->isVisible());
            // Without this the next close() would ask again, with no answer left in the script.
            editor->changed = false;
            editor->close();
        }
    }

    void escapeRunsTheSameGuard()
    {
        prompter->answer(button(2));
        RecordEditor editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.changed = true;
        editor.show();
        // QDialog calls reject() for the Escape key, so this takes the same way without needing
        // keyboard focus. Answer 2 aborts, and the window must stay.
        editor.reject();
        QVERIFY(editor.isVisible());
        QCOMPARE(prompter->requests().size(), 1);
        editor.changed = false;
    }

    void findDialogByExactClassAndId()
    {
        auto *record = new RecordEditor(5);
        auto *derived = new DerivedEditor(5);
        auto *plain = new PlainEditor;
        QCOMPARE(QuonDialog::findDialog("RecordEditor", 5), record);
        QCOMPARE(QuonDialog::findDialog("RecordEditor", 6), nullptr);
        QCOMPARE(QuonDialog::findDialog("DerivedEditor", 5), derived);
        QCOMPARE(QuonDialog::findDialog("PlainEditor", -1), plain);
        QCOMPARE(QuonDialog::findDialog("PlainEditor", 0), nullptr);
        // A deleted dialog must no longer be found, so the lookup may not keep a stale pointer.
        delete derived;
        QCOMPARE(QuonDialog::findDialog("DerivedEditor", 5), nullptr);
        delete record;
        delete plain;
    }

    void noButtonsButEnterMovesOn()
    {
        RecordEditor editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(&editor);
        auto *first = new QLineEdit(&editor);
        auto *second = new QLineEdit(&editor);
        layout->addWidget(first);
        layout->addWidget(second);
        editor.createButtons(nullptr, 0);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Buttons may exist without being visible: any that do must have size zero. The loop also
        // passes when there are none.
        for (QPushButton *b : editor.findChildren<QPushButton *>())
            QCOMPARE(b->size(), QSize(0, 0));
        // A widget gets keyboard focus only in the active window, and activation arrives later
        // through the event loop, hence the wait below.
        editor.activateWindow();
        first->setFocus();
        QTRY_VERIFY(first->hasFocus());
        QTest::keyClick(first, Qt::Key_Return);
        // Return in a QDialog normally clicks the default button; here it must neither close the
        // window nor do anything but move the focus on.
        QVERIFY(editor.isVisible());
        QTRY_VERIFY(second->hasFocus());
    }

    void buttonRow_data()
    {
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("helpRow");
        QTest::addColumn<int>("helpColumn");
        // The flags add up to 0x24. With bit 4 set the undo button appears and help sits at row 1,
        // column 5; with 0x20 alone help moves to row 2, column 3. Close stays at row 2, column 5
        // in both.
        QTest::newRow("help with undo") << (0x20 | 4) << 1 << 5;
        QTest::newRow("help alone") << 0x20 << 2 << 3;
    }
    void buttonRow()
    {
        QFETCH(int, flags);
        QFETCH(int, helpRow);
        QFETCH(int, helpColumn);
        RecordEditor editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        auto *layout = new QVBoxLayout(&editor);
        editor.createButtons(layout, flags);
        auto *grid = editor.findChild<QGridLayout *>();
        QVERIFY(grid);
        // Gives row and column of a widget in the grid. For a widget that isn't in it both stay
        // -1, so the comparison fails cleanly.
        auto cellOf = [grid](QWidget *w) {
            int row = -1, column = -1, rs = 0, cs = 0;
            grid->getItemPosition(grid->indexOf(w), &row, &column, &rs, &cs);
            return qMakePair(row, column);
        };
        QPushButton *help = buttonWithText(&editor, baseText(76));
        QPushButton *close = buttonWithText(&editor, baseText(66));
        QVERIFY(help && close);
        QCOMPARE(cellOf(help), qMakePair(helpRow, helpColumn));
        QCOMPARE(cellOf(close), qMakePair(2, 5));
        QCOMPARE(buttonWithText(&editor, baseText(72)) != nullptr, bool(flags & 4));
        QVERIFY(!buttonWithText(&editor, baseText(64)));
    }

    void allButtons()
    {
        RecordEditor editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        // 0x3F sets all six low bits, and seven captions are expected: close also appears in the
        // button row test, where no flag besides help or undo is set.
        editor.createButtons(nullptr, 0x3F);
        for (int text : {77, 79, 82, 72, 76, 64, 66})
            QVERIFY2(buttonWithText(&editor, baseText(text)), qPrintable(baseText(text)));
        // Safe to dereference, since the loop above returns from the test if a caption is missing.
        // The click must reach save() exactly once, even with nothing changed.
        buttonWithText(&editor, baseText(64))->click();
        QCOMPARE(editor.saves, 1);
    }

    void previewPaintsTheContents_data()
    {
        QTest::addColumn<QString>("service");
        QTest::newRow("no service") << "none";
        QTest::newRow("service held") << "held";
        QTest::newRow("packets dropped") << "dropped";
    }

    // The preview asks the print service nothing before it shows the
    // pages: held still, or behind an address that drops packets, the
    // service holds it not at all (a held one is let go after 20 s, so that
    // code that asks it fails here instead of hanging).
    void previewPaintsTheContents()
    {
        QFETCH(QString, service);
        PrintServer server;
        // Declared after the server, so on an early return it is destroyed while the server still
        // exists.
        std::unique_ptr<ReleaseLater> release;
        if (service != QLatin1String("none")) {
            TAVIX_REQUIRE_TOOL("cupsd");
            QString why;
            if (service == QLatin1String("dropped") && !PrintServer::canDropPackets(&why))
                QSKIP(qPrintable(why));
            QVERIFY2(server.start(), qPrintable(server.error()));
            if (service == QLatin1String("held")) {
                QVERIFY(server.setFrozen(true));
                release = std::make_unique<ReleaseLater>(server.processId(), 20000);
            } else {
                QVERIFY2(server.dropPackets(), qPrintable(server.error()));
            }
        }
        QElapsedTimer clock;
        clock.start();
        RecordEditor editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        ModalDriver driver;
        // preview() blocks until its window closes, so the fallback does the work from inside: it
        // waits for the first painting, then rejects the window. Rejecting at once could end the
        // preview before a page was drawn.
        driver.setFallback([&editor](const ModalDriver::Seen &) {
            ModalDriver::Step step;
            step.action = [&editor](QWidget *) { QTRY_VERIFY(editor.paints > 0); };
            step.button = QStringLiteral("reject");
            return step;
        });
        editor.preview();
        const qint64 took = clock.elapsed();
        // The service is let go before the checks, since a failing check returns from the test at
        // once.
        release.reset();
        server.setFrozen(false);
        // A preview that waited for the held service would take about 20 s, far above this limit
        // of 5 s.
        QVERIFY2(took < 5000, qPrintable(QString::number(took)));
        QCOMPARE(driver.seen().size(), 1);
        QCOMPARE(driver.seen().first().className, QStringLiteral("PrintPreview"));
        QVERIFY(editor.paints > 0);
        QVERIFY(editor.paintedOnPrinter);
        QCOMPARE(editor.lastPage, 1);
    }

    void printWritesThePdf_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("printed") << true;
        QTest::newRow("cancelled") << false;
    }
    void printWritesThePdf()
    {
        QFETCH(bool, accept);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("editor.pdf"));
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            // Set in the cancelled row as well, so that a job printed by mistake would leave the
            // file and fail the exists check.
            d->printer()->setOutputFileName(pdf);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
        PrinterDialog::setFileAsker(
            [&](QWidget *, const QString &, const QString &, const QString &) { return pdf; });
        RecordEditor editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.print();
        // Both functions hold references to locals of this test, so they are cleared before the
        // first check that could return early.
        PrinterDialog::setDialogRunner({});
        PrinterDialog::setFileAsker({});
        QCOMPARE(editor.paints, accept ? 1 : 0);
        QCOMPARE(QFile::exists(pdf), accept);
        if (!accept)
            return;
        QVERIFY(editor.paintedOnPrinter);
        QProcess text;
        // The dash makes pdftotext write to standard output, where the test reads it.
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        QVERIFY(QString::fromUtf8(text.readAllStandardOutput()).contains(QStringLiteral("Bogen des Editors")));
    }

    // An edit dialog's print window, in another dialog opened later, offers
    // the instance printed on last, with its copies, and the job comes out
    // with them.
    void printWindowOffersLastChoice()
    {
        TAVIX_REQUIRE_TOOL("cupsd");
        TAVIX_REQUIRE_TOOL("lpoptions");
        const OwnPrintUser user;
        const QString queue = QStringLiteral("Halle_PDF");
        const QString instance = queue + QStringLiteral("/zwei");
        PrintServer server;
        // The order matters: the queue can be added only once the server runs. The default is set
        // to another queue, so an offer of the instance cannot come from the default.
        QVERIFY2(server.start() && server.addQueue(queue) && server.setDefault(PrintServer::queue()),
                 qPrintable(server.error()));
        QString output;
        // Stores two copies as an option of the instance, not of the plain queue.
        QVERIFY2(
            PrintServer::lpoptions(
                {QStringLiteral("-p"), instance, QStringLiteral("-o"), QStringLiteral("copies=2")}, &output),
            qPrintable(output));
        QStringList offered;
        PrinterDialog::setDialogRunner([&](PrinterWindow *d) {
            // Noted before the choice below changes the window, so it records what the window
            // offered by itself.
            offered << QStringLiteral("%1, %2 copies")
                           .arg(d->chosenEntry())
                           .arg(d->findChild<QSpinBox *>(QStringLiteral("copies"))->value());
            if (!d->chooseQueue(instance))
                return int(QDialog::Rejected);
            d->accept();
            return d->result();
        });
        // Clears the runner on every way out, including a failed check in the loop. It is declared
        // after the locals the runner refers to, so it runs before they are destroyed.
        const auto reset = qScopeGuard([] { PrinterDialog::setDialogRunner({}); });
        // The first round makes the choice and the second, with a new editor, must offer it. Only
        // the second offer is compared, as Halle_PDF/zwei, 2 copies.
        for (int i = 0; i < 2; ++i) {
            RecordEditor editor;
            editor.setAttribute(Qt::WA_DeleteOnClose, false);
            editor.print();
            QCOMPARE(editor.paints, 1);
        }
        QCOMPARE(offered.size(), 2);
        QCOMPARE(offered.last(), QStringLiteral("%1, 2 copies").arg(instance));
        QCOMPARE(server.jobDocuments().size(), 2);
        // A job without the attribute counts as one copy, so copies lost on the way fail here.
        QCOMPARE(server.lastJobAttributes(queue).value(QStringLiteral("copies"), 1).toInt(), 2);
    }

    void helpOpensTheViewer()
    {
        RecordEditor editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        // The viewer is shared through instance(), so it has to be hidden beforehand for the check
        // after help() to mean anything; closing it at the end restores that.
        QVERIFY(!HelpViewer::instance()->isVisible());
        editor.help();
        QVERIFY(HelpViewer::instance()->isVisible());
        HelpViewer::instance()->close();
    }

    void undoAsksFirst_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("yes") << true;
        QTest::newRow("no") << false;
    }
    void undoAsksFirst()
    {
        QFETCH(bool, yes);
        yes ? prompter->answerYes() : prompter->answerNo();
        RecordEditor editor;
        editor.setAttribute(Qt::WA_DeleteOnClose, false);
        editor.askForUndo();
        // The question is asked in both rows, but undoAll() may run only after yes.
        QCOMPARE(editor.undos, yes ? 1 : 0);
        QCOMPARE(prompter->texts().first(),
                 QStringLiteral("Sollen alle Eingaben seit dem letzten 'Speichern' gelöscht werden ?"));
    }
};

// The include after it is needed because the classes with Q_OBJECT are defined in this source file
// rather than in a header.
TAVIX_TEST_MAIN(TstQuonDialog)
#include "tst_quondialog.moc"
