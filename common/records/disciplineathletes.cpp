/*
 * Gives the athlete count for a discipline number; unlisted numbers count as one.
 */
#include "disciplineathletes.h"

int athletesPerDiscipline(int disci)
{
    switch (disci) {
    case 2:
        return 2;
    case 4:
    case 5:
        return 4;
    case 6:
    case 7:
        return 6;
    default:
        return 1;
    }
}
