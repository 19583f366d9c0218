#pragma once

#include "quondb.h"

#include <QFile>
#include <QString>

// A program database for the frame tests: typed by its descriptor, created
// with one when the file is new.
class FrameTestDB : public QuonDB
{
public:
    FrameTestDB() { m_expectedMagic = 4711; }
    bool setup() override
    {
        if (magic() == -1 && !setMagic(m_expectedMagic))
            return false;
        if (magic() != m_expectedMagic) {
            setLastStatus(StatusWrongType);
            return false;
        }
        return true;
    }
};

// A rule book file of the given edition date at path (replacing any file).
inline bool writeRuleBook(const QString &path, const QString &edition)
{
    QFile::remove(path);
    FrameTestDB db;
    if (!db.open(path, false))
        return false;
    const bool ok = db.exec(QStringLiteral("UPDATE Descriptor SET magic = 640925, version = '%1';").arg(edition));
    db.close();
    return ok;
}
