#pragma once

// One line of the difficulty list of a judgement that holds only the
// routine's totals: the deduction percentage and the exercise's value.
struct DifficultyEntry
{
    int percentage = 0; // 10, 50 or 100
    double value = 0;   // points

    DifficultyEntry() = default;
    DifficultyEntry(int percentage, double value) : percentage(percentage), value(value) {}
    bool operator==(const DifficultyEntry &o) const { return percentage == o.percentage && value == o.value; }
};
