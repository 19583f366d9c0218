#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

class ACTeamData;

// The fixed row of one registration (score sheet) that crosses the programs:
// fixed-width fields in a pinned layout, all zero bytes being the empty
// registration. It mirrors a row of the table "starter"; texts are UTF-8,
// zero-terminated within their field.
struct Starter_t
{
    static constexpr int CodePlaces = 30;
    static constexpr int CodeSize = 8;

    int32_t ID;
    int32_t Verein; // negative: a registration of no single club
    char WbName[64];
    int32_t s0, s1, s2, s3, s4, s5;
    int32_t Prufsumme; // the unsigned checksum, bit for bit
    int32_t PbDatum;
    char PbOrt[32];
    int32_t m_w;
    int32_t Diszi;
    int32_t AK;
    uint16_t Bestleistung;
    uint16_t aufgestellt;
    char u0[8], u1[8], u2[8], u3[8], u4[8], u5[8], u6[8], u7[8], u8[8], u9[8];
    char u10[8], u11[8], u12[8], u13[8], u14[8], u15[8], u16[8], u17[8], u18[8], u19[8];
    char u20[8], u21[8], u22[8], u23[8], u24[8], u25[8], u26[8], u27[8], u28[8], u29[8];
    char reserved[16];
    int32_t startNumber;
    int32_t teamID;

    // Copies a team's riders (at most six), name, discipline, gender, age
    // class and best score; the other fields keep their values.
    void fromTeam(const ACTeamData &team);

    // Terminates WbName, PbOrt and every code within its field and makes
    // WbName and PbOrt SQL-safe; applied to every row read from a database.
    void normalize();

    // The rider at place 0..5 (s0..s5); 0 outside.
    int32_t athlete(int place) const;
    void setAthlete(int place, int32_t id);
    // The code field of place 0..29 (u0..u29); null outside.
    char *code(int place);
    const char *code(int place) const;
};

static_assert(sizeof(Starter_t) == 416, "Starter_t layout");
static_assert(offsetof(Starter_t, ID) == 0, "Starter_t layout");
static_assert(offsetof(Starter_t, Verein) == 4, "Starter_t layout");
static_assert(offsetof(Starter_t, WbName) == 8, "Starter_t layout");
static_assert(offsetof(Starter_t, s0) == 72, "Starter_t layout");
static_assert(offsetof(Starter_t, s5) == 92, "Starter_t layout");
static_assert(offsetof(Starter_t, Prufsumme) == 96, "Starter_t layout");
static_assert(offsetof(Starter_t, PbDatum) == 100, "Starter_t layout");
static_assert(offsetof(Starter_t, PbOrt) == 104, "Starter_t layout");
static_assert(offsetof(Starter_t, m_w) == 136, "Starter_t layout");
static_assert(offsetof(Starter_t, Diszi) == 140, "Starter_t layout");
static_assert(offsetof(Starter_t, AK) == 144, "Starter_t layout");
static_assert(offsetof(Starter_t, Bestleistung) == 148, "Starter_t layout");
static_assert(offsetof(Starter_t, aufgestellt) == 150, "Starter_t layout");
static_assert(offsetof(Starter_t, u0) == 152, "Starter_t layout");
static_assert(offsetof(Starter_t, u29) == 152 + 29 * 8, "Starter_t layout");
static_assert(offsetof(Starter_t, reserved) == 392, "Starter_t layout");
static_assert(offsetof(Starter_t, startNumber) == 408, "Starter_t layout");
static_assert(offsetof(Starter_t, teamID) == 412, "Starter_t layout");
