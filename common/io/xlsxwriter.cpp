/*
 * Builds an XLSX workbook in memory and writes it out in two passes. Cells, merges, column widths
 * and page settings collect in m_sheets, where calls act on the sheet at m_current, and nothing
 * reaches the disk until save(). That call replays the sheets through libxlsxwriter, closes the
 * package, then postProcess() reopens it with libzip and patches page setup and column widths into
 * each worksheet's XML. Saving leaves the collected data unchanged, so it can be repeated; the
 * destructor also saves when there is a file name.
 */
#include "xlsxwriter.h"

#include "cnumericlocale.h"

// The library's umbrella header shares this file's name; take its parts.
#include <xlsxwriter/format.h>
#include <xlsxwriter/workbook.h>
#include <xlsxwriter/worksheet.h>

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <xlsxwriter/utility.h>
#include <zip.h>

namespace {
// Sheet limits as counts; rows and columns are zero-based here, so the last valid cell is row
// 1048575, column 16383.
const int maxRows = 1048576;
const int maxColumns = 16384;
// Indexed by the paper number that setupPage() receives: paper 3 gives code 8. Code 0 means that
// no pageSetup element is written.
const int paperCodes[ExcelWriter::PaperCount] = {0, 1, 5, 8, 9, 11, 12, 13};

lxw_color_t lxwColour(const QColor &colour)
{
    // The alpha byte is masked off. The library takes colour 0 as "not set", so pure black has to
    // be passed as its special LXW_COLOR_BLACK value.
    const lxw_color_t rgb = colour.rgb() & 0xFFFFFF;
    return rgb == 0 ? lxw_color_t(LXW_COLOR_BLACK) : rgb;
}
}

XlsxWriter::XlsxWriter(const QString &fileName)
    : ExcelWriter(fileName), m_created(std::time(nullptr))
{
    // One sheet exists from the start, so cells can be written without addSheet(); the first
    // addSheet() renames this sheet instead of adding another.
    m_sheets.append(Sheet());
    m_sheets[0].name = QStringLiteral("Sheet1");
    setFormat(defaultFormat);
}

XlsxWriter::~XlsxWriter()
{
    // The result of this save is not passed on; a caller who needs it calls save() while the
    // object still exists.
    if (!m_fileName.isEmpty())
        save(m_fileName);
}

int XlsxWriter::paperCode(int paper)
{
    return paper >= 0 && paper < PaperCount ? paperCodes[paper] : 0;
}

// Formats with equal keys share one library format within a save, so each property that save()
// applies has to appear here, or cells that differ in it alone would look the same. The number
// format is substituted last, so a percent sign in it cannot be taken for a placeholder.
QString XlsxWriter::Format::key() const
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(wrap)
        .arg(bold)
        .arg(size)
        .arg(border)
        .arg(hAlign)
        .arg(vAlign)
        .arg(background.isValid() ? background.name() : QString())
        .arg(fontColour.isValid() ? fontColour.name() : QString())
        .arg(numberFormat);
}

// Reduces the caller's format to the few values that save() understands, with 0 standing for the
// library's default. The number format stays empty, as it depends on the value; writeCell() fills
// it in.
XlsxWriter::Format XlsxWriter::convert(const ExcelCellFormat &format)
{
    Format f;
    f.valid = true;
    f.wrap = format.wrap;
    // On Qt 5's weight scale Medium is 57, so DemiBold (63) and Bold (75) count as bold and Medium
    // does not.
    f.bold = format.font.weight() > 57;
    // A font sized in pixels reports a point size of -1; it becomes 0, and save() then sets no
    // size.
    f.size = format.font.pointSizeF() > 0 ? format.font.pointSizeF() : 0;
    f.border = format.border == 1 ? 1 : format.border == 2 ? 2 : 0;
    // Horizontal flags count only for wrapped cells; others keep the default alignment. The bits
    // are Qt's: 0x4 is AlignHCenter and 0x2 AlignRight, and centre wins if both are set.
    if (format.wrap) {
        if (format.alignment & 0x4)
            f.hAlign = 1;
        else if (format.alignment & 0x2)
            f.hAlign = 2;
    }
    // Qt's vertical flags, tested in the order AlignVCenter (0x80), AlignTop (0x20), AlignBottom
    // (0x40); the first one set decides.
    if (format.alignment & 0x80)
        f.vAlign = 1;
    else if (format.alignment & 0x20)
        f.vAlign = 2;
    else if (format.alignment & 0x40)
        f.vAlign = 3;
    if (format.background.style() != Qt::NoBrush)
        f.background = format.background.color();
    if (format.fontColour.isValid())
        f.fontColour = format.fontColour;
    return f;
}

// Picks the number format by the value's type: 3.14159 is shown as 3.14 and a trailing space, an
// int without decimals. Text and formulas get none.
QString XlsxWriter::numberFormatFor(const QVariant &value)
{
    switch (static_cast<int>(value.type())) {
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("0.00 ");
    case QMetaType::QString:
        return QString();
    default:
        return ExcelFormula::holds(value) ? QString() : QStringLiteral("0 ");
    }
}

bool XlsxWriter::validCell(int row, int column)
{
    return row >= 0 && row < maxRows && column >= 0 && column < maxColumns;
}

// Converts once and keeps the result for writeCell() without a format. Cells already stored are
// not affected.
void XlsxWriter::setFormat(const ExcelCellFormat &format)
{
    ExcelWriter::setFormat(format);
    m_format = convert(format);
}

void XlsxWriter::setupPage(int paper, int orientation, double left, double top, double right,
                           double bottom)
{
    ExcelWriter::setupPage(paper, orientation, left, top, right, bottom);
    qDebug() << "XlsxWriter::setupPage  setting up page";
    Sheet &sheet = m_sheets[m_current];
    sheet.paperCode = paperCode(paper);
    // Any orientation other than Portrait is written as landscape.
    sheet.portrait = orientation == Portrait;
    // The order is left, top, right, bottom; patchSheetXml() reads the array by these positions.
    sheet.margins[0] = left;
    sheet.margins[1] = top;
    sheet.margins[2] = right;
    sheet.margins[3] = bottom;
}

// The sheet at index "except" is left out of the comparison, so a sheet being renamed does not
// clash with its own present name.
bool XlsxWriter::validSheetName(const QString &name, int except) const
{
    QStringList others;
    for (int i = 0; i < m_sheets.size(); ++i)
        if (i != except)
            others << m_sheets[i].name;
    return ExcelWriter::validSheetName(name, others);
}

bool XlsxWriter::addSheet(const QString &name)
{
    if (!m_renamed) {
        // The workbook's initial sheet takes the first name.
        if (!validSheetName(name, 0))
            return false;
        m_sheets[0].name = name;
        m_renamed = true;
        m_current = 0;
        return true;
    }
    return appendSheet(m_sheets, m_current, name);
}

void XlsxWriter::store(int row, int column, const QVariant &value, const Format &format)
{
    // Creates the cell if it is new, otherwise replaces both value and format. The callers have
    // checked the position with validCell().
    Cell &cell = m_sheets[m_current].cells[qMakePair(row, column)];
    cell.value = value;
    cell.format = format;
}

bool XlsxWriter::writeCell(int row, int column, const QVariant &value, const ExcelCellFormat &format)
{
    if (!validCell(row, column))
        return false;
    Format f = convert(format);
    f.numberFormat = numberFormatFor(value);
    store(row, column, value, f);
    return true;
}

bool XlsxWriter::writeCell(int row, int column, const QVariant &value)
{
    if (!validCell(row, column))
        return false;
    auto &cells = m_sheets[m_current].cells;
    const auto it = cells.find(qMakePair(row, column));
    const void *existing = it == cells.end() ? nullptr : &it.value();
    qDebug().nospace() << "format (" << row + 1 << "," << column + 1 << ") " << value
                       << QString::asprintf(" isValid: %p", existing);
    if (it == cells.end()) {
        // A new cell takes the current format, with the number format chosen for this value.
        Format f = m_format;
        f.numberFormat = numberFormatFor(value);
        store(row, column, value, f);
    } else {
        it.value().value = value; // the cell keeps its own format
    }
    return true;
}

bool XlsxWriter::merge(int row, int column, int rowCount, int columnCount,
                       const ExcelCellFormat &format)
{
    // Inclusive ends: row 2 with rowCount 3 ends at row 4. A range of one cell is refused below,
    // as the library does not merge single cells.
    const int lastRow = row + rowCount - 1;
    const int lastColumn = column + columnCount - 1;
    if (rowCount < 1 || columnCount < 1 || (rowCount == 1 && columnCount == 1) ||
        !validCell(row, column) || !validCell(lastRow, lastColumn))
        return false;
    const Format f = convert(format);
    Sheet &sheet = m_sheets[m_current];
    for (int r = row; r <= lastRow; ++r) {
        for (int c = column; c <= lastColumn; ++c) {
            // Each cell of the range gets the merge's format and keeps its value. Cells created
            // here have no value and are saved as formatted blanks.
            Cell &cell = sheet.cells[qMakePair(r, c)];
            cell.format = f;
        }
    }
    sheet.merges.append(Merge{row, column, lastRow, lastColumn, f});
    return true;
}

bool XlsxWriter::setColumnWidth(int column, double inches)
{
    if (column < 0 || column >= maxColumns)
        return false;
    // Converts inches to the file's width unit, based on character widths: 2 inches become 20.54.
    // The value is written by patchSheetXml().
    m_sheets[m_current].columnWidths[column] = 10.27 * inches;
    return true;
}

bool XlsxWriter::save(const QString &fileName)
{
    // The library prints numbers, font sizes and widths with the C library.
    const CNumericLocale cNumbers;
    m_lastError.clear();
    const QByteArray path = QFile::encodeName(fileName);
    // Zeroed options leave constant_memory off. The library then holds whole sheets in memory,
    // which lets the cell loop overwrite cells that the merges wrote before.
    lxw_workbook_options options = {};
    lxw_workbook *workbook = workbook_new_opt(path.constData(), &options);
    if (!workbook) {
        m_lastError = QStringLiteral("cannot create the workbook");
        return false;
    }
    // A fixed creation time makes every save of this writer give the same file.
    lxw_doc_properties properties = {};
    properties.created = m_created;
    workbook_set_properties(workbook, &properties);

    // The cache lives for one save only: the library's formats belong to the workbook and are
    // freed by workbook_close().
    QHash<QString, lxw_format *> formats;
    auto formatFor = [&](const Format &f) -> lxw_format * {
        if (!f.valid)
            return nullptr;
        const QString key = f.key();
        auto it = formats.find(key);
        if (it != formats.end())
            return it.value();
        lxw_format *format = workbook_add_format(workbook);
        if (f.wrap)
            format_set_text_wrap(format);
        if (f.bold)
            format_set_bold(format);
        if (f.size > 0)
            format_set_font_size(format, f.size);
        if (f.border)
            format_set_border(format, f.border == 1 ? LXW_BORDER_THIN : LXW_BORDER_MEDIUM);
        if (f.hAlign)
            format_set_align(format, f.hAlign == 1 ? LXW_ALIGN_CENTER : LXW_ALIGN_RIGHT);
        if (f.vAlign)
            format_set_align(format, f.vAlign == 1   ? LXW_ALIGN_VERTICAL_CENTER
                                     : f.vAlign == 2 ? LXW_ALIGN_VERTICAL_TOP
                                                     : LXW_ALIGN_VERTICAL_BOTTOM);
        if (f.background.isValid()) {
            format_set_pattern(format, LXW_PATTERN_SOLID);
            format_set_bg_color(format, lxwColour(f.background));
        }
        if (f.fontColour.isValid())
            format_set_font_color(format, lxwColour(f.fontColour));
        if (!f.numberFormat.isEmpty())
            format_set_num_format(format, f.numberFormat.toUtf8().constData());
        formats.insert(key, format);
        return format;
    };

    bool ok = true;
    // The order matters: the sheet at index i becomes part sheet(i+1).xml, and postProcess() finds
    // it by that number.
    for (const Sheet &sheet : qAsConst(m_sheets)) {
        lxw_worksheet *worksheet = workbook_add_worksheet(workbook, sheet.name.toUtf8().constData());
        if (!worksheet) {
            ok = false;
            break;
        }
        // Merges go first because worksheet_merge_range() writes an empty first cell and blanks
        // over the range; the cell loop then puts the real values back.
        for (const Merge &m : sheet.merges)
            worksheet_merge_range(worksheet, m.firstRow, m.firstColumn, m.lastRow, m.lastColumn, "",
                                  formatFor(m.format));
        for (auto it = sheet.cells.cbegin(); it != sheet.cells.cend(); ++it) {
            const int row = it.key().first;
            const int column = it.key().second;
            const QVariant &value = it.value().value;
            lxw_format *format = formatFor(it.value().format);
            switch (static_cast<int>(value.type())) {
            case QMetaType::UnknownType:
                worksheet_write_blank(worksheet, row, column, format);
                break;
            case QMetaType::Bool:
                worksheet_write_boolean(worksheet, row, column, value.toBool(), format);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Double:
            case QMetaType::Float:
                // Numbers are stored as doubles, so 64-bit integers beyond 2^53 are rounded.
                worksheet_write_number(worksheet, row, column, value.toDouble(), format);
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime: {
                const QDateTime dt = value.toDateTime();
                // Milliseconds become a fraction of the seconds: 5 s and 250 ms give 5.25. A plain
                // QDate arrives as midnight.
                lxw_datetime when = {dt.date().year(), dt.date().month(), dt.date().day(),
                                     dt.time().hour(), dt.time().minute(),
                                     dt.time().second() + dt.time().msec() / 1000.0};
                worksheet_write_datetime(worksheet, row, column, &when, format);
                break;
            }
            default: {
                // Only the program's own formulas; any text stays text.
                if (ExcelFormula::holds(value))
                    worksheet_write_formula(worksheet, row, column,
                                            ExcelFormula::textOf(value).toUtf8().constData(), format);
                else
                    worksheet_write_string(worksheet, row, column, value.toString().toUtf8().constData(),
                                           format);
            }
            }
        }
    }
    // Also called after a failed worksheet, since it is what frees the workbook. No format or
    // worksheet pointer may be used after it.
    const lxw_error error = workbook_close(workbook);
    if (!ok || error != LXW_NO_ERROR) {
        m_lastError = QString::fromUtf8(lxw_strerror(error));
        qDebug() << "XlsxWriter::save" << fileName << "failed:" << m_lastError;
        return false;
    }
    return postProcess(fileName);
}

// Returns the worksheet's XML with its page setup and column widths replaced by the sheet's own.
// An empty result means that the place for an insertion was not found, which postProcess() treats
// as failure.
QByteArray XlsxWriter::patchSheetXml(const QByteArray &xml, const Sheet &sheet) const
{
    QString text = QString::fromUtf8(xml);
    static const QRegularExpression margins(QStringLiteral("<pageMargins\\b[^>]*/>"));
    static const QRegularExpression setup(QStringLiteral("<pageSetup\\b[^>]*/>"));
    static const QRegularExpression cols(QStringLiteral("<cols>.*?</cols>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    QString page;
    bool anyMargin = false;
    // If all four margins are zero no pageMargins element is written, and the library's own is
    // still removed below.
    for (double m : sheet.margins)
        anyMargin = anyMargin || qAbs(m) > 1e-12;
    if (anyMargin)
        page += QString::asprintf(
            "<pageMargins left=\"%4.3f\" right=\"%4.3f\" top=\"%4.3f\" bottom=\"%4.3f\" "
            "header=\"0.0\" footer=\"0.0\"/>",
            sheet.margins[0], sheet.margins[2], sheet.margins[1], sheet.margins[3]);
    if (sheet.paperCode != 0)
        page += QString::asprintf("<pageSetup paperSize=\"%d\" orientation=\"%s\"/>",
                                  sheet.paperCode, sheet.portrait ? "portrait" : "landscape");
    // The old pageSetup has to go before the new one is inserted, as the pattern would match both.
    text.remove(setup);
    const int at = text.indexOf(margins);
    if (at >= 0) {
        text.remove(margins);
        // The new elements take the place of the old margins, which keeps the element order that
        // the worksheet format prescribes.
        text.insert(at, page);
    } else {
        const int end = text.lastIndexOf(QLatin1String("</worksheet>"));
        if (end < 0)
            return QByteArray();
        text.insert(end, page);
    }
    text.remove(cols);
    if (!sheet.columnWidths.isEmpty()) {
        QString list = QStringLiteral("<cols>");
        // Column numbers in the file start at 1, so key 0 is written as min and max 1.
        for (auto it = sheet.columnWidths.cbegin(); it != sheet.columnWidths.cend(); ++it)
            list += QStringLiteral("<col min=\"%1\" max=\"%1\" width=\"%2\" customWidth=\"1\"/>")
                        .arg(it.key() + 1)
                        .arg(it.value(), 0, 'g', 15);
        list += QStringLiteral("</cols>");
        // The cols element must stand before the sheet data. The tag is searched without its
        // closing bracket, so the empty form <sheetData/> matches too.
        const int data = text.indexOf(QLatin1String("<sheetData"));
        if (data < 0)
            return QByteArray();
        text.insert(data, list);
    }
    return text.toUtf8();
}

// Patches each worksheet part in the finished package. libzip only queues the replacements until
// zip_close(), so a failure in the loop leaves the file as the library wrote it.
bool XlsxWriter::postProcess(const QString &fileName)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(fileName).constData(), 0, &error);
    if (!archive) {
        m_lastError = QStringLiteral("cannot reopen the package");
        return false;
    }
    bool ok = true;
    for (int i = 0; ok && i < m_sheets.size(); ++i) {
        const QByteArray part = QByteArray("xl/worksheets/sheet") + QByteArray::number(i + 1) + ".xml";
        zip_stat_t st;
        zip_stat_init(&st);
        const zip_int64_t index = zip_name_locate(archive, part.constData(), 0);
        if (index < 0 || zip_stat_index(archive, index, 0, &st) != 0) {
            ok = false;
            break;
        }
        QByteArray xml(static_cast<int>(st.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, index, 0);
        ok = file && zip_fread(file, xml.data(), st.size) == zip_int64_t(st.size);
        if (file)
            zip_fclose(file);
        if (!ok)
            break;
        const QByteArray patched = patchSheetXml(xml, m_sheets[i]);
        if (patched.isEmpty()) {
            ok = false;
            break;
        }
        // The buffer must outlive this pass of the loop, because it is read only at zip_close().
        // The last argument of zip_source_buffer() hands it to libzip, which releases it with
        // free(), hence malloc().
        void *copy = malloc(size_t(patched.size()));
        memcpy(copy, patched.constData(), size_t(patched.size()));
        zip_source_t *source = zip_source_buffer(archive, copy, zip_uint64_t(patched.size()), 1);
        if (!source) {
            // Without a source the buffer still belongs to this function.
            free(copy);
            ok = false;
            break;
        }
        if (zip_file_replace(archive, zip_uint64_t(index), source, ZIP_FL_ENC_UTF_8) != 0) {
            // The archive takes over the source only on success; freeing it here releases the
            // buffer as well.
            zip_source_free(source);
            ok = false;
            break;
        }
        // Keeps the part's original time; otherwise libzip would stamp the current one, and
        // repeated saves would differ.
        zip_file_set_mtime(archive, zip_uint64_t(index), st.mtime, 0);
    }
    if (!ok) {
        m_lastError = QStringLiteral("cannot rewrite the worksheets");
        zip_discard(archive);
        return false;
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close() leaves the archive open, so the message is read before
        // zip_discard() frees it.
        m_lastError = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}
