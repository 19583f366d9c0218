/*
 * Fetches a competition calendar over HTTP and hands it on grouped by nation. query fixes the date
 * window and starts the request; dataFromHttp takes the reply, walks its JSON array with
 * JsonArrayElements, parses the elements one by one and collects the entries into groups. Only
 * after the walk does deliver emit one list per nation, so an answer that turns out unreadable
 * shows nothing. The window (m_from, m_until) and m_incomplete carry state from query to deliver,
 * and informIncomplete tells the user that data is missing.
 */
#include "httpcompetition.h"

#include "httpengine.h"
#include "userprompt.h"

#include <QCoreApplication>
#include <QDebug>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QNetworkReply>
#include <QPainter>
#include <QSettings>
#include <QUrl>

namespace {

// Opens the settings at each call, so a changed value counts from the next call on. The
// application name selects the store and must be set before.
QVariant userSetting(const char *key, const QVariant &fallback)
{
    const QSettings settings(QStringLiteral("Lumo_Tavix"), QCoreApplication::applicationName());
    return settings.value(QLatin1String(key), fallback);
}

QPixmap swissFlag()
{
    QPixmap flag(32, 32);
    flag.fill(QColor(0xFF, 0x00, 0x00));
    QPainter painter(&flag);
    painter.fillRect(13, 6, 6, 20, Qt::white);
    painter.fillRect(6, 13, 20, 6, Qt::white);
    return flag;
}

QPixmap austrianFlag()
{
    QPixmap flag(48, 32);
    flag.fill(QColor(0xED, 0x29, 0x39));
    QPainter painter(&flag);
    painter.fillRect(0, 11, 48, 10, Qt::white);
    return flag;
}

// Walks the elements of the JSON array an answer holds one at a time, so
// that a long answer never becomes one large document in memory. Only the
// structure is followed here (strings, nesting, separators); each element's
// text is parsed on its own.
class JsonArrayElements
{
public:
    explicit JsonArrayElements(const QByteArray &text)
        : m_text(text)
    {
        // A byte order mark in front is no part of the text, as JSON
        // readers (Qt's among them) take it.
        m_pos = skipBlanks(m_text.startsWith("\xEF\xBB\xBF") ? 3 : 0);
        m_isArray = m_pos < m_text.size() && m_text.at(m_pos) == '[';
        if (!m_isArray)
            return;
        m_pos = skipBlanks(m_pos + 1);
        // An empty array must end here: next() would take the empty text before the bracket for a
        // missing element and fail.
        if (m_pos < m_text.size() && m_text.at(m_pos) == ']')
            close(m_pos);
    }

    bool isArray() const { return m_isArray; }
    // The text of the next element; false at the end of the array, or where
    // the text is no JSON array (then broken()).
    bool next(QByteArray *element)
    {
        if (!m_isArray || m_done)
            return false;
        // The blanks before the element are already skipped. In [{"a":"]"}, 2] the brace raises
        // depth to 1, the bracket inside the string is passed over, the closing brace brings depth
        // back to 0 and the comma ends the element {"a":"]"}; the next call returns 2 and closes
        // the array.
        const int start = m_pos;
        const char *text = m_text.constData();
        const int size = m_text.size();
        int depth = 0;
        bool inString = false;
        for (int i = start; i < size; ++i) {
            const char c = text[i];
            if (inString) {
                // Straight on to the next quote or escape.
                while (i < size && text[i] != '"' && text[i] != '\\')
                    ++i;
                if (i >= size)
                    break;
                // The escaped character is skipped as well, so an escaped quote does not end the
                // string.
                if (text[i] == '\\')
                    ++i;
                else
                    inString = false;
                continue;
            }
            if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && depth > 0) {
                --depth;
            } else if ((c == ',' || c == ']') && depth == 0) {
                *element = m_text.mid(start, i - start).trimmed();
                // Both [1,,2] and [1,] come here.
                if (element->isEmpty()) {
                    fail();
                    return false;
                }
                if (c == ',')
                    m_pos = skipBlanks(i + 1);
                else
                    close(i);
                return true;
            }
        }
        fail();
        return false;
    }
    bool broken() const { return m_broken; }

private:
    int skipBlanks(int i) const
    {
        while (i < m_text.size() &&
               (m_text.at(i) == ' ' || m_text.at(i) == '\n' || m_text.at(i) == '\r' || m_text.at(i) == '\t'))
            ++i;
        return i;
    }
    // The array ends at `bracket`; only blanks may follow.
    void close(int bracket)
    {
        // With text behind the bracket, as in [1] x, next() still returns the last element, so
        // broken() must be asked after the walk.
        m_done = true;
        m_broken = skipBlanks(bracket + 1) != m_text.size();
    }
    void fail()
    {
        m_done = true;
        m_broken = true;
    }

    // A reference: the byte array must outlive the walker and stay unchanged.
    const QByteArray &m_text;
    int m_pos = 0;
    bool m_isArray = false;
    bool m_done = false;
    bool m_broken = false;
};

// A date written "yyyy-MM-dd", read as QDate::fromString with that format
// reads it (exactly ten characters), at a fraction of its cost.
QDate readDate(const QString &text)
{
    if (text.size() != 10 || text.at(4) != QLatin1Char('-') || text.at(7) != QLatin1Char('-'))
        return QDate();
    int parts[3] = {0, 0, 0};
    const int starts[3] = {0, 5, 8}, lengths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        for (int i = starts[p]; i < starts[p] + lengths[p]; ++i) {
            const QChar c = text.at(i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return QDate();
            parts[p] = parts[p] * 10 + (c.unicode() - '0');
        }
    }
    // QDate checks the calendar: month 13 gives an invalid date, which isInside refuses.
    return QDate(parts[0], parts[1], parts[2]);
}

} // namespace

// Two flags are painted, the others loaded from paths relative to the working directory. An
// unknown code gives a null pixmap, and so does a file that cannot be read.
QPixmap nationFlag(const QString &code)
{
    static const QHash<QString, QString> files{{QStringLiteral("GER"), QStringLiteral("DE/flag.png")},
                                               {QStringLiteral("CZE"), QStringLiteral("CZ/flag.png")},
                                               {QStringLiteral("FRA"), QStringLiteral("FR/flag.png")},
                                               {QStringLiteral("ESP"), QStringLiteral("ES/flag.png")},
                                               {QStringLiteral("HKG"), QStringLiteral("HKG/flag.png")}};
    if (code == QLatin1String("SUI"))
        return swissFlag();
    if (code == QLatin1String("AUT"))
        return austrianFlag();
    const auto file = files.constFind(code);
    return file == files.constEnd() ? QPixmap() : QPixmap(*file);
}

HttpCompetitionReader::HttpCompetitionReader(QObject *parent)
    : QObject(parent)
{
}

void HttpCompetitionReader::informIncomplete(const QString &why)
{
    if (m_doNotInform)
        return;
    PromptRequest request;
    request.kind = PromptRequest::CheckBox;
    request.title = QStringLiteral("CompetitionReader");
    request.icon = PromptRequest::Information;
    // Shown as rich text, so the source name and the reason are escaped; a < in them would
    // otherwise be read as markup.
    request.text = QStringLiteral("Es konnten nicht alle Daten von <b>%1</b> gelesen werden.")
                       .arg(sourceName().toHtmlEscaped());
    if (!why.isEmpty())
        request.text += QStringLiteral("<br>") + why.toHtmlEscaped();
    request.richText = true;
    request.checkBoxText = QStringLiteral("nicht erneut informieren.");
    m_doNotInform = UserPrompt::ask(request).checked;
}

bool HttpCompetitionReader::isInside(const QDate &date) const
{
    // An invalid bound leaves its side open; an invalid date is never inside.
    return date.isValid() && (!m_from.isValid() || date >= m_from) && (!m_until.isValid() || date <= m_until);
}

void HttpCompetitionReader::deliver(QList<HttpCompetition> &list)
{
    if (m_incomplete)
        informIncomplete();
    QList<HttpCompetition> inside;
    for (const HttpCompetition &c : qAsConst(list)) {
        if (isInside(c.date))
            inside << c;
    }
    // Emitted for an empty list too, so a nation without entries in the window still reaches the
    // receiver.
    emit competitionsReceived(inside);
}

const char *const HttpSarnixReader::QueryUrlKey = "CALENDAR_QUERY_URL";
const char *const HttpSarnixReader::SourceNameKey = "CALENDAR_SOURCE_NAME";
const char *const HttpSarnixReader::NationalSourceKey = "CALENDAR_NATIONAL_SOURCE";

HttpSarnixReader::HttpSarnixReader(QObject *parent)
    : HttpCompetitionReader(parent)
{
    m_icon = QPixmap(QStringLiteral("DE/flag.png"));
}

QString HttpSarnixReader::sourceName() const
{
    return userSetting(SourceNameKey, QStringLiteral("Wettkampfkalender")).toString();
}

QString HttpSarnixReader::queryPage()
{
    return userSetting(QueryUrlKey, QStringLiteral("http://localhost/calendarquery.php")).toString();
}

QString HttpSarnixReader::nationalSource()
{
    return userSetting(NationalSourceKey, QStringLiteral("national")).toString();
}

QUrl HttpSarnixReader::queryUrl(const QDate &from, const QDate &until)
{
    // The form of arg() with several arguments replaces all places in one pass, so a %2 inside the
    // configured page address is not taken for a place of its own.
    return QUrl(QStringLiteral("%1?FROM=%2&UNTIL=%3")
                    .arg(queryPage(), from.toString(QStringLiteral("yyyy-MM-dd")),
                         until.toString(QStringLiteral("yyyy-MM-dd"))));
}

void HttpSarnixReader::query(const QDate &from, const QDate &until)
{
    m_from = from;
    m_until = until;
    // A missing bound is derived from the other to make a window of three days: an end on the 10th
    // gives a start on the 8th, and with neither given it runs from yesterday to tomorrow. The
    // start must be settled first, because the end may be counted from it.
    if (!m_from.isValid())
        m_from = m_until.isValid() ? m_until.addDays(-2) : QDate::currentDate().addDays(-1);
    if (!m_until.isValid())
        m_until = m_from.addDays(2);
    m_incomplete = false;
    HttpEngine::instance()->get(queryUrl(m_from, m_until), this, SLOT(dataFromHttp(QNetworkReply *)));
}

void HttpSarnixReader::dataFromHttp(QNetworkReply *reply)
{
    const QString refused = HttpEngine::limitText(reply);
    if (!refused.isEmpty()) {
        // Nothing of an answer the engine did not take whole is shown.
        qDebug().noquote() << "HttpSarnixReader::dataFromHttp: answer refused:" << refused;
        informIncomplete(refused);
        return;
    }
    // A failed reply is still read: if its body is a whole array the entries are shown, and
    // m_incomplete makes deliver tell the user.
    if (HttpEngine::replyError(reply) != QNetworkReply::NoError)
        m_incomplete = true;
    const QByteArray body = reply->readAll();
    JsonArrayElements elements(body);
    if (!elements.isArray()) {
        QJsonParseError error;
        QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError)
            qDebug() << "error parsing data" << error.errorString();
        else
            qDebug("JSON data ok, but not an array --> wrong format");
        return;
    }

    // The groups in the order their nations first occur. An entry outside
    // the window is not kept (its nation's tab still shows, empty if need
    // be); beyond the bounds, entries and nations are left out.
    const QString national = nationalSource();
    QStringList order;
    QHash<QString, QList<HttpCompetition>> groups;
    int kept = 0;
    bool cut = false;
    int read = 0;
    QByteArray text;
    while (elements.next(&text)) {
        // Checked with one more element in hand, so an answer of exactly MaxEntriesRead entries
        // does not count as cut.
        if (read >= MaxEntriesRead) {
            cut = true;
            break;
        }
        ++read;
        if (text.size() > MaxEntryBytes) {
            cut = true;
            continue;
        }
        QJsonParseError error;
        // The added brackets let a bare value such as 5 parse too; toObject() then gives an empty
        // object for it.
        const QJsonDocument one = QJsonDocument::fromJson("[" + text + "]", &error);
        // One unreadable element drops the whole answer, the groups collected so far included;
        // nothing has been emitted yet.
        if (error.error != QJsonParseError::NoError) {
            qDebug() << "error parsing data" << error.errorString();
            return;
        }
        const QJsonObject object = one.array().first().toObject();
        const QJsonValue date = object.value(QLatin1String("date"));
        // A null date skips the entry before its nation gets a group. A missing date is undefined,
        // not null: the entry goes on with an invalid date, so its nation is listed but the entry
        // is not kept.
        if (date.isNull())
            continue;
        HttpCompetition c;
        c.date = readDate(date.toString());
        c.place = object.value(QLatin1String("place")).toString();
        c.nation = object.value(QLatin1String("nation")).toString();
        // German entries of the national source with (INT) in the place form a group of their own,
        // apart from GER.
        if (c.place.contains(QLatin1String("(INT)")) && c.nation == QLatin1String("GER") &&
            object.value(QLatin1String("source")).toString() == national)
            c.nation = QStringLiteral("INT");
        auto group = groups.find(c.nation);
        if (group == groups.end()) {
            // Bounds new nations only; entries of a nation already listed are still taken.
            if (order.size() >= MaxNations) {
                cut = true;
                continue;
            }
            order << c.nation;
            group = groups.insert(c.nation, {});
        }
        if (!isInside(c.date))
            continue;
        if (kept >= MaxCompetitions) {
            cut = true;
            continue;
        }
        // Read last, so entries that are not kept cost no further lookups.
        c.name = object.value(QLatin1String("name")).toString();
        c.url = object.value(QLatin1String("url")).toString();
        *group << c;
        ++kept;
    }
    // Must come before the delivery: a missing closing bracket or text behind it shows only once
    // the walk is over.
    if (elements.broken()) {
        qDebug("error parsing data: not a JSON array");
        return;
    }
    qDebug("isArray: 1 count %d", read);
    if (cut)
        qDebug("HttpSarnixReader::dataFromHttp: %d competitions in %d groups shown, the rest left out", kept,
               int(order.size()));
    for (const QString &nation : qAsConst(order))
        deliver(groups[nation]);
    // Once for the answer, where the failure's box has not told already.
    if (cut && !m_incomplete)
        informIncomplete();
}
