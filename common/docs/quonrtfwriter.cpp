/*
 * Turns a QTextDocument into RTF by answering the callbacks of the base class's document walk with
 * control words written straight to the output file. The four-argument write stores header and
 * footer first, because documentBegin replays both through the same callbacks before the body
 * starts. Widths and page measures are kept in twips, 20 to the point, and textWidth, set in
 * documentBegin, is the base for table and picture widths. tableDepth decides between plain and
 * nested table syntax, so tableBegin and tableEnd must stay paired around the row and cell
 * callbacks.
 */
#include "quonrtfwriter.h"

#include <QBuffer>
#include <QDebug>
#include <QImage>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>

namespace {
// Column widths of a table: its constraints, every column without one
// counting as variable.
QVector<QTextLength> columnConstraints(QTextTable *table)
{
    QVector<QTextLength> constraints = table->format().columnWidthConstraints();
    // Padding to the column count lets callers index the result by any column without a range
    // check.
    while (constraints.size() < table->columns())
        constraints.append(QTextLength());
    return constraints;
}

// Sum of the percentage constraints (truncated after each addition) and the
// number of the others.
void constraintShares(const QVector<QTextLength> &constraints, int &percentSum, int &others)
{
    // With 33.3% twice and one free column the sum goes 0, 33, 66 and others is 1. Fixed widths
    // are counted in others as well, not only variable ones.
    percentSum = 0;
    others = 0;
    for (const QTextLength &length : constraints) {
        if (length.type() == QTextLength::PercentageLength)
            percentSum = int(percentSum + length.rawValue());
        else
            ++others;
    }
}

// The alignment flags of a block format, left when it has none.
int blockAlignment(const QTextBlockFormat &format)
{
    // intProperty gives 0 for a property that was not set, which is how a block without alignment
    // is told apart.
    const int alignment = format.intProperty(QTextFormat::BlockAlignment);
    return alignment == 0 ? int(Qt::AlignLeft) : alignment;
}
} // namespace

QuonRtfWriter::QuonRtfWriter() = default;

QuonRtfWriter::~QuonRtfWriter() = default;

bool QuonRtfWriter::write(const QString &name, QTextDocument *doc, QTextDocument *header, const QString &footer)
{
    // Both parts are kept in members because documentBegin needs them, and it runs only inside the
    // base class's write. The header is copied by way of HTML; clearing it when there is none
    // stops the header of an earlier export from reappearing.
    if (header)
        headerDocument.setHtml(header->toHtml());
    else
        headerDocument.clear();
    // The footer text is plain text: escaped before it becomes HTML.
    QString text = footer.toHtmlEscaped();
    // This must follow the escaping, or the inserted break tags would be escaped too and show up
    // as text.
    text.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    footerHtml = QStringLiteral("<p align=\"center\">") + (footer.isEmpty() ? QStringLiteral("erstellt mit Tavix-Qt") : text);
    return QuonDocWriter::write(name, doc);
}

void QuonRtfWriter::put(const QString &text)
{
    // Latin-1 is enough for control words, but characters beyond it would be lost here. That is
    // why fragment encodes document text itself and hands its bytes to output directly.
    output(&file, text.toLatin1());
}

bool QuonRtfWriter::documentBegin()
{
    if (!openOutput(file))
        return false;
    // The table state starts afresh, so the writer can be used for several documents in a row.
    tableDepth = 0;
    tableWidth = -1;
    // The outermost brace opened here is closed in documentEnd. The colour table starts with an
    // empty automatic entry, so index 1 is black, and the cell borders in rowDefinition refer to
    // it.
    put(QStringLiteral("{\\rtf1\\ansi\\deff0 {\\fonttbl {\\f0 Arial;}}\n"
                       "{\\colortbl;\\red0\\green0\\blue0;\\red255\\green0\\blue0;}\n"
                       "{\\info{\\author Tavix-Qt}}\n"));

    const QSizeF paper = paperSize(document->pageSize(), QPageSize::Point);
    const QSizeF area = scaledPage(document->pageSize(), QPageSize::Point);
    textWidth = int(area.width() * 20);
    textHeight = int(area.height() * 20);
    const double h = (paper.width() - area.width()) / 2;
    const double v = (paper.height() - area.height()) / 2;
    // The top margin is the smaller of the two halves, and the bottom one takes the rest so that
    // the text height still fits. With h = 30 and v = 40 the top gets 30 and the bottom 50,
    // together the 80 that were free.
    const double top = v > h ? h : v;
    const double bottom = v > h ? 2 * v - h : v;
    // Placeholder %3 occurs twice and a single arg call fills both, so the left and right margins
    // are always equal.
    put(QStringLiteral("\\paperw%1\\paperh%2\\margl%3\\margr%3\\margt%4\\margb%5\\pgnstarts1\\pgndec\n")
            .arg(int(paper.width() * 20))
            .arg(int(paper.height() * 20))
            .arg(int(h * 20))
            .arg(int(top * 20))
            .arg(int(bottom * 20)));

    // The footer is a one-row table with cell edges at 10%, 90% and 100% of the text width; 10000
    // twips give 1000, 9000 and 10000. The \clwWidth values are fiftieths of a percent, so 500
    // means 10% and 4000 means 80%.
    const int w = textWidth;
    put(QStringLiteral("{\\footer\n{\n\\trowd\\trkeep\\trgaph50\\trautofit1\n"
                       "\\clftsWidth2\\clwWidth500\\cellx%1\n"
                       "\\clvertalc\\clftsWidth2\\clwWidth4000\\cellx%2\n"
                       "\\clftsWidth0\\cellx%3\n{\n\\intbl\\ql\\fs16\\chdate\\cell\n\\intbl")
            .arg(w / 10)
            .arg(w * 9 / 10)
            .arg(w));
    // The footer text runs through the same frame walk as the body, so its output lands in the
    // middle cell, between the \intbl above and the \cell below.
    QTextDocument footerDocument;
    footerDocument.setHtml(footerHtml);
    writeFrame(footerDocument.rootFrame());
    put(QStringLiteral("\\cell\n"
                       "\\intbl\\qr\\fs16 \\chpgn  / {\\field {\\*\\fldinst NUMPAGES \\\\*MERGEFORMAT}}\\cell\n"
                       "}\n\\row }\n\\pard\\par}\n"));

    if (!headerDocument.isEmpty()) {
        put(QStringLiteral("{\\header "));
        writeFrame(headerDocument.rootFrame());
        put(QStringLiteral("\\pard\\par}\n"));
    }
    // RTF counts font sizes in half points, so 10 pt becomes \fs20. fragment compares against this
    // base size and returns to it after a run of another size.
    put(QStringLiteral("\\fs%1 \n").arg(2 * document->defaultFont().pointSize()));
    return true;
}

bool QuonRtfWriter::documentEnd()
{
    put(QStringLiteral("}"));
    return closeOutput(&file);
}

// Opens a group that tableEnd closes and measures the table once, so that rowDefinition need not
// do it for every row.
void QuonRtfWriter::tableBegin(QTextTable *table)
{
    put(QStringLiteral("\n{"));
    ++tableDepth;
    tableWidth = frameWidth(table);
}

void QuonRtfWriter::tableEnd()
{
    // After a nested table the cached width no longer fits the table around it; -1 makes
    // rowDefinition measure that one again.
    tableWidth = -1;
    --tableDepth;
    // Behind a nested table the text goes on in the outer cell, so its nesting level is restored.
    // Behind an outermost table the level drops to 0 and \pard leaves the table.
    if (tableDepth > 0)
        put(QStringLiteral("}\n\\intbl\\itap%1").arg(tableDepth));
    else
        put(QStringLiteral("}\n\\pard\\itap%1").arg(tableDepth));
}

// An outermost row is defined before its cells. RTF wants the definition of a nested row after its
// cells, so that one is left to tableRowEnd.
void QuonRtfWriter::tableRowBegin(QTextTable *table, int row)
{
    if (tableDepth < 2)
        put(rowDefinition(table, row) + QStringLiteral("{\n"));
}

void QuonRtfWriter::tableRowEnd(QTextTable *table, int row)
{
    if (tableDepth < 2)
        put(QStringLiteral("}\\row "));
    else
        put(QStringLiteral(" {\\*\\nesttableprops ") + rowDefinition(table, row) + QStringLiteral("\\nestrow}"));
}

void QuonRtfWriter::cellBegin(const QTextTableCell &cell, bool)
{
    // The alignment comes from the cell's first block, because blockBegin writes nothing for an
    // ordinary first paragraph in a cell.
    const int alignment = blockAlignment(cell.firstCursorPosition().block().blockFormat());
    QString text = QStringLiteral("\\intbl\\itap%1").arg(tableDepth);
    if (alignment & Qt::AlignRight)
        text += QStringLiteral("\\qr ");
    else if (alignment & Qt::AlignLeft)
        text += QStringLiteral("\\ql ");
    else
        text += QStringLiteral("\\qc ");
    put(text);
    // Stays set until the first blockEnd, so that blockBegin and blockEnd can treat the cell's
    // first paragraph differently.
    firstBlockInCell = true;
}

void QuonRtfWriter::cellEnd(bool)
{
    // A nested cell ends with \nestcell; the \nonesttables group gives readers that don't know
    // nested tables a paragraph break instead.
    if (tableDepth < 2)
        put(QStringLiteral("\\cell\n"));
    else
        put(QStringLiteral("{\\nestcell{\\nonesttables\\par}\\pard} \n"));
}

void QuonRtfWriter::coveredCell(const QTextTableCell &cell, bool)
{
    // A vertical merge still needs an empty cell in the rows it reaches down to, since
    // rowDefinition defines one there with \clvmrg. A cell that spans columns only is defined as
    // one wide cell and needs no filler.
    if (cell.rowSpan() > 1)
        put(tableDepth < 2 ? QStringLiteral("\\cell") : QStringLiteral("\\nestcell"));
}

void QuonRtfWriter::blockBegin(const QTextBlock &block)
{
    if (QTextList *list = block.textList()) {
        const QTextListFormat format = list->format();
        int n = list->itemNumber(block);
        QString label;
        QString suffix = format.numberSuffix();
        const bool noSuffix = suffix.isEmpty();
        switch (format.style()) {
        case QTextListFormat::ListDisc:
        case QTextListFormat::ListCircle:
        case QTextListFormat::ListSquare:
            label = QStringLiteral("\\bullet");
            break;
        // Roman styles are numbered with Arabic digits like decimal ones. itemNumber counts from
        // 0, hence n + 1; a list without its own suffix gets a full stop, so the first item reads
        // 1.
        case QTextListFormat::ListDecimal:
        case QTextListFormat::ListLowerRoman:
        case QTextListFormat::ListUpperRoman:
            label = QString::asprintf(" %d", n + 1);
            if (noSuffix)
                suffix = QStringLiteral(".");
            break;
        case QTextListFormat::ListLowerAlpha:
        case QTextListFormat::ListUpperAlpha: {
            const char base = format.style() == QTextListFormat::ListLowerAlpha ? 'a' : 'A';
            do {
                label.prepend(QString::asprintf(" %c", base + n % 26));
                n -= 26;
            } while (n > 0);
            if (noSuffix && base == 'a')
                suffix = QStringLiteral(")");
            break;
        }
        default:
            break;
        }
        // The negative first-line indent makes the label hang to the left of the text. Indent 1
        // gives \li650, so the label starts at 350 twips and the text follows after the tab.
        put(QStringLiteral("\\pard\\fi-300") + QString::asprintf("\\li%d", format.indent() * 400 + 250)
            + format.numberPrefix() + label + suffix + QStringLiteral("\\tab "));
        return;
    }
    // cellBegin has already written the table state and alignment for this paragraph.
    if (inTable() && firstBlockInCell)
        return;
    QString text = inTable() ? QStringLiteral("\n\\line\\pard ") : QStringLiteral("\n\\pard ");
    const int alignment = block.blockFormat().intProperty(QTextFormat::BlockAlignment);
    if (alignment == 0)
        text += QStringLiteral("\\ql ");
    else if (alignment & Qt::AlignRight)
        text += QStringLiteral("\\qr ");
    else if (alignment & Qt::AlignLeft)
        text += QStringLiteral("\\ql ");
    else
        text += QStringLiteral("\\qc ");
    put(text);
}

void QuonRtfWriter::blockEnd(const QTextBlock &)
{
    // The cell mark ends the first paragraph of a cell; a \par here would add an empty line to
    // cells with a single paragraph.
    if (!(inTable() && firstBlockInCell))
        put(QStringLiteral("\\par\n"));
    firstBlockInCell = false;
}

void QuonRtfWriter::pageBreak()
{
    put(QStringLiteral("\n\\pard\\page\\par\n"));
}

// Writes one run of equally formatted text: switch the styles on, write the text, wrapped in a
// field if it is a link, then switch the same styles off again. No group encloses the run, so each
// style in the opening part needs its counterpart in the closing part or it would leak into the
// following text.
void QuonRtfWriter::fragment(const QTextFragment &frag, bool last)
{
    const QTextCharFormat format = frag.charFormat();
    const int baseSize = document->defaultFont().pointSize();
    const int size = format.font().pointSize();
    const bool underline = format.fontUnderline();
    const bool strike = format.boolProperty(QTextFormat::FontStrikeOut);
    const bool italic = format.boolProperty(QTextFormat::FontItalic);
    const bool bold = isBold(format);

    QString open;
    if (underline)
        open += QStringLiteral("\\ul ");
    if (strike)
        open += QStringLiteral("\\strike ");
    if (italic)
        open += QStringLiteral("\\i ");
    if (bold)
        open += QStringLiteral("\\b ");
    if (size != baseSize)
        open += QStringLiteral("\\fs%1 ").arg(2 * size);
    put(open);

    QString text = frag.text();
    // A line break at the very end of the block would add an empty line before the paragraph ends,
    // so it is dropped.
    if (last && text.endsWith(docLineSeparator)) {
        text.chop(1);
        qDebug() << "NL at end removed" << text;
    }
    QString escaped;
    escaped.reserve(text.size());
    // Backslash and braces must be escaped before the replacements below, whose own backslashes
    // and braces have to stay RTF syntax.
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            escaped += QLatin1Char('\\');
        escaped += c;
    }
    escaped.replace(docLineSeparator, QLatin1String("\\line "));
    escaped.replace(QLatin1Char('~'), QLatin1String("\\'98"));
    escaped.replace(docNoBreakSpace, QLatin1String(" "));
    // Each anchor becomes an empty bookmark behind the text, which is the target for the local
    // links written below.
    for (const QString &name : format.anchorNames())
        escaped += QStringLiteral("{\\*\\bkmkstart %1}{\\*\\bkmkend %1}").arg(name);

    const QString href = anchorHref(format);
    if (!href.isEmpty()) {
        QByteArray field = "\n{\\field{\\*\\fldinst HYPERLINK ";
        // A reference within the document uses the field's \l switch with the bare bookmark name:
        // #kap2 becomes \\l "kap2", the backslash being doubled as field text requires. Other
        // references are written as they are.
        if (href.startsWith(QLatin1Char('#')))
            field += "\\\\l \"" + QString(href).remove(QLatin1Char('#')).toLatin1();
        else
            field += "\"" + href.toLatin1();
        field += "\"}{\\fldrslt ";
        output(&file, field);
    }

    QByteArray bytes;
    for (const QChar c : escaped) {
        const ushort unit = c.unicode();
        if (unit == 0)
            break;
        if (unit < 128)
            bytes += char(unit);
        else
            bytes += "\\u" + QByteArray::number(int(short(unit))) + '?';
    }
    output(&file, bytes);
    if (!href.isEmpty())
        put(QStringLiteral("}} "));

    QString close;
    if (size != baseSize)
        close += QStringLiteral("\\fs%1 ").arg(2 * baseSize);
    if (bold)
        close += QStringLiteral("\\b0 ");
    if (italic)
        close += QStringLiteral("\\i0 ");
    if (strike)
        close += QStringLiteral("\\strike0 ");
    if (underline)
        close += QStringLiteral("\\ul0 ");
    put(close);
}

// The picture's name is tried as a file or resource first and then as a data URL. Whatever its
// source format, it is embedded as PNG; one that can't be loaded is left out without a message.
void QuonRtfWriter::image(const QTextImageFormat &format)
{
    QImage picture(format.name());
    if (picture.isNull()) {
        const int marker = format.name().indexOf(QLatin1String("base64,"));
        // 7 is the length of the marker itself, so decoding starts right behind the comma.
        if (marker > 0)
            picture.loadFromData(QByteArray::fromBase64(format.name().mid(marker + 7).toLatin1()));
        if (picture.isNull())
            return;
    }
    int w = int(format.width());
    int h = int(format.height());
    // Sizes are counted at 100 units per inch. If either side is missing, both come from the
    // picture, taking one pixel as one point: 72 pixels become 100 units and end up as 1440 twips,
    // one inch.
    if (w <= 0 || h <= 0) {
        w = picture.width() * 100 / 72;
        h = picture.height() * 100 / 72;
    }
    // Pictures wider than the text are shrunk, with the height scaled by the same ratio. For a
    // textWidth of 10000 the limit is 13888, so w becomes 694, which is written as 9993 twips and
    // just fits.
    const int limit = textWidth * 100 / 72;
    if (w * 20 > limit) {
        const int c = limit / 20;
        h = h * c / w;
        w = c;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    QByteArray text = "{\\*\\shppict{\\pict\\picwgoal" + QByteArray::number(int(qint64(w) * 20 * 72 / 100))
                      + "\\pichgoal" + QByteArray::number(int(qint64(h) * 20 * 72 / 100)) + "\\pngblip ";
    const QByteArray hex = png.toHex();
    // Each byte gives two hex digits, so a line break after 64 bytes keeps the lines at 128
    // digits.
    for (int i = 0; i < png.size(); ++i) {
        if (i % 64 == 0)
            text += '\n';
        text += hex.mid(2 * i, 2);
    }
    text += "}}\n";
    output(&file, text);
}

// Works out a frame's width by climbing through its parents and multiplying the shares on the way
// back. With a textWidth of 10000, a table at 50% is 5000 wide, and one nested in a 25% column of
// it is 1250. The climb ends at a fixed width or above the root frame.
int QuonRtfWriter::frameWidth(QTextFrame *frame)
{
    if (!frame)
        return textWidth;
    const QTextLength width = frame->frameFormat().width();
    if (width.type() == QTextLength::FixedLength)
        return int(width.rawValue());
    double share = width.type() == QTextLength::PercentageLength ? width.rawValue() / 100 : 1.0;
    QTextFrame *parent = frame->parentFrame();
    if (auto *table = qobject_cast<QTextTable *>(parent)) {
        int column = -1;
        for (int r = 0; r < table->rows() && column < 0; ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                // A nested frame lies in the cell whose text positions enclose it. The search runs
                // from the left, so for a cell that spans columns the first of them counts.
                if (cell.firstPosition() <= frame->firstPosition() && frame->lastPosition() <= cell.lastPosition()) {
                    column = c;
                    break;
                }
            }
        }
        const QVector<QTextLength> constraints = columnConstraints(table);
        if (column >= 0) {
            const QTextLength constraint = constraints.at(column);
            if (constraint.type() == QTextLength::FixedLength)
                return int(constraint.rawValue());
            if (constraint.type() == QTextLength::PercentageLength) {
                // The share of the column replaces the percentage the nested frame has itself.
                share = constraint.rawValue() / 100;
            } else {
                int percentSum, others;
                constraintShares(constraints, percentSum, others);
                // The columns without a percentage split the rest evenly: next to 20% and 30%, two
                // others get 0.25 each. others can't be 0 here, as this very column is one of
                // them.
                share = double(100 - percentSum) / others / 100;
            }
        }
    }
    return int(frameWidth(parent) * share);
}

// Builds the row's properties followed by one definition per cell, each closed by a \cellx with
// its right edge. Cell properties must therefore come before the \cellx they belong to.
QString QuonRtfWriter::rowDefinition(QTextTable *table, int row)
{
    if (tableWidth == -1)
        tableWidth = frameWidth(table);
    const QTextTableFormat format = table->format();
    QString text = QStringLiteral("\n\\trowd\\trkeep\\trgaph50\\trautofit1\n");
    text += QStringLiteral("\\trpaddfb3\\trpaddb%1 \\trpaddft3\\trpaddt%1 \\trpaddfl3\\trpaddl%1 "
                           "\\trpaddfr3\\trpaddr%1\n")
                .arg(int(format.cellPadding() * 20));
    // Only the first row carries the preferred table width. Percentages are in fiftieths, so 80%
    // becomes 4000.
    if (row == 0) {
        const QTextLength width = format.width();
        if (width.type() == QTextLength::FixedLength)
            text += QStringLiteral("\\trftsWidth3\\trwWidth%1\n").arg(int(width.rawValue()));
        else if (width.type() == QTextLength::PercentageLength)
            text += QStringLiteral("\\trftsWidth2\\trwWidth%1\n").arg(int(50 * width.rawValue()));
    }
    // Header rows are repeated on every page the table reaches and kept together with the row
    // below.
    if (row < format.headerRowCount())
        text += QStringLiteral("\\trhdr\\trkeepfollow");

    const QVector<QTextLength> constraints = columnConstraints(table);
    int percentSum, others;
    constraintShares(constraints, percentSum, others);
    // With a table of 10000 and columns of 20% and 30%, 5000 remain, so two other columns get 2500
    // each. The test for others avoids dividing by zero when every column has a percentage.
    const int variableWidth = others ? ((100 - percentSum) * tableWidth / 100) / others : 0;
    const int border = int(20 * format.border());
    double x = 0;
    for (int i = 0; i < table->columns(); ++i) {
        const QTextLength constraint = constraints.at(i);
        int relative = 0;
        if (constraint.type() == QTextLength::PercentageLength) {
            // x is the running right edge of the columns. It has to grow before the span check
            // below, so that skipped columns still count towards the merged cell's edge.
            x = int(x + tableWidth * constraint.rawValue() / 100);
            relative = int(50 * constraint.rawValue());
        } else {
            x = int(x + variableWidth);
        }
        const QTextTableCell cell = table->cellAt(row, i);
        // A cell is defined only at its last column: one at column 1 with a span of 2 is passed
        // over at i = 1 and written at i = 2.
        if (cell.column() + cell.columnSpan() - 1 != i)
            continue;
        // cellAt returns the spanning cell for each position it covers. One that began in an
        // earlier row continues a vertical merge; otherwise a row span above 1 starts one.
        if (cell.row() < row)
            text += QStringLiteral("\\clvmrg");
        else if (cell.rowSpan() > 1)
            text += QStringLiteral("\\clvmgf");
        switch (cell.format().toTableCellFormat().verticalAlignment()) {
        case QTextCharFormat::AlignTop:
            text += QStringLiteral("\\clvertalt");
            break;
        case QTextCharFormat::AlignBottom:
            text += QStringLiteral("\\clvertalb");
            break;
        case QTextCharFormat::AlignMiddle:
            text += QStringLiteral("\\clvertalc");
            break;
        default:
            break;
        }
        if (format.border() > 0)
            text += QStringLiteral("\\clbrdrt\\brdrs\\brdrw%1\\brdrcf1 \\clbrdrl\\brdrs\\brdrw%1\\brdrcf1 "
                                   "\\clbrdrb\\brdrs\\brdrw%1\\brdrcf1 \\clbrdrr\\brdrs\\brdrw%1\\brdrcf1\n")
                        .arg(border);
        // The last column gets no preferred width and is placed by its edge alone. Of the others,
        // those with a percentage pass it on in fiftieths and the rest are sized automatically.
        if (i == table->columns() - 1)
            text += QStringLiteral("\\clftsWidth0\\cellx%1\n").arg(int(x));
        else if (relative < 1)
            text += QStringLiteral("\\clftsWidth1\\cellx%1\n").arg(int(x));
        else
            text += QStringLiteral("\\clftsWidth2\\clwWidth%1\\cellx%2\n").arg(relative).arg(int(x));
    }
    return text;
}
