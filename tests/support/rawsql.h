#pragma once

#include <QByteArray>
#include <QString>

#include <sqlite3.h>

// Runs statements on a database file straight through SQLite, as another
// program would: for the triggers and views a test puts into a file that a
// program has open already (a file that carries them when it is opened is
// refused), and to take them out again. The error text, empty on success.
inline QString rawSql(const QString &path, const QString &sql)
{
    sqlite3 *handle = nullptr;
    QString error;
    if (sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(handle));
    } else {
        sqlite3_busy_timeout(handle, 10000);
        char *message = nullptr;
        if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, &message) != SQLITE_OK)
            error = QString::fromUtf8(message ? message : sqlite3_errmsg(handle));
        sqlite3_free(message);
    }
    sqlite3_close(handle);
    return error;
}
