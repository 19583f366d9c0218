#pragma once

#include <QFileIconProvider>
#include <QIcon>

// The icon of a registration file type; a null icon for types without one.
QIcon iconForType(int type);

// Gives the file browser of the import and export dialog the pictures of the
// user's working folder, the download folder and the known file types.
class IconProvider : public QFileIconProvider
{
public:
    IconProvider() = default;
    ~IconProvider() override = default;
    QIcon icon(IconType type) const override;
    QIcon icon(const QFileInfo &info) const override;
};
