#pragma once

#include <QPageSize>
#include <QSizeF>
#include <QString>
#include <QTextFormat>
#include <QVector>

class QFile;
class QIODevice;
class QTextBlock;
class QTextDocument;
class QTextFragment;
class QTextFrame;
class QTextTable;
class QTextTableCell;

// The characters with which Qt marks an in-paragraph line break (U+2028), an
// inline object such as an image (U+FFFC) and a no-break space (U+00A0) in
// block text; the writers translate them into their own format.
extern const QString docLineSeparator;
extern const QString docObjectReplacement;
extern const QString docNoBreakSpace;

// Walks a text document in document order (frames, tables, rows, cells,
// blocks, fragments, images, page breaks) and calls one virtual hook at each
// element. Every output of a document except ODT (HTML, RTF, CSV, spreadsheet,
// the paged printer) is a subclass that overrides the hooks it needs. Also
// carries the page-geometry helpers that the writers share.
//
// One write: documentBegin; frameBegin of the root frame and of every nested
// frame before its content; per table tableBegin, per row tableRowBegin, per
// grid position cellBegin ... cellEnd or coveredCell, tableRowEnd, then
// tableEnd; per non-empty block (default writeBlock) blockBegin, its image and
// fragment calls in text order, blockEnd; pageBreak before/after blocks that
// lie directly in a frame; finally documentEnd.
class QuonDocWriter
{
public:
    // Returned by guessUnit() for a size of no known paper unit (no size of
    // ours is ever measured in Cicero, so that unit serves as the marker).
    static constexpr QPageSize::Unit UnrecognisedUnit = QPageSize::Cicero;

    QuonDocWriter();
    virtual ~QuonDocWriter();

    // Writes document through the hooks. False for a null document, or when
    // documentBegin or documentEnd fails (logged as "creting the document
    // failed"; errorString() tells why). The document is not changed by the
    // walk itself.
    bool write(const QString &fileName, QTextDocument *document);

    // The three steps of the walk, for writers that walk a sub-document.
    void writeFrame(QTextFrame *frame);
    void writeTable(QTextTable *table);
    void writeCell(const QTextTableCell &cell, bool header);

    // The link target of a character format; a link into the document's own
    // local file ("<base path>#name") becomes "#name".
    QString anchorHref(const QTextFormat &format) const;

    // Page geometry. Sizes in millimetres, points or inches; the unit is told
    // from the short side.
    static QPageSize::Unit guessUnit(const QSizeF &size);
    // The standard paper that matches (within a tolerance) or best holds the
    // size; QPageSize::Custom when none does.
    static QPageSize::PageSizeId paperSizeId(const QSizeF &size);
    // That paper in unit, landscape when the size is wider than high.
    static QSizeF paperSize(const QSizeF &size, QPageSize::Unit unit);
    // The size converted from its guessed unit into unit (0 x 0 when the unit
    // is not recognised). A negative size stands for defaultPageArea().
    static QSizeF scaledPage(const QSizeF &size, QPageSize::Unit unit);
    // A4 in points less 60 each way (535 x 782): the text area assumed for a
    // document without page size.
    static QSizeF defaultPageArea();

    // Bold as the writers take it: a font weight above 62 (demi-bold and heavier).
    static bool isBold(const QTextFormat &format);

    // A table cell whose text is a formula of the program's own: the
    // document that builds the cell marks it. The spreadsheet and CSV
    // writers write only marked cells as formulas; any other text, names
    // above all, stays text whatever it starts with.
    static void markFormulaCell(QTextTableCell cell);
    static bool isFormulaCell(const QTextTableCell &cell);

    // Why the last write failed; empty after a successful one.
    QString errorString() const { return lastError; }

protected:
    virtual void writeBlock(const QTextBlock &block);
    virtual bool documentBegin();
    virtual bool documentEnd();
    virtual void tableBegin(QTextTable *table);
    virtual void tableEnd();
    virtual void tableRowBegin(QTextTable *table, int row);
    virtual void rowBegin(bool header);
    virtual void tableRowEnd(QTextTable *table, int row);
    virtual void rowEnd(bool header);
    virtual void cellBegin(const QTextTableCell &cell, bool header);
    virtual void cellEnd(bool header);
    virtual void coveredCell(const QTextTableCell &cell, bool header);
    virtual void frameBegin(QTextFrame *frame);
    virtual void blockBegin(const QTextBlock &block);
    virtual void blockEnd(const QTextBlock &block);
    virtual void pageBreak();
    virtual void image(const QTextImageFormat &format);
    virtual void fragment(const QTextFragment &fragment, bool last);

    // Calls fragment() for every valid fragment of the block, with last set on
    // the final one; image fragments go to image() unless imagesAsFragments.
    void walkFragments(const QTextBlock &block, bool imagesAsFragments);

    // Output helpers of the file writers. openOutput opens file (named
    // fileName) write-only and truncated; output writes bytes and remembers a
    // failed or short write; closeOutput flushes and closes the device and
    // reports any failure seen since the write started. Each sets lastError.
    bool openOutput(QFile &file);
    void output(QIODevice *device, const QByteArray &bytes);
    bool closeOutput(QIODevice *device);

    QString fileName;
    QVector<QTextFormat> formats;
    QTextTableFormat tableFormat;
    QTextDocument *document = nullptr;
    QString lastError;
    bool outputFailed = false;
};
