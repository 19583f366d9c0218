#include "quondocprinter.h"

#include "printjob.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

const QSizeF a4PagePoints = QPageSize::size(QPageSize::A4, QPageSize::Point);

namespace {
const double tenMillimetres = 28.346456692913385;

// A block's layout throws its shaped glyphs away once it is laid out, and
// painting it shapes the text again. The printed documents keep them: every
// page is painted right after the layout.
void keepShapedText(QTextDocument *document)
{
    if (!document)
        return;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
}
} // namespace

QuonDocPrinter::QuonDocPrinter() = default;

QuonDocPrinter::~QuonDocPrinter()
{
    clear();
}

void QuonDocPrinter::clear()
{
    delete body;
    delete header;
    delete footer;
    body = header = footer = nullptr;
    resizedImages.clear();
}

bool QuonDocPrinter::print(QPrinter *printer, QTextDocument *doc, QTextDocument *pageHeader, const QString &footerText,
                           PrintJob *job)
{
    clear();
    if (!doc || !printer)
        return false;
    const double screenDpi = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->logicalDotsPerInchX() : 96.0;
    const int printerDpi = printer->logicalDpiX();
    scale = printerDpi / screenDpi;
    qDebug() << "scale:" << scale << "resolutions: " << screenDpi << printerDpi;

    const QPageLayout layout = printer->pageLayout();
    const QRectF full = layout.fullRect(QPageLayout::Point);
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    const double left = qMax(tenMillimetres, paint.x());
    const double top = qMax(tenMillimetres, paint.y());
    const double right = qMax(tenMillimetres, full.width() - (paint.x() + paint.width()));
    const double bottom = qMax(tenMillimetres, full.height() - (paint.y() + paint.height()));
    const double d = printerDpi;
    pageRect = QRect(int((left - paint.x()) / 72 * d), int((top - paint.y()) / 72 * d),
                     int((full.width() - left - right) / 72 * d), int((full.height() - top - bottom) / 72 * d));

    scaling = true;
    body = doc->clone();
    body->setBaseUrl(doc->baseUrl());
    write(QStringLiteral("dummy"), body);

    if (pageHeader && !pageHeader->isEmpty()) {
        header = pageHeader->clone();
        write(QStringLiteral("dummy"), header);
    }

    // The footer text and the title are plain text.
    QString middle;
    if (!footerText.isEmpty()) {
        middle = footerText.toHtmlEscaped();
        middle.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    } else {
        middle = body->metaInformation(QTextDocument::DocumentTitle).toHtmlEscaped();
    }
    const QString html = QStringLiteral("<table width=\"100%\" boder=\"0\"><tr><td width=\"9%\" valign=\"bottom\">")
                         + QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"))
                         + QStringLiteral("</td><td align=\"center\" valign=\"bottom\">") + middle
                         + QStringLiteral("</td><td width=\"7%\"></td></tr></table>");
    footer = new QTextDocument;
    QFont font;
    font.setPointSize(8);
    footer->setDefaultFont(font);
    footer->setDefaultStyleSheet(QStringLiteral("a { text-decoration: none}"));
    footer->setHtml(html);
    write(QStringLiteral("dummy"), footer);

    return printPages(printer, job);
}

bool QuonDocPrinter::printPages(QPrinter *printer, PrintJob *job)
{
    if (!printer || !body)
        return false;
    const QPrinter::PrintRange range = printer->printRange();
    if (range == QPrinter::Selection || range == QPrinter::CurrentPage)
        return false;
    const int from = printer->fromPage();
    const int to = printer->toPage();

    PrintJob own(printer);
    PrintJob *used = job ? job : &own;
    QPainter painter;
    if (!used->begin(&painter)) {
        qWarning() << "QuonDocPrinter::printPages: the printer cannot be painted on";
        clear();
        return false;
    }
    keepShapedText(header);
    keepShapedText(footer);
    keepShapedText(body);
    QSizeF size(pageRect.width(), pageRect.height());
    int headerWidth = 0;
    int headerHeight = 0;
    if (header) {
        header->setPageSize(size);
        const QSizeF used = header->size();
        headerWidth = qRound(used.width());
        headerHeight = qRound(used.height());
        size.setHeight(size.height() - used.height());
    }
    QRect footerRect;
    if (footer) {
        footer->setPageSize(size);
        const QSizeF used = footer->size();
        footerRect = QRect(0, 0, qRound(used.width()), qRound(used.height()));
        size.setHeight(size.height() - used.height());
    }
    body->setPageSize(size);
    scaling = false;
    write(QString(), body);

    const QRectF docRect(QPointF(0, 0), body->size());
    QRectF view(0, 0, size.width(), size.height());
    const int pageCount = body->pageCount();
    for (int page = 1; view.intersects(docRect); ++page) {
        const bool inRange = (from == 0 || page >= from) && (to == 0 || page <= to);
        painter.resetTransform();
        painter.translate(pageRect.left(), pageRect.top());
        if (header) {
            if (inRange)
                header->drawContents(&painter, QRectF(0, 0, headerWidth, headerHeight));
            painter.translate(0, headerHeight);
        }
        if (footer) {
            painter.translate(0, size.height());
            if (inRange) {
                footer->drawContents(&painter, footerRect);
                painter.drawText(footerRect, Qt::AlignRight | Qt::AlignBottom,
                                 QStringLiteral("%1 / %2").arg(page).arg(pageCount));
            }
            painter.translate(0, -size.height());
        }
        painter.translate(0, -view.y());
        if (inRange) {
            body->drawContents(&painter, view);
            view.translate(0, size.height());
            if ((to == 0 || page < to) && view.intersects(docRect))
                printer->newPage();
        } else {
            view.translate(0, size.height());
        }
    }
    clear();
    return used->end(&painter);
}

bool QuonDocPrinter::documentBegin()
{
    resizedImages.clear();
    if (!scaling)
        return true;
    QFont font = document->defaultFont();
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * scale);
    else if (font.pixelSize() > 0)
        font.setPixelSize(qRound(font.pixelSize() * scale));
    document->setDefaultFont(font);
    document->setIndentWidth(document->indentWidth() * scale);
    int margin = 0;
    if (paragraphSpacing == 1)
        margin = QFontMetrics(font).height() / 2;
    else if (paragraphSpacing == 2)
        margin = QFontMetrics(font).height();
    QTextBlockFormat spacing;
    spacing.setBottomMargin(margin);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QTextCursor(block).mergeBlockFormat(spacing);
    return true;
}

bool QuonDocPrinter::documentEnd()
{
    // Put in the rescaled images, each at its own place, now that the walk is over.
    for (const auto &resized : qAsConst(resizedImages)) {
        QTextFrame *frame = resized.first;
        const auto position = QTextFrameFormat::Position(frame->frameFormat().intProperty(QTextFormat::CssFloat));
        QTextCursor cursor = frame->firstCursorPosition();
        cursor.deletePreviousChar();
        cursor.insertImage(resized.second, position);
    }
    resizedImages.clear();
    return true;
}

void QuonDocPrinter::frameBegin(QTextFrame *frame)
{
    if (!scaling)
        return;
    QTextFrameFormat format = frame->frameFormat();
    if (format.width().type() == QTextLength::FixedLength)
        format.setWidth(QTextLength(QTextLength::FixedLength, format.width().rawValue() * scale));
    if (format.height().type() == QTextLength::FixedLength)
        format.setHeight(QTextLength(QTextLength::FixedLength, format.height().rawValue() * scale));
    format.setBorder(format.border() * scale / 3);
    format.setLeftMargin(format.leftMargin() * scale);
    format.setRightMargin(format.rightMargin() * scale);
    format.setTopMargin(format.topMargin() * scale);
    format.setBottomMargin(format.bottomMargin() * scale);
    format.setPadding(format.padding() * scale);
    frame->setFrameFormat(format);
}

void QuonDocPrinter::tableBegin(QTextTable *table)
{
    if (!scaling) {
        breakTable(table);
        return;
    }
    QTextTableFormat format = table->format();
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(QBrush(QColor("black")));
    format.setCellPadding(format.cellPadding() * scale);
    table->setFormat(format);
    frameBegin(table);
}

void QuonDocPrinter::breakTable(QTextTable *table)
{
    const double pageHeight = document->pageSize().height();
    if (pageHeight <= 0)
        return;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    // The bounds of a frame need the whole body laid out, and every page-break
    // mark lays it out again from the table on. Block bounds need the layout
    // only up to their block, so the table is measured by its blocks, and its
    // bounds are asked only when the blocks cannot tell the same answer.
    double top = 0;
    int spansPages = -1; // not known yet, else 0 or 1
    const auto measureFrame = [&] {
        const QRectF bounds = layout->frameBoundingRect(table);
        top = bounds.top();
        spansPages = int(bounds.top() / pageHeight) != int((bounds.top() + bounds.height()) / pageHeight) ? 1 : 0;
    };
    if (!firstCellTop(table, &top))
        measureFrame();
    const bool nearPageEnd = ((int(top / pageHeight) + 1) * pageHeight - top) * 100 / pageHeight < 10;
    if (nearPageEnd && spansPages < 0) {
        // A block of the table ends inside the table: when the last one ends
        // on a later page than the table's top, the table spans pages.
        const QTextBlock last = document->findBlock(table->lastPosition() - 1);
        if (last.isValid() && last.isVisible() && last.position() > table->firstPosition()
            && last.position() < table->lastPosition()) {
            const QRectF rect = layout->blockBoundingRect(last);
            if (int((rect.top() + rect.height()) / pageHeight) > int(top / pageHeight))
                spansPages = 1;
        }
        if (spansPages < 0)
            measureFrame();
    }
    if (spansPages == 0)
        return;
    // Every change lays out the document again from the table on: a mark
    // that is there already is not set again.
    if (nearPageEnd && table->format().pageBreakPolicy() != QTextFormat::PageBreak_AlwaysBefore) {
        QTextTableFormat format = table->format();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        changeBody(table->firstPosition(), [&] { table->setFormat(format); });
    }
    for (QTextFrame::iterator it = table->begin(); !it.atEnd(); ++it) {
        QRectF rect;
        QTextCursor cursor;
        QTextFrame *child = it.currentFrame();
        if (child) {
            rect = layout->frameBoundingRect(child);
            qDebug() << "is a frame";
            cursor = child->firstCursorPosition();
        } else if (it.currentBlock().isValid()) {
            rect = layout->blockBoundingRect(it.currentBlock());
            cursor = QTextCursor(it.currentBlock());
        } else {
            continue;
        }
        const int page = int((rect.top() + rect.height()) / pageHeight);
        if (int(rect.top() / pageHeight) == page)
            continue;
        if (spansPages < 0) {
            // A block of a cell ends inside the table: when it crosses a page
            // end below the table's top, the table crosses it as well.
            if (!child && rect.top() >= top)
                spansPages = 1;
            else
                measureFrame();
            if (spansPages == 0)
                return;
        }
        const int row = table->cellAt(cursor).row();
        qDebug().noquote() << QString::asprintf(
            "break inside: %5.3f / %5.3f \t\t %5.3f / %5.3f \tbottom: %5.3f  page: %d row: %d", rect.left(),
            rect.top(), rect.width(), rect.height(), pageHeight, page, row);
        if (row <= 2) {
            qDebug() << "insert pagebreak before table";
            QTextCursor before = table->firstCursorPosition();
            before.movePosition(QTextCursor::PreviousBlock);
            markBreakAfter(before);
        } else {
            qDebug() << "add pagebreak to block";
            markBreakAfter(table->rowStart(cursor));
        }
    }
}

bool QuonDocPrinter::firstCellTop(QTextTable *table, double *top) const
{
    const QTextBlock first = document->findBlock(table->firstPosition());
    if (!first.isValid() || !first.isVisible() || first.position() != table->firstPosition()
        || document->frameAt(first.position()) != table)
        return false;
    // The block's bounds are the frames' offsets plus the block's own place
    // in its cell; the frame's bounds are the same offsets.
    const QRectF rect = document->documentLayout()->blockBoundingRect(first);
    if (!first.layout())
        return false;
    *top = rect.top() - first.layout()->position().y();
    return true;
}

void QuonDocPrinter::markBreakAfter(QTextCursor cursor)
{
    if (cursor.blockFormat().pageBreakPolicy() == QTextFormat::PageBreak_AlwaysAfter)
        return;
    QTextBlockFormat breakAfter;
    breakAfter.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    changeBody(cursor.block().position(), [&] { cursor.mergeBlockFormat(breakAfter); });
}

void QuonDocPrinter::changeBody(int from, const std::function<void()> &change)
{
    // The body is laid out only as far as it has been measured. A change lays
    // it out again from a little before the change to a little past the
    // measured part, and would take a block there that was never laid out for
    // an empty one: the change is announced up to the end of the body, so
    // that every block behind it is laid out afresh when the layout gets there.
    QTextCursor edit(document);
    edit.beginEditBlock();
    change();
    document->markContentsDirty(from, document->characterCount() - from);
    edit.endEditBlock();
}

void QuonDocPrinter::image(const QTextImageFormat &given)
{
    if (!scaling)
        return;
    QTextObject *object = document->objectForFormat(given);
    QTextImageFormat format = given;
    QString name = format.name();
    if (QDir::isRelativePath(name) && body && body->baseUrl().isLocalFile()) {
        const QFileInfo file(body->baseUrl().toLocalFile() + QLatin1Char('/') + name);
        name = file.exists() ? file.canonicalFilePath() : QString();
        format.setName(name);
    }
    double height = format.height();
    double width = format.width();
    if (height <= 0 || width <= 0) {
        const QImage picture(name);
        if (!picture.isNull()) {
            qDebug().noquote() << QString::asprintf("height: %f / %d  width: %f / %d", height, picture.height(), width,
                                                    picture.width());
            double factor = scale;
            if (height > 0)
                factor = scale * height / picture.height();
            else if (width > 0)
                factor = scale * width / picture.width();
            height = picture.height() * factor;
            width = picture.width() * factor;
        }
    } else {
        height *= scale;
        width *= scale;
    }
    if (height > pageRect.height() || width > pageRect.width()) {
        const double fit = qMin(pageRect.height() / height, pageRect.width() / width);
        height *= fit;
        width *= fit;
    }
    format.setHeight(height);
    format.setWidth(width);
    if (auto *frame = qobject_cast<QTextFrame *>(object))
        resizedImages.append(qMakePair(frame, format));
}
