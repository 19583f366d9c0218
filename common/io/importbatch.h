#pragma once

#include "userprompt.h"

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QuonDB;
class QuonTransaction;

// Groups the writes of one import into short transactions, so that a file's
// records are not synced one by one. A group ends (is committed) before any
// box or question is shown: the batch installs itself as the prompt handler
// for its life and passes every request on after committing. The engines end
// it themselves before a hook that may open an editor, and it ends itself once
// it has grown to a bound in writes or time. So no write lock is held while
// the user is asked or the event loop runs, and another connection to the file
// waits at most one short group. Destruction commits: what an import wrote
// before it ended, failed or was cancelled stays stored.
//
// A group that cannot be committed (a full disk shows there) is gone whole.
// From then on the batch commits nothing: the groups that follow are rolled
// back instead, so that the file holds exactly the groups committed before
// the failure and no later write can refer to a record that was lost.
class ImportBatch : public PromptHandler
{
public:
    explicit ImportBatch(QuonDB *db);
    ~ImportBatch() override;
    ImportBatch(const ImportBatch &) = delete;
    ImportBatch &operator=(const ImportBatch &) = delete;

    // Before a write that may join the group: begins one when none is open
    // (without one, when the file is locked, the write runs on its own as it
    // would without a batch), and ends a full one first.
    void beforeWrite();
    // Commits the open group, if any; false when a group could not be
    // committed, now or before.
    bool release();
    // Whether a group could not be committed, and the database's reason.
    bool failed() const { return m_failed; }
    const QString &failure() const { return m_failure; }
    // Whether a group is open, and how many were committed: a write made in
    // a group is stored once this number has grown past its value at the
    // time of the write.
    bool inGroup() const { return m_group != nullptr; }
    int commits() const { return m_commits; }
    // Commits the open group before a hook that may open an editor.
    void handOver();
    // How often the batch has handed control to the user: every box or
    // question passed on and every handOver. Whatever the import read before
    // this number last changed may have been changed since.
    int handOvers() const { return m_handOvers; }

    PromptAnswer ask(const PromptRequest &request) override;

    // Keeps a batch in an engine's slot for its life, unless the slot holds
    // one already (an import that runs a merge keeps one batch throughout).
    class Scope
    {
    public:
        Scope(ImportBatch *&slot, QuonDB *db);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        ImportBatch *&m_slot;
        std::unique_ptr<ImportBatch> m_own;
    };

    // The bounds of a group.
    static constexpr int MaxWrites = 200;
    static constexpr int MaxMilliseconds = 50;
    // The time bound in use (MaxMilliseconds unless set): a test that needs
    // the same groups on every run, whatever the machine's load, sets it
    // out of reach.
    static int timeBound();
    static void setTimeBound(int ms);

private:
    QuonDB *m_db;
    PromptHandler *m_previous;
    std::unique_ptr<QuonTransaction> m_group;
    int m_writes = 0;
    int m_handOvers = 0;
    int m_commits = 0;
    bool m_failed = false;
    QString m_failure;
    QElapsedTimer m_started;
};
