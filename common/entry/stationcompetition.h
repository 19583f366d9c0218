#pragma once

#include "competition.h"

#include <QString>

class AddressDB;

// The competition a judge's station received from its chief judge, and the
// station's own copy of it: the stored row of the same competition, which
// takes the texts as the chief sends them, else a new row. The received
// record counts from the moment it arrives; while the database refuses the
// copy it waits, with the database's reason, for the next store().
class StationCompetition
{
public:
    // Takes a received competition; its copy waits for store().
    void receive(const Competition &c);
    // Gives up a copy that waits.
    void drop() { m_waiting = false; }
    // The database lost the copy (its competitions were cleared): a
    // competition received before waits for a new copy. False when none was
    // received.
    bool rearm();
    // Finds or stores the copy of a waiting competition; true when none
    // waits (any more).
    bool store(AddressDB &db);

    bool isWaiting() const { return m_waiting; }
    // The received competition; its id is the copy's once that is stored.
    const Competition &record() const { return m_record; }
    // Why the copy could not be stored the last time.
    const QString &error() const { return m_error; }

private:
    Competition m_record;
    bool m_received = false;
    bool m_waiting = false;
    QString m_error;
};
