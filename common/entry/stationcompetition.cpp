#include "stationcompetition.h"

#include "addressdb.h"
#include "textroutines.h"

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
            // The sheets printed here name the competition as the chief has
            // it now. The stored row takes the chief's spelling only where
            // the texts are alike both ways (a change of letter case, a
            // corrected typo): a name with a word more or less may be
            // another competition, whose stored judgements keep their name.
            Competition row = *same;
            for (auto field : {&Competition::Name, &Competition::Ort, &Competition::Veranstalter}) {
                if (isAlikeBothWays(row.*field, m_record.*field, 95))
                    row.*field = m_record.*field;
            }
            if (row.Name != same->Name || row.Ort != same->Ort || row.Veranstalter != same->Veranstalter) {
                ok = db.updateCompetition(row);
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
