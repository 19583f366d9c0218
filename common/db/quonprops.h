#pragma once

#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

class QIODevice;

class QuonDB;

// The process-wide store of the settings that belong to a program's data: key
// and value rows in the table "QuonProps" of the bound database, so they travel
// with the file. Unbound, every read gives its default and every write false.
// Keys and values go into the statements as quoted SQL literals, so any text
// (apostrophes included) is stored and read back unchanged.
class QuonProps : public QObject
{
public:
    // Constructing a QuonProps makes it the process-wide instance; the one
    // that instance() made before, if any, is deleted.
    QuonProps();
    ~QuonProps() override;

    // The process-wide object, created unbound on first use.
    static QuonProps *instance();

    // Binds to a database (not owned) and creates the table when it lacks it;
    // null unbinds.
    void setDB(QuonDB *db);
    QuonDB *database() const { return db; }

    // The value text of a key, or the default (decoded, empty for null) when
    // there is no row; found tells whether a row was read.
    QString get(const QString &key, const char *defaultValue = nullptr, bool *found = nullptr);
    QString get(const QString &key, const QString &defaultValue, bool *found = nullptr);
    // The value as int; the default when the key is missing or its value empty.
    int getInt(const QString &key, int defaultValue = 0, bool *found = nullptr);
    // getInt(key, default) == 1.
    bool getBool(const QString &key, bool defaultValue = false, bool *found = nullptr);

    // Writes an 8-bit value text; a null value removes the key. False when
    // unbound, without a key, or when the write or its commit failed.
    bool setValue(const QString &key, const char *value);
    bool setInt(const QString &key, int number);
    // Writes the UTF-8 form of the text, cut to 1023 bytes.
    bool setString(const QString &key, const QString &text);

    // The picture stored under a key (null when none); found is true whenever
    // a row was read. A picture whose declared size is beyond the bounds
    // below is not decoded: it reads as null, and the first such look-up
    // of a key on the bound database tells the user.
    QImage getImage(const QString &key, bool *found = nullptr);
    // Stores a picture as Base64 of its PNG form; a null picture as an empty
    // value. A picture beyond the bounds below is not stored (a box says so).
    bool setImage(const QString &key, const QImage &image);

    // The largest picture that is read or stored: far more than a page or a
    // screen shows (a header logo is printed at most a page wide), and
    // small enough that decoding it takes a bounded amount of memory.
    static int pictureSideLimit();
    static qint64 picturePixelLimit();
    // Reads the picture a device holds, once its declared size is known to
    // be within the bounds; otherwise a null picture, and *refusal (when
    // given) says why the picture was not read. No refusal where the
    // device holds no picture at all.
    static QImage readPicture(QIODevice *device, QString *refusal = nullptr);

    // Typed settings, working on the instance.
    static bool getNameFormat();
    static void setNameFormat(int format);
    static bool getStartgemeinschaft(int discipline);
    static void setStartgemeinschaft(int discipline, bool on);
    static int getDefaultClub();
    static void setDefaultClub(int id);
    static bool getHeaderLayout();
    static void setHeaderLayout(int layout);
    static int getHeaderContent();
    static void setHeaderContent(int content);
    static bool getBannerLayout();
    static void setBannerLayout(int layout);
    static int getHeaderMaxHeight();
    static void setHeaderMaxHeight(int height);
    static char getDecimalSeparator();
    static void setDecimalSeparator(char c);
    // Logo 0 (left), 1 (right) or 2 (banner); when the database holds none,
    // logo 0 and 1 come from "logo_left.png" / "logo_right.png" of the working
    // folder and are stored, so the file is read at most once per database.
    static QImage getHeaderLogo(int n);
    static bool setHeaderLogo(int n, const QImage &image);

    // The cached name order of every displayed person name: 0 first name
    // first, any other value last name first.
    static int nameFormat;

    // Number that names the next write transaction ("props_<n>").
    int transactions() const { return transactionCount; }

private:
    // The value of a key through one SELECT; false without a row.
    // True when a row was read; *failed (when given) tells a failed query
    // from a missing row, which must not be taken for "none stored".
    bool lookup(const QString &key, QString *value, bool *failed = nullptr);
    // The same, the value as the bytes SQLite reads (UTF-8).
    bool lookupBytes(const QString &key, QByteArray *value, bool *failed = nullptr);
    // The picture of a value read, or null; a refusal is shown once per key
    // and bound database.
    QImage pictureOf(const QString &key, const QByteArray &base64);
    // Inserts, updates or (value null) deletes the row of a key inside a
    // numbered transaction; logged when log is set.
    bool write(const QString &key, const QString *value, bool log);

    QuonDB *db = nullptr;
    int transactionCount = 0;
    // True the first time a picture (a key, or a picture file) is refused
    // on the bound database: the user is told once.
    bool firstRefusal(const QString &name);

    // The keys and picture files refused on the database refusedFor.
    QSet<QString> refusedPictures;
    QuonDB *refusedFor = nullptr;
};
