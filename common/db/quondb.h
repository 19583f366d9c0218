#pragma once

#include "quondbresult.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;
struct sqlite3;
struct sqlite3_stmt;

// One SQLite database file: one connection, one non-recursive lock held for
// each whole statement, the last error text, and the file's descriptor row
// that types the file and may carry read and write password hashes.
// Every database class of the system derives from it and creates, upgrades or
// refuses its file in setup().
class QuonDB : public QObject
{
    Q_OBJECT

public:
    enum Status {
        StatusOk = 0,
        StatusNoDatabase = 1,
        StatusAccessProtected = 2,
        StatusReadProtected = 3,
        StatusWriteProtected = 4,
        StatusLayoutUnreadable = 5,
        StatusUnknown = 6,
        StatusResultsUnreadable = 7,
        StatusWrongType = 8,
        StatusInvalidIndex = 9
    };

    ~QuonDB() override;

    bool open(const QString &path, bool readOnly);
    void close();

    bool exec(const char *sql, int *rowIdOut = nullptr);
    bool exec(const QString &sql, int *rowIdOut = nullptr);
    int execInsert(const char *sql);
    int execInsert(const QString &sql);
    // Runs the statements of one text as one group (see beginTransaction):
    // all of them are stored or none, and a failure leaves its own reason as
    // the last error. rowIdOut as with exec().
    bool execGroup(const QString &sql, int *rowIdOut = nullptr);
    // Deletes what the statements name as one group (execGroup); the group's
    // commit is the result. Outside any group the file shrinks afterwards.
    bool removeGroup(const QString &sql);
    // The same for deletions of several statements or tables: they run as
    // one group, whole or not at all.
    bool removeGroup(const std::function<bool()> &deletions);
    // Fails with the reason, and an empty result, once the rows read would
    // take more memory than resultSizeLimit().
    bool select(const char *sql, QuonDBResult &result);
    bool select(const QString &sql, QuonDBResult &result);
    // The first value of the first row of a query, as SQLite's text of it
    // (UTF-8), within valueLengthLimit() and no further row read: for a
    // single setting, which may be longer than the rows of a select may be
    // (a header logo). found tells whether a row was read; false when the
    // query failed.
    bool selectValue(const QString &sql, QByteArray *value, bool *found);

    bool describeTable(const QString &table, QuonDBResult &result);
    QStringList tables();
    bool hasTable(const QString &name);
    int count(const QString &table, const QString &where = QString());
    bool vacuum();
    // Moves the write-ahead log into the file, so that a copy of the file is whole.
    bool checkpoint();

    // Groups the following statements into one commit (see QuonTransaction,
    // which pairs them). The first begin begins a transaction that takes the
    // write lock at once; a begin inside it sets a savepoint, so that a group
    // can be undone alone while the outer transaction goes on. Each begin is
    // closed by exactly one commit or rollback, innermost first.
    // SQLite itself rolls the whole transaction back after some failures (a
    // full disk, an I/O error, no memory). From then until the outermost
    // group ends, every statement, begin and commit of the groups fails with
    // the reason, so that nothing of a later group is stored on its own while
    // the outer group reports its commit as failed; a rollback then only
    // closes its group.
    bool beginTransaction();
    bool commitTransaction();
    bool rollbackTransaction();
    // True while this connection holds an open transaction.
    bool inTransaction();
    // Keeps one read transaction over the following selects, so that a run
    // of them takes the file's lock once instead of once each; endRead()
    // closes it. Only where no transaction is open (false otherwise); no
    // write may run in between.
    bool beginRead();
    void endRead();

    // One operation of the program (a score sheet from the office and all it
    // stores): once one of its statements found the file locked by another
    // connection after the wait for it, the following statements of the
    // operation wait no more and fail at once as locked, so that the whole
    // operation waits for another program at most once. Operations nest; the
    // outermost one's end lets the next statements wait again.
    class Operation
    {
    public:
        explicit Operation(QuonDB &db);
        ~Operation();
        Operation(const Operation &) = delete;
        Operation &operator=(const Operation &) = delete;

    private:
        QuonDB &m_db;
    };

    // The longest a single statement may run before it is interrupted (in
    // milliseconds): far more than any statement of the programs takes, so
    // that only a statement that would not end (a file's own recursive
    // query) meets it.
    static int statementTimeLimit();
    static void setStatementTimeLimit(int ms);
    // The longest text or blob a statement may make or read (in bytes): more
    // than a program stores (a header logo of a large picture, as older
    // versions stored them too), and small enough that building one value
    // takes a fraction of a second. A file's own expressions that could build
    // values do not pass the checks of open() at all.
    static int valueLengthLimit();
    // Sets it for the connections opened afterwards.
    static void setValueLengthLimit(int bytes);
    // The most tables and indexes, and the most schema text (in bytes, of one
    // entry and of all), a file may carry: many times what the programs
    // create, so that reading a given file's schema and every check of it
    // end at once.
    static int schemaEntryLimit();
    static int schemaEntryTextLimit();
    static int schemaTextLimit();
    // The longest value of the descriptor row that is read (in bytes).
    static int descriptorValueLimit();
    // The most memory the rows of one select may take (in bytes, counted
    // as the texts of the result hold them): many times what a program's
    // own tables read, so that only a file given from elsewhere meets it.
    // A file whose tables' defaults alone would read more is refused by
    // open().
    static qint64 resultSizeLimit();
    static void setResultSizeLimit(qint64 bytes);
    // What one value of a result is counted with: its text and the room
    // its list takes.
    static qint64 resultValueSize(qint64 utf8Bytes);

    static QString sqliteVersion();
    static QString statusText(int code);

    bool readDescriptor();
    bool writeDescriptor();
    int magic();
    QString version();
    bool setMagic(int number);
    bool setVersion(const QString &text);
    bool setReadPassword(const QString &password);
    bool setWritePassword(const QString &password);
    bool unlockRead(const QString &password);
    bool unlockWrite(const QString &password);

    virtual bool setup();

    bool isOpen() const { return m_handle != nullptr; }
    // True when the last open() refused a file that SQLite reads for what it
    // holds (objects or expressions no program creates, a schema or a
    // descriptor beyond the bounds, a check that could not run): such a file
    // is left as it was, log included, and must not be set aside or replaced.
    // False for a file that is no database at all (damaged).
    bool isRefused() const { return m_refused; }
    // True when the last open() could not look into the file because
    // another connection (another program) held its lock: nothing was
    // found wrong with it, and it opens once that program lets go. Such a
    // file counts as refused too, so that it is never set aside.
    bool isBusy() const { return m_busy; }
    // Why the last open() failed (empty when it opened): kept apart from
    // lastError(), which every later statement sets, also on a closed file.
    QString openFailure() const { return m_openFailure; }
    bool isReadLocked() const { return m_readLocked; }
    bool isWriteLocked() const { return m_writeLocked; }
    bool hasReadPassword() const { return !m_rdPasswd.isEmpty(); }
    bool hasWritePassword() const { return !m_wrPasswd.isEmpty(); }
    QString fileName() const { return m_fileName; }
    QString lastError() const { return m_lastError; }
    void setLastError(const QString &text) { m_lastError = text; }
    void setLastStatus(int code) { m_lastError = statusText(code); }

    // The DES crypt() hash of a password as the descriptor stores it; an empty
    // text for a null password, a null text when crypt() cannot hash it.
    static QString passwordHash(const QString &password);

signals:
    void newDB();

protected:
    QuonDB();

    int m_expectedMagic = 0;

private:
    bool setPassword(const QString &password, const char *column);
    // The compiled form of a select, kept by its text for the next select of
    // the same text (lookups of an import repeat their text for every record);
    // null when it does not compile. Called with the lock held.
    sqlite3_stmt *preparedSelect(const char *sql);
    // The compiled select for a query of an open, readable file, with the
    // last error cleared; null with the reason as the last error. Called
    // with the lock held.
    sqlite3_stmt *readyToSelect(const char *sql);
    void finalizeStatements();
    // Called with the lock held after each statement's result code: a failure
    // for another connection's lock inside an operation ends the waits of the
    // operation's later statements.
    void noteBusy(int rc);
    // Called with the lock held: whether SQLite ended the transaction of the
    // open groups (see beginTransaction), and the text a statement of them
    // then fails with. noteLoss() keeps the reason of the failure that
    // ended it.
    bool groupsLost() const;
    QString lostText() const;
    void noteLoss();
    bool unlock(const QString &password, bool read);
    static bool readable(sqlite3 *handle);
    // Sets a new connection up so that its file cannot make it run code or
    // work without end: defensive mode, no trust in the file's schema, no
    // value longer than valueLengthLimit(), and a statement that runs past
    // statementTimeLimit() is interrupted.
    void guard(sqlite3 *handle);
    // The names of the file's objects that are neither tables nor indexes
    // (triggers, views, virtual tables), which no program of the system
    // creates: a file given from elsewhere that carries them is refused
    // before anything of it runs.
    // A failed query leaves its result code in *rc.
    QStringList foreignObjects(int *rc);
    // The names of the file's tables, SQLite's own left out; *rc is
    // SQLITE_OK when all were read.
    QStringList ownTables(int *rc);
    // The tables of the file whose columns compute a value or whose checks,
    // defaults or indexes call a function, which no program creates either.
    QStringList foreignExpressions(int *rc);
    // Reads the file's schema within the bounds; the reason when it is
    // beyond them or cannot be read (rc then SQLite's code), else empty.
    QString schemaBeyondBounds(int *rc);
    // The reason when the columns a table gained with a default (read by
    // every row stored before) would bring the table's rows past
    // resultSizeLimit(), else empty; rc as with the checks above.
    QString defaultsBeyondBounds(int *rc);
    // Refuses the opening with the reason: the file stays as given.
    bool refuse(const QString &path, const QString &reason);
    // The reason of a check that could not run, for the box.
    QString checkFailure(int rc) const;
    static QString schemaSizeText();
    // The progress checks that reading a new connection's schema may take.
    static int schemaChecks();
    // Closes a connection to a file that was refused, leaving the file and
    // its log as they were given.
    void closeUnchanged();
    // The text of a failed statement: the words of the statement bound where
    // it ended the statement, else SQLite's own.
    QString failureText(int rc, const char *message) const;
    // The critical box of a failed opening: the path and the reason.
    void showOpenFailure(const QString &path);
    // Reads a write-ahead-logged file that the read-only connection cannot
    // read where it lies (no -shm file can be made there); true when the
    // connection now reads it.
    bool openWithoutSharedMemory(const QString &path);

    QString m_lastError;
    bool m_refused = false;
    bool m_busy = false;
    QString m_openFailure;
    // Progress checks left for reading a new connection's schema (-1: no
    // bound), and whether the bound ended a statement.
    int m_schemaChecks = -1;
    bool m_schemaOverrun = false;
    // The reason of the last failed statement since open() began, for the
    // box of a refused file when later statements cleared the last error.
    QString m_failure;
    sqlite3 *m_handle = nullptr;
    // Started when a statement of the connection begins to run.
    QElapsedTimer m_statementClock;
    // The temporary copy a read-only file is read from, while it is open.
    std::unique_ptr<QTemporaryDir> m_copy;
    QString m_fileName;
    bool m_readLocked = false;
    bool m_writeLocked = false;
    bool m_descriptorRead = false;
    // The descriptor row read last held a value beyond descriptorValueLimit().
    bool m_descriptorBeyond = false;
    int m_magic = -1;
    QString m_version;
    QString m_rdPasswd;
    QString m_wrPasswd;
    QMutex m_mutex;
    // One entry per open begin: true where it set a savepoint.
    QList<bool> m_transactions;
    // Why SQLite ended the open groups' transaction, once seen.
    QString m_lossReason;
    bool m_reading = false;
    // Open operations, and whether one of their statements found the file
    // locked (their later statements then do not wait).
    int m_operations = 0;
    bool m_lockFound = false;
    // Compiled selects by text, the most recently used last.
    QHash<QByteArray, sqlite3_stmt *> m_statements;
    QList<QByteArray> m_statementOrder;
};
