#pragma once

#include "quondblist.h"

#include <QByteArray>
#include <QDebug>
#include <QMetaType>
#include <QString>
#include <QStringList>

class QuonDB;

// One row of a small lookup table of the address database: an id, a short
// code, a long name and a picture (a flag or a logo). The class carries the
// table code; tableName tells which table the row belongs to.
class NameIcon
{
public:
    NameIcon();
    NameIcon(const NameIcon &) = default;
    NameIcon &operator=(const NameIcon &) = default;
    virtual ~NameIcon() = default;

    // Empties picture, texts and id; tableName and sqlText stay.
    virtual void clear();
    // A code or a long name.
    virtual bool isValid() const;
    // Creates the table named by tableName (false without one).
    virtual bool createTable(QuonDB *db);
    // Creates the table unless it exists.
    bool ensureTable(QuonDB *db);

    void setName(const QString &text) { name = text.simplified(); }
    void setLongName(const QString &text) { longName = text.simplified(); }

    // The INSERT OR REPLACE statement of the row, kept in sqlText.
    const QString &insertSql();
    // Stores the row under a new id, written back into id (-1 on failure).
    int insert(QuonDB *db);
    // Rewrites the stored row; false without id.
    bool update(QuonDB *db);
    // Deletes the stored row and clears this one; false without id.
    bool remove(QuonDB *db);
    // The rows of the table; a filter with an id selects by id, else one with
    // a code selects by code, else all rows.
    bool select(QuonDB *db, QuonDBList<NameIcon> &list, const NameIcon *filter = nullptr) const;
    // Exactly one row by id, copied whole into out.
    bool getById(QuonDB *db, NameIcon &out, int id) const;
    // Takes over id, texts and picture; tableName and sqlText stay.
    void assign(const NameIcon &other);

    bool operator==(const NameIcon &other) const;
    bool operator!=(const NameIcon &other) const { return !(*this == other); }
    bool sameTable(const NameIcon &other) const { return tableName == other.tableName; }

    QByteArray icon;
    QString tableName;
    int id = 0;
    QString sqlText;
    QString name;
    QString longName;

protected:
    // A row of the class read by id (above 0) or else by code; see readFirstMatch.
    template <class Row> static Row lookUp(QuonDB *db, const QString &code, int id)
    {
        Row row;
        if (id != 0)
            row.id = id;
        else
            row.setName(code);
        row.readFirstMatch(db);
        return row;
    }
    // Selects with this row as filter and takes over the first row found;
    // clears the row when there is none.
    void readFirstMatch(QuonDB *db);
    // Creates the table and fills it with the given code / long-name pairs,
    // each with the picture folder + code + ".png" of the working folder.
    bool createFilledTable(QuonDB *db, const char *const (*rows)[2], int count, const QString &pictureFolder);
};

QDebug operator<<(QDebug debug, const NameIcon &row);

Q_DECLARE_METATYPE(NameIcon)
