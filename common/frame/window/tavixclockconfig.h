#pragma once

#include <QDialog>

class QButtonGroup;
class QGroupBox;
class QTimeEdit;
class QToolButton;
class TavixClock;

// The set-up dialog of the operator's clock: set or start the clock at a
// given time, minute tone on or off, system beep or recorded sounds.
class TavixClockConfig : public QDialog
{
    Q_OBJECT

public:
    explicit TavixClockConfig(TavixClock *clock);

    QTimeEdit *timeEdit() const { return m_timeEdit; }
    QGroupBox *toneBox() const { return m_toneBox; }
    QToolButton *soundButton() const { return m_soundButton; }

public slots:
    void soundToggled(bool on);
    void setClock();
    void startClock();
    void setMode(int id);

protected:
    void showEvent(QShowEvent *e) override;

private:
    TavixClock *m_clock;
    QTimeEdit *m_timeEdit = nullptr;
    QGroupBox *m_toneBox = nullptr;
    QToolButton *m_soundButton = nullptr;
};
