// Draws the suite's flag pictures: the nation flags of the built-in nation
// codes (LOGOS/Nationen/<code>.png) and the flags of the language folders
// (<folder>/flag.png). Simplified drawings at 48x32 pixels, enough to tell the
// nations apart in lists and on the display.
// Usage: flaggen NATIONS_FOLDER [CODE=FILE ...]   (extra flags, e.g. GER=DE/flag.png)
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <QtMath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

// Renders each nation's flag from a table of small drawing functions and saves it as a PNG. The
// table maps a code to a function that paints on a W by H canvas, mostly through shared helpers
// for bands, crosses, stars, discs and cantons. The write function looks up a code, prepares the
// image and painter, runs the drawing and saves the result. The main function does this once for
// every table entry and then for each CODE=FILE argument. Later shapes cover earlier ones, so the
// order of calls within a drawing matters.
const int W = 48;
const int H = 32;

using Paint = std::function<void(QPainter &)>;

// Shares the height out by weight, from top to bottom; without weights all bands are equal.
// Weights 1, 2, 1 add up to 4 and give bands of 8, 16 and 8 pixels. A weight list that is not
// empty needs an entry for every colour.
void horizontal(QPainter &p, const QList<QColor> &colours, const QList<int> &weights = {})
{
    int total = 0;
    for (int i = 0; i < colours.size(); ++i)
        total += weights.isEmpty() ? 1 : weights.at(i);
    double y = 0;
    for (int i = 0; i < colours.size(); ++i) {
        const double h = H * double(weights.isEmpty() ? 1 : weights.at(i)) / total;
        // The extra half pixel closes the seam where a band ends between two pixels, as with three
        // bands of 10.67. The next band paints over it, and the image edge cuts off the last one.
        p.fillRect(QRectF(0, y, W, h + 0.5), colours.at(i));
        y += h;
    }
}

// The counterpart of horizontal, sharing out the width from the hoist: weights 2 and 3 put the
// border at 48 * 2 / 5 = 19.2.
void vertical(QPainter &p, const QList<QColor> &colours, const QList<int> &weights = {})
{
    int total = 0;
    for (int i = 0; i < colours.size(); ++i)
        total += weights.isEmpty() ? 1 : weights.at(i);
    double x = 0;
    for (int i = 0; i < colours.size(); ++i) {
        const double w = W * double(weights.isEmpty() ? 1 : weights.at(i)) / total;
        p.fillRect(QRectF(x, 0, w + 0.5, H), colours.at(i));
        x += w;
    }
}

// A cross shifted to the hoist, as the northern countries fly it.
void nordic(QPainter &p, const QColor &field, const QColor &cross, const QColor &inner = QColor())
{
    // The bars are 8 wide and centred on x = 17 and y = 16, so the upright lies left of the middle
    // at 24. An inner cross of 4 leaves a rim of 2 on both sides; the default colour is invalid
    // and leaves it out.
    p.fillRect(0, 0, W, H, field);
    p.fillRect(13, 0, 8, H, cross);
    p.fillRect(0, 12, W, 8, cross);
    if (inner.isValid()) {
        p.fillRect(15, 0, 4, H, inner);
        p.fillRect(0, 14, W, 4, inner);
    }
}

// Walks ten corners in steps of 36 degrees, switching between the full radius and 0.4 of it, which
// makes five points. As y grows downwards, a turn of -90 aims the first point up. The painter
// keeps the changed pen and brush afterwards.
void star(QPainter &p, const QPointF &centre, double radius, const QColor &colour, double turn = -90)
{
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? radius * 0.4 : radius;
        const double a = qDegreesToRadians(turn + i * 36.0);
        points << centre + QPointF(r * qCos(a), r * qSin(a));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(points);
}

void disc(QPainter &p, const QPointF &centre, double radius, const QColor &colour)
{
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawEllipse(centre, radius, radius);
}

// Covers part of a disc with a smaller one in the background colour, so field must match what lies
// beneath. With radius 8 the cover has radius 6.4 and sits 2.4 to the right; it reaches 8.8 from
// the centre, past the disc's edge, and so opens the shape on the right.
void crescent(QPainter &p, const QPointF &centre, double radius, const QColor &colour, const QColor &field)
{
    disc(p, centre, radius, colour);
    disc(p, centre + QPointF(radius * 0.3, 0), radius * 0.8, field);
}

// The union flag in the rectangle r.
void unionFlag(QPainter &p, const QRectF &r)
{
    // Clipping keeps the thick ends of the diagonals inside r when the flag is only a canton. Save
    // and restore give the caller back its own clip and pen.
    p.save();
    p.setClipRect(r);
    p.fillRect(r, QColor("#012169"));
    // All widths are in thirtieths of the height, so the drawing scales: at height 16 the white
    // cross is 10 * 16 / 30 = 5.3 pixels wide. The diagonals come first because the upright cross
    // must cover them in the middle.
    const double u = r.height() / 30.0;
    p.setPen(QPen(Qt::white, 6 * u));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.setPen(QPen(QColor("#C8102E"), 2 * u));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.bottomLeft(), r.topRight());
    p.fillRect(QRectF(r.center().x() - 5 * u, r.top(), 10 * u, r.height()), Qt::white);
    p.fillRect(QRectF(r.left(), r.center().y() - 5 * u, r.width(), 10 * u), Qt::white);
    p.fillRect(QRectF(r.center().x() - 3 * u, r.top(), 6 * u, r.height()), QColor("#C8102E"));
    p.fillRect(QRectF(r.left(), r.center().y() - 3 * u, r.width(), 6 * u), QColor("#C8102E"));
    p.restore();
}

// Alternates a and b from the top, starting with a, then lays the canton over the first
// cantonStripes stripes, so that its lower edge meets a stripe border.
void stripesWithCanton(QPainter &p, int stripes, const QColor &a, const QColor &b, const QColor &canton,
                       double cantonWidth, int cantonStripes)
{
    const double h = double(H) / stripes;
    for (int i = 0; i < stripes; ++i)
        p.fillRect(QRectF(0, i * h, W, h + 0.5), i % 2 ? b : a);
    p.fillRect(QRectF(0, 0, cantonWidth, cantonStripes * h), canton);
}

// The table is built on the first call and shared by later ones, so iterators from separate calls
// can be compared. Being a map, it also yields the codes in sorted order.
const std::map<QString, Paint> &flags()
{
    static const std::map<QString, Paint> table{
        {"ARM", [](QPainter &p) { horizontal(p, {"#D90012", "#0033A0", "#F2A800"}); }},
        {"AUS", [](QPainter &p) {
             p.fillRect(0, 0, W, H, QColor("#00008B"));
             unionFlag(p, QRectF(0, 0, 24, 16));
             star(p, QPointF(12, 25), 4, Qt::white);
             for (const QPointF &c : {QPointF(36, 8), QPointF(30, 15), QPointF(42, 14), QPointF(36, 26)})
                 star(p, c, 2.2, Qt::white);
         }},
        {"AUT", [](QPainter &p) { horizontal(p, {"#ED2939", Qt::white, "#ED2939"}); }},
        {"BEL", [](QPainter &p) { vertical(p, {Qt::black, "#FDDA24", "#EF3340"}); }},
        {"BRA", [](QPainter &p) {
             p.fillRect(0, 0, W, H, QColor("#009C3B"));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor("#FFDF00"));
             p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(W / 2.0, 3), QPointF(W - 4, H / 2.0),
                                                       QPointF(W / 2.0, H - 3), QPointF(4, H / 2.0)}));
             disc(p, QPointF(W / 2.0, H / 2.0), 7, QColor("#002776"));
         }},
        {"CAN", [](QPainter &p) {
             vertical(p, {"#FF0000", Qt::white, "#FF0000"}, {1, 2, 1});
             // The leaf is simplified to a star; it spans at most 16 to 32 and so stays within the
             // white band from 12 to 36.
             star(p, QPointF(W / 2.0, H / 2.0), 8, QColor("#FF0000"));
         }},
        {"CRO", [](QPainter &p) {
             horizontal(p, {"#FF0000", Qt::white, "#171796"});
             // The shield starts out red, and only fields with an odd sum of column and row turn
             // white, which leaves the top left one red.
             p.fillRect(QRectF(19, 9, 10, 13), QColor("#FF0000"));
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 3; ++x)
                     if ((x + y) % 2)
                         p.fillRect(QRectF(19 + x * 10.0 / 3, 9 + y * 13.0 / 4, 10.0 / 3, 13.0 / 4), Qt::white);
         }},
        {"CZE", [](QPainter &p) {
             horizontal(p, {Qt::white, "#D7141A"});
             p.setPen(Qt::NoPen);
             p.setBrush(QColor("#11457E"));
             p.drawPolygon(QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(24, H / 2.0), QPointF(0, H)}));
         }},
        {"DEN", [](QPainter &p) { nordic(p, "#C8102E", Qt::white); }},
        {"ESP", [](QPainter &p) { horizontal(p, {"#AA151B", "#F1BF00", "#AA151B"}, {1, 2, 1}); }},
        {"FRA", [](QPainter &p) { vertical(p, {"#0055A4", Qt::white, "#EF4135"}); }},
        {"GBR", [](QPainter &p) { unionFlag(p, QRectF(0, 0, W, H)); }},
        {"GER", [](QPainter &p) { horizontal(p, {Qt::black, "#DD0000", "#FFCE00"}); }},
        {"GRE", [](QPainter &p) {
             // Five stripes high and equally wide, the canton is a square of 17.8. The white bars
             // fill its third column and third row, so the cross is centred and one stripe thick.
             stripesWithCanton(p, 9, "#0D5EAF", Qt::white, "#0D5EAF", 5 * 32.0 / 9, 5);
             const double h = 32.0 / 9;
             p.fillRect(QRectF(2 * h, 0, h, 5 * h), Qt::white);
             p.fillRect(QRectF(0, 2 * h, 5 * h, h), Qt::white);
         }},
        {"HKG", [](QPainter &p) {
             p.fillRect(0, 0, W, H, QColor("#DE2910"));
             // Neighbouring discs have centres 5.9 apart but are 7.2 across, so they merge into
             // one blossom.
             for (int i = 0; i < 5; ++i) {
                 const double a = qDegreesToRadians(-90 + i * 72.0);
                 disc(p, QPointF(W / 2.0 + 5 * qCos(a), H / 2.0 + 5 * qSin(a)), 3.6, Qt::white);
             }
             disc(p, QPointF(W / 2.0, H / 2.0), 1.2, QColor("#DE2910"));
         }},
        {"HUN", [](QPainter &p) { horizontal(p, {"#CE2939", Qt::white, "#477050"}); }},
        {"IRL", [](QPainter &p) { vertical(p, {"#169B62", Qt::white, "#FF883E"}); }},
        {"ITA", [](QPainter &p) { vertical(p, {"#009246", Qt::white, "#CE2B37"}); }},
        {"JPN", [](QPainter &p) {
             p.fillRect(0, 0, W, H, Qt::white);
             disc(p, QPointF(W / 2.0, H / 2.0), 9.6, QColor("#BC002D"));
         }},
        {"LIE", [](QPainter &p) {
             horizontal(p, {"#002B7F", "#CE1126"});
             disc(p, QPointF(11, 8), 3.5, QColor("#FFD83D"));
         }},
        {"LUX", [](QPainter &p) { horizontal(p, {"#ED2939", Qt::white, "#00A1DE"}); }},
        {"MAC", [](QPainter &p) {
             p.fillRect(0, 0, W, H, QColor("#00785E"));
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::white);
             // Qt counts these angles in sixteenths of a degree, counter-clockwise from the right.
             // Half a turn from 180 degrees runs through the bottom and fills the lower half of
             // the ellipse.
             p.drawChord(QRectF(W / 2.0 - 9, H / 2.0 - 12, 18, 20), 180 * 16, 180 * 16);
             // The middle star is larger and sits 1.5 higher than the other four.
             for (int i = 0; i < 5; ++i)
                 star(p, QPointF(W / 2.0 - 8 + 4 * i, 6 + (i == 2 ? -1.5 : 0)), i == 2 ? 3 : 1.8, "#FBD116");
         }},
        {"MAS", [](QPainter &p) {
             stripesWithCanton(p, 14, "#CC0001", Qt::white, "#010066", W / 2.0, 8);
             crescent(p, QPointF(9, 9), 6, "#FFCC00", "#010066");
             star(p, QPointF(17.5, 9), 3.8, "#FFCC00");
         }},
        {"NED", [](QPainter &p) { horizontal(p, {"#AE1C28", Qt::white, "#21468B"}); }},
        {"NOR", [](QPainter &p) { nordic(p, "#BA0C2F", Qt::white, "#00205B"); }},
        {"PER", [](QPainter &p) { vertical(p, {"#D91023", Qt::white, "#D91023"}); }},
        {"POL", [](QPainter &p) { horizontal(p, {Qt::white, "#DC143C"}); }},
        {"POR", [](QPainter &p) {
             vertical(p, {"#006600", "#FF0000"}, {2, 3});
             // The discs are centred on W * 0.4 = 19.2, exactly the border between the 2 and 3
             // parts, and go from large to small so that each stays visible as a ring.
             disc(p, QPointF(W * 0.4, H / 2.0), 7, "#FFE900");
             disc(p, QPointF(W * 0.4, H / 2.0), 4.5, "#FF0000");
             disc(p, QPointF(W * 0.4, H / 2.0), 2.5, Qt::white);
         }},
        {"ROU", [](QPainter &p) { vertical(p, {"#002B7F", "#FCD116", "#CE1126"}); }},
        {"SIN", [](QPainter &p) {
             horizontal(p, {"#EF3340", Qt::white});
             crescent(p, QPointF(10, 8), 5.5, Qt::white, "#EF3340");
             for (int i = 0; i < 5; ++i) {
                 const double a = qDegreesToRadians(-90 + i * 72.0);
                 star(p, QPointF(17 + 3.5 * qCos(a), 8 + 3.5 * qSin(a)), 1.3, Qt::white);
             }
         }},
        {"SVK", [](QPainter &p) { horizontal(p, {Qt::white, "#0B4EA2", "#EE1C25"}); }},
        {"SUI", [](QPainter &p) {
             p.fillRect(0, 0, W, H, QColor("#DA291C"));
             p.fillRect(QRectF(W / 2.0 - 3, H / 2.0 - 10, 6, 20), Qt::white);
             p.fillRect(QRectF(W / 2.0 - 10, H / 2.0 - 3, 20, 6), Qt::white);
         }},
        {"TUR", [](QPainter &p) {
             p.fillRect(0, 0, W, H, QColor("#E30A17"));
             crescent(p, QPointF(17, H / 2.0), 8, Qt::white, "#E30A17");
             // A turn of 180 aims one point left, towards the crescent.
             star(p, QPointF(28, H / 2.0), 4, Qt::white, 180);
         }},
        {"UKR", [](QPainter &p) { horizontal(p, {"#0057B7", "#FFD700"}); }},
        {"USA", [](QPainter &p) {
             stripesWithCanton(p, 13, "#B22234", Qt::white, "#3C3B6E", W * 0.4, 7);
             // Odd rows move right by 1.8, half the spacing of 3.6. Their last star ends at 2.2 +
             // 14.4 + 1.8 + 0.8 = 19.2, just at the canton's edge.
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 5; ++x)
                     disc(p, QPointF(2.2 + x * 3.6 + (y % 2) * 1.8, 2.5 + y * 4.1), 0.8, Qt::white);
         }},
    };
    return table;
}

// Returns false, with a message on stderr, for an unknown code or a failed save. Missing parent
// folders are created first; if that fails, the save reports it.
bool write(const QString &code, const QString &path)
{
    const auto flag = flags().find(code);
    if (flag == flags().end()) {
        fprintf(stderr, "flaggen: no flag for %s\n", qPrintable(code));
        return false;
    }
    QImage image(W, H, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled.
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    flag->second(p);
    // The painter has to let go of the image before it is saved.
    p.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!image.save(path, "PNG")) {
        fprintf(stderr, "flaggen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before the application object exists, since that loads the platform plugin;
    // offscreen needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        fprintf(stderr, "usage: flaggen NATIONS_FOLDER [CODE=FILE ...]\n");
        return 2;
    }
    bool ok = true;
    // Calling write before testing ok keeps the loop going after a failure, while one failure is
    // enough to make the exit code 1.
    for (const auto &flag : flags())
        ok = write(flag.first, args.at(1) + '/' + flag.first + ".png") && ok;
    // Splits at the first equals sign only: GER=DE/flag.png gives GER and DE/flag.png, and further
    // equals signs stay in the path.
    for (int i = 2; i < args.size(); ++i)
        ok = write(args.at(i).section('=', 0, 0), args.at(i).section('=', 1)) && ok;
    return ok ? 0 : 1;
}
