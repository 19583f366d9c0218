/*
 * Turns pictures into the PNG bytes a logo is stored as: setData decodes bytes and setMaxSize
 * feeds the held ones back in, and both end in setPixmap, which scales and encodes.
 */
#include "clublogo.h"

#include <QBuffer>
#include <QImage>

bool ClubLogo::setPixmap(const QImage &picture)
{
    if (picture.isNull()) {
        data.clear();
        return false;
    }
    QImage image = picture;
    // With a limit of 300 x 300, a 600 x 400 picture becomes 300 x 200; a smaller one is not
    // enlarged.
    if (maxSize.width() >= 0 && maxSize.height() >= 0 &&
        (image.width() > maxSize.width() || image.height() > maxSize.height()))
        image = picture.scaled(maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    data = bytes;
    return true;
}

bool ClubLogo::setData(const QByteArray &bytes)
{
    return setPixmap(QImage::fromData(bytes));
}

bool ClubLogo::setMaxSize(const QSize &size)
{
    maxSize = size;
    return setData(data);
}
