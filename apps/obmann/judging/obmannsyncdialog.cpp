/*
 * Shows three area labels above a row of buttons and turns protocol messages into label colours. A
 * received message goes through chiefArea, which reduces its sender to an area number, and ends in
 * setAreaColour, which drops numbers outside 1 to 3. In the other direction only the ready button
 * sends through the protocol itself. The two traffic light buttons just emit this dialog's
 * signals, so sending is up to whoever connects to them.
 */
#include "obmannsyncdialog.h"

#include "basetext.h"
#include "tavixprotocol.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QIcon colourIcon(const char *colour)
{
    QPixmap picture(16, 16);
    picture.fill(QColor(QLatin1String(colour)));
    return QIcon(picture);
}
} // namespace

// The protocol pointer is kept but not owned; it has to stay valid as long as the dialog can be
// clicked, because ready() dereferences it.
ObmannSyncDialog::ObmannSyncDialog(QWidget *parent, TavixProtocol *p)
    : QDialog(parent)
    , protocol(p)
{
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->addWidget(new QLabel(QStringLiteral("<p align=\"center\"><font size=\"+1\"><b>") +
                                     tr("Start Synchronisierung"),
                                 this));
    column->addSpacing(20);

    auto *areas = new QHBoxLayout;
    column->addLayout(areas);
    areas->addStretch(10);
    for (int area = 1; area <= 3; ++area) {
        auto *label = new QLabel(tr("Fläche") + QLatin1Char(' ') + QString::number(area), this);
        label->setObjectName(QStringLiteral("area%1").arg(area));
        // Without this a label does not paint its own palette background, and setAreaColour would
        // have no visible effect.
        label->setAutoFillBackground(true);
        label->setAlignment(Qt::AlignCenter);
        label->setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
        // Measured after text and frame are set, so both count. The factor is cut to whole pixels:
        // a hint 41 wide gives a minimum of 61.
        const QSize hint = label->sizeHint();
        label->setMinimumSize(int(hint.width() * 1.5), int(hint.height() * 1.5));
        // Stored before the first colouring, because setAreaColour fetches the label from this
        // array.
        areaLabels[area - 1] = label;
        setAreaColour(area, QStringLiteral("white"));
        areas->addWidget(label);
        areas->addStretch(10);
    }

    column->addSpacing(10);
    auto *buttons = new QHBoxLayout;
    column->addLayout(buttons);
    auto *red = new QToolButton(this);
    red->setObjectName(QStringLiteral("ampelRot"));
    red->setIcon(colourIcon("#Ff4040"));
    // Connects signal to signal: a click is passed on as AmpelRot without a slot in between.
    connect(red, &QToolButton::clicked, this, &ObmannSyncDialog::AmpelRot);
    buttons->addWidget(red);
    auto *readyButton = new QPushButton(tr("Bereit"), this);
    readyButton->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid #8f8f91; border-radius: 6px; "
                                              "background-color: yellow; min-width: 80px; min-height: 30px; }"));
    connect(readyButton, &QPushButton::clicked, this, &ObmannSyncDialog::ready);
    buttons->addWidget(readyButton);
    auto *green = new QToolButton(this);
    green->setObjectName(QStringLiteral("ampelGruen"));
    green->setIcon(colourIcon("#00E900"));
    connect(green, &QToolButton::clicked, this, &ObmannSyncDialog::AmpelGruen);
    buttons->addWidget(green);
    buttons->addStretch(10);
    auto *close = new QPushButton(baseText(66), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);

    readyButton->setFocus();

    connect(protocol, &TavixProtocol::AmpelReceived, this, &ObmannSyncDialog::AmpelReceived);
    connect(protocol, &TavixProtocol::ReadyReceived, this, &ObmannSyncDialog::ReadyReceived);
}

// Sends one message per area and colours nothing here; a label changes only when a message comes
// in through the protocol.
void ObmannSyncDialog::ready()
{
    for (int area = 1; area <= 3; ++area) {
        const TavixAddress chief(AppChief, unsigned(area), 0);
        protocol->sendReady(&chief);
    }
}

// 0 stands for any other sender and lies outside the range setAreaColour accepts, so such messages
// change no label.
int ObmannSyncDialog::chiefArea(const TavixAddress &from)
{
    return from.type == AppChief ? from.area : 0;
}

void ObmannSyncDialog::AmpelReceived(bool red, TavixAddress from)
{
    // The same two colour names fill the button icons in the constructor; change them together, or
    // button and label no longer match.
    setAreaColour(chiefArea(from), QLatin1String(red ? "#Ff4040" : "#00E900"));
}

void ObmannSyncDialog::ReadyReceived(TavixAddress from)
{
    setAreaColour(chiefArea(from), QStringLiteral("yellow"));
}

void ObmannSyncDialog::setAreaColour(int area, const QString &colour)
{
    if (area < 1 || area > 3)
        return;
    QLabel *label = areaLabels[area - 1];
    // The palette is copied, changed and set again, since the label hands out its own only for
    // reading.
    QPalette palette = label->palette();
    palette.setColor(label->backgroundRole(), QColor(colour));
    label->setPalette(palette);
}
