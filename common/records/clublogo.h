#pragma once

#include <QByteArray>
#include <QSize>

class QImage;

// A club's logo as PNG bytes, scaled down to fit a largest size when it is
// stored. A negative width or height of the largest size means no limit.
class ClubLogo
{
public:
    explicit ClubLogo(const QSize &size = QSize(-1, -1))
        : maxSize(size)
    {
    }

    // Stores the picture as PNG, scaled (smoothly, aspect kept) to fit maxSize
    // when it is larger; a null picture empties the bytes and gives false.
    bool setPixmap(const QImage &picture);
    // Decodes bytes of any readable picture format and stores them as
    // setPixmap does; undecodable bytes leave no logo (false).
    bool setData(const QByteArray &bytes);
    // Sets the largest size and scales the held logo down to it; false when
    // there is no logo.
    bool setMaxSize(const QSize &size);

    QSize maxSize;
    QByteArray data;
};
