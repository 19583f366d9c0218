// The HTML fragment of a start or result list.

#include "acstartresultlist.h"

#include "basetext.h"
#include "conversions.h"
#include "quonprops.h"

#include <QCoreApplication>

namespace {

// The enumerator order is the left-to-right order of the table. The widths vector is indexed by
// it, the heading spans are counted along it, and htmlHeaderRow and the row writer in toHtml emit
// their cells in the same order, so a new column has to go to the same place in all of them.
enum Column {
    PlaceCol = 0,
    NameCol,
    DisciplineCol,
    NationCol,
    FederationCol,
    ClubCol,
    ChecksumCol,
    DeclaredCol,
    BestCol,
    FactorCol,
    ResultCol,
    MarksCol,
    ColumnCount
};

// The options a list of type 2 keeps.
constexpr int RankedFirstOptions = 0x4807;

// Must stay equal to the context literal in the QT_TRANSLATE_NOOP calls below: those only mark a
// text for extraction, while the lookup at run time uses this one.
const char *const Context = "StartErgebnisList";

QString translated(const char *text)
{
    return QCoreApplication::translate(Context, text);
}

// Points as text; the conversion's buffer is copied at once.
QString pointsText(int points)
{
    return QString::fromLatin1(formatPoints(points));
}

QString pointsText(double points)
{
    return QString::fromLatin1(formatPoints(points));
}

// Works on a copy because QString::remove changes its object, and takes out each colon, not just a
// trailing one.
QString withoutColon(const QString &text)
{
    QString out = text;
    return out.remove(QLatin1Char(':'));
}

QString escapedJoin(const QStringList &texts)
{
    return texts.join(QStringLiteral(" / ")).toHtmlEscaped();
}

// Builds a short code: discipline 5, age class 6, gender 1 gives 4ERJM, and discipline 1, age
// class 2, gender 2 gives 1erSWC. A discipline without a case keeps the question marks.
QString categoryCode(int key)
{
    int discipline = 0, gender = 0, ageClass = 0;
    splitCategoryKey(key, discipline, gender, ageClass);
    const char *disciplineText = "???";
    switch (discipline) {
    case 1: disciplineText = "1er"; break;
    case 2: disciplineText = "2er"; break;
    case 4: disciplineText = "4KR"; break;
    case 5: disciplineText = "4ER"; break;
    case 6: disciplineText = "6KR"; break;
    case 7: disciplineText = "6ER"; break;
    default: break;
    }
    const char ageLetter = ageClass == 6 ? 'J' : ageClass == 7 ? 'E' : 'S';
    // Disciplines above 5 get M whatever the gender; for the others, a gender other than 1 gives
    // W.
    const char genderLetter = gender == 1 || discipline > 5 ? 'M' : 'W';
    const char *suffix = ageClass == 1 ? "D" : ageClass == 2 ? "C" : ageClass == 3 ? "B" : ageClass == 4 ? "A" : "";
    return QString::asprintf("%s%c%c%s", disciplineText, ageLetter, genderLetter, suffix);
}

} // namespace

// Joins the athletes with slashes, either as "Surname, Given" or as "Given Surname". The
// configured name format picks the form and swapOrder turns it round. The result is plain text, so
// toHtml escapes it before adding tags.
QString ACStartResultlist::formatAthleteNames(const ACStartResult &entry, bool upperSurnames, bool swapOrder)
{
    bool surnameFirst = QuonProps::getNameFormat();
    if (swapOrder)
        surnameFirst = !surnameFirst;
    QString out;
    for (int i = 0; i < entry.athletes.size(); ++i) {
        // KeepEmptyParts gives at least one part even for an empty text, so takeFirst has
        // something to take, and an empty surname is not replaced by the given name behind it.
        // Further parts are joined as given names.
        QStringList parts = entry.athletes.at(i).split(ACStartResult::separator(), Qt::KeepEmptyParts);
        QString surname = parts.takeFirst();
        if (upperSurnames)
            surname = surname.toUpper();
        const QString given = parts.join(QLatin1Char(' '));
        if (i > 0)
            out += QStringLiteral(" / ");
        if (surnameFirst)
            out += surname + QStringLiteral(", ") + given;
        else
            out += given + QLatin1Char(' ') + surname;
    }
    return out;
}

// Writes one heading cell per column with a non-zero width, the same test the data rows use, which
// keeps headings and cells aligned. The widths are percentages indexed by Column.
void ACStartResultlist::htmlHeaderRow(QString &html, int type, const QVector<int> &widths) const
{
    const auto heading = [&html, &widths](int column, const char *align, const QString &text) {
        // value() yields 0 past the end of the vector, so a shorter vector just leaves out its
        // last columns.
        if (widths.value(column) == 0)
            return;
        // The arg form with several texts fills the places in one pass, so a percent sign inside a
        // heading is not taken for a place marker.
        html += QStringLiteral("<th align=\"%1\" width=\"%2%\">%3</th>")
                    .arg(QLatin1String(align), QString::number(widths.value(column)), text);
    };
    html += QStringLiteral("<tr>");
    heading(PlaceCol, "center", type == 1 || type == 2 ? translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Start"))
                                                       : translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Platz")));
    heading(NameCol, "left", baseText(62));
    heading(DisciplineCol, "center", translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Diszi")));
    heading(NationCol, "center", baseText(63));
    heading(FederationCol, "center", withoutColon(baseText(10)));
    heading(ClubCol, "left", withoutColon(baseText(11)));
    heading(ChecksumCol, "center", translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Prüfs.")));
    heading(DeclaredCol, "right", translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Aufg.")));
    heading(BestCol, "right", translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Bestl.")));
    heading(FactorCol, "right", translated(QT_TRANSLATE_NOOP("StartErgebnisList", "x Multi")));
    heading(ResultCol, "right", translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Ausgef.")));
    // The marks column has no heading text, but it needs its empty cell to keep the row as long as
    // the data rows.
    if (widths.value(MarksCol) != 0)
        html += QStringLiteral("<th align=\"right\" width=\"%1%\"></th>").arg(widths.value(MarksCol));
    html += QStringLiteral("</tr>\n");
}

// Appends to html without clearing it. The call also reorders the entries of the list itself, and
// for results it ranks them, so the order seen by later users depends on the type rendered last.
void ACStartResultlist::toHtml(QString &html, int type, int options)
{
    // 1. Preparation by type.
    if (type == 1) {
        sortByStartPosition();
    } else if (type == 2) {
        rankedFirst();
        // The mask keeps the category and column headings and the club, nation and federation
        // columns. HideDeclared is among the dropped bits, so a list of this type shows the
        // declared points whatever the caller asked for.
        options &= RankedFirstOptions;
    } else {
        // Other type values are treated as a result list; the tests for type 0 further down rely
        // on this.
        type = 0;
        calcRanking();
        options &= ~Schedule;
    }
    // Without thresholds or factors the option is dropped before the widths are set, so no space
    // is reserved for a column or heading cell that would stay empty.
    if (qualiPoints.isEmpty())
        options &= ~QualiMarks;
    if (factors.isEmpty())
        options &= ~FactorColumn;
    const auto has = [&options](int option) { return (options & option) != 0; };

    // 2. Widths.
    QVector<int> widths(ColumnCount, 0);
    // Widths are percentages, and 0 means that the column is absent. Headings, spans and rows test
    // the width instead of the option, so this block alone decides which columns appear.
    widths[PlaceCol] = 8;
    if (has(DisciplineColumn))
        widths[DisciplineCol] = 10;
    // Nation and federation share one place: with both options set, the nation wins. Below, the
    // factor column replaces the best-points column in the same way.
    if (has(NationColumn))
        widths[NationCol] = 10;
    else if (has(FederationColumn))
        widths[FederationCol] = 10;
    if (has(ChecksumColumn))
        widths[ChecksumCol] = 10;
    if (!has(HideDeclared))
        widths[DeclaredCol] = 8;
    if (has(FactorColumn))
        widths[FactorCol] = 8;
    else if (has(BestColumn))
        widths[BestCol] = 8;
    widths[ResultCol] = 10;
    if (type == 0 && (has(BestColumn) || has(QualiMarks)))
        widths[MarksCol] = 4;
    int fixed = 0;
    for (int width : qAsConst(widths))
        fixed += width;
    // Name and club share what the fixed columns leave. With just place, declared points and
    // result, 8 + 8 + 10 = 26 is fixed and 74 remains: the name gets 74 / 2 + 5 = 42 and the club
    // 32. With each optional column present, 68 is fixed and 32 remains, so both stay positive.
    const int rest = 100 - fixed;
    if (has(ClubColumn)) {
        widths[NameCol] = rest / 2 + 5;
        widths[ClubCol] = rest - widths[NameCol];
    } else {
        widths[NameCol] = rest;
    }

    // 3. Spans of the category heading row: title, start time, qualification.
    int titleSpan = 0, timeSpan = 0, qualiSpan = 0;
    // First column that no longer belongs to the title and start time. Without a qualification
    // cell this is the marks column, which the heading row leaves uncovered.
    int boundary = MarksCol;
    // The qualification cell collects columns from the right until they exceed 16 percent
    // together. In a result list with best points these are marks 4, result 10 and best 8, sum 22:
    // the span is 3 and the boundary is BestCol. Absent columns are passed without being counted.
    if (has(QualiMarks)) {
        int sum = 0;
        boundary = -1;
        for (int column = MarksCol; column >= 0; --column) {
            sum += widths.at(column);
            if (widths.at(column) != 0)
                ++qualiSpan;
            // The name column has at least 21 percent, so the loop ends there at the latest and
            // the boundary stays above 0.
            if (sum > 16) {
                boundary = column;
                break;
            }
        }
    }
    // Counts the visible columns from one index to the other, both included; 0 when the range is
    // empty. A colspan must count visible cells, not enumerators.
    const auto presentBetween = [&widths](int from, int to) {
        int count = 0;
        for (int column = from; column <= to; ++column) {
            if (widths.at(column) != 0)
                ++count;
        }
        return count;
    };
    // With a schedule, the title takes columns from the left until they exceed 41 percent or reach
    // the boundary, and the start time gets the rest. With place 8, name 42 and club 32 the title
    // stops after the name (50), and the time covers club, declared points and result. A span of 0
    // leaves out its cell.
    if (has(Schedule)) {
        if (boundary > 0) {
            int sum = 0;
            int column = 0;
            for (; column < ColumnCount; ++column) {
                sum += widths.at(column);
                if (widths.at(column) != 0)
                    ++titleSpan;
                if (column + 1 >= boundary || sum > 41)
                    break;
            }
            timeSpan = presentBetween(column + 1, boundary - 1);
        }
    } else {
        titleSpan = presentBetween(0, boundary - 1);
    }

    // Gives the begin of the entry's slot as hours and minutes, or an empty text when the start
    // has no valid slot.
    const auto startText = [this](const ACStartResult &entry) {
        const auto slot = schedule.constFind(entry.startNumber);
        if (slot == schedule.constEnd() || !slot->begin.isValid())
            return QString();
        QString text = translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Beginn:")) + QLatin1Char(' ')
            + slot->begin.toString(QStringLiteral("hh:mm"));
        // Start number 101 fixes day 1. A slot on the following date gets "(2. " and the word for
        // day; on the same date, or without a valid slot for 101, no day is shown.
        const auto first = schedule.constFind(101);
        if (first != schedule.constEnd() && first->begin.isValid() && first->begin.date() != slot->begin.date()) {
            text += QString::asprintf(" (%d. ", int(first->begin.date().daysTo(slot->begin.date())) + 1)
                + translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Tag")) + QLatin1Char(')');
        }
        return text;
    };
    const auto categoryHeading = [&](const ACStartResult &entry) {
        html += QStringLiteral("<tr>");
        if (titleSpan > 0)
            html += QStringLiteral("<th colspan=\"%1\" align=\"left\">%2</th>")
                        .arg(QString::number(titleSpan), entry.title.toHtmlEscaped());
        if (timeSpan > 0)
            html += QStringLiteral("<th colspan=\"%1\" align=\"left\">%2</th>")
                        .arg(QString::number(timeSpan), startText(entry));
        if (qualiSpan > 0) {
            // A missing or negative threshold means that the category has none: the cell is still
            // written, to keep the spans complete, but without a value.
            const auto threshold = qualiPoints.constFind(entry.categoryKey);
            const QString value = threshold != qualiPoints.constEnd() && threshold.value() >= 0
                ? pointsText(threshold.value())
                : QString();
            html += QStringLiteral("<th colspan=\"%1\" align=\"right\">%2</th>")
                        .arg(QString::number(qualiSpan),
                             translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Quali: %1")).arg(value));
        }
        html += QStringLiteral("</tr>\n");
    };

    // With the discipline column the rows of an area share one table; these
    // keep a table open around every heading row and row written there.
    bool tableOpen = false;
    const auto closeTable = [&html, &tableOpen]() {
        html += QStringLiteral("</table><br>\n");
        tableOpen = false;
    };
    const auto ensureTable = [&]() {
        if (has(DisciplineColumn) && !tableOpen) {
            html += QStringLiteral("<table width=\"100%\">\n");
            tableOpen = true;
        }
    };
    const auto headerRow = [&]() {
        ensureTable();
        htmlHeaderRow(html, type, widths);
    };
    // Used just without the discipline column, where each category has a table of its own. With
    // the discipline column, ensureTable opens the shared table and the category is told by its
    // code in the row.
    const auto tableOpening = [&](const ACStartResult &entry) {
        html += QStringLiteral("<table width=\"100%\">\n");
        tableOpen = true;
        if (has(CategoryHeader) || has(ColumnHeader))
            html += QStringLiteral("<thead>");
        if (has(CategoryHeader))
            categoryHeading(entry);
        if (has(ColumnHeader))
            htmlHeaderRow(html, type, widths);
        if (has(CategoryHeader) || has(ColumnHeader))
            html += QStringLiteral("</thead>");
    };

    // Category of the last written row; -1 means that the next entry has to start afresh, as at
    // the beginning, after a page break or on a new day.
    int previousCategory = -1;
    // Stands for area 1 (100 / 100), so a list beginning with start 101 gets no page break before
    // its first row.
    int previousStart = 100;
    // Writes one entry and then records its category and start number, on which the decisions for
    // the next entry rest. Each path of the entry loop therefore has to go through it.
    const auto row = [&](const ACStartResult &entry) {
        ensureTable();
        html += QStringLiteral("<tr>");
        // Place.
        QString place;
        if (type == 1) {
            place = QString::number(entry.startNumber);
        } else if (type == 2) {
            // Entries of state 4 show their rank in brackets, the others their start number, so
            // the two kinds of number cannot be confused.
            if (entry.state != 4)
                place = QString::number(entry.startNumber);
            else if (!entry.outOfCompetition && entry.rank > 0)
                place = QStringLiteral("( %1 )").arg(entry.rank);
        } else if (entry.state == 4 && !entry.outOfCompetition && entry.rank > 0) {
            place = QString::number(entry.rank);
        }
        if (entry.outOfCompetition)
            place += QStringLiteral(" AK");
        html += QStringLiteral("<td align=\"center\" >%1</td>").arg(place);
        // Name.
        const bool struck = entry.state == 5 || entry.state == 6;
        QString name;
        if (has(AthleteNames)) {
            const bool small = entry.athletes.size() > 1;
            name = (small ? QStringLiteral("<small>") : QString())
                + formatAthleteNames(entry, has(UpperSurnames), false).toHtmlEscaped()
                + (small ? QStringLiteral("</small>") : QString());
        } else {
            name = entry.name.toHtmlEscaped();
        }
        if (struck)
            name = QStringLiteral("<s>") + name + QStringLiteral("</s>");
        html += QStringLiteral("<td align=\"left\" >%1</td>").arg(name);
        const auto centre = [&html](const QString &text) {
            html += QStringLiteral("<td align=\"center\" >%1</td>").arg(text);
        };
        const auto right = [&html](const QString &text) {
            html += QStringLiteral("<td align=\"right\" >%1</td>").arg(text);
        };
        if (widths.at(DisciplineCol) != 0)
            centre(categoryCode(entry.categoryKey));
        if (widths.at(NationCol) != 0)
            centre(escapedJoin(entry.nations));
        if (widths.at(FederationCol) != 0)
            centre(escapedJoin(entry.federations));
        if (widths.at(ClubCol) != 0) {
            // With more than two athletes named in the name column, the entry's own name would be
            // lost, so it takes the place of the clubs here.
            const QString clubText = has(AthleteNames) && entry.athletes.size() > 2 ? entry.name.toHtmlEscaped()
                                                                                      : escapedJoin(entry.clubs);
            html += QStringLiteral("<td align=\"left\" >%1</td>").arg(clubText);
        }
        if (widths.at(ChecksumCol) != 0)
            html += QStringLiteral("<td align=\"center\" ><small>%1</small></td>")
                        .arg(QString::asprintf("%08X", entry.checksum));
        if (widths.at(DeclaredCol) != 0)
            right(pointsText(entry.declaredPoints));
        if (widths.at(BestCol) != 0)
            right(pointsText(entry.bestPoints));
        if (widths.at(FactorCol) != 0) {
            // Declared points of 12345 with a factor of 1.5 give 123.45 * 1.5 = 185.175. The
            // product is a double and so takes the double overload of pointsText. Without a
            // positive factor the cell stays empty.
            const auto factor = factors.constFind(entry.categoryKey);
            right(factor != factors.constEnd() && factor.value() > 0.0
                      ? pointsText(entry.declaredPoints / 100.0 * factor.value())
                      : QString());
        }
        // Result.
        QString result;
        // Negative points are shown as zero. Zero itself is shown as zero or left blank, as the
        // caller chooses; a list of type 2 leaves it blank.
        const auto judged = [&entry](bool emptyForZero) {
            if (entry.points > 0)
                return pointsText(entry.points);
            if (entry.points < 0 || !emptyForZero)
                return pointsText(0);
            return QString();
        };
        // States 2, 5 and 6 show a word instead of points in each list type. State 7 gets a line
        // to fill in, except in type 2, and a start list shows that line for the remaining states
        // too.
        if (entry.state == 2)
            result = translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Abbruch"));
        else if (entry.state == 5)
            result = translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Attest"));
        else if (entry.state == 6)
            result = translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Fehlt"));
        else if (entry.state == 7)
            result = type == 2 ? judged(true) : QStringLiteral("_____,___");
        else
            result = type == 1 ? QStringLiteral("_____,___") : judged(type == 2);
        html += QStringLiteral("<td align=\"right\" >&nbsp;%1</td>").arg(result);
        // The options for best points and qualification only open this column; once it is there,
        // both marks are tested. B needs more than the best points, Q is already given on reaching
        // the threshold.
        if (widths.at(MarksCol) != 0) {
            QString marks;
            if (entry.points > entry.bestPoints)
                marks += QStringLiteral("<b>B</b>");
            const auto threshold = qualiPoints.constFind(entry.categoryKey);
            if (threshold != qualiPoints.constEnd() && threshold.value() >= 0 && entry.points >= threshold.value())
                marks += QStringLiteral("<b>Q</b>");
            right(marks);
        }
        html += QStringLiteral("</tr>\n");
        previousCategory = entry.categoryKey;
        previousStart = entry.startNumber;
    };

    // 4. The entries.
    for (const ACStartResult &entry : qAsConst(entries)) {
        // The hundreds of the start number are the area: going from 112 to 205 changes 1 to 2 and
        // begins a new page. Resetting the category makes the next entry write its headings again
        // and suppresses a pause line at the top of the page.
        if (type == 1 && previousStart / 100 != entry.startNumber / 100) {
            closeTable();
            html += QStringLiteral("<p style='page-break-before:always'>\n");
            previousCategory = -1;
        }
        const auto slot = schedule.constFind(entry.startNumber);
        if (has(Schedule) && slot != schedule.constEnd() && slot->pauseMinutes > 0 && previousCategory != -1) {
            closeTable();
            html += QStringLiteral("<p align=\"center\"><b>");
            const QDateTime &begin = slot->begin;
            // If the pause began on an earlier date, its length says little: a begin at 08:00
            // after 840 minutes goes back to 18:00 the day before. The next-day text replaces it,
            // and the reset category brings the headings back.
            if (begin.isValid() && begin.addSecs(-60 * qint64(slot->pauseMinutes)).date() != begin.date()) {
                html += QStringLiteral("-------- ") + translated(QT_TRANSLATE_NOOP("StartErgebnisList", "nächster Tag"))
                    + QStringLiteral(" --------<br>");
                previousCategory = -1;
            } else if (slot->pauseMinutes > 59) {
                // The minutes are padded to two digits, so 65 minutes read 1:05.
                html += translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Pause: %1:%2 h"))
                            .arg(slot->pauseMinutes / 60)
                            .arg(slot->pauseMinutes % 60, 2, 10, QLatin1Char('0'));
            } else {
                html += translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Pause: %1 min")).arg(slot->pauseMinutes);
            }
            // Taken after the possible reset above, so a new day counts as a new category. The
            // begin time goes into the pause line when no category heading follows that could
            // carry it.
            const bool sameCategory = entry.categoryKey == previousCategory;
            if (has(DisciplineColumn) || sameCategory) {
                html += QStringLiteral(", ") + translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Beginn:"))
                    + QLatin1Char(' ') + begin.toString(QStringLiteral("hh:mm"));
            }
            html += QStringLiteral("</b></p>");
            if (sameCategory) {
                // The category goes on after the pause, so the new table repeats just the column
                // headings and not the title.
                if (has(ColumnHeader)) {
                    html += QStringLiteral("<table width=\"100%\"><thead>");
                    tableOpen = true;
                    htmlHeaderRow(html, type, widths);
                    html += QStringLiteral("</thead>");
                } else if (previousCategory != -1 && !has(DisciplineColumn)) {
                    tableOpening(entry);
                }
                row(entry);
            } else if (entry.categoryKey == -1) {
                row(entry);
            } else if (!has(DisciplineColumn)) {
                tableOpening(entry);
                row(entry);
            } else {
                if (has(ColumnHeader))
                    headerRow();
                row(entry);
            }
            // The pause branch has already written the row; going on would write it twice.
            continue;
        }
        if (entry.categoryKey == previousCategory) {
            row(entry);
        } else if (!has(DisciplineColumn)) {
            // At -1 there is no table of a previous category left to close.
            if (previousCategory != -1)
                closeTable();
            tableOpening(entry);
            row(entry);
        } else {
            // In the shared table the headings are written once per area or day, not at each
            // change of category.
            if (previousCategory == -1 && has(ColumnHeader))
                headerRow();
            row(entry);
        }
    }

    // 5. Closing.
    if (previousCategory != -1)
        closeTable();

    // 6. The officials.
    if (has(JuryBlock) && !jury.isEmpty()) {
        html += QStringLiteral("<p></p><p></p><b>") + translated(QT_TRANSLATE_NOOP("StartErgebnisList", "Jury"))
            + QStringLiteral("</b>\n") + QStringLiteral("<table width=\"100%\">\n");
        for (int i = 0; i < jury.size(); ++i) {
            // Three names per row: indexes 0, 3, 6 begin a new one, so four names give rows of
            // three and one. The end tag of the last row is left to the table end, as HTML
            // permits.
            if (i % 3 == 0) {
                if (i > 0)
                    html += QStringLiteral("</tr>\n");
                html += QStringLiteral("<tr>");
            }
            html += QStringLiteral("<td>") + jury.at(i).toHtmlEscaped() + QStringLiteral("</td>");
        }
        html += QStringLiteral("</table>\n");
    }
}
