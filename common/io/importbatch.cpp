#include "importbatch.h"

#include "quondb.h"
#include "quontransaction.h"

ImportBatch::ImportBatch(QuonDB *db)
    : m_db(db)
    , m_previous(UserPrompt::handler())
{
    UserPrompt::setHandler(this);
}

ImportBatch::~ImportBatch()
{
    release();
    if (UserPrompt::handler() == this)
        UserPrompt::setHandler(m_previous);
}

void ImportBatch::beforeWrite()
{
    if (m_group && (m_writes >= MaxWrites || m_started.elapsed() >= MaxMilliseconds))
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

void ImportBatch::release()
{
    if (!m_group)
        return;
    m_group->commit();
    m_group.reset();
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
