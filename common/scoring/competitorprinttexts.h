#pragma once

#include "competition.h"

#include <QString>

// The texts of one competitor score sheet prepared for printing: club and
// federation of the starter's team, best score with place and date, category,
// declared points, sheet name, exercise checksum, start number and the
// competition the sheet belongs to. Created empty; ACCompetitorSheet::
// fillPrintHeader fills it. Header painters and documents take their cells
// from it.
struct CompetitorPrintTexts
{
    QString club;
    QString federation;
    QString bestScore;
    QString bestScorePlace;
    QString bestScoreDate;
    QString category;
    QString declaredPoints;
    QString sheetName;
    QString checksum;
    QString startNumber;
    Competition competition;
};
