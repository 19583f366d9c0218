/*
 * Walks a QTextDocument recursively and hands what it meets to virtual hooks whose defaults here
 * are empty, forward to a simpler hook or report success. write() sets up the shared state
 * (document, tableFormat, lastError, outputFailed), then writeFrame(), writeTable() and
 * writeCell() call one another for as deep as frames and tables nest. The page helpers are static
 * and need no running write. The output helpers share outputFailed, so one failed write in the
 * middle of the walk surfaces when closeOutput() is called at the end.
 */
#include "quondocwriter.h"

#include <QDebug>
#include <QFile>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QtMath>

const QString docLineSeparator(QChar(0x2028));
const QString docObjectReplacement(QChar(0xFFFC));
const QString docNoBreakSpace(QChar(0x00A0));

QuonDocWriter::QuonDocWriter() = default;

QuonDocWriter::~QuonDocWriter() = default;

// The hooks report trouble through lastError, which is cleared before documentBegin() so that a
// reason set there survives. The fixed text is used only when a hook fails without giving one. If
// documentBegin() fails, neither the walk nor documentEnd() runs, so a subclass must not count on
// documentEnd() for cleanup in that case.
bool QuonDocWriter::write(const QString &name, QTextDocument *doc)
{
    if (!doc)
        return false;
    qDebug() << "document size:" << doc->pageSize();
    document = doc;
    formats = doc->allFormats();
    // With object type 0, isTableFormat() is false. Subclasses use that test to tell whether they
    // are inside a table, so a value left from an earlier write must not survive.
    tableFormat.setProperty(QTextFormat::ObjectType, 0);
    fileName = name;
    lastError.clear();
    outputFailed = false;

    if (!documentBegin()) {
        qWarning() << "creting the document failed";
        if (lastError.isEmpty())
            lastError = QStringLiteral("creting the document failed");
        document = nullptr;
        return false;
    }
    writeFrame(doc->rootFrame());
    if (!documentEnd()) {
        qWarning() << "creting the document failed";
        if (lastError.isEmpty())
            lastError = QStringLiteral("creting the document failed");
        document = nullptr;
        return false;
    }
    // The pointer is valid only while write() runs; the writer does not own the document and must
    // not keep it afterwards.
    document = nullptr;
    return true;
}

// Tables are frames too, so they are split off first and get tableBegin() instead of frameBegin().
// Other child frames recurse at the place where they stand between the blocks, which keeps
// document order.
void QuonDocWriter::writeFrame(QTextFrame *frame)
{
    if (!frame)
        return;
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        writeTable(table);
        return;
    }
    frameBegin(frame);
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            writeFrame(child);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        if (!block.isValid())
            continue;
        // The break is tested here and not in writeBlock(), so an empty paragraph that merely
        // carries a page break still triggers it.
        if (block.blockFormat().intProperty(QTextFormat::PageBreakPolicy) == QTextFormat::PageBreak_AlwaysBefore)
            pageBreak();
        writeBlock(block);
        if (block.blockFormat().intProperty(QTextFormat::PageBreakPolicy) == QTextFormat::PageBreak_AlwaysAfter)
            pageBreak();
    }
}

void QuonDocWriter::writeTable(QTextTable *table)
{
    if (!table)
        return;
    // Must be set before tableBegin(), because hooks read widths and the inside-a-table state from
    // this copy.
    tableFormat = table->format();
    tableBegin(table);
    for (int r = 0; r < table->rows(); ++r) {
        const bool header = r < tableFormat.headerRowCount();
        tableRowBegin(table, r);
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // For a position covered by a span, cellAt() returns the spanning cell, whose row()
            // and column() name its top left corner. With a cell at (0,0) spanning two columns,
            // position (0,1) yields column 0, which differs from 1, so it goes to coveredCell()
            // and the content is written once.
            if (cell.row() == r && cell.column() == c)
                writeCell(cell, header);
            else
                coveredCell(cell, header);
        }
        tableRowEnd(table, r);
    }
    tableEnd();
    // Reset only after tableEnd(), so that hook can still read the table's format.
    tableFormat.setProperty(QTextFormat::ObjectType, 0);
}

void QuonDocWriter::writeCell(const QTextTableCell &cell, bool header)
{
    if (!cell.isValid())
        return;
    cellBegin(cell, header);
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame())
            writeFrame(child);
        else if (it.currentBlock().isValid())
            writeBlock(it.currentBlock());
    }
    cellEnd(header);
}

void QuonDocWriter::writeBlock(const QTextBlock &block)
{
    if (block.begin().atEnd())
        return;
    blockBegin(block);
    walkFragments(block, false);
    blockEnd(block);
}

void QuonDocWriter::walkFragments(const QTextBlock &block, bool imagesAsFragments)
{
    QTextBlock::iterator it = block.begin();
    while (!it.atEnd()) {
        const QTextFragment frag = it.fragment();
        ++it;
        if (!frag.isValid())
            continue;
        // Looks ahead from the already advanced iterator for another valid fragment. Images count
        // as well: a text fragment followed by an image is not the last one, even if the image
        // goes to image().
        bool last = true;
        for (QTextBlock::iterator next = it; !next.atEnd(); ++next) {
            if (next.fragment().isValid()) {
                last = false;
                break;
            }
        }
        const QTextCharFormat format = frag.charFormat();
        if (format.isImageFormat() && !imagesAsFragments)
            image(format.toImageFormat());
        else
            fragment(frag, last);
    }
}

// A format that sets no weight counts as not bold, whatever font it would resolve to.
bool QuonDocWriter::isBold(const QTextFormat &format)
{
    return format.hasProperty(QTextFormat::FontWeight) && format.intProperty(QTextFormat::FontWeight) > 62;
}

namespace {
// The cell-format property that marks a formula cell.
const int formulaCellProperty = QTextFormat::UserProperty + 0x109;
} // namespace

// The cell is a handle, so setting the format changes the document although the parameter is a
// copy. The existing format is read first and extended, which keeps properties such as background
// and spans.
void QuonDocWriter::markFormulaCell(QTextTableCell cell)
{
    QTextTableCellFormat format = cell.format().toTableCellFormat();
    format.setProperty(formulaCellProperty, true);
    cell.setFormat(format);
}

bool QuonDocWriter::isFormulaCell(const QTextTableCell &cell)
{
    return cell.isValid() && cell.format().boolProperty(formulaCellProperty);
}

bool QuonDocWriter::documentBegin() { return true; }
bool QuonDocWriter::documentEnd() { return true; }
void QuonDocWriter::tableBegin(QTextTable *) {}
void QuonDocWriter::tableEnd() {}

// Reduces the row to a header flag for rowBegin(): with two header rows, rows 0 and 1 give true
// and row 2 false. A subclass that overrides this hook gets no rowBegin() call unless it makes one
// itself.
void QuonDocWriter::tableRowBegin(QTextTable *table, int row)
{
    rowBegin(table && row < table->format().headerRowCount());
}

void QuonDocWriter::rowBegin(bool) {}

void QuonDocWriter::tableRowEnd(QTextTable *table, int row)
{
    rowEnd(table && row < table->format().headerRowCount());
}

void QuonDocWriter::rowEnd(bool) {}
void QuonDocWriter::cellBegin(const QTextTableCell &, bool) {}
void QuonDocWriter::cellEnd(bool) {}
void QuonDocWriter::coveredCell(const QTextTableCell &, bool) {}
void QuonDocWriter::frameBegin(QTextFrame *) {}
void QuonDocWriter::blockBegin(const QTextBlock &) {}
void QuonDocWriter::blockEnd(const QTextBlock &) {}
void QuonDocWriter::pageBreak() {}
void QuonDocWriter::image(const QTextImageFormat &) {}
void QuonDocWriter::fragment(const QTextFragment &, bool) {}

// Needs document and so shortens links only during write(). With the base file /tmp/a.html,
// "/tmp/a.html#x" becomes "#x", while a link to another file stays whole.
QString QuonDocWriter::anchorHref(const QTextFormat &format) const
{
    QString link = format.stringProperty(QTextFormat::AnchorHref);
    if (!link.isEmpty() && document && document->baseUrl().isLocalFile()) {
        const QString path = document->baseUrl().toLocalFile();
        if (link.startsWith(path + QLatin1Char('#')))
            link.remove(path);
    }
    return link;
}

// Works because the ranges from A5 to B3 width do not overlap: about 420 to 1001 points, 148 to
// 353 millimetres and 5.8 to 13.9 inches. A short side of 595 is therefore points, 210 millimetres
// and 8.27 inches.
QPageSize::Unit QuonDocWriter::guessUnit(const QSizeF &size)
{
    const qreal s = qMin(size.width(), size.height());
    for (QPageSize::Unit unit : {QPageSize::Point, QPageSize::Millimeter, QPageSize::Inch}) {
        if (s >= QPageSize::size(QPageSize::A5, unit).width() && s <= QPageSize::size(QPageSize::B3, unit).width())
            return unit;
    }
    return UnrecognisedUnit;
}

QPageSize::PageSizeId QuonDocWriter::paperSizeId(const QSizeF &given)
{
    const QSizeF size = (given.width() < 0 || given.height() < 0) ? defaultPageArea() : given;
    const QPageSize::Unit unit = guessUnit(size);
    if (unit == UnrecognisedUnit)
        return QPageSize::Custom;
    // The same margin in each unit, roughly one centimetre.
    const qreal tolerance = unit == QPageSize::Millimeter ? 10 : unit == QPageSize::Point ? 29 : 0.39;
    const qreal shortSide = qMin(size.width(), size.height());
    const qreal longSide = qMax(size.width(), size.height());
    // Starts above any possible excess, so the first paper that holds the size is accepted. For
    // 535 x 782 points, A4 exceeds it by 60 both ways and is chosen; Letter exceeds it by 77 in
    // width and does not replace it.
    qreal best = QPageSize::size(QPageSize::B3, unit).height();
    QPageSize::PageSizeId chosen = QPageSize::Custom;
    for (QPageSize::PageSizeId id : {QPageSize::A5, QPageSize::B5, QPageSize::A4, QPageSize::Letter, QPageSize::Legal,
                                     QPageSize::B4, QPageSize::A3, QPageSize::B3}) {
        const QSizeF paper = QPageSize::size(id, unit);
        const qreal dw = paper.width() - shortSide;
        const qreal dh = paper.height() - longSide;
        // A near match ends the search at once, even if the paper is slightly smaller than the
        // size. The order of the list decides when two papers match: 603 x 817 points is within 29
        // of both A4 and Letter, and A4 comes first.
        if (qAbs(dw) < tolerance && qAbs(dh) < tolerance)
            return id;
        if (dw >= 0 && dh >= 0 && qMax(dw, dh) < best) {
            chosen = id;
            best = qMax(dw, dh);
        }
    }
    return chosen;
}

QSizeF QuonDocWriter::paperSize(const QSizeF &size, QPageSize::Unit unit)
{
    qDebug() << "QuonDocWriter::paperSize" << size;
    QSizeF paper = QPageSize::size(paperSizeId(size), unit);
    if (size.width() > size.height())
        paper.transpose();
    return paper;
}

QSizeF QuonDocWriter::scaledPage(const QSizeF &given, QPageSize::Unit unit)
{
    const QSizeF size = (given.width() < 0 || given.height() < 0) ? defaultPageArea() : given;
    qDebug() << "QuonDocWriter::scaledPage" << given << size;
    const QPageSize::Unit from = guessUnit(size);
    if (from == unit)
        return size;
    // Converts by way of inches: 595 points times 1/72 gives about 8.26 inches, and a further 25.4
    // gives about 210 millimetres.
    qreal factor = from == QPageSize::Millimeter ? 1 / 25.4 : from == QPageSize::Point ? 1 / 72.0
                   : from == QPageSize::Inch     ? 1.0
                                                 : 0.0;
    if (unit == QPageSize::Millimeter)
        factor *= 25.4;
    else if (unit == QPageSize::Point)
        factor *= 72;
    return QSizeF(size.width() * factor, size.height() * factor);
}

// The short side, 535, lies within the point range of guessUnit(), so the result is recognised as
// points like a real page size.
QSizeF QuonDocWriter::defaultPageArea()
{
    const QSizeF a4 = QPageSize::size(QPageSize::A4, QPageSize::Point);
    return QSizeF(a4.width() - 60, a4.height() - 60);
}

bool QuonDocWriter::openOutput(QFile &file)
{
    file.setFileName(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        lastError = file.errorString();
        return false;
    }
    return true;
}

// After the first failure nothing more is written, so lastError keeps the original cause and
// callers need not check each call.
void QuonDocWriter::output(QIODevice *device, const QByteArray &bytes)
{
    if (!device || outputFailed)
        return;
    if (device->write(bytes) != bytes.size()) {
        outputFailed = true;
        lastError = device->errorString();
    }
}

bool QuonDocWriter::closeOutput(QIODevice *device)
{
    if (!device)
        return !outputFailed;
    if (auto *file = qobject_cast<QFileDevice *>(device)) {
        // File writes are buffered, so a full disk may show only at the flush. It comes before
        // close() so that the failure can still be recorded, but does not replace an earlier
        // error.
        if (file->isOpen() && !file->flush() && !outputFailed) {
            outputFailed = true;
            lastError = file->errorString();
        }
    }
    device->close();
    return !outputFailed;
}
