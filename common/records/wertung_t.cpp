/*
 * Writes a judgement record as one INSERT statement, appending the values group by group. They
 * carry no column names, so their order here must match the column order of the table.
 */
#include "wertung_t.h"

#include "textroutines.h"

#include <cstdio>

char *Wertung_t::toSql(char *buffer, Wertung_t &w)
{
    for (char *name : {w.Ansager, w.Schreiber, w.Obmann}) {
        name[NameSize - 1] = 0;
        sqlSafeInPlace(name);
    }
    const int size = SqlBufferSize;
    char id[16];
    // NULL has to stand unquoted and is not a number, so the id is prepared as text and inserted
    // through %s.
    if (w.ID <= 0)
        std::snprintf(id, sizeof id, "NULL");
    else
        std::snprintf(id, sizeof id, "%d", w.ID);
    int n = std::snprintf(buffer, size,
                          "INSERT OR REPLACE INTO %s VALUES (  %s, %d, %d, %d, %d, %d, %d,   \"%s\", \"%s\", "
                          "\"%s\", %d, %d",
                          "wertung", id, w.WbID, w.WettID, w.Startnummer, w.timeStamp, w.State,
                          w.Gericht, w.Ansager, w.Schreiber, w.Obmann, w.AbzugSchw, w.AbzugAusf);
    auto append = [&](const char *format, auto... values) {
        // snprintf returns the length it needed, so after a cut n can reach or pass size; the test
        // then stops further writing and keeps size - n from wrapping as size_t.
        if (n >= 0 && n < size)
            n += std::snprintf(buffer + n, size_t(size - n), format, values...);
    };
    for (const Marks &m : w.exercises)
        append(", %d, %d, %d, %d, %d ", m.X, m.W, m.S, m.O, m.P);
    // These two entries are written without P, four values each instead of five.
    for (const Marks *m : {&w.beforeStart, &w.afterEnd})
        append(", %d, %d, %d, %d ", m->X, m->W, m->S, m->O);
    for (const Tactical &t : w.tactical)
        append(", %d, %d, %d ", int(t.exercise), int(t.count), int(t.points));
    append(" ); ");
    return buffer;
}
