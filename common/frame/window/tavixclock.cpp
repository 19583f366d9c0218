/*
 * Elapsed time is computed from a monotonic start stamp, so late or lost timer ticks do not add up
 * to an error. Nearly everything runs through updateTime(): it works out the seconds, shows them,
 * emits the minute and warning signals and stores the value in m_seconds. While the clock stands,
 * m_timerId is -1 and m_seconds holds the time from which startStop() and goOn() continue. stop()
 * adds the stopped() signal to stopTimer(), which halts silently.
 */
#include "tavixclock.h"

#include "clocksoundsink.h"
#include "builtinicons.h"
#include "labelbutton.h"
#include "monotonicclock.h"
#include "quonprops.h"
#include "tavixclockconfig.h"

#include <QDebug>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>

TavixClock::TavixClock(QWidget *parent, bool interactive, int style)
    : QWidget(parent)
    , m_interactive(interactive)
{
    auto *grid = new QGridLayout(this);
    m_useWav = QuonProps::instance()->getInt(QStringLiteral("ClockUseWav"), 0) != 0;
    m_timeButton = new LabelButton(this);
    grid->addWidget(m_timeButton, 0, 1, Qt::AlignHCenter);
    m_timeButton->setFlat(!(interactive && style == 1));

    // In this compact form the time display itself is the control: pressing it starts or stops, a
    // double click opens the settings.
    if (interactive && style == 1) {
        m_compact = true;
        connect(m_timeButton, &QPushButton::pressed, this, &TavixClock::startStop);
        connect(m_timeButton, &LabelButton::doubleClicked, this, &TavixClock::config);
    } else if (interactive) {
        setContentsMargins(5, 5, 5, 5);
        grid->setContentsMargins(5, 5, 5, 5);
        const int narrow = fontMetrics().horizontalAdvance(QStringLiteral(" 0:00 "));
        auto *setupButton = new QPushButton(iconById(57), QString(), this);
        setupButton->setFocusPolicy(Qt::NoFocus);
        setupButton->setMaximumWidth(narrow);
        grid->addWidget(setupButton, 0, 2);
        connect(setupButton, &QPushButton::clicked, this, &TavixClock::config);

        auto *row = new QHBoxLayout;
        m_startStopButton = new QPushButton(this);
        m_startStopButton->setFocusPolicy(Qt::NoFocus);
        connect(m_startStopButton, &QPushButton::pressed, this, &TavixClock::startStop);
        row->addWidget(m_startStopButton);
        row->addStretch(10);
        m_directionButton = new QToolButton(this);
        m_directionButton->setFocusPolicy(Qt::NoFocus);
        m_directionButton->setCheckable(true);
        QIcon direction;
        const int h = qMax(16, m_directionButton->sizeHint().height());
        direction.addPixmap(iconById(36).pixmap(h, h), QIcon::Normal, QIcon::Off);
        direction.addPixmap(iconById(35).pixmap(h, h), QIcon::Normal, QIcon::On);
        m_directionButton->setIcon(direction);
        m_directionButton->setToolTip(tr("Umschalten Uhr hoch-/herunter zählen"));
        // Connected first, so the clock has already changed direction when countDown() tells
        // others about it.
        connect(m_directionButton, &QToolButton::toggled, this, qOverload<bool>(&TavixClock::setCountDown));
        connect(m_directionButton, &QToolButton::toggled, this, &TavixClock::countDown);
        row->addWidget(m_directionButton);
        grid->addLayout(row, 1, 1);

        m_resetButton = new QPushButton(QStringLiteral("0:00"), this);
        m_resetButton->setFocusPolicy(Qt::NoFocus);
        m_resetButton->setMaximumWidth(narrow);
        connect(m_resetButton, &QPushButton::clicked, this, &TavixClock::resetClock);
        grid->addWidget(m_resetButton, 1, 2);

        m_fullControls = true;
        m_soundOn = QuonProps::instance()->getInt(QStringLiteral("ClockSoundOn"), 0) != 0;
        languageChanged();
    } else {
        setContentsMargins(0, 0, 0, 0);
        grid->setContentsMargins(0, 0, 0, 0);
        m_soundOn = false;
    }
    setMaxTime(5, true);
    reset();
    // Count-down is switched on from the event loop, which gives the creator time to connect to
    // the signals first.
    QTimer::singleShot(100, this, qOverload<>(&TavixClock::setCountDown));
}

// The clock gets no parent, so its creator has to delete it, and the label must outlive it because
// only a plain pointer is kept. It counts up until told otherwise.
TavixClock::TavixClock(QLabel *label)
    : QWidget(nullptr)
    , m_stopAtMax(true)
    , m_label(label)
{
    setMaxTime(5, true);
    reset();
}

void TavixClock::start(int s)
{
    stopTimer();
    m_startMs = MonotonicClock::nowMs();
    // Backdating the start resumes a time: with 90 the stamp lies 90000 ms in the past and the
    // first update shows 1:30.
    if (s > 0)
        m_startMs -= qint64(s) * 1000;
    m_timerId = startTimer(500, Qt::CoarseTimer);
    updateTime();
    emit started(s);
    languageChanged();
}

void TavixClock::stopTimer()
{
    if (m_timerId != -1) {
        killTimer(m_timerId);
        // Still running for these two updates: the first reads the time of
        // the stop, the second shows the standing clock's colon.
        m_stopping = true;
        updateTime();
        updateTime();
        m_stopping = false;
    }
    m_timerId = -1;
    languageChanged();
}

void TavixClock::stop()
{
    stopTimer();
    emit stopped();
}

void TavixClock::startStop()
{
    if (m_timerId == -1) {
        start(m_seconds);
    } else {
        stopTimer();
        emit stopped();
    }
    languageChanged();
}

void TavixClock::goOn()
{
    start(m_seconds);
}

// The start stamp is moved before stopTimer(), whose final updates would otherwise write the
// elapsed time of a running clock back into m_seconds.
void TavixClock::reset()
{
    m_startMs = MonotonicClock::nowMs();
    m_seconds = 0;
    updateTime();
    stopTimer();
    if (m_interactive)
        emit reseted();
}

void TavixClock::resetClock()
{
    // A running clock ignores the request; it has to be stopped first.
    if (m_timerId == -1)
        reset();
}

void TavixClock::setMaxTime(uint t, bool stopAt)
{
    // Values up to 59 are minutes and larger ones are seconds: 5 becomes 300, while 90 stays 90.
    m_maxTime = t <= 59 ? t * 60 : t;
    qDebug() << "TavixClock::setMaxTime" << m_maxTime;
    emit maxTime(m_maxTime);
    if (m_countDown && m_resetButton)
        m_resetButton->setText(QString::asprintf("%d:00", int(m_maxTime / 60)));
    m_stopAtMax = stopAt;
}

void TavixClock::setCountDown(bool on)
{
    m_countDown = on;
    qDebug() << "TavixClock::setCountDown" << on;
    // Setting the button from code emits toggled() and calls this method once more; the nested
    // call finds the state unchanged, so it ends there.
    if (m_directionButton)
        m_directionButton->setChecked(on);
    updateTime();
    if (m_interactive && !m_compact && m_resetButton)
        m_resetButton->setText(QString::asprintf("%d:00", on ? int(m_maxTime / 60) : 0));
}

void TavixClock::hideToggle(bool hide)
{
    if (m_directionButton)
        m_directionButton->setVisible(!hide);
}

void TavixClock::languageChanged()
{
    if (!m_interactive || m_compact || !m_startStopButton)
        return;
    // Once the maximum is reached there is nothing to continue, so the button disappears until a
    // reset.
    m_startStopButton->setVisible(uint(qMax(0, m_seconds)) < m_maxTime);
    if (m_timerId == -1) {
        if (m_seconds == 0) {
            m_startStopButton->setText(tr("Start"));
            m_resetButton->hide();
        } else {
            m_startStopButton->setText(tr("Weiter"));
            m_resetButton->show();
        }
    } else {
        m_startStopButton->setText(tr("Stop"));
        m_resetButton->hide();
    }
}

void TavixClock::config()
{
    // Created on first use and then kept, so later calls show the same dialog.
    if (!m_configDialog)
        m_configDialog = new TavixClockConfig(this);
    m_configDialog->show();
}

void TavixClock::timerEvent(QTimerEvent *e)
{
    if (e->timerId() == m_timerId)
        updateTime();
    else
        QWidget::timerEvent(e);
}

void TavixClock::showText(const QString &text)
{
    m_text = text;
    if (m_label)
        m_label->setText(text);
    else if (m_timeButton)
        m_timeButton->setText(text);
}

void TavixClock::updateTime()
{
    // The extra 100 ms absorb ticks that come slightly early: at 1950 ms the clock already reads 2
    // seconds.
    const int secs = m_timerId != -1 ? int((MonotonicClock::nowMs() - m_startMs + 100) / 1000) : m_seconds;
    const int m = (secs / 60) % 60;
    int b;
    int s;
    if (m_countDown) {
        // With a maximum of 300, 61 elapsed seconds leave 239, shown as 3:59. m still counts
        // elapsed minutes, here 1, for the minute() signal.
        const int rest = int(m_maxTime) - secs;
        b = (rest / 60) % 60;
        s = rest % 60;
    } else {
        b = m;
        s = secs % 60;
    }
    // With two ticks per second, the first sees a new value and shows a blank, the second sees the
    // same value and shows the colon, which makes it blink.
    const char separator = (secs == 0 || secs == m_seconds) ? ':' : ' ';
    showText(QString::asprintf("%d%c%02d", b, separator, s < 0 ? 0 : s));

    if (secs != m_seconds) {
        // The start is excluded by m > 0, although the shown seconds are zero then too.
        const bool fullMinute = s == 0 && m > 0;
        // With the sound switched off, only the maximum is still signalled. The shown minute is
        // passed on, so a count-down from 5:00 announces 4 after the first minute.
        if (m_interactive && fullMinute && (m_soundOn || secs == int(m_maxTime)))
            sound(b);
        if (secs > int(m_maxTime) && m_stopAtMax) {
            // Stored before stop(), whose own updates then find the same second and do not enter
            // this block again.
            m_seconds = secs;
            if (!m_stopping) // a stop under way ends it already
                stop();
            return;
        }
        if (fullMinute)
            emit minute(m);
        else if (secs == int(m_maxTime) - 15)
            emit Achtung();
    }
    // Stored last, because the checks above compare with the previously shown second.
    m_seconds = secs;
}

void TavixClock::sound(int shownMinutes)
{
    // Recorded sounds need both the setting and the full set of buttons; the compact clock beeps
    // instead.
    if (m_useWav && m_fullControls) {
        const QString path = QDir::currentPath() + QString::asprintf("/%s/%d.wav", "WAVE", shownMinutes);
        qDebug() << "Soundfile=" << path;
        ClockSoundSink::instance()->play(path);
    } else {
        qDebug() << "QApplication::beep()";
        ClockSoundSink::instance()->beep();
    }
}
