/*
 * Takes a time from the user and hands it to the clock, while the sound choices go straight into
 * the clock's own fields and the stored settings. The clock counts elapsed seconds, so for a
 * countdown showEvent turns them into the time left and startClock turns the entered time back.
 * setClock goes through startClock as well and then halts the timer.
 */
#include "tavixclockconfig.h"

#include "builtinicons.h"
#include "quonprops.h"
#include "tavixclock.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

TavixClockConfig::TavixClockConfig(TavixClock *clock)
    : QDialog(clock)
    , m_clock(clock)
{
    setWindowTitle(QStringLiteral("Tavix Qt - ClockSetup"));
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    layout->addLayout(row);

    m_soundButton = new QToolButton(this);
    m_soundButton->setObjectName(QStringLiteral("soundButton"));
    m_soundButton->setCheckable(true);
    m_soundButton->setIcon(iconById(56));
    const QSize strut = QApplication::globalStrut();
    m_soundButton->setIconSize(QSize(qMax(48, strut.width()), qMax(48, strut.height())));
    // Restored before the connect below, so that this does not run soundToggled.
    m_soundButton->setChecked(clock->m_soundOn);
    connect(m_soundButton, &QToolButton::toggled, this, &TavixClockConfig::soundToggled);
    row->addWidget(m_soundButton);
    row->addSpacing(30);
    row->addStretch();

    m_timeEdit = new QTimeEdit(this);
    m_timeEdit->setObjectName(QStringLiteral("timeEdit"));
    m_timeEdit->setDisplayFormat(QStringLiteral("mm:ss"));
    // This range holds until showEvent puts the clock's own maximum in place of the five minutes.
    m_timeEdit->setTimeRange(QTime(0, 0, 0), QTime(0, 5, 0));
    row->addWidget(m_timeEdit);

    auto *buttons = new QVBoxLayout;
    auto *setButton = new QPushButton(tr("Set"), this);
    auto *startButton = new QPushButton(tr("Set + Start"), this);
    connect(setButton, &QPushButton::clicked, this, &TavixClockConfig::setClock);
    connect(startButton, &QPushButton::clicked, this, &TavixClockConfig::startClock);
    buttons->addWidget(setButton);
    buttons->addWidget(startButton);
    row->addLayout(buttons);

    if (clock->m_fullControls) {
        m_toneBox = new QGroupBox(tr("Minutenton"), this);
        auto *boxLayout = new QHBoxLayout(m_toneBox);
        auto *group = new QButtonGroup(this);
        auto *beep = new QRadioButton(tr("Beep"), m_toneBox);
        auto *wav = new QRadioButton(tr(".wav"), m_toneBox);
        group->addButton(beep, 0);
        group->addButton(wav, 1);
        boxLayout->addWidget(beep);
        boxLayout->addWidget(wav);
        (clock->m_useWav ? wav : beep)->setChecked(true);
        // idClicked comes from user clicks only; the setChecked above therefore stores nothing.
        connect(group, &QButtonGroup::idClicked, this, &TavixClockConfig::setMode);
        layout->addWidget(m_toneBox);
    }
    // Called by hand, since restoring the button ran no slot. It must follow the making of
    // m_toneBox, which it disables when the sound is off.
    soundToggled(clock->m_soundOn);
}

void TavixClockConfig::showEvent(QShowEvent *e)
{
    const int max = int(m_clock->m_maxTime);
    m_timeEdit->setMaximumTime(QTime(0, 0, 0).addSecs(max));
    // With a maximum of 120 and 30 seconds elapsed, a countdown shows 90, that is 01:30; counting
    // up shows 00:30. An elapsed time beyond the maximum would give a negative value, which is
    // shown as 00:00.
    const int shown = m_clock->m_countDown ? max - m_clock->m_seconds : m_clock->m_seconds;
    m_timeEdit->setTime(QTime(0, 0, 0).addSecs(qMax(0, shown)));
    m_timeEdit->setFocus();
    m_timeEdit->setCurrentSectionIndex(0);
    QDialog::showEvent(e);
}

void TavixClockConfig::startClock()
{
    // The reverse of showEvent: 01:30 gives 90, and a countdown from 120 starts at 120 - 90 = 30
    // elapsed seconds.
    int t = QTime(0, 0, 0).secsTo(m_timeEdit->time()) % 3600;
    if (m_clock->m_countDown)
        t = int(m_clock->m_maxTime) - t;
    m_clock->start(t);
    close();
}

void TavixClockConfig::setClock()
{
    // The start puts the time into the clock and closes the dialog; the timer can only be halted
    // after it.
    startClock();
    m_clock->stopTimer();
    emit m_clock->stopped();
}

void TavixClockConfig::soundToggled(bool on)
{
    m_clock->m_soundOn = on;
    QuonProps::instance()->setInt(QStringLiteral("ClockSoundOn"), on ? 1 : 0);
    if (m_toneBox)
        m_toneBox->setEnabled(on);
}

void TavixClockConfig::setMode(int id)
{
    m_clock->m_useWav = id != 0;
    QuonProps::instance()->setInt(QStringLiteral("ClockUseWav"), id);
}
