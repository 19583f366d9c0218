/*
 * Asks for the numbers that make up this station's network address and applies them through
 * TavixNetIo. The application type decides the wording and the controls: one number box in each
 * case, plus a second box and the pupil-mode button for AppJury. change() translates the boxes
 * into area and sub number and closes the dialog once the address is accepted. Meanwhile
 * appChange() follows the station list and shows the pupil button while a trainer station is
 * present. netIo must not be null, as the constructor already asks it for its address.
 */
#include "connectdialog.h"

#include "applicationwindow.h"
#include "basetext.h"
#include "builtinicons.h"
#include "tavixnetio.h"
#include "tavixprotocol.h"
#include "tavixtitle.h"
#include "userprompt.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The entries are 1 to 3 in order, so a number's item index is the number less one; preselect()
// relies on this.
QComboBox *numberBox(QWidget *parent)
{
    auto *box = new QComboBox(parent);
    for (int number = 1; number <= 3; ++number)
        box->addItem(QString::number(number));
    return box;
}

// Shows the number in the box when it is one of its items.
void preselect(QComboBox *box, int number)
{
    // Number 2 selects index 1; 0 or a number beyond the items leaves the current choice as it is.
    if (number >= 1 && number <= box->count())
        box->setCurrentIndex(number - 1);
}
} // namespace

ConnectDialog::ConnectDialog(QWidget *parent, int type, TavixNetIo *io)
    : QDialog(parent)
    , appType(type)
    , netIo(io)
{
    setModal(true);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(10);
    setWindowTitle(tr("Tavix-Qt Connection-Dialog"));

    column->addWidget(new TavixTitle(ApplicationWindow::menuText(11).remove(QLatin1Char('.')), this));

    // For these two types the same box asks for an identifying number instead of an area.
    const bool codeNumber = appType == AppInfoTerm || appType == AppTrainingsZeiten;
    QString instruction;
    if (appType == AppJury)
        instruction = tr("Wählen Sie bitte Fahrfläche und Kampfgericht aus.");
    else if (codeNumber)
        instruction = tr("Wählen Sie bitte eine eindeutige Kennziffer aus.");
    else
        instruction = tr("Wählen Sie bitte die Fahrfläche aus.");
    column->addWidget(new QLabel(instruction, this));

    auto *grid = new QGridLayout;
    column->addLayout(grid);
    grid->setColumnStretch(1, 10);
    const TavixAddress own = netIo->ownAddress();

    grid->addWidget(new QLabel(codeNumber ? tr("Kennziffer:") : tr("Fahrfläche:"), this), 0, 0, Qt::AlignRight);
    areaBox = numberBox(this);
    areaBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    grid->addWidget(areaBox, 0, 1, Qt::AlignLeft);
    if (own.area != 0)
        preselect(areaBox, own.area);

    // juryBox and pupilButton are created for AppJury alone, so other methods must check the type
    // or the pointer before using them.
    if (appType == AppJury) {
        grid->addWidget(new QLabel(tr("Kampfgericht:"), this), 1, 0, Qt::AlignRight);
        juryBox = numberBox(this);
        juryBox->setMinimumWidth(areaBox->sizeHint().width());
        grid->addWidget(juryBox, 1, 1, Qt::AlignLeft);
        if (own.sub != 0)
            preselect(juryBox, own.sub);

        pupilButton = new QToolButton(this);
        pupilButton->setCheckable(true);
        pupilButton->setIcon(iconById(73));
        pupilButton->setIconSize(QSize(48, 48));
        pupilButton->setChecked(false);
        pupilButton->setToolTip(tr("Betätigen Sie diesen Button damit der Schülermodus aktiv wird (der Button ist "
                                   "dann nicht mehr durchgestrichen)."));
        // Hidden until appChange() finds a trainer station; the call at the end of the constructor
        // decides this for the first time.
        pupilButton->hide();
        grid->addWidget(pupilButton, 0, 2, 2, 1);
    }

    auto *cancelButton = new QPushButton(baseText(68), this);
    grid->addWidget(cancelButton, 2, 1, Qt::AlignLeft);
    connect(cancelButton, &QPushButton::clicked, this, &ConnectDialog::cancel);
    auto *okButton = new QPushButton(baseText(73), this);
    okButton->setDefault(true);
    grid->addWidget(okButton, 2, 2, Qt::AlignRight);
    connect(okButton, &QPushButton::clicked, this, &ConnectDialog::change);

    connect(netIo, &TavixNetIo::newApp, this, &ConnectDialog::appChange);
    connect(netIo, &TavixNetIo::appLost, this, &ConnectDialog::appChange);
    // The signals report later changes only, so stations already in the list are evaluated once
    // here.
    appChange();
}

// Just preselects the numbers; no address is changed until the OK button runs change().
void ConnectDialog::offer(int area, int jury)
{
    preselect(areaBox, area);
    if (juryBox)
        preselect(juryBox, jury);
}

void ConnectDialog::change()
{
    int area = areaBox->currentText().toInt();
    int sub = 0;
    // The type decides where the numbers go: a jury choosing 1 and 3 gets area 1, sub 3;
    // AppTrainingsZeiten choosing 2 gets area 0, sub 2; another type choosing 2 gets area 2, sub
    // 0.
    if (appType == AppJury) {
        sub = juryBox->currentText().toInt();
    } else if (appType == AppTrainingsZeiten) {
        sub = area;
        area = 0;
    }
    qDebug("try to changeAdress...");
    const TavixAddress own = netIo->ownAddress();
    bool accepted = false;
    // Keeping the present numbers counts as success without asking the transport for a change.
    if (area == own.area && sub == own.sub)
        accepted = true;
    else
        accepted = netIo->changeAddress(appType, unsigned(area), sub);
    if (!accepted)
        return; // the transport has told the user; the choice stays open
    // Accepting first hides this dialog before applyPupilMode() may open the prompt for the name.
    accept();
    if (pupilButton)
        applyPupilMode();
}

void ConnectDialog::cancel()
{
    // If the station already has an address of this type, cancelling just keeps it and still
    // reports success to the caller.
    if (netIo->ownAddress().type == appType)
        accept();
    else
        reject();
}

void ConnectDialog::appChange()
{
    qDebug("ConnectDialog::appChange()");
    bool trainer = false;
    const AutoDeleteList<AppLocation> &stations = netIo->stationList();
    for (int i = 0; i < stations.count(); ++i) {
        const AppLocation *station = stations.at(i);
        qDebug(">>>>>>>>>>>> found app: %s Fl=%d @ '%s'<<<<<<<<<<<<<<<<<<<<<",
               qPrintable(station->address.getAppName()), int(station->address.area),
               qPrintable(station->hostName()));
        if (station->address.type == AppAusbilder)
            trainer = true;
    }
    if (pupilButton) {
        // Each change in the station list unchecks the button, so a button that gets hidden cannot
        // leave pupil mode chosen.
        pupilButton->setChecked(false);
        pupilButton->setVisible(trainer);
    }
}

void ConnectDialog::applyPupilMode()
{
    const bool pupil = pupilButton->isChecked();
    // Set in both cases, so an unchecked button switches the mode off.
    netIo->setPupilMode(pupil);
    if (!pupil)
        return;
    PromptRequest request;
    request.kind = PromptRequest::TextInput;
    request.title = tr("Kampfrichter Name");
    request.text = tr("Bitte geben Sie ihren Namen ein.");
    QString name;
    // An empty answer brings the prompt up again, so the name sent below has at least one
    // character.
    while (name.isEmpty())
        name = UserPrompt::ask(request).text;
    TavixProtocol protocol(netIo);
    const TavixAddress trainer(AppAusbilder, 0, 0);
    // The one name entered fills the three name arguments, and the destination is a trainer
    // address with area and sub number 0.
    protocol.sendKampfrichter(name, name, name, &trainer);
}
