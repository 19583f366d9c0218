#pragma once

#include <QWidget>

class LabelButton;
class QLabel;
class QPushButton;
class QToolButton;
class TavixClockConfig;

// The clock of a routine: counts the seconds since its start, shows minutes
// and seconds (up, or down from a maximum), signals every full minute, a
// warning 15 s before the maximum and the stop at the maximum, and on the
// operator's clock sounds a tone or plays a recorded sound every minute.
// Three uses: the operator's clock with buttons, a passive clock that only
// follows commands, and a clock that writes its time into a viewer's label.
class TavixClock : public QWidget
{
    Q_OBJECT
    friend class TavixClockConfig;

public:
    TavixClock(QWidget *parent, bool interactive, int style);
    explicit TavixClock(QLabel *label);

    void updateTime();
    void stopTimer();

    bool isRunning() const { return m_timerId != -1; }
    int seconds() const { return m_seconds; }
    uint maximumTime() const { return m_maxTime; }
    bool isCountingDown() const { return m_countDown; }
    bool soundOn() const { return m_soundOn; }
    bool useWav() const { return m_useWav; }
    bool isInteractive() const { return m_interactive; }
    LabelButton *timeButton() const { return m_timeButton; }
    QPushButton *startStopButton() const { return m_startStopButton; }
    QPushButton *resetButton() const { return m_resetButton; }
    QToolButton *directionButton() const { return m_directionButton; }
    TavixClockConfig *configDialog() const { return m_configDialog; }
    // The text the clock shows now.
    QString displayText() const { return m_text; }

signals:
    void started(int seconds);
    void stopped();
    void reseted();
    void minute(int minute);
    void countDown(bool on);
    void maxTime(uint seconds);
    void Achtung();

public slots:
    void languageChanged();
    void start(int seconds);
    void start() { start(0); }
    void stop();
    void startStop();
    void resetClock();
    void config();
    void setCountDown(bool on);
    void setCountDown() { setCountDown(true); }
    void hideToggle(bool hide);
    void hideToggle() { hideToggle(true); }
    void setMaxTime(uint t, bool stop);
    void setMaxTime(uint t) { setMaxTime(t, true); }
    void goOn();
    void reset();

protected:
    void timerEvent(QTimerEvent *e) override;

private:
    void sound(int shownMinutes);
    void showText(const QString &text);

    bool m_soundOn = false;
    bool m_useWav = false;
    bool m_stopAtMax = true;
    bool m_interactive = false;
    bool m_compact = false;
    qint64 m_startMs = 0; // monotonic time that corresponds to 0 seconds while running
    QLabel *m_label = nullptr;
    LabelButton *m_timeButton = nullptr;
    int m_timerId = -1;
    bool m_stopping = false; // stopTimer() reads the time of the stop
    int m_seconds = 0;
    bool m_countDown = false;
    bool m_fullControls = false;
    QPushButton *m_startStopButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QToolButton *m_directionButton = nullptr;
    TavixClockConfig *m_configDialog = nullptr;
    uint m_maxTime = 300;
    QString m_text;
};
