#pragma once

#include "tavixaddress.h"

#include <QDialog>

class QLabel;
class TavixProtocol;

// Start synchronisation of the riding areas 1 to 3: one label per area shows
// what its chief judge last announced (ready, traffic light red or green);
// the buttons announce this area ready and set its own traffic light. The
// dialog listens while hidden, so reopening it shows the latest state.
class ObmannSyncDialog : public QDialog
{
    Q_OBJECT

public:
    ObmannSyncDialog(QWidget *parent, TavixProtocol *protocol);

signals:
    void AmpelRot();
    void AmpelGruen();

public slots:
    // Tells the chief judges of areas 1, 2 and 3 that this area is ready.
    void ready();
    void AmpelReceived(bool red, TavixAddress from);
    void ReadyReceived(TavixAddress from);

private:
    // Background of the label of area 1 to 3 (a colour name as Qt reads it);
    // other areas are ignored.
    void setAreaColour(int area, const QString &colour);
    // Only a chief judge speaks for an area here.
    static int chiefArea(const TavixAddress &from);

    TavixProtocol *protocol;
    QLabel *areaLabels[3];
};
