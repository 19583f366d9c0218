/*
 * Shows a document's pages in a dialog and sends the same pages to a printer, a PDF file or one
 * tall picture. It draws no page itself: the preview widget, print() and picture() each ask for
 * the pages through paintRequested, and only the device handed along differs. The toolbar and the
 * preview widget steer each other: actions and fields change the widget's page or zoom, and
 * previewChanged writes the widget's state back into the fields. Both constructors run init(),
 * which builds the toolbar before the widget because the widget's signals end in toolbar fields.
 */
#include "printpreview.h"

#include "basetext.h"
#include "builtinicons.h"
#include "previewprinter.h"
#include "printerdialog.h"
#include "printservice.h"
#include "zoomfactorvalidator.h"

#include <QActionGroup>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPicture>
#include <QPixmap>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

PrintPreview::PrintPreview(QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    init(nullptr);
}

// The given printer stays the caller's and has to outlive the dialog, which doesn't delete it. It
// doesn't stay untouched, though: init() sets its page size and margins, and pdf() its format and
// file name.
PrintPreview::PrintPreview(QPrinter *givenPrinter, QWidget *parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
    init(givenPrinter);
}

PrintPreview::~PrintPreview()
{
    // Hiding the dialog while it is destroyed ends the editing of its fields:
    // nothing may reach its slots any more. The preview widget works on the
    // printer, so it goes before the printer.
    disconnect(pageNumEdit, nullptr, this, nullptr);
    disconnect(zoomBox->lineEdit(), nullptr, this, nullptr);
    disconnect(zoomBox, nullptr, this, nullptr);
    disconnect(previewWidget, nullptr, this, nullptr);
    delete previewWidget;
    // The printer dialog was given the printer too, so it also goes first. It is null if
    // selectPrinter() never ran, and deleting null does nothing. Left to the base class, these
    // children would be destroyed only after this body, when an owned printer is already gone.
    delete printerChoice;
    if (ownsPrinter)
        delete printer;
}

void PrintPreview::init(QPrinter *givenPrinter)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setWindowTitle(baseText(79));

    auto *toolBar = new QToolBar(this);
    toolBar->setFloatable(false);
    toolBar->setMovable(false);
    toolBar->setOrientation(Qt::Horizontal);
    layout->addWidget(toolBar);

    QAction *printAction = toolBar->addAction(iconById(26), baseText(77));
    printAction->setObjectName(QStringLiteral("printAction"));
    connect(printAction, &QAction::triggered, this, &PrintPreview::selectPrinter);
    QAction *pdfAction = toolBar->addAction(iconById(51), QStringLiteral("PDF"));
    pdfAction->setObjectName(QStringLiteral("pdfAction"));
    connect(pdfAction, &QAction::triggered, this, &PrintPreview::pdf);
    QAction *pictureAction = toolBar->addAction(iconById(53), QStringLiteral("Picture"));
    pictureAction->setObjectName(QStringLiteral("pictureAction"));
    connect(pictureAction, &QAction::triggered, this, &PrintPreview::picture);
    toolBar->addSeparator();

    navigationGroup = new QActionGroup(this);
    // The group only brings both actions to navigate() through one signal; neither is a choice
    // that stays on.
    navigationGroup->setExclusive(false);
    prevPageAction = navigationGroup->addAction(iconById(38), QStringLiteral("Previous page"));
    prevPageAction->setObjectName(QStringLiteral("prevPageAction"));
    nextPageAction = navigationGroup->addAction(iconById(37), QStringLiteral("Next page"));
    nextPageAction->setObjectName(QStringLiteral("nextPageAction"));
    connect(navigationGroup, &QActionGroup::triggered, this, &PrintPreview::navigate);
    toolBar->addAction(prevPageAction);
    toolBar->addAction(nextPageAction);

    pageNumEdit = new QLineEdit(toolBar);
    pageNumEdit->setObjectName(QStringLiteral("pageNumEdit"));
    pageNumEdit->setAlignment(Qt::AlignRight);
    connect(pageNumEdit, &QLineEdit::editingFinished, this, &PrintPreview::pageNumEdited);
    toolBar->addWidget(pageNumEdit);
    pageCountLabel = new QLabel(toolBar);
    pageCountLabel->setObjectName(QStringLiteral("pageCountLabel"));
    toolBar->addWidget(pageCountLabel);
    toolBar->addSeparator();

    zoomGroup = new QActionGroup(this);
    zoomOutAction = zoomGroup->addAction(iconById(40), QStringLiteral("Zoom out"));
    zoomOutAction->setObjectName(QStringLiteral("zoomOutAction"));
    zoomInAction = zoomGroup->addAction(iconById(39), QStringLiteral("Zoom in"));
    zoomInAction->setObjectName(QStringLiteral("zoomInAction"));
    connect(zoomOutAction, &QAction::triggered, this, &PrintPreview::zoomOut);
    connect(zoomInAction, &QAction::triggered, this, &PrintPreview::zoomIn);
    toolBar->addAction(zoomOutAction);
    toolBar->addAction(zoomInAction);

    zoomBox = new QComboBox(toolBar);
    zoomBox->setObjectName(QStringLiteral("zoomBox"));
    zoomBox->setEditable(true);
    zoomBox->setMinimumContentsLength(7);
    zoomBox->setInsertPolicy(QComboBox::NoInsert);
    // zoomFactorChanged() takes its locale from this validator, so the field must have one
    // whenever that slot can run.
    zoomBox->lineEdit()->setValidator(new ZoomFactorValidator(1, 1000, 1, zoomBox->lineEdit()));
    // Filled before the signals are connected: the first item added to an empty box becomes
    // current and emits currentIndexChanged, which would call zoomFactorChanged() while there is
    // no preview widget yet.
    for (int percent : {50, 75, 90, 100, 110, 125, 150})
        zoomBox->addItem(QStringLiteral("%1%").arg(percent));
    // A typed value arrives through editingFinished, a picked one through currentIndexChanged. The
    // slot takes no index: it reads the field's text in both cases.
    connect(zoomBox->lineEdit(), &QLineEdit::editingFinished, this, &PrintPreview::zoomFactorChanged);
    connect(zoomBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PrintPreview::zoomFactorChanged);
    toolBar->addWidget(zoomBox);
    toolBar->addSeparator();

    fitGroup = new QActionGroup(this);
    fitGroup->setExclusive(true);
    fitWidthAction = fitGroup->addAction(iconById(42), QStringLiteral("Fit width"));
    fitWidthAction->setObjectName(QStringLiteral("fitWidthAction"));
    fitPageAction = fitGroup->addAction(iconById(41), QStringLiteral("Fit page"));
    fitPageAction->setObjectName(QStringLiteral("fitPageAction"));
    fitWidthAction->setCheckable(true);
    fitPageAction->setCheckable(true);
    connect(fitGroup, &QActionGroup::triggered, this, &PrintPreview::fit);
    toolBar->addAction(fitWidthAction);
    toolBar->addAction(fitPageAction);

    if (givenPrinter) {
        printer = givenPrinter;
    } else {
        // The preview needs nothing of the print service: its printer
        // writes PDF, and its print button asks the service for the queues.
        printer = PrintService::newPdfPrinter().release();
        // release() gave up the smart pointer's ownership, so this flag is what makes the
        // destructor delete the printer.
        ownsPrinter = true;
    }
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setFullPage(false);

    previewWidget = new QPrintPreviewWidget(printer, this);
    // Passes the widget's request on as the dialog's own signal, so one connected slot serves the
    // screen, the printer and the picture.
    connect(previewWidget, &QPrintPreviewWidget::paintRequested, this, &PrintPreview::paintRequested);
    connect(previewWidget, &QPrintPreviewWidget::previewChanged, this, &PrintPreview::previewChanged);
    layout->addWidget(previewWidget);

    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // At most 90% of the free screen area, capped at 800 by 1200: with 1920 by 1080 available the
    // dialog becomes 800 by 972.
    resize(qMin(int(available.width() * 0.9), 800), qMin(int(available.height() * 0.9), 1200));

    fit(fitWidthAction);
    fitWidthAction->setChecked(true);
}

void PrintPreview::previewChanged()
{
    updateNavigation();
    updatePageLabel();
    updateZoomText();
}

// On page 1 of 5 only "next" is enabled, and a single page disables both. Setting the text from
// code emits no editingFinished, so this doesn't call pageNumEdited() back.
void PrintPreview::updateNavigation()
{
    const int current = previewWidget->currentPage();
    const int count = previewWidget->pageCount();
    nextPageAction->setEnabled(current < count);
    prevPageAction->setEnabled(current > 1);
    pageNumEdit->setText(QString::number(current));
}

void PrintPreview::updatePageLabel()
{
    const int count = previewWidget->pageCount();
    pageCountLabel->setText(QStringLiteral("/ %1").arg(count));
    // The field is fixed to the width of the largest page number: 120 pages give three digits,
    // measured as "888".
    const int digits = QString::number(count).size();
    const int width = pageNumEdit->minimumSizeHint().width()
                      + fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('8')));
    pageNumEdit->setMinimumWidth(width);
    pageNumEdit->setMaximumWidth(width);
    // setValidator() doesn't delete the validator it replaces, and this runs at each preview
    // change, so old ones would pile up until the field is destroyed. The new one is set first so
    // that the field never points to a deleted validator.
    const QValidator *old = pageNumEdit->validator();
    pageNumEdit->setValidator(new QIntValidator(1, count, pageNumEdit));
    delete old;
}

void PrintPreview::updateZoomText()
{
    zoomBox->lineEdit()->setText(QString::asprintf("%.1f%%", previewWidget->zoomFactor() * 100));
}

void PrintPreview::pageNumEdited()
{
    bool ok = false;
    const int page = pageNumEdit->text().toInt(&ok);
    if (ok)
        previewWidget->setCurrentPage(page);
}

// The buttons are disabled at the first and last page, which keeps the page asked for within
// range.
void PrintPreview::navigate(QAction *action)
{
    const int current = previewWidget->currentPage();
    if (action == prevPageAction)
        previewWidget->setCurrentPage(current - 1);
    else if (action == nextPageAction)
        previewWidget->setCurrentPage(current + 1);
    updateNavigation();
}

// Called by the group on a click and by init() directly, so it sets the check mark itself.
// setChecked() doesn't emit triggered, hence no recursion.
void PrintPreview::fit(QAction *action)
{
    if (action == fitPageAction) {
        previewWidget->fitInView();
        fitPageAction->setChecked(true);
    } else {
        previewWidget->fitToWidth();
        fitWidthAction->setChecked(true);
    }
}

void PrintPreview::uncheckFit()
{
    // An exclusive group keeps one action checked: lift that while unchecking.
    fitGroup->setExclusive(false);
    fitWidthAction->setChecked(false);
    fitPageAction->setChecked(false);
    // Exclusive again, so that the next fit action chosen unchecks the other one.
    fitGroup->setExclusive(true);
}

// Each step multiplies the current factor: 100% becomes 110%, then 121%. zoomOut() divides by the
// same 1.1 and so undoes a step. A manual zoom ends the fit mode, hence the unchecking.
void PrintPreview::zoomIn()
{
    uncheckFit();
    previewWidget->zoomIn(1.1);
    updateZoomText();
}

void PrintPreview::zoomOut()
{
    uncheckFit();
    previewWidget->zoomOut(1.1);
    updateZoomText();
}

void PrintPreview::zoomFactorChanged()
{
    QString text = zoomBox->lineEdit()->text();
    text.remove(QLatin1Char('%'));
    // Read in the locale that the field's validator accepted it in (a
    // decimal comma under a German locale).
    bool ok = false;
    float value = zoomBox->lineEdit()->validator()->locale().toFloat(text, &ok);
    if (!ok)
        return;
    // The field holds percent, the widget wants a factor: 125 becomes 1.25. The bounds keep the
    // factor between 0.01 and 10. Text that isn't a number has already returned above and leaves
    // the zoom as it was.
    value = qBound(1.0f, value, 1000.0f);
    previewWidget->setZoomFactor(value / 100.0);
    uncheckFit();
}

void PrintPreview::selectPrinter()
{
    // Made on first use and then kept, so later calls open the same dialog object again.
    if (!printerChoice)
        printerChoice = new PrinterDialog(printer, this);
    if (printerChoice->exec() == 1)
        print();
}

void PrintPreview::print()
{
    // Set before the signal, because the painting happens while connected slots run.
    printer->setCreator(QStringLiteral("Lumo"));
    emit paintRequested(printer);
}

void PrintPreview::pdf()
{
    printer->setOutputFormat(QPrinter::PdfFormat);
    QString name = QFileDialog::getSaveFileName(this, QStringLiteral("Export to PDF"), printer->outputFileName(),
                                                QStringLiteral("*.pdf"));
    if (name.isEmpty())
        return;
    // "report" becomes "report.pdf", while a name that already has a suffix is kept as typed.
    if (QFileInfo(name).suffix().isEmpty())
        name += QStringLiteral(".pdf");
    printer->setOutputFileName(name);
    print();
}

void PrintPreview::picture()
{
    QFileDialog dialog(this, QStringLiteral("Export to pixmap"));
    dialog.setNameFilters({QStringLiteral("JPEG ( *.jpg )"), QStringLiteral("PNG ( *.png )"),
                           QStringLiteral("BMP ( *.bmp )")});
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty() || files.first().isEmpty())
        return;
    QString fileName = files.first();
    // save() picks the image format by the file's suffix, so a missing one is taken from the
    // chosen filter. "PNG ( *.png )" has "*." at 6, which leaves "png )"; without the bracket and
    // the space this gives ".png". Of a filter with several patterns only the first would be used.
    if (QFileInfo(fileName).suffix().isEmpty()) {
        QString suffix = dialog.selectedNameFilter();
        const int start = suffix.indexOf(QLatin1String("*."));
        suffix = start < 0 ? QString() : suffix.mid(start + 2);
        const int next = suffix.indexOf(QLatin1String("*."));
        if (next >= 0)
            suffix.truncate(next);
        suffix.remove(QLatin1Char(')'));
        fileName += QLatin1Char('.') + suffix.simplified();
    }

    // The recorder takes the printer's place and keeps each page as a QPicture. It has to live
    // until the pages are drawn below, as the list holds only pointers.
    PreviewPrinter recorder;
    emit paintRequested(&recorder);
    const QList<const QPicture *> pages = recorder.recordedPages();
    const int pageHeight = recorder.height();
    const int pageWidth = recorder.width();
    // The pages are stacked in one image: three pages of height 1000 make it 3000 high, and page
    // index 2 starts at 2000. The white fill is needed because a new pixmap's content is undefined
    // and a recorded page paints only what was drawn on it.
    QPixmap image(pageWidth, pages.size() * pageHeight);
    image.fill(Qt::white);
    for (int i = 0; i < pages.size(); ++i) {
        QPainter painter(&image);
        painter.drawPicture(0, i * pageHeight, *pages.at(i));
        painter.end();
    }
    image.save(fileName);
}
