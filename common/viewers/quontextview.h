#pragma once

#include <QEvent>
#include <QTextEdit>
#include <QTimer>

// A read-only rich-text view without scroll bars for the audience: it fits
// its font to the view and, in paging mode, shows a long text page by page on
// its own (waits at the top, scrolls slowly to the end, waits again and
// reports the end of the page). Nobody can scroll or select in it by hand.
//
// Modes: 0 wraps, no fitting, no paging; 1 no wrapping, font fitted to the
// width, paging while the speed is above 0; 2 no wrapping, fitted to width
// and height; 3 wraps, fitted to width and height.
class QuonTextView : public QTextEdit
{
    Q_OBJECT

public:
    QuonTextView(QWidget *parent, double speed);

    void setMode(int mode);
    int mode() const { return m_mode; }
    double speed() const { return m_speed; }
    void updateTimer();
    void setRelativeSize(const QSize &percent);
    QSize relativeSize() const { return QSize(m_relWidth, m_relHeight); }
    void fitText();
    // Gives the pictures in frames the height of a text line; true when one changed.
    static bool scaleImages(QTextDocument *doc);

    bool isPaging() const { return m_timer.isActive(); }
    bool atEnd() const { return m_atEnd; }
    int topWait() const { return m_topWait; }
    int endWait() const { return m_endWait; }

    QSize sizeHint() const override;

signals:
    void endPage();

public slots:
    void newText(const QString &text);
    void newText();
    void timeout();

protected:
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;

private:
    void restartPaging();
    void computeEndWait();
    static bool isHandInput(QEvent::Type type);

    QTimer m_timer;
    double m_speed = 0;
    bool m_atEnd = false;
    int m_endWait = 0;
    int m_topWait = -2;
    int m_mode = 0;
    int m_relWidth = -1;
    int m_relHeight = -1;
};
