/*
 * Shows the partner stations on the network as coloured labels in a status bar. The constructor
 * creates the labels hidden and connects to the transport; the station's own address then decides
 * in addrChanged() and setMaxKampfrichter() which labels are visible and what the numbered ones
 * say. Colours are handled apart from that: updateStatus() works them out again from the
 * transport's station list when a station appears, one is lost or the own address changes.
 */
#include "tavixstatusbar.h"

#include "statuslabel.h"
#include "tavixnetio.h"

#include <QApplication>
#include <QDebug>
#include <QLabel>

namespace {
StatusLabel *hiddenLabel(QWidget *parent, const QString &text)
{
    auto *label = new StatusLabel(parent);
    label->setText(text);
    // Without an explicit hide() the label would appear together with the bar; it stays out of
    // sight until the own address is known.
    label->hide();
    return label;
}
} // namespace

TavixStatusBar::TavixStatusBar(TavixNetIo *io, QWidget *parent)
    : QStatusBar(parent)
    , netIo(io)
{
    for (StatusLabel *&label : juryLabels)
        label = hiddenLabel(this, QString());
    chiefLabel = hiddenLabel(this, appTypeName(AppChief));
    displayLabel = hiddenLabel(this, appTypeName(AppAnzeige));
    officeLabel = hiddenLabel(this, appTypeName(AppBuero));
    trainingLabels[0] = hiddenLabel(this, appTypeName(AppTrainingsZeiten));
    for (int sub = 1; sub < 4; ++sub)
        trainingLabels[sub] = hiddenLabel(this, tr("Training %1").arg(sub));
    for (StatusLabel *label : juryLabels)
        addPermanentWidget(label);
    addPermanentWidget(chiefLabel);
    addPermanentWidget(displayLabel);
    addPermanentWidget(officeLabel);
    for (StatusLabel *label : trainingLabels)
        addPermanentWidget(label);
    messageLabel = new QLabel(this);
    messageLabel->setTextFormat(Qt::PlainText);
    addWidget(messageLabel);

    connect(netIo, &TavixNetIo::ownAddrChanged, this, &TavixStatusBar::addrChanged);
    connect(netIo, &TavixNetIo::newApp, this, &TavixStatusBar::updateStatus);
    connect(netIo, &TavixNetIo::appLost, this, &TavixStatusBar::updateStatus);
}

void TavixStatusBar::showAlert(bool alert, const QString &text)
{
    if (alert) {
        QPalette pal = palette();
        pal.setBrush(QPalette::All, backgroundRole(), QBrush(QColor(QStringLiteral("red")), Qt::SolidPattern));
        setPalette(pal);
        setAutoFillBackground(true);
    } else {
        setAutoFillBackground(false);
        setPalette(QApplication::palette());
    }
    // An empty text changes only the colour and leaves a message that is still showing alone.
    if (!text.isEmpty())
        showMessage(text, alert ? 60000 : 10000);
}

void TavixStatusBar::setMaxKampfrichter(int count)
{
    qDebug("setMaxKampfrichter %d", count);
    maxKampfrichter = count;
    const TavixAddress own = netIo->ownAddress();
    for (int number = 1; number <= 3; ++number) {
        StatusLabel *label = juryLabels[number - 1];
        if (own.type == AppChief || own.type == AppBuero) {
            // A chief judge watches the juries of the own area, the office watches the chief
            // judges, numbered by area. With count 2, labels 1 and 2 are shown and 3 is hidden.
            const int partnerType = own.type == AppChief ? AppJury : AppChief;
            label->setText(QStringLiteral("%1 %2").arg(appTypeName(partnerType)).arg(number));
            label->setVisible(number <= count);
        } else {
            label->hide();
        }
    }
}

void TavixStatusBar::addrChanged(TavixAddress &address)
{
    // This call and updateStatus() ask the transport for the own address instead of using the
    // argument, so the transport must already hold the new address when it emits the signal.
    setMaxKampfrichter(maxKampfrichter);
    for (StatusLabel *label : trainingLabels)
        label->hide();
    switch (address.type) {
    case AppJury:
        chiefLabel->show();
        officeLabel->hide();
        displayLabel->hide();
        break;
    case AppTrainingsZeiten:
        for (StatusLabel *label : trainingLabels)
            label->show();
        break;
    case AppChief:
        officeLabel->show();
        displayLabel->show();
        chiefLabel->hide();
        break;
    default:
        officeLabel->hide();
        displayLabel->hide();
        chiefLabel->hide();
        break;
    }
    updateStatus();
}

void TavixStatusBar::updateStatus()
{
    // Every label first falls back to its "absent" colour, then the stations in the list turn
    // theirs green. A lost station therefore needs no handling of its own, but must be off the
    // list before the signal arrives.
    for (StatusLabel *label : juryLabels)
        label->setRed();
    chiefLabel->setRed();
    displayLabel->setYellow();
    officeLabel->setYellow();
    for (StatusLabel *label : trainingLabels)
        label->setYellow();

    const TavixAddress own = netIo->ownAddress();
    const AutoDeleteList<AppLocation> &stations = netIo->stationList();
    for (int i = 0; i < stations.count(); ++i) {
        const TavixAddress &station = stations.at(i)->address;
        if (station.type == AppBuero) {
            officeLabel->setGreen();
        } else if (station.type == AppTrainingsZeiten) {
            if (station.sub <= 3)
                trainingLabels[station.sub]->setGreen();
        } else if (own.type == AppBuero) {
            // Areas count from 1 and the array from 0: the chief judge of area 2 lights
            // juryLabels[1]. Other areas are ignored.
            if (station.type == AppChief && station.area >= 1 && station.area <= 3)
                juryLabels[station.area - 1]->setGreen();
        } else if (netIo->isPupilMode()) {
            if (station.type == AppAusbilder)
                chiefLabel->setGreen();
        } else if (station.area == own.area) {
            if (station.type == AppChief)
                chiefLabel->setGreen();
            else if (station.type == AppAnzeige)
                displayLabel->setGreen();
            else if (station.type == AppJury && station.sub >= 1 && station.sub <= 3)
                juryLabels[station.sub - 1]->setGreen();
        }
    }
}
