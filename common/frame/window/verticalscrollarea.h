#pragma once

#include <QScrollArea>

// A column of controls (its widget()) that scrolls up and down where the
// window is too low for it, and never sideways: it asks for the width of its
// content plus the scroll bar and for the content's full height, and makes do
// with the height of a scroll bar when space is short. The column takes no
// focus of its own: the keys stay with the window around it.
class VerticalScrollArea : public QScrollArea
{
    Q_OBJECT

public:
    explicit VerticalScrollArea(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
