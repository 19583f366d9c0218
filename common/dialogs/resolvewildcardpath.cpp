/*
 * Resolves the leftmost wildcard component against the file system, then recurses with the search
 * start moved behind the entry it took. The first matching entry is final: later ones are not
 * tried if the rest fails.
 */
#include "resolvewildcardpath.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Resolves the wildcards at or after position from; what lies before it is
// already resolved (an entry whose own name holds "*" is not looked up again).
QString resolveFrom(const QString &path, int from)
{
    const int star = path.indexOf(QLatin1Char('*'), from);
    if (star < 0)
        return path;
    const int slash = path.indexOf(QLatin1Char('/'), star);
    const QString wildcardPart = slash >= 0 ? path.left(slash) : path;
    const QString rest = slash >= 0 ? path.mid(slash + 1) : QString();

    const QFileInfo part(wildcardPart);
    const QString pattern = part.fileName();
    const QDir folder(part.absolutePath());
    const QStringList entries = folder.entryList(
        QStringList(pattern), QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

    QString expression = pattern;
    expression.replace(QLatin1String("*?"), QLatin1String("\\s"));
    const QRegularExpression condition(expression);
    if (!condition.isValid())
        return path;
    for (const QString &entry : entries) {
        if (!condition.match(entry).hasMatch())
            continue;
        const QString found = folder.absoluteFilePath(entry);
        if (slash < 0)
            return found;
        // With "/a/b1" found, the search goes on at 5 + 1 = 6, the start of "c".
        return resolveFrom(found + QLatin1Char('/') + rest, found.size() + 1);
    }
    return path;
}

} // namespace

QString resolveWildcardPath(const QString &path)
{
    return resolveFrom(path, 0);
}
