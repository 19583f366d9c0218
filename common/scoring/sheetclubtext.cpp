/*
 * Looks up a registration's club and federation texts through a temporary score sheet, working on
 * a copy because filling the header rewrites the record's checksum.
 */
#include "sheetclubtext.h"

#include "starter_t.h"
#include "wertungsbogen.h"

bool sheetClubText(AddressDB *db, const Starter_t &row, QString &club, QString *federation)
{
    Starter_t sheetRow = row;
    Wertungsbogen sheet(db, &sheetRow, nullptr, nullptr);
    SheetPrintTexts texts;
    texts.clubs = club;
    if (federation)
        texts.federation = *federation;
    const bool found = sheet.fillPrintHeader(texts, nullptr);
    club = texts.clubs;
    if (federation)
        *federation = texts.federation;
    return found;
}
