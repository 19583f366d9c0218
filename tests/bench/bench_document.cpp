#include "acstartresultlist.h"
#include "benchfixture.h"
#include "benchharness.h"
#include "ergebnislistcreator.h"
#include "reglementdb.h"
#include "wettkampfdb.h"

#include <QFileInfo>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTextDocument>

// The result list as a PDF file through the document route (query, ranking,
// HTML, the paged printer) against the same table painted straight onto a PDF
// printer: one text per cell, rows and rules, a new page when one is full.
namespace {

// Starters of a result list of about 50 pages.
constexpr int Starters = 2700;

// The result-list document with its build and print steps opened for the case.
class ResultListDocument : public ErgebnislistCreator
{
public:
    using ErgebnislistCreator::ErgebnislistCreator;

    bool toPdf(const QString &path)
    {
        QFile::remove(path);
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        outputMode = PagedMode;
        build();
        if (document.isEmpty())
            return false;
        QMetaObject::invokeMethod(this, "print", Qt::DirectConnection, Q_ARG(QPrinter *, &printer));
        return QFileInfo(path).size() > 0;
    }
    const ACStartResultlist &theList() const { return list; }
};

// The pages of a PDF file as pdfinfo counts them (0 when it cannot).
int pdfPages(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(60000))
        return 0;
    const QRegularExpression pagesLine(QStringLiteral("Pages:\\s+(\\d+)"));
    return pagesLine.match(QString::fromUtf8(info.readAllStandardOutput())).captured(1).toInt();
}

// The cells of the list's rows as the document shows them.
QList<QStringList> rowsOf(const ACStartResultlist &list)
{
    QList<QStringList> rows;
    for (const ACStartResult &e : list.entries)
        rows << QStringList{e.rank > 0 ? QString::number(e.rank) : QString(), e.name, e.clubs.join(QStringLiteral(" / ")),
                            QString::number(e.declaredPoints / 100.0, 'f', 2), QString::number(e.points / 100.0, 'f', 2)};
    return rows;
}

// Paints the rows as a ruled table onto a PDF printer, as many rows on each
// page as make the given number of pages.
bool paintTable(const QString &path, const QList<QStringList> &rows, int pages, int *pagesOut)
{
    QFile::remove(path);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    painter.setFont(font);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int rowsPerPage = (rows.size() + pages - 1) / qMax(1, pages);
    const int rowHeight = page.height() / qMax(1, rowsPerPage);
    const int widths[] = {8, 42, 32, 8, 10};
    int y = 0;
    int painted = 1;
    for (const QStringList &row : rows) {
        if (y + rowHeight > page.height()) {
            printer.newPage();
            ++painted;
            y = 0;
        }
        int x = 0;
        for (int c = 0; c < 5; ++c) {
            const int w = page.width() * widths[c] / 100;
            const QRect cell(x, y, w, rowHeight);
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(rowHeight / 4, 0, -rowHeight / 4, 0), Qt::AlignVCenter | (c >= 3 ? Qt::AlignRight : Qt::AlignLeft),
                             row.at(c));
            x += w;
        }
        y += rowHeight;
    }
    painter.end();
    *pagesOut = painted;
    return QFileInfo(path).size() > 0;
}

} // namespace

TAVIX_BENCH(DocumentRoute)
{
    const QString caseName = QStringLiteral("Result list to PDF (document route)");
    ReglementDB ruleBook;
    if (!BenchFixture::openRuleBook(ruleBook)) {
        Bench::fail(caseName, QStringLiteral("the rule book cannot be opened"));
        return;
    }
    const QString path = BenchFixture::competitionFile(Bench::workDir(), Starters);
    WettkampfDB db;
    if (path.isEmpty() || !db.open(path, false)) {
        Bench::fail(caseName, QStringLiteral("the fixture cannot be written"));
        return;
    }
    ResultListDocument doc(&db, &ruleBook, 1);
    doc.optionWidget(nullptr);
    doc.setWettkampf(1);
    const QString suitePdf = Bench::workDir() + QStringLiteral("/route.pdf");
    const QString floorPdf = Bench::workDir() + QStringLiteral("/painted.pdf");
    if (!doc.toPdf(suitePdf)) {
        Bench::fail(caseName, QStringLiteral("the document route wrote no PDF"));
        return;
    }
    const int pages = pdfPages(suitePdf);
    const QList<QStringList> rows = rowsOf(doc.theList());
    int paintedPages = 0;
    Bench::compare(caseName, QStringLiteral("%1 pages").arg(pages), QStringLiteral("table painted on a PDF printer"),
                   [&] { return doc.toPdf(suitePdf) && doc.theList().entries.size() == Starters - 1; },
                   [&] { return paintTable(floorPdf, rows, pages, &paintedPages); });
    Bench::note(caseName, QStringLiteral("%1 starters; the route printed %2 pages, the painted table %3")
                              .arg(Starters)
                              .arg(pages)
                              .arg(paintedPages));
}
