#pragma once

#include <QDialog>
#include <QList>

class DocCreator;
class QButtonGroup;
class QGridLayout;
class QGroupBox;
class QPushButton;

// The one window for every document of the current competition: a radio
// button per document with its option widget beside it, and one button per
// output, enabled by what the chosen document supports. The chosen output
// runs on the chosen document only; the window builds and writes nothing
// itself and owns none of its documents.
class PrintDialog : public QDialog
{
    Q_OBJECT

public:
    PrintDialog(QWidget *parent, int wettkampfId);
    ~PrintDialog() override;

    void addCreator(DocCreator *document);
    // Hands the competition to every document, in order.
    void setWettkampf(int id);

private slots:
    void auswahlChanged(int id);
    void supportedOutputChanged();
    void printAll();
    void previewAll();
    void Pdf();
    void Html();
    void Xls();

private:
    DocCreator *chosen() const;

    QButtonGroup *buttonGroup = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *previewButton = nullptr;
    QPushButton *officeButton = nullptr;
    QPushButton *pdfButton = nullptr;
    QPushButton *excelButton = nullptr;
    QGridLayout *optionGrid = nullptr;
    QGroupBox *selectionGroup = nullptr;
    int wettkampfId = 0;
    QList<DocCreator *> creators;
};
