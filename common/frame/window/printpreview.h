#pragma once

#include <QDialog>

class PrinterDialog;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPrintPreviewWidget;
class QPrinter;

// The print preview window: shows page by page whatever the receivers of
// paintRequested() paint onto the printer it hands them, and prints, writes a
// PDF or writes all pages as one picture from the same painting. It paints
// nothing itself; receivers paint all pages synchronously (first page, then
// newPage() before each further one) and keep no pointer to the printer.
class PrintPreview : public QDialog
{
    Q_OBJECT

public:
    // Works on a printer of its own (high resolution, A4).
    explicit PrintPreview(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    // Works on the caller's printer (set to A4), which it never deletes.
    explicit PrintPreview(QPrinter *printer, QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~PrintPreview() override;

signals:
    void paintRequested(QPrinter *printer);

private slots:
    void previewChanged();
    void pageNumEdited();
    void navigate(QAction *action);
    void fit(QAction *action);
    void zoomIn();
    void zoomOut();
    void zoomFactorChanged();
    void selectPrinter();
    void pdf();
    void print();
    void picture();

private:
    void init(QPrinter *givenPrinter);
    void updateNavigation();
    void updatePageLabel();
    void updateZoomText();
    void uncheckFit();

    bool ownsPrinter = false;
    QPrinter *printer = nullptr;
    QPrintPreviewWidget *previewWidget = nullptr;
    PrinterDialog *printerChoice = nullptr;
    QLineEdit *pageNumEdit = nullptr;
    QLabel *pageCountLabel = nullptr;
    QComboBox *zoomBox = nullptr;
    QActionGroup *navigationGroup = nullptr;
    QAction *nextPageAction = nullptr;
    QAction *prevPageAction = nullptr;
    QActionGroup *fitGroup = nullptr;
    QAction *fitWidthAction = nullptr;
    QAction *fitPageAction = nullptr;
    QActionGroup *zoomGroup = nullptr;
    QAction *zoomInAction = nullptr;
    QAction *zoomOutAction = nullptr;
};
