#pragma once

#include "competition.h"

#include <QString>

// The header texts of a judged score sheet as Wertungsbogen::fillPrintHeader
// gives them to the printed sheet, the station messages, the result-list
// query and the export.
struct SheetPrintTexts
{
    QString clubs;          // the club, or the clubs of a start community joined by " / "
    QString federation;     // the (first) club's federation
    QString bestPoints;     // best performance as points, empty when there is none
    QString bestPlace;      // where the best performance was ridden
    QString bestDate;       // when, "dd.MM.yyyy"
    QString category;       // the rule book's category name
    QString declaredPoints; // declared points
    QString sheetName;      // the registration's sheet name
    QString prufsumme;      // checksum of the exercise list, "%08X"
    QString reserve;        // not filled
    QString startNumber;    // start number, left alone when there is none
    Competition wettkampf;  // the competition (or training) the sheet belongs to
};
