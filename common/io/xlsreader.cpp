/*
 * Loads a BIFF8 workbook into one hash of cells per sheet and answers cell queries from memory.
 * load() empties the old state, has libgsf lift the workbook stream out of its compound file, and
 * hands it to parse(). There the globals are walked first, for shared strings, formats, date base
 * and sheet offsets, and then each distinct sheet offset; RecordWalk cuts the stream into records
 * and BiffData decodes their fields. The globals must come first because label cells copy their
 * text from the shared strings. Formats take effect only in cell(), through the table parse()
 * builds for the XF records.
 */
#include "xlsreader.h"

#include "workbookdate.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QtEndian>
#include <cstring>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

namespace {

// Reads little-endian values and BIFF8 strings from one record's data, or from
// a record and its CONTINUE records, never past the end.
class BiffData
{
public:
    // The segments stay separate instead of being joined, because string() has to know where one
    // record ends and the next begins.
    explicit BiffData(const QVector<QByteArray> &segments) : m_segments(segments) {}
    explicit BiffData(const QByteArray &record) : m_segments{record} {}

    // Not a pure test: it steps over used-up and empty segments, so when it returns false
    // m_segment and m_pos point at a readable byte. The readers below rely on that before they
    // touch m_segments[m_segment].
    bool atEnd()
    {
        while (m_segment < m_segments.size() && m_pos >= m_segments[m_segment].size()) {
            ++m_segment;
            m_pos = 0;
        }
        return m_segment >= m_segments.size();
    }
    // Copies across segment borders piece by piece; with a null out the bytes are only passed
    // over. On failure the bytes up to the end are already consumed, so a caller should give up on
    // the record.
    bool bytes(char *out, int n)
    {
        while (n > 0) {
            if (atEnd())
                return false;
            const QByteArray &s = m_segments[m_segment];
            const int take = qMin(n, s.size() - m_pos);
            if (out) {
                memcpy(out, s.constData() + m_pos, size_t(take));
                out += take;
            }
            m_pos += take;
            n -= take;
        }
        return true;
    }
    // Takes 64 bits because a string's extended size is a full 32-bit count, which an int could
    // not hold.
    bool skip(qint64 n)
    {
        while (n > 0) {
            if (atEnd())
                return false;
            // The minimum is taken in 64 bits and is at most the rest of one segment, so the
            // narrowing to int loses nothing.
            const int take = int(qMin<qint64>(n, m_segments[m_segment].size() - m_pos));
            m_pos += take;
            n -= take;
        }
        return true;
    }
    bool u8(quint8 &v) { return bytes(reinterpret_cast<char *>(&v), 1); }
    bool u16(quint16 &v)
    {
        uchar b[2];
        if (!bytes(reinterpret_cast<char *>(b), 2))
            return false;
        v = qFromLittleEndian<quint16>(b);
        return true;
    }
    bool u32(quint32 &v)
    {
        uchar b[4];
        if (!bytes(reinterpret_cast<char *>(b), 4))
            return false;
        v = qFromLittleEndian<quint32>(b);
        return true;
    }
    bool f64(double &v)
    {
        uchar b[8];
        if (!bytes(reinterpret_cast<char *>(b), 8))
            return false;
        // The byte order is put right on an integer and the bits are then copied, so no double is
        // ever loaded from unconverted bytes.
        const quint64 bits = qFromLittleEndian<quint64>(b);
        memcpy(&v, &bits, 8);
        return true;
    }
    // A BIFF8 string with a count of one or two bytes. Characters that run
    // into the next CONTINUE record start there with a new option byte.
    bool string(int countBytes, QString &out)
    {
        quint16 count = 0;
        quint8 flags = 0, small = 0;
        if (countBytes == 1) {
            if (!u8(small))
                return false;
            count = small;
        } else if (!u16(count)) {
            return false;
        }
        if (!u8(flags))
            return false;
        // Both sizes stand before the characters, but the data they measure stands after them;
        // they are kept here for the skip at the end.
        quint16 runs = 0;
        quint32 extended = 0;
        if ((flags & 0x08) && !u16(runs))
            return false;
        if ((flags & 0x04) && !u32(extended))
            return false;
        bool wide = flags & 0x01;
        out.clear();
        out.reserve(count);
        int left = count;
        while (left > 0) {
            // This test must come before atEnd(), which would step into the next segment
            // unnoticed, and that segment's option byte would then be read as a character. The
            // width may change here: a string can start with one byte per character and go on with
            // two. Overwriting flags does no harm, since its other bits have been used by now.
            if (m_segment < m_segments.size() && m_pos >= m_segments[m_segment].size()) {
                // The characters go on in the next record.
                if (!atEnd() && u8(flags))
                    wide = flags & 0x01;
                else
                    return false;
            }
            if (atEnd())
                return false;
            const QByteArray &s = m_segments[m_segment];
            // Room is counted in whole characters: with 5 bytes left and two-byte characters it is
            // 2. If the string needs more, the next round finds 1 byte and a room of 0, and the
            // string is refused.
            const int room = (s.size() - m_pos) / (wide ? 2 : 1);
            if (room == 0)
                return false; // half a character
            const int take = qMin(left, room);
            const char *p = s.constData() + m_pos;
            if (wide) {
                for (int i = 0; i < take; ++i)
                    out.append(QChar(qFromLittleEndian<quint16>(p + 2 * i)));
            } else {
                out.append(QString::fromLatin1(p, take));
            }
            m_pos += take * (wide ? 2 : 1);
            left -= take;
        }
        // A formatting run takes 4 bytes, so 3 runs and 10 extended bytes skip 22. Without this
        // the next shared string would be read from the middle of this one's trailing data.
        return skip(qint64(runs) * 4) && skip(extended);
    }

private:
    // The read position is the pair below: a segment and an offset in it. m_segment equal to the
    // number of segments means that everything is used up.
    QVector<QByteArray> m_segments;
    int m_segment = 0;
    int m_pos = 0;
};

// Walks the records of a stream from an offset; stops at a record whose
// length runs past the end.
class RecordWalk
{
public:
    // The position is kept in 64 bits, so a sheet offset near the top of the 32-bit range cannot
    // wrap around; an offset past the stream simply makes next() return false.
    RecordWalk(const QByteArray &stream, quint32 offset) : m_stream(stream), m_pos(qint64(offset)) {}
    bool next()
    {
        // Fewer than four bytes left is a plain end and does not set truncated; only a complete
        // header whose data does not fit does that.
        if (m_pos + 4 > m_stream.size())
            return false;
        const uchar *p = reinterpret_cast<const uchar *>(m_stream.constData()) + m_pos;
        id = qFromLittleEndian<quint16>(p);
        const quint16 length = qFromLittleEndian<quint16>(p + 2);
        if (m_pos + 4 + length > m_stream.size()) {
            truncated = true;
            return false;
        }
        data = m_stream.mid(int(m_pos + 4), length);
        m_pos += 4 + length;
        return true;
    }
    // Where the next record starts.
    qint64 position() const { return m_pos; }
    // The id of the next record without moving, or -1.
    int peek() const
    {
        if (m_pos + 4 > m_stream.size())
            return -1;
        return qFromLittleEndian<quint16>(reinterpret_cast<const uchar *>(m_stream.constData()) + m_pos);
    }

    // Valid after next() has returned true. After a truncated record id is already the new one
    // while data still holds the record before it.
    quint16 id = 0;
    QByteArray data;
    bool truncated = false;

private:
    // Only a reference, so the stream must outlive the walk.
    const QByteArray &m_stream;
    qint64 m_pos;
};

// Unpacks the 32-bit short form of a number: bit 1 chooses integer or double, bit 0 asks for a
// division by 100. For example 494 (123 << 2 | 2) gives 123, 495 gives 1.23, and 0x3FF00000 gives
// 1.0.
double rkValue(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        // The cast to a signed type comes before the shift so that the sign is kept: 0xFFFFFFFE
        // becomes -2 and then -1.
        value = double(qint32(rk) >> 2);
    } else {
        // The remaining 30 bits are the top of a double whose lower 34 bits are zero; the two flag
        // bits are masked out so that they do not leak into the value.
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        memcpy(&value, &bits, 8);
    }
    return (rk & 0x01) ? value / 100 : value;
}

// Used for error cells and for formulas with an error result. An unlisted code still gets a text,
// so callers never have to handle a null pointer.
const char *biffErrorText(int code)
{
    switch (code) {
    case 0x00: return "#NULL!";
    case 0x07: return "#DIV/0!";
    case 0x0F: return "#VALUE!";
    case 0x17: return "#REF!";
    case 0x1D: return "#NAME?";
    case 0x24: return "#NUM!";
    case 0x2A: return "#N/A";
    default: return "#ERR";
    }
}

// Returns true with the whole stream in memory, or false with error set. compoundSignature changes
// only the wording of the error, not what is accepted.
bool readWorkbookStream(const QString &fileName, bool compoundSignature, QByteArray &stream, QString &error)
{
    // The static's initialiser runs gsf_init() once, on the first call, before any libgsf object
    // is made.
    static const bool ready = (gsf_init(), true);
    Q_UNUSED(ready)
    GError *gerror = nullptr;
    GsfInput *input = gsf_input_stdio_new(QFile::encodeName(fileName).constData(), &gerror);
    if (!input) {
        error = gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("cannot open");
        if (gerror)
            g_error_free(gerror);
        return false;
    }
    GsfInfile *container = gsf_infile_msole_new(input, &gerror);
    // The container keeps hold of the input it needs, so our reference is dropped here, ahead of
    // the check, and neither outcome leaks it.
    g_object_unref(input);
    if (!container) {
        // A file that starts as a compound file but whose sector tables or
        // directory libgsf cannot follow is damaged, most often cut short.
        if (compoundSignature)
            error = QStringLiteral("damaged or cut compound file: %1")
                        .arg(gerror ? QString::fromUtf8(gerror->message) : QStringLiteral("cannot be read"));
        else
            error = QStringLiteral("not a compound file");
        if (gerror)
            g_error_free(gerror);
        return false;
    }
    GsfInput *workbook = nullptr;
    // The name is compared without regard to case, and the loop ends at the first match. The child
    // found stays usable after the container's reference is dropped below.
    for (int i = 0; i < gsf_infile_num_children(container) && !workbook; ++i) {
        const char *name = gsf_infile_name_by_index(container, i);
        if (name && QString::fromUtf8(name).compare(QLatin1String("Workbook"), Qt::CaseInsensitive) == 0)
            workbook = gsf_infile_child_by_index(container, i);
    }
    g_object_unref(container);
    if (!workbook) {
        error = QStringLiteral("no BIFF8 workbook stream");
        return false;
    }
    const gsf_off_t size = gsf_input_size(workbook);
    // Checked before resize(), so an empty or oversized stream is refused before memory is taken
    // for it. An empty one is reported as unreadable, not as too large.
    bool ok = size > 0 && size <= ExcelReader::maxStreamSize;
    if (ok) {
        stream.resize(int(size));
        ok = gsf_input_read(workbook, size_t(size), reinterpret_cast<guint8 *>(stream.data())) != nullptr;
    }
    g_object_unref(workbook);
    if (!ok)
        error = size > ExcelReader::maxStreamSize ? QStringLiteral("workbook stream too large")
                                                  : QStringLiteral("cannot read the workbook stream");
    return ok;
}
}

XlsReader::~XlsReader()
{
    close();
}

// parse() appends to several of these lists, and cells refer to XFs and strings by position, so
// anything left from an earlier workbook would shift the indexes of the next one. m_error is not
// reset here; load() clears it itself.
void XlsReader::close()
{
    clearSheets();
    m_sheets.clear();
    m_sst.clear();
    m_xfFormats.clear();
    m_formats.clear();
    m_xfShown.clear();
    m_unknownXfShown = Shown::Number;
    m_base1904 = false;
}

bool XlsReader::load(const QString &fileName)
{
    close();
    m_error.clear();
    QByteArray stream;
    if (!readWorkbookStream(fileName, signatureOf(fileName) == Signature::Compound, stream, m_error) ||
        !parse(stream)) {
        qDebug() << "XlsReader::load" << fileName << m_error;
        // Whatever parse() had filled in before it failed is thrown away, so a refused workbook
        // leaves no half-read sheets behind.
        close();
        return false;
    }
    m_open = true;
    return true;
}

// Returns false, with m_error set, only for what makes the whole workbook unusable. A globals
// record too short for its fields is skipped and the walk goes on.
bool XlsReader::parse(const QByteArray &stream)
{
    RecordWalk walk(stream, 0);
    // The stream must open with a BOF record of version 0x0600 and type 0x0005, the workbook
    // globals; the size test guards the two reads that follow it.
    if (!walk.next() || walk.id != 0x0809 || walk.data.size() < 4 ||
        qFromLittleEndian<quint16>(walk.data.constData()) != 0x0600 ||
        qFromLittleEndian<quint16>(walk.data.constData() + 2) != 0x0005) {
        m_error = QStringLiteral("not a BIFF8 workbook");
        return false;
    }
    QVector<quint32> offsets;
    while (walk.next() && walk.id != 0x000A) {
        BiffData d(walk.data);
        switch (walk.id) {
        // A cell names its XF by position in this list, so the order of the records must be kept.
        case 0x00E0: { // XF
            quint16 font, format;
            if (d.u16(font) && d.u16(format))
                m_xfFormats.append(format);
            break;
        }
        case 0x0022: { // DATEMODE
            quint16 base1904;
            if (d.u16(base1904))
                m_base1904 = base1904 == 1;
            break;
        }
        case 0x041E: { // FORMAT
            quint16 number;
            QString text;
            if (d.u16(number) && d.string(2, text))
                m_formats.insert(number, text);
            break;
        }
        // state and type are read only to reach the name, so hidden sheets and chart sheets are
        // listed too. offsets and m_sheetList grow together, and index i must mean the same sheet
        // in both.
        case 0x0085: { // BOUNDSHEET
            quint32 offset;
            quint8 state, type;
            QString name;
            if (d.u32(offset) && d.u8(state) && d.u8(type) && d.string(1, name)) {
                if (offsets.size() >= maxSheets) {
                    m_error = QStringLiteral("the workbook has more than %1 sheets").arg(maxSheets);
                    return false;
                }
                offsets.append(offset);
                ListedSheet sheet;
                sheet.name = name;
                m_sheetList.append(sheet);
            }
            break;
        }
        case 0x00FC: { // SST and its CONTINUE records
            QVector<QByteArray> segments{walk.data};
            // The CONTINUE records are consumed here by looking ahead, so the first record of
            // another kind is left for the outer loop.
            while (walk.peek() == 0x003C && walk.next())
                segments.append(walk.data);
            BiffData sst(segments);
            // total counts the uses of strings in cells and is not needed; unique is the length of
            // the table.
            quint32 total, unique;
            if (!sst.u32(total) || !sst.u32(unique))
                break;
            // The count is only believed as far as the data goes.
            for (quint32 i = 0; i < unique && !sst.atEnd(); ++i) {
                QString text;
                // A string that cannot be read ends the table, because the start of the next one
                // is then unknown. Those read so far keep their indexes.
                if (!sst.string(2, text))
                    break;
                m_sst.append(text);
            }
            break;
        }
        default:
            break;
        }
    }
    if (walk.truncated) {
        m_error = QStringLiteral("record past the end of the workbook stream");
        return false;
    }
    // Every number format is looked at once, however many XFs use it.
    QHash<int, Shown> byFormat;
    // Looks a format up once and remembers the answer. It may run only after the globals walk,
    // since shownOfFormat() needs the FORMAT records, wherever they stood among the XFs.
    auto shownOf = [&](int format) {
        auto known = byFormat.constFind(format);
        if (known == byFormat.constEnd())
            known = byFormat.insert(format, shownOfFormat(format));
        return known.value();
    };
    for (const quint16 format : qAsConst(m_xfFormats))
        m_xfShown.append(shownOf(format));
    // Format 0 stands in for an XF index past the list.
    m_unknownXfShown = shownOf(0);

    // Every sheet is walked once, however many entries name it.
    qint64 cellCount = 0;
    qint64 walked = 0;
    QHash<quint32, int> walkedOffsets; // a sheet's offset -> the first entry that walked it
    for (int i = 0; i < offsets.size(); ++i) {
        // A repeated offset takes the earlier entry's cells and size. QHash shares its data until
        // one side changes, so the copy costs little and adds nothing to cellCount. Each round
        // appends exactly one item to m_sheets, so the earlier entry is already there.
        const auto done = walkedOffsets.constFind(offsets.at(i));
        if (done != walkedOffsets.constEnd()) {
            m_sheets.append(m_sheets.at(done.value()));
            m_sheetList[i].rows = m_sheetList.at(done.value()).rows;
            m_sheetList[i].columns = m_sheetList.at(done.value()).columns;
            continue;
        }
        walkedOffsets.insert(offsets.at(i), i);
        Cells cells;
        if (!parseSheet(stream, offsets.at(i), cells, m_sheetList[i], cellCount, walked))
            return false;
        m_sheets.append(cells);
    }
    return true;
}

// Returns false only for errors that refuse the whole workbook. cellCount and walked run on from
// sheet to sheet, so the limits hold for the workbook and not per sheet.
bool XlsReader::parseSheet(const QByteArray &stream, quint32 offset, Cells &cells, ListedSheet &sheet,
                           qint64 &cellCount, qint64 &walked)
{
    // The sheets of a workbook lie one after the other in its stream, so
    // their walks together cover it once; some slack is left for a sheet
    // that runs on into the next.
    const qint64 walkLimit = 2 * qint64(stream.size());
    RecordWalk walk(stream, offset);
    if (!walk.next() || walk.id != 0x0809) {
        qDebug() << "XlsReader: no sheet at offset" << offset;
        return true; // a sheet without cells
    }
    // The sheet's own BOF has been read, hence 1. An embedded chart raises the depth to 2 and its
    // EOF brings it back to 1; the sheet's EOF makes it 0 and ends the loop.
    int depth = 1;
    // Points into cells. add() clears it, so a STRING record can reach only the formula stored
    // last.
    Cell *pendingString = nullptr; // a formula whose text result follows
    auto add = [&](quint16 row, quint16 column, const Cell &cell) -> bool {
        // Counts records, including blanks and repeats of the same cell; exactly maxCells of them
        // still pass.
        if (++cellCount > maxCells) {
            m_error = QStringLiteral("too many cells");
            return false;
        }
        // Row 2, column 3 has the key 0x00020003. A second record for the same cell replaces the
        // first.
        Cell &stored = cells[(quint32(row) << 16) | column];
        stored = cell;
        sheet.rows = qMax(sheet.rows, row + 1);
        sheet.columns = qMax(sheet.columns, column + 1);
        pendingString = nullptr;
        return true;
    };
    while (depth > 0 && walk.next()) {
        // Tested at every record, so a long walk stops early. With a stream of 1000 bytes the
        // limit is 2000; after walks of 900 and 800 bytes, 300 are left for all further sheets.
        if (walked + walk.position() - qint64(offset) > walkLimit) {
            m_error = QStringLiteral("sheets overlap in the workbook stream");
            return false;
        }
        if (walk.id == 0x0809) {
            ++depth; // an embedded chart
            continue;
        }
        if (walk.id == 0x000A) {
            --depth;
            continue;
        }
        if (depth > 1)
            continue;
        BiffData d(walk.data);
        // Not initialised: each case below uses them only after its reads have succeeded.
        quint16 row, column, xf;
        Cell cell;
        cell.type = walk.id;
        switch (walk.id) {
        case LabelSst: {
            quint32 index;
            if (!d.u16(row) || !d.u16(column) || !d.u16(xf) || !d.u32(index))
                break;
            cell.xf = xf;
            // An index past the table leaves hasText false. The cell still counts towards the
            // sheet's size, but cell() gives an invalid value for it.
            if (index < quint32(m_sst.size())) {
                cell.text = m_sst.at(int(index));
                cell.hasText = true;
            }
            if (!add(row, column, cell))
                return false;
            break;
        }
        case Label:
            if (!d.u16(row) || !d.u16(column) || !d.u16(xf))
                break;
            cell.xf = xf;
            cell.hasText = d.string(2, cell.text);
            if (!add(row, column, cell))
                return false;
            break;
        case Number:
            if (!d.u16(row) || !d.u16(column) || !d.u16(xf) || !d.f64(cell.number))
                break;
            cell.xf = xf;
            if (!add(row, column, cell))
                return false;
            break;
        case Rk: {
            quint32 rk;
            if (!d.u16(row) || !d.u16(column) || !d.u16(xf) || !d.u32(rk))
                break;
            cell.xf = xf;
            cell.number = rkValue(rk);
            if (!add(row, column, cell))
                return false;
            break;
        }
        case MulRk:
        case MulBlank: {
            if (!d.u16(row) || !d.u16(column))
                break;
            const int itemSize = walk.id == MulRk ? 6 : 2;
            // Row, column and the closing last-column field take 6 bytes together. A MulRk of 24
            // bytes holds (24 - 6) / 6 = 3 items, a MulBlank of 12 bytes (12 - 6) / 2 = 3. A
            // record that is too short gives zero or less, and the loop does not run.
            const int count = (walk.data.size() - 6) / itemSize;
            for (int i = 0; i < count && column + i <= 0xFFFF; ++i) {
                Cell item;
                item.type = walk.id;
                quint32 rk = 0;
                if (!d.u16(item.xf) || (walk.id == MulRk && !d.u32(rk)))
                    break;
                item.number = walk.id == MulRk ? rkValue(rk) : 0;
                if (!add(row, quint16(column + i), item))
                    return false;
            }
            break;
        }
        case Blank:
            if (!d.u16(row) || !d.u16(column) || !d.u16(xf))
                break;
            cell.xf = xf;
            if (!add(row, column, cell))
                return false;
            break;
        case BoolErr: {
            quint8 value, isError;
            if (!d.u16(row) || !d.u16(column) || !d.u16(xf) || !d.u8(value) || !d.u8(isError))
                break;
            cell.xf = xf;
            cell.number = value;
            // Both the number and the text are kept; cell() chooses between them by the cell's
            // format.
            cell.text = isError ? QString::fromLatin1(biffErrorText(value))
                                : QString::fromLatin1(value ? "TRUE" : "FALSE");
            cell.hasText = true;
            if (!add(row, column, cell))
                return false;
            break;
        }
        case Formula: {
            char result[8];
            if (!d.u16(row) || !d.u16(column) || !d.u16(xf) || !d.bytes(result, 8))
                break;
            cell.xf = xf;
            const uchar *r = reinterpret_cast<const uchar *>(result);
            // 0xFFFF in the top two bytes would be a NaN as a double, so it marks a result that is
            // no number: byte 0 tells its kind and byte 2 holds a boolean or an error code.
            if (r[6] == 0xFF && r[7] == 0xFF) {
                switch (r[0]) {
                case 0: // text, in the STRING record that follows
                case 3: // empty text
                    cell.stringResult = true;
                    cell.hasText = true;
                    break;
                case 1:
                    cell.number = r[2];
                    cell.text = QString::fromLatin1(r[2] ? "TRUE" : "FALSE");
                    cell.hasText = true;
                    break;
                default:
                    cell.number = r[2];
                    cell.text = QString::fromLatin1(biffErrorText(r[2]));
                    cell.hasText = true;
                }
            } else {
                double value;
                memcpy(&value, result, 8);
                cell.number = qFromLittleEndian(value);
                // Fifteen digits hide binary rounding: 0.1 + 0.2 becomes 0.3.
                cell.text = QString::number(cell.number, 'g', 15);
                cell.hasText = true;
            }
            if (!add(row, column, cell))
                return false;
            // Has to follow add(), which clears pendingString and puts the cell where the pointer
            // can find it. Kind 3 is left out, as no STRING record belongs to it.
            if (r[6] == 0xFF && r[7] == 0xFF && r[0] == 0)
                pendingString = &cells[(quint32(row) << 16) | column];
            break;
        }
        case 0x0207: // STRING: the text result of the formula before it
            // Other records may stand between formula and STRING, provided they store no cell. If
            // the text cannot be read, the formula keeps an empty one.
            if (pendingString) {
                QString text;
                if (d.string(2, text))
                    pendingString->text = text;
                pendingString = nullptr;
            }
            break;
        default:
            break;
        }
    }
    walked += walk.position() - qint64(offset);
    if (walk.truncated) {
        m_error = QStringLiteral("record past the end of the workbook stream");
        return false;
    }
    return true;
}

// The date test comes first and also gets the id, so a built-in date format without a FORMAT
// record is still recognised.
XlsReader::Shown XlsReader::shownOfFormat(int format) const
{
    const QString code = m_formats.value(format);
    if (WorkbookDate::isDateFormat(format, code))
        return Shown::Date;
    return code.isEmpty() ? Shown::Number : Shown::Formatted;
}

XlsReader::Shown XlsReader::shownAs(quint16 xf) const
{
    if (xf < m_xfShown.size())
        return m_xfShown.at(xf);
    qWarning() << "XF not found!";
    return m_unknownXfShown;
}

QVariant XlsReader::cell(int row, int column) const
{
    // The upper bounds protect the key: row 1 with column 65536 would otherwise produce
    // 0x00010000, the key of row 1, column 0.
    if (m_current < 0 || row < 0 || column < 0 || row > 0xFFFF || column > 0xFFFF)
        return QVariant();
    const Cells &cells = m_sheets.at(m_current);
    const auto it = cells.constFind((quint32(row) << 16) | quint32(column));
    if (it == cells.constEnd())
        return QVariant();
    const Cell &c = it.value();
    switch (c.type) {
    case Blank:
    case MulBlank:
        // A blank cell gives a string, whereas a position without a record gives an invalid value.
        return QString(QLatin1String(""));
    case LabelSst:
    case Label:
        return c.hasText ? QVariant(c.text) : QVariant();
    case Number:
    case Rk:
    case MulRk:
        // Spreadsheet programs store a date as a number in a date format; a
        // number in any other format (a bare year in General) stays a number.
        if (shownAs(c.xf) == Shown::Date)
            return WorkbookDate::fromSerial(c.number, m_base1904);
        return c.number;
    // Boolean, error and formula cells are decided below.
    default:
        break;
    }
    // A formula with a text result is that text, whatever the format says.
    if (c.stringResult)
        return c.text;
    switch (shownAs(c.xf)) {
    case Shown::Date:
        return WorkbookDate::fromSerial(c.number, m_base1904);
    case Shown::Formatted:
        return c.hasText ? QVariant(c.text) : QVariant(c.number);
    case Shown::Number:
        break;
    }
    return c.number;
}
