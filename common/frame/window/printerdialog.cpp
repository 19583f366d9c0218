#include "printerdialog.h"

#include "failurereport.h"
#include "monotonicclock.h"
#include "printerwindow.h"
#include "printservice.h"
#include "userprompt.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QWidget>

namespace {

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

void PrinterDialog::setNotPrintedReport(const QString &title, const QString &what)
{
    m_reportTitle = title;
    m_reportWhat = what;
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
    // service, with the short limit: a service that does not answer is named
    // in one box and no window opens.
    QList<PrintService::Queue> queues;
    QString defaultQueue;
    QString reason;
    if (PrintService::queues(&queues, &defaultQueue, &reason) == PrintService::Silent) {
        if (!m_reportWhat.isEmpty()) {
            FailureReport::show(m_reportTitle, FailureReport::notPrinted(m_reportWhat, reason));
        } else {
            const QString title = m_parent ? m_parent->window()->windowTitle() : QString();
            FailureReport::show(title.isEmpty() ? tr("Drucken") : title,
                                tr("Der Druckerdialog lässt sich nicht öffnen: %1").arg(reason.toHtmlEscaped()));
        }
        return NoService;
    }
    if (!m_printer) {
        m_ownPrinter = PrintService::newPdfPrinter();
        m_printer = m_ownPrinter.get();
    }
    // The queue chosen before while the service still has it, else the
    // default queue, else the first; file output when there is none.
    QString chosen = m_printer->outputFileName().isEmpty() ? m_printer->printerName() : QString();
    const auto listed = [&queues](const QString &name) {
        for (const PrintService::Queue &queue : qAsConst(queues))
            if (queue.name == name)
                return true;
        return false;
    };
    if (chosen.isEmpty() || !listed(chosen))
        chosen = !defaultQueue.isEmpty() ? defaultQueue : queues.isEmpty() ? QString() : queues.first().name;
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setPageSize(QPageSize(QPageSize::A4));
    m_printer->setCopyCount(1);
    m_printer->setFromTo(0, 0);
    m_printer->setPrintRange(QPrinter::AllPages);
    PrintService::setSides(m_printer, QPrinter::DuplexNone);
    PrintService::setQueue(m_printer, chosen);
    if (!m_dialog)
        m_dialog = new PrinterWindow(m_printer, m_parent);
    if (!m_title.isEmpty())
        m_dialog->setWindowTitle(m_title);
    m_dialog->setQueues(queues, chosen);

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
                return 0;
            if (QFileInfo(name).suffix().isEmpty())
                name += QStringLiteral(".pdf");
            m_printer->setOutputFileName(name);
        }
    }
    return result;
}
