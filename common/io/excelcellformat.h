#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>

// The cell format that a user of ExcelWriter hands over; a plain value that
// the writers copy.
struct ExcelCellFormat
{
    // Qt alignment flags; read bits: 0x2 right, 0x4 horizontal centre,
    // 0x20 top, 0x40 bottom, 0x80 vertical centre.
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    // Point size and weight are used.
    QFont font;
    // 1 thin frame, 2 medium frame, any other value no frame.
    int border = 1;
    bool wrap = true;
    // A brush with any style but Qt::NoBrush colours the cell background.
    QBrush background;
    // Invalid means none.
    QColor fontColour;

    ExcelCellFormat() { font.setPointSize(10); }
};
