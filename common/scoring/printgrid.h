#pragma once

#include <QBrush>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

// The pen widths of a cell's four borders in device pixels, in the order
// left, top, right, bottom; 0 leaves a border out. A set with a negative
// member stands for the grid's default set.
struct CellBorders
{
    int left = -1;
    int top = -1;
    int right = -1;
    int bottom = -1;

    bool isDefault() const { return left < 0 || top < 0 || right < 0 || bottom < 0; }
};

// A ruled table painted cell by cell: divides a rectangle of the page into
// columns given as percentages of its width, advances row by row with an
// explicit row height and paints each cell's fill, text and borders. A cell
// spanning several rows reserves nothing in the following rows; the caller
// skips those columns itself. Created on the stack of a painting routine.
class PrintGrid
{
public:
    PrintGrid(QPainter *painter, const QRectF &area, const CellBorders &defaultBorders);
    PrintGrid(QPainter *painter, const QRectF &area, const double *percentages, int count,
              const CellBorders &defaultBorders);
    PrintGrid(QPainter *painter, const QRectF &area, const QVector<double> &percentages,
              const CellBorders &defaultBorders);

    // Width i = area width x percentage i / 100, not normalised.
    void setColumns(const double *percentages, int count);
    void setColumns(const QVector<double> &percentages);
    // Ends the current row (moving down by its height) and starts one of the given height.
    void newRow(double height);
    // Paints one cell at the cursor and moves the cursor right by its width.
    // A cell narrower or lower than one device unit paints nothing and leaves
    // out untouched.
    void cell(const QString &text, int flags, int columns, int rows, const CellBorders &borders,
              const QBrush &brush = QBrush(), QRectF *out = nullptr);

    const QRectF &area() const { return m_area; }
    int columnCount() const { return m_widths.size(); }
    double columnWidth(int i) const { return m_widths.value(i); }
    // Top edge of the current row and its height.
    double rowTop() const { return m_y; }
    double rowHeight() const { return m_rowHeight; }

private:
    QPainter *m_painter;
    QVector<double> m_widths;
    QRectF m_area;
    double m_x;
    double m_y;
    double m_rowHeight = 0.0;
    int m_column = 0;
    CellBorders m_default;
};
