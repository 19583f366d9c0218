/*
 * Gives the edit dialogs their common behaviour: the button row, the question about unsaved data
 * on closing, and printing. The ways of closing meet in closeEvent(), which asks maybeSave(), and
 * that relies on isChanged() and save(). Printing and preview both come down to printPreview(),
 * which has printContents() paint inside a PrintJob. The bodies of the record slots, save(),
 * undoAll() and printContents() here only write a line to standard output.
 */
#include "quondialog.h"

#include <QCoreApplication>

#include "basetext.h"
#include "builtinicons.h"
#include "failurereport.h"
#include "helpviewer.h"
#include "lastprintchoice.h"
#include "printerdialog.h"
#include "printjob.h"
#include "printpreview.h"
#include "userprompt.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>

#include <cstdio>
#include <memory>

namespace {

void connectIfPresent(QObject *notifier, const char *signal, QObject *receiver, const char *slot)
{
    // SIGNAL() puts a code digit before the signature, which is skipped for the look-up. A
    // notifier that lacks the signal is passed over without the warning connect() would print.
    const QByteArray normalized = QMetaObject::normalizedSignature(signal + 1);
    if (notifier->metaObject()->indexOfSignal(normalized.constData()) >= 0)
        QObject::connect(notifier, signal, receiver, slot);
}

} // namespace

QuonDialog::QuonDialog(QWidget *parent, QObject *notifierObject, QuonDB *database)
    : QDialog(parent)
    , notifier(notifierObject)
    , db(database)
{
    setModal(false);
    // A dialog that accepts its close event is deleted by Qt, so it has to be created with new,
    // and pointers to it must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::WindowTitleHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                   Qt::CustomizeWindowHint);
    setSizeGripEnabled(false);
    if (notifier) {
        connectIfPresent(notifier, SIGNAL(signalVereinChanged(int)), this, SLOT(slotVereinChanged(int)));
        connectIfPresent(notifier, SIGNAL(signalSportlerChanged(int)), this, SLOT(slotSportlerChanged(int)));
        connectIfPresent(notifier, SIGNAL(signalVereinRemoved(int)), this, SLOT(slotVereinRemoved(int)));
        connectIfPresent(notifier, SIGNAL(signalSportlerRemoved(int)), this, SLOT(slotSportlerRemoved(int)));
    }
}

QuonDialog::~QuonDialog() = default;

int QuonDialog::getId()
{
    return -1;
}

bool QuonDialog::isChanged()
{
    // With this answer maybeSave() lets the dialog close without a question.
    return false;
}

void QuonDialog::slotVereinChanged(int id)
{
    printf("Vereine %d changed\n", id);
}

void QuonDialog::slotSportlerChanged(int id)
{
    printf("Sportler %d changed\n", id);
}

void QuonDialog::slotVereinRemoved(int id)
{
    printf("Verein '%d' removed\n", id);
}

void QuonDialog::slotSportlerRemoved(int id)
{
    printf("Sportler '%d' removed\n", id);
}

void QuonDialog::undoAll()
{
    printf("undoAll\n");
}

void QuonDialog::test()
{
    printf("test\n");
}

bool QuonDialog::save()
{
    printf("save\n");
    // True tells maybeSave() that the data are stored and the dialog may close.
    return true;
}

void QuonDialog::printContents(QPainter *, int &, int)
{
    printf("printContents\n");
}

void QuonDialog::reject()
{
    // Escape arrives here too; going through close() makes it pass closeEvent() and its question
    // about unsaved data, where QDialog's own reject() would just hide the dialog.
    close();
}

void QuonDialog::createButtons(QLayout *layout, int flags)
{
    // With no flags there is no button row and no Close button, but the two invisible buttons
    // below are still made.
    if (flags != 0) {
        auto *grid = new QGridLayout;
        // A given layout receives the row inside a container widget; otherwise the grid becomes
        // the layout of the dialog itself.
        if (layout) {
            auto *container = new QWidget(this);
            layout->addWidget(container);
            container->setLayout(grid);
        } else {
            setLayout(grid);
        }
        grid->setAlignment(Qt::AlignBottom);
        grid->setContentsMargins(0, 0, 0, 0);
        // The slot is a string looked up at run time, so a wrong name still compiles and leaves a
        // button that does nothing.
        auto add = [&](int iconNumber, int textNumber, const char *slot, int row, int column, Qt::Alignment align) {
            auto *button = new QPushButton(iconById(iconNumber), baseText(textNumber));
            connect(button, SIGNAL(clicked()), this, slot);
            grid->addWidget(button, row, column, align);
            return button;
        };
        if (flags & PrintButton)
            add(26, 77, SLOT(print()), 2, 0, Qt::AlignRight);
        if (flags & PreviewButton)
            add(27, 79, SLOT(preview()), 2, 1, Qt::AlignRight);
        if (flags & TestButton)
            add(30, 82, SLOT(test()), 2, 2, Qt::AlignRight);
        if (flags & UndoButton)
            add(3, 72, SLOT(askForUndo()), 2, 3, Qt::AlignRight);
        if (flags & HelpButton) {
            // Undo takes row 2, column 3, so Help then moves to row 1, column 5, above Close;
            // without Undo it takes the free cell.
            if (flags & UndoButton)
                add(28, 76, SLOT(help()), 1, 5, Qt::AlignCenter);
            else
                add(28, 76, SLOT(help()), 2, 3, Qt::AlignRight);
        }
        if (flags & SaveButton)
            add(25, 64, SLOT(save()), 2, 4, Qt::AlignRight);
        add(21, 66, SLOT(close()), 2, 5, Qt::AlignCenter);
    }
    // Invisible buttons: Enter moves to the next field instead of closing the
    // dialog, and a second one leads to the help text.
    auto *enter = new QPushButton(this);
    // Zero size instead of hidden: on Enter QDialog clicks the default button only if it counts as
    // visible.
    enter->setFixedSize(0, 0);
    enter->setDefault(true);
    connect(enter, &QPushButton::clicked, this, &QuonDialog::mapEnterToTab);
    auto *helpKey = new QPushButton(this);
    helpKey->setFixedSize(0, 0);
    connect(helpKey, &QPushButton::clicked, this, &QuonDialog::help);
}

QuonDialog *QuonDialog::findDialog(const char *className, int id)
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        auto *dialog = qobject_cast<QuonDialog *>(widget);
        // The class name has to match exactly, so a dialog of a derived class is not found under
        // its base's name.
        if (dialog && qstrcmp(dialog->metaObject()->className(), className) == 0 && dialog->getId() == id)
            return dialog;
    }
    return nullptr;
}

void QuonDialog::showDialog(QDialog *dialog)
{
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

// True means that the dialog may close: nothing was changed, the data were saved, or the user gave
// them up.
bool QuonDialog::maybeSave()
{
    if (!isChanged())
        return true;
    raise();
    const QStringList choices = {QCoreApplication::translate("QPlatformTheme", "Save"),
                                 QCoreApplication::translate("QPlatformTheme", "Discard"),
                                 QCoreApplication::translate("QPlatformTheme", "Abort")};
    const int choice =
        askButtonsRich(windowTitle(), tr("Die Daten wurden bearbeitet, aber noch nicht gespeichert.<br><br>Was wollen Sie tun?"),
                   PromptRequest::Warning, choices, 0);
    // The answer is the index in choices: 0 saves, 1 discards, and anything else keeps the dialog
    // open.
    if (choice == 0) {
        if (save())
            return true;
        const QStringList retry = {QCoreApplication::translate("QPlatformTheme", "Discard"),
                                   QCoreApplication::translate("QPlatformTheme", "Retry")};
        // Only Discard, index 0 in this list, lets the dialog close; otherwise it stays open with
        // its input.
        return askButtons(windowTitle(), tr("Die Daten konnten nicht gespeichert werden!"), PromptRequest::Critical, retry, 1) ==
               0;
    }
    return choice == 1;
}

void QuonDialog::closeEvent(QCloseEvent *event)
{
    if (maybeSave()) {
        event->accept();
        // The result is Accepted also when the user discarded the changes.
        setResult(QDialog::Accepted);
    } else {
        event->ignore();
    }
}

void QuonDialog::help()
{
    // metaObject() gives the class of the actual object, so each derived dialog with its own
    // Q_OBJECT asks for its own help text.
    HelpViewer::showHelp(QString::fromLatin1(metaObject()->className()));
}

void QuonDialog::mapEnterToTab()
{
    focusNextChild();
}

void QuonDialog::askForUndo()
{
    PromptRequest r;
    r.kind = PromptRequest::YesNo;
    r.title = windowTitle();
    r.text = tr("Sollen alle Eingaben seit dem letzten 'Speichern' gelöscht werden ?");
    r.icon = PromptRequest::Question;
    r.defaultButton = 1;
    if (UserPrompt::ask(r).accepted)
        undoAll();
}

void QuonDialog::print()
{
    // The window opens also without a print service, with file output, and
    // on the queue or instance an edit dialog printed on last (the dialogs
    // come and go, their print route stays).
    static LastPrintChoice lastChoice;
    const std::unique_ptr<QPrinter> printer = lastChoice.newPrinter();
    PrinterDialog dialog(printer.get(), this);
    // Leaving the window any other way keeps the earlier choice, as keep() comes only after this
    // test.
    if (dialog.exec() != 1)
        return;
    lastChoice.keep(printer.get());
    printPreview(printer.get());
}

void QuonDialog::preview()
{
    PrintPreview dialog(static_cast<QWidget *>(nullptr));
    // The preview paints through the same method as the real print, so both show the same
    // contents.
    connect(&dialog, &PrintPreview::paintRequested, this, &QuonDialog::printPreview);
    dialog.exec();
}

void QuonDialog::printPreview(QPrinter *printer)
{
    printJob(printer, windowTitle(), [this](QPainter *painter) {
        // Every run starts at 0 again, so a repeated preview does not continue where the last one
        // stopped.
        int position = 0;
        printContents(painter, position, 1);
        return true;
    });
}

void QuonDialog::printJob(QPrinter *printer, const QString &what,
                          const std::function<bool(QPainter *)> &paint)
{
    // Declared before the painter, so the painter is destroyed first.
    PrintJob job(printer);
    QPainter painter;
    if (!job.begin(&painter)) {
        FailureReport::show(windowTitle(), FailureReport::printFailure(job, what));
        return;
    }
    const bool painted = paint(&painter);
    // The job is ended even when painting failed. At most one message follows, and incomplete
    // painting takes precedence over a failed end.
    const bool ended = job.end(&painter);
    if (!painted)
        FailureReport::show(windowTitle(), FailureReport::printIncomplete(what));
    else if (!ended)
        FailureReport::show(windowTitle(), FailureReport::printFailure(job, what));
}

bool QuonDialog::askSaveDeletedRecord()
{
    const QStringList buttons{QCoreApplication::translate("QPlatformTheme", "Discard"),
                              QCoreApplication::translate("QPlatformTheme", "Save")};
    // Here Save is index 1, the reverse of maybeSave(), so the result is true only when the user
    // wants to keep the values.
    return askButtonsRich(windowTitle(),
                      tr("Der Datensatz wurde in der Datenbank gelöscht!<br>Was sollen mit den hier "
                         "angezeigten/eingegebenen Werten passieren? "),
                      PromptRequest::Warning, buttons, 0)
           == 1;
}
