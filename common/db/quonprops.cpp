/*
 * Keeps program settings as key and value texts in one table of the bound QuonDB and offers typed
 * access to them. Reads end in lookupBytes(), which also tells a missing row from a failed query;
 * changes end in write(), which uses that difference to choose between update, insert and delete.
 * The static accessors work on the object from instance(), so setDB() has to bind a database to
 * that object first: without one, settings read as defaults and writes return false. Pictures are
 * stored as base64 of a PNG and meet the same size bounds when read and stored.
 */
#include "quonprops.h"

#include "quondb.h"
#include "textroutines.h"
#include "userprompt.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QImageReader>

namespace {

const char *const propsTable = "QuonProps";
// The object constructed last, or null once that one is destroyed.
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

// Deleting the old object runs the destructor, which clears both statics, so s_instance may be set
// only after it. An object that was constructed elsewhere is replaced here but not deleted.
QuonProps::QuonProps()
{
    // The object that instance() made is replaced, and nobody else holds it.
    if (s_madeHere)
        delete s_instance;
    s_instance = this;
}

QuonProps::~QuonProps()
{
    // An object that a later one has replaced must leave the later one's registration alone.
    if (s_instance == this) {
        s_instance = nullptr;
        s_madeHere = false;
    }
}

QuonProps *QuonProps::instance()
{
    if (!s_instance) {
        // The constructor registers the object in s_instance itself, so the result of new is not
        // needed here.
        new QuonProps(); // kept until the process ends or a later object replaces it
        s_madeHere = true;
    }
    return s_instance;
}

// The database is not owned, and null unbinds it. The table puts no unique constraint on key, so
// one row per key rests on write() looking before it inserts.
void QuonProps::setDB(QuonDB *database)
{
    db = database;
    // A database that did not open keeps the reason of its opening as its
    // last error: no statement runs on it.
    if (db && db->isOpen() && !db->hasTable(QLatin1String(propsTable)))
        db->exec(QStringLiteral("CREATE TABLE %1 ( key VARCHAR(64), value VARCHAR(1024));")
                     .arg(QLatin1String(propsTable)));
}

// On false, *value stays as the caller left it. The bytes are passed on as a zero-terminated text,
// so a stored value would end at an embedded zero byte.
bool QuonProps::lookup(const QString &key, QString *value, bool *failed)
{
    QByteArray bytes;
    if (!lookupBytes(key, &bytes, failed))
        return false;
    *value = decodeText(bytes.constData());
    return true;
}

// False has two meanings that *failed separates: with *failed false there is no row, no database
// or an empty key; with *failed true the query did not run through and a row may well exist. Code
// that writes after a look-up has to check it.
bool QuonProps::lookupBytes(const QString &key, QByteArray *value, bool *failed)
{
    if (failed)
        *failed = false;
    if (!db || key.isEmpty())
        return false;
    // Only the first row is read: a given file may hold any number of rows
    // of a key.
    const QString sql = QStringLiteral("SELECT value FROM %1 WHERE key = %2;")
                            .arg(QLatin1String(propsTable), sqlQuote(key));
    bool found = false;
    if (!db->selectValue(sql, value, &found)) {
        if (failed)
            *failed = true;
        return false;
    }
    return found;
}

// A row with an empty value counts as found and gives the empty text, not the default.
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

// Unlike get(), an empty stored value gives the default here, although *found is still true.
int QuonProps::getInt(const QString &key, int defaultValue, bool *found)
{
    QString value;
    const bool hit = lookup(key, &value);
    if (found)
        *found = hit;
    return hit && !value.isEmpty() ? textToInt(value) : defaultValue;
}

// Exactly 1 reads as true: a stored 2 gives false, even with a default of true.
bool QuonProps::getBool(const QString &key, bool defaultValue, bool *found)
{
    return getInt(key, defaultValue ? 1 : 0, found) == 1;
}

// A null value deletes the key, and deleting a key that has no row succeeds without running a
// statement. Call it with no transaction open on the connection, since it begins its own and
// SQLite refuses a BEGIN inside another.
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
    // Taken before the counter moves on, so that the closing statement carries the same number as
    // its BEGIN.
    const int n = transactionCount;
    const QString table = QLatin1String(propsTable);
    QString sql;
    // UPDATE and DELETE match by key and so reach every row of it, should a file hold several.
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
    // Pictures are written with log off, which keeps their long base64 text out of the debug
    // output.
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
    // The closing statement runs after a failure too, so that the transaction begun above does not
    // stay open. A change whose COMMIT fails is reported as false.
    const bool closed = db->exec(close.constData());
    return ok && closed;
}

// A null pointer removes the row, while an empty text is stored as an empty value.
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
    // SQLite does not enforce the VARCHAR(1024) of the column, so this buffer is what bounds the
    // text; setValue() has no such step.
    QByteArray buffer(1024, '\0');
    copyToBuffer(buffer.data(), text, buffer.size());
    const QString value = QString::fromUtf8(buffer.constData());
    return write(key, &value, true);
}

// *found says that a row exists, not that a picture came out of it: an empty, undecodable or
// refused value gives a null image with *found true.
QImage QuonProps::getImage(const QString &key, bool *found)
{
    QByteArray value;
    const bool hit = lookupBytes(key, &value);
    if (found)
        *found = hit;
    if (!hit)
        return QImage();
    return pictureOf(key, value);
}

// Works together with the pixel limit: a picture with one side of 16384 may measure at most 1024
// on the other, as 16384 × 1024 equals 4096 × 4096.
int QuonProps::pictureSideLimit()
{
    return 16384;
}

qint64 QuonProps::picturePixelLimit()
{
    // 64 MB as 32-bit pixels; a page of A4 at 300 dpi has 8.7 million.
    return qint64(4096) * 4096;
}

namespace {

// Both tests are needed: 5000 × 4000 keeps each side in bounds but has 20,000,000 pixels, more
// than the 16,777,216 allowed, while 5000 × 3000 passes.
bool beyondPictureBounds(const QSize &size)
{
    return size.width() > QuonProps::pictureSideLimit() || size.height() > QuonProps::pictureSideLimit()
           || qint64(size.width()) * size.height() > QuonProps::picturePixelLimit();
}

QString pictureBoundsText()
{
    const QLocale locale;
    return QCoreApplication::translate("QuonProps", "höchstens %1 Pixel, keine Seite länger als %2")
        .arg(locale.toString(QuonProps::picturePixelLimit()), locale.toString(QuonProps::pictureSideLimit()));
}

} // namespace

// A null image with an empty refusal means that the data is no readable picture; with a refusal,
// the reader knows the format but the size is undeclared or out of bounds. Callers show a message
// just for the second case.
QImage QuonProps::readPicture(QIODevice *device, QString *refusal)
{
    if (refusal)
        refusal->clear();
    QImageReader reader(device);
    // The declared size is read from the picture's header, before anything
    // is decoded.
    const QSize size = reader.size();
    // canRead() separates a known format without a declared size, which is refused with a reason,
    // from data that is no picture, such as an empty value.
    if (!size.isValid()) {
        if (reader.canRead() && refusal)
            *refusal = QCoreApplication::translate("QuonProps", "Die Größe des Bildes ist nicht angegeben.");
        return QImage();
    }
    if (beyondPictureBounds(size)) {
        const QLocale locale;
        if (refusal)
            *refusal = QCoreApplication::translate("QuonProps", "Das Bild ist %1 × %2 Pixel groß, weit mehr, als eine "
                                                                "Seite oder ein Bildschirm zeigt (%3).")
                           .arg(locale.toString(size.width()), locale.toString(size.height()), pictureBoundsText());
        return QImage();
    }
    QImage image;
    if (!reader.read(&image))
        return QImage();
    return image;
}

// Limits the message boxes to one per name and bound database; name is a settings key or a picture
// file's path, and both share one set. Calling it marks the name as told, so ask only when the
// message will follow.
bool QuonProps::firstRefusal(const QString &name)
{
    // Once another database is bound, its pictures are told anew.
    if (refusedFor != db) {
        refusedFor = db;
        refusedPictures.clear();
    }
    if (refusedPictures.contains(name))
        return false;
    refusedPictures.insert(name);
    return true;
}

QImage QuonProps::pictureOf(const QString &key, const QByteArray &base64)
{
    // The buffer reads from this array without copying it, so the array has to outlive the buffer.
    QByteArray bytes = QByteArray::fromBase64(base64);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QString refusal;
    const QImage image = readPicture(&buffer, &refusal);
    if (!refusal.isEmpty()) {
        qDebug() << "QuonProps::getImage refuses" << key << refusal;
        if (firstRefusal(key)) {
            showMessage(QCoreApplication::translate("QuonProps", "Das gespeicherte Bild %1 wird nicht gelesen: %2")
                            .arg(key, refusal),
                        PromptRequest::Warning);
        }
    }
    return image;
}

// A null image does not delete the row but stores an empty value. getHeaderLogo() relies on this
// to remember that there is no logo.
bool QuonProps::setImage(const QString &key, const QImage &image)
{
    if (!db || key.isEmpty())
        return false;
    // A picture that no look-up would read is not stored.
    if (!image.isNull() && beyondPictureBounds(image.size())) {
        const QLocale locale;
        qDebug() << "QuonProps::setImage refuses" << key << "of" << image.size();
        showMessage(QCoreApplication::translate("QuonProps", "Das Bild ist zu groß, um gespeichert zu werden (%1 × %2 "
                                                             "Pixel, %3). Es wurde nicht gespeichert.")
                        .arg(locale.toString(image.width()), locale.toString(image.height()), pictureBoundsText()),
                    PromptRequest::Warning);
        return false;
    }
    QByteArray bytes;
    if (!image.isNull()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // Base64 makes four characters of three bytes, so a PNG of 3,000,000 bytes takes 4,000,000;
    // the limit is therefore checked on the encoded form.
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

// Also refreshes the static nameFormat, which keeps its former value after another database is
// bound until this or setNameFormat() runs.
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

// Without a stored value the setting is off for discipline 1 and on from 2 upwards: discipline 2
// looks up STARTGEMEINSCHAFT_2 and falls back to 1, thus true.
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

// On unless 0 is stored, the reverse of getHeaderLayout(), which is off unless 1 is stored: a 2
// reads as true here and as false there.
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

// Just the first character counts, so a stored ".x" gives '.'. The default passed to get() covers
// a missing row, not an empty value.
char QuonProps::getDecimalSeparator()
{
    const QByteArray value = instance()->get(QStringLiteral("DEZIMALSEPARATION"), ",").toLatin1();
    // An empty stored value would put a zero character into every points text.
    return value.isEmpty() ? ',' : value.at(0);
}

void QuonProps::setDecimalSeparator(char c)
{
    // setValue() expects a zero-terminated text, hence the second element. A zero character for c
    // stores an empty text, which reads back as ','.
    const char text[2] = {c, '\0'};
    instance()->setValue(QStringLiteral("DEZIMALSEPARATION"), text);
}

// The stored row goes first; without one, logos 0 and 1 are taken from a picture file in the
// current directory and stored, so that later look-ups no longer depend on the file. Without a
// database nothing can be stored, and the file is read at each call.
QImage QuonProps::getHeaderLogo(int n)
{
    QuonProps *props = instance();
    const QString key = logoKey(n);
    QByteArray value;
    bool failed = false;
    // Uses lookupBytes() instead of getImage(), which does not pass on whether the query failed.
    if (props->lookupBytes(key, &value, &failed))
        return props->pictureOf(key, value);
    // A stored logo that cannot be read (for the moment: another program's
    // lock) is not replaced, nor a second row added.
    if (failed) {
        qDebug("logo %s cannot be read", key.toUtf8().constData());
        return QImage();
    }
    QImage image;
    qDebug("logo %s not present", key.toUtf8().constData());
    if (n == 0 || n == 1) {
        QFile file(QDir::current().filePath(n == 0 ? QStringLiteral("logo_left.png") : QStringLiteral("logo_right.png")));
        QString refusal;
        if (file.open(QIODevice::ReadOnly))
            image = readPicture(&file, &refusal);
        // A picture file too large is neither read nor stored: the next
        // look-up tries the file again.
        if (!refusal.isEmpty()) {
            qDebug() << "QuonProps::getHeaderLogo refuses" << file.fileName() << refusal;
            if (props->firstRefusal(file.fileName())) {
                showMessage(QCoreApplication::translate("QuonProps", "Das Bild %1 wird nicht gelesen: %2")
                                .arg(file.fileName(), refusal),
                            PromptRequest::Warning);
            }
            return QImage();
        }
    }
    // Runs for a null image as well: the empty row it leaves makes the next look-up stop at the
    // database, so a picture file added later is not picked up.
    setHeaderLogo(n, image);
    return image;
}

bool QuonProps::setHeaderLogo(int n, const QImage &image)
{
    return instance()->setImage(logoKey(n), image);
}
