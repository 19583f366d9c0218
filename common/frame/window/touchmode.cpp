/*
 * Gives every caller the same answer: touch mode is off.
 */
#include "touchmode.h"

bool isTouchMode()
{
    return false;
}
