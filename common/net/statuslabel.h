#pragma once

#include <QColor>
#include <QLabel>

class QTimer;

// A small coloured label of the network status bar: green when a partner
// station is there, red when a needed one is missing, yellow when an optional
// one is missing. It can alternate with yellow every 500 ms (blinking).
class StatusLabel : public QLabel
{
    Q_OBJECT

public:
    explicit StatusLabel(QWidget *parent = nullptr);

    void setGreen();
    void setYellow();
    void setRed();
    void startBlink();
    void stopBlink();
    bool isBlinking() const;

    QColor stateColor() const { return stateColour; }
    // The colour the background is painted in now.
    QColor shownColor() const;

public slots:
    void slotBlink();

private:
    void paintBackground(const QColor &colour);
    void setState(const QColor &colour);

    QColor blinkColour;
    QColor stateColour;
    QTimer *blinkTimer;
};
