#include "printerdialog.h"

#include "failurereport.h"
#include "monotonicclock.h"
#include "printservice.h"
#include "userprompt.h"

#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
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

int PrinterDialog::run(QPrintDialog *dialog)
{
    return runner() ? runner()(dialog) : dialog->exec();
}

int PrinterDialog::exec()
{
    // The print dialog and a new printer ask the service for its queues on
    // the library's shared connection, which waits minutes for a service
    // that does not answer: asked first with the short limit, such a
    // service is named in one box and no dialog opens.
    QString reason;
    if (PrintService::probe(&reason) == PrintService::Silent) {
        const QString title = m_parent ? m_parent->window()->windowTitle() : QString();
        FailureReport::show(title.isEmpty() ? tr("Drucken") : title,
                            tr("Der Druckerdialog lässt sich nicht öffnen: %1").arg(reason.toHtmlEscaped()));
        return NoService;
    }
    if (!m_printer) {
        m_ownPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
        m_printer = m_ownPrinter.get();
    }
    if (m_printer) {
        m_printer->setOutputFormat(QPrinter::NativeFormat);
        m_printer->setPageSize(QPageSize(QPageSize::A4));
        m_printer->setCopyCount(1);
        m_printer->setFromTo(0, 0);
        m_printer->setPrintRange(QPrinter::AllPages);
        m_printer->setOutputFileName(QString());
    }
    if (!m_dialog)
        m_dialog = new QPrintDialog(m_printer, m_parent);

    const qint64 opened = MonotonicClock::nowMs();
    int result = run(m_dialog);
    m_printer = m_dialog->printer();

    if (result != QDialog::Accepted && MonotonicClock::nowMs() - opened < 200) {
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
        if (!m_printer->outputFileName().isEmpty()) {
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
