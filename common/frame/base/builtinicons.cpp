/*
 * Paints a fixed set of numbered pictures in code and hands them out as pixmaps or icons. A
 * request finds the table row of its number, which gives the pixel size, an optional theme name
 * and whether a second picture for the off state exists. The picture is painted on first use and
 * kept in a cache that later requests share. Icons are put together from these cached pictures,
 * and where the row names a theme icon, the desktop's own icon takes precedence. The drawing
 * helpers share one painter, so a pen, brush or font set by one step stays in force for the next.
 */
#include "builtinicons.h"

#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// One row for each picture. The size and the flag steer rendering and icon building, while the
// drawing itself is chosen by number in drawPicture(). A new picture therefore needs both a row
// here and a case there.
struct IconEntry
{
    // Must equal the row's index. findEntry() goes by position, but render() passes this field on
    // to drawPicture(), so a misplaced row would yield another number's picture.
    int number;
    const char *themeName; // null: always the built-in picture
    // Width and height are in pixels and need not be equal. The square grid is stretched to fit,
    // so number 47 at 129 x 92 gets its shapes drawn wider than high.
    int width;
    int height;
    // True where drawPicture() looks at its second argument: 8, 33, 56, 60, 61, 73 and 85. These
    // rows have no theme name, because a theme icon would replace the on/off pair as a whole.
    bool hasSecond;
};

// Numbered 0 to 91 in order.
const IconEntry entries[] = {
    {0, "edit-cut", 32, 32, false},
    {1, "edit-copy", 32, 32, false},
    {2, "edit-paste", 32, 32, false},
    {3, "edit-undo", 32, 32, false},
    {4, "edit-redo", 32, 32, false},
    {5, "edit-delete", 32, 32, false},
    {6, "edit-clear", 32, 32, false},
    {7, "edit-find", 32, 32, false},
    {8, nullptr, 32, 32, true},
    {9, nullptr, 32, 32, false},
    {10, "format-text-bold", 32, 32, false},
    {11, "format-text-italic", 32, 32, false},
    {12, "format-text-underline", 32, 32, false},
    {13, "format-text-strikethrough", 32, 32, false},
    {14, "format-justify-left", 32, 32, false},
    {15, "format-justify-center", 32, 32, false},
    {16, "format-justify-right", 32, 32, false},
    {17, nullptr, 21, 17, false},
    {18, nullptr, 21, 17, false},
    {19, "document-open", 32, 32, false},
    {20, "document-new", 32, 32, false},
    {21, "window-close", 32, 32, false},
    {22, nullptr, 32, 32, false},
    {23, nullptr, 32, 32, false},
    {24, nullptr, 64, 64, false},
    {25, "document-save", 22, 22, false},
    {26, "document-print", 35, 34, false},
    {27, "document-print-preview", 34, 34, false},
    {28, "system-help", 34, 34, false},
    {29, "go-home", 16, 16, false},
    {30, nullptr, 33, 34, false},
    {31, nullptr, 32, 32, false},
    {32, nullptr, 32, 32, false},
    {33, nullptr, 64, 64, true},
    {34, "media-playback-start", 32, 32, false},
    {35, "go-down", 32, 31, false},
    {36, "go-up", 32, 31, false},
    {37, "go-next", 32, 32, false},
    {38, "go-previous", 32, 32, false},
    {39, "zoom-in", 32, 32, false},
    {40, "zoom-out", 32, 32, false},
    {41, nullptr, 32, 32, false},
    {42, nullptr, 32, 32, false},
    {43, "view-fullscreen", 32, 32, false},
    {44, "input-keyboard", 128, 128, false},
    {45, "input-tablet", 128, 128, false},
    {46, nullptr, 48, 48, false},
    {47, nullptr, 129, 92, false},
    {48, "x-office-document", 53, 52, false},
    {49, "x-office-spreadsheet", 128, 128, false},
    {50, nullptr, 64, 64, false},
    {51, nullptr, 32, 32, false},
    {52, "video-x-generic", 32, 32, false},
    {53, "image-x-generic", 32, 32, false},
    {54, "applications-internet", 32, 32, false},
    {55, "folder", 32, 32, false},
    {56, nullptr, 48, 48, true},
    {57, nullptr, 48, 48, false},
    {58, nullptr, 34, 34, false},
    {59, nullptr, 57, 55, false},
    {60, nullptr, 48, 48, true},
    {61, nullptr, 32, 32, true},
    {62, nullptr, 48, 48, false},
    {63, nullptr, 32, 32, false},
    {64, nullptr, 32, 32, false},
    {65, nullptr, 32, 32, false},
    {66, nullptr, 32, 32, false},
    {67, nullptr, 29, 32, false},
    {68, nullptr, 64, 64, false},
    {69, nullptr, 64, 64, false},
    {70, nullptr, 64, 63, false},
    {71, nullptr, 64, 64, false},
    {72, nullptr, 48, 48, false},
    {73, nullptr, 48, 48, true},
    {74, nullptr, 32, 32, false},
    {75, nullptr, 38, 38, false},
    {76, nullptr, 78, 86, false},
    {77, nullptr, 64, 64, false},
    {78, nullptr, 32, 32, false},
    {79, nullptr, 51, 32, false},
    {80, nullptr, 32, 28, false},
    {81, nullptr, 96, 96, false},
    {82, nullptr, 64, 64, false},
    {83, nullptr, 19, 32, false},
    {84, nullptr, 64, 44, false},
    {85, nullptr, 32, 32, true},
    {86, nullptr, 48, 48, false},
    {87, nullptr, 48, 48, false},
    {88, nullptr, 48, 48, false},
    {89, nullptr, 48, 48, false},
    {90, nullptr, 48, 48, false},
    {91, nullptr, 48, 48, false},
};
// The count comes from the array itself, so the range check in findEntry() cannot drift away from
// the table.
constexpr int entryCount = int(sizeof entries / sizeof entries[0]);
// Catches a missing or extra row at build time, but not rows in the wrong order.
static_assert(entryCount == 92, "the pictures are numbered 0 to 91");

// The result points into the constant table, so it stays valid for the whole run and must not be
// deleted. Null means the number is unknown, and both public functions turn that into an empty
// result.
const IconEntry *findEntry(int number)
{
    if (number < 0 || number >= entryCount)
        return nullptr;
    // Direct indexing works because the rows stand in number order without gaps.
    return &entries[number];
}

// Colours of the drawings.
const QColor ink(0x33, 0x3b, 0x46);
// Besides filling sheets of paper, it serves as a light line colour on dark ground, as for the
// grooves of picture 5.
const QColor paper(0xfb, 0xfb, 0xf7);
const QColor blue(0x2f, 0x6f, 0xb7);
const QColor green(0x3a, 0x9a, 0x48);
const QColor red(0xc8, 0x32, 0x2b);
const QColor amber(0xe8, 0xa3, 0x1c);
const QColor folderYellow(0xe9, 0xc0, 0x4f);
// Also the colour of the off state in the second pictures of 8, 33, 56, 61, 73 and 85. Picture 60
// shows its off state with a red lamp instead.
const QColor grey(0x9a, 0xa0, 0xa6);

// Every picture is drawn on a 100 x 100 grid stretched over its size.
class Canvas
{
public:
    // Keeps a reference, so the painter must outlive the canvas. render() creates both as locals
    // in that order.
    explicit Canvas(QPainter &p) : p(p) {}

    void pen(const QColor &c, qreal width = 5)
    {
        // Round caps and joins reach half the pen width beyond the given points. The tick of
        // picture 9 has width 14 and ends at x 88, so its paint runs to 95. Coordinates need that
        // much room to the edge of the grid.
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    }
    void noPen() { p.setPen(Qt::NoPen); }
    void brush(const QColor &c) { p.setBrush(c); }
    void noBrush() { p.setBrush(Qt::NoBrush); }

    void rect(qreal x, qreal y, qreal w, qreal h, qreal radius = 0)
    {
        // With the default radius of 0 the corners are square. Outline and filling come from the
        // pen and brush set before.
        p.drawRoundedRect(QRectF(x, y, w, h), radius, radius);
    }
    void ellipse(qreal cx, qreal cy, qreal rx, qreal ry) { p.drawEllipse(QPointF(cx, cy), rx, ry); }
    void line(qreal x1, qreal y1, qreal x2, qreal y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }
    void polygon(std::initializer_list<QPointF> points) { p.drawPolygon(QPolygonF(points)); }
    void polyline(std::initializer_list<QPointF> points) { p.drawPolyline(QPolygonF(points)); }
    // Angles are in degrees, starting at three o'clock and running counter-clockwise.
    void arc(qreal cx, qreal cy, qreal r, int startDeg, int spanDeg)
    {
        // QPainter counts in sixteenths of a degree and takes the box around the full circle. For
        // centre (50, 40), radius 20, start 0 and span 180, the box is (30, 20) with side 40, and
        // the arc runs from (70, 40) over the top to (30, 40).
        p.drawArc(QRectF(cx - r, cy - r, 2 * r, 2 * r), startDeg * 16, spanDeg * 16);
    }
    // Centres the string in the box. The size is in points before the painter's scaling: the
    // question mark of picture 28 has size 42 and, at 34 pixels, is scaled by 0.34 to about 14
    // points.
    void text(const QRectF &box, const QString &s, qreal size, bool bold = true, bool italic = false,
              const QColor &c = ink)
    {
        // If this font is not installed, Qt picks a substitute, so letter widths may vary between
        // systems. Centring in the box keeps the text in place all the same.
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(size);
        f.setBold(bold);
        f.setItalic(italic);
        f.setStyleStrategy(QFont::PreferAntialias);
        p.setFont(f);
        // Replaces the current pen with a one unit wide pen in the text colour. Outlines and lines
        // drawn after a text need their own pen() call first.
        p.setPen(c);
        p.drawText(box, Qt::AlignCenter, s);
    }

    // Motifs used by several pictures.
    void page(qreal x, qreal y, qreal w, qreal h, const QColor &fill = paper)
    {
        pen(ink, 3);
        brush(fill);
        // The fold takes 28 percent of the width on both sides of the corner. For a sheet 50 wide
        // that is 14, so the top edge ends 14 before the right side and the right side starts 14
        // below the top.
        const qreal fold = w * 0.28;
        polygon({{x, y}, {x + w - fold, y}, {x + w, y + fold}, {x + w, y + h}, {x, y + h}});
        noBrush();
        // Draws the two inner edges of the fold. The slanted edge is already part of the sheet's
        // outline.
        polyline({{x + w - fold, y}, {x + w - fold, y + fold}, {x + w, y + fold}});
    }
    // Stands in for written lines. y is the middle of the first line, and the grey pen stays set
    // afterwards.
    void textLines(qreal x, qreal y, qreal w, int count, qreal gap = 10, const QColor &c = grey)
    {
        pen(c, 4);
        // Each third line is cut to 60 percent so that it looks like the end of a paragraph. With
        // a width of 38 and three lines, the first two are 38 long and the last 22.8.
        for (int i = 0; i < count; ++i)
            line(x, y + i * gap, x + w * (i % 3 == 2 ? 0.6 : 1.0), y + i * gap);
    }
    // The back with its raised part is drawn first in a darker shade, then the front covers all
    // but its top strip.
    void folder(qreal x, qreal y, qreal w, qreal h, const QColor &fill = folderYellow)
    {
        pen(fill.darker(150), 3);
        brush(fill.darker(115));
        // The left 35 percent of the upper edge lies 8 lower than the rest, and the slope up to
        // the raised part ends at 45 percent.
        polygon({{x, y + 8}, {x + w * 0.35, y + 8}, {x + w * 0.45, y}, {x + w, y}, {x + w, y + h}, {x, y + h}});
        brush(fill);
        // Starts 16 lower and is 16 shorter, so front and back share the same bottom edge at y +
        // h.
        rect(x, y + 16, w, h - 16, 3);
    }
    // A straight shaft with a triangular head whose tip lies exactly on (x2, y2). The head grows
    // with the width, so the arrow should be clearly longer than 1.9 times its width, or no shaft
    // is left.
    void arrow(qreal x1, qreal y1, qreal x2, qreal y2, const QColor &c, qreal width = 12)
    {
        const qreal angle = qAtan2(y2 - y1, x2 - x1);
        const qreal head = width * 1.9;
        const QPointF tip(x2, y2);
        // The point where the shaft ends and the head begins. For picture 35, from (50, 8) to (50,
        // 92) with width 18, the head is 34.2 long and this point is (50, 57.8).
        const QPointF base(x2 - head * qCos(angle), y2 - head * qSin(angle));
        pen(c, width);
        // Flat caps end the shaft exactly at its points. A round cap would add half the width,
        // which for picture 35 means starting at y -1 instead of 8, off the grid.
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::FlatCap));
        line(x1, y1, base.x(), base.y());
        noPen();
        brush(c);
        // A vector at right angles to the arrow, three quarters of the head's length. Added and
        // subtracted at the base, it gives the two back corners: 25.65 to either side of x 50 in
        // picture 35.
        const QPointF n(-qSin(angle) * head * 0.75, qCos(angle) * head * 0.75);
        polygon({tip, base + n, base - n});
    }
    // The handle is drawn first and begins at the rim, so the lens covers its inner end. It
    // reaches 1.7 radii to the right and down: with centre 40 and radius 26 it ends at 84.2.
    void magnifier(qreal cx, qreal cy, qreal r)
    {
        pen(ink, 9);
        line(cx + r * 0.7, cy + r * 0.7, cx + r * 1.7, cy + r * 1.7);
        pen(ink, 6);
        brush(QColor(0xd8, 0xe8, 0xf6));
        ellipse(cx, cy, r, r);
    }
    // A head and shoulders figure without an outline. At scale 1 it is 62 high and 44 wide, so
    // picture 46, with top 10 and scale 1.3, ends at y 90.6.
    void person(qreal cx, qreal top, qreal scale, const QColor &c)
    {
        noPen();
        brush(c);
        ellipse(cx, top + 12 * scale, 11 * scale, 11 * scale);
        QPainterPath body;
        body.moveTo(cx - 22 * scale, top + 62 * scale);
        // Both control points lie straight above the ends of the base, which makes a dome. At
        // scale 1 its top is 35 below the figure's top, while the head ends at 23, so a gap of 12
        // forms the neck.
        body.cubicTo(cx - 22 * scale, top + 26 * scale, cx + 22 * scale, top + 26 * scale, cx + 22 * scale,
                     top + 62 * scale);
        body.closeSubpath();
        p.drawPath(body);
    }
    // A rim with six spokes, 60 degrees apart, starting at the right. The brush is switched off so
    // that whatever lies behind stays visible, and the thin spoke pen remains set.
    void wheel(qreal cx, qreal cy, qreal r, const QColor &c)
    {
        pen(c, 5);
        noBrush();
        ellipse(cx, cy, r, r);
        pen(c, 2);
        for (int i = 0; i < 6; ++i) {
            const qreal a = i * M_PI / 3;
            line(cx, cy, cx + r * qCos(a), cy + r * qSin(a));
        }
    }
    // A filled disc over nearly the whole grid with white text in its middle. Later steps can draw
    // their own sign on top, as pictures 21 and 63 do.
    void badge(const QColor &c, const QString &s, qreal size)
    {
        pen(c.darker(140), 4);
        brush(c);
        ellipse(50, 50, 44, 44);
        text(QRectF(0, 0, 100, 100), s, size, true, false, Qt::white);
    }
    void strike(const QColor &c = red)
    {
        pen(c, 9);
        line(12, 12, 88, 88);
    }
    // The button on top spans y from cy - r - 12 to cy - r - 2. For picture 50, with centre 56 and
    // radius 38, that is 6 to 16, just above the dial's edge at 18. Callers must leave this room
    // above the dial.
    void stopwatch(qreal cx, qreal cy, qreal r)
    {
        pen(ink, 5);
        brush(paper);
        rect(cx - 6, cy - r - 12, 12, 10, 2);
        ellipse(cx, cy, r, r);
        pen(red, 5);
        line(cx, cy, cx, cy - r * 0.75);
        pen(ink, 5);
        line(cx, cy, cx + r * 0.5, cy + r * 0.2);
    }

    QPainter &p;
};

// The shared look of the file type pictures: a sheet with a coloured band across it. The text
// lines lie at y 24, 34 and 44, above the band that begins at 56, and the band sticks out to the
// left of the sheet.
void drawDocumentWithLabel(Canvas &c, const QString &label, const QColor &colour)
{
    c.page(18, 4, 64, 92);
    c.textLines(28, 24, 38, 3);
    c.noPen();
    c.brush(colour);
    c.rect(6, 56, 70, 30, 5);
    c.text(QRectF(6, 56, 70, 30), label, 15, true, false, Qt::white);
}

// The first or second picture of a number, drawn on the 100 x 100 grid.
void drawPicture(Canvas &c, int number, bool second)
{
    // Each case sets the pens and brushes it needs and relies on its steps running in order, since
    // later shapes cover earlier ones. The cases share the painter only within one picture,
    // because render() makes a new painter each time.
    switch (number) {
    case 0: // cut
        c.pen(ink, 6);
        c.line(30, 10, 66, 66);
        c.line(70, 10, 34, 66);
        c.pen(red, 7);
        c.noBrush();
        c.ellipse(28, 78, 13, 13);
        c.ellipse(72, 78, 13, 13);
        break;
    case 1: // copy
        // The rear sheet comes first so that the front one overlaps it.
        c.page(10, 6, 52, 66);
        c.page(38, 28, 52, 66);
        c.textLines(46, 52, 30, 3);
        break;
    case 2: // paste
        c.pen(ink, 4);
        c.brush(QColor(0xb9, 0x86, 0x4a));
        c.rect(12, 12, 62, 80, 6);
        c.brush(grey);
        c.rect(30, 4, 26, 16, 4);
        c.page(44, 36, 46, 58);
        break;
    case 3: // undo
    case 4: { // redo
        const bool undo = number == 3;
        c.pen(blue, 11);
        c.noBrush();
        c.arc(50, 60, 28, undo ? 0 : 0, undo ? 160 : 180);
        if (undo)
            c.arrow(40, 32, 14, 52, blue, 11);
        else
            c.arrow(60, 32, 86, 52, blue, 11);
        break;
    }
    case 5: // delete
        c.pen(ink, 4);
        c.brush(grey);
        c.rect(22, 24, 56, 70, 5);
        c.rect(14, 12, 72, 12, 3);
        c.pen(paper, 5);
        c.line(38, 36, 38, 82);
        c.line(62, 36, 62, 82);
        break;
    case 6: // clear
        // Moves the origin to the middle of the grid, so that the turn is about the centre and the
        // following coordinates count from there.
        c.p.translate(50, 50);
        c.p.rotate(-35);
        c.pen(ink, 4);
        c.brush(QColor(0xf2, 0x9b, 0xb2));
        c.rect(-34, -16, 48, 32, 5);
        c.brush(paper);
        c.rect(14, -16, 24, 32, 5);
        // This drops the scaling set by render() as well as the move and the turn. Anything drawn
        // after it would be placed in plain pixels instead of grid units, so it has to stay the
        // last drawing step.
        c.p.resetTransform();
        break;
    case 7: // find
        c.magnifier(40, 40, 26);
        break;
    case 8: // edit toggle: a pencil, grey when off
        c.p.translate(50, 50);
        // A turn by 45 degrees clockwise brings the tip from straight below the centre to the
        // lower left, at about (17, 83) on the grid.
        c.p.rotate(45);
        c.pen(ink, 4);
        c.brush(second ? grey : amber);
        c.rect(-12, -44, 24, 66, 3);
        c.brush(second ? QColor(0xdd, 0xdd, 0xdd) : QColor(0xf3, 0xd9, 0xb1));
        c.polygon({{-12, 22}, {12, 22}, {0, 46}});
        // Clears the scaling of render() too, so it must come last here as well.
        c.p.resetTransform();
        break;
    case 9: // check
        c.pen(green, 14);
        c.polyline({{14, 54}, {40, 80}, {88, 22}});
        break;
    case 10: c.text(QRectF(0, 0, 100, 100), QStringLiteral("B"), 60, true); break;
    case 11: c.text(QRectF(0, 0, 100, 100), QStringLiteral("I"), 60, false, true); break;
    case 12:
        c.text(QRectF(0, -8, 100, 100), QStringLiteral("U"), 56, false);
        c.pen(ink, 6);
        c.line(24, 90, 76, 90);
        break;
    case 13:
        c.text(QRectF(0, 0, 100, 100), QStringLiteral("S"), 60, false);
        c.pen(red, 6);
        c.line(12, 52, 88, 52);
        break;
    case 14:
    case 15:
    case 16: // justify left, centre, right
        c.pen(ink, 8);
        // Long lines of 76 alternate with short ones of 50. The long ones run from 12 to 88 in all
        // three pictures, and only the short ones move: they start at 12 for left, 25 for centre
        // and 38 for right.
        for (int i = 0; i < 5; ++i) {
            const qreal w = i % 2 ? 50 : 76;
            const qreal x = number == 14 ? 12 : number == 15 ? 50 - w / 2 : 88 - w;
            c.line(x, 16 + i * 17, x + w, 16 + i * 17);
        }
        break;
    case 17: // small triangle left
        c.noPen();
        c.brush(ink);
        c.polygon({{20, 50}, {80, 10}, {80, 90}});
        break;
    case 18: // small triangle right
        c.noPen();
        c.brush(ink);
        c.polygon({{80, 50}, {20, 10}, {20, 90}});
        break;
    case 19: // open
        c.folder(6, 20, 80, 70);
        c.arrow(60, 70, 60, 8, green, 10);
        break;
    case 20: // new
        c.page(16, 6, 62, 88);
        c.noPen();
        c.brush(amber);
        c.ellipse(74, 26, 18, 18);
        c.text(QRectF(56, 8, 36, 36), QStringLiteral("+"), 26, true, false, Qt::white);
        break;
    case 21: // close, quit
        c.badge(red, QString(), 10);
        c.pen(Qt::white, 11);
        c.line(32, 32, 68, 68);
        c.line(68, 32, 32, 68);
        break;
    case 22: // list
        c.pen(ink, 4);
        c.brush(paper);
        c.rect(10, 10, 80, 80, 6);
        for (int i = 0; i < 4; ++i) {
            c.noPen();
            c.brush(blue);
            c.ellipse(26, 26 + i * 16, 5, 5);
            c.pen(grey, 5);
            c.line(38, 26 + i * 16, 78, 26 + i * 16);
        }
        break;
    case 23: // the user's working folder
        c.folder(6, 12, 88, 78);
        c.wheel(50, 60, 20, blue);
        break;
    case 24: // bicycle
    case 69:
        c.wheel(26, 64, 20, ink);
        c.wheel(74, 64, 20, ink);
        c.pen(red, 6);
        c.polyline({{26, 64}, {44, 34}, {70, 34}, {74, 64}});
        c.polyline({{44, 34}, {52, 64}, {70, 34}});
        c.line(40, 24, 50, 24);
        c.line(70, 34, 66, 20);
        c.line(60, 20, 72, 20);
        break;
    case 25: // save
        c.pen(ink, 5);
        c.brush(blue);
        c.rect(8, 8, 84, 84, 8);
        c.brush(paper);
        c.rect(24, 8, 52, 34, 2);
        c.brush(grey);
        c.rect(26, 60, 48, 32, 2);
        break;
    case 26: // print
        // The sheet going in is drawn before the housing, which hides its lower end. The sheet
        // coming out is drawn after it and lies in front.
        c.page(24, 4, 52, 44);
        c.pen(ink, 4);
        c.brush(grey);
        c.rect(6, 40, 88, 40, 8);
        c.page(24, 64, 52, 32);
        c.noPen();
        c.brush(green);
        c.ellipse(82, 52, 5, 5);
        break;
    case 27: // print preview
        c.page(10, 4, 64, 90);
        c.textLines(20, 28, 40, 4);
        c.magnifier(58, 58, 18);
        break;
    case 28: c.badge(blue, QStringLiteral("?"), 42); break; // help
    case 29: // home
        c.pen(ink, 6);
        c.brush(red);
        c.polygon({{50, 6}, {94, 46}, {6, 46}});
        c.brush(paper);
        c.rect(18, 46, 64, 48);
        c.brush(QColor(0xb9, 0x86, 0x4a));
        c.rect(42, 64, 18, 30);
        break;
    case 30: // test
        c.pen(ink, 5);
        c.brush(paper);
        c.rect(10, 10, 80, 80, 10);
        c.pen(green, 12);
        c.polyline({{24, 52}, {42, 70}, {76, 30}});
        break;
    case 31: // insert a row
    case 32: { // delete a row
        c.pen(ink, 4);
        c.brush(paper);
        c.rect(6, 10, 70, 76, 4);
        c.pen(grey, 4);
        // Divides the sheet's height of 76 into four rows of 19, with lines at y 29, 48 and 67.
        for (int i = 1; i < 4; ++i)
            c.line(6, 10 + i * 19, 76, 10 + i * 19);
        c.noPen();
        c.brush(number == 31 ? green : red);
        c.ellipse(74, 72, 22, 22);
        c.text(QRectF(52, 50, 44, 44), number == 31 ? QStringLiteral("+") : QStringLiteral("\u2212"), 30,
               true, false, Qt::white);
        break;
    }
    case 33: // send the score sheet again; grey when off
        c.page(10, 6, 60, 86);
        c.textLines(20, 32, 36, 4);
        c.arrow(44, 76, 94, 76, second ? grey : green, 12);
        break;
    case 34: // play
        c.noPen();
        c.brush(green);
        c.polygon({{22, 10}, {88, 50}, {22, 90}});
        break;
    case 35: c.arrow(50, 8, 50, 92, blue, 18); break;  // down
    case 36: c.arrow(50, 92, 50, 8, blue, 18); break;  // up
    case 37: c.arrow(8, 50, 92, 50, blue, 18); break;  // next
    case 38: c.arrow(92, 50, 8, 50, blue, 18); break;  // previous
    case 39:
    case 40: // zoom in, out
        c.magnifier(40, 40, 28);
        c.pen(ink, 7);
        c.line(26, 40, 54, 40);
        // Both pictures share the lens and the horizontal bar, and the upright bar turns the minus
        // into a plus.
        if (number == 39)
            c.line(40, 26, 40, 54);
        break;
    case 41:
    case 42: { // to the first, to the last
        c.noPen();
        c.brush(ink);
        const bool first = number == 41;
        // Mirrors the drawing about x 50. With d = 1 the tips point right, at 86 and 52, and with
        // d = -1 they point left, at 14 and 48. The bar cannot be mirrored by a sign, as a
        // rectangle starts at its left edge, so its x is chosen separately.
        const qreal d = first ? -1 : 1;
        c.polygon({{50 + d * 36, 50}, {50 - d * 4, 14}, {50 - d * 4, 86}});
        c.polygon({{50 + d * 2, 50}, {50 - d * 38, 14}, {50 - d * 38, 86}});
        c.rect(first ? 8 : 84, 14, 8, 72);
        break;
    }
    case 43: // full screen
        c.pen(ink, 5);
        c.noBrush();
        c.rect(22, 22, 56, 56, 4);
        c.arrow(30, 30, 6, 6, blue, 7);
        c.arrow(70, 30, 94, 6, blue, 7);
        c.arrow(30, 70, 6, 94, blue, 7);
        c.arrow(70, 70, 94, 94, blue, 7);
        break;
    case 44: // keyboard
        c.pen(ink, 3);
        c.brush(grey);
        c.rect(4, 26, 92, 50, 6);
        c.brush(paper);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 8; ++col)
                c.rect(9 + col * 11, 31 + row * 11, 9, 9, 1.5);
        }
        c.rect(25, 64, 50, 8, 1.5);
        break;
    case 45: // tablet
        c.pen(ink, 4);
        c.brush(ink);
        c.rect(14, 4, 72, 92, 8);
        c.brush(QColor(0xd8, 0xe8, 0xf6));
        c.rect(20, 12, 60, 72, 2);
        c.noPen();
        c.brush(grey);
        c.ellipse(50, 90, 3, 3);
        break;
    case 46: c.person(50, 10, 1.3, blue); break; // a judge
    case 47: // the federation's registration file
        c.page(6, 4, 54, 92);
        c.textLines(14, 26, 30, 4);
        c.noPen();
        c.brush(QColor(0x1f, 0x4e, 0x8c));
        c.rect(40, 40, 56, 40, 6);
        c.text(QRectF(40, 40, 56, 40), QStringLiteral("XML"), 14, true, false, Qt::white);
        c.noPen();
        c.brush(folderYellow);
        c.rect(40, 82, 56, 8, 2);
        break;
    case 48: // office document
        c.page(14, 4, 72, 92);
        c.textLines(24, 28, 50, 6, 11);
        break;
    case 49: // spreadsheet
        c.page(12, 4, 76, 92);
        c.pen(green, 2.5);
        // Six lines from y 30 to 85 and four from x 20 to 80 meet at the edges, giving a closed
        // grid of five rows by three columns.
        for (int i = 0; i < 6; ++i)
            c.line(20, 30 + i * 11, 80, 30 + i * 11);
        for (int i = 0; i < 4; ++i)
            c.line(20 + i * 20, 30, 20 + i * 20, 85);
        break;
    case 50: c.stopwatch(50, 56, 38); break; // timing
    case 51: drawDocumentWithLabel(c, QStringLiteral("PDF"), red); break;
    case 52: // tutorials
        c.pen(ink, 4);
        c.brush(ink);
        c.rect(6, 16, 88, 62, 5);
        c.noPen();
        c.brush(Qt::white);
        c.polygon({{40, 30}, {66, 47}, {40, 64}});
        c.pen(ink, 6);
        c.line(30, 90, 70, 90);
        break;
    case 53: // picture
        c.pen(ink, 4);
        c.brush(QColor(0xd8, 0xe8, 0xf6));
        c.rect(6, 14, 88, 72, 4);
        c.noPen();
        c.brush(green);
        c.polygon({{10, 82}, {40, 44}, {62, 70}, {74, 58}, {90, 82}});
        c.brush(amber);
        c.ellipse(72, 32, 9, 9);
        break;
    case 54: // internet
        c.pen(blue, 5);
        c.brush(QColor(0xd8, 0xe8, 0xf6));
        c.ellipse(50, 50, 42, 42);
        c.noBrush();
        c.ellipse(50, 50, 18, 42);
        c.line(8, 50, 92, 50);
        c.line(50, 8, 50, 92);
        // A flat bow cut from a large circle centred below the globe, with its crest at y 42. The
        // next arc mirrors it from above, reaching down to y 58.
        c.arc(50, 110, 68, 60, 60);
        c.arc(50, -10, 68, 240, 60);
        break;
    case 55: c.folder(6, 14, 88, 74); break;
    case 56: // clock sound on / off
        c.pen(ink, 4);
        c.brush(second ? grey : ink);
        c.polygon({{10, 38}, {28, 38}, {50, 18}, {50, 82}, {28, 62}, {10, 62}});
        c.noBrush();
        if (second) {
            c.pen(red, 8);
            c.line(62, 34, 90, 66);
            c.line(90, 34, 62, 66);
        } else {
            c.pen(green, 6);
            // Starting at -50 with a span of 100 places the arc evenly about three o'clock, so the
            // sound waves open to the right, away from the loudspeaker.
            c.arc(50, 50, 18, -50, 100);
            c.arc(50, 50, 32, -50, 100);
        }
        break;
    case 57: c.stopwatch(50, 56, 36); break; // the clock
    case 58: // stations on the network
        c.pen(ink, 4);
        c.brush(QColor(0xd8, 0xe8, 0xf6));
        c.rect(4, 10, 40, 30, 3);
        c.rect(56, 60, 40, 30, 3);
        c.pen(green, 6);
        c.polyline({{24, 40}, {24, 75}, {56, 75}});
        break;
    case 59: { // ranking
        c.pen(ink, 4);
        c.brush(amber);
        QPainterPath cup;
        cup.moveTo(26, 8);
        cup.lineTo(74, 8);
        cup.cubicTo(74, 48, 60, 58, 50, 58);
        cup.cubicTo(40, 58, 26, 48, 26, 8);
        c.p.drawPath(cup);
        c.noBrush();
        c.arc(26, 24, 12, 90, 180);
        c.arc(74, 24, 12, -90, 180);
        c.brush(amber);
        c.rect(44, 58, 12, 18);
        c.rect(30, 76, 40, 14, 3);
        break;
    }
    case 60: // traffic light: green on, red off
        c.pen(ink, 4);
        c.brush(ink);
        c.rect(28, 4, 44, 92, 10);
        c.noPen();
        // Both lamps are always drawn, the unlit one in a dark shade of its colour. The first
        // picture lights the lower lamp, the second the upper one.
        c.brush(second ? red : QColor(0x55, 0x22, 0x22));
        c.ellipse(50, 28, 14, 14);
        c.brush(second ? QColor(0x22, 0x44, 0x22) : QColor(0x3c, 0xe0, 0x50));
        c.ellipse(50, 72, 14, 14);
        break;
    case 61: { // freeze the display: frost on, grey off
        const QColor col = second ? grey : blue;
        c.pen(col, 7);
        // Three lines through the centre are enough for six arms, as each line runs 42 to both
        // sides.
        for (int i = 0; i < 3; ++i) {
            const qreal a = i * M_PI / 3;
            c.line(50 - 42 * qCos(a), 50 - 42 * qSin(a), 50 + 42 * qCos(a), 50 + 42 * qSin(a));
        }
        c.noPen();
        c.brush(col);
        c.ellipse(50, 50, 9, 9);
        break;
    }
    case 62: // the display
        c.pen(ink, 4);
        c.brush(ink);
        c.rect(4, 12, 92, 62, 4);
        c.noPen();
        c.brush(QColor(0x23, 0x3d, 0x6b));
        c.rect(10, 18, 80, 50);
        c.text(QRectF(10, 18, 80, 50), QStringLiteral("12,50"), 14, true, false, amber);
        c.pen(ink, 6);
        c.line(50, 74, 50, 88);
        c.line(30, 90, 70, 90);
        break;
    case 63: // judging interrupted
        c.badge(amber, QString(), 10);
        c.noPen();
        c.brush(Qt::white);
        c.rect(32, 28, 12, 44, 2);
        c.rect(56, 28, 12, 44, 2);
        break;
    case 64: // medical certificate
        c.pen(ink, 3);
        c.brush(paper);
        c.rect(8, 8, 84, 84, 10);
        c.noPen();
        c.brush(red);
        c.rect(40, 18, 20, 64);
        c.rect(18, 40, 64, 20);
        break;
    case 65: // the jury's break
        c.pen(ink, 4);
        c.brush(QColor(0xb9, 0x86, 0x4a));
        c.rect(16, 36, 54, 52, 10);
        c.noBrush();
        c.pen(ink, 6);
        c.arc(72, 58, 14, -90, 180);
        c.pen(grey, 4);
        c.line(30, 30, 34, 8);
        c.line(46, 30, 50, 8);
        break;
    case 66: // starter absent
        c.person(46, 12, 1.15, grey);
        c.pen(red, 9);
        // Drawn over the figure's lower right, so it must follow the call that draws the person.
        c.line(64, 58, 92, 90);
        c.line(92, 58, 64, 90);
        break;
    case 67: // bell
        c.pen(ink, 4);
        c.brush(amber);
        c.polygon({{50, 10}, {72, 26}, {76, 70}, {90, 80}, {10, 80}, {24, 70}, {28, 26}});
        c.ellipse(50, 88, 8, 8);
        break;
    case 68: // unicycle
        c.wheel(50, 70, 24, ink);
        c.pen(red, 6);
        c.line(50, 70, 50, 22);
        c.pen(ink, 4);
        c.brush(ink);
        c.rect(36, 10, 28, 12, 6);
        break;
    case 70: // medal
        c.noPen();
        c.brush(blue);
        c.polygon({{28, 4}, {46, 4}, {58, 46}, {40, 46}});
        c.brush(red);
        c.polygon({{72, 4}, {54, 4}, {42, 46}, {60, 46}});
        c.pen(ink, 4);
        c.brush(amber);
        c.ellipse(50, 66, 28, 28);
        c.text(QRectF(22, 38, 56, 56), QStringLiteral("1"), 22, true);
        break;
    case 71: // result list
        c.page(14, 4, 72, 92);
        for (int i = 0; i < 5; ++i) {
            c.text(QRectF(18, 20 + i * 14, 14, 14), QString::number(i + 1), 7, true);
            // The pen has to be set again in each round, because writing the number has just
            // replaced it with a thin one. The line lies at the middle of the number's box: 27 for
            // the first, whose box runs from 20 to 34.
            c.pen(grey, 4);
            c.line(36, 27 + i * 14, 74, 27 + i * 14);
        }
        break;
    case 72: // the jury
        c.person(22, 24, 0.8, grey);
        c.person(78, 24, 0.8, grey);
        c.person(50, 14, 1.0, blue);
        c.pen(ink, 4);
        c.brush(QColor(0xb9, 0x86, 0x4a));
        // The table comes last because it covers the lower edge of the middle figure, which ends
        // at y 76, while the table begins at 74.
        c.rect(4, 74, 92, 14, 3);
        break;
    case 73: { // pupil mode: on in colour, off grey
        const QColor col = second ? grey : ink;
        c.noPen();
        c.brush(col);
        c.polygon({{50, 14}, {96, 36}, {50, 58}, {4, 36}});
        c.rect(28, 46, 44, 26, 6);
        c.pen(second ? grey : amber, 5);
        c.line(86, 40, 86, 76);
        break;
    }
    case 74: // about the toolkit
        c.badge(green, QStringLiteral("i"), 40);
        break;
    case 75: // rule book
        c.pen(ink, 4);
        c.brush(QColor(0x8c, 0x1d, 0x1d));
        c.rect(14, 6, 72, 88, 5);
        c.brush(paper);
        c.rect(24, 14, 54, 20, 2);
        c.pen(amber, 4);
        c.line(20, 6, 20, 94);
        break;
    case 76: // certificate
        c.pen(ink, 3);
        c.brush(paper);
        c.rect(6, 4, 88, 92, 3);
        c.textLines(20, 20, 60, 4, 10);
        c.noPen();
        c.brush(red);
        c.ellipse(70, 78, 14, 14);
        c.polygon({{62, 88}, {58, 98}, {70, 92}, {82, 98}, {78, 88}});
        break;
    case 77: // athletes
        c.person(30, 22, 0.95, grey);
        c.person(70, 22, 0.95, grey);
        // The blue figure is drawn last and stands in front of the two grey ones.
        c.person(50, 30, 1.05, blue);
        break;
    case 78: c.person(50, 12, 1.3, green); break; // athlete
    case 79: // commissioner
        c.person(30, 12, 1.3, ink);
        c.noPen();
        c.brush(amber);
        c.polygon({{74, 20}, {80, 40}, {98, 40}, {84, 52}, {90, 72}, {74, 60}, {58, 72}, {64, 52}, {50, 40},
                   {68, 40}});
        break;
    case 80: // person in charge
        c.person(40, 10, 1.25, blue);
        c.pen(amber, 7);
        c.noBrush();
        c.ellipse(78, 30, 12, 12);
        c.line(78, 42, 78, 86);
        c.line(78, 70, 90, 70);
        break;
    case 81: // the suite's emblem, large
    case 89: // the suite's emblem: about, window icon
        c.noPen();
        c.brush(blue);
        c.rect(4, 4, 92, 92, 18);
        c.wheel(50, 50, 34, Qt::white);
        // Number 81 has the larger letter and the larger pixmap, while wheel and background are
        // the same on the grid for both.
        c.text(QRectF(0, 0, 100, 100), QStringLiteral("T"), number == 81 ? 34 : 18, true, false, amber);
        break;
    case 82: // team registration
        c.page(8, 4, 66, 92);
        c.person(60, 44, 0.55, blue);
        c.person(80, 44, 0.55, green);
        c.textLines(18, 24, 34, 2);
        break;
    case 83: // swap
        c.arrow(50, 60, 50, 4, blue, 14);
        // The two shafts share x 50 and overlap between y 40 and 60. The green arrow is drawn
        // second and covers the blue one there.
        c.arrow(50, 40, 50, 96, green, 14);
        break;
    case 84: // label
        c.pen(ink, 3);
        c.brush(amber);
        c.polygon({{4, 10}, {76, 10}, {96, 50}, {76, 90}, {4, 90}});
        c.noBrush();
        c.ellipse(76, 50, 6, 6);
        c.textLines(14, 34, 46, 3, 16, ink);
        break;
    case 85: // lock: closed on, open off
        c.pen(ink, 9);
        c.noBrush();
        if (second)
            c.arc(66, 40, 20, 0, 180);
        else
            c.arc(50, 40, 20, 0, 180);
        // Extends the bow's right end down to y 50, a little past the top of the body, which is
        // drawn afterwards and so hides the joint. The closed lock gets the same on its left side.
        c.line(second ? 86 : 70, 40, second ? 86 : 70, 50);
        if (!second)
            c.line(30, 40, 30, 50);
        c.pen(ink, 3);
        c.brush(second ? grey : amber);
        c.rect(16, 46, 68, 48, 6);
        break;
    case 86: // calendar
        c.pen(ink, 4);
        c.brush(paper);
        c.rect(8, 14, 84, 80, 6);
        c.noPen();
        c.brush(red);
        c.rect(8, 14, 84, 20, 6);
        c.brush(grey);
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 4; ++col)
                c.rect(16 + col * 19, 42 + row * 16, 12, 10, 1);
        }
        break;
    case 87: drawDocumentWithLabel(c, QStringLiteral("CSV"), green); break; // judged sheets
    case 88: // training times
        drawDocumentWithLabel(c, QStringLiteral("CSV"), amber);
        c.stopwatch(78, 30, 16);
        break;
    case 90: drawDocumentWithLabel(c, QStringLiteral("XML"), blue); break; // the suite's registrations
    case 91: // the sister program's files
        drawDocumentWithLabel(c, QStringLiteral("P"), QColor(0x6a, 0x3d, 0x9a));
        break;
    // Leaves the picture fully transparent. Every number in the table has a case, so this is
    // reached just when a row is added without its drawing.
    default: break;
    }
}

// Paints one picture from scratch in the size of its row. The caller has to make sure that a GUI
// application exists and that the row has a second picture if one is asked for.
QPixmap render(const IconEntry &entry, bool second)
{
    QPixmap pixmap(entry.width, entry.height);
    // A new pixmap starts with undefined content, so it must be cleared before painting.
    // Transparent ground lets the icon sit on any background.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // From here on the drawing code works in grid units. A 21 x 17 picture gets the factors 0.21
    // and 0.17, so (50, 50) lands on its centre at (10.5, 8.5).
    painter.scale(entry.width / 100.0, entry.height / 100.0);
    Canvas canvas(painter);
    drawPicture(canvas, entry.number, second);
    return pixmap;
}

} // namespace

// Returns a null pixmap for an unknown number, for a second picture the row does not have, and
// when no GUI application is running.
QPixmap builtinPicture(int number, bool second)
{
    const IconEntry *entry = findEntry(number);
    // QPixmap needs a QGuiApplication, so a console program gets a null pixmap here instead of
    // reaching the painter. Such refusals return before the cache is touched, so a call made too
    // early does not spoil later ones.
    if (!entry || (second && !entry->hasSecond) || !qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QPixmap();
    // Lives until the program ends and never drops a picture, which stays small because the table
    // is fixed. The hash has no lock, and pixmaps belong to the GUI thread anyway, so calls should
    // come from there.
    static QHash<int, QPixmap> cache;
    // Gives both pictures of a number their own key: number 8 uses 16 and 17, and number 9 starts
    // at 18.
    const int key = number * 2 + (second ? 1 : 0);
    auto it = cache.constFind(key);
    if (it == cache.constEnd())
        it = cache.insert(key, render(*entry, second));
    // QPixmap shares its data implicitly, so this copy is cheap, and a caller that paints on its
    // copy does not change the cached one.
    return *it;
}

// Builds an icon for a number. With single set, an on/off number gives just its first picture,
// which suits places that have no checked state.
QIcon iconById(int number, bool single)
{
    const IconEntry *entry = findEntry(number);
    const QPixmap first = builtinPicture(number);
    // A null picture covers both an unknown number and a missing GUI application. The result is
    // then an empty icon, and the theme is not asked either.
    if (!entry || first.isNull())
        return QIcon();
    QIcon icon;
    if (single || !entry->hasSecond) {
        icon.addPixmap(first);
    } else {
        // The first picture stands for the checked state of a button or action and the second for
        // the unchecked one, so Qt switches between them without further code.
        icon.addPixmap(first, QIcon::Normal, QIcon::On);
        icon.addPixmap(builtinPicture(number, true), QIcon::Normal, QIcon::Off);
    }
    if (entry->themeName)
        return QIcon::fromTheme(QLatin1String(entry->themeName), icon);
    return icon;
}
