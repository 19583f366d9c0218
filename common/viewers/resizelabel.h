#pragma once

#include <QImage>
#include <QLabel>

// A label that makes its text or picture as large as a share of its parent
// allows: text by choosing the largest font that fits (laid out as rich
// text), pictures by scaling with the aspect ratio kept. Without a relative
// size it behaves as a plain label.
class ResizeLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ResizeLabel(QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ResizeLabel(const QString &text, QWidget *parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    // Width and height in percent of the parent; a negative value switches
    // the fitting off, 0 takes the whole extent.
    void setRelativeSize(const QSize &percent);
    QSize relativeSize() const { return QSize(m_relWidth, m_relHeight); }
    void setWordWrap(bool on);
    void updateContents();
    void fitFont();
    void rescale();
    QImage sourceImage() const { return m_source; }

    QSize sizeHint() const override;
    // A fitted text asks for no room of its own (see the source).
    QSize minimumSizeHint() const override;

public slots:
    virtual void setText(const QString &text);
    virtual void setPixmap(const QPixmap &pixmap);
    virtual void setImage(const QImage &image);
    virtual void setImage(const QString &file);

protected:
    bool event(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    int m_relWidth = -1;
    int m_relHeight = -1;
    QImage m_source;
    QImage m_scaled;
};
