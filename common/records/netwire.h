#pragma once

#include <QtEndian>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Wire forms shared by the records and the station protocol. Each record has
// its fields at fixed offsets (asserted below); on the wire its numbers are
// big-endian, and the toHost()/toWire() members convert them field by field.

namespace NetWire {
inline quint16 get16(const void *p) { return qFromBigEndian<quint16>(p); }
inline quint32 get32(const void *p) { return qFromBigEndian<quint32>(p); }
inline void put16(void *p, quint32 v) { qToBigEndian<quint16>(quint16(v), p); }
inline void put32(void *p, quint32 v) { qToBigEndian<quint32>(v, p); }
// Copies at most size bytes of a fixed character array up to its first zero
// and ends the field at its last byte, cutting back to the last complete UTF-8
// character before it. A size of 0 or less writes nothing.
void copyFixedText(char *field, const char *source, int size);
// Length of a zero-terminated text inside a field of size bytes.
int fieldLength(const char *field, int size);
} // namespace NetWire

// One tactical entry of a transmitted judgement.
struct TaktischWertung
{
    uint32_t points;
    uint8_t exercise;
    uint8_t count;
    uint8_t reserved[2];
};
static_assert(sizeof(TaktischWertung) == 8, "TaktischWertung layout");

// A judgement on the wire: deductions, start number, state, tactical entries
// and the 32 mark entries (30 exercises, before start, after end).
struct FullWertung
{
    int32_t AbzugSchw;
    int32_t AbzugAusf;
    uint16_t Startnummer;
    int8_t State;
    uint8_t reserved;
    TaktischWertung tactical[9];
    uint8_t marks[32][5];

    void toWire();
    void toHost();
};
static_assert(offsetof(FullWertung, Startnummer) == 8, "FullWertung layout");
static_assert(offsetof(FullWertung, State) == 10, "FullWertung layout");
static_assert(offsetof(FullWertung, tactical) == 12, "FullWertung layout");
static_assert(offsetof(FullWertung, marks) == 84, "FullWertung layout");
static_assert(sizeof(FullWertung) == 244, "FullWertung layout");

// A competition on the wire.
struct NetWettkampf_t
{
    uint8_t day;
    uint8_t month;
    uint16_t year;
    char Ort[32];
    char Veranstalter[32];
    char Name[32];
    uint8_t valid;
    uint8_t reserved;
};
static_assert(offsetof(NetWettkampf_t, Ort) == 4, "NetWettkampf_t layout");
static_assert(offsetof(NetWettkampf_t, valid) == 100, "NetWettkampf_t layout");
static_assert(sizeof(NetWettkampf_t) == 102, "NetWettkampf_t layout");
