#include "printerdialog.h"

#include "monotonicclock.h"
#include "printerwindow.h"
#include "printservice.h"
#include "userprinter.h"
#include "userprompt.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintEngine>
#include <QPrinter>
#include <QWidget>

namespace {

// What the print window and its preparation change on a printer: a print
// that was not accepted gives the printer back as it was, so that the queue
// or instance chosen before, and its options, are what the next opening
// finds.
struct PrinterSettings
{
    QString choice;
    QString file;
    int copies = 1;
    bool collate = true;
    QPrinter::PrintRange range = QPrinter::AllPages;
    int from = 0;
    int to = 0;
    int sides = QPrinter::DuplexNone;
};

PrinterSettings settingsOf(const QPrinter *printer)
{
    PrinterSettings kept;
    kept.choice = PrintService::choice(printer);
    kept.file = printer->outputFileName();
    kept.copies = printer->copyCount();
    kept.collate = printer->collateCopies();
    kept.range = printer->printRange();
    kept.from = printer->fromPage();
    kept.to = printer->toPage();
    kept.sides = PrintService::sides(printer);
    return kept;
}

void restore(QPrinter *printer, const PrinterSettings &kept)
{
    // On the engine, as PrintService::setQueue does: the printer's own
    // setter would ask the service about the queue.
    PrintService::setChoice(printer, kept.choice);
    if (!kept.file.isEmpty())
        printer->printEngine()->setProperty(QPrintEngine::PPK_OutputFileName, kept.file);
    printer->setCopyCount(kept.copies);
    printer->setCollateCopies(kept.collate);
    printer->setFromTo(kept.from, kept.to);
    printer->setPrintRange(kept.range);
    PrintService::setSides(printer, kept.sides);
}

PrinterDialog::DialogRunner &runner()
{
    static PrinterDialog::DialogRunner r;
    return r;
}

PrinterDialog::FileAsker &fileAsker()
{
    static PrinterDialog::FileAsker f;
    return f;
}

} // namespace

PrinterDialog::PrinterDialog(QPrinter *printer, QWidget *parent)
    : m_printer(printer)
    , m_parent(parent)
{
}

PrinterDialog::~PrinterDialog()
{
    delete m_dialog;
}

void PrinterDialog::setDialogRunner(DialogRunner r)
{
    runner() = std::move(r);
}

void PrinterDialog::setFileAsker(FileAsker f)
{
    fileAsker() = std::move(f);
}

void PrinterDialog::setWindowTitle(const QString &title)
{
    m_title = title;
}

void PrinterDialog::setNoPrinterHint(bool on)
{
    m_noPrinterHint = on;
}

int PrinterDialog::run(PrinterWindow *dialog)
{
    return runner() ? runner()(dialog) : dialog->exec();
}

int PrinterDialog::exec()
{
    // What the print window offers comes from one exchange with the
    // service, with the short limit, and from the user's own choices, which
    // need no service. The window opens whatever the service answered: file
    // output needs none, and the state line says why no queue is listed.
    QList<PrintService::Queue> queues;
    QString serviceDefault;
    QString reason;
    QString note;
    if (PrintService::queues(&queues, &serviceDefault, &reason) != PrintService::Answers)
        note = tr("Kein Drucker aufgeführt: %1").arg(reason);
    else if (queues.isEmpty())
        note = tr("Beim Druckdienst ist kein Drucker eingerichtet.");
    const UserPrinter user = UserPrinter::read();
    if (!m_printer) {
        m_ownPrinter = PrintService::newPdfPrinter();
        m_printer = m_ownPrinter.get();
    }
    QStringList listed;
    for (const PrintService::Queue &queue : qAsConst(queues))
        listed << queue.name;
    // The queue or instance chosen before while the service still has the
    // queue (the printer keeps it, also for a new window; a printer of the
    // caller's own keeps only the queue, and this dialog the instance), else
    // the user's own default, else the service's, else the first; file
    // output when there is none. An instance no longer set up prints as its
    // queue.
    QString chosen = m_printer->outputFileName().isEmpty() ? PrintService::choice(m_printer) : QString();
    const QString chosenQueue = UserPrinter::queueOf(chosen);
    if (chosen == chosenQueue && UserPrinter::queueOf(m_chosenEntry) == chosen)
        chosen = m_chosenEntry;
    if (!chosenQueue.isEmpty() && listed.contains(chosenQueue)) {
        if (chosen != chosenQueue && !user.instance(chosen))
            chosen = chosenQueue;
    } else {
        chosen = user.defaultAmong(listed);
        if (chosen.isEmpty())
            chosen = !serviceDefault.isEmpty() ? serviceDefault : listed.value(0);
    }
    // A print not accepted leaves the printer as it is now.
    const PrinterSettings before = settingsOf(m_printer);
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    // What an instance brought goes with it: the copies, their collation,
    // the pages and the sides are the defaults again.
    m_printer->setCopyCount(1);
    m_printer->setCollateCopies(true);
    m_printer->setFromTo(0, 0);
    m_printer->setPrintRange(QPrinter::AllPages);
    PrintService::setSides(m_printer, QPrinter::DuplexNone);
    PrintService::setQueue(m_printer, UserPrinter::queueOf(chosen));
    if (!m_dialog)
        m_dialog = new PrinterWindow(m_printer, m_parent);
    if (!m_title.isEmpty())
        m_dialog->setWindowTitle(m_title);
    m_dialog->setQueues(queues, chosen, user.instances(), note);

    const qint64 opened = MonotonicClock::nowMs();
    int result = run(m_dialog);
    m_printer = m_dialog->printer();

    if (m_noPrinterHint && result != QDialog::Accepted && MonotonicClock::nowMs() - opened < 200) {
        PromptRequest r;
        r.kind = PromptRequest::Message;
        r.title = m_dialog->windowTitle();
        r.icon = PromptRequest::Warning;
        r.text = tr("Der Druckerdialog konnte nicht geöffnet werden.<br><br>Wahrscheinlich ist auf dem "
                    "Computer <b>kein oder kein Standarddrucker</b> eingerichtet.");
        r.richText = true;
        UserPrompt::ask(r);
    }

    if (m_printer) {
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setFullPage(false);
        m_printer->setCreator(QStringLiteral("Lumo"));
        if (m_asksForFile && !m_printer->outputFileName().isEmpty()) {
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            qDebug() << "PrintDialog: setting outputformat to PDF";
            const QString caption = QStringLiteral("Export to PDF");
            const QString filter = QStringLiteral("*.pdf");
            QString name = fileAsker()
                               ? fileAsker()(m_parent, caption, m_printer->outputFileName(), filter)
                               : QFileDialog::getSaveFileName(m_parent, caption, m_printer->outputFileName(),
                                                              filter);
            if (name.isEmpty())
                result = 0;
            else if (QFileInfo(name).suffix().isEmpty())
                name += QStringLiteral(".pdf");
            if (result == QDialog::Accepted)
                m_printer->setOutputFileName(name);
        }
    }
    if (result == QDialog::Accepted)
        m_chosenEntry = m_dialog->chosenEntry();
    else if (m_printer)
        restore(m_printer, before);
    return result;
}
