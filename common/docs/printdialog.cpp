/*
 * Builds a dialog that routes one output command to one of several documents. Documents come in
 * through addCreator, and the radio button's id ties each one to its place in the list. A click on
 * a radio button, or a document's signal that its outputs changed, ends in auswahlChanged, which
 * sets the option widgets and output buttons. The output slots look the document up again through
 * chosen() at the moment of the click.
 */
#include "printdialog.h"
#include "tavixtitle.h"

#include "basetext.h"
#include "builtinicons.h"
#include "doccreator.h"

#include <QButtonGroup>
#include <QDebug>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Without autoDefault off, pressing Enter in the dialog could click one of these buttons, for
// example start a print.
QPushButton *outputButton(int icon, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(iconById(icon), text, parent);
    button->setAutoDefault(false);
    return button;
}

} // namespace

PrintDialog::PrintDialog(QWidget *parent, int id)
    : QDialog(parent)
    , wettkampfId(id)
{
    setWindowTitle(QStringLiteral("Tavix PrintDialog - Qt"));
    auto *layout = new QVBoxLayout(this);

    auto *titleStrip = new TavixTitle(baseText(77), this);
    titleStrip->setObjectName(QStringLiteral("titleStrip"));
    layout->addWidget(titleStrip);

    selectionGroup = new QGroupBox(tr("Auswahl"), this);
    selectionGroup->setObjectName(QStringLiteral("selectionGroup"));
    optionGrid = new QGridLayout(selectionGroup);
    layout->addWidget(selectionGroup);

    buttonGroup = new QButtonGroup(this);
    buttonGroup->setExclusive(true);
    // idClicked comes from clicks only, not from setChecked, so code that checks a button must
    // call auswahlChanged itself.
    connect(buttonGroup, &QButtonGroup::idClicked, this, &PrintDialog::auswahlChanged);

    auto *outputGroup = new QGroupBox(tr("Ausgabe"), this);
    outputGroup->setObjectName(QStringLiteral("outputGroup"));
    auto *outputs = new QHBoxLayout(outputGroup);
    printButton = outputButton(26, baseText(77), outputGroup);
    previewButton = outputButton(27, baseText(79), outputGroup);
    pdfButton = outputButton(51, tr("PDF"), outputGroup);
    officeButton = outputButton(48, tr("Office"), outputGroup);
    excelButton = outputButton(49, tr("Excel"), outputGroup);
    outputs->addStretch(0);
    for (QPushButton *button : {printButton, previewButton, pdfButton, officeButton, excelButton}) {
        outputs->addWidget(button);
        outputs->addStretch(0);
    }
    connect(printButton, &QPushButton::clicked, this, &PrintDialog::printAll);
    connect(previewButton, &QPushButton::clicked, this, &PrintDialog::previewAll);
    connect(pdfButton, &QPushButton::clicked, this, &PrintDialog::Pdf);
    connect(officeButton, &QPushButton::clicked, this, &PrintDialog::Html);
    connect(excelButton, &QPushButton::clicked, this, &PrintDialog::Xls);
    layout->addWidget(outputGroup);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(10);
    auto *closeButton = outputButton(21, baseText(66), this);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    bottom->addWidget(closeButton);
    layout->addLayout(bottom);
}

// The list holds plain pointers and nothing is deleted here, so each document must live as long as
// the dialog can still use it.
PrintDialog::~PrintDialog() = default;

void PrintDialog::addCreator(DocCreator *document)
{
    // The size before the append serves as button id, grid row and list index at once: the first
    // document gets 0, the third 2. Removing or reordering entries would break this match.
    const int id = creators.size();
    auto *radio = new QRadioButton(document->title(), selectionGroup);
    buttonGroup->addButton(radio, id);
    optionGrid->addWidget(radio, id, 0, 1, 1, Qt::AlignVCenter);
    optionGrid->addWidget(document->optionWidget(selectionGroup), id, 1, 1, 1, Qt::AlignVCenter);
    document->optionWidget(nullptr)->setEnabled(false);
    creators.append(document);
    document->setWettkampf(wettkampfId);
    // Connected after setWettkampf, so a change signalled during that call does not reach the
    // dialog.
    connect(document, &DocCreator::supportedOutputChanged, this, &PrintDialog::supportedOutputChanged);
    // The first document becomes the choice, and its buttons are set by hand because setChecked
    // emits no idClicked.
    if (id == 0) {
        radio->setChecked(true);
        auswahlChanged(0);
    }
}

void PrintDialog::setWettkampf(int id)
{
    // Kept for documents added later, which get it in addCreator.
    wettkampfId = id;
    for (DocCreator *document : qAsConst(creators))
        document->setWettkampf(id);
}

void PrintDialog::auswahlChanged(int id)
{
    for (int i = 0; i < creators.size(); ++i)
        creators.at(i)->optionWidget(nullptr)->setEnabled(i == id);
    // With no radio button checked the id is -1; the loop above has then disabled every option
    // widget, and chosen() returns null.
    if (id < 0 || id >= creators.size()) {
        printButton->setEnabled(true);
        previewButton->setEnabled(true);
        pdfButton->setEnabled(false);
        officeButton->setEnabled(false);
        excelButton->setEnabled(false);
        return;
    }
    // The outputs are bit flags: PrintOutput | PdfOutput enables just the print and PDF buttons.
    const int outputs = creators.at(id)->supportedOutputs();
    printButton->setEnabled(outputs & DocCreator::PrintOutput);
    previewButton->setEnabled(outputs & DocCreator::PreviewOutput);
    pdfButton->setEnabled(outputs & DocCreator::PdfOutput);
    excelButton->setEnabled(outputs & DocCreator::SpreadsheetOutput);
    officeButton->setEnabled(outputs & DocCreator::OfficeOutput);
}

void PrintDialog::supportedOutputChanged()
{
    qDebug() << "supportedOutputChanged()";
    // Works on the checked document, whichever one sent the signal.
    auswahlChanged(buttonGroup->checkedId());
}

DocCreator *PrintDialog::chosen() const
{
    const int id = buttonGroup->checkedId();
    return id >= 0 && id < creators.size() ? creators.at(id) : nullptr;
}

void PrintDialog::printAll()
{
    if (DocCreator *document = chosen())
        document->print();
}

void PrintDialog::previewAll()
{
    if (DocCreator *document = chosen())
        document->preview();
}

void PrintDialog::Pdf()
{
    if (DocCreator *document = chosen())
        document->pdf();
}

// The Office button ends here and runs word(), whatever the slot's name says.
void PrintDialog::Html()
{
    if (DocCreator *document = chosen())
        document->word();
}

void PrintDialog::Xls()
{
    if (DocCreator *document = chosen())
        document->excel();
}
