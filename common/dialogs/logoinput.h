#pragma once

#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QWidget>

class QLabel;
class QMenu;
class QMimeData;
class QPushButton;

// The picture field of a club's logo: shows the picture in a fixed-size frame,
// takes a new one by drag and drop, from the clipboard or from a file, lets it
// be copied, deleted or dragged out as PNG, keeps it no larger than a maximum
// size and announces every change with logoChanged.
class LogoInput : public QWidget
{
    Q_OBJECT

public:
    LogoInput(QWidget *parent, const QSize &displaySize, bool withButtons);

    // A later maximum does not rescale a picture already kept.
    void setMaxSize(const QSize &size);
    void setDisplaySize(const QSize &size);
    QSize maxSize() const { return maximum; }
    QSize displaySize() const { return display; }

    // Makes the picture the current one (scaled down to the maximum size when
    // larger) and announces it, also when it is null.
    void setPixmap(const QPixmap &picture);
    // Decodes image bytes of any readable format into the current picture;
    // undecodable bytes give (and announce) no picture.
    void setLogo(const QByteArray &bytes);
    // The current picture in that image format ("PNG" when none); empty
    // without a picture.
    QByteArray data(const char *format = nullptr) const;
    const QPixmap &pixmap() const { return picture; }

    // What a drag out of the field carries: the picture as "image/png".
    QMimeData *createDragData() const;
    // The context menu offered inside the picture: copy (with a picture),
    // paste (enabled only with an image on the clipboard), delete (only with
    // a picture). Owned by the caller.
    QMenu *createContextMenu(QWidget *parent);
    QLabel *pictureLabel() const { return label; }

signals:
    void logoChanged(QPixmap picture);

public slots:
    void removeLogo();
    void loadLogo();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showPicture();
    void pasteFromClipboard();
    bool setFromImageFile(const QString &fileName);

    QSize display;
    QSize maximum{-1, -1};
    QPixmap picture;
    QPoint pressPoint;
    QLabel *label = nullptr;
    QPushButton *loadButton = nullptr;
    QPushButton *deleteButton = nullptr;
};
