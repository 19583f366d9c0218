#pragma once

#include <cstdint>

// The duration of a judged routine as the exercise clock measured it, with
// six further time values that are carried unchanged.
struct JudgementTimes
{
    uint32_t total = 0; // seconds
    int8_t m1 = 0;
    int8_t m2 = 0;
    int8_t m3 = 0;
    int8_t m4 = 0;
    int8_t m5 = 0;
    int8_t m6 = 0;

    bool operator==(const JudgementTimes &o) const
    {
        return total == o.total && m1 == o.m1 && m2 == o.m2 && m3 == o.m3 && m4 == o.m4 && m5 == o.m5
               && m6 == o.m6;
    }
    bool operator!=(const JudgementTimes &o) const { return !(*this == o); }
    // A duration, or one of the further values above 0.
    bool isSet() const { return total != 0 || m1 > 0 || m2 > 0 || m3 > 0 || m4 > 0 || m5 > 0 || m6 > 0; }
    void clear() { *this = JudgementTimes(); }
};
