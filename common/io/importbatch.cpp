/*
 * Brackets consecutive writes into one transaction held in m_group. beforeWrite opens groups, and
 * release is the one place where a group is committed or rolled back; the destructor, handOver and
 * ask all go through it. m_failed is never reset, so one failed commit turns each later release of
 * a group into a rollback.
 */
#include "importbatch.h"

#include "quondb.h"
#include "quontransaction.h"

#include <QDebug>

namespace {
int timeBoundMs = ImportBatch::MaxMilliseconds;
}

int ImportBatch::timeBound()
{
    return timeBoundMs;
}

void ImportBatch::setTimeBound(int ms)
{
    timeBoundMs = ms;
}

ImportBatch::ImportBatch(QuonDB *db)
    : m_db(db)
    , m_previous(UserPrompt::handler())
{
    UserPrompt::setHandler(this);
}

ImportBatch::~ImportBatch()
{
    release();
    // Restores the earlier handler only while this batch is still the installed one, so that a
    // handler set later is not overwritten.
    if (UserPrompt::handler() == this)
        UserPrompt::setHandler(m_previous);
}

void ImportBatch::beforeWrite()
{
    // Both bounds are checked only here: after 200 counted writes, the 201st call commits first
    // and then opens a new group.
    if (m_group && (m_writes >= MaxWrites || m_started.elapsed() >= timeBoundMs))
        release();
    if (!m_group && m_db) {
        auto group = std::make_unique<QuonTransaction>(*m_db);
        if (!group->isActive())
            return;
        m_group = std::move(group);
        m_writes = 0;
        m_started.start();
    }
    ++m_writes;
}

bool ImportBatch::release()
{
    if (!m_group)
        return !m_failed;
    if (m_failed) {
        // After a lost group nothing more may be stored.
        m_group->rollback();
        m_group.reset();
        return false;
    }
    if (m_group->commit()) {
        ++m_commits;
    } else {
        m_failed = true;
        m_failure = m_db->lastError();
        qDebug().noquote() << "ImportBatch::release: group not committed:" << m_failure;
    }
    m_group.reset();
    return !m_failed;
}

void ImportBatch::handOver()
{
    release();
    ++m_handOvers;
}

PromptAnswer ImportBatch::ask(const PromptRequest &request)
{
    handOver();
    return m_previous->ask(request);
}

ImportBatch::Scope::Scope(ImportBatch *&slot, QuonDB *db)
    : m_slot(slot)
{
    if (!m_slot) {
        m_own = std::make_unique<ImportBatch>(db);
        m_slot = m_own.get();
    }
}

ImportBatch::Scope::~Scope()
{
    if (m_own)
        m_slot = nullptr;
}
