#pragma once

#include "figure.h"

#include <QtGlobal>

#include <array>

// The exercise list of one score sheet: 30 places, each holding a code, all
// codes of one discipline, and the 32-bit checksum by which two stations prove
// that they hold the same list.
class FigureList
{
public:
    static constexpr int Places = 30;

    FigureList() = default;

    // 30 empty places, discipline 0.
    void clear();
    // A copy of place i; the empty code (and a debug line) outside 0..29.
    Figure figure(int i) const;
    // Stores a code at place i when it fits the list's discipline; a code of
    // another discipline (or an empty one, once the list has a discipline)
    // empties the place and gives false. False outside 0..29.
    bool setFigure(int i, const Figure &code);
    bool setFigure(int i, const QString &text) { return setFigure(i, Figure(text)); }
    // True when the list has no discipline yet or the code's is the same.
    bool fitsDisci(const Figure &code) const { return disci == 0 || disci == code.disci(); }
    // True when no place holds a code.
    bool isEmpty() const { return disci == 0; }
    // The discipline of the first code that has one, 0 when none.
    void updateDisci();

    bool operator==(const FigureList &other) const { return m_places == other.m_places; }
    bool operator!=(const FigureList &other) const { return !(*this == other); }

    // Reflected CRC-32 (0xEDB88320, start 0, no final XOR) over 16 bits per
    // code: 25 x (number mod 1000) + letter, times 25 again for the extra "a".
    quint32 checksum() const;
    // The same checksum over any row of codes; empty codes are skipped.
    static quint32 checksumOf(const Figure *codes, int count);
    // False when the disciplines differ, else whether the checksums are equal.
    bool sameChecksum(const FigureList &other) const;

    // The list's discipline; 0 exactly when all places are empty.
    int disci = 0;

private:
    std::array<Figure, Places> m_places;
};
