/*
 * Verifies cell by cell what QuonExcelWriter puts into a workbook. build() makes a sample document
 * shared by several tests; a test writes it to a temporary directory, has a short Python script
 * dump the file as JSON and compares that with the expected cells. The cell references follow from
 * the layout in build(), so a row or column added there shifts them. Tests whose data method calls
 * bothFormats() run once per suffix.
 */
#include "../io/workbookoracle.h"
#include "logcapture.h"
#include "quonexcelwriter.h"
#include "testenv.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <clocale>
#include <cstdio>

// The workbook document writer: documents built with QTextCursor, written as
// XLSX and XLS and read back with openpyxl and xlrd.
class TestQuonExcelWriter : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests and deleted with the test object. Each test uses file names of its own,
    // so none reads what another one wrote.
    QTemporaryDir m_dir;

    static void setCell(QTextTable *table, int row, int column, const QString &text,
                        Qt::Alignment alignment = Qt::AlignLeft)
    {
        QTextCursor c = table->cellAt(row, column).firstCursorPosition();
        // The current block format is read and changed, so that its other properties survive when
        // it is set again.
        QTextBlockFormat block = c.blockFormat();
        block.setAlignment(alignment);
        c.setBlockFormat(block);
        c.insertText(text);
    }

    // A title, a results table (header row, numbers, a span, width constraints),
    // optionally a page break, and a second table.
    static void build(QTextDocument &doc, bool pageBreak, const QString &sum = QStringLiteral("3,5"))
    {
        doc.setDefaultFont(QFont("DejaVu Sans", 10));
        // The page is given in inches. The width checks in workbook() count on 7.25 printable
        // inches, about one inch less than this width.
        doc.setPageSize(QSizeF(8.26, 11.69));
        QTextCursor cursor(&doc);
        QTextCharFormat title;
        title.setFontWeight(QFont::Bold);
        title.setFontPointSize(14);
        cursor.insertText("Ergebnisliste", title);
        // The empty formats end the title's bold 14 points here, so that they do not carry over
        // into what follows.
        cursor.insertBlock(QTextBlockFormat(), QTextCharFormat());

        QTextTableFormat format;
        format.setHeaderRowCount(1);
        // The columns cover the three kinds of width: percentage, variable and fixed. The fixed 96
        // pixels correspond to one inch.
        format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 30),
                                          QTextLength(QTextLength::PercentageLength, 20),
                                          QTextLength(QTextLength::VariableLength, 0),
                                          QTextLength(QTextLength::FixedLength, 96)});
        QTextTable *table = cursor.insertTable(4, 4, format);
        setCell(table, 0, 0, "Platz");
        setCell(table, 0, 1, "Name");
        setCell(table, 0, 2, "Punkte", Qt::AlignHCenter);
        setCell(table, 0, 3, "Wert", Qt::AlignRight);
        // This row tests which texts become numbers. The same "7" stands in columns 1 and 3
        // because only the one in column 3 is expected to be a number.
        setCell(table, 1, 0, "12,50");
        setCell(table, 1, 1, "7");
        setCell(table, 1, 2, " 1 234 ");
        setCell(table, 1, 3, "7");
        setCell(table, 2, 0, "1");
        // U+2028 is Qt's line break inside a paragraph; the workbook is expected to hold a newline
        // instead.
        setCell(table, 2, 1, QString("Anna") + QChar(0x2028) + QString("Muster") + QChar(0x00A0) + "Club");
        setCell(table, 2, 2, "zentriert", Qt::AlignHCenter);
        setCell(table, 2, 3, "1 234");
        // The merged cell fills columns 0 and 1, but the cells after it keep their column numbers.
        // The sum therefore stays in column 2, which is C5 in the sheet.
        table->mergeCells(3, 0, 1, 2);
        setCell(table, 3, 0, "Zusammen");
        setCell(table, 3, 2, sum);
        QTextTableCell shaded = table->cellAt(3, 3);
        // format() returns a copy, so the changes reach the document only through setFormat().
        QTextCharFormat shade = shaded.format();
        shade.setBackground(QColor("#c0c0c0"));
        shade.setFontWeight(QFont::Bold);
        shaded.setFormat(shade);
        setCell(table, 3, 3, "fett");

        // insertTable() leaves the cursor in the new table's first cell. Without this move the
        // next block and the second table would end up inside the first table.
        cursor.movePosition(QTextCursor::End);
        QTextBlockFormat breakFormat;
        if (pageBreak)
            breakFormat.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        // The break policy sits on the empty block in front of the second table, so that table is
        // the first content after the break.
        cursor.insertBlock(breakFormat);
        QTextTable *second = cursor.insertTable(1, 2);
        setCell(second, 0, 0, "zweite");
        setCell(second, 0, 1, "Tabelle");
    }

    // One row per workbook format, by its suffix.
    static void bothFormats()
    {
        // The suffix names the test row and also becomes the file extension, by which the writer
        // picks the format.
        QTest::addColumn<QString>("suffix");
        QTest::newRow("xlsx") << "xlsx";
        QTest::newRow("xls") << "xls";
    }

    // Cells are keyed as "sheet!A1" and left out when they have no value. The type is the Python
    // name, such as str, int or float, and the fill colour is null unless the fill is solid.
    // Widths are listed only for columns with a width set explicitly.
    static QJsonObject readXlsx(const QString &file)
    {
        return WorkbookOracle::pythonJson(R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
out = {"sheets": wb.sheetnames, "cells": {}, "widths": {}, "merged": {}}
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None:
                continue
            out["cells"][ws.title + "!" + c.coordinate] = {
                "value": c.value, "type": type(c.value).__name__, "bold": bool(c.font.b),
                "size": c.font.sz, "border": c.border.left.style, "h": c.alignment.horizontal,
                "fill": c.fill.fgColor.rgb if c.fill.fill_type == "solid" else None}
    out["widths"][ws.title] = {k: v.width for k, v in ws.column_dimensions.items() if v.customWidth}
    out["merged"][ws.title] = [str(r) for r in ws.merged_cells.ranges]
print(json.dumps(out))
)", {file}).object();
    }

private slots:
    void workbook()
    {
        QTextDocument doc;
        build(doc, true);
        const QString file = m_dir.filePath("liste.xlsx");
        QuonExcelWriter writer;
        // One name for two sheets: the second sheet is expected to get the default name "sheet 2".
        writer.sheetNames = QStringList{"Fläche 1"};
        QVERIFY(writer.write(file, &doc));

        const QJsonObject book = readXlsx(file);
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Fläche 1", "sheet 2"}));
        const QJsonObject cells = book.value("cells").toObject();
        // A cell absent from the JSON gives an empty object. Its fields are then undefined and not
        // null, so even the isNull() checks fail for a missing cell.
        auto cell = [&](const char *ref) { return cells.value(QString("Fläche 1!") + ref).toObject(); };

        // The title: one cell in the second column, bold 14 points, no border.
        QCOMPARE(cell("B1").value("value").toString(), QString("Ergebnisliste"));
        QVERIFY(cell("B1").value("bold").toBool());
        QCOMPARE(cell("B1").value("size").toDouble(), 14.0);
        QVERIFY(cell("B1").value("border").isNull());
        // Header row: text, bold, medium border; aligned as its paragraph.
        for (const char *ref : {"A2", "B2", "C2", "D2"}) {
            // The reference is passed as the message, because the line number alone would not tell
            // which of the four cells failed.
            QVERIFY2(cell(ref).value("bold").toBool(), ref);
            QCOMPARE(cell(ref).value("border").toString(), QString("medium"));
            QCOMPARE(cell(ref).value("type").toString(), QString("str"));
        }
        // Left alignment is expected to be stored as no alignment or as "general", not as an
        // explicit "left".
        QVERIFY(cell("A2").value("h").isNull() || cell("A2").value("h").toString() == "general");
        QCOMPARE(cell("C2").value("h").toString(), QString("center"));
        QCOMPARE(cell("D2").value("h").toString(), QString("right"));
        // Numbers: a decimal comma anywhere, whole numbers only after column 2.
        QCOMPARE(cell("A3").value("type").toString(), QString("float"));
        // The comma makes this a number even in column 0, while the whole number "7" beside it
        // stays text.
        QCOMPARE(cell("A3").value("value").toDouble(), 12.5);
        QCOMPARE(cell("B3").value("value").toString(), QString("7"));
        // The text keeps its outer and inner spaces and is not read as 1234.
        QCOMPARE(cell("C3").value("value").toString(), QString(" 1 234 "));
        QCOMPARE(cell("D3").value("type").toString(), QString("int"));
        QCOMPARE(cell("D3").value("value").toInt(), 7);
        QCOMPARE(cell("D3").value("border").toString(), QString("thin"));
        QVERIFY(!cell("D3").value("bold").toBool());
        QCOMPARE(cell("A4").value("value").toString(), QString("1"));
        QCOMPARE(cell("B4").value("value").toString(), QString("Anna\nMuster Club"));
        QCOMPARE(cell("C4").value("h").toString(), QString("center"));
        // Column 3 does accept whole numbers, but the space inside keeps this one as text.
        QCOMPARE(cell("D4").value("value").toString(), QString("1 234"));
        // The span is merged and written once; a bold shaded cell.
        QCOMPARE(cell("A5").value("value").toString(), QString("Zusammen"));
        QVERIFY(!cells.contains("Fläche 1!B5"));
        // Table row 3 is sheet row 5: the title takes row 1 and the table's header row 2.
        QCOMPARE(book.value("merged").toObject().value("Fläche 1").toArray(), QJsonArray({"A5:B5"}));
        QCOMPARE(cell("C5").value("value").toDouble(), 3.5);
        QVERIFY(cell("D5").value("bold").toBool());
        // D5 is a body cell, yet it gets the medium border of the header cells; the plain D3 gets
        // a thin one.
        QCOMPARE(cell("D5").value("border").toString(), QString("medium"));
        // The colour is read as ARGB, so the opaque alpha FF comes before the c0c0c0 set in
        // build().
        QCOMPARE(cell("D5").value("fill").toString(), QString("FFC0C0C0"));
        // Width constraints 30 %, 20 %, variable, 96 px of 7.25 printable inches.
        const QJsonObject widths = book.value("widths").toObject().value("Fläche 1").toObject();
        // The fixed column D is one inch wide and gives the bare factor 10.27. The others multiply
        // it by their share of 7.25 inches: 30 % are 2.175 inches, or about 22.34.
        QVERIFY(qAbs(widths.value("A").toDouble() - 0.30 * 7.25 * 10.27) < 1e-6);
        QVERIFY(qAbs(widths.value("B").toDouble() - 0.20 * 7.25 * 10.27) < 1e-6);
        // The variable column is expected to take a quarter of the printable width.
        QVERIFY(qAbs(widths.value("C").toDouble() - 0.25 * 7.25 * 10.27) < 1e-6);
        QVERIFY(qAbs(widths.value("D").toDouble() - 10.27) < 1e-6);
        // After the page break: a sheet of its own, starting at row 0.
        QCOMPARE(cells.value("sheet 2!A1").toObject().value("value").toString(), QString("zweite"));
        QCOMPARE(cells.value("sheet 2!B1").toObject().value("value").toString(), QString("Tabelle"));
    }

    void oneSheetWithoutPageBreak()
    {
        QTextDocument doc;
        build(doc, false);
        const QString file = m_dir.filePath("liste.xls");
        QuonExcelWriter writer;
        // Two names are given, but without a page break there is one sheet, and only the first
        // name may appear.
        writer.sheetNames = QStringList{"Fläche 1", "Fläche 2"};
        QVERIFY(writer.write(file, &doc));
        const QJsonObject book = WorkbookOracle::pythonJson(R"(
import json, sys, xlrd
bk = xlrd.open_workbook(sys.argv[1], formatting_info=True)
sh = bk.sheet_by_index(0)
out = {"sheets": bk.sheet_names(), "cells": {}}
for r in range(sh.nrows):
    for c in range(sh.ncols):
        cell = sh.cell(r, c)
        if cell.ctype != xlrd.XL_CELL_EMPTY:
            font = bk.font_list[bk.xf_list[cell.xf_index].font_index]
            out["cells"]["%d,%d" % (r, c)] = [cell.ctype, cell.value, bool(font.bold)]
print(json.dumps(out))
)", {file}).object();
        QCOMPARE(book.value("sheets").toArray(), QJsonArray({"Fläche 1"}));
        const QJsonObject cells = book.value("cells").toObject();
        // The keys are zero-based row and column, so "0,1" is B1. The first value is xlrd's cell
        // type, 1 for text and 2 for a number; the last one is bold.
        QCOMPARE(cells.value("0,1").toArray(), QJsonArray({1, "Ergebnisliste", true}));
        QCOMPARE(cells.value("1,0").toArray(), QJsonArray({1, "Platz", true}));
        QCOMPARE(cells.value("2,0").toArray(), QJsonArray({2, 12.5, false}));
        QCOMPARE(cells.value("2,1").toArray(), QJsonArray({1, "7", false}));
        QCOMPARE(cells.value("2,3").toArray(), QJsonArray({2, 7, false}));
        // Last table row 4, one row for its end and one for the table end.
        QCOMPARE(cells.value("6,0").toArray(), QJsonArray({1, "zweite", false}));
    }

    // A German desktop's number format must not reach the file: the workbook
    // holds 7.13 as a number, not the text "7,13" that readers take for 7 or
    // refuse.
    void germanNumberFormat_data() { bothFormats(); }
    void germanNumberFormat()
    {
        QFETCH(QString, suffix);
        // A null argument only queries the locale. The result is copied because a later
        // setlocale() call may overwrite the string.
        const QByteArray before = std::setlocale(LC_ALL, nullptr);
        // A failed call leaves the locale unchanged, so returning from here needs no clean-up.
        QVERIFY2(std::setlocale(LC_ALL, "de_DE.UTF-8"),
                 "the locale de_DE.UTF-8 is not installed (locales-all)");
        char probe[16];
        // The probe records whether C formatting really uses a decimal comma now; without that the
        // test would prove nothing. It is compared only after the locale has been restored.
        std::snprintf(probe, sizeof probe, "%.2f", 7.13);
        const QString written = m_dir.filePath("deutsch." + suffix);
        // The result is kept for later, because a failing QVERIFY returns at once and would leave
        // the German locale set for the tests that follow.
        bool ok = false;
        {
            // The inner block destroys the document and the writer while the German locale is
            // still in force, so their clean-up runs under it too.
            QTextDocument doc;
            build(doc, false, QStringLiteral("7,13"));
            QuonExcelWriter writer;
            ok = writer.write(written, &doc);
        }
        std::setlocale(LC_ALL, before.constData());
        QCOMPARE(QByteArray(probe), QByteArray("7,13")); // the locale was in force
        QVERIFY(ok);

        // Both scripts read the cell holding the sum: C5 for openpyxl, which is row 4 and column 2
        // counted from zero for xlrd.
        const QString script = suffix == "xlsx" ? QStringLiteral(R"(
import json, sys, openpyxl
c = openpyxl.load_workbook(sys.argv[1]).worksheets[0]["C5"]
print(json.dumps({"type": type(c.value).__name__, "value": c.value}))
)")
                                                : QStringLiteral(R"(
import json, sys, xlrd
c = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0).cell(4, 2)
print(json.dumps({"type": "float" if c.ctype == xlrd.XL_CELL_NUMBER else "other", "value": c.value}))
)");
        const QJsonObject cell = WorkbookOracle::pythonJson(script, {written}).object();
        QCOMPARE(cell.value("type").toString(), QString("float"));
        QCOMPARE(cell.value("value").toDouble(), 7.13);
    }

    // A workbook keeps every number as a double: a whole number it cannot
    // hold exactly is written as the text it was, not as another number.
    void longWholeNumbers_data() { bothFormats(); }
    // The limit tested is 2^53, or 9007199254740992. One below it is expected as a number and one
    // above it as text, since a double cannot hold 9007199254740993. "1e5" shows that exponent
    // notation counts as a number too, while "1e19" lies beyond the limit and stays text.
    void longWholeNumbers()
    {
        QFETCH(QString, suffix);
        // Text, or the number a reader must find.
        const QList<QPair<QString, QVariant>> rows{
            {"12345678901234567890", QVariant()},
            {"99999999999999999999999", QVariant()},
            {"1e19", QVariant()},
            {"-12345678901234567890", QVariant()},
            {"12345678901234567", QVariant()},
            {"9007199254740993", QVariant()},
            {"9007199254740991", QVariant(9007199254740991.0)},
            {"-9007199254740991", QVariant(-9007199254740991.0)},
            {"1e5", QVariant(100000.0)},
            {"1234", QVariant(1234.0)},
        };
        QTextDocument doc;
        doc.setDefaultFont(QFont("DejaVu Sans", 10));
        doc.setPageSize(QSizeF(8.26, 11.69));
        // Four columns are needed because whole numbers are converted only after column 2; the
        // values under test go into column 3.
        QTextTable *table = QTextCursor(&doc).insertTable(rows.size(), 4);
        for (int r = 0; r < rows.size(); ++r) {
            setCell(table, r, 0, "Nr");
            setCell(table, r, 3, rows.at(r).first);
        }
        const QString file = m_dir.filePath("lang." + suffix);
        QuonExcelWriter writer;
        QVERIFY(writer.write(file, &doc));
        const QString script = suffix == "xlsx" ? QStringLiteral(R"(
import json, sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([[isinstance(c.value, str), c.value] for c in ws["D"]]))
)")
                                                : QStringLiteral(R"(
import json, sys, xlrd
sh = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(json.dumps([[sh.cell(r, 3).ctype == xlrd.XL_CELL_TEXT, sh.cell(r, 3).value] for r in range(sh.nrows)]))
)");
        const QJsonArray cells = WorkbookOracle::pythonJson(script, {file}).array();
        // There is no title and no header row, so sheet row and list index agree. The sizes are
        // compared first so that the loop below covers every row.
        QCOMPARE(cells.size(), rows.size());
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray cell = cells.at(r).toArray();
            const QVariant &number = rows.at(r).second;
            const QByteArray what = rows.at(r).first.toUtf8();
            // A null QVariant marks a value that must stay text. The value itself is the failure
            // message, so that the failing row can be told apart.
            QVERIFY2(cell.at(0).toBool() == number.isNull(), what.constData());
            if (number.isNull())
                QCOMPARE(cell.at(1).toString(), rows.at(r).first);
            else
                QCOMPARE(cell.at(1).toDouble(), number.toDouble());
        }
    }

    void unsupportedSuffix()
    {
        QTextDocument doc;
        build(doc, false);
        LogCapture log;
        QuonExcelWriter writer;
        QVERIFY(!writer.write(m_dir.filePath("liste.ods"), &doc));
        QVERIFY(log.contains("creting the document failed"));
        // A refused suffix must not leave an empty or partial file behind.
        QVERIFY(!QFile::exists(m_dir.filePath("liste.ods")));
        // Here the suffix is supported but the directory does not exist, so the failure has to
        // come from creating the file.
        QVERIFY(!writer.write(m_dir.filePath("missing/liste.xlsx"), &doc));
    }
};

TAVIX_TEST_MAIN(TestQuonExcelWriter)
#include "tst_quonexcelwriter.moc"
