/*
 * Presents the XDG association files in the shape of the Windows registry. `openKey` works out the
 * extension from the requested path and has `buildPlace` fill the root in the in-memory store,
 * which the base class then reads. `assocQuery` does not use that store: it reads the default
 * applications directly and resolves them through `resolveDesktopId`. The files are read again on
 * each request, so a changed association shows up at the next one.
 */
#include "xdgassocbackend.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QTextStream>

namespace {

QString envOr(const char *name, const QString &fallback)
{
    // A variable that is set but empty counts as unset; otherwise paths such as "/mimeapps.list"
    // at the file system root would result.
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

QString configHome()
{
    return envOr("XDG_CONFIG_HOME", QDir::homePath() + QLatin1String("/.config"));
}

QString dataHome()
{
    return envOr("XDG_DATA_HOME", QDir::homePath() + QLatin1String("/.local/share"));
}

QStringList dirList(const char *name, const QString &fallback)
{
    // The order of the directories is kept because callers treat earlier ones as more important.
    // Empty elements, as in "/a::/b", are dropped.
    return envOr(name, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

QStringList userMimeApps()
{
    // `entriesFor` keeps the order of the files, so entries from the configuration folder come
    // before those from the data folder.
    return {configHome() + QLatin1String("/mimeapps.list"),
            dataHome() + QLatin1String("/applications/mimeapps.list")};
}

QStringList systemMimeApps()
{
    QStringList files;
    const QStringList configDirs = dirList("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString &dir : configDirs)
        files << dir + QLatin1String("/mimeapps.list");
    const QStringList dataDirs = dirList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString &dir : dataDirs)
        files << dir + QLatin1String("/applications/mimeapps.list");
    return files;
}

QStringList applicationDirs()
{
    // The user's folder comes first, so a desktop file there hides a system one with the same id.
    QStringList dirs{dataHome() + QLatin1String("/applications")};
    const QStringList dataDirs = dirList("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share"));
    for (const QString &dir : dataDirs)
        dirs << dir + QLatin1String("/applications");
    return dirs;
}

// The ";"-separated entries of `key` in `group` of a desktop-style file.
QStringList readList(const QString &fileName, const QString &group, const QString &key)
{
    QFile file(fileName);
    // A file that is missing or cannot be read counts as one without entries; most of the
    // candidate paths need not exist.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    QTextStream in(&file);
    in.setCodec("UTF-8");
    bool inGroup = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Each header line switches the flag, so a key of the same name in another group is
            // not picked up.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        // The key must match exactly, so "Name[de]" is not taken for "Name". The first match ends
        // the search, and a line without "=" or with nothing before it is passed over.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    }
    return {};
}

// Collects the ids of all files and types, each id once at its first position: "a;b" followed by
// "b;c" gives a, b, c. Files form the outer loop, so an earlier file outweighs an earlier MIME
// type.
QStringList entriesFor(const QStringList &files, const QString &group, const QStringList &mimeTypes)
{
    QStringList ids;
    for (const QString &file : files) {
        for (const QString &mime : mimeTypes) {
            const QStringList found = readList(file, group, mime);
            for (const QString &id : found) {
                if (!ids.contains(id))
                    ids << id;
            }
        }
    }
    return ids;
}

// The program of an Exec line: its first word, quoted or not.
QString execProgram(const QString &exec)
{
    const QString line = exec.trimmed();
    // Within quotes, blanks belong to the program and a backslash takes the next character
    // literally: "/opt/my app/run" %f gives /opt/my app/run.
    if (line.startsWith(QLatin1Char('"'))) {
        QString word;
        for (int i = 1; i < line.size(); ++i) {
            const QChar c = line.at(i);
            if (c == QLatin1Char('\\') && i + 1 < line.size()) {
                word += line.at(++i);
            } else if (c == QLatin1Char('"')) {
                return word;
            } else {
                word += c;
            }
        }
        return QString(); // unterminated quote
    }
    // Without quotes the first whitespace ends the program: viewer %f gives viewer.
    const int end = line.indexOf(QRegExp(QStringLiteral("\\s")));
    return end < 0 ? line : line.left(end);
}

// Registry paths below which an extension is asked for; `openKey` strips them to get at the
// extension itself.
const QLatin1String fileExtsPrefix("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\");
const QLatin1String classesPrefix("Software\\Classes\\");

} // namespace

QStringList XdgAssocBackend::mimeTypesOfExtension(const QString &extension)
{
    QStringList names;
    // The extension includes its dot, so a lone "." names nothing.
    if (extension.size() < 2)
        return names;
    QMimeDatabase db;
    // Only the name is matched, so "file.pdf" need not exist. Several types can come back, and
    // none for an unknown extension.
    const QList<QMimeType> types = db.mimeTypesForFileName(QLatin1String("file") + extension);
    for (const QMimeType &type : types)
        names << type.name();
    return names;
}

// The first folder that has the entry decides: if its program cannot be found, the result is false
// and later folders are not tried. The two results are written only on success.
bool XdgAssocBackend::resolveDesktopId(const QString &id, QString *name, QString *executable)
{
    // The id becomes part of a path, so one containing ".." is refused; it could lead out of the
    // application folders.
    if (!id.endsWith(QLatin1String(".desktop")) || id.contains(QLatin1String("..")))
        return false;
    const QStringList dirs = applicationDirs();
    for (const QString &dir : dirs) {
        QString path = dir + QLatin1Char('/') + id;
        // An id may stand for a file in a subfolder, with dashes in place of slashes:
        // "office-writer.desktop" is also looked up as "office/writer.desktop".
        if (!QFileInfo::exists(path))
            path = dir + QLatin1Char('/') + QString(id).replace(QLatin1Char('-'), QLatin1Char('/'));
        if (!QFileInfo(path).isFile())
            continue;
        // `readList` splits at semicolons, which may be part of a command, so the pieces are
        // joined again.
        const QString program = execProgram(
            readList(path, QStringLiteral("Desktop Entry"), QStringLiteral("Exec")).join(QLatin1Char(';')));
        if (program.isEmpty())
            return false;
        QString resolved;
        // A program given with a path must be absolute and executable, while a bare name is
        // searched on PATH. A relative path stays unresolved.
        if (program.contains(QLatin1Char('/'))) {
            const QFileInfo info(program);
            if (info.isAbsolute() && info.isFile() && info.isExecutable())
                resolved = info.absoluteFilePath();
        } else {
            resolved = QStandardPaths::findExecutable(program);
        }
        if (resolved.isEmpty())
            return false;
        *executable = resolved;
        *name =
            readList(path, QStringLiteral("Desktop Entry"), QStringLiteral("Name")).join(QLatin1Char(';'));
        return true;
    }
    return false;
}

void XdgAssocBackend::buildPlace(Key root, const QString &path, const QString &extension)
{
    // Clearing comes before the early returns, so an extension without a known type does not show
    // the data of the one before.
    clearRoot(root);
    const QStringList mimeTypes = mimeTypesOfExtension(extension);
    if (mimeTypes.isEmpty())
        return;
    if (root == CurrentUser) {
        const QStringList added = entriesFor(userMimeApps(), QStringLiteral("Added Associations"), mimeTypes);
        if (added.isEmpty())
            return;
        const QString list = path + QLatin1String("\\OpenWithList");
        QString mru;
        // The value names are single letters, which limits the list to 26 entries. MRUList spells
        // out their order: three applications give a, b, c and "abc".
        for (int i = 0; i < added.size() && i < 26; ++i) {
            const QString letter(QChar('a' + i));
            setValue(root, list, letter, added.at(i));
            mru += letter;
        }
        setValue(root, list, QStringLiteral("MRUList"), mru);
    } else if (root == LocalMachine) {
        const QStringList defaults =
            entriesFor(systemMimeApps(), QStringLiteral("Default Applications"), mimeTypes);
        const QStringList added =
            entriesFor(systemMimeApps(), QStringLiteral("Added Associations"), mimeTypes);
        if (defaults.isEmpty() && added.isEmpty())
            return;
        addKey(root, path);
        // Only the first default application fits, as a key has one default value.
        if (!defaults.isEmpty())
            setDefault(root, path, defaults.first());
        // The ids are stored as the names of the values; their data stays empty.
        for (const QString &id : added)
            setValue(root, path + QLatin1String("\\OpenWithProgids"), id, QString());
    } else {
        QStringList caches;
        const QStringList dirs = applicationDirs();
        for (const QString &dir : dirs)
            caches << dir + QLatin1String("/mimeinfo.cache");
        const QStringList ids = entriesFor(caches, QStringLiteral("MIME Cache"), mimeTypes);
        for (const QString &id : ids)
            setValue(root, path + QLatin1String("\\OpenWithProgids"), id, QString());
    }
}

AssocBackend::Key XdgAssocBackend::openKey(Key parent, const QString &path)
{
    // Only paths directly below a root trigger a rebuild; keys opened further down go straight to
    // the base class. The comparison needs the root constants to lie next to each other.
    if (parent >= CurrentUser && parent <= ClassesRoot) {
        QString extension = path;
        if (parent == CurrentUser && path.startsWith(fileExtsPrefix, Qt::CaseInsensitive))
            extension = path.mid(fileExtsPrefix.size());
        else if (parent == LocalMachine && path.startsWith(classesPrefix, Qt::CaseInsensitive))
            extension = path.mid(classesPrefix.size());
        // What remains must be a bare extension such as ".pdf". For any other path the root is
        // emptied, so data of an earlier extension cannot answer for it.
        if (extension.startsWith(QLatin1Char('.')) && !extension.contains(QLatin1Char('\\')))
            buildPlace(parent, path, extension);
        else
            clearRoot(parent);
    }
    return MemoryAssocBackend::openKey(parent, path);
}

bool XdgAssocBackend::assocQuery(int flags, int kind, const QString &identifier, QString *answer)
{
    Q_UNUSED(flags)
    QString id = identifier;
    if (identifier.startsWith(QLatin1Char('.'))) {
        // An extension: the first default application that can be found.
        const QStringList mimeTypes = mimeTypesOfExtension(identifier);
        QStringList files = userMimeApps();
        files << systemMimeApps();
        const QStringList defaults = entriesFor(files, QStringLiteral("Default Applications"), mimeTypes);
        id.clear();
        // A default whose program is not installed is skipped, so the next candidate gets its
        // chance. The user's files are read before the system's.
        for (const QString &candidate : defaults) {
            QString name, executable;
            if (resolveDesktopId(candidate, &name, &executable)) {
                id = candidate;
                break;
            }
        }
    }
    QString name, executable;
    if (id.isEmpty() || !resolveDesktopId(id, &name, &executable))
        return false;
    // Any kind other than `Executable` is answered with the name. If the entry has none, the query
    // fails and `*answer` stays untouched.
    const QString text = kind == Executable ? executable : name;
    if (text.isEmpty())
        return false;
    *answer = text;
    return true;
}

bool XdgAssocBackend::isProgramFile(const QString &executable) const
{
    const QFileInfo info(executable);
    // Folders usually carry the execute permission as well, so that test alone would let them
    // through.
    return info.isFile() && info.isExecutable();
}
