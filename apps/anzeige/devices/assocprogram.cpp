/*
 * Finds the programs that can open a data file by reading the association backend. Control runs
 * from the file's extension to candidate identifiers gathered from three places, then through one
 * association query per identifier to an executable and a name. The default program is looked up
 * last and put in front, and entries sharing an executable are merged. Access goes through the
 * process-wide backend pointer, so a replacement has to be installed before the look-up starts.
 */
#include "assocprogram.h"

#include "xdgassocbackend.h"

#include <QDebug>
#include <QFileInfo>

namespace {

// Not owned: whoever installs a backend keeps it alive until another one, or null, is set.
AssocBackend *installedBackend = nullptr;

AssocBackend &backend()
{
    return *AssocBackend::current();
}

} // namespace

AssocBackend *AssocBackend::current()
{
    // Built at the first call, even when a replacement is installed, and kept until the program
    // ends.
    static XdgAssocBackend systemBackend;
    return installedBackend ? installedBackend : &systemBackend;
}

void AssocBackend::setCurrent(AssocBackend *backend)
{
    installedBackend = backend;
}

// The suffix is the part after the last point: "a.tar.gz" gives ".gz", and a name without a suffix
// gives "." alone. The list therefore has an entry in either case, which queryDefaultProgram
// relies on when it takes the first.
QStringList fileExtensions(const QString &file)
{
    return QStringList{QLatin1Char('.') + QFileInfo(file).suffix()};
}

// Runs two queries: the executable decides the result, the friendly name is optional and stays
// empty when its query fails. When isProgramFile refuses the answer the result is false although
// the executable is filled in, so callers must go by the return value.
bool queryAssociatedProgram(const QString &identifier, AssocProgram &program)
{
    program.name.clear();
    program.executable.clear();
    // A program file name is looked up as such; an extension or program identifier goes through
    // the verifying query.
    const int flags = identifier.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive)
                          ? AssocBackend::InitByExeName
                          : AssocBackend::Verify;
    QString answer;
    if (!backend().assocQuery(flags, AssocBackend::Executable, identifier, &answer)) {
        qDebug("AssocQueryStringA( ASSOCF_VERIFY, ASSOCSTR_EXECUTABLE...) failed");
    } else {
        program.executable = answer;
        if (!backend().assocQuery(flags, AssocBackend::FriendlyAppName, identifier, &answer))
            qDebug("AssocQueryStringA( ASSOCF_VERIFY, ASSOCSTR_FRIENDLYAPPNAME...) failed");
        else
            program.name = answer;
    }
    if (program.executable.isEmpty())
        return false;
    return backend().isProgramFile(program.executable);
}

bool queryDefaultProgram(const QString &file, AssocProgram &program)
{
    return queryAssociatedProgram(fileExtensions(file).first(), program);
}

// Sub-key names come first, then the values in one of two forms. With an "MRUList" value, each of
// its characters names a value whose data is the entry; without one, the value names themselves
// are the entries. A key that cannot be queried gives an empty list.
QStringList readOpenWithMruList(AssocBackend::Key key)
{
    QStringList list;
    int subKeys = 0;
    int values = 0;
    if (!backend().queryInfoKey(key, &subKeys, &values))
        return list;
    if (subKeys > 0) {
        qDebug("\nNumber of subkeys: %d\n", subKeys);
        for (int i = 0; i < subKeys; ++i) {
            QString name;
            if (!backend().enumKey(key, i, &name))
                continue;
            list << name;
            qDebug().noquote() << "(" << i + 1 << ") " << name;
        }
    }
    if (values > 0) {
        qDebug("\nNumber of values: %d\n", values);
        QString mru;
        if (backend().queryValue(key, QStringLiteral("MRUList"), &mru)) {
            qDebug("RegQueryValueEx (MRUList): len=%d value='%s'", int(mru.toLocal8Bit().size() + 1),
                   qPrintable(mru));
            int position = 0;
            // With a = "x.exe", b = "y.exe" and an order of "ba", the list becomes y.exe, x.exe. A
            // letter without a readable value is skipped but still counts as a position in the
            // log.
            for (const QChar c : mru) {
                ++position;
                QString data;
                if (!backend().queryValue(key, QString(c), &data))
                    continue;
                list << data;
                qDebug("(%d) %s", position, qPrintable(data));
            }
            // Leaving here keeps the names "a", "b" and "MRUList" themselves out of the list.
            return list;
        }
        for (int i = 0; i < values; ++i) {
            QString name;
            if (!backend().enumValue(key, i, &name))
                continue;
            list << name;
            qDebug().noquote() << "(" << i + 1 << ") " << name;
        }
    }
    return list;
}

bool listOpenWithPrograms(const QString &file, QList<AssocProgram> &programs)
{
    programs.clear();
    struct Place
    {
        AssocBackend::Key root;
        const char *prefix;
    };
    // The search order matters: removing duplicates keeps the first occurrence, so entries of the
    // current user come before those of the machine. Below ClassesRoot the extension is itself the
    // key, hence the empty prefix.
    static const Place places[] = {
        {AssocBackend::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\"},
        {AssocBackend::LocalMachine, "Software\\Classes\\"},
        {AssocBackend::ClassesRoot, ""},
    };

    QStringList identifiers;
    const QStringList extensions = fileExtensions(file);
    for (const QString &extension : extensions) {
        QStringList base;
        for (const Place &place : places) {
            const QString path = (QLatin1String(place.prefix) + extension).left(255);
            qDebug("%s ListLen=%d", qPrintable(path), int(base.size()));
            const AssocBackend::Key key = backend().openKey(place.root, path);
            if (!key) {
                qDebug("RegOpenKeyEx: failed for '%s'", qPrintable(path));
                continue;
            }
            QString standard;
            if (backend().queryValue(key, QString(), &standard)) {
                qDebug("RegQueryValueEx (Standard): len=%d value='%s'",
                       int(standard.toLocal8Bit().size() + 1), qPrintable(standard));
                base << standard;
            } else {
                qDebug("RegQueryValueEx: failed, len=%d", 256);
            }
            if (const AssocBackend::Key sub = backend().openKey(key, QStringLiteral("OpenWithList"))) {
                qDebug("OpenWithList:");
                base << readOpenWithMruList(sub);
                backend().closeKey(sub);
            }
            if (const AssocBackend::Key sub = backend().openKey(key, QStringLiteral("OpenWithProgids"))) {
                qDebug("OpenWithProids:");
                base << readOpenWithMruList(sub);
                backend().closeKey(sub);
            }
            // The extension's key is read as a list too, so names such as "OpenWithList" can
            // become candidates. They drop out below when the association query has no answer for
            // them.
            base << readOpenWithMruList(key);
            backend().closeKey(key);
        }
        base.removeDuplicates(); // the first occurrence stays
        for (int i = 0; i < base.size(); ++i)
            qDebug().noquote() << QStringLiteral("BaseList(%1): %2").arg(i).arg(base.at(i));
        identifiers << base;
    }
    identifiers.removeDuplicates();

    for (const QString &identifier : qAsConst(identifiers)) {
        qDebug().noquote() << identifier;
        AssocProgram program;
        if (queryAssociatedProgram(identifier, program))
            programs << program;
    }

    AssocProgram standard;
    if (queryDefaultProgram(file, standard)) {
        // The default may already be in the list. At index 0 nothing moves; further back it is
        // taken out and put in front, so A, B, C with default C becomes C, A, B; when absent it is
        // added.
        int found = -1;
        for (int i = 0; i < programs.size(); ++i) {
            if (programs.at(i).executable == standard.executable) {
                found = i;
                break;
            }
        }
        if (found >= 0)
            qDebug().noquote() << "default=" << standard.executable;
        if (found > 0) {
            programs.removeAt(found);
            programs.prepend(standard);
        } else if (found < 0) {
            programs.prepend(standard);
        }
    }

    // Different identifiers can lead to the same executable; the earliest entry stays with its
    // name. This runs after the default was moved, so the default survives as the first. The inner
    // loop goes backwards so that a removal does not shift entries still to be compared.
    for (int i = 0; i < programs.size(); ++i) {
        for (int j = programs.size() - 1; j > i; --j) {
            if (programs.at(j).executable == programs.at(i).executable)
                programs.removeAt(j);
        }
    }
    return !programs.isEmpty();
}
