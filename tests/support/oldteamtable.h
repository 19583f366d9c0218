#pragma once

#include "starter_t.h"
#include "wettkampfdb.h"

#include <cstring>

// Makes an open judgement database one of the old layout: the team table
// "mannschaft" with one pair (athletes 1 and 2, discipline 2, "Paar A") and
// two registrations of that pair, ids 1 and 2. False when a step failed.
inline bool addOldTeamPair(WettkampfDB &db)
{
    if (!db.exec(QStringLiteral("CREATE TABLE mannschaft ( s0 INTEGER, s1 INTEGER, s2 INTEGER, s3 INTEGER, "
                                "s4 INTEGER, s5 INTEGER, Diszi INTEGER, Name VARCHAR(32) );")) ||
        !db.exec(QStringLiteral("INSERT INTO mannschaft VALUES ( 1, 2, 0, 0, 0, 0, 2, 'Paar A' );")))
        return false;
    for (int sheet = 1; sheet <= 2; ++sheet) {
        Starter_t row;
        std::memset(static_cast<void *>(&row), 0, sizeof(row));
        std::strcpy(row.WbName, "Paar");
        row.Verein = 1;
        row.s0 = 1;
        row.s1 = 2;
        row.Diszi = 2;
        row.AK = 3;
        row.m_w = 1;
        std::strcpy(row.u0, "1104n");
        if (db.insertStarter(row) != sheet)
            return false;
    }
    return true;
}

// The team ids of the pair's two registrations (ids 1 and 2), -1 for one that
// cannot be read.
inline QList<int> oldPairTeams(WettkampfDB &db)
{
    QList<int> teams;
    for (int sheet = 1; sheet <= 2; ++sheet) {
        Starter_t row;
        teams << (db.getStarterById(row, sheet) ? row.teamID : -1);
    }
    return teams;
}
