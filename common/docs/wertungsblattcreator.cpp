#include "wertungsblattcreator.h"

#include "accompetitorsheet.h"
#include "acjudgementlist.h"
#include "basetext.h"
#include "exercisemarks.h"
#include "reglementdb.h"
#include "userprompt.h"
#include "wettkampfdb.h"

#include <QApplication>
#include <QPainter>

namespace {

// The spreadsheet row of the table row being written (row 1 is the header).
int tableRow = 0;

// The mark kinds in the order of the column groups, with their header letters.
const int markKinds[6] = {ExerciseMarks::KindT, ExerciseMarks::KindP, ExerciseMarks::KindX,
                          ExerciseMarks::KindW, ExerciseMarks::KindS, ExerciseMarks::KindO};
const char *const markLetters[6] = {"T", "P", "X", "W", "S", "O"};
// The colours of the juries by their place in the judgement list.
const char *const juryColours[3] = {"#f4eea5", "#ecf5ff", "#efdcc3"};

// The fault-mark totals of a judgement as marks (tactical step and P zero).
ExerciseMarks totalsOf(const ACJudgementData &judgement)
{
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

QString WertungsBlattCreator::columnName(int index)
{
    if (index <= 25)
        return QString(QChar('A' + index));
    return QString(QChar(64 + index / 26)) + QChar('A' + index % 26);
}

void WertungsBlattCreator::build()
{
    orientation = QPrinter::Landscape;
    if (outputMode == PagedMode) {
        document.clear();
        return;
    }
    painter = nullptr;
    table = QStringLiteral("<table width=\"100%\" border=\"0\">");
    table += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td width=\"20%\">%4</td>")
                 .arg(baseText(16), baseText(17), baseText(18), baseText(19));
    for (const char *letter : markLetters) {
        for (int i = 0; i < 3; ++i)
            table += QStringLiteral("<td align=\"center\"><b>") + QLatin1String(letter) + QStringLiteral("</b></td>");
    }
    table += QStringLiteral("</tr>");
    tableRow = 2;
    collect();
    table += QStringLiteral("</table>");
    document.setHtml(table);
    QFont font = QApplication::font();
    font.setPointSize(10);
    document.setDefaultFont(font);
}

bool WertungsBlattCreator::paint(QPainter *target)
{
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
        int state = 7;
        wettkampfDb()->getCurrentJudgements(judgements, sheet.competitor.ID, wettkampfId, &state);
        const int number = sheet.competitor.startNumber;
        switch (state) {
        case 4:
            if (useStarterLanguage())
                chooseRuleBook(sheet, languageBook);
            if (painter) {
                // One page per jury: each judgement is printed on its own.
                for (const ACJudgementData &judgement : qAsConst(judgements)) {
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
        showMessage(notes, PromptRequest::Critical);
    return page > 0;
}

void WertungsBlattCreator::appendSheetRows(ACCompetitorSheet &sheet)
{
    QList<Uebung> rows;
    sheet.getUebungsListe(rows);
    const int n = std::min(3, int(sheet.judgements.size()));
    const QString number = QString::number(sheet.competitor.startNumber);

    table += QStringLiteral("<tr></tr>");
    ++tableRow;
    for (int i = 0; i < 32; ++i) {
        if (i == 0 || i == 31) {
            table += QStringLiteral("<tr><td>%1</td><td></td><td></td><td></td>").arg(number);
        } else {
            if (rows.size() < i || !rows.at(i - 1).isValid())
                continue;
            const Uebung &row = rows.at(i - 1);
            table += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td><td>%4</td>")
                         .arg(number, QString::number(i), row.code.text(), row.text);
        }
        int column = 4;
        for (int kind : markKinds) {
            for (int j = 0; j < n; ++j) {
                const ExerciseMarks &marks = sheet.judgements.at(j).marks.at(i);
                table += QStringLiteral("<td bgcolor=\"%1\">%2</td>")
                             .arg(QLatin1String(juryColours[j]), marks.text(kind, true));
            }
            table += QStringLiteral("<td>=EXACT(%1%2,%3%4)</td>")
                         .arg(columnName(column))
                         .arg(tableRow)
                         .arg(columnName(column + n - 1))
                         .arg(tableRow);
            column += n + 1;
        }
        table += QStringLiteral("</tr>");
        ++tableRow;
    }

    table += QStringLiteral("<tr><td>%1</td><td></td><td></td><td><b>%2</b></td>").arg(number, baseText(33));
    for (int kind : markKinds) {
        for (int j = 0; j < n; ++j) {
            const bool counted = kind != ExerciseMarks::KindT && kind != ExerciseMarks::KindP;
            table += QStringLiteral("<td>") + (counted ? totalsOf(sheet.judgements.at(j)).text(kind, true) : QString())
                     + QStringLiteral("</td>");
        }
        table += QStringLiteral("<td></td>");
    }
    table += QStringLiteral("</tr>");
    ++tableRow;
}
