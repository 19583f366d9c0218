/*
 * Sends one text document to paper, preview, PDF, spreadsheet or office files. Each route sets
 * outputMode, calls build to fill document and then passes it to a printer or to the writer that
 * fits the file. The file routes share chooseSaveFile, which leaves the path in fileName, and
 * openOrReport, which ends them. The paged routes meet in printDocument, where an empty document
 * and header mean that paint draws the page itself. outputMode has to be set before build, so that
 * build can depend on it.
 */
#include "doccreator.h"

#include "basetext.h"
#include "competition.h"
#include "failurereport.h"
#include "printerdialog.h"
#include "printjob.h"
#include "printpreview.h"
#include "printservice.h"
#include "quoncsvwriter.h"
#include "quondocprinter.h"
#include "quonexcelwriter.h"
#include "quonhtmlwriter.h"
#include "quonprops.h"
#include "quonrtfwriter.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QRegExp>
#include <QTextDocumentWriter>
#include <QUrl>
#include <memory>

namespace {

// One check shared by all creators, made on first use. While it is empty, folderWritable asks the
// file system.
DocCreator::WritableCheck &writableCheck()
{
    static DocCreator::WritableCheck check;
    return check;
}

bool folderWritable(const QString &folder)
{
    if (writableCheck())
        return writableCheck()(folder);
    return QFileInfo(folder).isWritable();
}

// The extensions a file-dialog filter names: the text after "(" without
// "*", "." and ")", split at blanks.
QStringList filterExtensions(const QString &filter)
{
    // "PDF document ( *.pdf )" gives "pdf". Text before the bracket is ignored, so the format name
    // in "Excel 2007  - xslx( *.xlsx )" does not count and only "xlsx" comes out. A filter without
    // a bracket gives an empty list.
    const int open = filter.indexOf(QLatin1Char('('));
    QString text = open < 0 ? QString() : filter.mid(open + 1);
    text.remove(QRegExp(QStringLiteral("[*.\\)]")));
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The office pages: A4 in points less 60 each way.
QSizeF officePageSize(QPrinter::Orientation orientation)
{
    const QSizeF portrait(a4PagePoints.width() - 60, a4PagePoints.height() - 60);
    return orientation == QPrinter::Landscape ? portrait.transposed() : portrait;
}

QPageLayout::Orientation pageOrientation(QPrinter::Orientation orientation)
{
    return orientation == QPrinter::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

} // namespace

DocCreator::DocCreator(int id)
    : wettkampfId(id)
{
}

DocCreator::~DocCreator() = default;

void DocCreator::setWritableCheck(WritableCheck check)
{
    writableCheck() = std::move(check);
}

void DocCreator::setWettkampf(int id)
{
    wettkampfId = id;
}

QString DocCreator::title()
{
    return QStringLiteral("Title");
}

QWidget *DocCreator::optionWidget(QWidget *parent)
{
    // The label is made at the first call; later calls return the same one, whatever parent they
    // name.
    if (!options)
        options = new QLabel(parent);
    return options;
}

int DocCreator::supportedOutputs()
{
    return PrintOutput | PreviewOutput | PdfOutput | SpreadsheetOutput | OfficeOutput;
}

QString DocCreator::defaultFileName()
{
    return QString();
}

QString DocCreator::documentName()
{
    return title();
}

void DocCreator::build()
{
    document.clear();
}

bool DocCreator::paint(QPainter *)
{
    return false;
}

void DocCreator::print()
{
    // The print window offers what the print service answered, and file
    // output; where the service does not answer, its state line says so.
    // The window opens on the queue or instance chosen at the last print.
    const std::unique_ptr<QPrinter> printer = printChoice.newPrinter();
    PrinterDialog dialog(printer.get(), nullptr);
    dialog.setWindowTitle(tr("Print Document"));
    dialog.setNoPrinterHint(false);
    // 1 is QDialog::Accepted. After a cancel neither the remembered printer nor the document is
    // touched.
    if (dialog.exec() != 1)
        return;
    printChoice.keep(printer.get());
    outputMode = PagedMode;
    build();
    print(printer.get());
}

void DocCreator::preview()
{
    PrintPreview preview(nullptr, Qt::WindowFlags());
    // The overload that takes a printer is connected, not the one that opens the print window. It
    // can run repeatedly on the document that is built once before exec.
    connect(&preview, &PrintPreview::paintRequested, this, QOverload<QPrinter *>::of(&DocCreator::print));
    outputMode = PagedMode;
    build();
    preview.exec();
}

// Calls printDocument directly instead of print(QPrinter *), so a failure is told only once, by
// openOrReport.
void DocCreator::pdf()
{
    std::unique_ptr<QFileDialog> dialog(saveDialog(tr("Export PDF"), {QStringLiteral("PDF document ( *.pdf )")}));
    if (!chooseSaveFile(dialog.get()))
        return;
    // A PDF file needs nothing of the print service.
    const std::unique_ptr<QPrinter> printer = PrintService::newPdfPrinter();
    printer->setOutputFileName(fileName);
    printer->setPageOrientation(pageOrientation(orientation));
    outputMode = PagedMode;
    build();
    // A file that could not be begun or came out empty is reported, and an
    // older file of the same name is not opened as if it were new.
    PrintJob job(printer.get());
    const bool painted = printDocument(printer.get(), job);
    const QFileInfo written(fileName);
    openOrReport(painted && written.isFile() && written.size() > 0);
}

void DocCreator::excel()
{
    std::unique_ptr<QFileDialog> dialog(saveDialog(tr("Export Excel"),
                                                   {QStringLiteral("Excel 2007  - xslx(") + QStringLiteral(" *.xlsx ")
                                                        + QStringLiteral(")"),
                                                    QStringLiteral("Excel 2003   - xls(") + QStringLiteral(" *.xls ")
                                                        + QStringLiteral(" )"),
                                                    QStringLiteral("CSV Text document (") + QStringLiteral(" *.csv ")
                                                        + QStringLiteral(" )")}));
    if (!chooseSaveFile(dialog.get()))
        return;
    // Read after chooseSaveFile, which has compared the suffix with the filters and may have
    // changed the name.
    const QString suffix = QFileInfo(fileName).suffix();
    outputMode = SpreadsheetMode;
    build();
    // A4 in inches, as the sheets take their paper from it.
    const QSizeF a4Inches(8.26, 11.69);
    // Landscape swaps the sides, giving 11.69 by 8.26.
    document.setPageSize(orientation == QPrinter::Landscape ? a4Inches.transposed() : a4Inches);
    // Only the csv suffix, in upper or lower case, selects the text writer; xlsx and xls both go
    // to writeSpreadsheet, which receives the full name.
    const bool written = suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0 ? writeCsv(fileName)
                                                                                          : writeSpreadsheet(fileName);
    openOrReport(written);
}

void DocCreator::word()
{
    std::unique_ptr<QFileDialog> dialog(saveDialog(tr("Export Word"),
                                                   {QStringLiteral("RichText  - rtf(") + QStringLiteral(" *.rtf ")
                                                        + QStringLiteral(")"),
                                                    QStringLiteral("Office 2003  - odt(") + QStringLiteral(" *.odt ")
                                                        + QStringLiteral(" )"),
                                                    QStringLiteral("HTML document (") + QStringLiteral(" *.html ")
                                                        + QStringLiteral(" )")}));
    if (!chooseSaveFile(dialog.get()))
        return;
    const QString suffix = QFileInfo(fileName).suffix();
    outputMode = OfficeMode;
    build();
    qDebug() << "document size:" << document.size() << "pageSize:" << document.pageSize();
    document.setPageSize(officePageSize(orientation));
    bool written;
    // A suffix other than rtf and odt ends up as HTML, so this chain has to grow along with the
    // filters above.
    if (suffix.compare(QLatin1String("rtf"), Qt::CaseInsensitive) == 0)
        written = writeRtf(fileName);
    else if (suffix.compare(QLatin1String("odt"), Qt::CaseInsensitive) == 0)
        written = writeOdt(fileName);
    else
        written = writeHtml(fileName);
    openOrReport(written);
}

// Both outcomes name the path in fileName, so it must not be cleared before this call. A written
// file is opened with the program the desktop assigns to it.
void DocCreator::openOrReport(bool written)
{
    if (written)
        QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    else
        showMessage(tr("Die Daten %1 konnten nicht erstellt werden!").arg(fileName), PromptRequest::Critical);
}

// The caller owns the dialog, as it has no parent. filters must not be empty, because the first
// one is preselected.
QFileDialog *DocCreator::saveDialog(const QString &caption, const QStringList &filters)
{
    auto *dialog = new QFileDialog(nullptr, caption);
    dialog->setNameFilters(filters);
    dialog->selectNameFilter(filters.first());
    return dialog;
}

// Returns true with the final path in fileName, or false with fileName empty. The routes stop on
// false before they build anything.
bool DocCreator::chooseSaveFile(QFileDialog *dialog)
{
    fileName = defaultFileName();
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // The dialog's own overwrite question is off because the name can still change below; the
    // question follows for the final name.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, true);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setModal(true);
    dialog->setDirectory(QuonProps::instance()->get(QStringLiteral("PrintPath"), "."));
    dialog->selectFile(fileName);
    if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) {
        fileName.clear();
        return false;
    }
    fileName = dialog->selectedFiles().first();

    QStringList extensions;
    for (const QString &filter : dialog->nameFilters())
        extensions << filterExtensions(filter);
    const QString suffix = QFileInfo(fileName).suffix();
    qDebug() << suffix << "extentions:" << extensions;
    // A suffix known to one of the filters is kept, even if another filter is selected:
    // "liste.csv" stays as it is under the xlsx filter. "liste" has none and "liste.v2" has an
    // unknown one, so both go to ensureSuffix with the first extension of the selected filter.
    if (suffix.isEmpty() || !extensions.contains(suffix, Qt::CaseInsensitive)) {
        const QStringList chosen = filterExtensions(dialog->selectedNameFilter());
        if (!chosen.isEmpty())
            ensureSuffix(fileName, chosen.first());
    }

    // Must be set up after the suffix step, so that the folder and existence checks apply to the
    // name that will be written.
    const QFileInfo info(fileName);
    const QString folder = info.absolutePath();
    if (!folderWritable(folder)) {
        PromptRequest request;
        request.kind = PromptRequest::Message;
        request.title = QStringLiteral("Dir");
        request.icon = PromptRequest::Warning;
        request.text = tr("Das Verzeichnis ist <b>schreibgeschützt</b>.<br>Die Datei kann nicht angelegt werden!");
        request.richText = true;
        UserPrompt::ask(request);
        fileName.clear();
        return false;
    }
    // Remembered before the overwrite question, so the next dialog starts in this folder even if
    // the user declines.
    QuonProps::instance()->setString(QStringLiteral("PrintPath"), QDir(folder).absolutePath());
    // The preset answer is no. Declining clears fileName, which makes the result false.
    if (info.exists()
        && !askYesNo(QStringLiteral("Datei existiert"), baseText(85).arg(info.fileName()), PromptRequest::Warning,
                     false))
        fileName.clear();
    return !fileName.isEmpty();
}

void DocCreator::print(QPrinter *printer)
{
    // The printer of the print route, the preview's pages and its print and
    // PDF buttons come here; a job that did not print is told once.
    PrintJob job(printer);
    // Both conditions are needed: a false result is not reported when the job itself counts as
    // printed.
    if (!printDocument(printer, job) && job.result() != PrintJob::Printed)
        FailureReport::show(QStringLiteral("Lumo - Qt"), FailureReport::printFailure(job, documentName()));
}

bool DocCreator::printDocument(QPrinter *printer, PrintJob &job)
{
    // Has to be set before painting begins, or the first page would not have it.
    printer->setPageOrientation(pageOrientation(orientation));
    // Documents that draw their pages keep the body empty and build no page
    // header. A text document with an empty body (a list without starters)
    // still gets its page with the page header and the footer.
    if (document.isEmpty() && header.isEmpty()) {
        QPainter painter;
        if (!job.begin(&painter))
            return false;
        // What paint returns is not used; job.end decides whether the page counts as printed.
        paint(&painter);
        return job.end(&painter);
    }
    QuonDocPrinter docPrinter;
    return docPrinter.print(printer, &document, &header, footer, &job);
}

// The page header and footer are passed along with the body. The ODT, spreadsheet and CSV writers
// receive the body alone.
bool DocCreator::writeRtf(const QString &name)
{
    QuonRtfWriter writer;
    return writer.write(name, &document, &header, footer);
}

bool DocCreator::writeOdt(const QString &name)
{
    // Opened here: Qt's ODF writer leaves its archive writer behind when it
    // cannot open the file itself.
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextDocumentWriter writer(&file, "ODF");
    return writer.write(&document);
}

bool DocCreator::writeSpreadsheet(const QString &name)
{
    QuonExcelWriter writer;
    // The names have to be in the writer before write starts.
    writer.sheetNames = sheetNames;
    return writer.write(name, &document);
}

bool DocCreator::writeCsv(const QString &name)
{
    QuonCsvWriter writer;
    return writer.write(name, &document);
}

// Joins header, body and footer into one HTML text and has it parsed again as a single document. A
// non-empty htmlBody takes the place of the document's own HTML. document is overwritten in the
// process, so another output needs a new build first.
bool DocCreator::writeHtml(const QString &name)
{
    QString html = header.toHtml("utf8") + QStringLiteral("<p clear=\"all\">");
    html += htmlBody.isEmpty() ? document.toHtml("utf8") : htmlBody;
    html += QStringLiteral("<p clear=\"all\">") + footer;
    document.setHtml(html);
    QuonHtmlWriter writer;
    const bool written = writer.write(name, &document);
    // Emptied so that a later run that sets no htmlBody falls back to the document.
    htmlBody.clear();
    return written;
}

// Fills header with the title, the competition's name, its place and its date. orientation must be
// set beforehand, since the page size depends on it. A header filled here also makes printDocument
// take the text route, even when the body is empty.
void DocCreator::buildPageHeader(const Competition &competition)
{
    const QString titlePiece = QStringLiteral("<H2>") + documentName() + QStringLiteral("</H2>");
    // Names and places are the user's text, shown as text.
    const QString namePiece = QStringLiteral("<big>") + competition.Name.toHtmlEscaped() + QStringLiteral("</big>\n");
    // An invalid date leaves its part empty, so the place stands alone.
    const QString date = competition.Datum.isValid() ? competition.Datum.toString(QStringLiteral("dd.MM.yyyy"))
                                                     : QString();
    const QString placePiece = QStringLiteral("<big>") + competition.Ort.toHtmlEscaped()
                               + QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") + date + QStringLiteral("</big>\n");
    const QString imageTag = QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">");

    QString html;
    // Without the header layout setting, a table places the two logos left and right of the
    // centred texts. With it, a centred paragraph holds a banner and the texts chosen by the
    // content bits.
    if (!QuonProps::getHeaderLayout()) {
        QSize leftSize, rightSize;
        const QImage left = QuonProps::getHeaderLogo(0);
        if (!left.isNull()) {
            // Only the size is taken from the scaled copy. An image of 300 by 200 has to fit into
            // 150 by 64 and yields 96 by 64. The file is saved at full size and the tag shrinks it
            // for display.
            leftSize = left.scaled(150, 64, Qt::KeepAspectRatio, Qt::FastTransformation).size();
            // The HTML refers to images by file name, so the logo is written to the working
            // directory under the same relative name as in the tag.
            left.save(QStringLiteral("logo_left.png"), "PNG");
        }
        const QImage right = QuonProps::getHeaderLogo(1);
        if (!right.isNull()) {
            rightSize = right.scaled(150, 64, Qt::KeepAspectRatio, Qt::FastTransformation).size();
            right.save(QStringLiteral("logo_right.png"), "PNG");
        }
        html = QStringLiteral("<table width=\"100%\">\n<tr><td width=\"20%\" align=\"left\">\n");
        if (!left.isNull())
            html += imageTag.arg(QStringLiteral("logo_left.png")).arg(leftSize.width()).arg(leftSize.height());
        html += QStringLiteral("</td><td width=\"60%\" align=\"center\" valign=\"middle\">\n");
        html += titlePiece + namePiece + QStringLiteral("<br>") + placePiece;
        html += QStringLiteral("</td><td width=\"20%\" align=\"right\">\n");
        if (!right.isNull())
            html += imageTag.arg(QStringLiteral("logo_right.png")).arg(rightSize.width()).arg(rightSize.height());
        html += QStringLiteral("</td></tr></table>\n");
    } else {
        const int content = QuonProps::getHeaderContent();
        html = QStringLiteral("<p align=\"center\">\n");
        const QImage banner = QuonProps::getHeaderLogo(2);
        if (!banner.isNull()) {
            banner.save(QStringLiteral("logo_banner.png"), "PNG");
            // With this setting the banner is fitted into 730 by the maximum height, keeping its
            // proportions. Otherwise the tag gives no size and the image appears at its own.
            if (QuonProps::getBannerLayout()) {
                const QSize size = banner.scaled(730, QuonProps::getHeaderMaxHeight(), Qt::KeepAspectRatio,
                                                 Qt::FastTransformation)
                                       .size();
                html += imageTag.arg(QStringLiteral("logo_banner.png")).arg(size.width()).arg(size.height());
            } else {
                html += QStringLiteral("<img src=\"%1\" >").arg(QStringLiteral("logo_banner.png"));
            }
        }
        // Bit 1 adds the title, bit 2 the name, bit 4 the place with the date. A value of 7 gives
        // all three with blanks between name and place; 5 gives the title and then the place
        // without these blanks; 0 leaves only the banner.
        if (content & 1)
            html += titlePiece;
        if (content & 2) {
            html += namePiece;
            if (content & 4)
                html += QStringLiteral("&nbsp;&nbsp;&nbsp;&nbsp;") + placePiece;
        } else if (content & 4) {
            html += placePiece;
        }
        html += QStringLiteral("</p>");
    }

    header.clear();
    // The default font is set before the HTML is parsed, as the sizes of the heading and the <big>
    // texts are relative to it.
    QFont font = header.defaultFont();
    font.setPointSize(10);
    header.setDefaultFont(font);
    header.setPageSize(officePageSize(orientation));
    header.setHtml(html);
    qDebug().noquote() << html;
}
