/*
 * Keeps one competition record for the whole program; get() hands out a reference, so later
 * changes show through it.
 */
#include "defaultcompetition.h"

namespace {

Competition &record()
{
    // Built on the first call, whatever the static initialisation order.
    static Competition c;
    return c;
}

} // namespace

namespace DefaultCompetition {

const Competition &get()
{
    return record();
}

void set(const Competition &c)
{
    Competition &d = record();
    d.Datum = c.Datum;
    d.Ort = c.Ort;
    d.Veranstalter = c.Veranstalter;
    d.Name = c.Name;
}

void setAll(const Competition &c)
{
    record() = c;
}

void clearDate()
{
    record().Datum = QDate();
}

} // namespace DefaultCompetition
