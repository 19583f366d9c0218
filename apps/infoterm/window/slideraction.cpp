/*
 * Builds the menu entry's widget and merges its two inputs into one signal: slider moves pass
 * straight through, while toggling the box sends the slider's value or -1.
 */
#include "slideraction.h"

#include <QCheckBox>
#include <QSlider>
#include <QVBoxLayout>

SliderAction::SliderAction(const QString &text, QObject *parent)
    : QWidgetAction(parent)
{
    setText(text);
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    m_check = new QCheckBox(text, box);
    m_check->setChecked(false);
    layout->addWidget(m_check);
    m_slider = new QSlider(Qt::Horizontal, box);
    m_slider->setRange(0, 100);
    m_slider->setSingleStep(1);
    m_slider->setEnabled(false);
    layout->addWidget(m_slider);
    setDefaultWidget(box);
    connect(m_check, &QCheckBox::stateChanged, this, &SliderAction::checked);
    connect(m_slider, &QSlider::valueChanged, this, &SliderAction::valueChanged);
}

void SliderAction::checked(int state)
{
    const bool on = state != Qt::Unchecked;
    // With the slider at 40, ticking emits 40 and unticking emits -1.
    m_slider->setEnabled(on);
    emit valueChanged(on ? m_slider->value() : -1);
}
