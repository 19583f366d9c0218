/*
 * Draws the jury charts straight onto the painter. paint() takes the ranked list from the category
 * selector, passes over the entries that are not in state 4 and moves a cursor rectangle through
 * three slots per page. For each starter, paintJudgeCharts() reads the judgements, reduces up to
 * three of them to plain numbers and draws the bars, then the correlation rows below them. The
 * selector is created by optionWidget(), so paint() fails with a message until that has been
 * called once.
 */
#include "statisticscreator.h"

#include "acstartresultlist.h"
#include "autodeletelist.h"
#include "basetext.h"
#include "competition.h"
#include "conversions.h"
#include "korrelation.h"
#include "presentdisziselector.h"
#include "quonprint.h"
#include "starter_t.h"
#include "userprompt.h"
#include "wertung_t.h"
#include "wertungsbogen.h"
#include "wettkampfdb.h"

#include <QDebug>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace {

// What the charts show of one jury's judgement.
struct JuryValues
{
    int x = 0, w = 0, s = 0, o = 0;
    int cut10 = 0, cut50 = 0, cut100 = 0;
    int ausf = 0, schw = 0, takt = 0;
};

// Fault marks are summed over the start, the exercises and the end, whereas the P values are
// looked at for the exercises only. P values of 10, 10 and 50 give cut10 = 2 and cut50 = 1; any
// value other than 10, 50 and 100 is counted nowhere.
JuryValues juryValues(const Wertung_t &judgement)
{
    JuryValues v;
    auto count = [&v](const Wertung_t::Marks &m) {
        v.x += m.X;
        v.w += m.W;
        v.s += m.S;
        v.o += m.O;
    };
    count(judgement.beforeStart);
    for (const Wertung_t::Marks &m : judgement.exercises) {
        count(m);
        v.cut10 += m.P == 10;
        v.cut50 += m.P == 50;
        v.cut100 += m.P == 100;
    }
    count(judgement.afterEnd);
    v.ausf = judgement.AbzugAusf;
    v.schw = judgement.AbzugSchw;
    for (const Wertung_t::Tactical &t : judgement.tactical)
        v.takt += int(t.points);
    return v;
}

// The size stays set for all later text until the next call; paint() puts the original font back
// at its end.
void setPointSize(QPainter *painter, int points)
{
    QFont font = painter->font();
    font.setPointSize(points);
    painter->setFont(font);
}

// A text reading upwards, rotated about the point.
void drawRotated(QPainter *painter, int x, int y, const QPoint &at, const QString &text)
{
    // After the turn by -90 degrees positive x runs up the page and positive y to the right. A
    // point of (30, -30) therefore starts the text 30 units above and 30 units left of (x, y). The
    // save and restore keep the turn away from later drawing.
    painter->save();
    painter->translate(x, y);
    painter->rotate(-90);
    painter->drawText(at, text);
    painter->restore();
}

} // namespace

StatisticsCreator::StatisticsCreator(WettkampfDB *db, ReglementDB *rules, int id)
    : QuonDocCreator(db, rules, id)
{
}

WettkampfDB *StatisticsCreator::wettkampfDb() const
{
    // The constructor takes only a competition database.
    return static_cast<WettkampfDB *>(database);
}

void StatisticsCreator::setWettkampf(int id)
{
    // The base class goes first. Without a selector nothing more is needed, as optionWidget()
    // creates it later with the wettkampfId valid then.
    QuonDocCreator::setWettkampf(id);
    if (disziSelector)
        disziSelector->setWettkampf(id);
}

QString StatisticsCreator::title()
{
    return tr("Jury Statistik");
}

QWidget *StatisticsCreator::optionWidget(QWidget *parent)
{
    // Only the first call creates the selector; later calls return the same widget and ignore
    // their parent.
    if (!disziSelector)
        disziSelector = new PresentDisziSelector(parent, wettkampfDb(), reglement, wettkampfId, true);
    return disziSelector;
}

int StatisticsCreator::supportedOutputs()
{
    return PrintOutput | PreviewOutput | PdfOutput;
}

bool StatisticsCreator::paint(QPainter *painter)
{
    const QFont font = painter->font();
    if (!disziSelector) {
        showMessage(tr("Creator nicht instanziiert!"), PromptRequest::Critical);
        return false;
    }
    // Sizes are worked out from the resolution of the device, with 25.4 mm to the inch. At 600 dpi
    // mmX is about 23.6 and lineFactor about 9.8, so a line of 12 point text takes 117 units and
    // one of 14 point text 137.
    const double mmX = painter->device()->logicalDpiX() / 25.4;
    const double lineFactor = painter->device()->logicalDpiY() / 25.4 * 0.415;
    auto line = [lineFactor](int points) { return int(points * lineFactor); };

    // Thin lines vanish on paper; the preview shows them as they are.
    QPen pen = painter->pen();
    // Only a QPicture engine counts as the preview. Elsewhere the pen gets at least 0.2 mm and
    // never less than 2 units, which is 4 units at 600 dpi.
    if (!painter->paintEngine() || painter->paintEngine()->type() != QPaintEngine::Picture) {
        const int minPen = std::max(2, int(0.2 * mmX));
        if (pen.width() < minPen)
            pen.setWidth(minPen);
    }
    painter->setPen(pen);

    ACStartResultlist list = disziSelector->currentList(true);
    list.calcRanking();
    // This check and the next come before the first page is begun, so a failure leaves nothing
    // drawn.
    if (list.entries.isEmpty()) {
        showMessage(tr("Die Ergebnisliste ist noch leer!"), PromptRequest::Critical);
        return false;
    }
    Competition competition;
    if (!database->getCompetition(competition, wettkampfId)) {
        showMessage(tr("Wettkampfdaten nicht gefunden!"), PromptRequest::Critical);
        return false;
    }
    const QString heading = competition.Name + QLatin1Char(' ') + baseText(8) + QLatin1Char(' ')
                            + competition.Datum.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char(' ')
                            + baseText(9) + QLatin1Char(' ') + competition.Ort;
    qDebug() << heading << list.entries.size() << "Wertungen";

    QuonPrint print;
    int page = 0;
    QRect rect;
    if (!print.newPage(painter, &page, &rect))
        return page > 0;
    // The bounds are read once from the first page and reused for each later one.
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const double gap = 10 * mmX;
    // A slot is a third of the page less a gap of 10 mm. At 600 dpi a page 6000 units high gives h
    // = 1763, and the slots start at 0, 1999 and 3998 from the top.
    const int h = int(((y2 - y1 + 1) / 3) - gap);
    QRect cursor(QPoint(x1, y1), QPoint(x2, y1 + h - 1));
    int lastCategory = -1;

    for (const ACStartResult &entry : qAsConst(list.entries)) {
        // Skipped before the category is compared, so a category without any entry in state 4 gets
        // no heading page.
        if (entry.state != 4)
            continue;
        // The start value -1 makes the first starter open a heading too. That one uses the page
        // already begun, because the cursor still stands at the top; once a starter has been
        // drawn, the cursor lies below h and a new page is needed.
        if (entry.categoryKey != lastCategory) {
            if (h < cursor.top()) {
                if (!print.newPage(painter, &page, &rect))
                    break;
                cursor = QRect(QPoint(x1, y1), QPoint(x2, y1 - 1));
            }
            setPointSize(painter, 14);
            const int l = line(14);
            cursor.setBottom(cursor.top() + l - 1);
            painter->drawText(cursor, Qt::AlignHCenter | Qt::AlignTop, heading);
            cursor.translate(0, l);
            painter->drawText(cursor, Qt::AlignHCenter | Qt::AlignTop, entry.title);
            // The heading stands alone: the first starter goes to the next page.
            cursor.moveTop(y2);
            lastCategory = entry.categoryKey;
        }
        // Too little room for a whole slot. This is also the path taken after a heading, which has
        // moved the cursor to the bottom edge.
        if (y2 - cursor.top() < h) {
            if (!print.newPage(painter, &page, &rect))
                break;
            cursor = QRect(QPoint(x1, y1), QPoint(x2, y1 + h - 1));
        } else if (cursor.top() > y1) {
            // The next of the page's three block slots.
            const int q = (cursor.top() - y1) / h;
            // Going by the multiple of slot and gap evens out the extra text lines in the cursor.
            // With y1 = 0, h = 1763 and 12 point text at 600 dpi the first starter leaves the
            // cursor at 1997, so q is 1 and the second slot starts at 1999.
            const int t = int(q * (h + gap) + y1);
            cursor = QRect(QPoint(x1, t), QPoint(x2, t + h - 1));
        }
        setPointSize(painter, 12);
        const int l = line(12);
        painter->drawText(cursor, Qt::AlignLeft | Qt::AlignTop,
                          QString::number(entry.startNumber) + QStringLiteral("   ") + entry.name);
        // Two text lines are kept for the number and name; the charts get the rest of the slot.
        cursor.setTop(cursor.top() + 2 * l);
        paintJudgeCharts(painter, cursor, lineFactor, entry.sheetId);
        // Moves the cursor past the used slot, from where the next pass finds the following slot
        // or the need for a new page.
        cursor.setTop(cursor.top() + h);
        cursor.setBottom(cursor.bottom() + h);
    }
    painter->setFont(font);
    return page > 0;
}

void StatisticsCreator::paintJudgeCharts(QPainter *painter, QRect area, double lineFactor, int sheetId)
{
    AutoDeleteList<Wertung_t> judgements;
    // The list owns the judgements and frees them when this method ends, so they are valid for all
    // the drawing and for the correlation below.
    judgements.setAutoDelete(true);
    Wertung_t filter;
    filter.WbID = sheetId;
    filter.WettID = wettkampfId;
    wettkampfDb()->getWertung(judgements, &filter);
    setPointSize(painter, 10);

    const int x1 = area.left(), y1 = area.top(), x2 = area.right(), y2 = area.bottom();
    const int W = x2 - x1 + 1;
    // The width is a grid of 48 units. With the starts passed below, the fault marks stand at
    // units 2, 6, 10 and 14, the cuts at 21, 25 and 29, the deductions and tactical points at 36,
    // 40 and 44, each group three bars wide.
    const int u = W / 48;
    const int L = int(lineFactor * 10.0);
    // Below the base line there is room for four text lines (labels, then the panel titles) and
    // six units, five of which are the correlation rows.
    const int base = y2 - 6 * u - 4 * L;
    const int H = base - y1 + 1;
    const int labelY = base + L;
    const int third = W / 3;

    // Places without a judgement keep their zero values, so the loops over three juries may read
    // them.
    const int juries = std::min(3, judgements.size());
    JuryValues values[3];
    for (int j = 0; j < juries; ++j)
        values[j] = juryValues(*judgements.at(j));

    // A value equal to scale fills the whole height H: with H = 1200 and scale = 8, a value of 6
    // rises 900 units. The scale must not be 0, which is why the scales below start at 1.
    auto bar = [&](int a, int value, int scale) {
        const int top = int(base - double(value) * H / scale);
        painter->drawRect(QRect(QPoint(a, top), QPoint(a + u - 1, base - 1)));
    };
    auto barGroups = [&](int firstStart, const QList<int JuryValues::*> &fields, const QStringList &labels,
                         int labelShift) {
        // All fields of one call share the scale, so bars can be compared across its groups as
        // well as between juries.
        int scale = 1;
        for (int j = 0; j < 3; ++j) {
            for (int JuryValues::*field : fields)
                scale = std::max(scale, values[j].*field);
        }
        for (int g = 0; g < fields.size(); ++g) {
            const int start = x1 + (firstStart + 4 * g) * u;
            for (int j = 0; j < 3; ++j) {
                const int a = start + j * u;
                // A missing jury gets a flat bar at zero but no number, which sets it apart from a
                // jury that really gave none.
                const int value = j < juries ? values[j].*fields.at(g) : 0;
                bar(a, value, scale);
                if (j < juries)
                    drawRotated(painter, a + u, base, QPoint(30, -30), QString::number(value));
            }
            painter->drawText(QPoint(start + u - labelShift, labelY), labels.at(g));
        }
    };

    // Fault marks, then the difficulty cuts.
    barGroups(2, {&JuryValues::x, &JuryValues::w, &JuryValues::s, &JuryValues::o},
              {QStringLiteral("X"), QStringLiteral("W"), QStringLiteral("|"), QStringLiteral("O")}, 0);
    barGroups(21, {&JuryValues::cut10, &JuryValues::cut50, &JuryValues::cut100},
              {QStringLiteral("10%"), QStringLiteral("50%"), QStringLiteral("100%")}, W / 96);

    // Deductions and tactical points, scaled by the deductions of every judgement.
    int m3 = 1;
    for (int i = 0; i < judgements.size(); ++i)
        m3 = std::max({m3, judgements.at(i)->AbzugAusf, judgements.at(i)->AbzugSchw});
    painter->drawText(QPoint(x1 + 36 * u + W / 96, labelY), QStringLiteral("Ausf"));
    painter->drawText(QPoint(x1 + 40 * u + W / 96, labelY), QStringLiteral("Schw"));
    painter->drawText(QPoint(x1 + 44 * u + W / 96, labelY), QStringLiteral("Takt"));
    for (int j = 0; j < 3; ++j) {
        // The bars of one jury lie four units apart, one in each of the three groups.
        const int a = x1 + 36 * u + j * u;
        if (j < juries) {
            const JuryValues &v = values[j];
            bar(a, v.ausf, m3);
            bar(a + 4 * u, v.schw, m3);
            bar(a + 8 * u, v.takt, m3);
            // One turned coordinate system serves all three numbers: adding 4 * u to y moves the
            // text four units to the right on the page, to the next group.
            painter->save();
            painter->translate(a + u, base);
            painter->rotate(-90);
            painter->drawText(QPoint(30, -30), QString::fromLatin1(formatPoints(v.ausf)));
            painter->drawText(QPoint(30, 4 * u - 30), QString::fromLatin1(formatPoints(v.schw)));
            if (v.takt >= 0)
                painter->drawText(QPoint(30, 8 * u - 30), QString::fromLatin1(formatPoints(v.takt)));
            painter->restore();
        } else {
            // A missing jury shows only a stroke on the base line in each group.
            painter->drawLine(a, base, a + u, base);
            painter->drawLine(a + 4 * u, base, a + 5 * u, base);
            painter->drawLine(a + 8 * u, base, a + 9 * u, base);
        }
    }

    // The agreement of each pair of juries.
    Starter_t starter;
    wettkampfDb()->getStarterById(starter, sheetId);
    Wertungsbogen sheet(wettkampfDb(), &starter, nullptr, nullptr);
    // The judgements must be handed over before calcKorrelation(), which works on the sheet.
    sheet.setWertungen(judgements);
    QList<Korrelation> records;
    sheet.calcKorrelation(records);
    // A single record means one pair to compare. Its complement is added as a second panel, so 0.9
    // is joined by 0.1; the title below recognises this case by the size of 2.
    if (records.size() == 1) {
        const Korrelation &first = records.first();
        Korrelation miss;
        miss.x = 1 - first.x;
        miss.w = 1 - first.w;
        miss.s = 1 - first.s;
        miss.o = 1 - first.o;
        miss.p = 1 - first.p;
        records << miss;
    }
    const QStringList rowLabels{QStringLiteral("X"), QStringLiteral("W"), QStringLiteral("|"), QStringLiteral("O"),
                                QStringLiteral("%")};
    for (int k = 0; k < 3 && k < records.size(); ++k) {
        const int xk = x1 + k * (third - 1);
        QString title;
        if (k == 0)
            title = QStringLiteral("Korrelation 1 - 2:");
        else if (k == 1)
            title = records.size() == 2 ? QStringLiteral("FEHL-Korrelation 1 - 2:") : QStringLiteral("Korrelation 1 - 3:");
        else
            title = QStringLiteral("Korrelation 2 - 3:");
        painter->drawText(QPoint(xk + 2 * u, base + 3 * L), title);
        const Korrelation &r = records.at(k);
        const double rowValues[5] = {r.x, r.w, r.s, r.o, r.p};
        for (int i = 0; i < 5; ++i) {
            // The row reaches to the right edge of the area, but paintCorrelationRow() uses only
            // its vertical extent.
            const QRect row(QPoint(xk, base + 4 * L + i * u), QPoint(x2, base + 4 * L + (i + 1) * u - 1));
            painter->drawText(QPoint(xk + 3 * u, row.bottom() + 1 - 30), rowLabels.at(i));
            // The label takes the first four units of the panel and one unit stays free at its
            // end. With a width of 4800 a third is 1600 and u is 100, so a full bar is 1100 wide.
            paintCorrelationRow(painter, row, xk + 4 * u, third - 5 * u, rowValues[i]);
        }
    }
}

void StatisticsCreator::paintCorrelationRow(QPainter *painter, const QRect &row, int left, int fullWidth, double r)
{
    const QRect barRect(left, row.top(), int(fullWidth * r), row.height());
    painter->drawRect(barRect);
    const QString text = QString::asprintf("%3.1f%%", r * 100);
    // A long bar has room for the text at its inner right end; a short one would be overrun by it.
    // The 1 added to right() and bottom() makes up for QRect counting its last pixel as inside.
    if (r >= 0.75)
        painter->drawText(barRect, Qt::AlignRight | Qt::AlignVCenter, text);
    else
        painter->drawText(QPoint(barRect.right() + 1 + 30, row.bottom() + 1 - 30), text);
}
