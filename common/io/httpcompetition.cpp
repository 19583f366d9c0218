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

} // namespace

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

void HttpCompetitionReader::deliver(QList<HttpCompetition> &list)
{
    if (m_incomplete && !m_doNotInform) {
        PromptRequest request;
        request.kind = PromptRequest::CheckBox;
        request.title = QStringLiteral("CompetitionReader");
        request.icon = PromptRequest::Information;
        request.text = QStringLiteral("Es konnten nicht alle Daten von <b>%1</b> gelesen werden.").arg(sourceName().toHtmlEscaped());
        request.richText = true;
        request.checkBoxText = QStringLiteral("nicht erneut informieren.");
        m_doNotInform = UserPrompt::ask(request).checked;
    }
    QList<HttpCompetition> inside;
    for (const HttpCompetition &c : qAsConst(list)) {
        if (!c.date.isValid())
            continue;
        if (m_from.isValid() && c.date < m_from)
            continue;
        if (m_until.isValid() && c.date > m_until)
            continue;
        inside << c;
    }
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
    return QUrl(QStringLiteral("%1?FROM=%2&UNTIL=%3")
                    .arg(queryPage(), from.toString(QStringLiteral("yyyy-MM-dd")),
                         until.toString(QStringLiteral("yyyy-MM-dd"))));
}

void HttpSarnixReader::query(const QDate &from, const QDate &until)
{
    m_from = from;
    m_until = until;
    if (!m_from.isValid())
        m_from = m_until.isValid() ? m_until.addDays(-2) : QDate::currentDate().addDays(-1);
    if (!m_until.isValid())
        m_until = m_from.addDays(2);
    m_incomplete = false;
    HttpEngine::instance()->get(queryUrl(m_from, m_until), this, SLOT(dataFromHttp(QNetworkReply *)));
}

void HttpSarnixReader::dataFromHttp(QNetworkReply *reply)
{
    if (HttpEngine::replyError(reply) != QNetworkReply::NoError)
        m_incomplete = true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(reply->readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "error parsing data" << error.errorString();
        return;
    }
    if (!document.isArray()) {
        qDebug("JSON data ok, but not an array --> wrong format");
        return;
    }
    const QJsonArray array = document.array();
    qDebug("isArray: %d count %d", int(document.isArray()), int(array.size()));

    const QString national = nationalSource();
    QStringList order;
    QHash<QString, QList<HttpCompetition>> groups;
    for (const QJsonValue &element : array) {
        const QJsonObject object = element.toObject();
        if (object.value(QLatin1String("date")).isNull())
            continue;
        HttpCompetition c;
        c.date = QDate::fromString(object.value(QLatin1String("date")).toString(), QStringLiteral("yyyy-MM-dd"));
        c.name = object.value(QLatin1String("name")).toString();
        c.place = object.value(QLatin1String("place")).toString();
        c.nation = object.value(QLatin1String("nation")).toString();
        c.url = object.value(QLatin1String("url")).toString();
        if (c.place.contains(QLatin1String("(INT)")) && c.nation == QLatin1String("GER") &&
            object.value(QLatin1String("source")).toString() == national)
            c.nation = QStringLiteral("INT");
        if (!groups.contains(c.nation))
            order << c.nation;
        groups[c.nation] << c;
    }
    for (const QString &nation : qAsConst(order))
        deliver(groups[nation]);
}
