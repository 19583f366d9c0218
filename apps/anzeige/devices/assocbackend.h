#pragma once

#include <QString>
#include <QtGlobal>

// The operations of a registry of file associations that the program look-up
// needs: keys opened by path below three roots, their default value, named
// values and sub-keys, and an association query that turns a program
// identifier or an extension into an executable path or a friendly name.
// The look-up logic only speaks to this interface; the backend in use is
// process-wide and replaceable (tests install an in-memory registry).
class AssocBackend
{
public:
    using Key = quintptr; // 0: no key
    // Roots of the three places searched.
    static constexpr Key CurrentUser = 1;
    static constexpr Key LocalMachine = 2;
    static constexpr Key ClassesRoot = 3;

    // Flags and kinds of the association query.
    enum { InitByExeName = 2, Verify = 64 };
    enum { Executable = 2, FriendlyAppName = 4 };

    virtual ~AssocBackend() = default;

    // Opens `path` ("\" separated) below a root or an open key; 0 on failure.
    virtual Key openKey(Key parent, const QString &path) = 0;
    virtual void closeKey(Key key) = 0;
    // The value `name` (empty: the key's default value) as text; false when
    // absent or longer than the 256-byte read buffer.
    virtual bool queryValue(Key key, const QString &name, QString *data) = 0;
    virtual bool queryInfoKey(Key key, int *subKeys, int *values) = 0;
    virtual bool enumKey(Key key, int index, QString *name) = 0;
    virtual bool enumValue(Key key, int index, QString *name) = 0;
    // The executable (kind Executable) or the friendly name (FriendlyAppName)
    // of the program that opens `identifier`.
    virtual bool assocQuery(int flags, int kind, const QString &identifier, QString *answer) = 0;
    // Whether an executable answered by the query is a program to offer.
    virtual bool isProgramFile(const QString &executable) const
    {
        return executable.endsWith(QLatin1String("exe"), Qt::CaseInsensitive);
    }

    // The backend in use (never null); null restores the system's own.
    static AssocBackend *current();
    static void setCurrent(AssocBackend *backend);
};
