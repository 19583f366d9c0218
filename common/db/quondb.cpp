#include "quondb.h"

#include "quontransaction.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QStorageInfo>
#include <QtEndian>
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

// Adds bytes (a multiple of 8) to the running checksum of a write-ahead log,
// reading them as 32-bit words in the log's byte order.
void addChecksum(const char *data, int size, bool bigEndian, quint32 &s0, quint32 &s1)
{
    for (int i = 0; i + 8 <= size; i += 8) {
        const quint32 x0 = bigEndian ? qFromBigEndian<quint32>(data + i) : qFromLittleEndian<quint32>(data + i);
        const quint32 x1 = bigEndian ? qFromBigEndian<quint32>(data + i + 4) : qFromLittleEndian<quint32>(data + i + 4);
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

// The length of what SQLite reads back from a write-ahead log: its header
// (of the one format version SQLite reads) and its frames up to the last
// commit, each frame naming a page, carrying the header's salts and a
// running checksum that holds. SQLite stops at the first frame that fails
// one of these; a log's file may be longer (space left from before, or a
// size it only claims): what follows is never read. 0 when the log holds no
// commit SQLite would read; -1 as soon as the frames read go on past limit
// bytes, before the rest is read.
qint64 committedLogLength(QFile &log, qint64 limit)
{
    if (limit < 32)
        return -1;
    const QByteArray header = log.read(32);
    if (header.size() < 32)
        return 0;
    const quint32 magic = qFromBigEndian<quint32>(header.constData());
    if (magic != 0x377f0682 && magic != 0x377f0683)
        return 0;
    if (qFromBigEndian<quint32>(header.constData() + 4) != 3007000)
        return 0;
    const bool bigEndian = (magic & 1) != 0;
    quint32 pageSize = qFromBigEndian<quint32>(header.constData() + 8);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0)
        return 0;
    quint32 s0 = 0;
    quint32 s1 = 0;
    addChecksum(header.constData(), 24, bigEndian, s0, s1);
    if (s0 != qFromBigEndian<quint32>(header.constData() + 24) || s1 != qFromBigEndian<quint32>(header.constData() + 28))
        return 0;
    qint64 committed = 0;
    qint64 position = 32;
    for (;;) {
        const QByteArray frame = log.read(24 + pageSize);
        if (frame.size() < int(24 + pageSize) || frame.mid(8, 8) != header.mid(16, 8)
            || qFromBigEndian<quint32>(frame.constData()) == 0)
            break;
        addChecksum(frame.constData(), 8, bigEndian, s0, s1);
        addChecksum(frame.constData() + 24, int(pageSize), bigEndian, s0, s1);
        if (s0 != qFromBigEndian<quint32>(frame.constData() + 16) || s1 != qFromBigEndian<quint32>(frame.constData() + 20))
            break;
        position += frame.size();
        if (qFromBigEndian<quint32>(frame.constData() + 4) != 0)
            committed = position;
        if (position > limit)
            return -1;
    }
    return committed;
}

// Why the file at path is certainly no database, read before SQLite opens it:
// SQLite would take a journal beside such a file for one a crash left and play
// it into the file or delete it, and rebuild its -shm, so that neither it nor
// the files beside it could be kept as they were. Empty when there is no file,
// when it is empty (SQLite makes a database of it) or cannot be read (SQLite
// names why), or when it begins as every database does. notFile tells a name
// that is no regular file (a folder, a pipe), which is not read at all.
QString notDatabaseReason(const QString &path, bool *notFile)
{
    *notFile = false;
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (!info.isFile()) {
        *notFile = true;
        return info.isDir() ? QCoreApplication::translate("QuonDB", "Dies ist ein Ordner, keine Datenbank.")
                            : QCoreApplication::translate("QuonDB", "Dies ist keine gewöhnliche Datei, keine Datenbank.");
    }
    QFile file(path);
    if (info.size() == 0 || !file.open(QIODevice::ReadOnly))
        return QString();
    static const QByteArray databaseStart("SQLite format 3", 16);
    if (file.read(databaseStart.size()) == databaseStart)
        return QString();
    return QCoreApplication::translate("QuonDB", "Die Datei ist keine Datenbank.");
}

// Copies the first length bytes of from into a new file to.
bool copyStart(QFile &from, const QString &to, qint64 length)
{
    QFile out(to);
    if (!from.seek(0) || !out.open(QIODevice::WriteOnly))
        return false;
    while (length > 0) {
        const QByteArray chunk = from.read(qMin<qint64>(length, 256 * 1024));
        if (chunk.isEmpty() || out.write(chunk) != chunk.size())
            return false;
        length -= chunk.size();
    }
    return out.flush();
}

int statementLimitMs = 60000;

// Above the largest header logo that older versions stored (68.9 MB of
// Base64 for a picture of 51.7 MB).
int valueLimitBytes = 128 * 1024 * 1024;

// The steps of a statement between two looks of the progress handler.
const int progressGrain = 100;

// Far above the largest read of the programs' own files (all starters of a
// large competition take a few megabytes).
qint64 resultLimitBytes = 64 * 1024 * 1024;

// The room a value of a result takes beside its characters: the text's
// header and its place in the row's list.
const qint64 resultValueOverhead = 32;

// Why a select stopped at the bound on its result.
QString resultBeyondText()
{
    const QLocale locale;
    return QCoreApplication::translate("QuonDB", "Die gelesenen Daten wären größer als %1, weit mehr, als die Programme "
                                                 "in einer Tabelle anlegen. Die Abfrage wurde abgebrochen.")
        .arg(locale.formattedDataSize(resultLimitBytes));
}

} // namespace

int QuonDB::statementTimeLimit()
{
    return statementLimitMs;
}

int QuonDB::valueLengthLimit()
{
    return valueLimitBytes;
}

void QuonDB::setValueLengthLimit(int bytes)
{
    valueLimitBytes = bytes;
}

int QuonDB::schemaEntryLimit()
{
    return 2000;
}

int QuonDB::schemaEntryTextLimit()
{
    return 256 * 1024;
}

int QuonDB::schemaTextLimit()
{
    return 4 * 1024 * 1024;
}

int QuonDB::descriptorValueLimit()
{
    return 4096;
}

qint64 QuonDB::resultSizeLimit()
{
    return resultLimitBytes;
}

void QuonDB::setResultSizeLimit(qint64 bytes)
{
    resultLimitBytes = bytes;
}

qint64 QuonDB::resultValueSize(qint64 utf8Bytes)
{
    // A character of UTF-8 takes at most two bytes as UTF-16.
    return 2 * utf8Bytes + resultValueOverhead;
}

QString QuonDB::failureText(int rc, const char *message) const
{
    if ((rc & 0xFF) == SQLITE_INTERRUPT) {
        const QLocale locale;
        return QCoreApplication::translate("QuonDB",
                                           "Der Zugriff auf die Datenbank wurde nach %1 Sekunden abgebrochen, weil "
                                           "er zu lange dauerte.")
            .arg(locale.toString(statementLimitMs / 1000.0, 'g', 3));
    }
    return decodeText(message ? message : sqlite3_errmsg(m_handle));
}

void QuonDB::setStatementTimeLimit(int ms)
{
    statementLimitMs = ms;
}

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
    m_failure.clear();
    m_refused = false;
    m_busy = false;
    m_openFailure.clear();
    m_fileName = path;

    bool notFile = false;
    const QString notDatabase = notDatabaseReason(path, &notFile);
    if (!notDatabase.isEmpty()) {
        m_lastError = notDatabase;
        qDebug() << "QuonDB::open finds no database in" << path << m_lastError;
        showOpenFailure(path);
        if (!notFile)
            emit newDB();
        return false;
    }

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
        showOpenFailure(path);
        return false;
    }
    guard(handle);
    m_handle = handle;
    sqlite3_busy_timeout(m_handle, busyTimeoutMs);

    // A file that cannot be written, or that lies in a folder that cannot
    // (no journal or -shm file can be made beside it), is read only.
    if (!readOnly
        && (!QFileInfo(path).isWritable() || !QFileInfo(QFileInfo(path).absolutePath()).isWritable()))
        readOnly = true;
    bool result = true;

    m_readLocked = false;
    m_writeLocked = false;
    if (readOnly && !readable(m_handle)) {
        // The reason stays when no other way reads the file either.
        m_lastError = decodeText(sqlite3_errmsg(m_handle));
        openWithoutSharedMemory(path);
    }
    // Checked before anything is written or run: the file stays as it was.
    // A file that is no database at all is closed at once as it is, so that
    // no checkpoint runs into it and its log is not deleted (it may be set
    // aside as damaged, with its log); a database that cannot be checked is
    // refused as one that holds what it must not.
    int code = SQLITE_OK;
    const QString beyond = schemaBeyondBounds(&code);
    if ((code & 0xFF) == SQLITE_NOTADB || (code & 0xFF) == SQLITE_CORRUPT) {
        if (m_lastError == statusText(StatusOk))
            m_lastError = failureText(code, nullptr);
        qDebug() << "QuonDB::open finds no database in" << path << m_lastError;
        closeUnchanged();
        showOpenFailure(path);
        emit newDB();
        return false;
    }
    const auto lockedByOther = [](int rc) { return (rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED; };
    if (!beyond.isEmpty()) {
        m_busy = lockedByOther(code);
        return refuse(path, beyond);
    }
    {
        const QStringList foreign = foreignObjects(&code);
        const QStringList computed = foreign.isEmpty() && code == SQLITE_OK ? foreignExpressions(&code) : QStringList();
        if (code != SQLITE_OK) {
            m_busy = lockedByOther(code);
            return refuse(path, checkFailure(code));
        }
        if (!foreign.isEmpty())
            return refuse(path, QCoreApplication::translate("QuonDB",
                                                            "Die Datenbank enthält Trigger, Sichten oder virtuelle "
                                                            "Tabellen, die dieses Programm nicht anlegt: %1. Sie wird "
                                                            "nicht geöffnet.")
                                    .arg(foreign.join(QStringLiteral(", "))));
        if (!computed.isEmpty())
            return refuse(path, QCoreApplication::translate("QuonDB",
                                                            "Die Datenbank enthält Tabellen mit berechneten Spalten "
                                                            "oder Regeln, die dieses Programm nicht anlegt: %1. Sie "
                                                            "wird nicht geöffnet.")
                                    .arg(computed.join(QStringLiteral(", "))));
    }
    if (!readDescriptor() && m_descriptorBeyond)
        return refuse(path, QCoreApplication::translate("QuonDB",
                                                        "Die Beschreibung der Datenbank (Tabelle Descriptor) enthält "
                                                        "Werte von mehr als %1 Bytes, wie sie kein Programm anlegt. "
                                                        "Sie wird nicht geöffnet.")
                                .arg(descriptorValueLimit()));
    {
        const QString amplified = defaultsBeyondBounds(&code);
        if (code != SQLITE_OK)
            return refuse(path, checkFailure(code));
        if (!amplified.isEmpty())
            return refuse(path, amplified);
    }
    if (!readOnly) {
        // A released judgement must survive a power cut: write-ahead log with
        // full syncs (one sync per commit).
        pragma(m_handle, "PRAGMA journal_mode=WAL;");
        pragma(m_handle, "PRAGMA synchronous=FULL;");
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
        // Later statements of the set-up may have set the last error back
        // to "Ok": the box names the failure that refused the file.
        if (m_lastError == statusText(StatusOk))
            m_lastError = m_failure.isEmpty() ? statusText(StatusWrongType) : m_failure;
        readDescriptor();
        if (m_magic == m_expectedMagic && m_handle)
            m_writeLocked = true;
        else
            close();
        showOpenFailure(path);
        result = false;
    }
    emit newDB();
    return result;
}

bool QuonDB::refuse(const QString &path, const QString &reason)
{
    m_lastError = reason;
    m_refused = true;
    qDebug() << "QuonDB::open refuses" << path << "for" << reason;
    closeUnchanged();
    showOpenFailure(path);
    emit newDB();
    return false;
}

QString QuonDB::checkFailure(int rc) const
{
    // A read-only file that no way could read has its reason already.
    if (!m_schemaOverrun && m_lastError != statusText(StatusOk))
        return m_lastError;
    return QCoreApplication::translate("QuonDB", "Die Datenbank konnte nicht geprüft werden (%1). Sie wird nicht "
                                                 "geöffnet.")
        .arg(m_schemaOverrun ? schemaSizeText() : failureText(rc, nullptr));
}

QString QuonDB::schemaSizeText()
{
    return QCoreApplication::translate("QuonDB", "Die Datenbank enthält weit mehr Tabellen und Indizes, als die "
                                                 "Programme anlegen (mehr als %1). Sie wird nicht geöffnet.")
        .arg(schemaEntryLimit());
}

QString QuonDB::schemaBeyondBounds(int *rc)
{
    // Reading the schema costs time with every entry, so the count of
    // progress checks bounds it: the scan of the schema table takes about
    // 14 steps an entry, one check every 100 steps, and the budget of
    // schemaChecks() ends it after about 2,800 entries, well before it
    // takes long; up to there the count below is exact.
    sqlite3_stmt *stmt = nullptr;
    qint64 entries = 0;
    qint64 longest = 0;
    qint64 total = 0;
    int code = sqlite3_prepare_v2(m_handle,
                                  "SELECT count(*), max(length(sql)), total(length(sql)) FROM main.sqlite_master;", -1,
                                  &stmt, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(stmt);
        if (code == SQLITE_ROW) {
            entries = sqlite3_column_int64(stmt, 0);
            longest = sqlite3_column_int64(stmt, 1);
            total = sqlite3_column_int64(stmt, 2);
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(stmt);
    m_schemaChecks = -1;
    *rc = code;
    if (m_schemaOverrun || entries > schemaEntryLimit()) {
        *rc = SQLITE_INTERRUPT;
        return schemaSizeText();
    }
    if (code != SQLITE_OK)
        return checkFailure(code);
    if (longest > schemaEntryTextLimit() || total > schemaTextLimit()) {
        const QLocale locale;
        return QCoreApplication::translate("QuonDB", "Die Beschreibung der Tabellen und Indizes der Datenbank ist weit "
                                                     "länger, als die Programme sie anlegen (%1). Sie wird nicht "
                                                     "geöffnet.")
            .arg(locale.formattedDataSize(total));
    }
    return QString();
}

int QuonDB::schemaChecks()
{
    return schemaEntryLimit() * 20 / progressGrain;
}

void QuonDB::showOpenFailure(const QString &path)
{
    m_openFailure = m_lastError;
    showMessage(QStringLiteral("Lumo - Qt"), path.toHtmlEscaped() + QStringLiteral("<br>") + m_lastError.toHtmlEscaped(),
                PromptRequest::Critical, true);
}

void QuonDB::guard(sqlite3 *handle)
{
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    // Each statement starts the clock when it begins to run (the statements
    // of a trigger, traced as comments, run on its time); the progress
    // handler ends it once it has run past the limit.
    m_statementClock.start();
    sqlite3_trace_v2(
        handle, SQLITE_TRACE_STMT,
        [](unsigned, void *context, void *, void *text) {
            const char *sql = static_cast<const char *>(text);
            if (!sql || std::strncmp(sql, "--", 2) != 0)
                static_cast<QElapsedTimer *>(context)->start();
            return 0;
        },
        &m_statementClock);
    // No single step may take long: no value grows past the length limit,
    // and the handler looks at the clock every hundred steps.
    // Until the schema is checked, the progress checks also bound how much
    // of it is read (schemaBeyondBounds).
    sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, valueLengthLimit());
    m_schemaChecks = schemaChecks();
    m_schemaOverrun = false;
    sqlite3_progress_handler(
        handle, progressGrain,
        [](void *context) {
            auto *db = static_cast<QuonDB *>(context);
            if (db->m_schemaChecks == 0) {
                db->m_schemaOverrun = true;
                return 1;
            }
            if (db->m_schemaChecks > 0)
                --db->m_schemaChecks;
            return db->m_statementClock.hasExpired(statementLimitMs) ? 1 : 0;
        },
        this);
}

namespace {

// The first words of a schema entry's text as SQLite's parser reads them:
// comments and blanks of any kind between them skipped, in capitals.
QStringList leadingWords(const QByteArray &sql, int count)
{
    QStringList words;
    int i = 0;
    const int n = sql.size();
    while (i < n && words.size() < count) {
        const char c = sql.at(i);
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            ++i;
        } else if (c == '-' && i + 1 < n && sql.at(i + 1) == '-') {
            while (i < n && sql.at(i) != '\n')
                ++i;
        } else if (c == '/' && i + 1 < n && sql.at(i + 1) == '*') {
            const int end = sql.indexOf("*/", i + 2);
            i = end < 0 ? n : end + 2;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_') {
            const int start = i;
            while (i < n && ((sql.at(i) >= 'A' && sql.at(i) <= 'Z') || (sql.at(i) >= 'a' && sql.at(i) <= 'z')
                             || (sql.at(i) >= '0' && sql.at(i) <= '9') || sql.at(i) == '_' || sql.at(i) == '$'))
                ++i;
            words << QString::fromLatin1(sql.mid(start, i - start)).toUpper();
        } else {
            break; // a name in quotes or a parenthesis: no keyword follows
        }
    }
    return words;
}

// Whether a schema entry's text creates a table or an index, the only kinds
// of object the programs create.
bool createsTableOrIndex(const QByteArray &sql)
{
    const QStringList words = leadingWords(sql, 3);
    if (words.value(0) != QLatin1String("CREATE"))
        return false;
    return words.value(1) == QLatin1String("TABLE") || words.value(1) == QLatin1String("INDEX")
           || (words.value(1) == QLatin1String("UNIQUE") && words.value(2) == QLatin1String("INDEX"));
}

QString columnText(sqlite3_stmt *stmt, int column)
{
    return decodeText(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)));
}

} // namespace

QStringList QuonDB::foreignObjects(int *rc)
{
    // Decided by what SQLite parses, not by the names the file gives its
    // entries: SQLite builds each object from its CREATE text whatever the
    // entry's type column says, and reads that text with any letter case,
    // blanks and comments. Only tables and indexes pass; a table without a
    // root page is a virtual one.
    QStringList names;
    sqlite3_stmt *stmt = nullptr;
    *rc = sqlite3_prepare_v2(m_handle, "SELECT name, lower(type), rootpage, sql FROM sqlite_master ORDER BY name;", -1,
                             &stmt, nullptr);
    if (*rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return names;
    }
    while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const QString name = columnText(stmt, 0);
        const QString type = columnText(stmt, 1);
        const bool hasText = sqlite3_column_type(stmt, 3) != SQLITE_NULL;
        const QByteArray sql(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 3)));
        const bool known = (type == QLatin1String("table") || type == QLatin1String("index"))
                           && sqlite3_column_int64(stmt, 2) > 0 && (!hasText || createsTableOrIndex(sql));
        if (!known)
            names << name;
    }
    sqlite3_finalize(stmt);
    if (*rc != SQLITE_DONE)
        return names;
    // What SQLite made of the tables: views and virtual tables, whatever
    // their entries read.
    stmt = nullptr;
    *rc = sqlite3_prepare_v2(m_handle, "PRAGMA main.table_list;", -1, &stmt, nullptr);
    if (*rc == SQLITE_OK) {
        while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const QString name = columnText(stmt, 1);
            const QString kind = columnText(stmt, 2);
            if (kind != QLatin1String("table") && kind != QLatin1String("shadow") && !names.contains(name))
                names << name;
        }
    }
    sqlite3_finalize(stmt);
    if (*rc == SQLITE_DONE)
        *rc = SQLITE_OK;
    return names;
}

QStringList QuonDB::ownTables(int *rc)
{
    QStringList tables;
    sqlite3_stmt *stmt = nullptr;
    *rc = sqlite3_prepare_v2(m_handle,
                             "SELECT name FROM sqlite_master WHERE lower(type) = 'table' AND name NOT LIKE 'sqlite\\_%' "
                             "ESCAPE '\\' ORDER BY name;",
                             -1, &stmt, nullptr);
    if (*rc == SQLITE_OK) {
        while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW)
            tables << columnText(stmt, 0);
    }
    sqlite3_finalize(stmt);
    if (*rc == SQLITE_DONE)
        *rc = SQLITE_OK;
    return tables;
}

QStringList QuonDB::foreignExpressions(int *rc)
{
    // The programs' tables hold plain columns: no computed column, and no
    // check, default or index that calls a function. Such expressions run
    // inside the programs' own statements, and a single call of a costly
    // function is one step the statement bound cannot interrupt. What an
    // insert into each table computes shows them all.
    QStringList names;
    const QStringList tables = ownTables(rc);
    if (*rc != SQLITE_OK)
        return names;
    sqlite3_stmt *stmt = nullptr;
    // A check that ends for the time or size bounds, or for want of memory,
    // refuses the file for that reason; a table that no insert can be
    // compiled for is not to be trusted.
    const auto cannotRun = [](int code) {
        code &= 0xFF;
        return code == SQLITE_INTERRUPT || code == SQLITE_NOMEM || code == SQLITE_TOOBIG || code == SQLITE_BUSY;
    };
    for (const QString &table : qAsConst(tables)) {
        const QString quoted = QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        bool computed = false;
        stmt = nullptr;
        int code = sqlite3_prepare_v2(m_handle,
                                      QStringLiteral("PRAGMA main.table_xinfo(%1);").arg(quoted).toUtf8().constData(),
                                      -1, &stmt, nullptr);
        if (code == SQLITE_OK) {
            while ((code = sqlite3_step(stmt)) == SQLITE_ROW)
                computed = computed || sqlite3_column_int(stmt, 6) == 2 || sqlite3_column_int(stmt, 6) == 3;
        }
        sqlite3_finalize(stmt);
        if (cannotRun(code)) {
            *rc = code;
            return names;
        }
        stmt = nullptr;
        code = computed ? SQLITE_OK
                        : sqlite3_prepare_v2(m_handle,
                                             QStringLiteral("EXPLAIN INSERT INTO main.%1 DEFAULT VALUES;")
                                                 .arg(quoted)
                                                 .toUtf8()
                                                 .constData(),
                                             -1, &stmt, nullptr);
        if (!computed && code == SQLITE_OK) {
            while (!computed && (code = sqlite3_step(stmt)) == SQLITE_ROW)
                computed = columnText(stmt, 1).contains(QLatin1String("Func"));
        } else {
            computed = true; // not to be checked is not to be trusted
        }
        sqlite3_finalize(stmt);
        if (cannotRun(code)) {
            *rc = code;
            return names;
        }
        if (computed)
            names << table;
    }
    return names;
}

QString QuonDB::defaultsBeyondBounds(int *rc)
{
    // A column added to a table with a default is not stored in the rows
    // that were there before: each of them reads the default. A file of a
    // few hundred kilobytes may so read gigabytes; the programs add columns
    // with short defaults or none.
    const QStringList tables = ownTables(rc);
    if (*rc != SQLITE_OK)
        return QString();
    sqlite3_stmt *stmt = nullptr;
    for (const QString &table : qAsConst(tables)) {
        const QString quoted = QLatin1Char('"') + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
        qint64 perRow = 0;
        stmt = nullptr;
        *rc = sqlite3_prepare_v2(m_handle, QStringLiteral("PRAGMA main.table_xinfo(%1);").arg(quoted).toUtf8().constData(),
                                 -1, &stmt, nullptr);
        if (*rc == SQLITE_OK) {
            while ((*rc = sqlite3_step(stmt)) == SQLITE_ROW)
                if (sqlite3_column_type(stmt, 4) != SQLITE_NULL)
                    perRow += 2 * qint64(sqlite3_column_bytes(stmt, 4));
        }
        sqlite3_finalize(stmt);
        if (*rc != SQLITE_DONE)
            return QString();
        *rc = SQLITE_OK;
        if (perRow == 0)
            continue;
        qint64 rows = 0;
        stmt = nullptr;
        *rc = sqlite3_prepare_v2(m_handle, QStringLiteral("SELECT count(*) FROM main.%1;").arg(quoted).toUtf8().constData(),
                                 -1, &stmt, nullptr);
        if (*rc == SQLITE_OK && (*rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            rows = sqlite3_column_int64(stmt, 0);
            *rc = SQLITE_OK;
        }
        sqlite3_finalize(stmt);
        if (*rc != SQLITE_OK)
            return QString();
        if (rows > 0 && perRow > resultLimitBytes / rows) {
            const QLocale locale;
            return QCoreApplication::translate("QuonDB", "Die Tabelle %1 der Datenbank hat Spalten mit langen "
                                                         "Vorgabewerten, die jede ihrer %2 Zeilen liest: zusammen "
                                                         "mehr als %3, weit mehr, als die Programme anlegen. Die "
                                                         "Datenbank wird nicht geöffnet.")
                .arg(table, locale.toString(rows), locale.formattedDataSize(resultLimitBytes));
        }
    }
    return QString();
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
    // Only the frames SQLite reads back are copied, and only when they and
    // the file fit into the temporary folder.
    QFile log(path + QStringLiteral("-wal"));
    QByteArray name;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
    std::unique_ptr<QTemporaryDir> copy;
    if (log.open(QIODevice::ReadOnly) && log.size() > 0) {
        copy = std::make_unique<QTemporaryDir>();
        if (!copy->isValid()) {
            qDebug() << "QuonDB::open has no temporary folder to copy" << path << "to";
            return false;
        }
        const qint64 fileSize = QFileInfo(path).size();
        const qint64 room = QStorageInfo(copy->path()).bytesAvailable();
        const qint64 logSize = committedLogLength(log, room - fileSize);
        if (logSize == 0) {
            copy.reset();
        } else if (logSize < 0 || fileSize + logSize > room) {
            const QLocale locale;
            m_lastError = QCoreApplication::translate("QuonDB",
                                                      "Für eine Kopie der schreibgeschützten Datenbank ist im "
                                                      "temporären Ordner kein Platz (%1 frei, mehr als %2 nötig).")
                              .arg(locale.formattedDataSize(qMax<qint64>(room, 0)),
                                   locale.formattedDataSize(qMax<qint64>(room, fileSize + logSize)));
            qDebug() << "QuonDB::open has no room to copy" << path << m_lastError;
            return false;
        } else {
            const QString file = copy->filePath(QStringLiteral("copy.ldb"));
            if (!QFile::copy(path, file) || !copyStart(log, file + QStringLiteral("-wal"), logSize)) {
                qDebug() << "QuonDB::open cannot copy" << path << "to the temporary folder";
                return false;
            }
            name = QFile::encodeName(file);
        }
    }
    if (!copy) {
        name = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
        flags |= SQLITE_OPEN_URI;
    }
    sqlite3 *handle = nullptr;
    if (sqlite3_open_v2(name.constData(), &handle, flags, nullptr) == SQLITE_OK)
        guard(handle);
    if (!handle || !readable(handle)) {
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

void QuonDB::closeUnchanged()
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_handle) {
            finalizeStatements();
            // No move of the log into the file, no change of its journal mode.
            sqlite3_db_config(m_handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
            sqlite3_close(m_handle);
            m_handle = nullptr;
        }
    }
    close();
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
        m_lastError = failureText(rc, error);
        if (error)
            sqlite3_free(error);
        m_failure = m_lastError;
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

sqlite3_stmt *QuonDB::readyToSelect(const char *sql)
{
    if (!m_handle) {
        m_lastError = statusText(StatusNoDatabase);
        return nullptr;
    }
    if (m_readLocked) {
        m_lastError = statusText(StatusReadProtected);
        return nullptr;
    }
    m_lastError = statusText(StatusOk);
    sqlite3_stmt *stmt = preparedSelect(sql);
    if (!stmt) {
        m_lastError = decodeText(sqlite3_errmsg(m_handle));
        m_failure = m_lastError;
    }
    return stmt;
}

bool QuonDB::select(const char *sql, QuonDBResult &result)
{
    result.clear();
    QMutexLocker lock(&m_mutex);
    sqlite3_stmt *stmt = readyToSelect(sql);
    if (!stmt)
        return false;
    // The columns are read after the first step: a kept statement is compiled
    // again there when the schema changed, and "*" may then name more columns.
    int rc = sqlite3_step(stmt);
    const int columns = sqlite3_column_count(stmt);
    for (int i = 0; i < columns; ++i) {
        result.names << QString::fromLatin1(sqlite3_column_name(stmt, i));
        result.types << QString::fromLatin1(sqlite3_column_decltype(stmt, i));
    }
    // Each value is counted before it is read: a given file's rows (a long
    // default that every row reads) never take more than the bound.
    qint64 taken = 0;
    bool beyond = false;
    while (rc == SQLITE_ROW) {
        const int n = sqlite3_data_count(stmt);
        QStringList row;
        row.reserve(n);
        for (int i = 0; i < n && !beyond; ++i) {
            taken += resultValueSize(sqlite3_column_bytes(stmt, i));
            beyond = taken > resultLimitBytes;
            if (!beyond)
                row << decodeText(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)));
        }
        if (beyond)
            break;
        result.rows << row;
        rc = sqlite3_step(stmt);
    }
    if (beyond) {
        result.rows.clear();
        m_lastError = resultBeyondText();
        m_failure = m_lastError;
        qDebug() << "SQL FAILED: '" << sql << "': " << m_lastError;
        sqlite3_reset(stmt);
        return false;
    }
    noteBusy(rc);
    if (rc != SQLITE_DONE) {
        // A failure while stepping is a failed query, not a short result.
        m_lastError = failureText(rc, nullptr);
        m_failure = m_lastError;
        noteLoss();
        sqlite3_reset(stmt);
        return false;
    }
    // Reset at once: a kept statement that is not reset would hold its read
    // transaction open.
    sqlite3_reset(stmt);
    return true;
}

bool QuonDB::selectValue(const QString &sql, QByteArray *value, bool *found)
{
    value->clear();
    *found = false;
    const QByteArray text = sql.toUtf8();
    QMutexLocker lock(&m_mutex);
    sqlite3_stmt *stmt = readyToSelect(text.constData());
    if (!stmt)
        return false;
    const int rc = sqlite3_step(stmt);
    noteBusy(rc);
    if (rc == SQLITE_ROW) {
        *found = true;
        if (sqlite3_data_count(stmt) > 0) {
            const char *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            if (data)
                *value = QByteArray(data, sqlite3_column_bytes(stmt, 0));
        }
    } else if (rc != SQLITE_DONE) {
        m_lastError = failureText(rc, nullptr);
        m_failure = m_lastError;
        noteLoss();
        sqlite3_reset(stmt);
        return false;
    }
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
    // Only the one row of the four known columns is read, each value within
    // descriptorValueLimit(): a given file's table may hold any number of
    // rows, and columns added with long defaults that every row reads.
    m_descriptorRead = false;
    m_descriptorBeyond = false;
    QStringList row;
    {
        QMutexLocker lock(&m_mutex);
        sqlite3_stmt *stmt = nullptr;
        if (m_handle && sqlite3_prepare_v2(m_handle, "SELECT * FROM Descriptor LIMIT 1;", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_column_count(stmt) == 4 && sqlite3_step(stmt) == SQLITE_ROW) {
            for (int i = 0; i < 4; ++i) {
                if (sqlite3_column_bytes(stmt, i) > descriptorValueLimit())
                    m_descriptorBeyond = true;
                else
                    row << columnText(stmt, i);
            }
        }
        sqlite3_finalize(stmt);
    }
    if (row.size() == 4) {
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
