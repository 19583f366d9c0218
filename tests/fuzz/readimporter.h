#pragma once

#include "meldeimporter.h"

// Reads everything a registration reader offers, in the order the chief
// judge's import asks for it: clubs, persons and registrations, then the
// competition, the rule-book year, the judged sheets and the sheet id.
inline void readImporter(MeldeImporter &reader)
{
    reader.import();
    Competition competition;
    reader.ImportWettbewerb(competition);
    reader.getReglementYear();
    AutoDeleteList<Wertung_t> judgements;
    judgements.setAutoDelete(true);
    reader.ImportWertungen(judgements);
    reader.getStarterId();
}
