#pragma once

class QuonDB;

// One group of statements that is stored whole or not at all: begins on
// construction and rolls back on destruction unless commit() succeeded.
// Nested groups on the same database are savepoints of the outer one: their
// commit keeps their rows within the outer transaction, their rollback undoes
// only them. The outer group stays whole also where SQLite gives its
// transaction up after a failure (a full disk, an I/O error): from then on
// every nested group and statement inside it fails, and so does the outer
// commit, until the outer group ends; nothing of it is stored.
class QuonTransaction
{
public:
    explicit QuonTransaction(QuonDB &db);
    ~QuonTransaction();
    QuonTransaction(const QuonTransaction &) = delete;
    QuonTransaction &operator=(const QuonTransaction &) = delete;

    // False when the transaction could not begin (the database's last error says why).
    bool isActive() const { return m_active; }
    // A commit that fails rolls back.
    bool commit();
    // Keeps the database's last error: the reason the group was given up.
    void rollback();

private:
    QuonDB &m_db;
    bool m_active = false;
};
