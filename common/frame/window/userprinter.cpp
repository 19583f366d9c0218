/*
 * Gathers the user's printer choices from two environment values and two options files, then
 * matches them against the queues a caller knows. read fetches the sources and fromSources ranks
 * them; readOptions splits each line with words and collects instances and a default per file. The
 * ranked names are kept unchecked, and only defaultAmong decides which of them can be used.
 */
#include "userprinter.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An options file holds a few lines; a larger one is not an options file.
constexpr qint64 optionsLimit = 256 * 1024;

// The contents of an options file, only when it is a regular file (a pipe
// or a device in its place would hold the window); empty otherwise.
QByteArray readOptionsFile(const QString &path)
{
    // O_NONBLOCK keeps the open itself from waiting on a pipe without a writer; the file type can
    // only be checked afterwards, on the open descriptor.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return QByteArray();
    QByteArray text;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= optionsLimit) {
        text.resize(int(info.st_size));
        qint64 got = 0;
        // A read may give fewer bytes than asked for, so it is repeated. If the file ends early or
        // a read fails, the bytes got so far are kept and the rest is cut off.
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
            if (n <= 0)
                break;
            got += n;
        }
        text.truncate(int(got));
    }
    ::close(fd);
    return text;
}

// The words of a line: separated by blanks, with '…' or "…" quoting and a
// backslash taking the next character as it is.
QStringList words(const QString &line)
{
    QStringList result;
    QString word;
    bool inWord = false;
    QChar quote;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        // Tested before the quotes, so a backslash also works inside both kinds of them. As the
        // last character of a line it is an ordinary character.
        if (c == QLatin1Char('\\') && i + 1 < line.size()) {
            word += line.at(++i);
            inWord = true;
        } else if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            else
                word += c;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            // An opening quote already begins a word, so that "" yields an empty word instead of
            // none.
            inWord = true;
        } else if (c.isSpace()) {
            if (inWord)
                result << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it; an unclosed quote ends here too.
    if (inWord)
        result << word;
    return result;
}

} // namespace

QString UserPrinter::queueOf(const QString &choice)
{
    return choice.section(QLatin1Char('/'), 0, 0);
}

UserPrinter UserPrinter::read()
{
    const QString serverRoot = qEnvironmentVariableIsEmpty("CUPS_SERVERROOT")
                                   ? QStringLiteral("/etc/cups")
                                   : qEnvironmentVariable("CUPS_SERVERROOT");
    // Unset variables and unreadable files arrive as empty values, which fromSources passes over.
    return fromSources(qEnvironmentVariable("LPDEST"), qEnvironmentVariable("PRINTER"),
                       readOptionsFile(QDir::homePath() + QStringLiteral("/.cups/lpoptions")),
                       readOptionsFile(serverRoot + QStringLiteral("/lpoptions")));
}

UserPrinter UserPrinter::fromSources(const QString &lpdest, const QString &printer, const QByteArray &userOptions,
                                     const QByteArray &systemOptions)
{
    UserPrinter user;
    QString systemDefault;
    QString userDefault;
    // The system's file first, so that the user's instances replace its own.
    user.readOptions(systemOptions, &systemDefault);
    user.readOptions(userOptions, &userDefault);
    // The order of this list is the ranking. A name given twice keeps its first, stronger place.
    for (const QString &named : {lpdest, printer, userDefault, systemDefault}) {
        const QString trimmed = named.trimmed();
        if (!trimmed.isEmpty() && !user.m_defaults.contains(trimmed))
            user.m_defaults << trimmed;
    }
    return user;
}

void UserPrinter::readOptions(const QByteArray &text, QString *fileDefault)
{
    for (const QString &line : QString::fromUtf8(text).split(QLatin1Char('\n'))) {
        const QStringList parts = words(line);
        if (parts.size() < 2)
            continue;
        const QString keyword = parts.first().toLower();
        const bool isDefault = keyword == QLatin1String("default");
        if (!isDefault && keyword != QLatin1String("dest"))
            continue;
        const QString name = parts.at(1);
        const QString queue = queueOf(name);
        // A name such as "/draft" has no queue before the slash and is dropped, even as a default.
        if (queue.isEmpty())
            continue;
        // The last default line of a file counts.
        if (isDefault)
            *fileDefault = name;
        // A plain queue name ends here: its options are not kept. A default line naming an
        // instance goes on and sets that instance up as well.
        if (!name.contains(QLatin1Char('/')))
            continue;
        Instance entry;
        entry.queue = queue;
        // Everything after the first slash belongs to the instance: "office/a/b" gives "a/b".
        entry.instance = name.section(QLatin1Char('/'), 1);
        if (entry.instance.isEmpty())
            continue;
        for (int i = 2; i < parts.size(); ++i) {
            const QString &option = parts.at(i);
            // "Copies=2" is stored as "copies" with "2", a bare "landscape" as "true", and "=2" is
            // ignored. Only the first equals sign divides, so a value may contain more of them.
            const int equals = option.indexOf(QLatin1Char('='));
            if (equals < 0)
                entry.options.insert(option.toLower(), QStringLiteral("true"));
            else if (equals > 0)
                entry.options.insert(option.left(equals).toLower(), option.mid(equals + 1));
        }
        bool replaced = false;
        for (Instance &known : m_instances) {
            if (known.name() == entry.name()) {
                // The later entry replaces the earlier one whole; options given only in the
                // earlier one are lost, not merged.
                known = entry;
                replaced = true;
            }
        }
        if (!replaced)
            m_instances << entry;
    }
}

QString UserPrinter::defaultAmong(const QStringList &queues) const
{
    for (const QString &named : m_defaults) {
        // Queue names are the same in any case; the service's spelling counts.
        const int row = queues.indexOf(QRegularExpression(QRegularExpression::escape(queueOf(named)),
                                                          QRegularExpression::CaseInsensitiveOption));
        if (row < 0)
            continue;
        const QString queue = queues.at(row);
        if (!named.contains(QLatin1Char('/')))
            return queue;
        // With "Office/draft" chosen and "office" listed, "office/draft" is looked up; the result
        // is that name when the instance is set up, else "office".
        const QString asListed = queue + QLatin1Char('/') + named.section(QLatin1Char('/'), 1);
        // An instance that is not set up prints as its queue.
        const Instance *known = instance(asListed);
        return known ? queue + QLatin1Char('/') + known->instance : queue;
    }
    return QString();
}

// The pointer leads into m_instances, so it must not outlive this object or a change of that list.
const UserPrinter::Instance *UserPrinter::instance(const QString &name) const
{
    for (const Instance &known : m_instances)
        if (known.name().compare(name, Qt::CaseInsensitive) == 0)
            return &known;
    return nullptr;
}
