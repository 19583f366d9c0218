#pragma once

#include "testenv.h"
#include "workbookoracle.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstring>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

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
inline QString sharedPartsXlsx(const QString &file, int sheets, int distinct, int blanks = 16 << 20)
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

} // namespace HostileWorkbooks
