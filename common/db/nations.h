#pragma once

#include "nameicon.h"

// A row of the table "Nations": three-letter code, English name and flag.
// A new table is filled with the 36 built-in nations, which also stand in for
// a table that is missing or empty.
class Nations : public NameIcon
{
public:
    Nations();
    ~Nations() override = default;

    // Creates the table and fills it with the built-in rows and their flags
    // ("LOGOS/Nationen/<code>.png" of the working folder).
    bool createTable(QuonDB *db) override;

    // The first row with that code (an empty code: the first row); a cleared
    // row when there is none.
    static Nations byCode(QuonDB *db, const QString &code);
    // The row with that id (0 or less: the first row); a cleared row when none.
    static Nations byId(QuonDB *db, int id);
    // The codes of the table, or the built-in codes when it has none.
    static void getNationCodes(QuonDB *db, QStringList &list);
    // The 36 built-in codes in stored order.
    static void builtInCodes(QStringList &list);
};
