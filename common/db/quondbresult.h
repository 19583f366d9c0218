#pragma once

#include <QList>
#include <QStringList>

// What a query hands back: column names, declared types and all rows as text
// (a NULL reads as an empty text).
struct QuonDBResult
{
    QStringList names;
    QStringList types;
    QList<QStringList> rows;

    void clear()
    {
        names.clear();
        types.clear();
        rows.clear();
    }
};
