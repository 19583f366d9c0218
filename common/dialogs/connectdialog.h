#pragma once

#include <QDialog>

class QComboBox;
class QToolButton;
class TavixNetIo;

// The modal dialog in which a station takes its real address: the riding
// area, for a jury station also the jury number, for an information terminal
// or a training-times station a code number. A jury station can switch on
// pupil mode here when a trainer's station is on the network.
class ConnectDialog : public QDialog
{
    Q_OBJECT

public:
    ConnectDialog(QWidget *parent, int appType, TavixNetIo *netIo);

    // Applies the pupil-mode switch after an accepted change: the transport's
    // pupil mode, and in pupil mode the judge's name goes to the trainer.
    void applyPupilMode();
    // Shows an area and jury number (1 to 3) as the choice, for a station
    // that has no address in this run yet: the one it had before.
    void offer(int area, int jury);

    QComboBox *areaChoice() const { return areaBox; }
    QComboBox *juryChoice() const { return juryBox; }
    QToolButton *pupilSwitch() const { return pupilButton; }

public slots:
    void change();
    void cancel();
    void appChange();

private:
    QComboBox *areaBox = nullptr;
    QComboBox *juryBox = nullptr;
    int appType;
    TavixNetIo *netIo;
    QToolButton *pupilButton = nullptr;
};
