#pragma once

#include "figure.h"

#include <QList>
#include <QString>

#include <cstdint>

// The records that the rule-book queries of ReglementDB deliver: exercise
// rows, the exercise search condition, tactical tables, follow-up rules,
// group limits and age classes, each in the list form used with Qt
// containers and, where the judged score sheet needs it, a fixed form.

// The age class of a starter: 0 none, 1 to 7 the rule book's age classes of
// a discipline; written '0' to '7' in text fields.
enum AK : int32_t { AkNone = 0, Ak1 = 1, Ak2 = 2, Ak3 = 3, Ak4 = 4, Ak5 = 5, Ak6 = 6, Ak7 = 7 };

// One exercise of the rule book.
struct Uebung
{
    Figure code;
    QString text;
    double value = 0.0; // difficulty value in points

    void clear()
    {
        code = Figure();
        text.clear();
        value = 0.0;
    }
    bool isValid() const { return code.isValid() && !text.isEmpty(); }
    bool operator==(const Figure &other) const { return code == other; }
};

// The condition of an exercise search; empty texts and zero numbers mean "none".
struct UebungFilter
{
    QString nr;        // prefix of the exercise number
    int disci = 0;     // discipline 1 to 7, used only when nr is empty
    QString text;      // part of the exercise text
    double min = 0.0;  // lower bound of the value
    double max = 0.0;  // upper bound of the value
    double value = 0.0; // exact value
};

// The tactical values of one exercise: values[i] belongs to the count firstAnzahl + i.
struct TaktischTable
{
    QString code;
    int firstAnzahl = 0;
    QList<int> values; // hundredths, in ascending order of the count
};

// An exercise that must be followed directly by one of the listed exercise numbers.
struct RestrictedPassage
{
    Figure code;
    QList<int> next;
};

// Fixed form of a follow-up rule.
struct PassageRule
{
    char code[8];
    int16_t next[6]; // 0 = none
};

// Fixed form of a stand-spin or single-exercise row: the exercise text as stored.
struct GroupLimit
{
    char nr[8];
};

// A restricted row of an age class: up to count athletes of one team aged
// minAge to maxAge may also ride in the class.
struct AgeQuota
{
    int32_t count = 0;
    int32_t minAge = 0;
    int32_t maxAge = 0;

    bool operator==(const AgeQuota &o) const
    {
        return count == o.count && minAge == o.minAge && maxAge == o.maxAge;
    }
};

// One age class of a discipline, merged from all its rows.
struct AltersklasseRow
{
    int32_t ak = 0;
    int32_t minAge = 0;
    int32_t maxAge = 0;
    QList<AgeQuota> quotas;
    QString nameMale;
    QString nameFemale;
};

// Fixed form of one age-class row, as stored.
struct Altersklasse_t
{
    int32_t ak;
    int32_t minAge;
    int32_t maxAge;
    int32_t quota; // 0: any number of athletes; n > 0: at most n of one team
    char nameMale[32];
    char nameFemale[32];
};
