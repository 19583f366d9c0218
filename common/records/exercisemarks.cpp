/*
 * Sums the marks of judgement entries and turns single marks into numbers and text. text reads its
 * number through value, so both know the same kinds.
 */
#include "exercisemarks.h"

#include "conversions.h"

ExerciseMarks &ExerciseMarks::operator+=(const ExerciseMarks &o)
{
    // The sum is formed as int and cut back to eight bits: 250 + 10 gives 4.
    X = uint8_t(X + o.X);
    W = uint8_t(W + o.W);
    S = uint8_t(S + o.S);
    O = uint8_t(O + o.O);
    tacticalPoints = uint16_t(tacticalPoints + o.tacticalPoints);
    return *this;
}

int ExerciseMarks::value(int kind) const
{
    switch (kind) {
    case KindX: return X;
    case KindW: return W;
    case KindS: return S;
    case KindO: return O;
    case KindP: return P;
    case KindT: return T;
    case KindTacticalPoints: return tacticalPoints;
    default: return 0;
    }
}

QString ExerciseMarks::text(int kind, bool blankZero) const
{
    const int v = value(kind);
    if (blankZero && v == 0)
        return QString();
    // Zero reaches this point just without blankZero and then shows as "+0".
    if (kind == KindT)
        return QLatin1Char('+') + QString::number(v);
    if (kind == KindTacticalPoints)
        return QString::fromLatin1(formatPoints(v));
    return QString::number(v);
}
