#pragma once

#include "memoryassocbackend.h"

#include <QStringList>

// File associations of a freedesktop system. Every key opened below a root is
// built afresh from the XDG data of the extension's MIME type:
// - CurrentUser: the user's mimeapps.list, its added associations as the
//   open-with list (most recent first);
// - LocalMachine: the system's mimeapps.list files, the default application as
//   the key's default value and the added associations as program identifiers;
// - ClassesRoot: the applications of the mimeinfo.cache files.
// Identifiers are desktop-file ids; a program's name is the entry's Name and
// its executable the first word of its Exec line found as a file or on PATH.
// Nothing of an Exec line is ever run.
class XdgAssocBackend : public MemoryAssocBackend
{
public:
    Key openKey(Key parent, const QString &path) override;
    bool assocQuery(int flags, int kind, const QString &identifier, QString *answer) override;
    bool isProgramFile(const QString &executable) const override;

    // The desktop entry `id`: its Name and its resolved executable; false when
    // there is no such entry or its program is not found.
    static bool resolveDesktopId(const QString &id, QString *name, QString *executable);
    static QStringList mimeTypesOfExtension(const QString &extension);

private:
    void buildPlace(Key root, const QString &path, const QString &extension);
};
