#include "benchharness.h"

#include "../io/hostileworkbooks.h"
#include "../io/suitexmlfixture.h"
#include "xlsreader.h"
#include "xlsxreader.h"
#include "xmlimport.h"

#include <QDomDocument>
#include <QFile>
#include <QXmlStreamReader>
#include <cmath>
#include <functional>
#include <zip.h>

namespace {

// Loads a workbook with a new reader and checks that it holds the given
// number of sheets, the last with 7 in A1.
template <class Reader>
bool loadsSeven(const QString &file, int sheets)
{
    Reader reader;
    return reader.load(file) && reader.sheetCount() == sheets && reader.selectSheet(sheets - 1)
           && reader.cell(0, 0) == QVariant(7.0);
}

// A hostile workbook may take ten times its twin's time, 25 times in CI: a
// sound reader takes at most about 4.5 times (the 5000 relationships, about
// once for most) also on a loaded machine, while the faults these workbooks
// guard against cost 150 to thousands of times the twin's time.
const double hostileLimit = 10;
const double hostileCiLimit = 25;

template <class Reader>
void compareHostile(const QString &caseName, const QString &label, const QString &hostile, int sheets,
                    const QString &twin)
{
    if (hostile.isEmpty() || twin.isEmpty()) {
        Bench::fail(caseName, QStringLiteral("%1: workbook not made").arg(label));
        return;
    }
    const Bench::Result result =
        Bench::compare(caseName, label, QStringLiteral("its harmless twin"),
                       [&] { return loadsSeven<Reader>(hostile, sheets); },
                       [&] { return loadsSeven<Reader>(twin, 1); });
    if (!result.ok)
        Bench::fail(caseName, QStringLiteral("%1: not read as expected").arg(label));
    Bench::limitRatio(caseName, label, result, hostileLimit, hostileCiLimit);
}

// Loads a workbook that the reader refuses, and checks the reason.
template <class Reader> bool refuses(const QString &file, const QString &reason)
{
    Reader reader;
    return !reader.load(file) && reader.errorText() == reason;
}

void compareRefused(const QString &caseName, const QString &label, const QString &hostile,
                    const QString &reason, const QString &twin)
{
    if (hostile.isEmpty() || twin.isEmpty()) {
        Bench::fail(caseName, QStringLiteral("%1: workbook not made").arg(label));
        return;
    }
    const Bench::Result result = Bench::compare(
        caseName, label, QStringLiteral("its harmless twin"),
        [&] { return refuses<XlsxReader>(hostile, reason); },
        [&] { return loadsSeven<XlsxReader>(twin, 1); });
    if (!result.ok)
        Bench::fail(caseName, QStringLiteral("%1: not refused as expected").arg(label));
}

} // namespace

// Each hostile workbook of the reader tests against its harmless twin of one
// sheet entry, one part or one cell format: the hostile one is read about as
// fast as the twin.
TAVIX_BENCH(HostileWorkbooks)
{
    using namespace HostileWorkbooks;
    const QString caseName = QStringLiteral("Hostile workbooks");
    const QString dir = Bench::workDir();
    compareHostile<XlsReader>(caseName, QStringLiteral("XLS 4000 entries on one sheet"),
                              sheetEntriesXls(dir + "/entries.xls", 4000, 0), 4000,
                              sheetEntriesXls(dir + "/oneentry.xls", 1, 0));
    compareHostile<XlsxReader>(caseName, QStringLiteral("XLSX 200 sheets on one 1 MiB part"),
                               sharedPartsXlsx(dir + "/sharedparts.xlsx", 200, 1, 1 << 20), 200,
                               sharedPartsXlsx(dir + "/onepart.xlsx", 1, 1, 1 << 20));
    compareHostile<XlsxReader>(caseName, QStringLiteral("XLSX 8000 formats of one long code"),
                               longFormatXlsx(dir + "/longformat.xlsx", 8000), 1,
                               longFormatXlsx(dir + "/oneformat.xlsx", 1));

    // The shapes that small packages take to make a reader slow or large;
    // each twin has blanks where its hostile one has markup.
    const QString sheet1 = QStringLiteral("part xl/worksheets/sheet1.xml: ");
    for (const int attributes : {100000, 400000})
        compareRefused(
            caseName, QStringLiteral("XLSX cell of %1 attributes").arg(attributes),
            manyAttributesXlsx(dir + "/attributes.xlsx", attributes),
            sheet1 + QStringLiteral("an element has more than %1 attributes").arg(XlsxReader::maxAttributes),
            manyAttributesXlsx(dir + "/attributestwin.xlsx", attributes, false, true));
    compareRefused(caseName, QStringLiteral("XLSX worksheet 10 million deep"),
                   deepWorksheetXlsx(dir + "/deep.xlsx", 10000000),
                   sheet1 + QStringLiteral("elements nested more than %1 deep").arg(XlsxReader::maxDepth),
                   deepWorksheetXlsx(dir + "/deeptwin.xlsx", 10000000, true));
    compareRefused(caseName, QStringLiteral("XLSX shared strings 3 million deep"),
                   deepSharedStringsXlsx(dir + "/deepstrings.xlsx", 3000000),
                   QStringLiteral("part xl/sharedStrings1.xml: elements nested more than %1 deep")
                       .arg(XlsxReader::maxDepth),
                   deepSharedStringsXlsx(dir + "/deepstringstwin.xlsx", 3000000, true));
    compareRefused(caseName, QStringLiteral("XLSX 100000 sheet entries"),
                   manySheetsXlsx(dir + "/sheets.xlsx", 100000),
                   QStringLiteral("the workbook has more than %1 sheets").arg(ExcelReader::maxSheets),
                   manySheetsXlsx(dir + "/sheetstwin.xlsx", 100000, true));
    compareHostile<XlsxReader>(caseName, QStringLiteral("XLSX parts named by 5000 relationships"),
                               manyRelationshipsXlsx(dir + "/relationships.xlsx", 5000), 1,
                               manyRelationshipsXlsx(dir + "/relationshipstwin.xlsx", 5000, 32768, true));
    compareRefused(caseName, QStringLiteral("XLSX 2000001 cells"),
                   manyCellsXlsx(dir + "/cells.xlsx", 2000001), QStringLiteral("too many cells"),
                   manyCellsXlsx(dir + "/cellstwin.xlsx", 2000001, true));

    // Number formats of '[' that no ']' closes, looked at in one pass each;
    // the twins' formats are as many '0'.
    compareHostile<XlsxReader>(caseName, QStringLiteral("XLSX format of 300000 unclosed ["),
                               bracketFormatXlsx(dir + "/brackets.xlsx", 300000), 1,
                               bracketFormatXlsx(dir + "/bracketstwin.xlsx", 300000, true));
    compareHostile<XlsReader>(caseName, QStringLiteral("XLS 15 formats of 65500 unclosed ["),
                              bracketFormatsXls(dir + "/brackets.xls", 15, 65500), 1,
                              bracketFormatsXls(dir + "/bracketstwin.xls", 15, 65500, true));
    // Elements 62 deep declaring 255 namespace prefixes each, around empty
    // elements: no tag costs more for the declarations in scope.
    for (const int elements : {1000000, 1990000})
        compareHostile<XlsxReader>(
            caseName, QStringLiteral("XLSX 15810 namespace declarations, %1 elements").arg(elements),
            namespaceDeclarationsXlsx(dir + "/namespaces.xlsx", 62, 255, elements), 1,
            namespaceDeclarationsXlsx(dir + "/namespacestwin.xlsx", 62, 255, elements, true));
    // The same around elements that use the prefixes in turn: no prefix
    // costs more to look up for the bindings in scope.
    compareHostile<XlsxReader>(
        caseName, QStringLiteral("XLSX 15810 namespace declarations, 1000000 elements using them"),
        namespaceDeclarationsXlsx(dir + "/prefixes.xlsx", 62, 255, 1000000, false, true), 1,
        namespaceDeclarationsXlsx(dir + "/prefixestwin.xlsx", 62, 255, 1000000, true, true));
    compareHostile<XlsxReader>(caseName, QStringLiteral("XLSX row -9223372036854775808"),
                               rowNumberXlsx(dir + "/rownumber.xlsx", "-9223372036854775808"), 1,
                               rowNumberXlsx(dir + "/rownumbertwin.xlsx", QByteArray(), true));
}

// The worksheet part of an XLSX package unzipped and parsed alone: the least
// that libzip and Qt need to read a sheet's cells. Counts the cells.
int parsedCells(const QString &file)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!zip)
        return -1;
    QByteArray xml;
    if (zip_file_t *part = zip_fopen(zip, "xl/worksheets/sheet1.xml", 0)) {
        char buffer[65536];
        zip_int64_t n;
        while ((n = zip_fread(part, buffer, sizeof buffer)) > 0)
            xml.append(buffer, int(n));
        zip_fclose(part);
    }
    zip_discard(zip);
    QXmlStreamReader reader(xml);
    int cells = 0;
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("c"))
            ++cells;
    return reader.hasError() ? -1 : cells;
}

// A sheet of the given rows of two cells each, 7 in every cell.
QString narrowBlockXlsx(const QString &file, int rows)
{
    const QByteArray row = "<row>" + QByteArray("<c><v>7</v></c>").repeated(2) + "</row>";
    HostileWorkbooks::WorkbookParts parts;
    parts.worksheets = {HostileWorkbooks::worksheetXml(row.repeated(rows))};
    return parts.write(file);
}

// The limits of a block of cells against its twin in rows of two: a sound
// reader takes about the twin's time (0.7 to 1.3 times on a loaded machine;
// the twin has many rows), one whose key gives neighbouring cells one hash
// slot 6 to 20 times.
const double cellBlockLimit = 2;
const double cellBlockCiLimit = 3;
// The block's growth from 98 to 490 rows may be four times linear in CI: a
// sound reader grows 17 to 60 times (25 times the cells), one with such a key
// 122 to 790 times.
const double cellGrowthCiFactor = 4;

// Runs a case at each size against its floor, both made for the size by
// steps (which fails the case and returns false when it cannot make them),
// and checks the growth from each size to the next (ciFactor as growth()).
using SizedSteps = std::function<bool(int size, Bench::Step &suite, Bench::Step &floor)>;
void compareSizes(const QString &caseName, const QString &floorName, const QString &what,
                  const QList<int> &sizes, const SizedSteps &steps, double ciFactor = 0)
{
    QList<QPair<int, Bench::Result>> results;
    for (const int size : sizes) {
        Bench::Step suite, floor;
        if (!steps(size, suite, floor))
            return;
        const Bench::Result result = Bench::compare(caseName, QString::number(size), floorName, suite, floor);
        if (!result.ok) {
            Bench::fail(caseName, QStringLiteral("%1 %2 not read").arg(size).arg(what));
            return;
        }
        results << qMakePair(size, result);
    }
    for (int i = 1; i < results.size(); ++i)
        Bench::growth(caseName, results.at(i - 1).first, results.at(i - 1).second, results.at(i).first,
                      results.at(i).second, ciFactor);
}

// A block of cells twice as wide as high read by the XLSX reader at two
// sizes, the larger near the cell limit, against the worksheet parsed alone:
// the time grows with the cells, however the reader keys them (a key whose
// hash gives neighbouring cells one slot grows with the cells times the
// block's height).
TAVIX_BENCH(WorksheetCells)
{
    const QString caseName = QStringLiteral("Worksheet cells");
    const QString dir = Bench::workDir();
    // 98 rows of 196 cells, 490 rows of 980.
    compareSizes(
        caseName, QStringLiteral("part parsed alone"), QStringLiteral("cells"), {19208, 480200},
        [&](int cells, Bench::Step &suite, Bench::Step &floor) {
            const int rows = qRound(std::sqrt(cells / 2.0));
            const QString file =
                HostileWorkbooks::cellBlockXlsx(dir + QStringLiteral("/block%1.xlsx").arg(rows), rows);
            if (file.isEmpty()) {
                Bench::fail(caseName, QStringLiteral("%1 cells: workbook not made").arg(cells));
                return false;
            }
            suite = [file, rows] {
                XlsxReader reader;
                return reader.load(file) && reader.cell(0, 0) == QVariant(7.0) &&
                       reader.cell(rows - 1, 2 * rows - 1) == QVariant(7.0);
            };
            floor = [file, cells] { return parsedCells(file) == cells; };
            return true;
        },
        cellGrowthCiFactor);

    // The larger block against its twin of as many cells in rows of two,
    // whose keys spread over the hash under any key that keeps cells apart.
    const int rows = 490;
    const int cells = 2 * rows * rows;
    const QString block = dir + QStringLiteral("/block%1.xlsx").arg(rows);
    const QString twin = narrowBlockXlsx(dir + QStringLiteral("/narrow.xlsx"), cells / 2);
    if (twin.isEmpty()) {
        Bench::fail(caseName, QStringLiteral("%1 cells in rows of two: workbook not made").arg(cells));
        return;
    }
    const QString label = QStringLiteral("%1 cells, %2 rows").arg(cells).arg(rows);
    const Bench::Result result = Bench::compare(
        caseName, label, QStringLiteral("its twin in rows of two"),
        [&] {
            XlsxReader reader;
            return reader.load(block) && reader.cell(rows - 1, 2 * rows - 1) == QVariant(7.0);
        },
        [&] {
            XlsxReader reader;
            return reader.load(twin) && reader.cell(cells / 2 - 1, 1) == QVariant(7.0);
        });
    Bench::limitRatio(caseName, label, result, cellBlockLimit, cellBlockCiLimit);
}

// A suite registration document of N registrations, each of a club of its
// own, read by the suite's reader against the least of it: the same file
// parsed into a DOM document alone. Always 1,000 and 10,000 clubs, whatever
// the run's sizes: a lookup that compares every club collected before shows
// its cost only from some thousand clubs on, and 10,000 is about what a
// registration file may hold.
TAVIX_BENCH(ClubLookup)
{
    const QString caseName = QStringLiteral("Club lookup");
    const QString dir = Bench::workDir();
    compareSizes(caseName, QStringLiteral("DOM parse alone"), QStringLiteral("clubs"), {1000, 10000},
                 [&](int clubs, Bench::Step &suite, Bench::Step &floor) {
                     SuiteXmlFixture fixture;
                     fixture.registrations = clubs;
                     fixture.clubs = clubs;
                     fixture.clubsByLetters = true; // the reader takes names apart only by their letters
                     const QString xml = dir + QStringLiteral("/clubs%1.xml").arg(clubs);
                     QFile file(xml);
                     if (!file.open(QIODevice::WriteOnly) || file.write(fixture.xml()) < 0) {
                         Bench::fail(caseName, QStringLiteral("cannot write %1").arg(xml));
                         return false;
                     }
                     suite = [xml, clubs] {
                         XmlImport reader(xml);
                         return reader.import() && reader.clubs.size() == clubs;
                     };
                     floor = [xml] {
                         QFile file(xml);
                         QDomDocument document;
                         return file.open(QIODevice::ReadOnly) && document.setContent(&file);
                     };
                     return true;
                 });
}
