/*
 * Collects cells, merged areas and column widths per sheet in memory and writes them as a BIFF8
 * workbook. writeCell() sorts a value into number, text or formula; writeFormula() knows two
 * shapes of formula and stores the rest as text. save() has buildStream() make the whole workbook
 * stream: a pass over the cells finds the fonts, formats and strings in use, the globals are
 * written with them, and each sheet is appended and its offset patched in. libgsf then wraps the
 * stream in a compound file. Nothing reaches the disk before save(), which the destructor also
 * calls.
 */
#include "xlswriter.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>
#include <cmath>
#include <tuple>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

namespace {
// The grid of a BIFF8 sheet. Indexes run from 0 to 65535 and 0 to 255, so a row always fits its
// 16-bit field.
const int maxRows = 65536;
const int maxColumns = 256;
// The most data one record may carry, not counting its 4-byte header; longer content must go on in
// CONTINUE records.
const int maxRecordData = 8224;
const int maxTextLength = 32767;
const int firstCellXf = 16; // 15 style records and the default cell record come first
// Font heights are in twentieths of a point, so this is 10 points.
const int defaultHeight = 200;

// Appends little-endian values and BIFF records to a byte stream.
class Biff
{
public:
    QByteArray data;
    void u8(int v) { data.append(char(v & 0xFF)); }
    // Low byte first: 0x0600 goes out as 00 06. Bits above the sixteenth are dropped.
    void u16(int v)
    {
        u8(v);
        u8(v >> 8);
    }
    void u32(quint32 v)
    {
        u16(int(v & 0xFFFF));
        u16(int(v >> 16));
    }
    // Goes through the bit pattern, low half first, so the bytes come out the same on a host of
    // either byte order.
    void f64(double v)
    {
        quint64 bits;
        memcpy(&bits, &v, 8);
        u32(quint32(bits & 0xFFFFFFFFu));
        u32(quint32(bits >> 32));
    }
    // Writes only the characters; the count and the option byte before them are the caller's task.
    void utf16(const QString &s)
    {
        for (QChar c : s)
            u16(c.unicode());
    }
    // Does not split: the length field has 16 bits and readers expect at most maxRecordData, so
    // callers must keep the body within that.
    void record(int id, const QByteArray &body)
    {
        u16(id);
        u16(body.size());
        data.append(body);
    }
};

// type is 0x0005 for the globals and 0x0010 for a sheet. XlsReader::parse() checks the version and
// type in the first four bytes.
QByteArray bofRecord(int type)
{
    Biff b;
    b.u16(0x0600);
    b.u16(type);
    b.u16(0x0DBB);
    b.u16(0x07CC);
    b.u32(0);
    b.u32(0x06);
    return b.data;
}

QByteArray fontRecord(int height, bool bold)
{
    Biff b;
    b.u16(height);
    b.u16(bold ? 1 : 0); // the old bold bit, which readers still look at
    b.u16(0x7FFF); // automatic colour
    b.u16(bold ? 700 : 400);
    b.u16(0); // no super- or subscript
    b.u8(0);  // no underline
    b.u8(2);  // swiss family
    b.u8(0);  // ANSI character set
    b.u8(0);
    const QString name = QStringLiteral("Arial");
    // The count is in characters, not bytes: 5 here, followed by 10 bytes of text. The option byte
    // 1 marks two bytes per character.
    b.u8(name.size());
    b.u8(1);
    b.utf16(name);
    return b.data;
}

// Builds a style or a cell format record. border 1 draws thin lines and 2 medium ones on all four
// sides; any other value draws none.
QByteArray xfRecord(int font, int numberFormat, bool style, int hAlign, int vAlign, int border,
                    int used)
{
    Biff b;
    b.u16(font);
    b.u16(numberFormat);
    // A style record has the style bit and 0xFFF as its parent, meaning none; a cell record names
    // style 0 as its parent. Both are marked locked.
    b.u16(style ? 0xFFF5 : 0x0001);
    // The horizontal alignment fills the low bits and the vertical one starts at bit 4: centred
    // (2) and justified (3) make 0x32.
    b.u8(hAlign | (vAlign << 4));
    b.u8(0);
    b.u8(0);
    b.u8(used);
    const quint32 line = border == 1 ? 1 : border == 2 ? 2 : 0;
    const quint32 colour = line ? 8 : 0;
    // Four bits of line style for each side, then two colours of seven bits. A thin border gives
    // 0x04081111. The colours of the other two sides follow in the next field.
    b.u32(line | line << 4 | line << 8 | line << 12 | colour << 16 | colour << 23);
    b.u32(colour | colour << 7);
    // Fill colours 64 and 65, packed in seven bits each: 64 | 65 << 7 = 0x20C0.
    b.u16(0x20C0);
    return b.data;
}

// libgsf has to be initialised before its first object is made; the flag keeps repeated saves from
// doing it again.
void gsfReady()
{
    static bool done = false;
    if (!done) {
        gsf_init();
        done = true;
    }
}
}

// The order itself has no meaning; it serves the map from format to XF index in buildStream().
// Every field that reaches the XF or font record must take part, or two different formats would
// share one record.
bool XlsWriter::Format::operator<(const Format &o) const
{
    return std::tie(numberFormat, height, bold, hAlign, vAlign, border) <
           std::tie(o.numberFormat, o.height, o.bold, o.hAlign, o.vAlign, o.border);
}

XlsWriter::XlsWriter(const QString &fileName) : ExcelWriter(fileName) {}

// Writes the file even if save() was called before, so later changes are included. A failure can
// only show in the debug output here, as nobody can ask for m_lastError any more.
XlsWriter::~XlsWriter()
{
    save(m_fileName);
}

// The pointer leads into m_sheets, so it must not be kept while a sheet is added. It is null until
// there is a current sheet.
XlsWriter::Sheet *XlsWriter::current()
{
    return m_current >= 0 ? &m_sheets[m_current] : nullptr;
}

bool XlsWriter::validCell(int row, int column)
{
    return row >= 0 && row < maxRows && column >= 0 && column < maxColumns;
}

void XlsWriter::setupPage(int paper, int orientation, double left, double top, double right,
                          double bottom)
{
    // The file carries no page set-up: the printable area is always that of
    // A4 with 0.75 inch margins.
    qDebug() << "XlsWriter::setupPage  setting up page";
    ExcelWriter::setupPage(A4, orientation, 0.75, 0.75, 0.75, 0.75);
}

bool XlsWriter::addSheet(const QString &name)
{
    return appendSheet(m_sheets, m_current, name);
}

// Changes only what the format asks for and leaves numberFormat alone, so the choice writeCell()
// made from the value's type survives.
void XlsWriter::applyFormat(Cell &cell, const ExcelCellFormat &format) const
{
    Format &f = cell.format;
    // Vertical alignment 3 is justified, which makes the text wrap; 0 is top.
    f.vAlign = format.wrap ? 3 : 0;
    // The bits have the values of Qt::AlignHCenter and Qt::AlignRight; if both are set, centred
    // wins. Otherwise hAlign keeps its default.
    if (format.alignment & 0x4)
        f.hAlign = 2;
    else if (format.alignment & 0x2)
        f.hAlign = 3;
    if (format.border == 1 || format.border == 2)
        f.border = format.border;
    // A 12 point font becomes 240. A font of the default size leaves the cell's own default height
    // in place.
    if (format.font.pointSize() != defaultFormat.font.pointSize())
        f.height = quint16(format.font.pointSize() * 20);
    // On the QFont scale that ends at 99, Medium is 57, so bold starts above it, with DemiBold at
    // 63.
    if (format.font.weight() > 57)
        f.bold = true;
}

// Fails without a current sheet or outside the grid. Writing to a position again replaces the
// cell, format included.
bool XlsWriter::writeCell(int row, int column, const QVariant &value, const ExcelCellFormat &format)
{
    Sheet *sheet = current();
    if (!sheet || !validCell(row, column))
        return false;
    Cell cell;
    // Switched as an int because the cases are QMetaType ids, and QVariant::Type has no names for
    // some of them, such as Long or Short.
    switch (static_cast<int>(value.type())) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        cell.kind = Cell::Number;
        cell.number = double(value.toLongLong());
        // Built-in format 1 shows no decimals. The value is stored as a double, which is exact for
        // whole numbers up to 2^53.
        cell.format.numberFormat = 1;
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
        cell.kind = Cell::Number;
        cell.number = double(value.toULongLong());
        cell.format.numberFormat = 1;
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        cell.kind = Cell::Number;
        cell.number = value.toDouble();
        // Built-in format 2 shows two decimals: 3.14159 appears as 3.14, but the file holds the
        // full value.
        cell.format.numberFormat = 2;
        break;
    // Everything else, booleans and dates included, becomes text through toString(), unless it
    // holds a formula.
    default: {
        if (ExcelFormula::holds(value)) {
            if (!writeFormula(row, column, ExcelFormula::textOf(value)))
                return false;
            // writeFormula() has just stored the cell under this key, so the look-up finds it and
            // only adds the format.
            applyFormat(sheet->cells[qMakePair(row, column)], format);
            return true;
        }
        cell.kind = Cell::Text;
        cell.text = value.toString().left(maxTextLength);
    }
    }
    applyFormat(cell, format);
    sheet->cells.insert(qMakePair(row, column), cell);
    return true;
}

// Relies on writeCell() having checked the current sheet and the position. Every path stores a
// cell: a formula of a known shape, or else the text as it stands.
bool XlsWriter::writeFormula(int row, int column, const QString &text)
{
    Sheet *sheet = current();
    // "=SUM(B2:B5)": one letter per column, rows from 1, nothing after the area.
    static const QRegularExpression sum(
        QStringLiteral("^=SUM\\(([A-Z])([0-9]{1,5}):([A-Z])([0-9]{1,5})\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sum.match(text);
    if (m.hasMatch()) {
        // "=SUM(B2:B5)" gives column 1, rows 1 to 4, counted from 0. A row written as 0 becomes
        // -1, fails validCell(), and the formula ends up as text.
        const int c1 = m.captured(1).at(0).toUpper().unicode() - 'A';
        const int r1 = m.captured(2).toInt() - 1;
        const int c2 = m.captured(3).at(0).toUpper().unicode() - 'A';
        const int r2 = m.captured(4).toInt() - 1;
        if (validCell(r1, c1) && validCell(r2, c2)) {
            // An empty corner of the area gets a number cell of 0, shown with two decimals; a
            // corner already written is left alone. The formula is inserted afterwards, so it wins
            // if it stands on a corner itself.
            for (const auto &corner : {qMakePair(r1, c1), qMakePair(r2, c2)}) {
                if (!sheet->cells.contains(corner)) {
                    Cell zero;
                    zero.kind = Cell::Number;
                    zero.format.numberFormat = 2;
                    sheet->cells.insert(corner, zero);
                }
            }
            Cell formula;
            formula.kind = Cell::Sum;
            // Stored as first row, first column, last row, last column, whichever way round the
            // corners were written, because sumOf() compares against lower and upper bounds.
            formula.area[0] = qMin(r1, r2);
            formula.area[1] = qMin(c1, c2);
            formula.area[2] = qMax(r1, r2);
            formula.area[3] = qMax(c1, c2);
            sheet->cells.insert(qMakePair(row, column), formula);
            return true;
        }
    }
    // "=EXACT(M4,O4)": two cells, columns of up to two letters.
    static const QRegularExpression exact(
        QStringLiteral("^=EXACT\\(([A-Z]{1,2})([0-9]{1,5}),([A-Z]{1,2})([0-9]{1,5})\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch e = exact.match(text);
    if (e.hasMatch()) {
        // Counts in base 26 with A as 1, then shifts to 0: O is 14, AA is 26, and IV is 9 * 26 +
        // 22 - 1 = 255, the last column. IW gives 256, which validCell() refuses.
        const auto columnOf = [](const QString &letters) {
            int c = 0;
            for (const QChar ch : letters)
                c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
            return c - 1;
        };
        Cell formula;
        formula.kind = Cell::Exact;
        // For this kind the area holds two separate cells, each as row and column, in the order
        // written; they are no bounds and must not be sorted.
        formula.area[0] = e.captured(2).toInt() - 1;
        formula.area[1] = columnOf(e.captured(1));
        formula.area[2] = e.captured(4).toInt() - 1;
        formula.area[3] = columnOf(e.captured(3));
        if (validCell(formula.area[0], formula.area[1]) && validCell(formula.area[2], formula.area[3])) {
            sheet->cells.insert(qMakePair(row, column), formula);
            return true;
        }
    }
    Cell cell;
    cell.kind = Cell::Text;
    cell.text = text.left(maxTextLength);
    sheet->cells.insert(qMakePair(row, column), cell);
    return true;
}

// Gives the result stored with the formula. Only number cells count; texts and other formulas in
// the area add nothing. It runs through all cells of the sheet for every sum.
double XlsWriter::sumOf(const Sheet &sheet, const Cell &cell)
{
    double total = 0;
    for (auto in = sheet.cells.cbegin(); in != sheet.cells.cend(); ++in) {
        const int ir = in.key().first, ic = in.key().second;
        if (in.value().kind == Cell::Number && ir >= cell.area[0] && ir <= cell.area[2] && ic >= cell.area[1]
            && ic <= cell.area[3])
            total += in.value().number;
    }
    return total;
}

bool XlsWriter::exactOf(const Sheet &sheet, const Cell &cell)
{
    // Both cells as text, as the formula compares them: numbers in their
    // general form, an empty or formula cell as the empty text.
    const auto textOf = [&sheet](int row, int column) {
        const auto it = sheet.cells.constFind(qMakePair(row, column));
        if (it == sheet.cells.cend())
            return QString();
        // The same 15 digits as in XlsReader, so the number 2 equals the text "2".
        if (it->kind == Cell::Number)
            return QString::number(it->number, 'g', 15);
        return it->kind == Cell::Text ? it->text : QString();
    };
    // The comparison is case-sensitive.
    return textOf(cell.area[0], cell.area[1]) == textOf(cell.area[2], cell.area[3]);
}

bool XlsWriter::merge(int row, int column, int rowCount, int columnCount,
                      const ExcelCellFormat &format)
{
    Sheet *sheet = current();
    // The last row and column are inclusive: row 2 with a count of 3 ends at row 4.
    const int lastRow = row + rowCount - 1;
    const int lastColumn = column + columnCount - 1;
    if (!sheet || rowCount < 1 || columnCount < 1 || !validCell(row, column) ||
        !validCell(lastRow, lastColumn))
        return false;
    // A single cell is accepted but needs no entry. The order first row, last row, first column,
    // last column is the one buildStream() writes out unchanged.
    if (rowCount > 1 || columnCount > 1)
        sheet->merges.append({row, lastRow, column, lastColumn});
    return true;
}

bool XlsWriter::setColumnWidth(int column, double inches)
{
    Sheet *sheet = current();
    if (!sheet || column < 0 || column >= maxColumns)
        return false;
    // The file counts widths in 1/256 of a character, so one inch comes to about 11.2 characters.
    // A later call for the same column replaces the width.
    sheet->columnWidths[column] = quint16(inches * 2877);
    return true;
}

// Indexes are handed out in the first pass and used when the sheets are written, so the cells must
// not change in between.
QByteArray XlsWriter::buildStream()
{
    // Every sheet needs a name; a workbook nobody added a sheet to gets one.
    if (m_sheets.isEmpty()) {
        Sheet sheet;
        sheet.name = QStringLiteral("Sheet1");
        m_sheets.append(sheet);
        m_current = 0;
    }

    // Fonts and cell formats in use.
    QMap<QPair<int, bool>, int> fonts; // (height, bold) -> font index
    // The default font is known from the start as font 0, so cells that use it add no record.
    fonts.insert(qMakePair(defaultHeight, false), 0);
    QVector<QPair<int, bool>> fontOrder;
    QMap<Format, int> xfs;
    QVector<Format> xfOrder;
    QStringList strings;
    QHash<QString, int> stringIndex;
    // Counts every use, while strings holds each text once: the cells a, b, a give a total of 3
    // and 2 strings.
    int stringTotal = 0;
    for (const Sheet &sheet : qAsConst(m_sheets)) {
        for (const Cell &cell : sheet.cells) {
            const auto font = qMakePair(cell.format.height, cell.format.bold);
            if (!fonts.contains(font)) {
                // The four default fonts have the indexes 0 to 3 and the next record counts as 5,
                // so fontOrder[0] is font 5.
                fonts.insert(font, 5 + fontOrder.size()); // index 4 does not exist
                fontOrder.append(font);
            }
            if (!xfs.contains(cell.format)) {
                xfs.insert(cell.format, firstCellXf + xfOrder.size());
                xfOrder.append(cell.format);
            }
            if (cell.kind == Cell::Text) {
                ++stringTotal;
                if (!stringIndex.contains(cell.text)) {
                    stringIndex.insert(cell.text, strings.size());
                    strings.append(cell.text);
                }
            }
        }
    }

    Biff g;
    g.record(0x0809, bofRecord(0x0005));
    {
        Biff b;
        b.u16(1200); // UTF-16
        g.record(0x0042, b.data);
    }
    {
        // WINDOW1: window position, size and flags, then sheet 0 as the active one, the first tab
        // shown, and one selected sheet. The sheet flags written for s == 0 have to agree with
        // this.
        Biff b;
        b.u16(0);
        b.u16(0);
        b.u16(0x4000);
        b.u16(0x2000);
        b.u16(0x0038);
        b.u16(0);
        b.u16(0);
        b.u16(1);
        b.u16(0x0258);
        g.record(0x003D, b.data);
    }
    {
        Biff b;
        b.u16(0);
        g.record(0x0022, b.data); // dates counted from 1900
    }
    for (int i = 0; i < 4; ++i)
        g.record(0x0031, fontRecord(defaultHeight, false));
    for (const auto &font : qAsConst(fontOrder))
        g.record(0x0031, fontRecord(font.first, font.second));
    // These 15 style records and the cell record after them take the indexes 0 to 15. firstCellXf
    // depends on that number, so the two must change together.
    for (int i = 0; i < 15; ++i)
        g.record(0x00E0, xfRecord(0, 0, true, 0, 2, 0, i == 0 ? 0 : 0xF4));
    g.record(0x00E0, xfRecord(0, 0, false, 0, 2, 0, 0));
    for (const Format &f : qAsConst(xfOrder))
        g.record(0x00E0, xfRecord(fonts.value(qMakePair(f.height, f.bold)), f.numberFormat, false,
                                  f.hAlign, f.vAlign, f.border, 0xFC));
    {
        // STYLE: ties XF 0 to built-in style 0, the normal style.
        Biff b;
        b.u16(0x8000);
        b.u8(0);
        b.u8(0xFF);
        g.record(0x0293, b.data);
    }
    // Where each sheet's offset field lies in the stream: 4 bytes after the start of its record,
    // just past the header. The globals open the final stream, so these positions stay true there.
    QVector<int> sheetOffsetAt;
    for (const Sheet &sheet : qAsConst(m_sheets)) {
        Biff b;
        // The offset is not known yet; the sheet loop writes it in.
        b.u32(0);
        b.u8(0);
        b.u8(0);
        b.u8(sheet.name.size());
        b.u8(1);
        b.utf16(sheet.name);
        sheetOffsetAt.append(g.data.size() + 4);
        g.record(0x0085, b.data);
    }

    // Shared strings, split into CONTINUE records where a record is full.
    const int bucket = qMax(8, strings.size() / 128 + 1);
    QVector<QPair<quint32, int>> buckets; // stream position, offset in its record
    {
        Biff rec;
        rec.u32(quint32(stringTotal));
        rec.u32(quint32(strings.size()));
        int recordId = 0x00FC;
        // Writes what has gathered as one record. The first becomes the SST, all later ones
        // CONTINUE.
        auto flush = [&]() {
            g.record(recordId, rec.data);
            rec.data.clear();
            recordId = 0x003C;
        };
        for (int i = 0; i < strings.size(); ++i) {
            const QString &s = strings[i];
            // A string's count and option byte must not be torn apart, and at least one character
            // must follow them in the same record, so a new record is begun if they do not fit.
            if (rec.data.size() + 3 + (s.isEmpty() ? 0 : 2) > maxRecordData)
                flush();
            // Taken after the possible flush, so it points to where the string really starts. Both
            // numbers include the record's 4-byte header: the first string is 12 bytes into its
            // record.
            if (i % bucket == 0)
                buckets.append(qMakePair(quint32(g.data.size() + 4 + rec.data.size()),
                                         4 + rec.data.size()));
            rec.u16(s.size());
            rec.u8(1);
            int done = 0;
            while (done < s.size()) {
                // Whole characters only, so an odd byte may stay unused. A first string of 32767
                // characters has 11 bytes before it, puts (8224 - 11) / 2 = 4106 characters into
                // the SST, leaves 1 byte free and goes on in a CONTINUE record.
                int room = (maxRecordData - rec.data.size()) / 2;
                if (room == 0) {
                    flush();
                    rec.u8(1); // the rest of the string, again as UTF-16
                    room = (maxRecordData - 1) / 2;
                }
                const int take = qMin(room, s.size() - done);
                rec.utf16(s.mid(done, take));
                done += take;
            }
        }
        // Writes the last record, or an SST with two zero counts if there are no strings.
        flush();
        Biff ext;
        ext.u16(bucket);
        for (const auto &b : qAsConst(buckets)) {
            ext.u32(b.first);
            ext.u16(b.second);
            ext.u16(0);
        }
        g.record(0x00FF, ext.data);
    }
    g.record(0x000A, QByteArray());

    QByteArray stream = g.data;
    for (int s = 0; s < m_sheets.size(); ++s) {
        const Sheet &sheet = m_sheets[s];
        // The stream's present size is exactly where this sheet's BOF will land, so the patch must
        // come before the append at the end of the loop.
        qToLittleEndian<quint32>(quint32(stream.size()), stream.data() + sheetOffsetAt[s]);
        Biff w;
        w.record(0x0809, bofRecord(0x0010));
        // A last row of -1 means that no cell has been seen. Without cells the DIMENSIONS record
        // then says rows 0 to 0 and columns 0 to 0, an empty range.
        int firstRow = 0, lastRow = -1, firstColumn = 0, lastColumn = -1;
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            const int r = it.key().first, c = it.key().second;
            if (lastRow < 0) {
                firstRow = lastRow = r;
                firstColumn = lastColumn = c;
            }
            firstRow = qMin(firstRow, r);
            lastRow = qMax(lastRow, r);
            firstColumn = qMin(firstColumn, c);
            lastColumn = qMax(lastColumn, c);
        }
        {
            Biff b;
            b.u32(quint32(firstRow));
            // The ends are one past the last row and column: cells in rows 1 to 4 give 1 and 5.
            b.u32(quint32(lastRow + 1));
            b.u16(firstColumn);
            b.u16(lastColumn + 1);
            b.u16(0);
            w.record(0x0200, b.data);
        }
        for (auto it = sheet.columnWidths.cbegin(); it != sheet.columnWidths.cend(); ++it) {
            Biff b;
            b.u16(it.key());
            // First and last column are the same, as every column with a width gets a record of
            // its own. The 15 after the width is the default cell format.
            b.u16(it.key());
            b.u16(it.value());
            b.u16(15);
            b.u16(0);
            b.u16(0);
            w.record(0x007D, b.data);
        }
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            const int r = it.key().first, c = it.key().second;
            const Cell &cell = it.value();
            Biff b;
            b.u16(r);
            b.u16(c);
            // The first pass has entered every cell's format, so the look-up cannot miss.
            b.u16(xfs.value(cell.format));
            if (cell.kind == Cell::Number) {
                b.f64(cell.number);
                w.record(0x0203, b.data);
            } else if (cell.kind == Cell::Text) {
                b.u32(quint32(stringIndex.value(cell.text)));
                w.record(0x00FD, b.data);
            } else if (cell.kind == Cell::Sum) {
                b.f64(sumOf(sheet, cell));
                b.u16(0x0002); // calculate on load
                b.u32(0);
                // The formula's tokens are gathered apart because their length has to be written
                // before them.
                Biff f;
                f.u8(0x25); // area reference
                // The token wants both rows before both columns, unlike cell.area, hence the
                // indexes 0, 2, 1, 3.
                f.u16(cell.area[0]);
                f.u16(cell.area[2]);
                f.u16(cell.area[1] | 0xC000); // relative row and column
                f.u16(cell.area[3] | 0xC000);
                f.u8(0x42); // function with a variable argument count
                f.u8(1);
                f.u16(4); // SUM
                b.u16(f.data.size());
                b.data.append(f.data);
                w.record(0x0006, b.data);
            } else {
                // A boolean result: type 1, the value in the third byte.
                b.u8(1);
                b.u8(0);
                b.u8(exactOf(sheet, cell) ? 1 : 0);
                b.u8(0);
                b.u16(0);
                b.u16(0xFFFF);
                b.u16(0x0002); // calculate on load
                b.u32(0);
                Biff f;
                // Tokens stand in postfix order: first the two cell references, then the function
                // that takes them.
                for (int i = 0; i < 4; i += 2) {
                    f.u8(0x44); // cell reference, value class
                    f.u16(cell.area[i]);
                    f.u16(cell.area[i + 1] | 0xC000); // relative row and column
                }
                f.u8(0x41); // function with a fixed argument count, value class
                f.u16(117); // EXACT
                b.u16(f.data.size());
                b.data.append(f.data);
                w.record(0x0006, b.data);
            }
        }
        {
            Biff b;
            // WINDOW2: the first sheet has two more bits, 0x0600, which mark it as selected and
            // shown.
            b.u16(s == 0 ? 0x06B6 : 0x00B6);
            b.u16(0);
            b.u16(0);
            b.u32(64);
            b.u16(0);
            b.u16(0);
            b.u32(0);
            w.record(0x023E, b.data);
        }
        for (int from = 0; from < sheet.merges.size(); from += 1026) {
            Biff b;
            // An area takes 8 bytes, so a full record has 2 + 1026 * 8 = 8210 bytes, within
            // maxRecordData. 2000 areas make records of 1026 and 974.
            const int count = qMin(1026, sheet.merges.size() - from);
            b.u16(count);
            for (int i = from; i < from + count; ++i)
                for (int v : sheet.merges[i])
                    b.u16(v);
            w.record(0x00E5, b.data);
        }
        w.record(0x000A, QByteArray());
        stream.append(w.data);
    }
    return stream;
}

// Returns false and sets m_lastError on failure. The cells stay in memory, so it can be called
// again, also with another name.
bool XlsWriter::save(const QString &fileName)
{
    m_lastError.clear();
    if (fileName.isEmpty()) {
        m_lastError = QStringLiteral("no file name");
        return false;
    }
    gsfReady();
    // Built completely before the output file is created.
    const QByteArray stream = buildStream();
    GError *error = nullptr;
    GsfOutput *output = gsf_output_stdio_new(QFile::encodeName(fileName).constData(), &error);
    if (!output) {
        m_lastError = error ? QString::fromUtf8(error->message) : QStringLiteral("cannot create");
        if (error)
            g_error_free(error);
        qDebug() << "XlsWriter::save" << fileName << "failed:" << m_lastError;
        return false;
    }
    GsfOutfile *container = gsf_outfile_msole_new(output);
    GsfOutput *workbook = gsf_outfile_new_child(container, "Workbook", FALSE);
    bool ok = workbook && gsf_output_write(workbook, size_t(stream.size()),
                                           reinterpret_cast<const guint8 *>(stream.constData()));
    if (workbook) {
        // The close call stands before && ok so that it runs even after a failed write. The child
        // has to be closed before the container, which completes the compound file when it is
        // closed itself.
        ok = gsf_output_close(workbook) && ok;
        g_object_unref(workbook);
    }
    ok = gsf_output_close(GSF_OUTPUT(container)) && ok;
    g_object_unref(container);
    // The container closes its file; close it here only if it did not.
    if (!gsf_output_is_closed(output))
        ok = gsf_output_close(output) && ok;
    g_object_unref(output);
    if (!ok) {
        m_lastError = QStringLiteral("cannot write the file");
        qDebug() << "XlsWriter::save" << fileName << "failed";
    }
    return ok;
}
