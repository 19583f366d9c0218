/*
 * Puts out judged sheets in two ways that share collect(): with painter set it prints pages,
 * without it it gathers table rows. build() runs the second way in a fixed order: collect() fills
 * rows and the jury count, writeTable() makes HTML with comparison formulas of them, and
 * markFormulaCells() finds those formulas again in the finished document. The last two work out
 * the same column positions separately, so a change to the layout must be made in both.
 */
#include "wertungsblattcreator.h"

#include "accompetitorsheet.h"
#include "acjudgementlist.h"
#include "basetext.h"
#include "exercisemarks.h"
#include "quoncsvwriter.h"
#include "quondocwriter.h"
#include "reglementdb.h"
#include "userprompt.h"
#include "wettkampfdb.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QTextFrame>
#include <QTextTable>

namespace {

// The mark kinds in the order of the column groups, with their header letters.
const int markKinds[6] = {ExerciseMarks::KindT, ExerciseMarks::KindP, ExerciseMarks::KindX,
                          ExerciseMarks::KindW, ExerciseMarks::KindS, ExerciseMarks::KindO};
// The position in this array, in markKinds and in Row::marks stands for the same kind, so they
// must be reordered together.
const char *const markLetters[6] = {"T", "P", "X", "W", "S", "O"};
// The colours of the juries by their place in the judgement list.
const char *const juryColours[3] = {"#f4eea5", "#ecf5ff", "#efdcc3"};

// The fault-mark totals of a judgement as marks (tactical step and P zero).
ExerciseMarks totalsOf(const ACJudgementData &judgement)
{
    // Four counts are packed into one number, eight bits each from the lowest up: 0x01000203 gives
    // X = 3, W = 2, S = 0 and O = 1.
    const quint64 totals = judgement.markTotals();
    ExerciseMarks marks;
    marks.X = uint8_t(totals & 0xff);
    marks.W = uint8_t((totals >> 8) & 0xff);
    marks.S = uint8_t((totals >> 16) & 0xff);
    marks.O = uint8_t((totals >> 24) & 0xff);
    return marks;
}

} // namespace

WertungsBlattCreator::WertungsBlattCreator(WettkampfDB *db, ReglementDB *rules, int id)
    : WertungsBogenCreator(db, rules, id)
{
    orientation = QPrinter::Landscape;
}

QString WertungsBlattCreator::title()
{
    return tr("Wertungsblatt");
}

int WertungsBlattCreator::supportedOutputs()
{
    return PrintOutput | PreviewOutput | PdfOutput | SpreadsheetOutput;
}

// Index 25 gives Z, 26 gives AA and 52 gives BA. Two letters reach up to index 701; with three
// juries the table ends at index 27, which is AB.
QString WertungsBlattCreator::columnName(int index)
{
    if (index <= 25)
        return QString(QChar('A' + index));
    return QString(QChar(64 + index / 26)) + QChar('A' + index % 26);
}

void WertungsBlattCreator::build()
{
    orientation = QPrinter::Landscape;
    // In paged mode the body stays empty, as paint() does the drawing.
    if (outputMode == PagedMode) {
        document.clear();
        return;
    }
    // A null painter makes collect() gather rows instead of printing.
    painter = nullptr;
    rows.clear();
    juries = 0;
    collect();
    writeTable();
    // The rows are no longer needed once the HTML exists, but juries must stay, because
    // markFormulaCells() derives the columns from it.
    rows.clear();
    document.setHtml(table);
    markFormulaCells();
    QFont font = QApplication::font();
    font.setPointSize(10);
    document.setDefaultFont(font);
}

void WertungsBlattCreator::writeTable()
{
    // Every starter's groups are as wide as those of the starter with the
    // most juries, so that the one header stands over every group; a starter
    // judged by fewer juries leaves their places empty.
    const int n = juries > 0 ? juries : 3;
    // The formulas name the rows as the file shows them: a CSV file shows
    // the empty paragraph before the table and an empty line before it.
    const int first = QFileInfo(fileName).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
                          ? QuonCsvWriter::firstTableLine
                          : 1;
    table = QStringLiteral("<table width=\"100%\" border=\"0\">");
    table += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td width=\"20%\">%4</td>")
                 .arg(baseText(16), baseText(17), baseText(18), baseText(19));
    // The letter is repeated over each column of its group, the comparison column included.
    for (const char *letter : markLetters)
        table += (QStringLiteral("<td align=\"center\"><b>") + QLatin1String(letter) + QStringLiteral("</b></td>"))
                     .repeated(n + 1);
    table += QStringLiteral("</tr>");
    // Counts the lines as the formulas must name them; the header takes the first one.
    int line = first + 1;
    for (const Row &row : qAsConst(rows)) {
        // The separating row takes up a line too, so it has to be counted or all later formulas
        // would point one row too high.
        if (row.lead.isEmpty()) {
            table += QStringLiteral("<tr></tr>");
            ++line;
            continue;
        }
        table += QStringLiteral("<tr>") + row.lead;
        // The four leading cells fill A to D. With three juries the first group has its marks in E
        // to G and its formula in H, and the next group starts at I.
        int column = 4;
        for (int k = 0; k < row.marks.size(); ++k) {
            const QStringList &cells = row.marks.at(k);
            for (int j = 0; j < n; ++j) {
                const QString text = cells.value(j);
                // Places of absent juries and the totals stay without colour.
                if (j < cells.size() && !row.totals)
                    table += QStringLiteral("<td bgcolor=\"%1\">%2</td>").arg(QLatin1String(juryColours[j]), text);
                else
                    table += QStringLiteral("<td>") + text + QStringLiteral("</td>");
            }
            if (!row.totals && !cells.isEmpty())
                table += QStringLiteral("<td>=EXACT(%1%2,%3%4)</td>")
                             .arg(columnName(column))
                             .arg(line)
                             .arg(columnName(column + int(cells.size()) - 1))
                             .arg(line);
            else
                table += QStringLiteral("<td></td>");
            column += n + 1;
        }
        table += QStringLiteral("</tr>");
        ++line;
    }
    table += QStringLiteral("</table>");
}

void WertungsBlattCreator::markFormulaCells()
{
    // The comparison closes each group of a kind; the writers make formulas
    // of these cells alone, so that no name can become one.
    const int n = juries > 0 ? juries : 3;
    const QList<QTextFrame *> frames = document.rootFrame()->childFrames();
    for (QTextFrame *frame : frames) {
        auto *grid = qobject_cast<QTextTable *>(frame);
        if (!grid)
            continue;
        // Row 0 is the header.
        for (int row = 1; row < grid->rows(); ++row) {
            for (int group = 0; group < 6; ++group) {
                // The same position as in writeTable(): with three juries the columns 7, 11, 15
                // and so on up to 27.
                const QTextTableCell cell = grid->cellAt(row, 4 + group * (n + 1) + n);
                // Separating rows and totals have no formula at this place, so the leading equals
                // sign is tested as well.
                if (cell.isValid() && cell.firstCursorPosition().block().text().startsWith(QLatin1Char('=')))
                    QuonDocWriter::markFormulaCell(cell);
            }
        }
    }
}

bool WertungsBlattCreator::paint(QPainter *target)
{
    // The painter is held only for the length of this call; cleared afterwards, it cannot send a
    // later collect() the wrong way.
    painter = target;
    const bool painted = collect();
    painter = nullptr;
    return painted;
}

bool WertungsBlattCreator::collect()
{
    QString notes;
    int page = 0;
    walkChosenSheets([&](ACCompetitorSheet &sheet, ReglementDB &languageBook) {
        ACJudgementList judgements;
        // The start value falls under "not yet judged" below.
        int state = 7;
        wettkampfDb()->getCurrentJudgements(judgements, sheet.competitor.ID, wettkampfId, &state);
        const int number = sheet.competitor.startNumber;
        switch (state) {
        case 4:
            // Done before either branch, so that pages and table rows both use the chosen rule
            // book.
            if (useStarterLanguage())
                chooseRuleBook(sheet, languageBook);
            if (painter) {
                // One page per jury: each judgement is printed on its own.
                for (const ACJudgementData &judgement : qAsConst(judgements)) {
                    // The sheet is reduced to one judgement per print, while the page counter runs
                    // on over juries and starters.
                    sheet.judgements.clear();
                    sheet.judgements.append(judgement);
                    sheet.printPages(painter, &page, 0);
                }
            } else {
                sheet.judgements = judgements;
                appendSheetRows(sheet);
            }
            break;
        case 2:
            notes += tr("Starter '%1' ist <b>Abgebrochen</b>.<br>").arg(number);
            break;
        case 5:
        case 6:
            notes += tr("Starter '%1' hat Attest/Fehlt.<br>").arg(number);
            break;
        case 7:
            notes += tr("Starter '%1' ist noch nicht gewertet.<br>").arg(number);
            break;
        default:
            notes += tr("Starter '%1' wird gerade gewerted.<br>").arg(number);
            break;
        }
    });
    if (!notes.isEmpty())
        showRichMessage(notes, PromptRequest::Critical);
    // Tabulating leaves page at 0, so the result has a meaning only for paint().
    return page > 0;
}

void WertungsBlattCreator::appendSheetRows(ACCompetitorSheet &sheet)
{
    QList<Uebung> exercises;
    sheet.getUebungsListe(exercises);
    // Colours and columns are laid out for three juries; further judgements are left out.
    const int n = std::min(3, int(sheet.judgements.size()));
    juries = std::max(juries, n);
    const QString number = QString::number(sheet.competitor.startNumber);

    rows.append(Row());
    // Places 0 and 31 of the marks belong to no exercise and show only the starter number. Places
    // 1 to 30 match the exercise list shifted by one, so row 1 shows exercises.at(0); places
    // beyond the list or with an invalid exercise get no row.
    for (int i = 0; i < 32; ++i) {
        Row row;
        if (i == 0 || i == 31) {
            row.lead = QStringLiteral("<td>%1</td><td></td><td></td><td></td>").arg(number);
        } else {
            if (exercises.size() < i || !exercises.at(i - 1).isValid())
                continue;
            const Uebung &exercise = exercises.at(i - 1);
            row.lead = QStringLiteral("<td>%1</td><td>%2</td><td>%3</td><td>%4</td>")
                           .arg(number, QString::number(i), exercise.code.text(), exercise.text);
        }
        for (int kind : markKinds) {
            QStringList cells;
            for (int j = 0; j < n; ++j)
                cells << sheet.judgements.at(j).marks.at(i).text(kind, true);
            row.marks.append(cells);
        }
        rows.append(row);
    }

    Row totals;
    totals.totals = true;
    totals.lead = QStringLiteral("<td>%1</td><td></td><td></td><td><b>%2</b></td>").arg(number, baseText(33));
    for (int kind : markKinds) {
        QStringList cells;
        // T and P have no totals, so their cells stay empty but keep their place in the group.
        const bool counted = kind != ExerciseMarks::KindT && kind != ExerciseMarks::KindP;
        for (int j = 0; j < n; ++j)
            cells << (counted ? totalsOf(sheet.judgements.at(j)).text(kind, true) : QString());
        totals.marks.append(cells);
    }
    rows.append(totals);
}
