#pragma once

#include <QJsonArray>
#include <QTableWidget>

// The cells of a table widget row by row, each as cell(item) gives it (item
// is null for an empty cell), for drivers that report what a program shows.
template<typename Cell>
QJsonArray tableCells(const QTableWidget *table, Cell cell)
{
    QJsonArray rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QJsonArray cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells.append(cell(table->item(r, c)));
        rows.append(cells);
    }
    return rows;
}

inline QJsonArray tableTexts(const QTableWidget *table)
{
    return tableCells(table, [](const QTableWidgetItem *item) { return item ? item->text() : QString(); });
}

// The background colours as #rrggbb, empty where none is set.
inline QJsonArray tableBackgrounds(const QTableWidget *table)
{
    return tableCells(table, [](const QTableWidgetItem *item) {
        const QBrush brush = item ? item->background() : QBrush();
        return brush.style() == Qt::NoBrush ? QString() : brush.color().name();
    });
}
