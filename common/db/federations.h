#pragma once

#include "nameicon.h"

// A row of the table "Federations": code, name and logo of a state
// federation. A new table is filled with the 17 built-in federations.
class Federations : public NameIcon
{
public:
    Federations();
    ~Federations() override = default;

    // Creates the table and fills it with the built-in rows and their logos
    // ("LOGOS/Verband/<code>.png" of the working folder).
    bool createTable(QuonDB *db) override;

    // The first row with that code (an empty code: the first row); a cleared
    // row when there is none.
    static Federations byCode(QuonDB *db, const QString &code);
    // The row with that id (0 or less: the first row); a cleared row when none.
    static Federations byId(QuonDB *db, int id);
    // The codes of the table; empty when it cannot be read.
    static void getFederationCodes(QuonDB *db, QStringList &list);
    // The built-in rows. With index: the position of the best match of text,
    // by code for up to three characters, else by name; -1 when none.
    static QuonDBList<NameIcon> builtInList(const QString &text = QString(), int *index = nullptr);
};
