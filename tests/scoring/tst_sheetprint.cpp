/*
 * Paints competitor sheets and bare grids on a recording device and checks the texts, lines,
 * fills, fonts and positions it kept, then prints the same sheets to PDF files and reads back page
 * counts, orientation and text. The tests share one database, rule book, competition and athlete
 * list that are filled once before the first test, while each sheet is built afresh from a
 * registration and optional judgements. Painting a page takes the judgements it shows out of the
 * sheet, so a test must compute expected values from them beforehand and append new ones before it
 * prints judged pages again.
 */
#include "accompetitorsheet.h"
#include "club.h"
#include "conversions.h"
#include "logcapture.h"
#include "meldelistedb.h"
#include "pdftestutil.h"
#include "printgrid.h"
#include "quonprops.h"
#include "recordingdevice.h"
#include "reglementdb.h"
#include "scriptedprompter.h"
#include "testenv.h"

#include <QApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

namespace {

// The macro expands to a string literal, which the compiler joins with the file name; it has to be
// defined by the build as a quoted path.
const QString sheetRuleBook = QStringLiteral(TAVIX_FIXTURE_DIR "/sheet_rulebook.ldb");
// A fixed day keeps the printed time stamps predictable: judgement() stamps with it and
// judgingForms() builds its expected text from it.
const QDate competitionDay(2026, 6, 1);

using PdfTest::points;

int pdfPages(const QString &path)
{
    return PdfTest::pages(path);
}

// Single pages are numbered from 1: the test of two judgements reads pages 1 and 2 of its file.
QString pdfText(const QString &path, int page = 0)
{
    return PdfTest::text(path, page);
}

// The limit itself still counts as near. The default leaves room for pixel rounding; positions
// that depend on font metrics pass a wider tolerance.
bool near(double a, double b, double tolerance = 1.5)
{
    return qAbs(a - b) <= tolerance;
}

} // namespace

// QTest::addColumn and QFETCH carry the borders in a QVariant, which needs the type registered.
// The macro has to stand at global scope, hence after the anonymous namespace is closed.
Q_DECLARE_METATYPE(CellBorders)

// The printed forms of the competitor score sheet: the grid, the page frame,
// the score sheet, the judging forms and the result block, cell by cell on a
// recording device and as pages of real PDF files.
class TestSheetPrint : public QObject
{
    Q_OBJECT

private slots:
    // QtTest finds these slots by name: initTestCase runs before the first test, cleanupTestCase
    // after the last, and a slot ending in _data supplies the rows for the test of the same name.
    // A helper placed in this section would be run as a test, so helpers belong in the private
    // part below.
    void initTestCase();
    void cleanupTestCase();

    void gridSpansAndCutOff();
    void gridBorders_data();
    void gridBorders();
    void gridKeepsPen();

    void lineUnit_data();
    void lineUnit();
    void formChoice_data();
    void formChoice();
    void footer();

    void sheetHeaderCells();
    void exerciseTableCells();
    void unjudgedTotals();
    void pdfPagesOfScoreSheets();
    void printPagesRefuses();
    void orientationOfActivePrinter();

    void judgingForms();
    void timedExercisesShaded();
    void resultBlockEmpty();
    void resultBlockOfFourJuries();
    void resultBlockTotals();

private:
    ACCompetitorData registration(const QStringList &codes);
    ACJudgementData judgement(int jury, const QString &announcer);
    // Paints one page of the sheet on a fresh recording device of the size.
    void paintPage(ACCompetitorSheet &sheet, RecordingDevice &device, int form);
    QPrinter *pdfPrinter(const QString &name);

    // Owned by the test object: created first in initTestCase and deleted last in cleanupTestCase.
    ScriptedPrompter *prompter = nullptr;
    // Holds the database file and the PDF output, and deletes its folder when destroyed. It is
    // declared before the databases because members are destroyed in reverse order, so the folder
    // goes after them.
    QTemporaryDir work;
    MeldeListeDB db;
    ReglementDB ruleBook;
    Competition competition;
    // Database ids in order of insertion, not athlete records. registration() enters the first
    // one; the header test passes all seven as a team.
    QList<int> athletes;
    // Owned here and deleted in cleanupTestCase, so a test can still ask a printer for its file
    // name and page layout after printing.
    QList<QPrinter *> printers;
};

void TestSheetPrint::initTestCase()
{
    // Set up before the database and rule book are opened, so it is already there for whatever
    // they do.
    prompter = new ScriptedPrompter;
    // The tests compare point sizes of 10 and measure a title with this family, so the font must
    // not depend on the desktop's settings.
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(10);
    QApplication::setFont(font);
    QVERIFY(work.isValid());
    QVERIFY(db.open(work.filePath(QStringLiteral("Melde.ldb")), false));
    QuonProps::instance()->setDB(&db);
    QVERIFY(ruleBook.open(sheetRuleBook, true));
    // The club goes in first because each athlete stores the id that its insertion returns.
    Club club;
    club.setName(QStringLiteral("RV Musterstadt"));
    club.Verband = QStringLiteral("BY");
    const int clubId = db.insertVerein(club);
    // The number makes each athlete recognisable in print: i = 1 gives "Vorname1 Fahrer1", born
    // 1991, licence 10000000001. Seven are needed because the header test wants one more than the
    // six that a sheet prints.
    for (int i = 1; i <= 7; ++i) {
        Athlete a;
        a.setVorname(QStringLiteral("Vorname%1").arg(i));
        a.setNachname(QStringLiteral("Fahrer%1").arg(i));
        a.verein = clubId;
        a.gender = 1;
        a.birthDate = QDate(1990 + i, 1, 1);
        a.lizense = QStringLiteral("1000000000%1").arg(i);
        a.attributes = Athlete::Sportler;
        athletes << db.insertAthlete(a);
    }
    competition.Datum = competitionDay;
    competition.Name = QStringLiteral("Testpokal");
    competition.Ort = QStringLiteral("Musterstadt");
    competition.Veranstalter = QStringLiteral("Veranstalter e.V.");
}

void TestSheetPrint::cleanupTestCase()
{
    // The order matters: the shared QuonProps instance drops its pointer to the database before
    // that database is closed, so it isn't left pointing at a member that goes away with the test
    // object.
    qDeleteAll(printers);
    QuonProps::instance()->setDB(nullptr);
    db.close();
    delete prompter;
}

// Builds a registration for one athlete, with the codes placed as figures 0, 1, 2 and so on; an
// empty list sets no figure. Tests look for the values set here, such as start number 17 and the
// name "Testbogen", so changing one means changing its expectations.
ACCompetitorData TestSheetPrint::registration(const QStringList &codes)
{
    ACCompetitorData r;
    r.setDisci(1, true);
    r.setAthlete(0, athletes.first());
    for (int i = 0; i < codes.size(); ++i)
        r.setFigure(i, codes.at(i));
    r.setAgeClass(5);
    r.setGender(1);
    r.setName(QStringLiteral("Testbogen"));
    r.startNumber = 17;
    // Points are kept in hundredths: 6000 stands for 60,00.
    r.setGiven(6000);
    return r;
}

// Builds a judgement with names and time stamp but no marks, deductions or times; a test sets
// those it needs. The writer's name carries the jury number, while the chief is the same for all
// juries. Jury number 0 is valid input too and leads to the training form on a landscape page.
ACJudgementData TestSheetPrint::judgement(int jury, const QString &announcer)
{
    ACJudgementData j;
    j.Gericht = jury;
    j.Ansager = announcer;
    j.Schreiber = QStringLiteral("Schreiber%1").arg(jury);
    j.Obmann = QStringLiteral("Obmann Chef");
    j.timeStamp = QDateTime(competitionDay, QTime(10, 30));
    return j;
}

void TestSheetPrint::paintPage(ACCompetitorSheet &sheet, RecordingDevice &device, int form)
{
    // Without clearing, texts of an earlier page would satisfy or spoil the next check, as several
    // tests reuse one device.
    device.clear();
    // The painter ends when the method returns, which leaves the device free for the next page
    // while its records stay readable. The painted area is the whole device, so the device's width
    // and height decide between portrait and landscape.
    QPainter painter(&device);
    sheet.paint(&painter, QRectF(0, 0, device.width(), device.height()), form);
}

// The printer stays owned by the test object, so callers must not delete it. Names are relative to
// the temporary folder and should differ between tests, or one file would overwrite another.
QPrinter *TestSheetPrint::pdfPrinter(const QString &name)
{
    auto *printer = new QPrinter(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(work.filePath(name));
    printers << printer;
    return printer;
}

// ---------------------------------------------------------------------------
// The grid

void TestSheetPrint::gridSpansAndCutOff()
{
    // The area is 800 wide from x = 100, so four columns of 25 percent are 200 each and begin at
    // 100, 300, 500 and 700.
    RecordingDevice device(1000, 1000);
    QPainter painter(&device);
    const CellBorders none{0, 0, 0, 0};
    const double quarters[4] = {25, 25, 25, 25};
    PrintGrid grid(&painter, QRectF(100, 100, 800, 200), quarters, 4, none);
    QCOMPARE(grid.columnWidth(3), 200.0);

    // Percentages of 100 fill the area exactly.
    QRectF out;
    // The first row starts at the top of the area, y = 100. The cell below spans two columns, 2 x
    // 200 = 400.
    grid.newRow(50);
    grid.cell(QStringLiteral("a"), Qt::AlignLeft, 2, 1, none, QBrush(), &out);
    QCOMPARE(out, QRectF(100, 100, 400, 50));
    // Four asked, two left: the last two; the next cell of the row paints nothing.
    grid.cell(QStringLiteral("b"), Qt::AlignLeft, 4, 1, none, QBrush(), &out);
    QCOMPARE(out, QRectF(500, 100, 400, 50));
    QCOMPARE(out.right(), 900.0);
    // Odd values serve as a marker: a cell that finds no column left must leave the caller's
    // rectangle as it was, besides painting neither text, border nor fill.
    QRectF untouched(1, 2, 3, 4);
    grid.cell(QStringLiteral("c"), Qt::AlignLeft, 1, 1, CellBorders{1, 1, 1, 1}, QBrush(Qt::red), &untouched);
    QCOMPARE(untouched, QRectF(1, 2, 3, 4));
    QVERIFY(!device.hasText(QStringLiteral("c")));

    // A two-row cell in the last row is cut at the bottom edge.
    grid.newRow(100);
    grid.newRow(100); // starts at 250, the area ends at 300
    // Two rows would reach far below the area, but only 300 - 250 = 50 remain, so the height
    // becomes 50.
    grid.cell(QStringLiteral("d"), Qt::AlignLeft, 1, 2, none, QBrush(), &out);
    QCOMPARE(out, QRectF(100, 250, 200, 50));
    // A row starting below the bottom edge paints nothing.
    grid.newRow(100);
    // This row starts at 250 + 100 = 350, already past the bottom edge at 300.
    grid.cell(QStringLiteral("e"), Qt::AlignLeft, 1, 1, CellBorders{1, 1, 1, 1}, QBrush(Qt::red));
    QVERIFY(!device.hasText(QStringLiteral("e")));
    // The earlier cells asked for no border and no brush, so a single fill or line here could only
    // come from the two cells that must paint nothing.
    QVERIFY(device.fills().isEmpty());
    QVERIFY(device.lines().isEmpty());

    // Columns of 0 percent are skipped.
    const double zero[3] = {50, 0, 50};
    // The widths are 200, 0 and 200. The cell "g" falls on the empty column and isn't painted, yet
    // it uses that column up, so "h" starts at x = 200 and not at 0.
    PrintGrid skipping(&painter, QRectF(0, 0, 400, 100), zero, 3, none);
    skipping.newRow(100);
    skipping.cell(QStringLiteral("f"), Qt::AlignLeft, 1, 1, none);
    skipping.cell(QStringLiteral("g"), Qt::AlignLeft, 1, 1, none);
    skipping.cell(QStringLiteral("h"), Qt::AlignLeft, 1, 1, none, QBrush(), &out);
    QVERIFY(!device.hasText(QStringLiteral("g")));
    QCOMPARE(out, QRectF(200, 0, 200, 100));
}

// The four members are left, top, right and bottom, as the row "own set" shows: 1, 0, 2, 4 gives
// L1, no top line, R2 and B4. A width of 0 draws no line.
void TestSheetPrint::gridBorders_data()
{
    QTest::addColumn<CellBorders>("defaults");
    QTest::addColumn<CellBorders>("asked");
    QTest::addColumn<QString>("expected"); // the drawn lines: side and width
    QTest::newRow("default top line") << CellBorders{0, 3, 0, 0} << CellBorders{-1, -1, -1, -1} << "T3";
    // One negative member among the defaults switches off the whole set, including the three sides
    // of width 1.
    QTest::newRow("negative default: none") << CellBorders{1, -1, 1, 1} << CellBorders{-1, -1, -1, -1} << "";
    QTest::newRow("own set") << CellBorders{0, 3, 0, 0} << CellBorders{1, 0, 2, 4} << "L1 R2 B4";
    // One negative member in the asked set discards that set as a whole: the three sides of width
    // 1 are not drawn, and the left line of width 5 comes from the defaults.
    QTest::newRow("one negative member takes the default") << CellBorders{5, 0, 0, 0} << CellBorders{1, 1, -1, 1}
                                                           << "L5";
}

void TestSheetPrint::gridBorders()
{
    QFETCH(CellBorders, defaults);
    QFETCH(CellBorders, asked);
    QFETCH(QString, expected);
    RecordingDevice device(1000, 1000);
    QPainter painter(&device);
    // The fractions are chosen to show truncation. Left is 10.7 and right 10.7 + 250 = 260.7,
    // drawn at 10 and 260; top is 20.2 and bottom 20.2 + 100.6 = 120.8, drawn at 20 and 120.
    // Rounding would give 11, 261 and 121 instead.
    PrintGrid grid(&painter, QRectF(10.7, 20.2, 500, 500), QVector<double>{50, 50}, defaults);
    grid.newRow(100.6);
    grid.cell(QString(), Qt::AlignLeft, 1, 1, asked);
    QStringList drawn;
    for (const PaintRecord &line : device.lines()) {
        const QLineF &l = line.line;
        QString side;
        // A vertical line has equal x values and is the left or right side; all others are taken
        // as top or bottom.
        if (l.x1() == l.x2())
            side = l.x1() == 10 ? "L" : "R";
        else
            side = l.y1() == 20 ? "T" : "B";
        drawn << side + QString::number(line.penWidth);
        // End points are truncated to whole pixels.
        QCOMPARE(l.x1(), double(int(l.x1())));
        QVERIFY(l.x1() == 10 || l.x1() == 260);
        QVERIFY(l.y1() == 20 || l.y1() == 120);
    }
    // The order of drawing is compared too: left, then top, right and bottom.
    QCOMPARE(drawn.join(QLatin1Char(' ')), expected);
}

void TestSheetPrint::gridKeepsPen()
{
    RecordingDevice device(1000, 1000);
    QPainter painter(&device);
    // Colour, width and dash style all differ from a default pen, so a grid that put back a plain
    // pen would be noticed.
    QPen pen(QColor(10, 20, 30), 7, Qt::DashLine);
    painter.setPen(pen);
    PrintGrid grid(&painter, QRectF(0, 0, 1000, 1000), QVector<double>{50, 50}, CellBorders{1, 2, 3, 4});
    grid.newRow(100);
    grid.cell(QStringLiteral("x"), Qt::AlignCenter, 1, 1, CellBorders{-1, -1, -1, -1}, QBrush(Qt::green));
    QCOMPARE(painter.pen(), pen);
    grid.cell(QStringLiteral("y"), Qt::AlignCenter, 1, 1, CellBorders{2, 0, 0, 9});
    QCOMPARE(painter.pen(), pen);
    // The first cell takes the defaults and draws four sides; the second draws just left and
    // bottom, as its top and right are 0. That makes 4 + 2 = 6.
    QCOMPARE(device.lines().size(), 6);
    QCOMPARE(device.fills().size(), 1);
    QCOMPARE(device.fills().first().fill, QColor(Qt::green));
}

// ---------------------------------------------------------------------------
// The page frame

void TestSheetPrint::lineUnit_data()
{
    // The rows agree with page width / 1500, rounded down but at least 1: 3000 gives 2, 4500 gives
    // 3, and 1499 would give 0 and is raised to 1.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("unit");
    QTest::newRow("3000 x 4000") << 3000 << 4000 << 2;
    QTest::newRow("4500 x 3000") << 4500 << 3000 << 3;
    QTest::newRow("1499 x 1000") << 1499 << 1000 << 1;
    QTest::newRow("1000 x 1499") << 1000 << 1499 << 1;
}

void TestSheetPrint::lineUnit()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, unit);
    ACCompetitorSheet sheet(&db, registration({"1001a"}), &ruleBook, competition);
    RecordingDevice device(width, height);
    paintPage(sheet, device, 0);
    // Read after painting, because the unit follows from the size of the page that was painted.
    QCOMPARE(sheet.lineUnit, unit);
    QSet<int> widths;
    for (const PaintRecord &line : device.lines())
        widths << line.penWidth;
    QVERIFY(widths.contains(unit));
    QVERIFY(widths.contains(2 * unit));
    // Lines are one or two units wide. For units 2 and 3 a width of 6 or 9 must not occur; for
    // unit 1 a width of 3 is let through.
    QVERIFY(!widths.contains(3 * unit) || unit == 1);
}

void TestSheetPrint::formChoice_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("form");
    QTest::addColumn<QList<int>>("juries");
    QTest::addColumn<QString>("title");
    // A square page doesn't count as landscape, so it gets the score sheet although form 3 was
    // asked for.
    QTest::newRow("square page, form 3") << 3000 << 3000 << 3 << QList<int>{1} << "WERTUNGSBOGEN";
    QTest::newRow("portrait, form 2") << 3000 << 4000 << 2 << QList<int>() << "WERTUNGSBOGEN";
    QTest::newRow("landscape, form 3") << 4000 << 3000 << 3 << QList<int>() << "WERTUNGSBLATT";
    // On a landscape page form 0 leaves the choice to the judgements: with jury numbers other than
    // 0 the result sheet is painted.
    QTest::newRow("landscape, form 0, juries") << 4000 << 3000 << 0 << QList<int>{1, 2} << "WERTUNGSBLATT";
    QTest::newRow("landscape, form 1, juries") << 4000 << 3000 << 1 << QList<int>{2} << "WERTUNGSBLATT";
    // One judgement of jury 0 in the list is enough to turn the choice to the training form, even
    // next to jury 1.
    QTest::newRow("landscape, form 0, jury 0") << 4000 << 3000 << 0 << QList<int>{1, 0} << "TRAININGSBOGEN";
    QTest::newRow("landscape, form 0, none") << 4000 << 3000 << 0 << QList<int>() << "TRAININGSBOGEN";
    QTest::newRow("landscape, form 2, juries") << 4000 << 3000 << 2 << QList<int>{1, 2} << "TRAININGSBOGEN";
    // A number outside the known forms ends at the training form on a landscape page, though a
    // judgement of jury 1 is present.
    QTest::newRow("landscape, form 5") << 4000 << 3000 << 5 << QList<int>{1} << "TRAININGSBOGEN";
}

void TestSheetPrint::formChoice()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, form);
    QFETCH(QList<int>, juries);
    QFETCH(QString, title);
    ACCompetitorSheet sheet(&db, registration({"1001a"}), &ruleBook, competition);
    for (int jury : juries)
        sheet.judgements << judgement(jury, QStringLiteral("A"));
    RecordingDevice device(width, height);
    paintPage(sheet, device, form);
    QStringList titles;
    for (const char *t : {"WERTUNGSBOGEN", "WERTUNGSBLATT", "TRAININGSBOGEN"}) {
        for (const PaintRecord &r : device.texts()) {
            // Trimmed because the score sheet's title is painted with a trailing blank.
            if (r.text.trimmed() == QLatin1String(t))
                titles << QLatin1String(t);
        }
    }
    // Comparing the whole list also fails when a second title appears or the right one is painted
    // twice.
    QCOMPARE(titles, QStringList{title});
}

void TestSheetPrint::footer()
{
    ACCompetitorSheet sheet(&db, registration({"1001a"}), &ruleBook, competition);
    RecordingDevice device(3000, 4000);
    paintPage(sheet, device, 1);
    // The version sits at the left edge in the bottom 100 of 4000 pixels, in 8 points; the date
    // shares its line at the right.
    const PaintRecord version = device.findText(ruleBook.version());
    QVERIFY(!version.text.isEmpty());
    QCOMPARE(version.position.x(), 0.0);
    QVERIFY(version.position.y() > 3900);
    QCOMPARE(version.pointSize, 8.0);
    const QString today = QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat);
    const PaintRecord date = device.findText(today);
    QVERIFY(!date.text.isEmpty());
    QVERIFY(date.position.x() > 2500);
    QVERIFY(near(date.position.y(), version.position.y()));

    // A sheet may be built without a rule book; the footer then says so in place of the version.
    ACCompetitorSheet without(&db, registration({"1001a"}), nullptr, competition);
    paintPage(without, device, 1);
    QVERIFY(device.hasText(QStringLiteral("KEIN Reglement")));
}

// ---------------------------------------------------------------------------
// The score sheet

void TestSheetPrint::sheetHeaderCells()
{
    ACCompetitorData r = registration({"1001a"});
    r.team.athletes = athletes; // seven: the first six are printed
    ACCompetitorSheet sheet(&db, r, &ruleBook, competition);
    RecordingDevice device(3000, 4000);
    paintPage(sheet, device, 1);

    PaintRecord title;
    for (const PaintRecord &t : device.texts()) {
        // Matched by its beginning, as the painted text ends in a blank; that blank counts in the
        // width measured below.
        if (t.text.startsWith(QLatin1String("WERTUNGSBOGEN")))
            title = t;
    }
    QCOMPARE(title.pointSize, 18.0);
    QFont titleFont(QStringLiteral("DejaVu Sans"));
    titleFont.setPointSize(18);
    // Measured with the device as second argument so that the metrics use its resolution. The
    // title ends in the middle of the page, 3000 / 2 = 1500, and the subtitle starts there.
    const double right = title.position.x() + QFontMetricsF(titleFont, &device).horizontalAdvance(QStringLiteral("WERTUNGSBOGEN "));
    QVERIFY2(near(right, 1500, 3), qPrintable(QString::number(right))); // the first six W16 columns are half the width
    const PaintRecord subtitle = device.findText(QStringLiteral(" für Kunstradsport-Wettbewerbe"));
    QCOMPARE(subtitle.pointSize, 10.0);
    QVERIFY(subtitle.position.x() >= 1500);

    for (int i = 1; i <= 6; ++i)
        QVERIFY2(device.hasText(QStringLiteral(" Vorname%1 Fahrer%1").arg(i)), qPrintable(QString::number(i)));
    QVERIFY(!device.hasText(QStringLiteral(" Vorname7 Fahrer7")));
    QVERIFY(device.hasText(QStringLiteral("10000000001")));
    QVERIFY(device.hasText(QStringLiteral("1991")));
    QCOMPARE(device.findText(QStringLiteral("17")).pointSize, 18.0);
    QVERIFY(device.hasText(QStringLiteral(" Testpokal")));
    QVERIFY(device.hasText(QStringLiteral(" RV Musterstadt")));
    QVERIFY(device.hasText(QStringLiteral("Veranstalter e.V.")));

    // Row 8 of the athletes closes with a double line: below the sixth athlete's cells.
    const PaintRecord sixth = device.findText(QStringLiteral(" Vorname6 Fahrer6"));
    // A double line is two units wide, and a page width of 3000 gives unit 2, hence pen width 4.
    // The search accepts a horizontal line that starts at the left edge and lies less than 100
    // pixels below the sixth name.
    bool doubleBottom = false;
    for (const PaintRecord &line : device.lines()) {
        if (line.penWidth == 4 && line.line.y1() == line.line.y2() && line.line.y1() > sixth.position.y()
            && line.line.y1() < sixth.position.y() + 100 && line.line.x1() == 0)
            doubleBottom = true;
    }
    QVERIFY(doubleBottom);
}

void TestSheetPrint::exerciseTableCells()
{
    ACCompetitorSheet sheet(&db, registration({"1001a", "1110a", "1111a", "1104n", "1181a", "1301n"}), &ruleBook,
                            competition);
    ACJudgementData j = judgement(1, QStringLiteral("A"));
    // P is a percentage of the exercise's points: 50 percent of 4,5 gives the 2,25 expected below.
    j.marks[2].P = 50;      // on 4.5 points
    j.marks[4].X = 2;
    j.marks[4].W = 0;       // shown empty
    // Stored in hundredths like other points: 120 is printed as 1,20.
    j.marks[5].tacticalPoints = 120;
    sheet.judgements << j;
    RecordingDevice device(3000, 4000);
    paintPage(sheet, device, 1);

    QVERIFY(device.hasText(QStringLiteral("4,5")));
    QVERIFY(device.hasText(QStringLiteral("2,25")));
    QVERIFY(device.hasText(QStringLiteral("1,20")));
    QVERIFY(device.hasText(QStringLiteral("2")));
    QVERIFY(!device.hasText(QStringLiteral("0")));
    QVERIFY(device.hasText(QStringLiteral("Ausführung")));
    // With a judgement present this heading gives way; unjudgedTotals() expects it on a sheet
    // without judgements.
    QVERIFY(!device.hasText(QStringLiteral("Zeichen")));
    // The too wide exercise text at 8 points, the others at 10.
    const PaintRecord wide = device.findText(QStringLiteral(" Sattelstand mit sehr langem Namen über die ganze Breite der Spalte hinaus"));
    QCOMPARE(wide.pointSize, 8.0);
    QCOMPARE(device.findText(QStringLiteral(" Reitsitz")).pointSize, 10.0);
    // The checksum in the top right of the text heading.
    const QString checksum = QString::asprintf("%08X", sheet.competitor.figures.checksum());
    PaintRecord sum;
    for (const PaintRecord &t : device.texts()) {
        if (t.text.startsWith(checksum))
            sum = t;
    }
    QCOMPARE(sum.pointSize, 8.0);
    const PaintRecord heading = device.findText(QStringLiteral("Übungstext"));
    QVERIFY(sum.position.y() < heading.position.y());
    QVERIFY(sum.position.x() > heading.position.x());
    // Painting the page used up the judgement.
    QVERIFY(sheet.judgements.isEmpty());

    // No codes: no checksum.
    ACCompetitorSheet empty(&db, registration({}), &ruleBook, competition);
    // No text may consist of just eight hex digits and blanks. The licence number can't be
    // mistaken for a checksum, since it has eleven digits.
    paintPage(empty, device, 1);
    for (const PaintRecord &t : device.texts())
        QVERIFY2(!QRegExp(QStringLiteral("[0-9A-F]{8}\\s*")).exactMatch(t.text), qPrintable(t.text));
}

void TestSheetPrint::unjudgedTotals()
{
    ACCompetitorSheet sheet(&db, registration({"1001a", "1002a"}), &ruleBook, competition);
    RecordingDevice device(3000, 4000);
    paintPage(sheet, device, 1);
    QVERIFY(device.hasText(QStringLiteral("Ausführung")));
    QVERIFY(device.hasText(QStringLiteral("Zeichen")));
    // Among the point values only the declared points of the exercises.
    QStringList amounts;
    // Collects texts that are wholly a number with two decimals. The single expected entry means
    // that 3,80 is printed once and that the stored 60,00 of the registration doesn't appear on an
    // unjudged sheet.
    for (const PaintRecord &t : device.texts()) {
        if (QRegExp(QStringLiteral("\\d+,\\d\\d")).exactMatch(t.text))
            amounts << t.text;
    }
    QCOMPARE(amounts, QStringList{QStringLiteral("3,80")});
    QCOMPARE(device.findText(QStringLiteral("3,80")).weight, int(QFont::Bold));
}

void TestSheetPrint::pdfPagesOfScoreSheets()
{
    // Unjudged: one portrait page.
    ACCompetitorSheet sheet(&db, registration({"1001a", "1002a"}), &ruleBook, competition);
    QPrinter *one = pdfPrinter(QStringLiteral("one.pdf"));
    // Without judgements print() still gives one page, and it sets the portrait orientation
    // itself.
    sheet.print(one, 1);
    QCOMPARE(pdfPages(one->outputFileName()), 1);
    QString text = pdfText(one->outputFileName());
    QVERIFY(text.contains(QStringLiteral("WERTUNGSBOGEN")));
    QVERIFY(text.contains(QStringLiteral("für Kunstradsport-Wettbewerbe")));
    QVERIFY(text.contains(QStringLiteral("Zeichen")));
    QCOMPARE(one->pageLayout().orientation(), QPageLayout::Portrait);

    // Two judgements: two pages, each with its jury's names.
    sheet.judgements << judgement(1, QStringLiteral("Ansager Eins")) << judgement(2, QStringLiteral("Ansager Zwei"));
    QPrinter *two = pdfPrinter(QStringLiteral("two.pdf"));
    sheet.print(two, 1);
    QCOMPARE(pdfPages(two->outputFileName()), 2);
    QVERIFY(pdfText(two->outputFileName(), 1).contains(QStringLiteral("Ansager Eins")));
    QVERIFY(!pdfText(two->outputFileName(), 1).contains(QStringLiteral("Ansager Zwei")));
    QVERIFY(pdfText(two->outputFileName(), 2).contains(QStringLiteral("Ansager Zwei")));
    QVERIFY(sheet.judgements.isEmpty());

    // Three sheets into one job with a shared counter.
    QPrinter *three = pdfPrinter(QStringLiteral("three.pdf"));
    // Here the caller owns the print job: it begins the painter, hands it to each sheet and ends
    // it. The counter starts at 0 and is carried from sheet to sheet, so 3 sheets of one page
    // bring it to 3.
    QPainter painter;
    QVERIFY(painter.begin(three));
    int page = 0;
    for (const char *code : {"1001a", "1002a", "1003a"}) {
        ACCompetitorSheet s(&db, registration({QLatin1String(code)}), &ruleBook, competition);
        QVERIFY(s.printPages(&painter, &page, 1));
    }
    // The PDF file is complete only after the painter has ended, so its pages are counted
    // afterwards.
    painter.end();
    QCOMPARE(page, 3);
    QCOMPARE(pdfPages(three->outputFileName()), 3);
}

void TestSheetPrint::printPagesRefuses()
{
    ACCompetitorSheet sheet(&db, registration({"1001a"}), &ruleBook, competition);
    // A painter on an image is active but its device is no printer. printPages() must return
    // false, leave the counter at 0 and not touch a pixel.
    QImage image(2100, 2970, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QImage before = image;
    QPainter onImage(&image);
    int page = 0;
    QVERIFY(!sheet.printPages(&onImage, &page, 1));
    onImage.end();
    QCOMPARE(page, 0);
    QVERIFY(image == before);

    // The folder in this path doesn't exist, so the painter can't begin and stays inactive.
    QPrinter unwritable(QPrinter::HighResolution);
    unwritable.setOutputFormat(QPrinter::PdfFormat);
    unwritable.setOutputFileName(work.filePath(QStringLiteral("missing/folder/x.pdf")));
    QPainter failed;
    // Has to stand before the call that causes the warning. It also makes the warning compulsory:
    // the test fails if the message doesn't come.
    QTest::ignoreMessage(QtWarningMsg, "QPainter::begin(): Returned false");
    QVERIFY(!failed.begin(&unwritable));
    QVERIFY(!sheet.printPages(&failed, &page, 1));
    QCOMPARE(page, 0);
    // A null painter is refused in the same way instead of being used.
    QVERIFY(!sheet.printPages(nullptr, &page, 1));
}

void TestSheetPrint::orientationOfActivePrinter()
{
    ACCompetitorSheet sheet(&db, registration({"1001a"}), &ruleBook, competition);
    QPrinter *printer = pdfPrinter(QStringLiteral("active.pdf"));
    printer->setPageOrientation(QPageLayout::Portrait);
    // The open painter makes the printer active in portrait, while form 2 is a landscape form.
    QPainter painter(printer);
    {
        LogCapture log;
        // With the job running, print() reports the mismatch and leaves the orientation alone. The
        // numbers in the message fit QPageLayout::Portrait, which is 0, and the form asked for, 2.
        sheet.print(printer, 2);
        QVERIFY(log.contains(
            QStringLiteral("ACCompetitorSheet::print: Page orientation does not match formular ( 0, 2)")));
    }
    QCOMPARE(printer->pageLayout().orientation(), QPageLayout::Portrait);
    painter.end();

    // An idle printer turns to the form's orientation.
    QPrinter *idle = pdfPrinter(QStringLiteral("idle.pdf"));
    idle->setPageOrientation(QPageLayout::Portrait);
    sheet.print(idle, 3);
    QCOMPARE(idle->pageLayout().orientation(), QPageLayout::Landscape);
    QCOMPARE(pdfPages(idle->outputFileName()), 1);
    QVERIFY(pdfText(idle->outputFileName()).contains(QStringLiteral("WERTUNGSBLATT")));
}

// ---------------------------------------------------------------------------
// Judging forms and result block

void TestSheetPrint::judgingForms()
{
    ACCompetitorSheet sheet(&db, registration({"1001a", "1002a"}), &ruleBook, competition);
    RecordingDevice device(4000, 3000);
    paintPage(sheet, device, 2);
    // Counts whole texts that are equal, so a label such as "Abzug Ausführung:" isn't counted for
    // a shorter word inside it.
    auto count = [&device](const QString &text) {
        int n = 0;
        for (const PaintRecord &t : device.texts())
            n += t.text == text ? 1 : 0;
        return n;
    };
    // A training page has four blocks side by side. An empty block shows this heading once, so the
    // count gives the number of empty blocks.
    QCOMPARE(count(QStringLiteral("Schwierigkeit")), 4);
    QCOMPARE(count(QStringLiteral("Zeichen")), 4);
    QVERIFY(device.hasText(QStringLiteral("TRAININGSBOGEN")));
    QVERIFY(device.hasText(QStringLiteral("Testbogen")));
    QVERIFY(device.hasText(QStringLiteral("3,80")));
    QVERIFY(device.hasText(QStringLiteral("Abzug Ausführung:")));

    // Five judgements: four blocks, then one and three empty ones.
    const QString stamp = QLocale::system().toString(QDateTime(competitionDay, QTime(10, 30)), QLocale::ShortFormat);
    // The difficulty deduction grows with i so that each block has a result of its own; 125
    // seconds are printed as 2:05.
    for (int i = 1; i <= 5; ++i) {
        ACJudgementData j = judgement(0, QStringLiteral("J%1").arg(i));
        j.AbzugSchw = 100 * i;
        j.AbzugAusf = 10;
        j.times.total = 125;
        sheet.judgements << j;
    }
    paintPage(sheet, device, 2);
    // A filled block prints the time stamp once, so this counts filled blocks. The first page
    // takes four of five judgements and leaves one in the list for the next call.
    QCOMPARE(count(stamp), 4);
    QCOMPARE(count(QStringLiteral("Schwierigkeit")), 0);
    QCOMPARE(sheet.judgements.size(), 1);
    // Ride time and result from the stored declared points (60,00).
    QCOMPARE(count(QStringLiteral("2:05")), 4);
    // The first and fourth judgement stand for the ends of the page: 6000 - 100 - 10 = 5890,
    // printed as 58,90, and 6000 - 400 - 10 = 5590, printed as 55,90.
    QVERIFY(device.hasText(points(6000 - 100 - 10)));
    QVERIFY(device.hasText(points(6000 - 400 - 10)));
    paintPage(sheet, device, 2);
    QCOMPARE(count(stamp), 1);
    QCOMPARE(count(QStringLiteral("Schwierigkeit")), 3);
    QVERIFY(sheet.judgements.isEmpty());

    // As PDF pages.
    for (int i = 1; i <= 5; ++i)
        sheet.judgements << judgement(0, QStringLiteral("J%1").arg(i));
    QPrinter *printer = pdfPrinter(QStringLiteral("forms.pdf"));
    // print() goes on until the list is empty: five judgements at four a page make two pages. The
    // second call finds the list empty and still prints one blank form.
    sheet.print(printer, 2);
    QCOMPARE(pdfPages(printer->outputFileName()), 2);
    QPrinter *blank = pdfPrinter(QStringLiteral("blank.pdf"));
    sheet.print(blank, 2);
    QCOMPARE(pdfPages(blank->outputFileName()), 1);
}

void TestSheetPrint::timedExercisesShaded()
{
    ACCompetitorSheet sheet(&db, registration({"1001a", "1002a", "1003a"}), &ruleBook, competition);
    // The first judgement has no times and must stay unshaded; just the second, in block 2, has
    // one.
    sheet.judgements << judgement(0, QStringLiteral("A"));
    ACJudgementData timed = judgement(0, QStringLiteral("B"));
    timed.times.total = 90;
    timed.times.m1 = 3;
    sheet.judgements << timed;
    RecordingDevice device(4000, 3000);
    paintPage(sheet, device, 2);
    const QList<PaintRecord> fills = device.fills();
    // One shaded row within one block consists of six cells.
    QCOMPARE(fills.size(), 6);
    // Block 2 of four on the right 55 % of the page; row of entry 3.
    const double blockLeft = 0.45 * 4000 + 0.55 * 4000 * 0.25;
    const double blockRight = blockLeft + 0.55 * 4000 * 0.25;
    for (const PaintRecord &f : fills) {
        QCOMPARE(f.fill, QColor(208, 208, 208));
        QVERIFY(f.rect.left() >= blockLeft - 1 && f.rect.right() <= blockRight + 1);
        // Equal top edges show that the shading stays within a single row.
        QCOMPARE(f.rect.top(), fills.first().rect.top());
    }
    QVERIFY(device.hasText(QStringLiteral("1:30")));
}

void TestSheetPrint::resultBlockEmpty()
{
    // With form 3 and no judgements the result sheet is printed as a blank: the column headings
    // are there, the chief and the result are not.
    ACCompetitorSheet sheet(&db, registration({"1001a"}), &ruleBook, competition);
    RecordingDevice device(4000, 3000);
    paintPage(sheet, device, 3);
    QVERIFY(device.hasText(QStringLiteral("WERTUNGSBLATT")));
    QVERIFY(device.hasText(QStringLiteral("Testpokal")));
    QVERIFY(device.hasText(QStringLiteral("T1")));
    QVERIFY(device.hasText(QStringLiteral("K3")));
    QVERIFY(!device.hasText(QStringLiteral("Chief:")));
    QVERIFY(!device.hasText(QStringLiteral("ERGEBNIS:  ")));
}

void TestSheetPrint::resultBlockOfFourJuries()
{
    ACCompetitorSheet sheet(&db, registration({"1001a", "1002a"}), &ruleBook, competition);
    // Unsorted and with jury 1 twice, to show that columns follow the list and that equal numbers
    // aren't merged.
    const int juries[4] = {3, 1, 2, 1};
    for (int i = 0; i < 4; ++i) {
        ACJudgementData j = judgement(juries[i], QStringLiteral("Name%1").arg(i + 1));
        j.AbzugSchw = 50 * (i + 1);
        j.AbzugAusf = 20 * (i + 1);
        j.marks[1].X = uint8_t(i + 1);
        j.marks[2].tacticalPoints = 30;
        sheet.judgements << j;
    }
    // Both values must be taken before painting, which empties the list and with it the input for
    // the average.
    const int declared = sheet.getAufgestellt();
    const JudgementResult average = sheet.judgements.averageJudgements();
    RecordingDevice device(4000, 3000);
    paintPage(sheet, device, 0);
    QVERIFY(sheet.judgements.isEmpty());
    // Some labels are painted with a leading blank, so either spelling is accepted.
    for (const char *label : {"Ansager1", "Ansager2", "Ansager3", "+ takt. Punkte:", "- Abz. Schwierigkeit:",
                              "- Abz. Ausführung:", "Chief:", "Obmann Chef", "aufgestellt:  ", "ERGEBNIS:  "})
        QVERIFY2(device.hasText(QString::fromUtf8(label)) || device.hasText(QLatin1Char(' ') + QString::fromUtf8(label)),
                 label);
    QVERIFY(!device.hasText(QStringLiteral(" Ansager4")));
    QVERIFY(!device.hasText(QStringLiteral(" Name4")));
    // Columns in list order.
    QVERIFY(device.findText(QStringLiteral(" Name1")).position.x() < device.findText(QStringLiteral(" Name2")).position.x());
    QVERIFY(device.findText(QStringLiteral(" Name2")).position.x() < device.findText(QStringLiteral(" Name3")).position.x());
    // The marks of the first three: X counts 1, 2, 3 in the columns X1 to X3.
    QVERIFY(device.findText(QStringLiteral("X1")).position.x() < device.findText(QStringLiteral("X3")).position.x());
    // The final result over all four.
    PaintRecord final;
    // The same amount may also stand higher up as the result of one jury, so the lowest match on
    // the page is taken. The average covers four judgements although three columns are shown.
    for (const PaintRecord &t : device.texts()) {
        if (t.text == points(declared - average.total) && t.position.y() > final.position.y())
            final = t;
    }
    QVERIFY(!final.text.isEmpty());
    QVERIFY(final.position.y() > device.findText(QStringLiteral(" Name1")).position.y());
    QCOMPARE(final.weight, int(QFont::Bold));
    // The result lies in the right quarter of the page, from 3000 on, with one pixel allowed for
    // rounding.
    QVERIFY(final.position.x() >= 0.75 * 4000 - 1);
    // Per jury: deduction D = difficulty - tactical + execution and declared - D.
    QVERIFY(device.hasText(points(50 - 30 + 20)));
    QVERIFY(device.hasText(points(declared - (50 - 30 + 20))));
}

void TestSheetPrint::resultBlockTotals()
{
    ACCompetitorSheet sheet(&db, registration({"1001a"}), &ruleBook, competition);
    ACJudgementData j = judgement(1, QStringLiteral("A"));
    // Switches the judgement to totals before the list of difficulties is set, which replaces
    // marks for single exercises.
    j.setTotalsLayout();
    QList<DifficultyEntry> entries;
    // Six entries of 10 percent with the values 1.0 to 6.0, one more than fits into a row.
    for (int i = 0; i < 6; ++i)
        entries << DifficultyEntry(10, 1.0 + i);
    entries << DifficultyEntry(50, 4.5) << DifficultyEntry(100, 7.0);
    QVERIFY(j.setDifficultyList(entries));
    j.marks[0].X = 3;
    sheet.judgements << j;
    RecordingDevice device(4000, 3000);
    paintPage(sheet, device, 3);
    for (const char *text : {"Jury 1", "10%:", "50%:", "100%:", "Taktisch:", "Xe", "Wellen", "Striche", "Kreise",
                             "Schwierigkeit:", "Ausführung:"})
        QVERIFY2(device.hasText(QString::fromUtf8(text)), text);
    // The headings of the layout by exercise must be gone.
    QVERIFY(!device.hasText(QStringLiteral("T1")));
    // Five values in the first row of 10 %, the sixth in the next.
    const PaintRecord first = device.findText(points(100));
    const PaintRecord fifth = device.findText(points(500));
    const PaintRecord sixth = device.findText(points(600));
    QCOMPARE(first.position.y(), fifth.position.y());
    QVERIFY(sixth.position.y() > fifth.position.y());
    // Three marks X at 0,2 points each give 0,60, which is 60 in hundredths.
    QVERIFY(device.hasText(points(60))); // 3 x 0,2
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in a source
// file; without it the meta-object code for the test slots would be missing.
TAVIX_TEST_MAIN(TestSheetPrint)
#include "tst_sheetprint.moc"
