#pragma once

#include <QPushButton>

// A key of the judging legend: an always square push button that carries the
// key code it stands for in the dynamic property "KeyCode".
class KeymapButton : public QPushButton
{
    Q_OBJECT

public:
    explicit KeymapButton(QWidget *parent = nullptr);
    KeymapButton(const QString &text, QWidget *parent = nullptr);

    // A square: the current height while it lies within 5 pixels of the
    // hinted height, else the hinted height.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
