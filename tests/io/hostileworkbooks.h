#pragma once

#include "excelreader.h"
#include "testenv.h"
#include "workbookoracle.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>
#include <zip.h>

// Workbooks made byte by byte or by the Python scripts of tests/io/fixtures:
// BIFF records, OLE2 files around a Workbook stream, minimal XLSX packages,
// and the hostile workbooks (with their harmless twins) that the reader tests
// and the benchmark load.
namespace HostileWorkbooks {

inline QByteArray record(int id, const QByteArray &body, int length = -1)
{
    QByteArray r;
    const int n = length < 0 ? body.size() : length;
    r.append(char(id & 0xFF)).append(char(id >> 8)).append(char(n & 0xFF)).append(char(n >> 8));
    return r + body;
}
inline QByteArray le16(int v) { return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char((v >> 8) & 0xFF)); }
inline QByteArray le32(quint32 v) { return le16(int(v & 0xFFFF)) + le16(int(v >> 16)); }
inline QByteArray le64(double v)
{
    quint64 bits;
    memcpy(&bits, &v, 8);
    return le32(quint32(bits)) + le32(quint32(bits >> 32));
}

// A Workbook stream: BOF, the global records, a number of sheet entries and
// EOF, then one sheet of the given records. Entry i names the sheet's start
// plus i * step bytes.
inline QByteArray xlsStream(const QByteArray &globalRecords, const QByteArray &sheetRecords, int entries = 1,
                            int step = 0)
{
    const QByteArray bof = record(0x0809, le16(0x0600) + le16(0x0005) + le32(0) + le32(0) + le32(6));
    const QByteArray sheetBof = record(0x0809, le16(0x0600) + le16(0x0010) + le32(0) + le32(0) + le32(6));
    const QByteArray eof = record(0x000A, QByteArray());
    const QByteArray name = QByteArray(1, 1) + QByteArray(1, 0) + "S";
    const int entrySize = 4 + 6 + name.size();
    const quint32 offset = quint32(bof.size() + globalRecords.size() + entries * entrySize + eof.size());
    QByteArray stream = bof + globalRecords;
    for (int i = 0; i < entries; ++i)
        stream += record(0x0085, le32(offset + quint32(i * step)) + QByteArray(2, 0) + name);
    return stream + eof + sheetBof + sheetRecords + eof;
}

// Writes an OLE2 file whose Workbook stream holds the given bytes; its path.
inline QString rawXls(const QString &file, const QByteArray &stream)
{
    gsf_init();
    GsfOutput *output = gsf_output_stdio_new(QFile::encodeName(file).constData(), nullptr);
    GsfOutfile *container = gsf_outfile_msole_new(output);
    GsfOutput *child = gsf_outfile_new_child(container, "Workbook", FALSE);
    gsf_output_write(child, size_t(stream.size()), reinterpret_cast<const guint8 *>(stream.constData()));
    gsf_output_close(child);
    g_object_unref(child);
    gsf_output_close(GSF_OUTPUT(container));
    g_object_unref(container);
    g_object_unref(output);
    return file;
}

// The text of a script of tests/io/fixtures.
inline QString fixture(const QString &script)
{
    QFile f(TestEnv::sourceDir() + "/tests/io/fixtures/" + script);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A minimal package around one worksheet's XML (padded with the given number
// of blanks) and, where given, a styles part ("@file" for one read from a
// file), written by sheets entries naming distinct parts, made with Python's
// zipfile; its path, or empty when it could not be made.
inline QString handMadeXlsx(const QString &file, const QString &sheetXml, int padding = 0,
                            const QString &stylesXml = QString(), int sheets = 1, int distinct = 1)
{
    QStringList arguments{file, sheetXml, QString::number(padding), stylesXml};
    if (sheets != 1 || distinct != 1)
        arguments << QString::number(sheets) << QString::number(distinct);
    bool ok = false;
    WorkbookOracle::python(fixture("make_package.py"), arguments, &ok);
    return ok ? file : QString();
}

// The records of the hostile XLS sheet: 100,000 records of no meaning to the
// reader, then a number cell of 7 in A1. With a step, the fillers are BOF
// records (staggered entries land on them, each opening an embedded
// substream) closed by as many EOF records after the cell.
inline QByteArray sheetEntryRecords(int step, int fillers = 100000)
{
    const QByteArray filler = step ? record(0x0809, QByteArray()) : record(0x0001, QByteArray());
    QByteArray records = filler.repeated(fillers);
    records += record(0x0203, le16(0) + le16(0) + le16(0) + le64(7));
    records += record(0x000A, QByteArray()).repeated(step ? fillers : 0);
    return records;
}

// An XLS file of the given number of sheet entries, entry i naming the one
// sheet's start plus i * step bytes.
inline QString sheetEntriesXls(const QString &file, int entries, int step, int fillers = 100000)
{
    return rawXls(file, xlsStream(QByteArray(), sheetEntryRecords(step, fillers), entries, step));
}

// An XLSX package of the given number of sheets naming distinct parts among
// them, each part holding 7 in A1 after the given number of blanks.
inline QString sharedPartsXlsx(const QString &file, int sheets, int distinct, int blanks = 8 << 20)
{
    const QString sheetXml =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>{blanks}<row r=\"1\"><c r=\"A1\"><v>7</v></c></row></sheetData></worksheet>";
    return handMadeXlsx(file, sheetXml, blanks, QString(), sheets, distinct);
}

// An XLSX package whose 7 in A1 has a cell format of a format code of the
// given length, with that many cell formats using the code.
inline QString longFormatXlsx(const QString &file, int formats, int codeLength = 800000)
{
    const QString sheetXml =
        "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData><row r=\"1\"><c r=\"A1\" s=\"0\"><v>7</v></c></row></sheetData></worksheet>";
    const QString styles =
        "<?xml version=\"1.0\"?><styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" +
        QString(codeLength, '0') + "\"/></numFmts><cellXfs>" + QString("<xf numFmtId=\"164\"/>").repeated(formats) +
        "</cellXfs></styleSheet>";
    // Too long for a command line: the script reads it from a file.
    QFile stylesFile(file + ".styles");
    if (!stylesFile.open(QIODevice::WriteOnly) || stylesFile.write(styles.toUtf8()) < 0)
        return QString();
    stylesFile.close();
    return handMadeXlsx(file, sheetXml, 0, "@" + stylesFile.fileName());
}

// Writes a zip package of the given parts (name and bytes) with libzip; its
// path, or empty when it could not be written.
inline QString zipParts(const QString &file, const QVector<QPair<QString, QByteArray>> &parts)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return QString();
    for (const auto &part : parts) {
        zip_source_t *source =
            zip_source_buffer(zip, part.second.constData(), zip_uint64_t(part.second.size()), 0);
        if (!source || zip_file_add(zip, part.first.toUtf8().constData(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(zip);
            return QString();
        }
    }
    return zip_close(zip) == 0 ? file : QString();
}

constexpr char spreadsheetNs[] = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr char relationshipsNs[] = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
// The same two of the strict form of the format.
constexpr char strictSpreadsheetNs[] = "http://purl.oclc.org/ooxml/spreadsheetml/main";
constexpr char strictRelationshipsNs[] = "http://purl.oclc.org/ooxml/officeDocument/relationships";

// A worksheet part around the given rows.
inline QByteArray worksheetXml(const QByteArray &rows)
{
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + spreadsheetNs +
           "\"><sheetData>" + rows + "</sheetData></worksheet>";
}

// The parts of a workbook package built in the test, with libzip: sheet
// entries naming worksheet parts in turn, and optional shared strings and
// styles parts named by one or many relationships.
struct WorkbookParts
{
    // The worksheet parts; entry i names part i modulo their number.
    QVector<QByteArray> worksheets{worksheetXml("<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")};
    int sheets = 1;
    QStringList sheetNames;             // the entries' names; S1, S2 ... where not given
    QByteArray sheetAttributes;         // more attributes of every entry, after its r:id
    QByteArray moreEntries;             // markup after the sheet entries
    QByteArray moreRelationships;       // markup after the workbook's relationships
    bool strict = false;                // the strict form's namespaces and relationship types
    QVector<QByteArray> sharedStrings;  // the shared strings parts (none when empty)
    int sharedStringsRelationships = 1; // relationships naming each of them
    QByteArray styles;                  // a styles part (none when empty)
    int stylesRelationships = 1;
    int workbookPadding = 0;      // blanks after the sheet entries
    int relationshipsPadding = 0; // blanks after the workbook's relationships

    QString write(const QString &file) const
    {
        const QByteArray rel = strict ? strictRelationshipsNs : relationshipsNs;
        const QByteArray relsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
        QByteArray entries, rels;
        entries.reserve(sheets * 48);
        for (int i = 0; i < sheets; ++i) {
            const QString name = i < sheetNames.size() ? sheetNames.at(i) : QStringLiteral("S%1").arg(i + 1);
            entries += "<sheet name=\"" + name.toUtf8() + "\" sheetId=\"" + QByteArray::number(i + 1) +
                       "\" r:id=\"rIdW" + QByteArray::number(i % worksheets.size() + 1) + "\"" +
                       sheetAttributes + "/>";
        }
        QVector<QPair<QString, QByteArray>> parts;
        for (int p = 0; p < worksheets.size(); ++p) {
            const QByteArray target = "worksheets/sheet" + QByteArray::number(p + 1) + ".xml";
            rels += "<Relationship Id=\"rIdW" + QByteArray::number(p + 1) + "\" Type=\"" + rel +
                    "/worksheet\" Target=\"" + target + "\"/>";
            parts.append(qMakePair("xl/" + QString::fromUtf8(target), worksheets.at(p)));
        }
        for (int p = 0; p < sharedStrings.size(); ++p) {
            const QByteArray target = "sharedStrings" + QByteArray::number(p + 1) + ".xml";
            for (int i = 0; i < sharedStringsRelationships; ++i)
                rels += "<Relationship Id=\"rIdS" + QByteArray::number(p + 1) + "_" + QByteArray::number(i) +
                        "\" Type=\"" + rel + "/sharedStrings\" Target=\"" + target + "\"/>";
            parts.append(qMakePair("xl/" + QString::fromUtf8(target), sharedStrings.at(p)));
        }
        if (!styles.isEmpty()) {
            for (int i = 0; i < stylesRelationships; ++i)
                rels += "<Relationship Id=\"rIdY" + QByteArray::number(i) + "\" Type=\"" + rel +
                        "/styles\" Target=\"styles.xml\"/>";
            parts.append(qMakePair(QStringLiteral("xl/styles.xml"), styles));
        }
        parts.append(
            qMakePair(QStringLiteral("[Content_Types].xml"),
                      QByteArray("<?xml version=\"1.0\"?><Types "
                                 "xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                                 "content-types\"><Default Extension=\"rels\" "
                                 "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/"
                                 "><Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>")));
        parts.append(qMakePair(QStringLiteral("_rels/.rels"),
                               "<?xml version=\"1.0\"?><Relationships xmlns=\"" + relsNs +
                                   "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                   "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"));
        parts.append(qMakePair(QStringLiteral("xl/workbook.xml"),
                               "<?xml version=\"1.0\"?><workbook xmlns=\"" +
                                   QByteArray(strict ? strictSpreadsheetNs : spreadsheetNs) +
                                   "\" xmlns:r=\"" + rel + "\"><sheets>" + entries + moreEntries +
                                   QByteArray(workbookPadding, ' ') + "</sheets></workbook>"));
        parts.append(qMakePair(QStringLiteral("xl/_rels/workbook.xml.rels"),
                               "<?xml version=\"1.0\"?><Relationships xmlns=\"" + relsNs + "\">" + rels +
                                   moreRelationships + QByteArray(relationshipsPadding, ' ') +
                                   "</Relationships>"));
        return zipParts(file, parts);
    }
};

// The hostile shapes of XLSX packages, each holding 7 in A1 of its one sheet
// where it is read at all. Each has a harmless twin (twin = true): blanks
// where the hostile one has its markup (as many, up to half the part limit),
// one sheet entry, one relationship or one cell, so that both expand to
// about the same size where the limits let them.
inline QByteArray twinBlanks(qint64 size)
{
    return QByteArray(int(qMin<qint64>(size, ExcelReader::maxPartSize / 2)), ' ');
}

// A1 carries the given number of attributes besides its reference; in
// UTF-16 (with a byte-order mark) when asked.
inline QString manyAttributesXlsx(const QString &file, int attributes, bool utf16 = false, bool twin = false)
{
    QByteArray list;
    for (int i = 0; i < attributes; ++i)
        list += " a" + QByteArray::number(i) + "=\"0\"";
    if (twin)
        list.fill(' ');
    WorkbookParts parts;
    QByteArray sheet = worksheetXml("<row r=\"1\"><c r=\"A1\"" + list + "><v>7</v></c></row>");
    if (utf16) {
        sheet.replace("encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
        const QString text = QString::fromUtf8(sheet);
        sheet = QByteArray("\xFF\xFE");
        for (const QChar c : text)
            sheet.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    }
    parts.worksheets = {sheet};
    return parts.write(file);
}

// A worksheet whose sheet data opens elements the given number of levels
// deep and never closes them.
inline QString deepWorksheetXlsx(const QString &file, int depth, bool twin = false)
{
    WorkbookParts parts;
    if (twin)
        parts.worksheets = {
            worksheetXml(twinBlanks(3 * qint64(depth)) + "<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>")};
    else
        parts.worksheets = {QByteArray("<?xml version=\"1.0\"?><worksheet xmlns=\"") + spreadsheetNs +
                            "\"><sheetData>" + QByteArray("<a>").repeated(depth)};
    return parts.write(file);
}

// A shared-strings part of one string whose elements go on the given number
// of levels deep, never closed.
inline QString deepSharedStringsXlsx(const QString &file, int depth, bool twin = false)
{
    WorkbookParts parts;
    parts.sharedStrings = {
        QByteArray("<?xml version=\"1.0\"?><sst xmlns=\"") + spreadsheetNs + "\"><si><t>x</t></si>" +
        (twin ? twinBlanks(3 * qint64(depth)) + "</sst>" : QByteArray("<a>").repeated(depth))};
    return parts.write(file);
}

// The given number of sheet entries naming the one worksheet part.
inline QString manySheetsXlsx(const QString &file, int sheets, bool twin = false)
{
    WorkbookParts parts;
    parts.sheets = twin ? 1 : sheets;
    if (twin)
        parts.workbookPadding = 46 * sheets;
    return parts.write(file);
}

// A shared-strings part and a styles part (each padded with the given
// number of blanks) named by the given number of relationships each.
inline QString manyRelationshipsXlsx(const QString &file, int relationships, int padding = 32768,
                                     bool twin = false)
{
    WorkbookParts parts;
    parts.sharedStrings = {QByteArray("<?xml version=\"1.0\"?><sst xmlns=\"") + spreadsheetNs +
                           "\"><si><t>x</t></si>" + QByteArray(padding, ' ') + "</sst>"};
    parts.sharedStringsRelationships = relationships;
    parts.styles = QByteArray("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + spreadsheetNs +
                   "\"><cellXfs count=\"1\"><xf numFmtId=\"0\"/></cellXfs>" + QByteArray(padding, ' ') +
                   "</styleSheet>";
    parts.stylesRelationships = relationships;
    if (twin) {
        parts.sharedStringsRelationships = parts.stylesRelationships = 1;
        parts.relationshipsPadding = 250 * relationships;
    }
    return parts.write(file);
}

// A worksheet of the given number of number cells (without references, 16,384
// to a row), the first of them 7 in A1.
inline QString manyCellsXlsx(const QString &file, int cells, bool twin = false)
{
    constexpr int perRow = 16384;
    const QByteArray cell = "<c><v>7</v></c>";
    QByteArray rows;
    rows.reserve(cells * cell.size() + (cells / perRow + 1) * 11);
    for (int done = 0; done < cells; done += perRow)
        rows += "<row>" + cell.repeated(qMin(perRow, cells - done)) + "</row>";
    if (twin)
        rows = twinBlanks(rows.size()) + "<row>" + cell + "</row>";
    WorkbookParts parts;
    parts.worksheets = {worksheetXml(rows)};
    return parts.write(file);
}

// A styles part whose one number format, that of A1, is the given number
// of '[' that no ']' closes; the twin's is as many '0'.
inline QString bracketFormatXlsx(const QString &file, int brackets, bool twin = false)
{
    WorkbookParts parts;
    parts.worksheets = {worksheetXml("<row r=\"1\"><c r=\"A1\" s=\"0\"><v>7</v></c></row>")};
    parts.styles = QByteArray("<?xml version=\"1.0\"?><styleSheet xmlns=\"") + spreadsheetNs +
                   "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" formatCode=\"" +
                   QByteArray(brackets, twin ? '0' : '[') +
                   "\"/></numFmts><cellXfs count=\"1\"><xf numFmtId=\"164\"/></cellXfs></styleSheet>";
    return parts.write(file);
}

// An XLS file of the given number of number formats, each the given number
// of '[' that no ']' closes (the twin's: '0'), and a cell format for each;
// 7 in A1 has the first.
inline QString bracketFormatsXls(const QString &file, int formats, int brackets, bool twin = false)
{
    QByteArray globals;
    for (int i = 0; i < formats; ++i)
        globals += record(0x041E, le16(164 + i) + le16(brackets) + QByteArray(1, 0) +
                                      QByteArray(brackets, twin ? '0' : '['));
    for (int i = 0; i < formats; ++i)
        globals += record(0x00E0, le16(0) + le16(164 + i) + QByteArray(16, 0));
    return rawXls(file, xlsStream(globals, record(0x0203, le16(0) + le16(0) + le16(0) + le64(7))));
}

// A worksheet whose 7 in A1 is followed by elements nested the given number
// of levels deep, each declaring the given number of namespace prefixes,
// around the given number of empty elements, which use the prefixes in turn
// where asked. The twin has blanks where the declarations are.
inline QString namespaceDeclarationsXlsx(const QString &file, int levels, int prefixes, int elements,
                                         bool twin = false, bool prefixed = false)
{
    QByteArray declarations;
    for (int p = 0; p < prefixes; ++p)
        declarations += " xmlns:p" + QByteArray::number(p) + "=\"u\"";
    if (twin)
        declarations.fill(' ');
    QByteArray inner;
    if (prefixed) {
        inner.reserve(elements * 9);
        for (int e = 0; e < elements; ++e)
            inner += "<p" + QByteArray::number(e % prefixes) + ":b/>";
    } else {
        inner = QByteArray("<b/>").repeated(elements);
    }
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>" +
                            ("<a" + declarations + ">").repeated(levels) + inner +
                            QByteArray("</a>").repeated(levels);
    WorkbookParts parts;
    parts.worksheets = {worksheetXml(rows)};
    return parts.write(file);
}

// A1's row numbered with the given text (the twin's: 1).
inline QString rowNumberXlsx(const QString &file, const QByteArray &number, bool twin = false)
{
    WorkbookParts parts;
    parts.worksheets = {
        worksheetXml("<row r=\"" + (twin ? QByteArray("1") : number) + "\"><c r=\"A1\"><v>7</v></c></row>")};
    return parts.write(file);
}

// A worksheet of a block of number cells without references, 7 each, of
// the given number of rows, each twice as long.
inline QString cellBlockXlsx(const QString &file, int rows)
{
    const QByteArray row = "<row>" + QByteArray("<c><v>7</v></c>").repeated(2 * rows) + "</row>";
    WorkbookParts parts;
    parts.worksheets = {worksheetXml(row.repeated(rows))};
    return parts.write(file);
}

} // namespace HostileWorkbooks
