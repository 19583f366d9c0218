#include "stationcompetition.h"

#include "addressdb.h"

#include <QDebug>

void StationCompetition::receive(const Competition &c)
{
    // The sender's id means nothing in this database.
    m_record = c;
    m_record.ID = 0;
    m_received = true;
    m_waiting = true;
    m_error.clear();
}

bool StationCompetition::rearm()
{
    if (!m_received)
        return false;
    // The stored row is gone; its id may be handed out again for another.
    m_record.ID = 0;
    m_waiting = true;
    m_error.clear();
    return true;
}

bool StationCompetition::store(AddressDB &db)
{
    if (!m_waiting)
        return true;
    QuonDBList<Competition> stored;
    bool ok = db.getCompetitions(stored);
    if (ok) {
        if (const Competition *same = stored.findSame(m_record, false)) {
            // The stored row stays as it is.
            m_record.ID = same->ID;
            qDebug("StationCompetition::store: competition %d found", m_record.ID);
        } else {
            Competition copy = m_record;
            ok = db.insertCompetition(copy) > 0;
            if (ok) {
                m_record.ID = copy.ID;
                qDebug("StationCompetition::store: competition %d inserted", m_record.ID);
            }
        }
    }
    if (!ok) {
        m_error = db.lastError();
        qDebug().noquote() << "StationCompetition::store: not stored: " + m_error;
        return false;
    }
    m_waiting = false;
    m_error.clear();
    return true;
}
