// The printed judged score sheet: one portrait page per judgement with the
// athletes, the competition, the exercise table with that judgement's marks
// and the result box, or the landscape training sheet with four judgements
// side by side.

#include "wertungsbogen.h"

#include "basetext.h"
#include "conversions.h"
#include "printfont.h"
#include "quonprops.h"
#include "reglementdb.h"
#include "starter_t.h"

#include <QDate>
#include <QDebug>
#include <QFontMetrics>
#include <QLocale>
#include <QPaintEngine>
#include <QPainter>
#include <QPrinter>

namespace {

// Millimetres in whole device pixels.
int mmY(QPainter *p, double mm)
{
    // Truncates toward zero: 8 mm at 600 dpi is 188.97 and gives 188. Very small lengths can
    // become 0, which is why the pen widths in paintPage go through qMax(1, ...).
    return int(mm * p->device()->logicalDpiY() / 25.4);
}

// Uses the horizontal resolution, which a device may report differently from the vertical one, so
// widths go through mmX and heights through mmY.
int mmX(QPainter *p, double mm)
{
    return int(mm * p->device()->logicalDpiX() / 25.4);
}


// Stays in force for later text until it is switched off again, as paintResultBox does after its
// two signature headings.
void setUnderline(QPainter *p, bool on)
{
    QFont font = p->font();
    font.setUnderline(on);
    p->setFont(font);
}

// The engine pointer is tested first because a painter that is not active has none.
bool onPicture(QPainter *p)
{
    return p->paintEngine() && p->paintEngine()->type() == QPaintEngine::Picture;
}

// A solid pen of the width (the painter's own width on a picture engine).
QPen solidPen(QPainter *p, int width)
{
    // Starts from the current pen so that colour, cap and join carry over; only the width and the
    // style are replaced.
    QPen pen = p->pen();
    if (!onPicture(p))
        pen.setWidth(width);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

// The thick pen of a box: twice the pen in force when it starts.
QPen thickPen(QPainter *p)
{
    // A pen of width 0 is Qt's cosmetic hairline, and doubling 0 would leave it thin, so the width
    // counts as at least 1. On a picture engine solidPen keeps the old width, and thick and thin
    // lines come out alike.
    return solidPen(p, 2 * qMax(1, p->pen().width()));
}

// Points are held as whole hundredths in this file, so sums stay exact and are turned into text
// only here.
QString points(int hundredths)
{
    return QString::fromUtf8(formatPoints(hundredths));
}

// A decimal with a fixed number of decimals and the configured decimal character.
QString decimal(double value, int decimals)
{
    // QString::number writes a dot whatever the locale, so replacing the dot is enough: 2.5 with
    // one decimal becomes "2,5" when the separator is a comma.
    return QString::number(value, 'f', decimals).replace(QLatin1Char('.'),
                                                         QLatin1Char(QuonProps::getDecimalSeparator()));
}

// Adds up one kind of mark over the whole exercise programme, including the marks given before the
// start and after the end. The kind must be 0 to 3 and indexes X, W, S, O in that order; the
// factor tables in paintResultBox and the mark columns of the exercise table rely on the same
// order.
int marksSum(const Wertung_t &w, int kind)
{
    int sum = 0;
    auto add = [&](const Wertung_t::Marks &m) {
        const uint8_t values[4] = {m.X, m.W, m.S, m.O};
        sum += values[kind];
    };
    add(w.beforeStart);
    for (const Wertung_t::Marks &m : w.exercises)
        add(m);
    add(w.afterEnd);
    return sum;
}

// Counts each entry whatever its exercise number, including entries with number 0 that tacticalOf
// never returns.
int tacticalSum(const Wertung_t &w)
{
    int sum = 0;
    for (const Wertung_t::Tactical &t : w.tactical)
        sum += int(t.points);
    return sum;
}

// Looks up the tactical points for a 1-based exercise number. The first matching entry wins, and 0
// means there is none. Number 0 never matches, so an entry without an exercise is not taken for
// one.
int tacticalOf(const Wertung_t &w, int exercise)
{
    for (const Wertung_t::Tactical &t : w.tactical) {
        if (t.exercise == exercise && exercise != 0)
            return int(t.points);
    }
    return 0;
}

// The points a judgement gives the sheet.
int resultOf(const Wertung_t &w, int declared)
{
    // All terms are hundredths of a point: 45000 declared, 50 tactical and deductions of 1200 and
    // 400 give 43450, that is 434.50.
    return declared + tacticalSum(w) - w.AbzugAusf - w.AbzugSchw;
}

} // namespace

// Prints page after page and takes the judgements just printed off the front of the list, so that
// paintPage can start at index 0 each time. The list is used up: it is empty when this returns.
// Five judgements in landscape make two pages, with four and one.
void Wertungsbogen::print(QPainter *painter, int *page)
{
    int perPage = 1;
    // The cast to QPrinter is valid only because the device type was checked just before. Any
    // other device counts as one judgement per page.
    if (painter && painter->device() && painter->device()->devType() == QInternal::Printer
        && static_cast<QPrinter *>(painter->device())->pageLayout().orientation() == QPageLayout::Landscape)
        perPage = 4;
    if (painter)
        painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing
                                | QPainter::SmoothPixmapTransform);
    // The test for an empty list comes after the printing, so a list that is empty from the start
    // still yields one blank sheet to fill in by hand.
    forever {
        QuonPrint::print(painter, page);
        wertungen.first();
        for (int i = 0; i < perPage && !wertungen.isEmpty(); ++i)
            wertungen.removeFirst();
        if (wertungen.isEmpty())
            break;
    }
}

// Lays out one page inside r and leaves the blocks to the other paint methods. It only reads the
// front of the list; print moves on to the next judgements.
void Wertungsbogen::paintPage(const QRect &r)
{
    QPainter *p = pagePainter;
    if (!p || !p->device())
        return;
    const int x0 = r.left();
    const int y0 = r.top();
    const int w = r.width();
    // A strip of 3.2 mm at the bottom is kept for the footer; the blocks above share the usable
    // height.
    const int footer = mmX(p, 3.2);
    const int usable = r.height() - footer;
    const QPen thin = solidPen(p, qMax(1, mmX(p, 0.2)));
    const QPen thick = solidPen(p, 2 * qMax(1, mmX(p, 0.2)));
    p->setPen(thin);

    // The layout follows the shape of the rectangle, not the printer's setting, so it also works
    // on devices that are not printers. A square area gets the training sheet.
    if (r.right() - r.left() < r.bottom() - r.top()) {
        const int title = mmY(p, 8);
        const int top = mmY(p, 51.5);
        const int table = mmY(p, 179);
        p->setPen(thick);
        p->drawRect(x0, y0, w, usable);
        setPointSize(p, 18);
        p->drawText(QRect(x0, y0, w / 2, title), Qt::AlignRight | Qt::AlignVCenter,
                    baseText(0).toUpper() + QStringLiteral("  "));
        setPointSize(p, 10);
        p->drawText(QRect(x0 + w / 2, y0, w - w / 2, title), Qt::AlignLeft | Qt::AlignVCenter,
                    QStringLiteral("   ") + baseText(3));
        p->drawLine(x0, y0 + title, x0 + w, y0 + title);
        p->drawLine(x0 + w / 2, y0 + title, x0 + w / 2, y0 + top);
        p->drawLine(x0, y0 + top, x0 + w, y0 + top);
        p->setPen(thin);
        // Moves the origin to the block's corner, so the paint methods draw from (0, 0). The save
        // and restore also undo their pen and font changes, so each block starts with the thin pen
        // set above, from which thickPen derives its width.
        auto box = [&](int x, int y, const std::function<void()> &paint) {
            p->save();
            p->translate(x, y);
            paint();
            p->restore();
        };
        box(x0, y0 + title, [&] { paintAthletes(w / 2, top - title); });
        box(x0 + w / 2, y0 + title, [&] { paintCompetitionBox(w / 2, top - title); });
        // A page width of 0 can never exceed w, which makes paintExerciseTable choose the portrait
        // form with one judgement.
        box(x0, y0 + top, [&] { paintExerciseTable(w, table, 0); });
        // The result box takes whatever height is left: with 277 mm in all, 277 - 3.2 - 179 - 51.5
        // leaves about 43 mm.
        box(x0, y0 + top + table, [&] { paintResultBox(w, usable - table - top); });
    } else {
        QFont big = p->font();
        big.setPointSize(18);
        // The title height comes from the 18 point font measured on the target device, because
        // screen metrics would not fit a printer's resolution.
        const int title = int(1.5 * QFontMetrics(big, p->device()).height());
        setPointSize(p, 18);
        p->drawText(QRect(x0, y0, w / 2, title), Qt::AlignLeft | Qt::AlignVCenter, baseText(1).toUpper());
        setPointSize(p, 10);
        SheetPrintTexts texts;
        // Without a judgement only sheet-wide texts are wanted here; the table fetches the texts
        // of each judgement itself.
        fillPrintHeader(texts, nullptr);
        const QRect right(x0 + w / 2, y0, w - w / 2, title);
        p->drawText(right, Qt::AlignLeft | Qt::AlignVCenter, texts.sheetName);
        p->drawText(right, Qt::AlignRight | Qt::AlignVCenter, texts.declaredPoints);
        p->save();
        p->translate(x0, y0 + title);
        // The first width is that of a sheet with one judgement, made as wide as it is high, and
        // sets the column proportions. It is smaller than w in this branch, and that is what
        // selects four judgement columns; the real page width is then used to stretch or shrink
        // the text column.
        paintExerciseTable(usable - title, usable - title, w);
        p->restore();
    }

    // Set again here because the landscape branch restores the painter and leaves 10 points in
    // force.
    setPointSize(p, 8);
    const QRect foot(x0, y0 + usable, w, footer);
    p->drawText(foot, Qt::AlignLeft | Qt::AlignTop,
                reglement ? reglement->version() : QStringLiteral("KEIN Reglement !!!"));
    p->drawText(foot, Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Lumo2008 V4.4.7.2"));
    // This is the day of printing, not the date of the competition.
    p->drawText(foot, Qt::AlignRight | Qt::AlignTop, QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")));
}

void Wertungsbogen::paintAthletes(int w, int h)
{
    QPainter *p = pagePainter;
    // Seven rows, of which the heading takes the rounding rest so that the block is filled
    // exactly: h = 100 gives rows of 14 and a heading of 16.
    const int q = h / 7;
    const int heading = h - 6 * q;
    const int c1 = w * 29 / 100;
    const int c3 = w * 18 / 100;
    // The name column gets the remainder, so the three widths add up to w in spite of the integer
    // division.
    const int c2 = w - c1 - c3;
    setPointSize(p, 8);
    p->drawText(QRect(0, 0, c1, heading), Qt::AlignCenter, baseText(4));
    p->drawText(QRect(c1, 0, c2, heading), Qt::AlignCenter, baseText(5));
    p->drawText(QRect(c1 + c2, 0, c3, heading), Qt::AlignCenter, baseText(61));

    setPointSize(p, 10);
    QList<ExpandedAthlete> athletes;
    getAthletes(athletes, false);
    const int indent = mmX(p, 1.5);
    // There are always six ruled rows. Missing athletes leave theirs blank, and a seventh would
    // not be printed.
    for (int i = 0; i < 6; ++i) {
        const int top = heading + i * q;
        if (i < athletes.size()) {
            const ExpandedAthlete &a = athletes.at(i);
            p->drawText(QRect(0, top, c1, q), Qt::AlignCenter, a.lizense);
            p->drawText(QRect(c1 + indent, top, c2 - indent, q), Qt::AlignLeft | Qt::AlignVCenter, a.displayName());
            p->drawText(QRect(c1 + c2, top, c3, q), Qt::AlignCenter, a.birthDateText(false));
        }
        // Each rule is the upper edge of its row; the lower edge of the last row is the line
        // paintPage draws under the block.
        p->drawLine(0, top, w, top);
    }
    p->drawLine(c1, 0, c1, h);
    p->drawLine(c1 + c2, 0, c1 + c2, h);
}

void Wertungsbogen::paintCompetitionBox(int w, int h)
{
    QPainter *p = pagePainter;
    // Taken before anything changes the pen, since its width is twice that of the pen in force.
    const QPen thick = thickPen(p);
    const int row = h / 7;
    // The first row absorbs the remainder of the division: h = 150 gives rows of 21 and a first
    // row of 24.
    const int first = row + h % 7;
    const int c1 = w * 19 / 100;
    const int c2 = w * 18 / 100;
    const int c3 = w * 13 / 100;
    const int c4 = w / 4;
    // The four shares add up to about 75 percent, which leaves the right quarter of the upper
    // three rows for the starting number.
    const int numberLeft = c1 + c2 + c3 + c4;
    const int indent = mmX(p, 1.5);

    wertungen.first();
    SheetPrintTexts texts;
    // With a null judgement the box can still be printed for a blank sheet.
    fillPrintHeader(texts, wertungen.isEmpty() ? nullptr : wertungen.at(0));

    const Competition &c = texts.wettkampf;
    QString dateAndPlace;
    // Without a valid date and a place the field stays empty, so that no lone slash is printed.
    if (c.Datum.isValid() || !c.Ort.isEmpty())
        dateAndPlace = QLocale::system().toString(c.Datum, QLocale::ShortFormat) + QStringLiteral(" / ") + c.Ort;
    enum Row { Discipline, Best, Federation, Club, Name, DateAndPlace, Organiser };
    QList<Row> order{Best, Federation, Club, Name, DateAndPlace, Organiser};
    // The new rules show the discipline as the top row, the old ones as the bottom row; the other
    // six keep their order.
    if (newRules)
        order.prepend(Discipline);
    else
        order.append(Discipline);
    // Indexed by the Row value, not by the position on the page, so a label follows its row when
    // the order changes. A new Row member needs an entry at the matching index.
    const int labels[7] = {15, 6, 10, 11, 12, 13, 14};

    for (int i = 0; i < 7; ++i) {
        const int top = i == 0 ? 0 : first + (i - 1) * row;
        const int height = i == 0 ? first : row;
        // The upper three rows end at the number box, the others use the full width.
        const int end = i < 3 ? numberLeft : w;
        // The last row gets no rule because the line paintPage draws under the block closes it.
        if (i < 2)
            p->drawLine(0, top + height, numberLeft, top + height);
        else if (i < 6)
            p->drawLine(0, top + height, w, top + height);
        setPointSize(p, 8);
        p->drawText(QRect(0, top, c1, height), Qt::AlignRight | Qt::AlignVCenter, baseText(labels[order.at(i)]));
        const QRect value(c1 + indent, top, end - c1 - indent, height);
        setPointSize(p, 10);
        switch (order.at(i)) {
        case Discipline:
            if (newRules)
                setPointSize(p, 8);
            // An AK of 0 leaves the field blank.
            p->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, starter->AK == 0 ? QString() : texts.category);
            break;
        case Best:
            p->drawText(QRect(c1, top, c2, height), Qt::AlignCenter, texts.bestPoints);
            setPointSize(p, 8);
            p->drawText(QRect(c1 + c2, top, c3, height), Qt::AlignRight | Qt::AlignVCenter,
                        baseText(7) + QLatin1Char(' ') + baseText(8));
            setPointSize(p, 10);
            p->drawText(QRect(c1 + c2 + c3 + indent, top, c4 - indent, height), Qt::AlignLeft | Qt::AlignVCenter,
                        texts.bestDate);
            break;
        case Federation:
            p->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, texts.federation);
            break;
        case Club:
            p->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, texts.clubs);
            break;
        case Name:
            p->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, c.Name);
            break;
        case DateAndPlace:
            p->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, dateAndPlace);
            break;
        case Organiser:
            p->drawText(value, Qt::AlignLeft | Qt::AlignVCenter, c.Veranstalter);
            break;
        }
    }

    // This equals the bottom of the third row, so the thick edge falls on that row's rule: 24 + 2
    // * 21 = 66 for h = 150.
    const int boxHeight = first + 2 * row;
    setPointSize(p, 8);
    p->drawText(QRect(numberLeft, 0, w - numberLeft, row), Qt::AlignCenter, baseText(16));
    // Number 0 means none was assigned; only the caption is printed then.
    if (const int number = getStartnummer()) {
        setPointSize(p, 18);
        p->drawText(QRect(numberLeft, 0, w - numberLeft, boxHeight), Qt::AlignCenter, QString::number(number));
    }
    const QPen before = p->pen();
    p->setPen(thick);
    p->drawLine(numberLeft, 0, numberLeft, boxHeight);
    p->drawLine(numberLeft, boxHeight, w, boxHeight);
    p->setPen(before);
}

// Paints the table for one judgement, or for four when pageWidth is larger than w. The portrait
// columns are worked out from w first and then adapted, so both forms share their proportions. The
// caller must have the thin pen set.
void Wertungsbogen::paintExerciseTable(int w, int h, int pageWidth)
{
    QPainter *p = pagePainter;
    const QPen thin = p->pen();
    const QPen thick = thickPen(p);
    const bool landscape = w < pageWidth;
    const int judgementColumns = landscape ? 4 : 1;
    // One heading row plus 32 rows under the new rules (30 exercises and the rows before the start
    // and after the end), or plus 28 under the old ones. The training sheet adds four rows of
    // totals.
    int rows = newRules ? 33 : 29;
    if (landscape)
        rows += 4;

    const int a = w / 25;
    const int b = w * 7 / 100;
    const int v = w / 20;
    int c = w * 57 / 100;
    const int valueColumns = newRules ? 2 : 1;
    // The old rules have no tactical column, and its width goes to the text, so the total stays
    // the same.
    if (!newRules)
        c += v;
    // The marks get the remainder. For w = 1000 the columns are 40, 70, 570 and three times 50,
    // then 40 again for the percentage, which leaves 130; a judgement is then 40 + 50 + 130 = 220
    // wide.
    const int e = w - (a + b + (w * 57 / 100) + 3 * v + a);
    const int judgementWidth = a + v + e;
    // Fits four judgements into the page by changing only the text column. With w = 1000 and a
    // page width of 1500, the full form would need 4000 - 3 * 780 = 1660, so the text column
    // changes by -160, from 570 to 410.
    if (landscape)
        c += pageWidth - (4 * w - 3 * (a + b + (w * 57 / 100) + 2 * v));

    const int rowHeight = h / rows;
    // The heading takes the rounding rest: h = 1000 with 37 rows gives rows of 27 and a heading of
    // 28.
    const int heading = rowHeight + h % rows;
    const int tableRows = rows - (landscape ? 4 : 0);
    // Here tableRows counts the heading, hence the minus one; the landscape totals start below
    // this edge.
    const int tableBottom = heading + (tableRows - 1) * rowHeight;
    const int textLeft = a + b;
    const int valuesLeft = textLeft + c;
    const int judgementsLeft = valuesLeft + valueColumns * v;
    const int right = judgementsLeft + judgementColumns * judgementWidth;
    const int cell = e / 4;
    const int indent = mmX(p, 1.5);

    QList<Uebung> exercises;
    getUebungsListe(exercises);
    qDebug("print, got %d Uebungen", int(exercises.size()));

    // Heading.
    setPointSize(p, 8);
    p->drawText(QRect(0, 0, a, heading), Qt::AlignCenter, baseText(17));
    p->drawText(QRect(a, 0, b, heading), Qt::AlignCenter, baseText(18));
    const QRect textHeading(textLeft, 0, c, heading);
    p->drawText(textHeading, Qt::AlignCenter, baseText(19));
    if (newRules) {
        QFont tactical = p->font();
        const QFontMetrics metrics(tactical, p->device());
        bool tooWide = false;
        // Both captions are measured line by line, because they may hold line breaks and only the
        // widest line matters.
        for (int n : {20, 21}) {
            for (const QString &line : baseText(n).split(QLatin1Char('\n')))
                tooWide = tooWide || metrics.horizontalAdvance(line) > v;
        }
        if (tooWide)
            tactical.setPointSize(tactical.pointSize() - 1);
        // Only the tactical caption is set smaller; the normal font is put back for the caption
        // beside it.
        const QFont normal = p->font();
        p->setFont(tactical);
        p->drawText(QRect(valuesLeft, 0, v, heading), Qt::AlignCenter, baseText(21));
        p->setFont(normal);
        p->drawText(QRect(valuesLeft + v, 0, v, heading), Qt::AlignCenter, baseText(20));
    } else {
        p->drawText(QRect(valuesLeft, 0, v, heading), Qt::AlignCenter, baseText(20));
    }
    SheetPrintTexts texts;
    fillPrintHeader(texts, nullptr);
    // The checksum is printed only when there are exercises for it to stand for.
    if (!exercises.isEmpty())
        p->drawText(textHeading, Qt::AlignRight | Qt::AlignTop, texts.prufsumme + QStringLiteral("  "));

    // Padded with null up to the number of columns, so shown.at(k) is valid for each column and a
    // null one is printed as an empty form.
    QList<Wertung_t *> shown;
    for (int k = 0; k < judgementColumns; ++k)
        shown << (k < wertungen.size() ? wertungen.at(k) : nullptr);
    for (int k = 0; k < judgementColumns; ++k) {
        const int left = judgementsLeft + k * judgementWidth;
        const int half = heading / 2;
        Wertung_t *j = shown.at(k);
        QString place, name;
        if (j) {
            fillPrintHeader(texts, j);
            // Training sessions are told apart by their date and place, so these replace the name
            // and date used for competitions. Only the landscape heading shows them.
            if (texts.wettkampf.Name.startsWith(QLatin1String("Training"))) {
                name = texts.wettkampf.Datum.toString(QStringLiteral("yyyy-MM-dd"));
                place = texts.wettkampf.Ort;
            } else {
                name = texts.wettkampf.Name;
                place = texts.wettkampf.Datum.toString(QStringLiteral("dd/MM/yy"));
            }
        }
        p->drawText(QRect(left, 0, a + v, half), Qt::AlignCenter, !landscape || !j ? baseText(22) : place);
        p->drawText(QRect(left, half, a, heading - half), Qt::AlignCenter, QStringLiteral("%"));
        p->drawText(QRect(left + a, half, v, heading - half), Qt::AlignCenter, baseText(7));
        const int exLeft = left + a + v;
        // The marks column is divided into four only when there is a judgement; otherwise it stays
        // one open field with a caption.
        if (j) {
            p->drawText(QRect(exLeft, 0, e, half), Qt::AlignCenter, landscape ? name : baseText(24));
            const char *marks[4] = {"X", "~", "|", "O"};
            for (int m = 0; m < 4; ++m)
                p->drawText(QRect(exLeft + m * cell, half, cell, heading - half), Qt::AlignCenter,
                            QLatin1String(marks[m]));
            p->drawLine(exLeft, half, exLeft + e, half);
            for (int m = 1; m < 4; ++m)
                p->drawLine(exLeft + m * cell, half, exLeft + m * cell, tableBottom);
        } else {
            p->drawText(QRect(exLeft, 0, e, heading), Qt::AlignCenter, baseText(23));
        }
        p->drawLine(left, half, left + a + v, half);
        p->drawLine(left + a, half, left + a, tableBottom);
        p->drawLine(exLeft, 0, exLeft, tableBottom);
        // Shades the rows listed in timesM. The entries are 1-based table rows and a 0 ends the
        // list early: 1 is the first row under the heading, which under the new rules is the one
        // before the start. This happens before the horizontal rules and the row texts are drawn,
        // so they stay visible on the grey.
        if (landscape && j && j->timesTotal != 0) {
            for (int8_t byte : j->timesM) {
                if (byte == 0)
                    break;
                p->fillRect(QRect(left, heading + (byte - 1) * rowHeight + 1, judgementWidth, rowHeight),
                            QColor(208, 208, 208));
            }
        }
    }

    // Rules.
    for (int x : {a, textLeft, valuesLeft, judgementsLeft})
        p->drawLine(x, 0, x, tableBottom);
    if (newRules)
        p->drawLine(valuesLeft + v, 0, valuesLeft + v, tableBottom);
    for (int k = 1; k <= judgementColumns; ++k)
        p->drawLine(judgementsLeft + k * judgementWidth, 0, judgementsLeft + k * judgementWidth, tableBottom);
    // The edges at row 0 and at the bottom are left out because they follow with the thick pen.
    for (int r = 1; r < tableRows - 1; ++r)
        p->drawLine(0, heading + r * rowHeight, right, heading + r * rowHeight);
    p->setPen(thick);
    p->drawLine(0, heading, right, heading);
    p->drawLine(0, tableBottom, right, tableBottom);
    p->setPen(thin);

    // Rows.
    setPointSize(p, landscape ? 9 : 10);
    const QFont rowFont = p->font();
    for (int rowIndex = 0; rowIndex < tableRows - 1; ++rowIndex) {
        // Row numbers: with the new rules 0 before the start, 1 to 30, 31 after the end; else 1 to 28.
        const int number = newRules ? rowIndex : rowIndex + 1;
        const int top = heading + rowIndex * rowHeight;
        // QList::value returns a default Uebung for an index past the end, so a short list simply
        // gives rows without a valid code.
        const Uebung exercise = number >= 1 ? exercises.value(number - 1) : Uebung();
        const bool valid = exercise.code.isValid();
        qDebug("i=%d idx=%d valid=%d", number, number - 1, valid ? 1 : 0);
        qDebug() << exercise.code.text() << exercise.text << exercise.value;
        if (number >= 1 && number <= 30) {
            setBold(p, true);
            p->drawText(QRect(0, top, a, rowHeight), Qt::AlignCenter, QString::asprintf(" %d ", number));
            setBold(p, false);
        }
        const bool outer = newRules && (number == 0 || number == 31);
        // Marks may stand in the rows before the start and after the end, and in row 30, without
        // an exercise. Other rows without a valid code are left blank.
        if (!outer && number != 30 && !valid)
            continue;
        if (valid) {
            p->drawText(QRect(a, top, b, rowHeight), Qt::AlignCenter, exercise.code.text());
            const QString text = exercise.text;
            const QRect textRect(textLeft + indent, top, c - indent, rowHeight);
            QFont font = rowFont;
            // Tries up to three smaller sizes, for instance 9, 8 and 7 points from 10, and stops
            // at the first that fits. Text still too wide at the last size is drawn anyway.
            for (int smaller = 1; smaller <= 3
                                  && QFontMetrics(font, p->device()).horizontalAdvance(text) > textRect.width();
                 ++smaller)
                font.setPointSize(rowFont.pointSize() - smaller);
            p->setFont(font);
            p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter, text);
            p->setFont(rowFont);
            // The value belongs in the last value column, which is the second one under the new
            // rules because the tactical points come first.
            p->drawText(QRect(valuesLeft + (valueColumns - 1) * v, top, v, rowHeight), Qt::AlignCenter,
                        decimal(exercise.value, 1));
        }
        for (int k = 0; k < judgementColumns; ++k) {
            const Wertung_t *j = shown.at(k);
            // The list was filled from the front, so no further judgement follows the first null.
            if (!j)
                break;
            const Wertung_t::Marks &m = number == 0 ? j->beforeStart
                                        : number == 31 || (!newRules && number > 28) ? j->afterEnd
                                                                                     : j->exercises[number - 1];
            const int left = judgementsLeft + k * judgementWidth;
            const int tactical = outer ? 0 : tacticalOf(*j, number);
            // There is one tactical column for the whole table, so only the first judgement shown
            // supplies it.
            if (newRules && k == 0 && tactical != 0)
                p->drawText(QRect(valuesLeft, top, v, rowHeight), Qt::AlignCenter, points(tactical));
            // A percentage of 0 counts as no entry. Otherwise the points are the percentage of
            // value plus tactical points: 70 percent of 4.0 with 50 hundredths is 70 * 4.5 / 100 =
            // 3.15.
            if (m.P != 0) {
                p->drawText(QRect(left, top, a, rowHeight), Qt::AlignCenter, QString::number(m.P));
                if (valid)
                    p->drawText(QRect(left + a, top, v, rowHeight), Qt::AlignCenter,
                                decimal(m.P * (exercise.value + tactical / 100.0) / 100.0, 2));
            }
            const uint8_t counts[4] = {m.X, m.W, m.S, m.O};
            for (int n = 0; n < 4; ++n) {
                if (counts[n] != 0)
                    p->drawText(QRect(left + a + v + n * cell, top, cell, rowHeight), Qt::AlignCenter,
                                QString::number(counts[n]));
            }
        }
    }

    // The portrait page has its totals in the result box instead.
    if (!landscape)
        return;
    // Total rows of the training sheet.
    const int totalsTop = tableBottom;
    setPointSize(p, 9);
    // The value -1 marks the row of mark counts, which has no label. Texts 37 and 38 also label
    // the two deductions in paintResultBox, so the rows below must keep this order.
    const int labels[4] = {-1, 37, 38, 39};
    for (int row = 0; row < 4; ++row) {
        const QRect labelRect(textLeft, totalsTop + row * rowHeight, c - indent, rowHeight);
        if (labels[row] >= 0)
            p->drawText(labelRect, Qt::AlignRight | Qt::AlignVCenter, baseText(labels[row]));
    }
    for (int k = 0; k < judgementColumns; ++k) {
        const Wertung_t *j = shown.at(k);
        const int left = judgementsLeft + k * judgementWidth;
        if (!j) {
            // An unused column gets lines to write on, except in the row of mark counts.
            for (int row = 1; row < 4; ++row) {
                const int bottom = totalsTop + (row + 1) * rowHeight;
                p->drawLine(left, bottom, left + judgementWidth, bottom);
            }
            continue;
        }
        for (int n = 0; n < 4; ++n)
            p->drawText(QRect(left + a + v + n * cell, totalsTop, cell, rowHeight), Qt::AlignCenter,
                        QString::number(marksSum(*j, n)));
        const QRect row2(left, totalsTop + rowHeight, judgementWidth, rowHeight);
        p->drawText(row2, Qt::AlignRight | Qt::AlignVCenter, points(j->AbzugAusf));
        const QRect row3(left, totalsTop + 2 * rowHeight, judgementWidth, rowHeight);
        // Tactical points share the row with the deduction, on its left side, and are left out
        // when they are zero.
        if (const int t = tacticalSum(*j))
            p->drawText(row3, Qt::AlignLeft | Qt::AlignVCenter, points(t));
        p->drawText(row3, Qt::AlignRight | Qt::AlignVCenter, points(j->AbzugSchw));
        const QRect row4(left, totalsTop + 3 * rowHeight, judgementWidth, rowHeight);
        p->drawText(row4, Qt::AlignRight | Qt::AlignVCenter, points(resultOf(*j, starter->aufgestellt)));
        // The total time shares the last row with the result: left-aligned from about the marks
        // column, while the result is right-aligned.
        p->drawText(QRect(left + a + v - e / 4, row4.top(), judgementWidth, rowHeight),
                    Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(formatSeconds(j->timesTotal)));
    }
}

// Paints three columns of eight rows: signatures, the way from declared points to result, and the
// deductions. Without a judgement the labels remain, with lines for handwriting in place of many
// values.
void Wertungsbogen::paintResultBox(int w, int h)
{
    QPainter *p = pagePainter;
    const QPen thin = p->pen();
    const QPen thick = thickPen(p);
    const int q = h / 8;
    const int l = w * 34 / 100;
    const int m = w * 44 / 100;
    // The fixed 6 device pixels keep right-aligned numbers off the vertical line.
    const int middleRight = l + m - 6;
    const int rightLeft = l + m;
    const int valueLeft = w * 92 / 100;
    wertungen.first();
    const Wertung_t *j = wertungen.isEmpty() ? nullptr : wertungen.at(0);
    const int declared = starter->aufgestellt;
    auto rowRect = [&](int row, int left, int right) {
        const int top = row * q;
        // The last row takes the rounding rest: h = 100 gives rows of 12 and a last one of 16.
        const int height = row == 7 ? h - 7 * q : q;
        return QRect(left, top, right - left, height);
    };

    p->drawLine(l, 0, l, h);
    p->drawLine(l + m, 0, l + m, h);

    // Signatures.
    setPointSize(p, 8);
    setUnderline(p, true);
    p->drawText(rowRect(0, 0, l), Qt::AlignCenter, baseText(25));
    p->drawText(rowRect(3, l * 30 / 100, l * 95 / 100), Qt::AlignCenter, baseText(26));
    setUnderline(p, false);
    p->setPen(thick);
    p->drawLine(0, 3 * q, l, 3 * q);
    p->setPen(thin);
    p->drawLine(l * 5 / 100, int(0.93 * 3 * q), l * 95 / 100, int(0.93 * 3 * q));
    const int nameLabels[3] = {27, 28, 29};
    // Empty names leave the signature lines free to be filled in by hand.
    const QString names[3] = {j ? QString::fromUtf8(j->Ansager) : QString(),
                              j ? QString::fromUtf8(j->Schreiber) : QString(),
                              j ? QString::fromUtf8(j->Obmann) : QString()};
    for (int i = 0; i < 3; ++i) {
        const int row = 4 + i;
        p->drawText(rowRect(row, 0, l), Qt::AlignLeft | Qt::AlignBottom, QLatin1Char(' ') + baseText(nameLabels[i]));
        p->drawLine(l * 30 / 100, (row + 1) * q, l * 95 / 100, (row + 1) * q);
        if (j)
            p->drawText(rowRect(row, l * 30 / 100, l), Qt::AlignLeft | Qt::AlignBottom, names[i]);
    }

    // Totals.
    auto label = [&](int row, const QString &text, bool bold, int flags = Qt::AlignLeft | Qt::AlignVCenter) {
        setPointSize(p, 8);
        setBold(p, bold);
        p->drawText(rowRect(row, l, middleRight), flags, text);
        setBold(p, false);
    };
    auto value = [&](int row, const QString &text, int flags = Qt::AlignRight | Qt::AlignVCenter, int size = 10) {
        setPointSize(p, size);
        p->drawText(rowRect(row, l, middleRight), flags, text);
    };
    label(0, QLatin1Char(' ') + baseText(30), true);
    // The first row shows the declared points without the base points: with basePoints at 200, a
    // declared 45000 prints as 250.00. Nothing declared leaves the field blank.
    if (declared > 0)
        value(0, decimal(declared / 100.0 - basePoints(reglement), 2));
    int tactical = 0;
    if (newRules) {
        label(1, QLatin1Char(' ') + baseText(31), false);
        if (j) {
            tactical = tacticalSum(*j);
            value(1, points(tactical));
        }
    } else {
        label(1, QStringLiteral(" + Grundpunktzahl:"), false);
        value(1, QStringLiteral("200,00"));
    }
    // The subtotal is the declared points under the old rules. Under the new ones it includes the
    // tactical points and therefore needs a judgement.
    label(2, baseText(32), true);
    if (!newRules)
        value(2, points(declared));
    else if (j)
        value(2, points(declared + tactical));
    p->setPen(thick);
    p->drawLine(l, 3 * q, l + m, 3 * q);
    p->setPen(thin);
    label(3, QStringLiteral("  - ") + baseText(40), false);
    if (j)
        value(3, points(j->AbzugAusf + j->AbzugSchw), Qt::AlignRight | Qt::AlignTop);
    label(4, baseText(33), true);
    // n results summed in sum: the page's own and those of juries 2 and 3.
    int n = 1;
    int sum = 0;
    if (j) {
        sum = declared + tactical - j->AbzugAusf - j->AbzugSchw;
        value(4, points(sum), Qt::AlignRight | Qt::AlignTop);
    }
    p->setPen(thick);
    p->drawLine(l, 5 * q, l + m, 5 * q);
    p->setPen(thin);
    label(5, QLatin1Char(' ') + baseText(34), false);
    label(6, QLatin1Char(' ') + baseText(35), false);
    // Only the page of jury 1 collects the others. In portrait print removes one judgement per
    // page, so juries 2 and 3 are still behind it in the list at this point; they must follow it
    // directly, in that order.
    if (j && j->Gericht == 1) {
        for (int jury = 2; jury <= 3; ++jury) {
            const Wertung_t *other = jury - 1 < wertungen.size() ? wertungen.at(jury - 1) : nullptr;
            // Another competition or sheet may follow in the list, so both ids must match as well
            // as the jury number. A missing jury 2 does not stop jury 3 from being looked at.
            if (!other || other->Gericht != jury || other->WbID != j->WbID || other->WettID != j->WettID)
                continue;
            const int result = resultOf(*other, declared);
            // Juries 2 and 3 go to rows 5 and 6, beside the labels printed above.
            value(jury + 3, points(result), Qt::AlignRight | Qt::AlignVCenter, 8);
            ++n;
            sum += result;
        }
    }
    label(7, baseText(36), true);
    // The sum appears only if another jury was found, because otherwise it would repeat the result
    // in row 4.
    if (n != 1)
        value(7, points(sum));

    // Deductions.
    auto rightLabel = [&](int row, const QString &text, bool bold) {
        setPointSize(p, 8);
        setBold(p, bold);
        p->drawText(rowRect(row, rightLeft, w), Qt::AlignLeft | Qt::AlignVCenter, QLatin1Char(' ') + text);
        setBold(p, false);
    };
    auto rightValue = [&](int row, const QString &text) {
        setPointSize(p, 8);
        p->drawText(rowRect(row, valueLeft, w - 6), Qt::AlignRight | Qt::AlignVCenter, text);
    };
    // Draws a line in place of a missing value, so that the deduction can be entered by hand.
    auto blankLine = [&](int row) {
        p->setPen(thick);
        p->drawLine(valueLeft, (row + 1) * q, w, (row + 1) * q);
        p->setPen(thin);
    };
    rightLabel(0, baseText(38), false);
    if (j)
        rightValue(0, points(j->AbzugSchw));
    else
        blankLine(0);
    const char *factors[4] = {"X x 0,2 =", "~ x 0,5 =", "| x 1,0 =", "O x 2,0 ="};
    // The factors printed above, in hundredths and in the order marksSum expects: three X marks
    // give 3 * 20 = 60, that is 0.60.
    const int each[4] = {20, 50, 100, 200};
    const int third = (w - rightLeft) / 3;
    // The amounts use the right four fifths of the value column: w = 1000 puts valueLeft at 920
    // and this edge at 936.
    const int amountLeft = w - int(0.8 * (w - valueLeft));
    for (int kind = 0; kind < 4; ++kind) {
        const int row = 1 + kind;
        setPointSize(p, 8);
        p->drawText(rowRect(row, rightLeft, w), Qt::AlignCenter, QLatin1String(factors[kind]));
        const QRect countRect = rowRect(row, rightLeft + third * 20 / 100, rightLeft + third * 80 / 100);
        const QRect amountRect = rowRect(row, amountLeft, w);
        if (j) {
            const int count = marksSum(*j, kind);
            p->drawText(countRect, Qt::AlignCenter, QString::number(count));
            p->drawText(amountRect, Qt::AlignCenter, points(count * each[kind]));
        } else {
            p->drawLine(countRect.left(), countRect.bottom(), countRect.right(), countRect.bottom());
            p->drawLine(amountRect.left(), amountRect.bottom(), amountRect.right(), amountRect.bottom());
        }
    }
    rightLabel(5, baseText(37), false);
    // This is the stored deduction, not a sum of the four amounts printed above it.
    if (j)
        rightValue(5, points(j->AbzugAusf));
    else
        blankLine(5);
    rightLabel(6, baseText(40), true);
    if (j) {
        // The helper changes the size but does not touch the weight, so bold is set around the
        // call.
        setBold(p, true);
        rightValue(6, points(j->AbzugSchw + j->AbzugAusf));
        setBold(p, false);
    }
    p->drawLine(rightLeft, 7 * q, w, 7 * q);
    rightLabel(7, baseText(41), true);
    if (n != 1) {
        setPointSize(p, 10);
        setBold(p, true);
        // Adding 1 before the integer division rounds to the nearest hundredth for two or three
        // results, halves going up: 86851 / 2 becomes 43426, while 130000 / 3 stays 43333.
        p->drawText(rowRect(7, rightLeft, w), Qt::AlignCenter, points((sum + 1) / n));
        setBold(p, false);
    }
    setPointSize(p, 8);
    setBold(p, true);
    p->drawText(rowRect(7, rightLeft, w), Qt::AlignRight | Qt::AlignVCenter, baseText(42) + QLatin1Char(' '));
    setBold(p, false);
}
