#pragma once

#include <QString>

#include <cstdint>

// The marks of one entry of a judgement: counts of the four execution fault
// marks, the difficulty deduction percentage, the tactical step and the
// tactical points granted for it.
class ExerciseMarks
{
public:
    // Mark kinds, as value() and text() number them.
    enum Kind { KindX = 0, KindW, KindS, KindO, KindP, KindT, KindTacticalPoints };

    ExerciseMarks() = default;

    void clear() { *this = ExerciseMarks(); }
    bool operator==(const ExerciseMarks &o) const
    {
        return X == o.X && W == o.W && S == o.S && O == o.O && P == o.P && T == o.T
               && tacticalPoints == o.tacticalPoints;
    }
    bool operator!=(const ExerciseMarks &o) const { return !(*this == o); }
    bool isEmpty() const { return *this == ExerciseMarks(); }
    // Whether any mark is set.
    bool hasMarks() const { return !isEmpty(); }

    // Adds the four fault counts (each wrapping at 256) and the tactical
    // points (wrapping at 65536); P and T stay.
    ExerciseMarks &operator+=(const ExerciseMarks &o);

    // The field of a kind number; 0 for any other number.
    int value(int kind) const;
    // The field as text: "+n" for the tactical step, a points text for the
    // tactical points, the number otherwise; empty for 0 with blankZero.
    QString text(int kind, bool blankZero) const;
    static QString text(const ExerciseMarks &marks, int kind, bool blankZero)
    {
        return marks.text(kind, blankZero);
    }
    // Execution deduction of the entry in hundredths.
    int deduction() const { return 20 * X + 50 * W + 100 * S + 200 * O; }

    uint8_t X = 0;
    uint8_t W = 0;
    uint8_t S = 0;
    uint8_t O = 0;
    uint8_t P = 0;
    uint8_t T = 0;
    uint16_t tacticalPoints = 0;
};

static_assert(sizeof(ExerciseMarks) == 8, "eight bytes of marks");
