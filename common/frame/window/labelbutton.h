#pragma once

#include <QPushButton>

// The large push button that shows the clock's time. A context-menu request
// (right button or long press) emits doubleClicked(); a real double click is
// an ordinary press.
class LabelButton : public QPushButton
{
    Q_OBJECT

public:
    explicit LabelButton(QWidget *parent);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *e) override;
    void contextMenuEvent(QContextMenuEvent *e) override;
};
