/*
 * Streams the document as HTML while it is being walked, to a file of its own or to a device given
 * by the caller. Two pieces of running state decide which tags are due: list is the list currently
 * open, and charFormat with sizeLevel describes the character tags currently open.
 * startParagraph() and changeFormat() compare the new block or fragment with that state and write
 * just the difference. closeParagraph() feeds both an empty value, which closes what is open; it
 * runs before a table, at the end of a cell and at the end of the document.
 */
#include "quonhtmlwriter.h"

#include <QBuffer>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace {
// A number in its shortest form: 150, 37.5.
QString shortNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// Qt numbers its list styles downwards from disc (-1) through circle and square to decimal (-4),
// so the bullet styles are those greater than ListDecimal.
bool isBulletList(const QTextList *list)
{
    return list->format().style() > QTextListFormat::ListDecimal;
}
} // namespace

QuonHtmlWriter::QuonHtmlWriter() = default;

QuonHtmlWriter::~QuonHtmlWriter() = default;

// Sets externalDevice so that documentBegin() uses the target instead of opening a file. A target
// that is not open yet is opened here. documentEnd() closes it, even if the caller had opened it,
// so a caller that wants to go on using the device must open it again.
bool QuonHtmlWriter::write(QIODevice *target, QTextDocument *doc)
{
    if (!target)
        return false;
    externalDevice = true;
    device = target;
    if (!target->isOpen())
        target->open(QIODevice::WriteOnly);
    bool ok = false;
    if (target->isWritable()) {
        ok = QuonDocWriter::write(QString(), doc);
    } else {
        lastError = target->errorString();
    }
    externalDevice = false;
    device = nullptr;
    return ok;
}

// All text passes through here as UTF-8, which matches the charset declared in the page head.
void QuonHtmlWriter::put(const QString &text)
{
    output(device, text.toUtf8());
}

bool QuonHtmlWriter::documentBegin()
{
    // The running state is reset for each document, since the same writer can be used again. An
    // empty charFormat stands for text with no open tags.
    list = nullptr;
    firstBlock = true;
    charFormat = QTextCharFormat();
    if (!(externalDevice && device)) {
        if (!openOutput(file))
            return false;
        device = &file;
    }
    sizeLevel = 0;
    // Width in pixels at 96 to the inch. An A4 page of 595 points gives 595 / 72 * 96 = 793; a
    // document without a page size falls back to 535 points and gives 713.
    pageWidth = int(scaledPage(document->pageSize(), QPageSize::Inch).width() * 96);
    baseFontSize = document->defaultFont().pointSize();
    QString style;
    if (baseFontSize > 5) {
        style = QStringLiteral("<style>\nbody { \n    font-size: %1pt;\n   width: %2px;\n   margin: auto;\n"
                               "   font-family: Arial, sans-serif;\n}\n</style>\n")
                    .arg(baseFontSize)
                    .arg(pageWidth);
    } else {
        // Marks the base size as unusable, for instance when the default font is set in pixels and
        // reports -1. changeFormat() then writes no size tags.
        baseFontSize = -1;
    }
    if (device->isOpen() && !bodyOnly) {
        put(QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<title></title>\n"
                           "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">\n"));
        put(style);
        put(QStringLiteral("</head>\n<body>\n"));
    }
    return true;
}

bool QuonHtmlWriter::documentEnd()
{
    closeParagraph();
    if (!bodyOnly)
        put(QStringLiteral("\n</body></html>"));
    // Comes after the last put(), because the device is closed here. Clearing the pointer makes
    // the next write to a file open its output anew.
    const bool ok = closeOutput(device);
    device = nullptr;
    return ok;
}

// Opens whatever the block needs: a paragraph, a list, or nothing. Inside a table no paragraph tag
// is written, as alignment sits on the cell tag there.
void QuonHtmlWriter::startParagraph(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    const int policy = format.intProperty(QTextFormat::PageBreakPolicy);
    if (!firstBlock && !tableFormat.isTableFormat() && !list) {
        QString tag = QStringLiteral("<p");
        const int alignment = format.intProperty(QTextFormat::BlockAlignment);
        // Zero means that the block sets no alignment. The mask 15 keeps the horizontal flags, and
        // left needs no attribute because it is the default: AlignRight (2) gives right and
        // AlignHCenter (4) gives center.
        if (alignment != 0 && (alignment & 15) != Qt::AlignLeft)
            tag += (alignment & Qt::AlignRight) ? QStringLiteral(" align=\"right\"") : QStringLiteral(" align=\"center\"");
        if (policy == QTextFormat::PageBreak_AlwaysBefore)
            tag += QStringLiteral(" style='page-break-before:always'");
        else if (policy == QTextFormat::PageBreak_AlwaysAfter)
            tag += QStringLiteral(" style='page-break-after:always'");
        put(tag + QLatin1Char('>'));
    }
    QTextList *blockList = block.textList();
    // Compares list objects, not styles, so two neighbouring lists of the same style are still
    // closed and opened separately. The paragraph tag after the closing tag serves the block that
    // follows a list, since the branch above is skipped while a list is still open.
    if (blockList != list) {
        if (list)
            put(isBulletList(list) ? QStringLiteral("</ul><p>") : QStringLiteral("</ol><p>"));
        list = blockList;
        if (list)
            put(isBulletList(list) ? QStringLiteral("<ul>") : QStringLiteral("<ol>"));
    }
    firstBlock = false;
}

void QuonHtmlWriter::closeParagraph()
{
    // An invalid block belongs to no list, so this call ends a list that is still open.
    startParagraph(QTextBlock());
    if (!tableFormat.isTableFormat())
        put(QStringLiteral("</p>\n"));
    // An empty format differs from the current one in each attribute that is on, so this closes
    // the remaining character tags.
    changeFormat(QTextCharFormat());
}

void QuonHtmlWriter::writeBlock(const QTextBlock &block)
{
    // Tested before the check for an empty block, because a ruler usually sits in a paragraph
    // without text.
    if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        put(QStringLiteral("<hr>\n"));
    if (block.begin().atEnd())
        return;
    startParagraph(block);
    if (list)
        put(QStringLiteral("<li>"));
    // Images are requested as fragments so that fragment() can put the image tag exactly where the
    // placeholder stands in the text.
    walkFragments(block, true);
    if (list) {
        put(QStringLiteral("</li>\n"));
    } else if (!tableFormat.isTableFormat()) {
        // Ends the character tags inside the paragraph. In a table cell they stay open from block
        // to block until cellEnd() calls closeParagraph().
        changeFormat(QTextCharFormat());
        put(QStringLiteral("</p>\n"));
    }
}

// Writes tags for the attributes that differ from the previous fragment. Going from bold to bold
// italic gives just the opening italic tag, and going back to plain text gives both closing tags.
void QuonHtmlWriter::changeFormat(const QTextCharFormat &format)
{
    QString tags;
    if (format.fontUnderline() != charFormat.fontUnderline())
        tags += format.fontUnderline() ? QStringLiteral("<u>") : QStringLiteral("</u>");
    const bool strike = format.boolProperty(QTextFormat::FontStrikeOut);
    if (strike != charFormat.boolProperty(QTextFormat::FontStrikeOut))
        tags += strike ? QStringLiteral("<s>") : QStringLiteral("</s>");
    const bool italic = format.boolProperty(QTextFormat::FontItalic);
    if (italic != charFormat.boolProperty(QTextFormat::FontItalic))
        tags += italic ? QStringLiteral("<i>") : QStringLiteral("</i>");
    if (isBold(format) != isBold(charFormat))
        tags += isBold(format) ? QStringLiteral("<b>") : QStringLiteral("</b>");
    // Black stands for no colour, which is also what a format without a foreground returns. Red to
    // blue therefore closes one font tag and opens another, while red to black only closes.
    const QRgb black = qRgb(0, 0, 0);
    const QRgb oldColour = charFormat.foreground().color().rgb();
    const QColor newColour = format.foreground().color();
    if (newColour.rgb() != oldColour) {
        if (oldColour != black)
            tags += QStringLiteral("</font>");
        if (newColour.rgb() != black)
            tags += QStringLiteral("<font color=\"%1\" >").arg(newColour.name());
    }
    if (baseFontSize != -1) {
        const int size = pointSize(format);
        if (size != pointSize(charFormat)) {
            // Unwinds the old level to zero before the new one is built, so the number of closing
            // tags equals the number opened.
            for (; sizeLevel < 0; ++sizeLevel)
                tags += QStringLiteral("</small>");
            for (; sizeLevel > 0; --sizeLevel)
                tags += QStringLiteral("</big>");
            // One step per two points, rounded towards zero. With a base of 10, size 14 gives two
            // big tags, 11 gives none and 7 gives one small tag.
            sizeLevel = (size - baseFontSize) / 2;
            for (int i = 0; i < sizeLevel; ++i)
                tags += QStringLiteral("<big>");
            for (int i = 0; i > sizeLevel; --i)
                tags += QStringLiteral("<small>");
        }
    }
    charFormat = format;
    if (!tags.isEmpty())
        put(tags);
}

int QuonHtmlWriter::pointSize(const QTextCharFormat &format) const
{
    // A format without a size of its own is in the document's default size;
    // its QFont would carry the application's.
    if (!format.hasProperty(QTextFormat::FontPointSize) && !format.hasProperty(QTextFormat::FontPixelSize))
        return baseFontSize;
    return format.font().pointSize();
}

// Escapes the text first and adds markup afterwards. Anchors, image and link are joined into one
// string, and changeFormat() runs before it is written so that its tags precede the text.
void QuonHtmlWriter::fragment(const QTextFragment &frag, bool last)
{
    QString text = frag.text();
    // The ampersand has to be replaced first. Otherwise the "&lt;" made from "<" would be escaped
    // again to "&amp;lt;".
    text.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    text.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    text.replace(QLatin1Char('\''), QLatin1String("&#039;"));
    text.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    text.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    // The end of the block already breaks the line, so a separator at the very end would add an
    // empty one.
    if (last && text.endsWith(docLineSeparator))
        text.chop(1);
    text.replace(docLineSeparator, QLatin1String("<br>\n"));
    if (collapseSpaces) {
        // No-break spaces become plain ones before runs are reduced, so a mixed pair also shrinks
        // to one space.
        text.replace(docNoBreakSpace, QLatin1String(" "));
        text.replace(QRegularExpression(QStringLiteral(" {2,}")), QStringLiteral(" "));
    } else {
        text.replace(docNoBreakSpace, QLatin1String("&nbsp;"));
    }
    const QTextCharFormat format = frag.charFormat();
    // Done after the escaping, so the angle brackets of the image tag survive. Placeholders of
    // other objects, or of images when skipImages is set, are dropped.
    if (text.contains(docObjectReplacement)) {
        if (format.isImageFormat() && !skipImages)
            text.replace(docObjectReplacement, imageTag(format.toImageFormat()));
        else
            text.remove(docObjectReplacement);
    }
    // Links do not go through changeFormat(), so the colour or underline a document gives its
    // links is not written; the tags already open stay in force.
    const QString href = anchorHref(format);
    if (href.isEmpty())
        changeFormat(format);
    else
        text = QStringLiteral("<a href=\"%1\">").arg(href.toHtmlEscaped()) + text + QStringLiteral("</a>");
    const QStringList names = format.anchorNames();
    QString anchors;
    // Empty anchors ahead of the text are the jump targets for the "#name" links that anchorHref()
    // produces.
    for (const QString &name : names)
        anchors += QStringLiteral("<a name=\"%1\"></a>").arg(name.toHtmlEscaped());
    put(anchors + text);
}

// Treats the image name as a file to load. If that works, the picture is re-encoded as PNG and
// embedded, so the page does not depend on the file; otherwise the tag refers to the name. Uses
// document and therefore works only during write().
QString QuonHtmlWriter::imageTag(const QTextImageFormat &format) const
{
    QString tag;
    const QImage picture(format.name());
    if (!picture.isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QPixmap::fromImage(picture).save(&buffer, "PNG");
        tag = QStringLiteral("<img src=\"data:image/png;base64,%1\" ").arg(QString::fromLatin1(png.toBase64()));
    } else {
        tag = QStringLiteral("<img src=\"%1\" ").arg(format.name().toHtmlEscaped());
    }
    const double width = format.doubleProperty(QTextFormat::ImageWidth);
    const double height = format.doubleProperty(QTextFormat::ImageHeight);
    // Both sides must be set; with only one of them known no size is written and the browser uses
    // the picture's own.
    if (writeImageSize && width != 0 && height != 0)
        tag += QStringLiteral("width=\"%1\" height=\"%2\" ").arg(shortNumber(width), shortNumber(height));
    // An image that floats belongs to a frame, which holds its border and side; an image in the
    // text line has no such object and skips this.
    if (auto *frame = qobject_cast<QTextFrame *>(document->objectForFormat(format))) {
        const QTextFrameFormat frameFormat = frame->frameFormat();
        tag += QStringLiteral("border=\"%1\" ").arg(shortNumber(frameFormat.border()));
        if (frameFormat.position() == QTextFrameFormat::FloatLeft)
            tag += QStringLiteral("align=\"left\" hspace=\"10\" vspace=\"10\" ");
        else if (frameFormat.position() == QTextFrameFormat::FloatRight)
            tag += QStringLiteral("align=\"right\" hspace=\"10\" vspace=\"10\" ");
    }
    return tag + QLatin1Char('>');
}

void QuonHtmlWriter::tableBegin(QTextTable *)
{
    // Ends a list before the table starts. The base class has already set tableFormat, so no
    // paragraph tags are written by this call.
    closeParagraph();
    const QTextLength width = tableFormat.width();
    if (width.type() == QTextLength::FixedLength)
        put(QStringLiteral("<table width=\"%1\">\n").arg(shortNumber(width.rawValue())));
    else if (width.type() == QTextLength::PercentageLength)
        put(QStringLiteral("<table width=\"%1%\">\n").arg(shortNumber(width.rawValue())));
    else
        put(QStringLiteral("<table>\n"));
}

void QuonHtmlWriter::tableEnd()
{
    put(QStringLiteral("</table>\n"));
}

void QuonHtmlWriter::rowBegin(bool header)
{
    put(header ? QStringLiteral("\t<thead><tr>\n") : QStringLiteral("\t<tr>\n"));
}

void QuonHtmlWriter::rowEnd(bool header)
{
    put(header ? QStringLiteral("\t</tr></thead>\n") : QStringLiteral("\t</tr>\n"));
}

void QuonHtmlWriter::cellBegin(const QTextTableCell &cell, bool header)
{
    QString tag;
    if (header) {
        tag = QStringLiteral("\t\t<th");
        const QVector<QTextLength> constraints = tableFormat.columnWidthConstraints();
        // The list of constraints can be shorter than the number of columns, hence the size check.
        // The percentage loses its fraction: 33.7 becomes 33%.
        if (cell.column() < constraints.size()
            && constraints.at(cell.column()).type() == QTextLength::PercentageLength)
            tag += QStringLiteral(" width=\"%1%\" ").arg(int(constraints.at(cell.column()).rawValue()));
    } else {
        tag = QStringLiteral("\t\t<td");
    }
    bool aligned = false;
    const QTextFrame::iterator first = cell.begin();
    // The first block speaks for the whole cell, since blocks in a table get no paragraph tag that
    // could carry an alignment. A cell that starts with a nested frame takes none.
    if (!first.atEnd() && !first.currentFrame() && first.currentBlock().isValid()) {
        const int alignment = first.currentBlock().blockFormat().intProperty(QTextFormat::BlockAlignment);
        if (alignment != 0 && (alignment & 15) != Qt::AlignLeft) {
            tag += (alignment & Qt::AlignRight)  ? QStringLiteral(" align=\"right\"")
                   : (alignment & Qt::AlignLeft) ? QStringLiteral(" align=\"left\"")
                                                 : QStringLiteral(" align=\"center\"");
            aligned = true;
        }
    }
    // Browsers centre header cells by default, so left has to be stated.
    if (!aligned && header)
        tag += QStringLiteral(" align=\"left\"");
    // Covered positions produce no output because coveredCell() is not overridden, as HTML
    // expects: a cell over two columns is one tag with colspan 2.
    if (cell.columnSpan() > 1)
        tag += QStringLiteral(" colspan=\"%1\"").arg(cell.columnSpan());
    if (cell.rowSpan() > 1)
        tag += QStringLiteral(" rowspan=\"%1\"").arg(cell.rowSpan());
    put(tag + QStringLiteral(">\n"));
}

void QuonHtmlWriter::cellEnd(bool header)
{
    // Closes lists and character tags before the cell tag, so that bold or colour does not run on
    // into the next cell.
    closeParagraph();
    put(header ? QStringLiteral("\t\t</th>\n") : QStringLiteral("\t\t</td>\n"));
}
