#pragma once

#include <QString>

class AddressDB;
struct Starter_t;

// The club text of a score sheet's heading, as the judged score sheet's
// header gives it: the name of the registration's club, or, for a
// registration of no single club (club id below 1), the names of the
// different clubs of its athletes in athlete order joined by " / ", with the
// first such club's federation. False (with a debug line, and the reason in
// errorText when given) when a club is unknown (the clubs found before it
// stay in the text) or there is no database.
bool sheetClubText(AddressDB *db, const Starter_t &row, QString &club, QString *federation = nullptr,
                   QString *errorText = nullptr);
