/*
 * Keeps one picture and lets it be replaced by file dialog, paste, drop or image bytes. All these
 * ways end in setPixmap(), which limits the size, redraws through showPicture() and emits
 * logoChanged. The label shows only a scaled copy, while copying and dragging out use the kept
 * picture. The mouse handlers share pressPoint, where a null point means that no press on the
 * picture is pending; it decides between a click, which opens the file dialog, and a drag.
 */
#include "logoinput.h"

#include "basetext.h"
#include "builtinicons.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDebug>
#include <QDir>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

namespace {

// The local file that a URL names, with white space removed at both ends.
QString localPathOf(const QUrl &url)
{
    return url.toLocalFile().trimmed();
}

bool isExistingFile(const QString &path)
{
    // toLocalFile() returns an empty path for a URL that is not a local file.
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool hasImageFormat(const QMimeData *mime)
{
    // Looks at the format names only, so "image/png" and "application/x-qt-image" both count,
    // whether or not their data can be decoded.
    for (const QString &format : mime->formats()) {
        if (format.contains(QLatin1String("image"), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The image of the mime data, converted when it is stored as a pixmap.
QImage imageOf(const QMimeData *mime)
{
    const QVariant value = mime->imageData();
    if (value.canConvert<QImage>())
        return value.value<QImage>();
    if (value.canConvert<QPixmap>())
        return value.value<QPixmap>().toImage();
    return QImage();
}

} // namespace

LogoInput::LogoInput(QWidget *parent, const QSize &displaySize, bool withButtons)
    : QWidget(parent)
    , display(displaySize)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    label = new QLabel(this);
    QPalette palette = label->palette();
    const QBrush white(QColor(QStringLiteral("#FEFEFE")));
    for (QPalette::ColorRole role : {QPalette::Button, QPalette::Window, QPalette::Base})
        palette.setBrush(QPalette::All, role, white);
    label->setPalette(palette);
    // Without this the label would not paint the background brush set above.
    label->setAutoFillBackground(true);
    label->setFocusPolicy(Qt::NoFocus);
    label->setFrameStyle(QFrame::Panel);
    label->setLineWidth(1);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    label->setToolTip(tr("Bild per Drag&Drop oder über das Contextmenü einfügen"));
    layout->addWidget(label);
    label->setFixedSize(display);
    showPicture();

    if (withButtons) {
        layout->addStretch(10);
        loadButton = new QPushButton(iconById(55), QString(), this);
        loadButton->setToolTip(tr("Öffnet Dialog zur Dateiauswahl"));
        connect(loadButton, &QPushButton::clicked, this, &LogoInput::loadLogo);
        layout->addWidget(loadButton);
        deleteButton = new QPushButton(iconById(5), QString(), this);
        deleteButton->setToolTip(tr("Löscht as Logo"));
        connect(deleteButton, &QPushButton::clicked, this, &LogoInput::removeLogo);
        layout->addWidget(deleteButton);
    }
    // The label does not take drops itself, so they arrive at this widget, whose handlers compare
    // positions with the label's geometry.
    setAcceptDrops(true);
}

void LogoInput::setMaxSize(const QSize &size)
{
    maximum = size;
    // Redrawn because the placeholder text names the maximum size.
    showPicture();
}

void LogoInput::setDisplaySize(const QSize &size)
{
    display = size;
    label->setFixedSize(display);
    showPicture();
}

void LogoInput::showPicture()
{
    if (picture.isNull()) {
        label->setPixmap(QPixmap());
        QString text = QStringLiteral("LOGO");
        // The initial maximum of -1 by -1 means no limit and adds nothing; a maximum of 200 by 100
        // adds a second line "200x100".
        if (maximum.width() >= 0 && maximum.height() >= 0)
            text += QString::asprintf("\n%dx%d", maximum.width(), maximum.height());
        label->setText(text);
    } else {
        // Only the shown copy is scaled, so data() and the clipboard still get the picture at its
        // kept size.
        label->setPixmap(picture.scaled(display, Qt::KeepAspectRatio, Qt::FastTransformation));
    }
}

void LogoInput::setPixmap(const QPixmap &newPicture)
{
    picture = newPicture;
    // Shrinks only when one side is too large, and keeps the proportions: with a maximum of 200 by
    // 100, a 400 by 100 picture becomes 200 by 50.
    if (!picture.isNull() && maximum.width() >= 0 && maximum.height() >= 0 &&
        (picture.width() > maximum.width() || picture.height() > maximum.height()))
        picture = picture.scaled(maximum, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    showPicture();
    emit logoChanged(picture);
}

void LogoInput::setLogo(const QByteArray &bytes)
{
    QPixmap decoded;
    // On failure the pixmap stays null, and passing it on clears the current picture.
    decoded.loadFromData(bytes);
    setPixmap(decoded);
}

QByteArray LogoInput::data(const char *format) const
{
    QByteArray bytes;
    if (picture.isNull())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format ? QByteArray(format) : QByteArray("PNG"));
    writer.write(picture.toImage());
    return bytes;
}

void LogoInput::removeLogo()
{
    setPixmap(QPixmap());
}

void LogoInput::loadLogo()
{
    const QString fileName = QFileDialog::getOpenFileName(this, tr("Open File"), QDir::currentPath(),
                                                          tr("Images (*.png *.xpm *.jpg *.gif)"));
    // A cancelled dialog returns an empty name and leaves the picture as it is.
    if (fileName.isEmpty())
        return;
    setPixmap(QPixmap(fileName));
}

QMimeData *LogoInput::createDragData() const
{
    auto *mime = new QMimeData;
    mime->setData(QStringLiteral("image/png"), data("PNG"));
    return mime;
}

void LogoInput::mousePressEvent(QMouseEvent *event)
{
    // Event position and label geometry are both in this widget's coordinates, so they compare
    // directly. A press elsewhere or with another button clears the pending press.
    if (event->button() == Qt::LeftButton && label->geometry().contains(event->pos()))
        pressPoint = event->pos();
    else
        pressPoint = QPoint(0, 0);
}

void LogoInput::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || pressPoint.isNull()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // A small tremor during a click must not start a drag. The distance is the sum of both axes: 6
    // right and 5 down count as 11.
    if ((event->pos() - pressPoint).manhattanLength() < QApplication::startDragDistance())
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(createDragData());
    // Blocks until the drag ends. The result is not used, so a completed move does not remove the
    // picture here.
    drag->exec(Qt::MoveAction);
    // Ends the pending press, so that a later release is not taken for a click that opens the file
    // dialog.
    pressPoint = QPoint(0, 0);
    event->accept();
}

void LogoInput::mouseReleaseEvent(QMouseEvent *event)
{
    if (pressPoint.isNull()) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Cleared before loadLogo(), because the modal dialog runs its own event loop and mouse events
    // must not find an old press.
    pressPoint = QPoint(0, 0);
    loadLogo();
    event->accept();
}

QMenu *LogoInput::createContextMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    QAction *copy = menu->addAction(iconById(1), baseText(69));
    copy->setEnabled(!picture.isNull());
    connect(copy, &QAction::triggered, this, [this] { QApplication::clipboard()->setPixmap(picture); });

    QAction *paste = menu->addAction(iconById(2), baseText(71));
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    // Reflects the clipboard at the moment the menu is built; pasteFromClipboard() checks again,
    // since the content may have changed by then.
    paste->setEnabled(clip && clip->hasImage());
    connect(paste, &QAction::triggered, this, &LogoInput::pasteFromClipboard);

    if (!picture.isNull()) {
        QAction *remove = menu->addAction(iconById(5), baseText(67));
        connect(remove, &QAction::triggered, this, &LogoInput::removeLogo);
    }
    return menu;
}

void LogoInput::pasteFromClipboard()
{
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    if (!clip || !clip->hasImage())
        return;
    setPixmap(QPixmap::fromImage(imageOf(clip)));
}

void LogoInput::contextMenuEvent(QContextMenuEvent *event)
{
    if (!label->geometry().contains(event->pos()))
        return;
    QMenu *menu = createContextMenu(this);
    // exec() returns only after the menu has closed, so it can be deleted right afterwards.
    menu->exec(QCursor::pos());
    delete menu;
}

void LogoInput::dragEnterEvent(QDragEnterEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // A first filter that does not decode anything: an existing file is enough here, and
    // dropEvent() finds out whether it holds a readable picture.
    bool acceptable = false;
    if (mime->hasUrls() && isExistingFile(localPathOf(mime->urls().first())))
        acceptable = true;
    else if (mime->hasText() && isExistingFile(localPathOf(QUrl(mime->text()))))
        acceptable = true;
    else if (mime->hasImage() || hasImageFormat(mime))
        acceptable = true;
    if (acceptable)
        event->acceptProposedAction();
    else
        event->ignore();
}

void LogoInput::dragMoveEvent(QDragMoveEvent *event)
{
    // Limits drops to the picture, so the buttons and the space beside it refuse them.
    if (label->geometry().contains(event->pos()))
        event->accept();
    else
        event->ignore();
}

bool LogoInput::setFromImageFile(const QString &fileName)
{
    if (fileName.isEmpty())
        return false;
    QPixmap loaded(QFileInfo(fileName).absoluteFilePath());
    // Returning before setPixmap() keeps the current picture and lets dropEvent() try the next
    // source.
    if (loaded.isNull())
        return false;
    setPixmap(loaded);
    return true;
}

void LogoInput::dropEvent(QDropEvent *event)
{
    const QMimeData *mime = event->mimeData();
    // The sources are tried in turn: ready image data, the first URL, text holding a file URL,
    // then the raw bytes of each image format. The first that gives a picture ends the search.
    if (mime->hasImage()) {
        const QImage image = imageOf(mime);
        qDebug() << "image rect:" << image.rect();
        const QPixmap converted = QPixmap::fromImage(image);
        if (!converted.isNull()) {
            setPixmap(converted);
            event->accept();
            return;
        }
    }
    if (mime->hasUrls() && setFromImageFile(localPathOf(mime->urls().first()))) {
        event->accept();
        return;
    }
    if (mime->hasText()) {
        QString path = QUrl(mime->text()).toLocalFile();
        // Line breaks in the dropped text would otherwise become part of the file name.
        path.remove(QStringLiteral("\r\n"));
        if (setFromImageFile(path)) {
            event->accept();
            return;
        }
    }
    for (const QString &format : mime->formats()) {
        if (!format.contains(QLatin1String("image"), Qt::CaseInsensitive))
            continue;
        setLogo(mime->data(format));
        // setLogo() replaces the picture even when decoding fails, so a picture present here came
        // from this format.
        if (!picture.isNull()) {
            event->accept();
            return;
        }
    }
    // No source gave a picture, so the drop is refused.
    event->ignore();
}
