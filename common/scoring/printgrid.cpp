/*
 * Paints a table through a cursor: setColumns fixes the widths, newRow sets the row's top and
 * height, and cell paints at the cursor and moves it right. The row height starts at 0, so cells
 * paint nothing before the first newRow. setColumns leaves the cursor where it is.
 */
#include "printgrid.h"

#include <QLineF>
#include <QPainter>
#include <QPen>

PrintGrid::PrintGrid(QPainter *painter, const QRectF &area, const CellBorders &defaultBorders)
    : m_painter(painter)
    , m_area(area)
    , m_x(area.left())
    , m_y(area.top())
    , m_default(defaultBorders)
{
}

PrintGrid::PrintGrid(QPainter *painter, const QRectF &area, const double *percentages, int count,
                     const CellBorders &defaultBorders)
    : PrintGrid(painter, area, defaultBorders)
{
    setColumns(percentages, count);
}

PrintGrid::PrintGrid(QPainter *painter, const QRectF &area, const QVector<double> &percentages,
                     const CellBorders &defaultBorders)
    : PrintGrid(painter, area, defaultBorders)
{
    setColumns(percentages);
}

void PrintGrid::setColumns(const double *percentages, int count)
{
    m_widths.clear();
    for (int i = 0; i < count; ++i)
        m_widths << m_area.width() * percentages[i] / 100.0;
}

void PrintGrid::setColumns(const QVector<double> &percentages)
{
    setColumns(percentages.constData(), percentages.size());
}

void PrintGrid::newRow(double height)
{
    m_y += m_rowHeight;
    m_x = m_area.left();
    m_column = 0;
    m_rowHeight = height;
}

void PrintGrid::cell(const QString &text, int flags, int columns, int rows, const CellBorders &borders,
                     const QBrush &brush, QRectF *out)
{
    double width = 0.0;
    // Columns past the last add no width: with 3 columns, a span of 2 from index 2 gets one.
    for (int i = 0; i < columns && m_column < m_widths.size(); ++i)
        width += m_widths.at(m_column++);
    double height = rows * m_rowHeight;
    // A cell crossing the area's bottom is cut: top 90, height 20 and bottom 100 leave 10.
    if (m_y + height > m_area.bottom())
        height = m_area.bottom() - m_y;
    const double x = m_x;
    const double y = m_y;
    // Moves before the size check, so an unpainted cell still uses up its columns.
    m_x += width;
    if (width < 1.0 || height < 1.0)
        return;

    const QRectF rect(x, y, width, height);
    if (brush.style() != Qt::NoBrush)
        m_painter->fillRect(rect, brush);
    m_painter->drawText(rect, flags, text);
    if (out)
        *out = rect;

    // One negative width swaps in the whole default set; if that has one too, no border is drawn.
    const CellBorders &set = borders.isDefault() ? m_default : borders;
    if (set.isDefault())
        return;
    const QPen before = m_painter->pen();
    auto rule = [&](int penWidth, double x1, double y1, double x2, double y2) {
        // Qt draws a pen of width 0 as a one-pixel line, so 0 must return here.
        if (penWidth == 0)
            return;
        QPen pen(before);
        pen.setWidth(penWidth);
        m_painter->setPen(pen);
        m_painter->drawLine(int(x1), int(y1), int(x2), int(y2));
    };
    rule(set.left, x, y, x, y + height);
    rule(set.top, x, y, x + width, y);
    rule(set.right, x + width, y, x + width, y + height);
    rule(set.bottom, x, y + height, x + width, y + height);
    m_painter->setPen(before);
}
