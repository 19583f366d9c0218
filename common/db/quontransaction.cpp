#include "quontransaction.h"

#include "quondb.h"

QuonTransaction::QuonTransaction(QuonDB &db)
    : m_db(db)
{
    m_active = m_db.beginTransaction();
}

QuonTransaction::~QuonTransaction()
{
    rollback();
}

bool QuonTransaction::commit()
{
    if (!m_active)
        return false;
    if (!m_db.commitTransaction()) {
        rollback();
        return false;
    }
    m_active = false;
    return true;
}

void QuonTransaction::rollback()
{
    if (!m_active)
        return;
    m_active = false;
    // The failure that ends the group keeps its own words, not those of the
    // rollback.
    const QString error = m_db.lastError();
    m_db.rollbackTransaction();
    m_db.setLastError(error);
}
