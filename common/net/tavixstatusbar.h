#pragma once

#include <QStatusBar>

class QLabel;
class StatusLabel;
class TavixNetIo;
struct TavixAddress;

// The status bar of the chief judge's program and of the judge's station:
// small coloured labels at the right show which partner stations of the own
// area are on the network (juries, chief judge, display, office, training
// times), and the transport's network alerts paint the bar red with a message.
class TavixStatusBar : public QStatusBar
{
    Q_OBJECT

public:
    TavixStatusBar(TavixNetIo *netIo, QWidget *parent = nullptr);

    // How many of the three partner labels are shown (the juries of a chief judge).
    void setMaxKampfrichter(int count);

    // The labels, for the owner window and tests.
    StatusLabel *partnerLabel(int number) const { return juryLabels[number - 1]; }
    StatusLabel *trainingLabel(int sub) const { return trainingLabels[sub]; }
    StatusLabel *chief() const { return chiefLabel; }
    StatusLabel *display() const { return displayLabel; }
    StatusLabel *office() const { return officeLabel; }
    QLabel *message() const { return messageLabel; }

public slots:
    void showAlert(bool alert, const QString &text);
    void addrChanged(TavixAddress &address);
    void updateStatus();

private:
    TavixNetIo *netIo;
    StatusLabel *juryLabels[3];
    StatusLabel *trainingLabels[4];
    StatusLabel *chiefLabel;
    StatusLabel *displayLabel;
    StatusLabel *officeLabel;
    QLabel *messageLabel;
    int maxKampfrichter = 3;
};
