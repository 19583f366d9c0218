// The printed forms of ACCompetitorSheet: the portrait score sheet, the
// landscape judging forms and the result block, painted cell by cell through
// PrintGrid on printers, PDF writers and the print preview.

#include "accompetitorsheet.h"

#include "basetext.h"
#include "conversions.h"
#include "printfont.h"
#include "printgrid.h"
#include "quonprint.h"
#include "reglementdb.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>

namespace {

// Flag sets for PrintGrid::cell and drawText. They combine Qt's horizontal and vertical alignment
// bits and are kept as plain ints, which is the type both calls are given.
constexpr int Left = Qt::AlignLeft;
constexpr int LeftTop = Qt::AlignLeft | Qt::AlignTop;
constexpr int RightTop = Qt::AlignRight | Qt::AlignTop;
constexpr int CentreTop = Qt::AlignHCenter | Qt::AlignTop;
constexpr int LeftBottom = Qt::AlignLeft | Qt::AlignBottom;
constexpr int RightBottom = Qt::AlignRight | Qt::AlignBottom;
constexpr int LeftMiddle = Qt::AlignLeft | Qt::AlignVCenter;
constexpr int RightMiddle = Qt::AlignRight | Qt::AlignVCenter;
constexpr int Centre = Qt::AlignCenter;

// Columns of the score sheet (header, exercise table, totals) and of the
// simple exercise table of the landscape forms, in percent of the width.
const double w16[16] = {4, 7, 3, 20, 8, 8, 10, 9, 5, 5, 4, 5, 3, 3, 3, 3};
// Adds up to 100 like w16. The columns for tactical points, percentage, difficulty and the four
// marks have width 0 here, so paintExerciseTable can issue the same 16 columns of cells for both
// layouts, and the exercise text gains the room (41 instead of 20 percent in its widest column).
const double w16Simple[16] = {5, 9, 3, 41, 8, 8, 10, 9, 0, 7, 0, 0, 0, 0, 0, 0};

// Background for the mark cells of those entries that timedExercise picks out.
const QColor timedExerciseFill(208, 208, 208);

// The order is left, top, right, bottom, in device units. Callers pass multiples of lineUnit, so a
// 2 * s line is twice as thick as a normal one at any resolution.
CellBorders borders(int left, int top, int right, int bottom)
{
    return CellBorders{left, top, right, bottom};
}

// byDefault holds whatever CellBorders is constructed with, while none states four zero widths.
// They are separate requests to the grid, so do not swap one for the other.
const CellBorders byDefault;
const CellBorders none{0, 0, 0, 0};


// A cell in a point size, optionally bold for this cell only.
void textCell(QPainter *painter, PrintGrid &grid, int size, const QString &text, int flags, int columns, int rows,
              const CellBorders &set, bool bold = false, QRectF *out = nullptr)
{
    // The size stays set on the painter after the call, so a later plain grid.cell or drawText
    // inherits it. Bold, in contrast, is switched off again below, whatever it was before.
    setPointSize(painter, size);
    if (bold)
        setBold(painter, true);
    grid.cell(text, flags, columns, rows, set, QBrush(), out);
    if (bold)
        setBold(painter, false);
}

// Amounts in this code are ints in hundredths of a point, so sums and differences stay exact until
// they are turned into text here.
QString points(int hundredths)
{
    return QString::fromLatin1(formatPoints(hundredths));
}

// For cells that should stay blank when there is nothing to show. Use points() where a zero has to
// be printed, as for the deductions.
QString pointsOrEmpty(int hundredths)
{
    return hundredths == 0 ? QString() : points(hundredths);
}

QString countOrEmpty(int count)
{
    return count == 0 ? QString() : QString::number(count);
}

// The summed marks of a judgement (or all zero without one).
ExerciseMarks totalsOf(const ACJudgementData *judgement)
{
    // Without a judgement the default marks are returned, so callers can compute with the result
    // and need a null check just where a cell must stay empty.
    ExerciseMarks m;
    if (!judgement)
        return m;
    // The totals arrive packed in 64 bits: one byte each for X, W, S and O from the bottom, and
    // the tactical points in the top 16 bits. For example 0x0078000000020103 unpacks to X = 3, W =
    // 1, S = 2, O = 0 and 120 hundredths of tactical points. Bits 32 to 47 are not read, and P
    // keeps its default.
    const quint64 totals = judgement->markTotals();
    m.X = uint8_t(totals & 0xff);
    m.W = uint8_t((totals >> 8) & 0xff);
    m.S = uint8_t((totals >> 16) & 0xff);
    m.O = uint8_t((totals >> 24) & 0xff);
    m.tacticalPoints = uint16_t(totals >> 48);
    return m;
}

// Accepts a null judgement and any index, answering with default marks. This lets the row loops
// run over their full range even if the marks list is shorter.
ExerciseMarks entryOf(const ACJudgementData *judgement, int entry)
{
    if (!judgement || entry < 0 || entry >= judgement->marks.size())
        return ExerciseMarks();
    return judgement->marks.at(entry);
}

// Measures against the painter's device, so the height is in the same units as the page rectangle.
// The size is set on a copy of the font and the painter keeps its own.
double lineHeight(QPainter *painter, int pointSize)
{
    QFont font = painter->font();
    font.setPointSize(pointSize);
    return QFontMetricsF(font, painter->device()).height();
}

// An invalid date gives an empty string, so a missing date leaves a blank instead of a placeholder
// text.
QString systemDate(const QDate &date)
{
    return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString();
}

// A base text without its closing colon.
QString withoutColon(int number)
{
    // Needed where a jury number is appended: a text ending in a colon would otherwise put the
    // number behind it.
    QString text = baseText(number);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

// Tells whether one of the six time marks m1 to m6 falls on this entry.
bool timedExercise(const ACJudgementData &judgement, int entry)
{
    const JudgementTimes &t = judgement.times;
    // Entry 0 is ruled out first, so a time mark holding 0 cannot shade the first row.
    if (entry <= 0 || !t.isSet())
        return false;
    return entry == t.m1 || entry == t.m2 || entry == t.m3 || entry == t.m4 || entry == t.m5 || entry == t.m6;
}

} // namespace

// ---------------------------------------------------------------------------
// Entry points

bool ACCompetitorSheet::print(QPrinter *printer, int form)
{
    // Prints the sheet as a job of its own on a printer that is not yet being painted on. Form 0
    // keeps the printer's orientation, 1 asks for portrait and other values ask for landscape;
    // paint() then chooses the layout from the resulting page. The judgements are used up on the
    // way, so the list is empty after a successful print.
    if (!printer || !printer->isValid())
        return false;
    if (form != 0) {
        const QPageLayout::Orientation wanted = form == 1 ? QPageLayout::Portrait : QPageLayout::Landscape;
        const QPageLayout::Orientation current = printer->pageLayout().orientation();
        // The orientation has to be settled before begin(), because the first page is laid out
        // from then on. If painting is already active, the mismatch is just reported and the
        // layout stays as it is.
        if (current != wanted) {
            if (printer->paintingActive())
                qWarning("ACCompetitorSheet::print: Page orientation does not match formular ( %d, %d)",
                         current == QPageLayout::Landscape ? 1 : 0, form);
            else
                printer->setPageOrientation(wanted);
        }
    }
    QPainter painter;
    if (!painter.begin(printer)) {
        qDebug("ACCompetitorSheet::print: the printer could not be started");
        return false;
    }
    // Starting at 0 makes printPages use the page that begin() has already opened instead of
    // asking for a new one.
    int page = 0;
    const bool painted = printPages(&painter, &page, form);
    // end() is called even when painting failed, and its result counts too, since a job can still
    // fail while it is being finished.
    const bool ended = painter.end();
    if (!painted || !ended)
        qDebug("ACCompetitorSheet::print: painted %d, ended %d", int(painted), int(ended));
    return painted && ended;
}

// Paints pages until the judgements are used up, on a painter the caller has already started. The
// page counter belongs to the caller and runs on across calls, so several sheets can share one
// job. Returns false when the device is unsuitable or a new page cannot be started.
bool ACCompetitorSheet::printPages(QPainter *painter, int *page, int form)
{
    // The device type must be checked before the static_cast below, since the cast itself verifies
    // nothing.
    if (!painter || !painter->isActive() || !painter->device()
        || painter->device()->devType() != QInternal::Printer)
        return false;
    QPrinter *printer = static_cast<QPrinter *>(painter->device());
    if (!printer->isValid())
        return false;
    const QRectF rect = QuonPrint::viewPortF(printer);
    // The loop ends because each layout takes judgements off the list: the score sheet one, the
    // judging forms up to four, the result block all of them. A new layout must do the same or the
    // loop never ends. Five judgements give five score sheets, or two pages of judging forms. With
    // an empty list the body still runs once and yields a blank form.
    do {
        // Counted before newPage() is tried, so the counter includes a page that failed to start.
        // Only the very first page of the job, n = 0, skips newPage().
        const int n = (*page)++;
        if (n >= 1 && !printer->newPage())
            return false;
        paint(painter, rect, form);
    } while (!judgements.isEmpty());
    return true;
}

// Paints one page: the footer, then the layout that fits the shape of the rectangle and the form
// number. It also sets lineUnit, which the layouts read for their line widths, so they must be
// reached through here.
void ACCompetitorSheet::paint(QPainter *painter, const QRectF &rect, int form)
{
    setPointSize(painter, 8);

    // Footer: the rule book's version bottom left, today's date bottom right.
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignBottom,
                      ruleBook ? ruleBook->version() : QStringLiteral("KEIN Reglement"));
    const QString today = systemDate(QDate::currentDate());
    // Measured in the 8 point font set above. The height is then taken off the page so that the
    // form ends above the footer.
    const QRectF dateRect = painter->boundingRect(rect, Qt::AlignRight | Qt::AlignBottom, today);
    painter->drawText(rect, Qt::AlignRight | Qt::AlignBottom, today);
    const QRectF area(rect.x(), rect.y(), rect.width(), rect.height() - dateRect.height());

    // The line width follows the resolution: one unit per 1500 device units of the longer side,
    // rounded down, but at least 1 so that lines do not vanish. A side of 7016 gives 4, a side of
    // 1400 gives 1.
    int longer = int(rect.width());
    if (rect.height() > longer)
        longer = int(rect.height());
    lineUnit = longer >= 1500 ? longer / 1500 : 1;

    // The shape of the page decides here, not the form number, so a portrait page gets the score
    // sheet even if a landscape form was asked for. A square page counts as portrait.
    if (rect.width() <= rect.height()) {
        paintScoreSheet(painter, area);
        return;
    }
    // On landscape pages form 3 forces the result block. Forms 0 and 1 pick it by themselves if
    // there are judgements and none of them has Gericht 0; otherwise, and for other numbers, the
    // judging forms are painted. The choice is made per page from the judgements still in the
    // list.
    bool resultBlock = form == 3;
    if (form == 0 || form == 1) {
        resultBlock = !judgements.isEmpty();
        for (const ACJudgementData &judgement : qAsConst(judgements)) {
            if (judgement.Gericht == 0)
                resultBlock = false;
        }
    }
    if (resultBlock)
        paintResultBlock(painter, area);
    else
        paintJudgingForms(painter, area);
}

// ---------------------------------------------------------------------------
// The score sheet

void ACCompetitorSheet::paintScoreSheet(QPainter *painter, const QRectF &area)
{
    // Paints the page for the first judgement in the list, or a blank one without judgements, in
    // three parts stacked inside a common frame.
    painter->drawRect(area);
    const double x = area.x();
    const double w = area.width();
    const double h = area.height();
    const double headerHeight = 0.176 * h;
    const double tableHeight = 0.634 * h;
    paintSheetHeader(painter, QRectF(x, area.y(), w, headerHeight));
    paintExerciseTable(painter, QRectF(x, area.y() + headerHeight, w, tableHeight), false);
    // The totals get the remainder instead of a third fixed share, so the parts fill the area
    // exactly: a height of 1000 splits into 176, 634 and 190.
    paintSheetTotals(painter, QRectF(x, area.y() + headerHeight + tableHeight, w, h - headerHeight - tableHeight));
    // Must come last, because the exercise table and the totals both read judgements.first().
    if (!judgements.isEmpty())
        judgements.removeFirst();
}

// Paints the title, the athletes on the left and the competition data on the right in one 16
// column grid. Each row has to account for all 16 columns, including those covered by a cell
// reaching down from the row above.
void ACCompetitorSheet::paintSheetHeader(QPainter *painter, const QRectF &area)
{
    const int s = lineUnit;
    CompetitorPrintTexts texts;
    fillPrintHeader(texts);
    QuonDBList<ExpandedAthlete> athletes;
    team.getAthletes(athletes, ACTeam::Regular, false);

    PrintGrid grid(painter, area, w16, 16, borders(0, s, 0, 0));
    // 8.5 units are the title (1.5), the heading row (1) and the six athlete rows (6). Adding a
    // row means raising this number.
    const double u = area.height() / 8.5;

    grid.newRow(1.5 * u);
    textCell(painter, grid, 18, baseText(0).toUpper() + QLatin1Char(' '), RightMiddle, 6, 1, borders(s, s, 0, s));
    textCell(painter, grid, 10, QLatin1Char(' ') + baseText(3), LeftMiddle, 10, 1, borders(0, s, s, s));

    grid.newRow(u);
    const CellBorders box = borders(s, s, s, s);
    textCell(painter, grid, 8, baseText(4), Centre, 3, 1, box);
    textCell(painter, grid, 8, baseText(5), Centre, 2, 1, box);
    textCell(painter, grid, 8, baseText(61), Centre, 1, 1, box);
    textCell(painter, grid, 8, baseText(15), RightMiddle, 1, 1, byDefault);
    textCell(painter, grid, 8, QLatin1Char(' ') + texts.category, LeftMiddle, 5, 1, byDefault);
    textCell(painter, grid, 8, baseText(16), CentreTop, 4, 1, borders(s, s, s, 0));

    // Without a valid date the whole entry stays empty, the place included, so that no lone
    // separator is printed.
    const QString competitionDate = texts.competition.Datum.isValid()
                                        ? QLatin1Char(' ') + systemDate(texts.competition.Datum)
                                              + QStringLiteral(" / ") + texts.competition.Ort
                                        : QString();
    // Six rows are painted whatever the team size. Unused rows keep their empty boxes, and
    // athletes beyond the sixth are not printed.
    for (int i = 0; i < 6; ++i) {
        grid.newRow(u);
        // The last row closes the header with a double line, which the cells to its right in the
        // default case repeat.
        const CellBorders athleteBox = i == 5 ? borders(s, s, s, 2 * s) : box;
        QString uci, name, year;
        if (i < athletes.size()) {
            const ExpandedAthlete &a = athletes.at(i);
            uci = a.lizense;
            name = QLatin1Char(' ') + a.displayName();
            year = a.birthDateText(false);
        }
        textCell(painter, grid, 10, uci, Centre, 3, 1, athleteBox);
        textCell(painter, grid, 10, name, LeftMiddle, 2, 1, athleteBox);
        textCell(painter, grid, 10, year, Centre, 1, 1, athleteBox);

        const CellBorders openLeft = borders(0, s, s, s);
        // The athlete cells took 6 columns, so each case supplies the remaining 10. Case 1 paints
        // just 6 of them, because the start number from case 0 still covers the last four.
        switch (i) {
        case 0:
            textCell(painter, grid, 8, baseText(6), RightMiddle, 1, 1, byDefault);
            textCell(painter, grid, 10, texts.bestScore, Centre, 1, 1, byDefault);
            textCell(painter, grid, 10,
                     baseText(7) + QLatin1Char(' ') + baseText(8) + QLatin1Char(' ') + texts.bestScoreDate,
                     LeftMiddle, 4, 1, byDefault);
            // The start number covers the last four columns of this row and the next.
            textCell(painter, grid, texts.startNumber.isEmpty() ? 10 : 18, texts.startNumber, Centre, 4, 2,
                     borders(s, 0, s, s));
            break;
        case 1:
            textCell(painter, grid, 8, baseText(10), RightMiddle, 1, 1, byDefault);
            textCell(painter, grid, 10, QLatin1Char(' ') + texts.federation, LeftMiddle, 5, 1, byDefault);
            break;
        case 2:
            textCell(painter, grid, 8, baseText(11), RightMiddle, 1, 1, byDefault);
            textCell(painter, grid, 10, QLatin1Char(' ') + texts.club, LeftMiddle, 9, 1, openLeft);
            break;
        case 3:
            textCell(painter, grid, 8, baseText(12), RightMiddle, 1, 1, byDefault);
            textCell(painter, grid, 10, QLatin1Char(' ') + texts.competition.Name, LeftMiddle, 9, 1, openLeft);
            break;
        case 4:
            textCell(painter, grid, 8, baseText(13), RightMiddle, 1, 1, byDefault);
            textCell(painter, grid, 10, competitionDate, LeftMiddle, 9, 1, openLeft);
            break;
        default:
            textCell(painter, grid, 8, baseText(14), RightMiddle, 1, 1, borders(0, s, 0, 2 * s));
            textCell(painter, grid, 10, texts.competition.Veranstalter, LeftMiddle, 9, 1, borders(0, s, s, 2 * s));
            break;
        }
    }
}

// Paints the headings, the row for entry 0, the 30 numbered exercises and the row for entry 31.
// The simple variant serves the landscape forms, which paint the marks of several judgements
// beside it, and therefore ignores judgements here.
void ACCompetitorSheet::paintExerciseTable(QPainter *painter, const QRectF &area, bool simple)
{
    const int s = lineUnit;
    const bool judged = !simple && !judgements.isEmpty();
    const ACJudgementData *judgement = judged ? &judgements.first() : nullptr;
    PrintGrid grid(painter, area, simple ? w16Simple : w16, 16, borders(s, s, s, s));
    // 33.5 units are two heading rows of 0.75 plus 32 entry rows. The landscape forms size this
    // table by the same figure so that its rows meet the mark columns next to it.
    const double u = area.height() / 33.5;
    const CellBorders heading = borders(s, 0, s, s);

    setPointSize(painter, 8);
    grid.newRow(0.75 * u);
    QRectF textHeading;
    grid.cell(baseText(17), Centre, 1, 2, heading);
    grid.cell(baseText(18), Centre, 1, 2, heading);
    // The rectangle of this heading is kept because the checksum is drawn into its corner further
    // down.
    grid.cell(baseText(19), Centre, 6, 2, heading, QBrush(), &textHeading);
    grid.cell(baseText(21), Centre, 1, 2, heading);
    grid.cell(baseText(20), Centre, 1, 2, heading);
    grid.cell(baseText(22), Centre, 2, 1, borders(s, 0, s, 0));
    // With a judgement the mark heading is one row high and leaves the second row to the four
    // symbols. Without one a single cell covers both rows.
    if (judged)
        grid.cell(baseText(24), Centre, 4, 1, borders(s, 0, s, 0));
    else
        grid.cell(baseText(23), Centre, 4, 2, heading);

    grid.newRow(0.75 * u);
    // Steps over the 10 columns whose headings reach down from the first row (1 + 1 + 6 + 1 + 1).
    // Without it the percent sign would land in the first column.
    grid.cell(QString(), Left, 10, 1, none);
    grid.cell(QStringLiteral("%"), Centre, 1, 1, heading);
    grid.cell(baseText(7), Centre, 1, 1, heading);
    if (judged) {
        for (const char *mark : {"X", "~", "|", "O"})
            grid.cell(QLatin1String(mark), Centre, 1, 1, heading);
    }

    // Identifies the list of figures on paper with eight hex digits, zero padded: 0x1A2B prints as
    // 00001A2B. A checksum of 0 prints nothing.
    const quint32 checksum = competitor.figures.checksum();
    if (checksum != 0 && textHeading.isValid())
        painter->drawText(textHeading, Qt::AlignRight | Qt::AlignTop, QString::asprintf("%08X  ", checksum));

    setPointSize(painter, 10);
    const QFont normalFont = painter->font();
    QFont smallFont = normalFont;
    smallFont.setPointSize(8);
    // Filled in by outerRow, so outerRow(0) has to run before the exercises. At 0 any text would
    // count as too wide and be printed small.
    double textColumnWidth = 0.0;

    // Paints the last four columns of a row: four counts with zeros left blank, or one empty cell
    // across all four when there is no judgement to show.
    auto executionPart = [&](const ExerciseMarks &m) {
        if (!judged) {
            grid.cell(QString(), Centre, 4, 1, byDefault);
            return;
        }
        grid.cell(countOrEmpty(m.X), Centre, 1, 1, borders(0, 0, 0, s));
        grid.cell(countOrEmpty(m.W), Centre, 1, 1, borders(0, 0, 0, s));
        grid.cell(countOrEmpty(m.S), Centre, 1, 1, borders(0, 0, 0, s));
        grid.cell(countOrEmpty(m.O), Centre, 1, 1, borders(0, 0, s, s));
    };
    // Row for the entries before and after the numbered exercises. These have no number, code or
    // text, just execution marks, yet the cells are painted so that the lines run through.
    auto outerRow = [&](int entry) {
        grid.newRow(u);
        QRectF textRect;
        grid.cell(QString(), Centre, 1, 1, byDefault);
        grid.cell(QString(), Centre, 1, 1, byDefault);
        grid.cell(QString(), LeftMiddle, 6, 1, borders(s, s, s, s), QBrush(), &textRect);
        if (textRect.isValid())
            textColumnWidth = textRect.width();
        for (int i = 0; i < 4; ++i)
            grid.cell(QString(), Centre, 1, 1, byDefault);
        executionPart(entryOf(judgement, entry));
    };

    outerRow(0);
    QList<Uebung> rows;
    // The loop reads rows.at(0) to rows.at(29), so the list must hold at least 30 rows. Free
    // places are rows with an invalid code, not missing rows.
    getUebungsListe(rows);
    for (int k = 1; k <= 30; ++k) {
        grid.newRow(u);
        const Uebung &row = rows.at(k - 1);
        const ExerciseMarks m = entryOf(judgement, k);
        grid.cell(QString::number(k), Centre, 1, 1, byDefault);
        if (row.code.isValid()) {
            grid.cell(row.code.text(), Centre, 1, 1, byDefault);
            const QString text = QLatin1Char(' ') + row.text;
            // Measured in the normal font on the target device, leading blank included. A text
            // that does not fit is set in 8 points; there is no further step down.
            const bool tooWide =
                QFontMetricsF(normalFont, painter->device()).horizontalAdvance(text) > textColumnWidth;
            if (tooWide)
                painter->setFont(smallFont);
            grid.cell(text, LeftMiddle, 6, 1, byDefault);
            // Back to the normal font before the next cell, otherwise the rest of the table would
            // stay small.
            painter->setFont(normalFont);
            grid.cell(pointsOrEmpty(m.tacticalPoints), Centre, 1, 1, byDefault);
            // The last digit is cut off, so the exercise value shows one decimal less than the
            // other amounts.
            QString value = QString::fromLatin1(formatPoints(row.value));
            value.chop(1);
            grid.cell(value, Centre, 1, 1, byDefault);
        } else {
            // A free place gets the same number of cells as a filled one, which keeps the columns
            // that follow in position.
            grid.cell(QString(), Centre, 1, 1, byDefault);
            grid.cell(QString(), LeftMiddle, 6, 1, byDefault);
            grid.cell(QString(), Centre, 1, 1, byDefault);
            grid.cell(QString(), Centre, 1, 1, byDefault);
        }
        if (judged && m.P >= 1) {
            grid.cell(QString::number(m.P), Centre, 1, 1, byDefault);
            // The value of the exercise plus its tactical points, reduced to the percentage P. The
            // tactical points are in hundredths and are brought to the unit of row.value first:
            // with P = 50, a value of 5.0 and 50 hundredths, 50 * (5.0 + 0.5) / 100 gives 2.75.
            const double difficulty = m.P * (row.value + m.tacticalPoints / 100.0) / 100.0;
            grid.cell(QString::fromLatin1(formatPoints(difficulty)), Centre, 1, 1, byDefault);
        } else {
            grid.cell(QString(), Centre, 1, 1, byDefault);
            grid.cell(QString(), Centre, 1, 1, byDefault);
        }
        executionPart(m);
    }
    outerRow(31);
}

// Paints eight rows with the officials on the left, the sum of points in the middle and the
// deductions on the right. Columns split into 4 + 6 + 6 throughout. Without a judgement the labels
// remain and the amounts that depend on one stay blank.
void ACCompetitorSheet::paintSheetTotals(QPainter *painter, const QRectF &area)
{
    const int s = lineUnit;
    const ACJudgementData *j = judgements.isEmpty() ? nullptr : &judgements.first();
    const ExerciseMarks m = totalsOf(j);
    PrintGrid grid(painter, area, w16, 16, borders(s, 0, s, 0));
    const double rowHeight = area.height() / 8;
    // Separates "no judgement" from "zero": with a judgement a zero is printed, without one the
    // cell is empty.
    auto amount = [j](int hundredths) { return j ? points(hundredths) : QString(); };
    // Tactical points raise the declared sum, and both deductions are then taken off it. With
    // given 12000, tactical points 120 and deductions of 300 and 450, the sheet shows 121.20
    // points less 7.50, which leaves 113.70.
    const int declared = competitor.given + m.tacticalPoints;
    const int deduction = j ? j->AbzugSchw + j->AbzugAusf : 0;
    const CellBorders label = borders(s, 0, 0, s);
    const CellBorders value = borders(0, 0, s, s);
    // Count, factor and amount of one execution mark kind; a count of 0 leaves both cells empty.
    auto markLine = [&](int count, const char *factor, int each) {
        textCell(painter, grid, 8, countOrEmpty(count), RightMiddle, 1, 1, borders(s, 0, 0, s));
        textCell(painter, grid, 8, QLatin1String(factor), Centre, 3, 1, none);
        textCell(painter, grid, 8, count == 0 ? QString() : points(each * count), RightMiddle, 2, 1, value);
    };

    grid.newRow(rowHeight);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(25), LeftTop, 4, 2, borders(s, 2 * s, s, 0));
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(30), LeftMiddle, 4, 1, borders(s, 2 * s, 0, s), true);
    // Printed without a judgement too, unlike the sums below it, because it depends on the
    // declared programme alone.
    textCell(painter, grid, 10, points(getAufgestellt()), RightMiddle, 2, 1, borders(0, 2 * s, s, s), true);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(38), LeftMiddle, 4, 1, borders(s, 2 * s, 0, 0));
    textCell(painter, grid, 8, j ? points(j->AbzugSchw) : QString(), RightMiddle, 2, 1, borders(0, 2 * s, s, s));

    grid.newRow(rowHeight);
    // Fills the four columns still covered by the two row cell of the row above, so that the next
    // label starts in the fifth column.
    textCell(painter, grid, 8, QString(), LeftTop, 4, 1, none);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(31), LeftMiddle, 4, 1, label);
    textCell(painter, grid, 10, pointsOrEmpty(m.tacticalPoints), RightMiddle, 2, 1, value);
    // The factor is printed text and the last argument is what is really multiplied, in hundredths
    // per mark. Change them together. Three marks at 20 give 60, that is 0.6 points.
    markLine(m.X, "X x 0,2 =", 20);

    grid.newRow(rowHeight);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(27), LeftTop, 4, 1, borders(s, s, s, 0));
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(32), LeftMiddle, 4, 1, label, true);
    textCell(painter, grid, 10, amount(declared), RightMiddle, 2, 1, value, true);
    markLine(m.W, "~ x 0,5 =", 50);

    grid.newRow(rowHeight);
    textCell(painter, grid, 8, j ? j->Ansager : QString(), Centre, 4, 1, byDefault);
    textCell(painter, grid, 8, QStringLiteral(" - ") + baseText(40), LeftMiddle, 4, 1, label);
    textCell(painter, grid, 10, amount(deduction), RightMiddle, 2, 1, value);
    markLine(m.S, "| x 1,0 =", 100);

    grid.newRow(rowHeight);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(28), LeftTop, 4, 1, borders(s, s, s, 0));
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(33), LeftMiddle, 4, 1, label, true);
    textCell(painter, grid, 10, amount(declared - deduction), RightMiddle, 2, 1, value, true);
    markLine(m.O, "O x 2,0 =", 200);

    grid.newRow(rowHeight);
    textCell(painter, grid, 8, j ? j->Schreiber : QString(), Centre, 4, 1, byDefault);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(34), LeftMiddle, 4, 1, label);
    // This amount and the ones beside texts 35 and 36 are painted empty even when a judgement
    // exists.
    textCell(painter, grid, 10, QString(), RightMiddle, 2, 1, value);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(37), LeftMiddle, 4, 1, borders(s, 0, 0, 0));
    textCell(painter, grid, 8, j ? points(j->AbzugAusf) : QString(), RightMiddle, 2, 1, value);

    grid.newRow(rowHeight);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(29), LeftTop, 4, 1, borders(s, s, s, 0));
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(35), LeftMiddle, 4, 1, label);
    textCell(painter, grid, 10, QString(), RightMiddle, 2, 1, value);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(40), LeftMiddle, 3, 1, label, true);
    textCell(painter, grid, 8, amount(deduction), RightMiddle, 3, 1, value, true);

    grid.newRow(rowHeight);
    textCell(painter, grid, 8, j ? j->Obmann : QString(), Centre, 4, 1, borders(s, 0, s, s));
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(36), LeftMiddle, 4, 1, label, true);
    textCell(painter, grid, 10, QString(), RightMiddle, 2, 1, value);
    textCell(painter, grid, 8, QLatin1Char(' ') + baseText(41), LeftMiddle, 2, 1, label, true);
    textCell(painter, grid, 8, QString(), LeftMiddle, 2, 1, borders(0, 0, 0, s), true);
    textCell(painter, grid, 8, baseText(42), LeftMiddle, 2, 1, value, true);
}

// ---------------------------------------------------------------------------
// The judging forms

void ACCompetitorSheet::paintJudgingForms(QPainter *painter, const QRectF &area)
{
    // Paints the exercise list once on the left and four mark blocks on the right, filled from the
    // first judgements in the list. Blocks without a judgement come out as empty forms.
    const int s = lineUnit;
    const double x = area.x();
    const double y = area.y();
    const double w = area.width();
    CompetitorPrintTexts texts;
    fillPrintHeader(texts);

    // Title strip.
    const double titleHeight = int(1.5 * lineHeight(painter, 18));
    setPointSize(painter, 18);
    painter->drawText(QRectF(x, y, w, titleHeight), LeftMiddle, baseText(1).toUpper());
    setPointSize(painter, 10);
    const QRectF rightHalf(x + 0.5 * w, y, 0.5 * w, titleHeight);
    painter->drawText(rightHalf, LeftMiddle, texts.sheetName);
    painter->drawText(rightHalf, RightMiddle, texts.declaredPoints);

    const double top = y + titleHeight;
    const double bodyHeight = area.height() - titleHeight;
    // 37.5 units are the 33.5 of the exercise table plus four summary rows. Both halves are built
    // from this t, so a row on the left and its marks on the right share one line.
    const double t = bodyHeight / 37.5;

    // Left: the exercise list and the labels of the summary rows.
    paintExerciseTable(painter, QRectF(x, top, 0.45 * w, 33.5 * t), true);
    setPointSize(painter, 8);
    PrintGrid labels(painter, QRectF(x, top + 33.5 * t, 0.45 * w, 4 * t), QVector<double>{100.0}, none);
    // The 0 stands for an empty line here, not for base text 0. The order has to match the four
    // summary rows painted on the right: mark counts, execution deduction, difficulty deduction,
    // result.
    for (int label : {0, 37, 38, 39}) {
        labels.newRow(t);
        labels.cell(label == 0 ? QString() : baseText(label), RightMiddle, 1, 1, none);
    }

    // Right: four blocks, one per judgement.
    QVector<double> columns;
    // Six columns per block, 4 + 5 + 4 * 4 = 25 percent, so four blocks fill the grid.
    for (int block = 0; block < 4; ++block)
        columns << 4 << 5 << 4 << 4 << 4 << 4;
    PrintGrid grid(painter, QRectF(x + 0.45 * w, top, 0.55 * w, bodyHeight), columns, borders(s, 0, 0, s));
    // Fixed before painting, because the loop at the end removes this many judgements and must not
    // follow the shrinking size.
    const int shown = qMin(4, judgements.size());
    // A null result marks a block without a judgement. The loops below test it and paint empty
    // cells of the same total width.
    auto judgementOf = [&](int block) { return block < shown ? &judgements.at(block) : nullptr; };
    setPointSize(painter, 8);

    grid.newRow(0.75 * t);
    for (int block = 0; block < 4; ++block) {
        if (const ACJudgementData *j = judgementOf(block)) {
            // The time stamp heads a judged block across all six columns. An empty block gets two
            // headings instead, the second reaching down into the next row.
            grid.cell(QLocale::system().toString(j->timeStamp, QLocale::ShortFormat), CentreTop, 6, 1,
                      borders(2 * s, 0, 0, 0));
        } else {
            grid.cell(baseText(22), CentreTop, 2, 1, borders(2 * s, 0, 0, 0));
            grid.cell(baseText(23), Centre, 4, 2, byDefault);
        }
    }
    grid.newRow(0.75 * t);
    for (int block = 0; block < 4; ++block) {
        grid.cell(QStringLiteral("T"), Centre, 1, 1, borders(2 * s, 0, 0, s));
        grid.cell(QStringLiteral("%"), Centre, 1, 1, byDefault);
        if (judgementOf(block)) {
            for (const char *mark : {"X", "~", "|", "O"})
                grid.cell(QLatin1String(mark), Centre, 1, 1, byDefault);
        } else {
            // Covers the columns of the two row heading above, so that the next block starts at
            // its own first column.
            grid.cell(QString(), Centre, 4, 1, byDefault);
        }
    }

    // These rows line up with the exercise table only as long as EntryCount agrees with the 32
    // entry rows painted there.
    for (int entry = 0; entry < ACJudgementData::EntryCount; ++entry) {
        grid.newRow(t);
        for (int block = 0; block < 4; ++block) {
            const ACJudgementData *j = judgementOf(block);
            if (!j) {
                grid.cell(QString(), Centre, 2, 1, borders(2 * s, 0, s, s));
                grid.cell(QString(), Centre, 4, 1, borders(0, 0, 0, s));
                continue;
            }
            const ExerciseMarks m = entryOf(j, entry);
            // An empty QBrush has no pattern and leaves the cells unfilled. The shading covers all
            // six cells of the entry within its own block, since each judgement has its own times.
            const QBrush fill = timedExercise(*j, entry) ? QBrush(timedExerciseFill) : QBrush();
            grid.cell(m.text(ExerciseMarks::KindT, true), Centre, 1, 1, borders(2 * s, 0, 0, s), fill);
            grid.cell(m.text(ExerciseMarks::KindP, true), Centre, 1, 1, borders(0, 0, 0, s), fill);
            grid.cell(m.text(ExerciseMarks::KindX, true), Centre, 1, 1, borders(s, 0, 0, s), fill);
            grid.cell(m.text(ExerciseMarks::KindW, true), Centre, 1, 1, borders(0, 0, 0, s), fill);
            grid.cell(m.text(ExerciseMarks::KindS, true), Centre, 1, 1, borders(0, 0, 0, s), fill);
            grid.cell(m.text(ExerciseMarks::KindO, true), Centre, 1, 1, borders(0, 0, 0, s), fill);
        }
    }

    for (int row = 1; row <= 4; ++row) {
        grid.newRow(t);
        // The last row holds the result and is set larger. The size stays on the painter, but it
        // is the last row of the page.
        if (row == 4)
            setPointSize(painter, 10);
        for (int block = 0; block < 4; ++block) {
            const ACJudgementData *j = judgementOf(block);
            if (!j) {
                if (row == 1) {
                    grid.cell(QString(), Centre, 6, 1, borders(2 * s, 0, 0, 0));
                } else {
                    grid.cell(QString(), Centre, 2, 1, byDefault);
                    grid.cell(QString(), Centre, 4, 1, borders(0, 0, 0, s));
                }
                continue;
            }
            const ExerciseMarks m = totalsOf(j);
            switch (row) {
            case 1:
                grid.cell(QString(), Centre, 2, 1, borders(2 * s, 0, 0, 0));
                // The counts stand directly below their mark columns. The later rows join three of
                // these columns for an amount and leave the fourth empty.
                for (int kind : {ExerciseMarks::KindX, ExerciseMarks::KindW, ExerciseMarks::KindS,
                                 ExerciseMarks::KindO})
                    grid.cell(m.text(kind, true), Centre, 1, 1, none);
                break;
            case 2:
                grid.cell(QString(), RightMiddle, 2, 1, byDefault);
                grid.cell(points(j->AbzugAusf), RightMiddle, 3, 1, byDefault);
                grid.cell(QString(), RightMiddle, 1, 1, byDefault);
                break;
            case 3:
                // The tactical points go below the T and % columns, next to the difficulty
                // deduction on the same row.
                grid.cell(points(m.tacticalPoints), RightMiddle, 2, 1, byDefault);
                grid.cell(points(j->AbzugSchw), RightMiddle, 3, 1, byDefault);
                grid.cell(QString(), RightMiddle, 1, 1, byDefault);
                break;
            default:
                grid.cell(j->times.isSet() ? QString::fromLatin1(formatSeconds(int(j->times.total))) : QString(),
                          RightMiddle, 2, 1, byDefault);
                // Same sum as on the score sheet: given plus tactical points, less both
                // deductions. 12000 + 120 - 300 - 450 gives 11370. Keep the two in step.
                grid.cell(points(competitor.given + m.tacticalPoints - j->AbzugSchw - j->AbzugAusf), RightMiddle,
                          3, 1, byDefault);
                grid.cell(QString(), RightMiddle, 1, 1, byDefault);
                break;
            }
        }
    }

    // Takes the painted judgements off the list so that printPages goes on with the next four, or
    // stops.
    for (int i = 0; i < shown; ++i)
        judgements.removeFirst();
}

// ---------------------------------------------------------------------------
// The result block

void ACCompetitorSheet::paintResultBlock(QPainter *painter, const QRectF &area)
{
    // Paints the result of up to three juries on one page: a header, a middle part with the marks
    // or their totals, and a strip at the bottom with the officials and the final result.
    const int s = lineUnit;
    const double x = area.x();
    const double y = area.y();
    const double w = area.width();
    const double titleHeight = int(1.5 * lineHeight(painter, 18));
    const double h10 = lineHeight(painter, 10);
    CompetitorPrintTexts texts;
    fillPrintHeader(texts);

    PrintGrid header(painter, QRectF(x, y, w, titleHeight), QVector<double>{23, 27, 23, 23, 4}, none);
    header.newRow(0.5 * titleHeight);
    textCell(painter, header, 18, baseText(2).toUpper(), LeftMiddle, 1, 2, none);
    textCell(painter, header, 10, texts.category, LeftTop, 1, 1, none);
    textCell(painter, header, 10, texts.sheetName, LeftTop, 1, 1, none);
    textCell(painter, header, 10, texts.club, LeftTop, 1, 1, none);
    textCell(painter, header, 18, QString::number(competitor.startNumber), RightMiddle, 1, 2, none);
    header.newRow(0.5 * titleHeight);
    setPointSize(painter, 10);
    // Empty cell below the title, which covers two rows. The start number does the same in the
    // last column but needs no filler, as nothing follows it.
    header.cell(QString(), LeftTop, 1, 1, none);
    header.cell(texts.competition.Name, LeftTop, 1, 1, none);
    header.cell(systemDate(texts.competition.Datum) + QStringLiteral(" / ") + texts.competition.Ort, LeftTop, 1, 1,
                none);
    header.cell(texts.competition.Veranstalter, LeftTop, 1, 1, none);

    // The bottom strip is six lines of 10 point text: five for the jury details and the sixth for
    // the final result. The middle part takes what is left between the header and the strip, with
    // a gap on both sides.
    const double stripTop = y + area.height() - 6 * h10;
    const double middleTop = y + 1.2 * titleHeight;
    const QRectF middle(x, middleTop, w, stripTop - 0.6 * h10 - middleTop);
    // The first judgement decides the layout for all juries. Without judgements the table of marks
    // is painted, with empty cells.
    if (judgements.isEmpty() || !judgements.first().isTotalsLayout())
        paintJuryMarks(painter, middle);
    else
        paintJuryTotals(painter, middle);
    // What follows reads judgements.first() and the average, so it needs at least one judgement.
    // The list is already empty, which also ends the page loop.
    if (judgements.isEmpty())
        return;

    // The chief judge.
    PrintGrid chief(painter, QRectF(x, stripTop, 0.13 * w, 6 * h10), QVector<double>{100.0}, none);
    chief.newRow(h10);
    chief.cell(baseText(29), LeftTop, 1, 1, none);
    chief.newRow(h10);
    // The name comes from the first judgement and stands for the whole page.
    chief.cell(judgements.first().Obmann, LeftTop, 1, 2, none);

    // One column per jury, in list order.
    const int declared = getAufgestellt();
    // The chief judge takes 13 percent of the width and three juries share the rest, 29 percent
    // each. The share is the same when fewer juries are present, so a column keeps its place.
    const double juryWidth = 0.87 * w / 3;
    const QVector<double> juryColumns{40, 42, 18};
    const CellBorders leftLine = borders(s, 0, 0, 0);
    for (int i = 0; i < qMin(3, judgements.size()); ++i) {
        const ACJudgementData &j = judgements.at(i);
        const int tactical = j.tacticalPoints();
        // Here the tactical points lower the deduction instead of raising the declared sum as on
        // the score sheet. 300 - 120 + 450 gives 630, and the declared points less 630 are the
        // jury's result. The figure is negative when the tactical points exceed both deductions.
        const int deduction = j.AbzugSchw - tactical + j.AbzugAusf;
        PrintGrid jury(painter, QRectF(x + 0.13 * w + i * juryWidth, stripTop, juryWidth, 6 * h10), juryColumns,
                       none);
        const QString number = QString::number(i + 1);
        auto line = [&](int size, const QString &first, int rows, const CellBorders &set, const QString &labelText,
                        const QString &valueText) {
            // Each call opens one row of three cells. The first may reach into the next row, which
            // gives a name the height of two lines.
            jury.newRow(h10);
            textCell(painter, jury, size, first, LeftTop, 1, rows, set);
            textCell(painter, jury, 8, labelText, RightTop, 1, 1, byDefault);
            textCell(painter, jury, 10, valueText, RightTop, 1, 1, byDefault);
        };
        line(8, QLatin1Char(' ') + withoutColon(27) + number, 1, leftLine, tr("+ takt. Punkte:"), points(tactical));
        line(10, QLatin1Char(' ') + j.Ansager, 2, leftLine, tr("- Abz. Schwierigkeit:"), points(j.AbzugSchw));
        // The blank stands in the column that the name above still covers; label and amount need
        // it to land in the second and third column.
        line(10, QStringLiteral(" "), 1, byDefault, tr("- Abz. Ausführung:"), points(j.AbzugAusf));
        line(8, QLatin1Char(' ') + withoutColon(28) + number, 2, leftLine, baseText(40), points(deduction));
        line(10, QLatin1Char(' ') + j.Schreiber, 1, leftLine, baseText(39), points(declared - deduction));
    }

    PrintGrid final(painter, QRectF(x, stripTop + 5 * h10, w, h10), QVector<double>{25, 25, 25, 25}, none);
    final.newRow(h10);
    // Uses the average over the judgement list, not the columns printed above, and takes its total
    // off the declared points as one deduction in hundredths.
    const int result = declared - judgements.averageJudgements().total;
    textCell(painter, final, 10, baseText(43) + QStringLiteral("  "), RightBottom, 1, 1, none, true);
    textCell(painter, final, 10, points(declared), LeftBottom, 1, 1, none, true);
    textCell(painter, final, 10, baseText(33) + QStringLiteral("  "), RightBottom, 1, 1, none, true);
    textCell(painter, final, 10, points(result), LeftBottom, 1, 1, none, true);

    // One page covers the whole list, so everything is removed at once and printPages stops.
    judgements.clear();
}

// Paints the exercise list on the left and, on the right, one group of columns per kind of mark
// with the three juries side by side, so that their judgements of an exercise can be compared
// directly.
void ACCompetitorSheet::paintJuryMarks(QPainter *painter, const QRectF &area)
{
    const int s = lineUnit;
    // 34.5 units are the heading (1.5), 32 entries and one totals row. The exercise table has no
    // totals row and gets one unit less, which leaves its 33.5 units at the same row height.
    const double d = area.height() / 34.5;
    paintExerciseTable(painter, QRectF(area.x(), area.y(), 0.5 * area.width(), area.height() - d), true);

    QVector<double> columns;
    for (int group = 0; group < 6; ++group) {
        // Six columns of 100 / 15 for T and % make 40 percent, twelve of 5 for the execution marks
        // make 60.
        for (int jury = 0; jury < 3; ++jury)
            columns << (group < 2 ? 100.0 / 15 : 5.0);
    }
    PrintGrid grid(painter, QRectF(area.x() + 0.5 * area.width(), area.y(), 0.5 * area.width(), area.height()),
                   columns, byDefault);
    setPointSize(painter, 8);
    const char *const letters[6] = {"T", "%", "X", "W", "S", "K"};
    // Runs parallel to letters: the same index gives a heading and the marks below it. The first
    // two groups are special, as the column widths and the totals row test the group number, so a
    // change of order affects those too.
    const int kinds[6] = {ExerciseMarks::KindT, ExerciseMarks::KindP, ExerciseMarks::KindX,
                          ExerciseMarks::KindW, ExerciseMarks::KindS, ExerciseMarks::KindO};
    // A vertical line in front of the first jury separates the groups; the other juries of a group
    // stand without one.
    auto ruled = [s](int jury) { return jury == 0 ? borders(s, 0, 0, s) : borders(0, 0, 0, s); };
    auto judgementOf = [&](int jury) { return jury < judgements.size() ? &judgements.at(jury) : nullptr; };

    grid.newRow(1.5 * d);
    for (int group = 0; group < 6; ++group) {
        for (int jury = 0; jury < 3; ++jury)
            grid.cell(QString::asprintf("%s%d", letters[group], jury + 1), Centre, 1, 1, ruled(jury));
    }
    for (int entry = 0; entry < ACJudgementData::EntryCount; ++entry) {
        grid.newRow(d);
        for (int group = 0; group < 6; ++group) {
            for (int jury = 0; jury < 3; ++jury) {
                const ACJudgementData *j = judgementOf(jury);
                const QString text = j ? entryOf(j, entry).text(kinds[group], true) : QString();
                grid.cell(text, Centre, 1, 1, ruled(jury));
            }
        }
    }
    // The totals row. T and % do not show sums of their own columns' text but the judgement's
    // tactical points and its difficulty deduction; the other groups show mark counts. Zeros stay
    // blank.
    grid.newRow(d);
    for (int group = 0; group < 6; ++group) {
        for (int jury = 0; jury < 3; ++jury) {
            const ACJudgementData *j = judgementOf(jury);
            QString text;
            if (j) {
                if (group == 0)
                    text = pointsOrEmpty(j->tacticalPoints());
                else if (group == 1)
                    text = pointsOrEmpty(j->AbzugSchw);
                else
                    text = countOrEmpty(totalsOf(j).value(kinds[group]));
            }
            grid.cell(text, Centre, 1, 1, jury == 0 ? borders(s, 0, 0, 0) : none);
        }
    }
}

// Paints one text column per jury for judgements in the totals layout. Each column is written from
// top to bottom with a running y, so inserting a line shifts everything below it.
void ACCompetitorSheet::paintJuryTotals(QPainter *painter, const QRectF &area)
{
    // Taken from the font the painter has on entry, which paintResultBlock has left at 10 points.
    // A changed size there changes all the spacing here.
    const double lineH = QFontMetricsF(painter->font(), painter->device()).height();
    const double v = 1.1 * lineH;
    // Three columns of 29.33 percent and four gaps of 3 percent add up to the full width, one gap
    // before each column and one at the right edge.
    const double columnWidth = 0.2933 * area.width();
    const QVector<double> seven(7, 100.0 / 7);

    for (int i = 0; i < qMin(3, judgements.size()); ++i) {
        const ACJudgementData &j = judgements.at(i);
        const ExerciseMarks m = totalsOf(&j);
        const double left = area.x() + 0.03 * area.width() + i * (columnWidth + 0.03 * area.width());
        // The lambdas below capture y by reference. boldLine draws at y without moving it, so the
        // caller adds the spacing; valueRows moves y past the rows it has painted.
        double y = area.y() + 2 * lineH;
        auto lineRect = [&]() { return QRectF(left, y, columnWidth, v); };
        auto boldLine = [&](const QString &label, const QString &value) {
            setBold(painter, true);
            painter->drawText(lineRect(), LeftTop, label);
            // A null string means that the line has no value at all. An empty but non-null one
            // would still be drawn.
            if (!value.isNull())
                painter->drawText(lineRect(), RightTop, value);
            setBold(painter, false);
        };
        // Rows of a seven-column list: label (or an empty cell) and up to five values each.
        auto valueRows = [&](const QString &label, const QStringList &values, bool firstRowWithLabel) {
            // Rounds up to rows of five, but at least one: 7 values need (7 + 4) / 5 = 2 rows, 0
            // values still take one. This must agree with the number of passes through the loop
            // below.
            const int rows = qMax(1, (values.size() + 4) / 5);
            PrintGrid grid(painter, QRectF(left, y, columnWidth, rows * v), seven, none);
            int index = 0;
            bool first = true;
            do {
                grid.newRow(v);
                // Rows after the first get an empty cell in the label column, so their values
                // stand below those of the first row. Without a label on the first row its values
                // begin one column further left.
                if (!first || firstRowWithLabel)
                    grid.cell(first ? label : QString(), LeftTop, 1, 1, none);
                for (int n = 0; n < 5 && index < values.size(); ++n)
                    grid.cell(values.at(index++), RightTop, 1, 1, none);
                first = false;
                y += v;
            } while (index < values.size());
        };

        setBold(painter, true);
        painter->drawText(lineRect(), Qt::AlignHCenter | Qt::AlignTop, tr("Jury %1").arg(i + 1));
        setBold(painter, false);
        y += 2 * v;
        boldLine(baseText(22) + QLatin1Char(':'), QString());
        y += 2 * v;

        const QList<DifficultyEntry> entries = j.difficultyList();
        for (int percentage : {10, 50, 100}) {
            QStringList values;
            // Entries are sorted into one list per percentage. A percentage with no entries still
            // prints its label on an otherwise empty row.
            for (const DifficultyEntry &entry : entries) {
                if (entry.percentage == percentage)
                    values << QString::fromLatin1(formatPoints(entry.value));
            }
            valueRows(QStringLiteral("%1%:").arg(percentage), values, true);
            y += 0.5 * v;
        }
        y += 0.5 * v; // one empty row after the lists (the last half gap counted above)

        boldLine(baseText(38), points(j.AbzugSchw));
        y += 3 * v;
        boldLine(tr("Taktisch:"), points(j.tacticalPoints()));
        y += 1.5 * v;
        QStringList tactical;
        // Lists the single amounts behind the total above, taken from the 30 numbered exercises
        // and skipping zeros.
        for (int entry = 1; entry <= 30; ++entry) {
            const int value = entryOf(&j, entry).tacticalPoints;
            if (value != 0)
                tactical << points(value);
        }
        valueRows(QString(), tactical, false);
        y += v;

        boldLine(baseText(24) + QLatin1Char(':'), QString());
        y += 2 * v;
        // The fifth column is not filled and keeps the amounts away from the right edge.
        PrintGrid execution(painter, QRectF(left, y, columnWidth, 4 * v), QVector<double>{30, 15, 25, 20, 10}, none);
        const struct {
            QString name;
            int count;
            const char *factor;
            int each;
        } kinds[4] = {{tr("Xe"), m.X, "* 0,2 =", 20},
                      {tr("Wellen"), m.W, "* 0,5 =", 50},
                      {tr("Striche"), m.S, "* 1,0 =", 100},
                      {tr("Kreise"), m.O, "* 2,0 =", 200}};
        for (const auto &kind : kinds) {
            execution.newRow(v);
            execution.cell(kind.name, RightTop, 1, 1, none);
            execution.cell(QString::number(kind.count), RightTop, 1, 1, none);
            execution.cell(QLatin1String(kind.factor), RightTop, 1, 1, none);
            // Computed in hundredths, for example 3 * 50 = 150 for three marks of the second kind.
            // Zero counts are printed here, unlike on the score sheet.
            execution.cell(points(kind.each * kind.count), RightTop, 1, 1, none);
        }
        // Four rows of the grid and one empty line; the grid does not move y itself.
        y += 5 * v;
        // The deduction is read from the judgement and not added up from the four lines above.
        boldLine(baseText(37), points(j.AbzugAusf));
    }
}
