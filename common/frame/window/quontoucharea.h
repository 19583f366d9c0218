#pragma once

#include <QScrollArea>

class TouchFilter;

// The scroll area that dialogs and editors put their whole content into: it
// fills its parent, sizes the parent to its content as far as the screen
// allows, lets arrow keys through when there is nothing to scroll, and zooms
// the content's font with Control and the wheel.
class QuonTouchArea : public QScrollArea
{
public:
    explicit QuonTouchArea(QWidget *parent);

    void setWidget(QWidget *w);
    void fitToScreen();
    QSize sizeHint() const override;

    TouchFilter *touchFilter() const { return m_filter; }

protected:
    bool event(QEvent *e) override;
    bool viewportEvent(QEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    bool handleGesture(QEvent *e);

    TouchFilter *m_filter;
};
