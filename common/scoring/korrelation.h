#pragma once

// How closely two juries' judgements of one score sheet agree: the absolute
// correlation of their X, W, S and O execution mark counts and of their
// difficulty deduction percentages P over the declared exercises, each
// between 0 and 1.
struct Korrelation
{
    double x = 0.0;
    double w = 0.0;
    double s = 0.0;
    double o = 0.0;
    double p = 0.0;
};
