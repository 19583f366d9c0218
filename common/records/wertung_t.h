#pragma once

#include <QMetaType>

#include <cstdint>
#include <cstring>

struct FullWertung;

// One jury's full judgement of one score sheet as one fixed record of plain
// numbers and text buffers: the form in which a judgement travels between the
// parts of a program, over the station network and into the judgement table.
// Every field has a fixed width and place, so a record is copied as a block;
// a record is always filled from the all-zero state.
struct Wertung_t
{
    // The marks of one entry: counts of the four execution fault marks
    // (20, 50, 100, 200 hundredths) and the difficulty deduction percentage.
    struct Marks
    {
        uint8_t X;
        uint8_t W;
        uint8_t S;
        uint8_t O;
        uint8_t P;
    };

    // The tactical marks of one exercise; exercise 0 marks an empty slot.
    struct Tactical
    {
        uint32_t points;  // hundredths, at most 65535
        uint8_t exercise; // mark entry number, 1 to 30 for exercises
        uint8_t count;    // tactical step
    };

    enum { NameSize = 32, ExerciseCount = 30, TacticalSlots = 9, TimeValues = 6 };

    Wertung_t() { clear(); }
    // Sets every byte, spare ones included, to zero.
    void clear() { std::memset(static_cast<void *>(this), 0, sizeof(Wertung_t)); }

    // The storing statement of the judgement table built from the record into
    // buffer, which must hold SqlBufferSize bytes. The names of w are cut to
    // their buffers and made SQL-safe in place.
    static char *toSql(char *buffer, Wertung_t &w);
    enum { SqlBufferSize = 4096 };

    // The wire form of the station network (numbers big-endian); fromNet
    // leaves every field the wire does not carry zero.
    static void toNet(const Wertung_t &w, FullWertung *net);
    static void fromNet(const FullWertung *net, Wertung_t *w);

    int32_t ID;          // row id, 0 while not stored
    int32_t WbID;        // score sheet id
    int32_t WettID;      // competition id, 0 for none
    int32_t Startnummer; // start number
    int32_t timeStamp;   // seconds since 1970-01-01 00:00 UTC
    int32_t State;       // judgement state 0 to 6
    int32_t Gericht;     // jury number 1 to 3
    char Ansager[NameSize];   // UTF-8, zero-terminated
    char Schreiber[NameSize];
    char Obmann[NameSize];
    int32_t AbzugSchw; // difficulty deduction, hundredths
    int32_t AbzugAusf; // execution deduction, hundredths
    Marks exercises[ExerciseCount];
    Marks beforeStart;
    Marks afterEnd;
    Tactical tactical[TacticalSlots];
    uint16_t timesTotal; // duration in seconds, low 16 bits
    int8_t timesM[TimeValues]; // m1 to m6, carried unchanged
};

static_assert(sizeof(Wertung_t::Marks) == 5, "five mark bytes");
static_assert(sizeof(Wertung_t::Tactical) == 8, "tactical slot layout");
static_assert(offsetof(Wertung_t, ID) == 0, "Wertung_t layout");
static_assert(offsetof(Wertung_t, WbID) == 4, "Wertung_t layout");
static_assert(offsetof(Wertung_t, WettID) == 8, "Wertung_t layout");
static_assert(offsetof(Wertung_t, Startnummer) == 12, "Wertung_t layout");
static_assert(offsetof(Wertung_t, timeStamp) == 16, "Wertung_t layout");
static_assert(offsetof(Wertung_t, State) == 20, "Wertung_t layout");
static_assert(offsetof(Wertung_t, Gericht) == 24, "Wertung_t layout");
static_assert(offsetof(Wertung_t, Ansager) == 28, "Wertung_t layout");
static_assert(offsetof(Wertung_t, Schreiber) == 60, "Wertung_t layout");
static_assert(offsetof(Wertung_t, Obmann) == 92, "Wertung_t layout");
static_assert(offsetof(Wertung_t, AbzugSchw) == 124, "Wertung_t layout");
static_assert(offsetof(Wertung_t, AbzugAusf) == 128, "Wertung_t layout");
static_assert(offsetof(Wertung_t, exercises) == 132, "Wertung_t layout");
static_assert(offsetof(Wertung_t, beforeStart) == 282, "Wertung_t layout");
static_assert(offsetof(Wertung_t, afterEnd) == 287, "Wertung_t layout");
static_assert(offsetof(Wertung_t, tactical) == 292, "Wertung_t layout");
static_assert(offsetof(Wertung_t, timesTotal) == 364, "Wertung_t layout");
static_assert(offsetof(Wertung_t, timesM) == 366, "Wertung_t layout");
static_assert(sizeof(Wertung_t) == 372, "Wertung_t layout");

Q_DECLARE_METATYPE(Wertung_t)
Q_DECLARE_METATYPE(Wertung_t *)
