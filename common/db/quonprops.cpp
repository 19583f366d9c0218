#include "quonprops.h"

#include "quondb.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <QDebug>
#include <QDir>

namespace {

const char *const propsTable = "QuonProps";
QuonProps *s_instance = nullptr;
// s_instance was made by instance() and belongs to nobody but this file.
bool s_madeHere = false;

QString startgemeinschaftKey(int discipline)
{
    return QStringLiteral("STARTGEMEINSCHAFT_%1").arg(discipline);
}

QString logoKey(int n)
{
    return QStringLiteral("HEADER_LOGO_%1").arg(n);
}

} // namespace

int QuonProps::nameFormat = 0;

QuonProps::QuonProps()
{
    // The object that instance() made is replaced, and nobody else holds it.
    if (s_madeHere)
        delete s_instance;
    s_instance = this;
}

QuonProps::~QuonProps()
{
    if (s_instance == this) {
        s_instance = nullptr;
        s_madeHere = false;
    }
}

QuonProps *QuonProps::instance()
{
    if (!s_instance) {
        new QuonProps(); // kept until the process ends or a later object replaces it
        s_madeHere = true;
    }
    return s_instance;
}

void QuonProps::setDB(QuonDB *database)
{
    db = database;
    // A database that did not open keeps the reason of its opening as its
    // last error: no statement runs on it.
    if (db && db->isOpen() && !db->hasTable(QLatin1String(propsTable)))
        db->exec(QStringLiteral("CREATE TABLE %1 ( key VARCHAR(64), value VARCHAR(1024));")
                     .arg(QLatin1String(propsTable)));
}

bool QuonProps::lookup(const QString &key, QString *value, bool *failed)
{
    if (failed)
        *failed = false;
    if (!db || key.isEmpty())
        return false;
    QuonDBResult result;
    const QString sql = QStringLiteral("SELECT value FROM %1 WHERE key = %2;")
                            .arg(QLatin1String(propsTable), sqlQuote(key));
    if (!db->select(sql, result)) {
        if (failed)
            *failed = true;
        return false;
    }
    if (result.rows.isEmpty() || result.rows.first().isEmpty())
        return false;
    *value = result.rows.first().first();
    return true;
}

QString QuonProps::get(const QString &key, const char *defaultValue, bool *found)
{
    QString value;
    const bool hit = lookup(key, &value);
    if (found)
        *found = hit;
    return hit ? value : decodeText(defaultValue);
}

QString QuonProps::get(const QString &key, const QString &defaultValue, bool *found)
{
    QString value;
    const bool hit = lookup(key, &value);
    if (found)
        *found = hit;
    return hit ? value : defaultValue;
}

int QuonProps::getInt(const QString &key, int defaultValue, bool *found)
{
    QString value;
    const bool hit = lookup(key, &value);
    if (found)
        *found = hit;
    return hit && !value.isEmpty() ? textToInt(value) : defaultValue;
}

bool QuonProps::getBool(const QString &key, bool defaultValue, bool *found)
{
    return getInt(key, defaultValue ? 1 : 0, found) == 1;
}

bool QuonProps::write(const QString &key, const QString *value, bool log)
{
    if (!db || key.isEmpty())
        return false;
    QString old;
    bool failed = false;
    const bool exists = lookup(key, &old, &failed);
    // Without knowing whether a row is there, an insert could add a second
    // row of the key.
    if (failed)
        return false;
    const int n = transactionCount;
    const QString table = QLatin1String(propsTable);
    QString sql;
    if (value && exists)
        sql = QStringLiteral("BEGIN TRANSACTION props_%1;UPDATE %2 SET value = %3 WHERE key = %4 ;")
                  .arg(QString::number(n), table, sqlQuote(*value), sqlQuote(key));
    else if (value)
        sql = QStringLiteral("BEGIN TRANSACTION props_%1;INSERT INTO %2 VALUES ( %3, %4 );")
                  .arg(QString::number(n), table, sqlQuote(key), sqlQuote(*value));
    else if (exists)
        sql = QStringLiteral("BEGIN TRANSACTION props_%1;DELETE FROM %2 WHERE key = %3;")
                  .arg(QString::number(n), table, sqlQuote(key));
    else
        return true;

    const QByteArray statement = sql.toUtf8();
    if (log)
        qDebug("%s", statement.constData());
    const bool ok = db->exec(statement.constData());
    ++transactionCount;
    const QByteArray close = (ok ? QStringLiteral("COMMIT TRANSACTION props_%1;")
                                 : QStringLiteral("ROLLBACK TRANSACTION props_%1;"))
                                 .arg(n)
                                 .toUtf8();
    if (log)
        qDebug("%s", close.constData());
    const bool closed = db->exec(close.constData());
    return ok && closed;
}

bool QuonProps::setValue(const QString &key, const char *value)
{
    if (!value)
        return write(key, nullptr, true);
    const QString text = decodeText(value);
    return write(key, &text, true);
}

bool QuonProps::setInt(const QString &key, int number)
{
    const QString text = QString::number(number);
    return write(key, &text, true);
}

bool QuonProps::setString(const QString &key, const QString &text)
{
    QByteArray buffer(1024, '\0');
    copyToBuffer(buffer.data(), text, buffer.size());
    const QString value = QString::fromUtf8(buffer.constData());
    return write(key, &value, true);
}

QImage QuonProps::getImage(const QString &key, bool *found)
{
    QString value;
    const bool hit = lookup(key, &value);
    if (found)
        *found = hit;
    if (!hit)
        return QImage();
    return QImage::fromData(QByteArray::fromBase64(value.toUtf8()));
}

bool QuonProps::setImage(const QString &key, const QImage &image)
{
    if (!db || key.isEmpty())
        return false;
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    const QByteArray base64 = bytes.toBase64();
    // A picture whose stored form no statement may read back is not stored.
    if (base64.size() > QuonDB::valueLengthLimit()) {
        const QLocale locale;
        qDebug() << "QuonProps::setImage refuses" << key << "of" << base64.size() << "bytes";
        showMessage(QCoreApplication::translate("QuonProps", "Das Bild ist zu groß, um gespeichert zu werden (%1, "
                                                             "höchstens %2). Es wurde nicht gespeichert.")
                        .arg(locale.formattedDataSize(base64.size()),
                             locale.formattedDataSize(QuonDB::valueLengthLimit())),
                    PromptRequest::Warning);
        return false;
    }
    const QString value = QString::fromLatin1(base64);
    return write(key, &value, false);
}

bool QuonProps::getNameFormat()
{
    nameFormat = instance()->getInt(QStringLiteral("NAMEFORMAT"), 0) == 1 ? 1 : 0;
    return nameFormat != 0;
}

void QuonProps::setNameFormat(int format)
{
    instance()->setInt(QStringLiteral("NAMEFORMAT"), format);
    nameFormat = format;
}

bool QuonProps::getStartgemeinschaft(int discipline)
{
    return instance()->getInt(startgemeinschaftKey(discipline), discipline > 1 ? 1 : 0) > 0;
}

void QuonProps::setStartgemeinschaft(int discipline, bool on)
{
    instance()->setInt(startgemeinschaftKey(discipline), on ? 1 : 0);
}

int QuonProps::getDefaultClub()
{
    return instance()->getInt(QStringLiteral("DEFAULT_CLUB"), 0);
}

void QuonProps::setDefaultClub(int id)
{
    instance()->setInt(QStringLiteral("DEFAULT_CLUB"), id);
}

bool QuonProps::getHeaderLayout()
{
    return instance()->getInt(QStringLiteral("HEADER_LAYOUT"), 0) == 1;
}

void QuonProps::setHeaderLayout(int layout)
{
    instance()->setInt(QStringLiteral("HEADER_LAYOUT"), layout);
}

int QuonProps::getHeaderContent()
{
    return instance()->getInt(QStringLiteral("HEADER_CONTENT"), 7);
}

void QuonProps::setHeaderContent(int content)
{
    instance()->setInt(QStringLiteral("HEADER_CONTENT"), content);
}

bool QuonProps::getBannerLayout()
{
    return instance()->getInt(QStringLiteral("BANNER_LAYOUT"), 1) != 0;
}

void QuonProps::setBannerLayout(int layout)
{
    instance()->setInt(QStringLiteral("BANNER_LAYOUT"), layout);
}

int QuonProps::getHeaderMaxHeight()
{
    return instance()->getInt(QStringLiteral("HEADER_MAX_HEIGHT"), 64);
}

void QuonProps::setHeaderMaxHeight(int height)
{
    instance()->setInt(QStringLiteral("HEADER_MAX_HEIGHT"), height);
}

char QuonProps::getDecimalSeparator()
{
    const QByteArray value = instance()->get(QStringLiteral("DEZIMALSEPARATION"), ",").toLatin1();
    // An empty stored value would put a zero character into every points text.
    return value.isEmpty() ? ',' : value.at(0);
}

void QuonProps::setDecimalSeparator(char c)
{
    const char text[2] = {c, '\0'};
    instance()->setValue(QStringLiteral("DEZIMALSEPARATION"), text);
}

QImage QuonProps::getHeaderLogo(int n)
{
    const QString key = logoKey(n);
    QString value;
    bool failed = false;
    if (instance()->lookup(key, &value, &failed))
        return QImage::fromData(QByteArray::fromBase64(value.toUtf8()));
    // A stored logo that cannot be read is not replaced, nor a second row added.
    if (failed) {
        qDebug("logo %s cannot be read", key.toUtf8().constData());
        return QImage();
    }
    QImage image;
    qDebug("logo %s not present", key.toUtf8().constData());
    if (n == 0 || n == 1)
        image = QImage(QDir::current().filePath(
            n == 0 ? QStringLiteral("logo_left.png") : QStringLiteral("logo_right.png")));
    setHeaderLogo(n, image);
    return image;
}

bool QuonProps::setHeaderLogo(int n, const QImage &image)
{
    return instance()->setImage(logoKey(n), image);
}
