/*
 * Chooses the pictures for files and folders in the file browser and for the format list of
 * DateiDialog. iconForType maps a type to a built-in icon or to one painted here. IconProvider
 * recognises folders by path and files by their detected type, and leaves the rest to Qt.
 */
#include "iconprovider.h"

#include "builtinicons.h"
#include "dateidialog.h"
#include "meldefiletype.h"

#include <QDir>
#include <QFileInfo>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

namespace {

// A database file: a small cylinder, 32 x 32.
QPixmap databasePicture()
{
    QPixmap picture(32, 32);
    // A new pixmap has undefined content, so it is cleared before painting.
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(4, 0, 28, 0);
    body.setColorAt(0, QColor(0x3A, 0x6E, 0xA5));
    body.setColorAt(0.5, QColor(0x8C, 0xB8, 0xE4));
    body.setColorAt(1, QColor(0x2C, 0x55, 0x80));
    p.setPen(QPen(QColor(0x1E, 0x3A, 0x5A), 1));
    p.setBrush(body);
    QPainterPath path;
    path.moveTo(4, 7);
    path.lineTo(4, 25);
    // Angles are in degrees here: from the left end at (4, 25) half a turn through the bottom to
    // (28, 25).
    path.arcTo(4, 21, 24, 8, 180, 180);
    path.lineTo(28, 7);
    path.closeSubpath();
    p.drawPath(path);
    p.setBrush(QColor(0xC8, 0xDC, 0xF0));
    // Painted after the body to cover its flat upper edge at y = 7, the centre line of this
    // ellipse.
    p.drawEllipse(QRectF(4, 3, 24, 8));
    p.setBrush(Qt::NoBrush);
    // drawArc counts in sixteenths of a degree, unlike arcTo above, hence the factor 16.
    p.drawArc(QRectF(4, 12, 24, 8), 180 * 16, 180 * 16);
    p.drawArc(QRectF(4, 17, 24, 8), 180 * 16, 180 * 16);
    return picture;
}

// The association's registration workbook: a sheet with a grid, 56 x 70.
QPixmap workbookPicture()
{
    QPixmap picture(56, 70);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 1.5));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    sheet.moveTo(4, 2);
    sheet.lineTo(40, 2);
    sheet.lineTo(52, 14);
    sheet.lineTo(52, 68);
    sheet.lineTo(4, 68);
    sheet.closeSubpath();
    p.drawPath(sheet);
    // These two lines form the folded corner beside the slanted edge.
    p.drawLine(QPointF(40, 2), QPointF(40, 14));
    p.drawLine(QPointF(40, 14), QPointF(52, 14));
    p.setPen(QPen(QColor(0x1D, 0x6F, 0x42), 1));
    for (int y = 22; y <= 62; y += 8)
        p.drawLine(10, y, 46, y);
    for (int x = 10; x <= 46; x += 12)
        p.drawLine(x, 22, x, 62);
    // Fills the top one of five rows as a header, over the grid lines already drawn there.
    p.fillRect(QRect(10, 22, 36, 8), QColor(0x1D, 0x6F, 0x42));
    return picture;
}

} // namespace

// The null icon for other types is what makes IconProvider fall back to Qt's own.
QIcon iconForType(int type)
{
    switch (type) {
    case KurasXml:
        return iconById(47);
    case MeldungXml:
    case MeldungXqz:
    case Meldung:
        return iconById(90);
    case Pdf:
        return iconById(51);
    case JudgementCsv:
        return iconById(87);
    case Database:
        return QIcon(databasePicture());
    case AssociationWorkbook:
        return QIcon(workbookPicture());
    case TeamRegistration:
        return iconById(82);
    case TrainingTimesCsv:
        return iconById(88);
    case PiloCsv:
    case PiloXml:
        return iconById(91);
    default:
        return QIcon();
    }
}

// Overriding just the other overload would hide this one from callers using the class.
QIcon IconProvider::icon(IconType type) const
{
    return QFileIconProvider::icon(type);
}

QIcon IconProvider::icon(const QFileInfo &info) const
{
    if (info.isDir()) {
        // Drops a trailing slash and redundant parts, so the comparisons below work on one
        // spelling.
        const QString path = QDir::cleanPath(info.absoluteFilePath());
        if (path == QDir::rootPath())
            return QFileIconProvider::icon(QFileIconProvider::Computer);
        // getKunstradDir() ends in a slash, so one is added here; the call also creates the folder
        // if it is missing.
        if ((path + QLatin1Char('/')).compare(getKunstradDir(), Qt::CaseInsensitive) == 0)
            return iconById(23);
        if (path == QStandardPaths::writableLocation(QStandardPaths::DownloadLocation))
            return iconById(54);
        return QFileIconProvider::icon(info);
    }
    const QIcon typeIcon = iconForType(detectMeldeFileType(info));
    return typeIcon.isNull() ? QFileIconProvider::icon(info) : typeIcon;
}
