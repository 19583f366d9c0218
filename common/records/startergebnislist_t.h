#pragma once

#include "autodeletelist.h"

#include <cstddef>
#include <cstdint>

// One row of a result or starter list as the station protocol carries it: a
// score sheet with its start number, place and points in hundredths (or the
// codes -100000 no final judgement, -99999 absent, -99998 medical
// certificate), or a category header (all zero but category).
struct StartErgebnisList_t
{
    int32_t startNumber;
    int32_t place;
    int32_t declared;
    int32_t best;
    int32_t points;
    int32_t execution;
    int32_t category;
    int32_t sheetId;
    int32_t timeStamp;
    int32_t checksum;
    char sheetName[32];
    char club[32];
    char federation[32];
    char nation[4];
    uint8_t outOfCompetition;
};

static_assert(offsetof(StartErgebnisList_t, startNumber) == 0, "StartErgebnisList_t layout");
static_assert(offsetof(StartErgebnisList_t, checksum) == 36, "StartErgebnisList_t layout");
static_assert(offsetof(StartErgebnisList_t, sheetName) == 40, "StartErgebnisList_t layout");
static_assert(offsetof(StartErgebnisList_t, club) == 72, "StartErgebnisList_t layout");
static_assert(offsetof(StartErgebnisList_t, federation) == 104, "StartErgebnisList_t layout");
static_assert(offsetof(StartErgebnisList_t, nation) == 136, "StartErgebnisList_t layout");
static_assert(offsetof(StartErgebnisList_t, outOfCompetition) == 140, "StartErgebnisList_t layout");
static_assert(sizeof(StartErgebnisList_t) == 144, "StartErgebnisList_t layout");

// The protocol's result list; it owns its rows when autoDelete is set.
using StartErgebnisList = AutoDeleteList<StartErgebnisList_t>;
