#include "quondb.h"

#include "quontransaction.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QTemporaryDir>
#include <QUrl>

#include <crypt.h>
#include <cstring>
#include <memory>
#include <sqlite3.h>

namespace {

// How many compiled selects a file keeps.
const int statementCacheSize = 64;

// How long a statement waits for another connection's write lock on the file
// (a second program, a copy being made) before it fails as locked. The
// statements run on the thread that reads the station network and
// acknowledges its datagrams, and a peer's transport gives a datagram up
// after about two seconds without an acknowledgement: the wait stays well
// below that. A short lock only delays a store; a long one fails it with
// the database's reason. Readers of a write-ahead-logged file do not wait.
const int busyTimeoutMs = 750;

const char *const descriptorCreate =
    "CREATE TABLE Descriptor (  magic INTEGER, version VARCHAR(128),  rdPasswd VARCHAR(16), wrPasswd VARCHAR(16) ); ";

// Runs a pragma straight on the connection: no lock check, no log line.
void pragma(sqlite3 *handle, const char *sql)
{
    sqlite3_exec(handle, sql, nullptr, nullptr, nullptr);
}

QString field15(const QString &text)
{
    char buffer[16];
    copyToBuffer(buffer, text, int(sizeof buffer));
    return QString::fromUtf8(buffer);
}

} // namespace

QuonDB::QuonDB() = default;

QuonDB::~QuonDB()
{
    close();
}

QString QuonDB::statusText(int code)
{
    switch (code) {
    case 0: return QStringLiteral("Ok");
    case 1: return QCoreApplication::translate("QuonDB", "Keine Datenbank geöffnet.");
    case 2: return QCoreApplication::translate("QuonDB", "Die Datenbank ist Zugriffgeschützt.");
    case 3: return QCoreApplication::translate("QuonDB", "Die Datenbank ist lesegeschützt.");
    case 4: return QCoreApplication::translate("QuonDB", "Die Datenbank ist schreibgeschützt.");
    case 5: return QCoreApplication::translate("QuonDB", "Das Layout konnte nicht gelesen werden.");
    case 7: return QCoreApplication::translate("QuonDB", "Die Ergebnisse konnten nicht gelesen werden.");
    case 8: return QCoreApplication::translate("QuonDB", "Dies ist keine Datenbank vom erforderlichen Typ!");
    case 9: return QCoreApplication::translate("QuonDB", "Der angegebene Index ist ungültig (<=0).");
    default: return QStringLiteral("????");
    }
}

QString QuonDB::sqliteVersion()
{
    return QString::fromLatin1(sqlite3_libversion());
}

bool QuonDB::open(const QString &path, bool readOnly)
{
    if (m_handle)
        close();
    m_lastError = statusText(StatusOk);
    m_fileName = path;

    const int flags = readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE)
                               : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX
                                  | SQLITE_OPEN_PRIVATECACHE);
    sqlite3 *handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    if (rc != SQLITE_OK) {
        const char *msg = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc);
        if (msg)
            m_lastError = decodeText(msg);
        if (handle)
            sqlite3_close(handle);
        showRichMessage(path.toHtmlEscaped() + QStringLiteral("<br>") + m_lastError.toHtmlEscaped(), PromptRequest::Critical);
        return false;
    }
    m_handle = handle;
    sqlite3_busy_timeout(m_handle, busyTimeoutMs);

    if (!readOnly && !QFileInfo(path).isWritable())
        readOnly = true;
    if (!readOnly) {
        // A released judgement must survive a power cut: write-ahead log with
        // full syncs (one sync per commit).
        pragma(m_handle, "PRAGMA journal_mode=WAL;");
        pragma(m_handle, "PRAGMA synchronous=FULL;");
    }
    bool result = true;

    m_readLocked = false;
    m_writeLocked = false;
    if (readOnly && !readable(m_handle)) {
        // The reason stays when no other way reads the file either.
        m_lastError = decodeText(sqlite3_errmsg(m_handle));
        openWithoutSharedMemory(path);
    }
    readDescriptor();
    m_readLocked = !m_rdPasswd.isEmpty();
    m_writeLocked = !m_wrPasswd.isEmpty() || readOnly;

    bool refuse = false;
    if (readOnly && !m_descriptorRead)
        refuse = true;
    else if (!setup())
        refuse = true;

    if (refuse) {
        readDescriptor();
        if (m_magic == m_expectedMagic && m_handle)
            m_writeLocked = true;
        else
            close();
        showRichMessage(path.toHtmlEscaped() + QStringLiteral("<br>") + m_lastError.toHtmlEscaped(), PromptRequest::Critical);
        result = false;
    }
    emit newDB();
    return result;
}

// Whether the connection reads the file's schema.
bool QuonDB::readable(sqlite3 *handle)
{
    return sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool QuonDB::openWithoutSharedMemory(const QString &path)
{
    // A file left in write-ahead mode (after a program ended without closing
    // it) is read through a -shm file beside it, which a read-only folder
    // cannot take. Without a log holding commits, the file alone is the whole
    // database and is read as unchangeable, which needs no -shm file; a log
    // with content is read from a copy of both in the temporary folder.
    QFile header(path);
    if (!header.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = header.read(20);
    header.close();
    if (head.size() < 20 || head.at(18) != 2 || head.at(19) != 2)
        return false;
    const QString log = path + QStringLiteral("-wal");
    QByteArray name;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    std::unique_ptr<QTemporaryDir> copy;
    if (QFileInfo(log).size() > 0) {
        copy = std::make_unique<QTemporaryDir>();
        const QString file = copy->filePath(QStringLiteral("copy.ldb"));
        if (!copy->isValid() || !QFile::copy(path, file) || !QFile::copy(log, file + QStringLiteral("-wal"))) {
            qDebug() << "QuonDB::open cannot copy" << path << "to the temporary folder";
            return false;
        }
        name = QFile::encodeName(file);
    } else {
        name = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(name.constData(), &handle, flags, nullptr) != SQLITE_OK || !readable(handle)) {
        sqlite3_close(handle);
        return false;
    }
    qDebug() << "QuonDB::open reads" << path << (copy ? "from a copy" : "as unchangeable");
    sqlite3_close(m_handle);
    m_handle = handle;
    m_copy = std::move(copy);
    m_lastError = statusText(StatusOk);
    return true;
}

void QuonDB::close()
{
    QMutexLocker lock(&m_mutex);
    if (m_handle) {
        finalizeStatements();
        // Leave the file in rollback-journal mode when nobody else has it open,
        // so that a reader without write access to its folder or file can open it.
        if (!sqlite3_db_readonly(m_handle, "main"))
            pragma(m_handle, "PRAGMA journal_mode=DELETE;");
        sqlite3_close(m_handle);
        m_handle = nullptr;
    }
    m_copy.reset();
    m_transactions.clear();
    m_lossReason.clear();
    m_reading = false;
    m_lockFound = false;
    qDebug() << "QuonDB::close()";
}

bool QuonDB::exec(const char *sql, int *rowIdOut)
{
    QMutexLocker lock(&m_mutex);
    if (!m_handle) {
        m_lastError = statusText(StatusNoDatabase);
        return false;
    }
    if (m_readLocked || m_writeLocked) {
        m_lastError = statusText(StatusAccessProtected);
        return false;
    }
    if (groupsLost()) {
        m_lastError = lostText();
        qDebug() << "SQL REFUSED: '" << sql << "': " << m_lastError;
        return false;
    }
    char *error = nullptr;
    const int rc = sqlite3_exec(m_handle, sql, nullptr, nullptr, &error);
    noteBusy(rc);
    if (rc != SQLITE_OK) {
        m_lastError = decodeText(error ? error : sqlite3_errmsg(m_handle));
        if (error)
            sqlite3_free(error);
        noteLoss();
        qDebug() << "SQL FAILED: '" << sql << "': " << m_lastError;
        return false;
    }
    if (rowIdOut)
        *rowIdOut = int(sqlite3_last_insert_rowid(m_handle));
    return true;
}

bool QuonDB::exec(const QString &sql, int *rowIdOut)
{
    return exec(sql.toUtf8().constData(), rowIdOut);
}

int QuonDB::execInsert(const char *sql)
{
    int rowId = -1;
    return exec(sql, &rowId) ? rowId : -1;
}

int QuonDB::execInsert(const QString &sql)
{
    return execInsert(sql.toUtf8().constData());
}

bool QuonDB::execGroup(const QString &sql, int *rowIdOut)
{
    QuonTransaction group(*this);
    if (!group.isActive())
        return false;
    return exec(sql, rowIdOut) && group.commit();
}

bool QuonDB::removeGroup(const QString &sql)
{
    return removeGroup([this, &sql] { return exec(sql); });
}

bool QuonDB::removeGroup(const std::function<bool()> &deletions)
{
    const bool alone = !inTransaction();
    {
        QuonTransaction group(*this);
        if (!group.isActive() || !deletions() || !group.commit())
            return false;
    }
    if (alone)
        exec("VACUUM;");
    return true;
}

bool QuonDB::select(const char *sql, QuonDBResult &result)
{
    result.clear();
    QMutexLocker lock(&m_mutex);
    if (!m_handle) {
        m_lastError = statusText(StatusNoDatabase);
        return false;
    }
    if (m_readLocked) {
        m_lastError = statusText(StatusReadProtected);
        return false;
    }
    m_lastError = statusText(StatusOk);
    sqlite3_stmt *stmt = preparedSelect(sql);
    if (!stmt) {
        m_lastError = decodeText(sqlite3_errmsg(m_handle));
        return false;
    }
    // The columns are read after the first step: a kept statement is compiled
    // again there when the schema changed, and "*" may then name more columns.
    int rc = sqlite3_step(stmt);
    const int columns = sqlite3_column_count(stmt);
    for (int i = 0; i < columns; ++i) {
        result.names << QString::fromLatin1(sqlite3_column_name(stmt, i));
        result.types << QString::fromLatin1(sqlite3_column_decltype(stmt, i));
    }
    for (; rc == SQLITE_ROW; rc = sqlite3_step(stmt)) {
        const int n = sqlite3_data_count(stmt);
        QStringList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << decodeText(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
        result.rows << row;
    }
    noteBusy(rc);
    if (rc != SQLITE_DONE) {
        // A failure while stepping is a failed query, not a short result.
        m_lastError = decodeText(sqlite3_errmsg(m_handle));
        noteLoss();
        sqlite3_reset(stmt);
        return false;
    }
    // Reset at once: a kept statement that is not reset would hold its read
    // transaction open.
    sqlite3_reset(stmt);
    return true;
}

sqlite3_stmt *QuonDB::preparedSelect(const char *sql)
{
    const QByteArray key(sql);
    auto found = m_statements.constFind(key);
    if (found != m_statements.constEnd()) {
        m_statementOrder.removeOne(key);
        m_statementOrder.append(key);
        return found.value();
    }
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql, -1, &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (m_statementOrder.size() >= statementCacheSize)
        sqlite3_finalize(m_statements.take(m_statementOrder.takeFirst()));
    m_statements.insert(key, stmt);
    m_statementOrder.append(key);
    return stmt;
}

void QuonDB::noteBusy(int rc)
{
    if ((rc & 0xFF) != SQLITE_BUSY || m_operations == 0 || m_lockFound || !m_handle)
        return;
    m_lockFound = true;
    sqlite3_busy_timeout(m_handle, 0);
}

bool QuonDB::groupsLost() const
{
    return !m_transactions.isEmpty() && m_handle && sqlite3_get_autocommit(m_handle);
}

QString QuonDB::lostText() const
{
    if (m_lossReason.isEmpty())
        return QCoreApplication::translate("QuonDB", "Die Transaktion wurde abgebrochen.");
    return QCoreApplication::translate("QuonDB", "Die Transaktion wurde abgebrochen: %1").arg(m_lossReason);
}

void QuonDB::noteLoss()
{
    if (m_lossReason.isEmpty() && groupsLost())
        m_lossReason = m_lastError;
}

QuonDB::Operation::Operation(QuonDB &db)
    : m_db(db)
{
    QMutexLocker lock(&m_db.m_mutex);
    ++m_db.m_operations;
}

QuonDB::Operation::~Operation()
{
    QMutexLocker lock(&m_db.m_mutex);
    if (--m_db.m_operations > 0)
        return;
    if (m_db.m_lockFound && m_db.m_handle)
        sqlite3_busy_timeout(m_db.m_handle, busyTimeoutMs);
    m_db.m_lockFound = false;
}

void QuonDB::finalizeStatements()
{
    for (sqlite3_stmt *stmt : qAsConst(m_statements))
        sqlite3_finalize(stmt);
    m_statements.clear();
    m_statementOrder.clear();
}

bool QuonDB::select(const QString &sql, QuonDBResult &result)
{
    return select(sql.toUtf8().constData(), result);
}

bool QuonDB::describeTable(const QString &table, QuonDBResult &result)
{
    return select(QStringLiteral("SELECT *  FROM %1  LIMIT 0;").arg(table), result);
}

QStringList QuonDB::tables()
{
    QStringList names;
    QMutexLocker lock(&m_mutex);
    if (!m_handle) {
        m_lastError = statusText(StatusNoDatabase);
        return names;
    }
    if (m_readLocked) {
        m_lastError = statusText(StatusReadProtected);
        return names;
    }
    m_lastError = statusText(StatusOk);
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare(m_handle, "SELECT name, sql FROM sqlite_master WHERE type='table';", -1, &stmt,
                        nullptr)
        != SQLITE_OK) {
        m_lastError = decodeText(sqlite3_errmsg(m_handle));
        sqlite3_finalize(stmt);
        return names;
    }
    while (sqlite3_step(stmt) == SQLITE_ROW)
        names << QString::fromLatin1(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return names;
}

bool QuonDB::hasTable(const QString &name)
{
    return tables().contains(name, Qt::CaseSensitive);
}

int QuonDB::count(const QString &table, const QString &where)
{
    QuonDBResult result;
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 %2;").arg(table, where);
    if (!select(sql, result) || result.rows.isEmpty() || result.rows.first().isEmpty())
        return 0;
    const QString value = result.rows.first().first();
    return value.isEmpty() ? 0 : textToInt(value);
}

bool QuonDB::vacuum()
{
    if (!m_handle || m_readLocked || m_writeLocked) {
        m_lastError = statusText(StatusWriteProtected);
        return false;
    }
    return exec("VACUUM;");
}

bool QuonDB::checkpoint()
{
    QMutexLocker lock(&m_mutex);
    if (!m_handle)
        return false;
    return sqlite3_exec(m_handle, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool QuonDB::inTransaction()
{
    QMutexLocker lock(&m_mutex);
    return m_handle && !sqlite3_get_autocommit(m_handle);
}

bool QuonDB::beginRead()
{
    QMutexLocker lock(&m_mutex);
    if (!m_handle || m_readLocked || m_reading || !m_transactions.isEmpty() ||
        !sqlite3_get_autocommit(m_handle))
        return false;
    m_reading = sqlite3_exec(m_handle, "BEGIN DEFERRED TRANSACTION;", nullptr, nullptr, nullptr) == SQLITE_OK;
    return m_reading;
}

void QuonDB::endRead()
{
    QMutexLocker lock(&m_mutex);
    if (m_reading && m_handle && !sqlite3_get_autocommit(m_handle))
        sqlite3_exec(m_handle, "COMMIT TRANSACTION;", nullptr, nullptr, nullptr);
    m_reading = false;
}

bool QuonDB::beginTransaction()
{
    // The open groups say whether this begin nests, not SQLite: after SQLite
    // ended their transaction, a begin must not start one of its own (exec
    // refuses every statement until the outermost group ends).
    const int level = m_transactions.size();
    const bool nested = level > 0;
    const bool ok = nested ? exec(QStringLiteral("SAVEPOINT quon_tx_%1;").arg(level))
                           : exec("BEGIN IMMEDIATE TRANSACTION;");
    if (ok) {
        QMutexLocker lock(&m_mutex);
        m_transactions.append(nested);
    }
    return ok;
}

bool QuonDB::commitTransaction()
{
    if (m_transactions.isEmpty()) {
        m_lastError = QStringLiteral("no transaction open");
        return false;
    }
    const int level = m_transactions.size() - 1;
    const bool nested = m_transactions.last();
    const bool ok = nested ? exec(QStringLiteral("RELEASE SAVEPOINT quon_tx_%1;").arg(level))
                           : exec("COMMIT TRANSACTION;");
    if (ok) {
        QMutexLocker lock(&m_mutex);
        m_transactions.removeLast();
    }
    return ok;
}

bool QuonDB::rollbackTransaction()
{
    bool lost = false;
    int level = 0;
    bool nested = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_transactions.isEmpty()) {
            m_lastError = QStringLiteral("no transaction open");
            return false;
        }
        // Where SQLite ended the transaction already (a failed statement or
        // commit), nothing is left to undo: the group only closes.
        lost = groupsLost();
        level = m_transactions.size() - 1;
        nested = m_transactions.takeLast();
        if (m_transactions.isEmpty())
            m_lossReason.clear();
    }
    if (lost)
        return true;
    if (nested)
        return exec(QStringLiteral("ROLLBACK TRANSACTION TO SAVEPOINT quon_tx_%1;RELEASE SAVEPOINT quon_tx_%1;")
                        .arg(level));
    return exec("ROLLBACK TRANSACTION;");
}

bool QuonDB::readDescriptor()
{
    const QString keptError = m_lastError;
    const bool keptReadLock = m_readLocked;
    m_descriptorRead = false;
    m_readLocked = false;
    QuonDBResult result;
    select("SELECT * FROM Descriptor;", result);
    m_readLocked = keptReadLock;
    m_lastError = keptError;
    if (!result.rows.isEmpty() && result.rows.first().size() == 4) {
        const QStringList &row = result.rows.first();
        m_magic = textToInt(row.at(0));
        m_version = row.at(1);
        m_rdPasswd = row.at(2);
        m_wrPasswd = row.at(3);
        m_descriptorRead = true;
    } else {
        m_magic = -1;
        m_version.clear();
        m_rdPasswd.clear();
        m_wrPasswd.clear();
    }
    return m_descriptorRead;
}

bool QuonDB::writeDescriptor()
{
    if (!m_handle || m_readLocked || m_writeLocked) {
        m_lastError = statusText(StatusWriteProtected);
        return false;
    }
    if (m_descriptorRead)
        return true;
    exec("DROP TABLE Descriptor;");
    exec(descriptorCreate);
    const QString insert = QStringLiteral("INSERT INTO Descriptor VALUES (  %1 , %2, %3, %4);")
                               .arg(m_magic)
                               .arg(sqlQuoteDouble(field15(m_version)), sqlQuoteDouble(field15(m_rdPasswd)),
                                    sqlQuoteDouble(field15(m_wrPasswd)));
    return exec(insert);
}

int QuonDB::magic()
{
    readDescriptor();
    return m_magic;
}

QString QuonDB::version()
{
    readDescriptor();
    return m_version;
}

bool QuonDB::setMagic(int number)
{
    if (!writeDescriptor())
        return false;
    return exec(QStringLiteral("UPDATE Descriptor SET magic = %1;").arg(number));
}

bool QuonDB::setVersion(const QString &text)
{
    if (!writeDescriptor())
        return false;
    QByteArray utf8 = text.toUtf8().left(128);
    return exec(QStringLiteral("UPDATE Descriptor SET version = %1;").arg(sqlQuote(decodeText(utf8))));
}

QString QuonDB::passwordHash(const QString &password)
{
    if (password.isNull())
        return QString(QLatin1String(""));
    const QByteArray key = password.toUtf8();
    const QByteArray salt = key.left(2);
    struct crypt_data data;
    std::memset(&data, 0, sizeof data);
    const char *hash = crypt_r(key.constData(), salt.constData(), &data);
    // libxcrypt answers a failure token ("*0", "*1") where DES cannot hash:
    // such a value must never match or be stored.
    if (!hash || hash[0] == '*' || hash[0] == '\0')
        return QString();
    return QString::fromLatin1(hash);
}

bool QuonDB::setPassword(const QString &password, const char *column)
{
    const QString hash = passwordHash(password);
    if (hash.isNull()) {
        m_lastError = QCoreApplication::translate("QuonDB", "Das Passwort ist ungültig.");
        return false;
    }
    if (!writeDescriptor())
        return false;
    return exec(QStringLiteral("UPDATE Descriptor SET %1 = %2;")
                    .arg(QLatin1String(column), sqlQuote(hash.left(16))));
}

bool QuonDB::setReadPassword(const QString &password)
{
    return setPassword(password, "rdPasswd");
}

bool QuonDB::setWritePassword(const QString &password)
{
    return setPassword(password, "wrPasswd");
}

bool QuonDB::unlock(const QString &password, bool read)
{
    bool &lock = read ? m_readLocked : m_writeLocked;
    if (password.isNull()) {
        lock = true;
        return false;
    }
    const QString hash = passwordHash(password);
    readDescriptor();
    const QString stored = read ? m_rdPasswd : m_wrPasswd;
    const bool valid = !hash.isEmpty() && !stored.startsWith(QLatin1Char('*'));
    lock = !(valid && stored == hash);
    return !lock;
}

bool QuonDB::unlockRead(const QString &password)
{
    return unlock(password, true);
}

bool QuonDB::unlockWrite(const QString &password)
{
    return unlock(password, false);
}

bool QuonDB::setup()
{
    return true;
}
