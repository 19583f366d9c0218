#include "textroutines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTextCodec>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

void copyToBuffer(char *buffer, const QString &text, int size)
{
    if (!buffer || size < 1)
        return;
    const QByteArray utf8 = text.toUtf8();
    int length = int(qstrnlen(utf8.constData(), size_t(utf8.size())));
    if (length > size - 1) {
        length = size - 1;
        // Never cut inside a character: step back over continuation bytes and
        // drop the lead byte whose sequence does not fit.
        int cut = length;
        while (cut > 0 && (uchar(utf8.at(cut)) & 0xC0) == 0x80)
            --cut;
        length = cut;
    }
    std::memcpy(buffer, utf8.constData(), size_t(length));
    buffer[length] = '\0';
}

char *toBuffer(char *buffer, const QString &text, int size)
{
    if (buffer)
        copyToBuffer(buffer, text, size);
    return buffer;
}

int textToInt(const QString &text)
{
    char buffer[256];
    copyToBuffer(buffer, text, int(sizeof buffer));
    return std::atoi(buffer);
}

QString decodeText(const char *bytes, int length)
{
    static QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    static QTextCodec *latin1 = QTextCodec::codecForName("ISO-8859-1");
    if (!bytes)
        return QString();
    int n = length < 0 ? int(std::strlen(bytes)) : int(qstrnlen(bytes, size_t(length)));
    // Plain ASCII, most stored texts and every number, reads the same either
    // way, without the codec's state.
    int ascii = 0;
    while (ascii < n && uchar(bytes[ascii]) < 0x80)
        ++ascii;
    if (ascii == n)
        return QString::fromLatin1(bytes, n);
    QTextCodec::ConverterState state;
    const QString text = utf8->toUnicode(bytes, n, &state);
    if (state.invalidChars == 0 && state.remainingChars == 0)
        return text;
    return latin1->toUnicode(bytes, n);
}

QString sqlSafe(const QString &text)
{
    QString out = text;
    for (QChar &c : out) {
        switch (c.unicode()) {
        case '"': c = QLatin1Char('\''); break;
        case '\\': c = QLatin1Char('/'); break;
        case '&': c = QLatin1Char('+'); break;
        case ';': c = QLatin1Char(','); break;
        default: break;
        }
    }
    return out;
}

QString sqlSafe(const char *bytes)
{
    return sqlSafe(decodeText(bytes));
}

char *sqlSafeInPlace(char *buffer)
{
    if (!buffer)
        return nullptr;
    for (char *p = buffer; *p; ++p) {
        switch (*p) {
        case '"': *p = '\''; break;
        case '\\': *p = '/'; break;
        case '&': *p = '+'; break;
        case ';': *p = ','; break;
        default: break;
        }
    }
    return buffer;
}

QString sqlQuote(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString sqlQuoteDouble(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString blobToText(const QByteArray &bytes)
{
    return QString::fromLatin1(qCompress(bytes).toBase64());
}

QByteArray textToBlob(const QString &text)
{
    if (text.isEmpty())
        return QByteArray();
    const QByteArray packed = QByteArray::fromBase64(text.toLatin1());
    if (packed.size() < 4)
        return QByteArray();
    return qUncompress(packed);
}

void ensureSuffix(QString &name, const QString &suffix)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        if (name.mid(dot + 1).compare(suffix, Qt::CaseInsensitive) == 0)
            return;
    } else if (name.compare(suffix, Qt::CaseInsensitive) == 0) {
        return;
    }
    name += QLatin1Char('.') + suffix;
}

QString makeSearchKey(const QString &text)
{
    QString key = text.simplified();
    key.remove(QLatin1Char(' '));
    return key;
}

QString caseFoldedKey(const QString &text)
{
    // Each place's case-folded value (a surrogate pair counts at its second
    // half), in two characters.
    QString out;
    out.reserve(2 * text.size());
    for (int i = 0; i < text.size(); ++i) {
        uint code = text.at(i).unicode();
        if (QChar::isLowSurrogate(code) && i > 0 && text.at(i - 1).isHighSurrogate())
            code = QChar::surrogateToUcs4(text.at(i - 1), text.at(i));
        const uint folded = QChar::toCaseFolded(code);
        out += QChar(ushort(folded >> 16));
        out += QChar(ushort(folded & 0xffff));
    }
    return out;
}

namespace {

// A text as the n-gram likeness reads it: simplified, n - 1 blanks on each side.
QString gramText(const QString &text, int n)
{
    const QString pad(n - 1, QLatin1Char(' '));
    return pad + text.simplified() + pad;
}

// How many of A's n-grams occur in B.
int gramHits(const QString &A, const QString &B, int n, Qt::CaseSensitivity cs)
{
    int hits = 0;
    for (int i = 0; i + n <= A.size(); ++i) {
        if (B.contains(A.midRef(i, n), cs))
            ++hits;
    }
    return hits;
}

} // namespace

bool isSimilar(const QString &a, const QString &b, double threshold, int n,
               Qt::CaseSensitivity cs, double *percentOut)
{
    double percent = 0;
    if (a.isEmpty()) {
        percent = b.isEmpty() ? 100 : 0;
    } else if (n > 0 && !b.isEmpty()) {
        const QString A = gramText(a, n);
        const QString B = gramText(b, n);
        const int hits = gramHits(A, B, n, cs);
        const int shorter = A.size() < B.size() ? A.size() : B.size();
        const int grams = shorter - n + 1;
        percent = grams > 0 ? 100.0 * hits / grams : 0;
    }
    if (percentOut)
        *percentOut = percent;
    if (a.isEmpty())
        return b.isEmpty();
    return percent > threshold;
}

bool isAlikeBothWays(const QString &a, const QString &b, double threshold, int n, Qt::CaseSensitivity cs)
{
    if (a.isEmpty() || b.isEmpty())
        return a.isEmpty() && b.isEmpty();
    if (n <= 0)
        return false;
    const QString A = gramText(a, n);
    const QString B = gramText(b, n);
    const int gramsA = A.size() - n + 1;
    const int gramsB = B.size() - n + 1;
    return gramsA > 0 && gramsB > 0 && 100.0 * gramHits(A, B, n, cs) / gramsA > threshold
           && 100.0 * gramHits(B, A, n, cs) / gramsB > threshold;
}

int bestMatch(const QStringList &list, const QString &text, double *threshold)
{
    double bar = threshold ? *threshold : 0;
    int best = -1;
    for (int i = 0; i < list.size(); ++i) {
        double percent = 0;
        if (isSimilar(list.at(i), text, bar, 3, Qt::CaseInsensitive, &percent)) {
            best = i;
            bar = percent;
        }
    }
    if (threshold)
        *threshold = best >= 0 ? bar : 0;
    return best;
}

namespace {

// The file the kernel opens or creates for a name, resolved as the kernel
// resolves it: every symbolic link on the way, in a folder or at the end,
// is read and its target followed from the link's own real folder, so that
// ".." in a target steps out of the folder the link really lies in. The
// last part need not exist (a dangling link names the file that opening the
// name would create); any other missing part fails with ENOENT. Like the
// kernel, at most 40 links are followed in all, the 41st fails with ELOOP.
QString linkedFile(const QString &name)
{
    const int maxLinks = 40;
    // Taken as written: ".." in the name is the kernel's to resolve too.
    QByteArray rest = QFile::encodeName(name);
    if (!rest.startsWith('/'))
        rest = QFile::encodeName(QDir::currentPath()) + '/' + rest;
    QByteArray resolved; // a real path without links, empty for "/"
    int links = 0;
    while (!rest.isEmpty()) {
        const int slash = rest.indexOf('/');
        const QByteArray part = slash < 0 ? rest : rest.left(slash);
        rest = slash < 0 ? QByteArray() : rest.mid(slash + 1);
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            resolved.truncate(qMax(0, resolved.lastIndexOf('/')));
            continue;
        }
        const QByteArray path = resolved + '/' + part;
        struct stat info;
        if (::lstat(path.constData(), &info) != 0) {
            const int error = errno;
            // Only the last part may be missing: opening creates it.
            if (error == ENOENT && rest.isEmpty()) {
                resolved = path;
                continue;
            }
            errno = error;
            return QString();
        }
        if (!S_ISLNK(info.st_mode)) {
            if (!rest.isEmpty() && !S_ISDIR(info.st_mode)) {
                errno = ENOTDIR;
                return QString();
            }
            resolved = path;
            continue;
        }
        if (++links > maxLinks) {
            errno = ELOOP;
            return QString();
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(path.constData(), target.data(), size_t(target.size()));
        if (length < 0 || length >= target.size()) {
            errno = length < 0 ? errno : ENAMETOOLONG;
            return QString();
        }
        target.truncate(int(length));
        if (target.startsWith('/'))
            resolved.clear();
        rest = rest.isEmpty() ? target : target + '/' + rest;
    }
    return resolved.isEmpty() ? QStringLiteral("/") : QFile::decodeName(resolved);
}

} // namespace

bool copyFile(const QString &source, const QString &linkedTarget)
{
    const QFileInfo src(source);
    if (!src.exists())
        return false;
    // A target that is a symbolic link keeps its link: the copy is written
    // to the file the link leads to, as cp writes it.
    errno = 0;
    const QString target = linkedFile(linkedTarget);
    if (target.isEmpty())
        return false;
    const QFileInfo dst(target);
    if (dst.exists() && dst.canonicalFilePath() == src.canonicalFilePath())
        return true;
    // The copy goes into a new file beside the target, which replaces the
    // target only once it is whole: a copy that fails (a full stick, a
    // removed medium) leaves an older file of that name as it was. The
    // older file is replaced also where it is write-protected (the caller
    // asked to replace it): only its folder must take the new file. errno
    // keeps the reason of the first failure.
    errno = 0;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        errno = errno ? errno : EACCES;
        return false;
    }
    errno = 0;
    QTemporaryFile out(dst.absolutePath() + QStringLiteral("/.") + dst.fileName() + QStringLiteral(".XXXXXX"));
    if (!out.open()) {
        errno = errno ? errno : EACCES;
        return false;
    }
    int failure = 0;
    QByteArray chunk;
    while (!failure) {
        errno = 0;
        chunk = in.read(256 * 1024);
        if (chunk.isEmpty()) {
            if (!in.atEnd())
                failure = errno ? errno : EIO;
            break;
        }
        errno = 0;
        if (out.write(chunk) != chunk.size() || !out.flush())
            failure = errno ? errno : EIO;
    }
    if (!failure) {
        out.setPermissions(in.permissions());
        errno = 0;
        if (::fsync(out.handle()) == 0
            && ::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) == 0) {
            out.setAutoRemove(false);
            return true;
        }
        failure = errno ? errno : EIO;
    }
    out.remove(); // the unfinished copy
    errno = failure;
    return false;
}

int setEnvironment(const char *name, const char *value)
{
    // putenv keeps the pointer: the text lives for the rest of the process.
    char *entry = static_cast<char *>(std::malloc(1024));
    std::snprintf(entry, 1024, "%s=%s", name ? name : "", value ? value : "");
    ::putenv(entry);
    return 0;
}
