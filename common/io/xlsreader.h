#pragma once

#include "sheetlistreader.h"

#include <QHash>
#include <QVector>

// Reads XLS (BIFF8) workbooks: the Workbook stream is taken from the OLE2
// compound file with libgsf and its records are walked here, every walk
// bounded by the stream (record lengths, CONTINUE chains, string counts);
// each sheet is walked once however many entries name it, and sheets whose
// walks overlap beyond twice the stream are refused, as are workbooks of
// more than maxSheets sheet entries or maxCells cells (both counted as the
// records are walked).
// After load() no sheet is current until selectSheet() succeeds.
class XlsReader : public SheetListReader
{
public:
    XlsReader() = default;
    ~XlsReader() override;

    bool load(const QString &fileName) override;
    void close() override;
    QVariant cell(int row, int column) const override;

    // BIFF record types of the cells.
    enum Record {
        Formula = 0x0006,
        MulRk = 0x00BD,
        MulBlank = 0x00BE,
        LabelSst = 0x00FD,
        Blank = 0x0201,
        Number = 0x0203,
        Label = 0x0204,
        BoolErr = 0x0205,
        Rk = 0x027E
    };

private:
    struct Cell
    {
        quint16 type = 0; // the record the cell came from
        quint16 xf = 0;
        double number = 0;
        QString text; // label text, or a formula's result as text
        bool hasText = false;
        bool stringResult = false; // a formula whose result is text
    };
    using Cells = QHash<quint32, Cell>; // row << 16 | column

    // What the number format of an XF makes of a cell's number.
    enum class Shown {
        Number,    // the plain number
        Formatted, // a format of its own: the formatted text where there is one
        Date       // a date, a time or both (WorkbookDate)
    };
    Shown shownAs(quint16 xf) const;
    Shown shownOfFormat(int format) const;

    bool parse(const QByteArray &stream);
    // The cells of the sheet at offset, its rows and columns into sheet.
    // walked counts the bytes that the sheets' walks have covered together.
    bool parseSheet(const QByteArray &stream, quint32 offset, Cells &cells, ListedSheet &sheet, qint64 &cellCount,
                    qint64 &walked);

    QVector<Cells> m_sheets;
    QStringList m_sst;
    QVector<quint16> m_xfFormats;     // number format of every XF record
    QHash<int, QString> m_formats;    // FORMAT records: number -> format string
    QVector<Shown> m_xfShown;         // what every XF record's number format shows
    Shown m_unknownXfShown = Shown::Number; // what number format 0 shows, for an XF past the list
    bool m_base1904 = false;          // DATEMODE: serial days count from 1904-01-01
};
