#pragma once

#include <QWidgetAction>

class QCheckBox;
class QSlider;

// A menu entry made of a check box with the entry's text over a slider from
// 0 to 100. The slider works only while the box is ticked; the entry reports
// the slider's value, or -1 when the box is unticked.
class SliderAction : public QWidgetAction
{
    Q_OBJECT

public:
    SliderAction(const QString &text, QObject *parent);

    QCheckBox *checkBox() const { return m_check; }
    QSlider *slider() const { return m_slider; }

signals:
    void valueChanged(int value);

public slots:
    void checked(int state);

private:
    QCheckBox *m_check;
    QSlider *m_slider;
};
