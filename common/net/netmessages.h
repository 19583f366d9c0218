#pragma once

#include "startergebnislist_t.h"

#include "autodeletelist.h"
#include "netwire.h"
#include "starter_t.h"
#include "wertung_t.h"

#include <QDate>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QTime>
#include <QVector>
#include <cstdint>
#include <ctime>

// The bodies of the application messages. Records handed to receivers hold
// host-order numbers at the offsets the wire uses.

// Running or final result of one starter (2/2).
struct NetStarter
{
    uint16_t startNumber;
    uint8_t state;
    uint8_t progress;
    int32_t points;
    int32_t earned;
    char name[32];

    void swapHead(bool toWire);
};
static_assert(offsetof(NetStarter, points) == 4 && offsetof(NetStarter, name) == 12, "NetStarter layout");
static_assert(sizeof(NetStarter) == 44, "NetStarter layout");

// The next or a requested starter (2/1, 2/7); begins like a NetStarter.
struct NetStarterLong
{
    uint16_t startNumber;
    uint8_t state;
    uint8_t exerciseCount;
    int32_t givenPoints;
    int32_t zero;
    char name[32];
    char club[32];
    char category[52];
    uint8_t zero2;
    uint8_t reserved[7];
    int32_t categoryKey;
    char federation[32];
    char nation[4];

    void swap(bool toWire);
};
static_assert(offsetof(NetStarterLong, club) == 44 && offsetof(NetStarterLong, category) == 76, "NetStarterLong");
static_assert(offsetof(NetStarterLong, categoryKey) == 136 && offsetof(NetStarterLong, federation) == 140,
              "NetStarterLong layout");
static_assert(offsetof(NetStarterLong, nation) == 172 && sizeof(NetStarterLong) == 176, "NetStarterLong layout");

// StartErgebnisList_t and StartErgebnisList: one row of a start or result list
// and the list, as the result-list query fills them.


using StarterRequestList = QList<int>;

struct TrainingsData
{
    struct Entry
    {
        qint64 begin = 0; // seconds since 1970
        char label[64] = {};
    };
    qint64 start = 0;
    qint64 end = 0;
    qint64 slotLength = 0;
    QVector<Entry> entries;
};

struct FactorList
{
    struct Entry
    {
        int categoryKey = 0;
        double factor = 0;
    };
    QVector<Entry> entries;
};

struct QualiList
{
    struct Entry
    {
        uint16_t categoryKey = 0;
        uint16_t points = 0;
    };
    QVector<Entry> entries;
};

// One jury's marks of one exercise (4/7).
struct NetUebungsWertung_t
{
    int32_t AbzugSchw;
    int32_t AbzugAusf;
    int32_t tacticalPoints;
    uint16_t Startnummer;
    uint8_t exercise;
    uint8_t state;
    uint8_t tacticalCount;
    uint8_t reserved[3];
    uint8_t marks[5]; // X, W, S, O, P
    uint8_t reserved2[3];

    void swap(bool toWire);
};
static_assert(offsetof(NetUebungsWertung_t, Startnummer) == 12 && offsetof(NetUebungsWertung_t, marks) == 20,
              "NetUebungsWertung_t layout");
static_assert(sizeof(NetUebungsWertung_t) == 28, "NetUebungsWertung_t layout");

// The judges' names of one jury and the area's chief judge (4/2, 5/2).
struct NetKampfrichter_t
{
    char Ansager[32];
    char Schreiber[32];
    char Obmann[32];
};
static_assert(sizeof(NetKampfrichter_t) == 96, "NetKampfrichter_t layout");

// One athlete of a transmitted score sheet.
struct NetSprotler_t
{
    uint16_t birth; // year % 100 << 9 | (month - 1) << 5 | day
    uint8_t gender;
    uint8_t zero;
    char firstName[32];
    char lastName[32];
};
static_assert(sizeof(NetSprotler_t) == 68, "NetSprotler_t layout");

// A transmitted score sheet with its registration (4/3).
struct NetStarter_t
{
    char club[32];
    char sheetName[32];
    NetSprotler_t athletes[6];
    uint8_t gender;
    uint8_t discipline;
    uint8_t ageClass;
    uint8_t flag; // 0 none, 1 absent, 2 medical certificate, 3 out of competition
    char federation[32];
    char nation[4];
    uint16_t startNumber;
    uint16_t ruleYear;
    char codes[30][8];

    // The birth-date field of a date (0xFFE0 for an invalid one) and back.
    static uint16_t packBirth(const QDate &date);
    static QDate unpackBirth(uint16_t packed);
};
static_assert(offsetof(NetStarter_t, athletes) == 64 && offsetof(NetStarter_t, gender) == 472, "NetStarter_t");
static_assert(offsetof(NetStarter_t, federation) == 476 && offsetof(NetStarter_t, startNumber) == 512,
              "NetStarter_t layout");
static_assert(offsetof(NetStarter_t, codes) == 516 && sizeof(NetStarter_t) == 756, "NetStarter_t layout");

// The answer of a station to a received score sheet (4/9).
struct NetStarterResponse_t
{
    int32_t checksum;
    uint16_t id;
    uint8_t discipline;
    uint8_t ageClass;
    char text[256];
};
static_assert(sizeof(NetStarterResponse_t) == 264, "NetStarterResponse_t layout");

// A registration with its stored judgements for the competition office (5/1).
struct WholeWertung
{
    uint16_t startNumber;
    int8_t gender;
    int8_t ageClass;
    uint8_t reserved[4];
    char name[32];
    char codes[30][8];
    FullWertung wertung[3];
};
static_assert(offsetof(WholeWertung, name) == 8 && offsetof(WholeWertung, wertung) == 280, "WholeWertung");
static_assert(sizeof(WholeWertung) == 1012, "WholeWertung layout");

using WertungList = AutoDeleteList<Wertung_t>;

// A free text for the competition office (5/3).
struct NetTextMessage
{
    enum { MaxText = 899 };
    QTime time;
    int kind = 0;
    QString text;

    // Writes the body (time, kind, text cut to MaxText bytes and a zero);
    // returns its length.
    static int toNet(char *body, const NetTextMessage &message);
    // Reads a body of length bytes (the text ends at its zero or there).
    static void fromNet(const char *body, NetTextMessage *message, int length = -1);
};

Q_DECLARE_METATYPE(NetUebungsWertung_t)
Q_DECLARE_METATYPE(TrainingsData)
Q_DECLARE_METATYPE(NetTextMessage)
Q_DECLARE_METATYPE(const NetStarterLong *)
Q_DECLARE_METATYPE(const NetStarter *)
