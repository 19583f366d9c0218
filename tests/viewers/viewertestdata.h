/*
 * Builds the records and result lists that the viewer tests feed to the store and the viewer. Two
 * functions return a starter or a result by value, and a third appends rows to a list supplied by
 * the caller.
 */
#pragma once

#include "netmessages.h"

#include <QByteArray>
#include <cstring>

// Network records for the viewer tests, filled as a chief judge's station
// would send them.
inline NetStarterLong makeStarter(int number, int state = 0, int points = 0, const char *name = "",
                                  int categoryKey = 0, const char *category = "", const char *club = "",
                                  const char *federation = "", const char *nation = "", int exercises = 0)
{
    NetStarterLong s;
    // Clears the fields that are not set below, padding included, so no record carries leftovers
    // from the stack.
    std::memset(&s, 0, sizeof s);
    s.startNumber = uint16_t(number);
    s.state = uint8_t(state);
    s.exerciseCount = uint8_t(exercises);
    s.givenPoints = points;
    // qstrncpy() cuts a text that is too long and still ends it with a zero byte.
    qstrncpy(s.name, name, sizeof s.name);
    qstrncpy(s.club, club, sizeof s.club);
    qstrncpy(s.category, category, sizeof s.category);
    s.categoryKey = categoryKey;
    qstrncpy(s.federation, federation, sizeof s.federation);
    qstrncpy(s.nation, nation, sizeof s.nation);
    return s;
}

inline NetStarter makeResult(int number, int state, int progress, int points, const char *name = "", int earned = 0)
{
    NetStarter s;
    std::memset(&s, 0, sizeof s);
    s.startNumber = uint16_t(number);
    s.state = uint8_t(state);
    s.progress = uint8_t(progress);
    s.points = points;
    s.earned = earned;
    qstrncpy(s.name, name, sizeof s.name);
    return s;
}

// A result list of (start number, place, value[, out of competition]) rows.
struct Row
{
    int number;
    int place;
    int value;
    bool ooc = false;
};

inline void fillList(StartErgebnisList &list, std::initializer_list<Row> rows)
{
    // The rows are created with new, so the list is made their owner before they are added.
    list.setAutoDelete(true);
    for (const Row &r : rows) {
        auto *row = new StartErgebnisList_t();
        std::memset(row, 0, sizeof *row);
        row->startNumber = r.number;
        row->place = r.place;
        row->points = r.value;
        row->outOfCompetition = r.ooc ? 1 : 0;
        list.append(row);
    }
}
