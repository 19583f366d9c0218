/*
 * Checks how QuonDocWriter walks a QTextDocument by turning its hook calls into text.
 * RecordingWriter overrides the hooks and appends a line per call; a test builds a document,
 * passes it to write() and compares the list with the expected order. A method ending in _data
 * fills a table, and Qt Test then runs the method of the same stem once per row. The page size
 * helpers are static and are checked without a document. HrefWriter reads link targets from inside
 * a running write, because the result differs once the write is over.
 */
#include "logcapture.h"
#include "quondocwriter.h"
#include "testenv.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>
#include <QtTest>

// Records every hook call as one line of text.
class RecordingWriter : public QuonDocWriter
{
public:
    // Nothing clears this list, so each test takes a fresh writer for its single write.
    QStringList calls;
    // Returned by documentBegin(); false makes write() fail before the root frame is entered.
    bool beginResult = true;
    // Returned by documentEnd(); false makes write() fail after the whole content has been walked.
    bool endResult = true;
    bool sawTableInsideCell = false;

    using QuonDocWriter::anchorHref;
    // Lets a test check that the base class has dropped its table state after write().
    const QTextTableFormat &currentTableFormat() const { return tableFormat; }
    QTextDocument *currentDocument() const { return document; }

protected:
    bool documentBegin() override
    {
        calls << "documentBegin";
        return beginResult;
    }
    bool documentEnd() override
    {
        calls << "documentEnd";
        return endResult;
    }
    void tableBegin(QTextTable *table) override
    {
        calls << QString("tableBegin %1x%2").arg(table->rows()).arg(table->columns());
    }
    void tableEnd() override { calls << "tableEnd"; }
    void tableRowBegin(QTextTable *table, int row) override
    {
        // The line is added before the base method runs, so whatever the base calls is listed
        // after it. The expected lists have rowBegin directly behind tableRowBegin.
        calls << QString("tableRowBegin %1").arg(row);
        QuonDocWriter::tableRowBegin(table, row);
    }
    // The header flag is printed as 1 or 0, so "rowBegin 1" is a header row.
    void rowBegin(bool header) override { calls << QString("rowBegin %1").arg(header); }
    void tableRowEnd(QTextTable *table, int row) override
    {
        calls << QString("tableRowEnd %1").arg(row);
        QuonDocWriter::tableRowEnd(table, row);
    }
    void rowEnd(bool header) override { calls << QString("rowEnd %1").arg(header); }
    void cellBegin(const QTextTableCell &cell, bool header) override
    {
        calls << QString("cellBegin %1,%2 span %3 header %4")
                     .arg(cell.row())
                     .arg(cell.column())
                     .arg(cell.columnSpan())
                     .arg(header);
    }
    void cellEnd(bool header) override { calls << QString("cellEnd %1").arg(header); }
    void coveredCell(const QTextTableCell &cell, bool header) override
    {
        // For a position hidden by a span, Qt's cell object reports the row and column where the
        // merged cell starts. A covered position 0,1 is therefore logged as 0,0 when the span
        // begins there.
        calls << QString("coveredCell %1,%2 header %3").arg(cell.row()).arg(cell.column()).arg(header);
    }
    void frameBegin(QTextFrame *frame) override
    {
        // The comparison needs the base class's document pointer, which is set only while a write
        // runs.
        calls << (frame == document->rootFrame() ? QString("frameBegin root") : QString("frameBegin"));
    }
    void blockBegin(const QTextBlock &block) override { calls << "blockBegin " + block.text(); }
    void blockEnd(const QTextBlock &block) override { calls << "blockEnd " + block.text(); }
    void pageBreak() override { calls << "pageBreak"; }
    void image(const QTextImageFormat &format) override { calls << "image " + format.name(); }
    void fragment(const QTextFragment &fragment, bool last) override
    {
        // The second number is the last flag: 1 when nothing follows the run in its block, 0 when
        // another run or an image does.
        calls << QString("fragment %1 %2").arg(fragment.text()).arg(last);
    }
};

// Each test creates its own document and writer, so the tests do not depend on the order in which
// they run.
class TestQuonDocWriter : public QObject
{
    Q_OBJECT
private slots:
    void emptyDocument();
    void pageBreakPolicies_data();
    void pageBreakPolicies();
    void imageBetweenRuns();
    void tableWithHeaderAndSpan();
    void rowSpanAndNestedTable();
    void failingHooks_data();
    void failingHooks();
    void nullDocument();
    void paperSizeId_data();
    void paperSizeId();
    void paperSizeInUnit();
    void scaledPage_data();
    void scaledPage();
    void anchorHref_data();
    void anchorHref();
    void constants();
};

// A new QTextDocument already holds one empty block, yet no block hook is expected for it. The
// empty blocks around tables in the later tests are likewise absent from the lists.
void TestQuonDocWriter::emptyDocument()
{
    QTextDocument doc;
    RecordingWriter w;
    QVERIFY(w.write("x", &doc));
    QCOMPARE(w.calls, QStringList({"documentBegin", "frameBegin root", "documentEnd"}));
}

void TestQuonDocWriter::pageBreakPolicies_data()
{
    QTest::addColumn<int>("policy");
    QTest::addColumn<bool>("inCell");
    QTest::addColumn<QStringList>("expected");
    // The text is a single run, hence the last flag 1. The rows add the page break before or after
    // these three lines.
    const QStringList block{"blockBegin Text", "fragment Text 1", "blockEnd Text"};
    QTest::newRow("before") << int(QTextFormat::PageBreak_AlwaysBefore) << false
                            << (QStringList{"pageBreak"} + block);
    QTest::newRow("after") << int(QTextFormat::PageBreak_AlwaysAfter) << false << (block + QStringList{"pageBreak"});
    // With both flags set, no break at all is expected, not two.
    QTest::newRow("both") << int(QTextFormat::PageBreak_AlwaysBefore | QTextFormat::PageBreak_AlwaysAfter) << false
                          << block;
    QTest::newRow("none") << int(QTextFormat::PageBreak_Auto) << false << block;
    // Inside a table cell the policy is expected to have no effect, so both cell rows expect the
    // bare block.
    QTest::newRow("before in cell") << int(QTextFormat::PageBreak_AlwaysBefore) << true << block;
    QTest::newRow("after in cell") << int(QTextFormat::PageBreak_AlwaysAfter) << true << block;
}

void TestQuonDocWriter::pageBreakPolicies()
{
    QFETCH(int, policy);
    QFETCH(bool, inCell);
    QFETCH(QStringList, expected);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    if (inCell) {
        QTextTable *table = cursor.insertTable(1, 1);
        // The cursor must be inside the cell, since the block format below applies to the block
        // the cursor stands in.
        cursor = table->cellAt(0, 0).firstCursorPosition();
    }
    QTextBlockFormat bf;
    // The column holds a plain int, which needs no metatype registration, and is turned back into
    // flags here.
    bf.setPageBreakPolicy(QTextFormat::PageBreakFlags(policy));
    cursor.setBlockFormat(bf);
    cursor.insertText("Text");

    RecordingWriter w;
    QVERIFY(w.write("x", &doc));
    QStringList calls = w.calls;
    // Keep only what lies around the text block.
    calls.removeAll("documentBegin");
    calls.removeAll("documentEnd");
    calls.removeAll("frameBegin root");
    if (inCell) {
        QCOMPARE(calls.mid(0, 3), QStringList({"tableBegin 1x1", "tableRowBegin 0", "rowBegin 0"}));
        QCOMPARE(calls.at(3), QString("cellBegin 0,0 span 1 header 0"));
        // The four opening calls checked above are skipped. With three expected lines this keeps
        // indices 4 to 6 and drops the calls that close the cell, row and table.
        calls = calls.mid(4, expected.size());
    }
    QCOMPARE(calls, expected);
}

// An image takes up one U+FFFC character in the block's text. That character shows up in the
// blockBegin and blockEnd lines, but the image itself must arrive through image() and not as a
// text fragment.
void TestQuonDocWriter::imageBetweenRuns()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText("left");
    QTextImageFormat img;
    img.setName("pic.png");
    cursor.insertImage(img);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText("right", bold);
    cursor.insertBlock();
    cursor.insertText("end");
    cursor.insertImage(img);

    RecordingWriter w;
    QVERIFY(w.write("x", &doc));
    // This block ends with the image, so the run "end" still has the last flag 0, and no fragment
    // of the block carries a 1.
    const QString end = QString("end") + docObjectReplacement;
    QCOMPARE(w.calls,
             QStringList({"documentBegin", "frameBegin root", "blockBegin left" + docObjectReplacement + "right",
                          "fragment left 0", "image pic.png", "fragment right 1",
                          "blockEnd left" + docObjectReplacement + "right", "blockBegin " + end, "fragment end 0",
                          "image pic.png", "blockEnd " + end, "documentEnd"}));
}

void TestQuonDocWriter::tableWithHeaderAndSpan()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextTableFormat tf;
    tf.setHeaderRowCount(1);
    QTextTable *table = cursor.insertTable(2, 2, tf);
    // Row 0 becomes one cell of span 2. Position 0,1 is still visited, but as a coveredCell with
    // the start of the span as its coordinates.
    table->mergeCells(0, 0, 1, 2);
    table->cellAt(0, 0).firstCursorPosition().insertText("H");
    table->cellAt(1, 0).firstCursorPosition().insertText("a");
    table->cellAt(1, 1).firstCursorPosition().insertText("b");

    RecordingWriter w;
    QVERIFY(w.write("x", &doc));
    // Both ends of a row follow the same pattern: tableRowBegin comes before rowBegin, and
    // tableRowEnd before rowEnd. The header flag is 1 for row 0 alone, because the header row
    // count is 1.
    QCOMPARE(w.calls, QStringList({"documentBegin",
                                   "frameBegin root",
                                   "tableBegin 2x2",
                                   "tableRowBegin 0",
                                   "rowBegin 1",
                                   "cellBegin 0,0 span 2 header 1",
                                   "blockBegin H",
                                   "fragment H 1",
                                   "blockEnd H",
                                   "cellEnd 1",
                                   "coveredCell 0,0 header 1",
                                   "tableRowEnd 0",
                                   "rowEnd 1",
                                   "tableRowBegin 1",
                                   "rowBegin 0",
                                   "cellBegin 1,0 span 1 header 0",
                                   "blockBegin a",
                                   "fragment a 1",
                                   "blockEnd a",
                                   "cellEnd 0",
                                   "cellBegin 1,1 span 1 header 0",
                                   "blockBegin b",
                                   "fragment b 1",
                                   "blockEnd b",
                                   "cellEnd 0",
                                   "tableRowEnd 1",
                                   "rowEnd 0",
                                   "tableEnd",
                                   "documentEnd"}));
    // Outside the write: no table, no document.
    QVERIFY(!w.currentTableFormat().isTableFormat());
    QCOMPARE(w.currentDocument(), nullptr);
}

void TestQuonDocWriter::rowSpanAndNestedTable()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextTable *table = cursor.insertTable(2, 2);
    // Column 1 is merged over both rows, so position 1,1 is covered and reported with the start of
    // the span, 0,1.
    table->mergeCells(0, 1, 2, 1);
    QTextCursor inner = table->cellAt(0, 0).firstCursorPosition();
    inner.insertTable(1, 1)->cellAt(0, 0).firstCursorPosition().insertText("n");

    RecordingWriter w;
    QVERIFY(w.write("x", &doc));
    const QStringList calls = w.calls;
    // The cell spanning two rows is covered in the second row.
    QVERIFY(calls.contains("coveredCell 0,1 header 0"));
    // The nested table is walked inside its cell.
    const int outerCell = calls.indexOf("cellBegin 0,0 span 1 header 0");
    // The outer table is 2x2, so "tableBegin 1x1" can only be the nested one.
    const int nested = calls.indexOf("tableBegin 1x1");
    QVERIFY(outerCell >= 0 && nested > outerCell);
    // A missing line gives index -1, which fails here too, since nested is already known to be
    // above zero.
    QVERIFY(calls.indexOf("fragment n 1") > nested);
    // Two tables have been left by now, one inside the other, and no table format may remain.
    QVERIFY(!w.currentTableFormat().isTableFormat());
}

void TestQuonDocWriter::failingHooks_data()
{
    QTest::addColumn<bool>("beginOk");
    QTest::addColumn<bool>("endOk");
    QTest::addColumn<QStringList>("expected");
    // When documentBegin() fails, neither the content nor documentEnd() is expected.
    QTest::newRow("begin fails") << false << true << QStringList{"documentBegin"};
    QTest::newRow("end fails") << true << false
                               << QStringList{"documentBegin", "frameBegin root", "blockBegin t", "fragment t 1",
                                              "blockEnd t", "documentEnd"};
}

void TestQuonDocWriter::failingHooks()
{
    QFETCH(bool, beginOk);
    QFETCH(bool, endOk);
    QFETCH(QStringList, expected);
    QTextDocument doc;
    doc.setPlainText("t");
    RecordingWriter w;
    w.beginResult = beginOk;
    w.endResult = endOk;
    // Created before write(), so that the message logged during the failure is caught.
    LogCapture log;
    QVERIFY(!w.write("x", &doc));
    QCOMPARE(w.calls, expected);
    QVERIFY(log.contains("creting the document failed"));
    QVERIFY(!w.errorString().isEmpty());
    // The document pointer has to be cleared on the failure paths as well as after a successful
    // write.
    QCOMPARE(w.currentDocument(), nullptr);
}

// A null document makes write() return false before the first hook and, unlike a failing hook,
// without a log message.
void TestQuonDocWriter::nullDocument()
{
    RecordingWriter w;
    LogCapture log;
    QVERIFY(!w.write("x", nullptr));
    QVERIFY(w.calls.isEmpty());
    QVERIFY(log.lines().isEmpty());
}

// The sizes carry no unit, so it is guessed from the numbers. Orientation does not matter: 595 x
// 842 and 842 x 595 are both A4.
void TestQuonDocWriter::paperSizeId_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("id");
    QTest::newRow("A4 points") << QSizeF(595, 842) << int(QPageSize::A4);
    QTest::newRow("A4 points landscape") << QSizeF(842, 595) << int(QPageSize::A4);
    QTest::newRow("A4 millimetres") << QSizeF(210, 297) << int(QPageSize::A4);
    // 8.27 inches are 210.058 mm, slightly more than A4's 210, so the match has to allow a small
    // tolerance.
    QTest::newRow("A4 inches") << QSizeF(8.27, 11.69) << int(QPageSize::A4);
    QTest::newRow("A4 inches, export page") << QSizeF(8.26, 11.69) << int(QPageSize::A4);
    // This is A4 in points less 60 in each direction. Letter, at 612 x 792, would hold the area
    // too, but A4 is expected.
    QTest::newRow("default area") << QSizeF(535, 782) << int(QPageSize::A4);
    // QTextDocument reports -1 x -1 when no page size was set; that counts as the default area and
    // so gives A4.
    QTest::newRow("no page size") << QSizeF(-1, -1) << int(QPageSize::A4);
    QTest::newRow("letter points") << QSizeF(612, 792) << int(QPageSize::Letter);
    QTest::newRow("A3 millimetres") << QSizeF(297, 420) << int(QPageSize::A3);
    QTest::newRow("A5 points") << QSizeF(420, 595) << int(QPageSize::A5);
    // B4 is 250 x 353 mm and too small for this area, so the next paper that holds it is taken.
    QTest::newRow("between B4 and A3: A3 holds it") << QSizeF(270, 400) << int(QPageSize::A3);
    QTest::newRow("too long for any paper") << QSizeF(200, 600) << int(QPageSize::Custom);
    QTest::newRow("unrecognised unit") << QSizeF(100, 100) << int(QPageSize::Custom);
}

void TestQuonDocWriter::paperSizeId()
{
    QFETCH(QSizeF, size);
    QFETCH(int, id);
    QCOMPARE(int(QuonDocWriter::paperSizeId(size)), id);
}

void TestQuonDocWriter::paperSizeInUnit()
{
    // The orientation is kept: a landscape size in points comes back as landscape millimetres.
    QCOMPARE(QuonDocWriter::paperSize(QSizeF(842, 595), QPageSize::Millimeter), QSizeF(297, 210));
    // The input is a printable area, 72 points less than A4 each way; the result is the full
    // sheet.
    QCOMPARE(QuonDocWriter::paperSize(QSizeF(523, 770), QPageSize::Point), QSizeF(595, 842));
    // An unrecognised unit gives an invalid size here, whereas scaledPage() gives 0 x 0.
    QVERIFY(!QuonDocWriter::paperSize(QSizeF(100, 100), QPageSize::Point).isValid());
    QCOMPARE(QuonDocWriter::guessUnit(QSizeF(100, 100)), QuonDocWriter::UnrecognisedUnit);
    QCOMPARE(QuonDocWriter::guessUnit(QSizeF(210, 297)), QPageSize::Millimeter);
    QCOMPARE(QuonDocWriter::guessUnit(QSizeF(595, 842)), QPageSize::Point);
    QCOMPARE(QuonDocWriter::guessUnit(QSizeF(8.27, 11.69)), QPageSize::Inch);
    QCOMPARE(QuonDocWriter::defaultPageArea(), QSizeF(535, 782));
}

// scaledPage() converts the size itself and does not snap to a paper: 210 x 297 mm become about
// 595.28 x 841.89 points, not 595 x 842.
void TestQuonDocWriter::scaledPage_data()
{
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<int>("unit");
    QTest::addColumn<QSizeF>("expected");
    QTest::newRow("mm to points") << QSizeF(210, 297) << int(QPageSize::Point)
                                  << QSizeF(210 / 25.4 * 72, 297 / 25.4 * 72);
    QTest::newRow("points unchanged") << QSizeF(595, 842) << int(QPageSize::Point) << QSizeF(595, 842);
    // A negative size is replaced by the default page area.
    QTest::newRow("negative to points") << QSizeF(-1, -1) << int(QPageSize::Point) << QSizeF(535, 782);
    // The divisor is written 72.0 because 535 / 72 in integers would give 7 instead of about 7.43.
    QTest::newRow("points to inches") << QSizeF(535, 782) << int(QPageSize::Inch) << QSizeF(535 / 72.0, 782 / 72.0);
    QTest::newRow("inches to mm") << QSizeF(8.27, 11.69) << int(QPageSize::Millimeter)
                                  << QSizeF(8.27 * 25.4, 11.69 * 25.4);
    QTest::newRow("unrecognised") << QSizeF(100, 100) << int(QPageSize::Inch) << QSizeF(0, 0);
}

void TestQuonDocWriter::scaledPage()
{
    QFETCH(QSizeF, size);
    QFETCH(int, unit);
    QFETCH(QSizeF, expected);
    const QSizeF result = QuonDocWriter::scaledPage(size, QPageSize::Unit(unit));
    // The conversion may multiply and divide in another order than the expected values do, so the
    // last bits can differ; hence a tolerance instead of equality.
    QVERIFY2(qAbs(result.width() - expected.width()) < 1e-9 && qAbs(result.height() - expected.height()) < 1e-9,
             qPrintable(QString("%1 x %2").arg(result.width()).arg(result.height())));
}

// Reads the link target while the document is being written.
class HrefWriter : public QuonDocWriter
{
public:
    QStringList hrefs;

protected:
    // The link has to be resolved here, during the write, when the document and its base URL are
    // at hand.
    void fragment(const QTextFragment &fragment, bool) override { hrefs << anchorHref(fragment.charFormat()); }
};

void TestQuonDocWriter::anchorHref_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("expected");
    const QString base = "/tmp/liste.html";
    // A link into the document's own file shrinks to the part from "#" on; the other rows stay as
    // they are.
    QTest::newRow("own file") << base + "#result" << "#result";
    QTest::newRow("other file") << "/tmp/andere.html#result" << "/tmp/andere.html#result";
    QTest::newRow("web") << "https://example.org/a#b" << "https://example.org/a#b";
    QTest::newRow("own file without anchor") << base << base;
}

void TestQuonDocWriter::anchorHref()
{
    QFETCH(QString, link);
    QFETCH(QString, expected);
    QTextDocument doc;
    // The base URL is a file URL while the links are plain paths, so the match has to work on the
    // local path.
    doc.setBaseUrl(QUrl::fromLocalFile("/tmp/liste.html"));
    QTextCursor cursor(&doc);
    QTextCharFormat f;
    f.setAnchor(true);
    f.setAnchorHref(link);
    cursor.insertText("link", f);
    HrefWriter w;
    QVERIFY(w.write("x", &doc));
    QCOMPARE(w.hrefs, QStringList{expected});
    // Outside a write the target is returned as it is.
    QCOMPARE(w.anchorHref(f), link);
}

// QTextDocument stores a line break inside a block as U+2028 and an image as U+FFFC, so these
// values have to match Qt's own.
void TestQuonDocWriter::constants()
{
    QCOMPARE(docLineSeparator, QString(QChar(0x2028)));
    QCOMPARE(docObjectReplacement, QString(QChar(0xFFFC)));
    QCOMPARE(docNoBreakSpace, QString(QChar(0x00A0)));
}

// The .moc file is included below because the Q_OBJECT class is declared in this .cpp and not in a
// header.
TAVIX_TEST_MAIN(TestQuonDocWriter)
#include "tst_quondocwriter.moc"
