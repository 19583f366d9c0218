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
            m_record.ID = same->ID;
            qDebug("StationCompetition::store: competition %d found", m_record.ID);
            // The chief's spelling counts (the office renamed it): the
            // sheets printed here name the competition as the chief has it.
            if (same->Name != m_record.Name || same->Ort != m_record.Ort ||
                same->Veranstalter != m_record.Veranstalter || same->Datum != m_record.Datum) {
                Competition copy = m_record;
                ok = db.updateCompetition(copy);
                if (ok)
                    qDebug("StationCompetition::store: competition %d renamed", m_record.ID);
            }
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
