/*
 * Drives page-by-page painting: newPage looks at the painter's device, opens a printer through the
 * chooser when there is none, starts a sheet where one is needed and works out the rectangle that
 * paintPage then receives. printer and ownPrinter are shared by these steps and decide who deletes
 * the printer. A job on an own printer must finish with endPrint or the destructor while the
 * painter still exists. Printing straight to a QPrinter uses a local painter and leaves that
 * shared state alone.
 */
#include "quonprint.h"

#include <QDebug>
#include <QPageLayout>
#include <QPainter>
#include <QPaintEngine>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace {

// One function for the whole process, so a replacement applies to every QuonPrint object; the
// local static is built on first use.
QuonPrint::PrinterChooser &chooser()
{
    static QuonPrint::PrinterChooser function;
    return function;
}

bool choosePrinter(QPrinter *printer)
{
    if (chooser())
        return chooser()(printer);
    QPrintDialog dialog(printer);
    return dialog.exec() == QDialog::Accepted;
}

int roundHalfEven(double value)
{
    return int(std::nearbyint(value));
}

// Millimetres in device dots, truncated.
int dots(double millimetres, double dotsPerMillimetre)
{
    return int(millimetres * dotsPerMillimetre);
}

// A page on a printer starts with the second page, unless the user chose a
// range that begins after it.
void startPrinterPage(QPrinter *printer, int page)
{
    // fromPage() is 0 without a chosen range, so each counter from 1 on starts a sheet; with a
    // range from page 3, counters 1 and 2 start none and 3 does.
    if (page != 0 && printer->fromPage() <= page)
        printer->newPage();
}

} // namespace

QuonPrint::QuonPrint() = default;

QuonPrint::~QuonPrint()
{
    if (ownPrinter)
        endPrint();
}

void QuonPrint::setPrinterChooser(PrinterChooser function)
{
    chooser() = std::move(function);
}

void QuonPrint::endPrint()
{
    // The painter has to end before its printer is deleted, since it still paints on that device.
    // The pointer stays set, so a later newPage finds an inactive painter and opens a new printer.
    if (painter && painter->isActive())
        painter->end();
    // A printer that belongs to the painter's device is never ours to delete.
    if (ownPrinter)
        delete printer;
    printer = nullptr;
    ownPrinter = false;
}

bool QuonPrint::newPage(QPainter *p, int *page, QRect *rect)
{
    if (!painter)
        painter = p;
    return newPage(page, rect);
}

bool QuonPrint::newPage(int *page, QRect *rect)
{
    QPaintDevice *device = painter && painter->isActive() ? painter->device() : nullptr;
    QPaintEngine *engine = painter ? painter->paintEngine() : nullptr;
    qDebug("QuonPrint::newPage( page=%d device=%p PaintEngine=%p type=%d)", *page, static_cast<void *>(device),
           static_cast<void *>(engine), engine ? int(engine->type()) : -1);
    pagePainter = painter;

    if (!device) {
        if (!openOwnPrinter(page, *rect))
            return false;
    } else if (auto *devicePrinter = dynamic_cast<QPrinter *>(device)) {
        // The later pages of a job this object opened stay its own, so the
        // job is still ended and its printer deleted.
        if (!(ownPrinter && printer == devicePrinter)) {
            if (ownPrinter)
                delete printer;
            ownPrinter = false;
            printer = devicePrinter;
        }
    } else {
        if (ownPrinter)
            delete printer;
        ownPrinter = false;
        printer = nullptr;
        pageOnPlainDevice(device, rect);
        ++*page;
        return true;
    }

    // The counter still holds the number of pages begun before this one, and openOwnPrinter has
    // just reset it to 0 for a new printer, so a job's first page starts no extra sheet.
    startPrinterPage(printer, *page);
    *rect = viewPort(printer);
    ++*page;
    return true;
}

bool QuonPrint::openOwnPrinter(int *page, const QRect &rect)
{
    if (ownPrinter)
        delete printer;
    ownPrinter = true;
    printer = nullptr;
    qDebug("creating PDF- device");
    printer = new QPrinter(QPrinter::HighResolution);
    bool ready = choosePrinter(printer);
    if (ready) {
        // Equal sides count as landscape: the rectangle from print(), (0,0) to (-1,-1), compares
        // -1 < -1, which is false. The orientation is set before begin so that the first page
        // already has it.
        const bool narrow = rect.right() - rect.left() < rect.bottom() - rect.top();
        printer->setPageOrientation(narrow ? QPageLayout::Portrait : QPageLayout::Landscape);
        // A printer the painter cannot begin on (say, a PDF file that cannot
        // be written) is as good as no printer.
        ready = painter && painter->begin(printer);
    }
    // A cancelled dialog, a missing painter and a failed begin end here alike; the counter moves
    // on even so.
    if (!ready) {
        qDebug("unable to setup the printer");
        delete printer;
        printer = nullptr;
        ownPrinter = false;
        ++*page;
        return false;
    }
    *page = 0;
    return true;
}

void QuonPrint::pageOnPlainDevice(QPaintDevice *device, QRect *rect)
{
    // Dots per millimetre, as an inch has 25.4 mm. At 254 dpi a page of 2100 by 2970 dots gets
    // left and top 90, right 2009 and bottom 2829, a rectangle of 1920 by 2740.
    const double dpmmX = device->logicalDpiX() / 25.4;
    const double dpmmY = device->logicalDpiY() / 25.4;
    const int width = device->width();
    const int height = device->height();
    int left, top, right, bottom;
    if (width < height) {
        left = dots(9, dpmmX);
        top = dots(9, dpmmY);
        right = left - 1 + width - dots(18, dpmmX);
        bottom = top - 1 + height - dots(23, dpmmY);
    } else {
        left = dots(14, dpmmX);
        top = dots(9, dpmmY);
        right = left - 1 + width - dots(23, dpmmX);
        bottom = top - 1 + height - dots(18, dpmmY);
    }
    *rect = QRect(QPoint(left, top), QPoint(right, bottom));

    // Marks at the first and last row of the paper, for checking a print's
    // scale by hand.
    QPen pen = painter->pen();
    // A pen width of 2 becomes 6 for the marks and 2 again afterwards; a width of 0 becomes 3 and
    // then 1.
    pen.setWidth(qMax(3, pen.width() * 3));
    pen.setStyle(Qt::DashDotLine);
    painter->setPen(pen);
    const int firstRow = top - dots(9, dpmmY);
    const int lastRow = bottom + dots(14, dpmmY);
    painter->drawLine(0, firstRow, 1, firstRow);
    painter->drawLine(0, lastRow, right + dots(9, dpmmX), lastRow);
    pen.setWidth(pen.width() / 3);
    pen.setStyle(Qt::SolidLine);
    painter->setPen(pen);

    qDebug("VIEWPORT: margin= %d / %d   size=%d / %d dpmi: %f / %f", left, top, rect->width(), rect->height(),
           dpmmX, dpmmY);
}

QRectF QuonPrint::viewPortF(QPrinter *p)
{
    const QPageLayout layout = p->pageLayout();
    QRectF paper = layout.fullRect(QPageLayout::Inch);
    const QRectF paint = layout.paintRect(QPageLayout::Inch);
    // A landscape paint area on paper reported upright means the paper must be turned too,
    // otherwise the right and bottom margins would be taken from the wrong sides.
    if (paint.width() > paint.height() && paper.width() < paper.height())
        paper = QRectF(paper.left(), paper.top(), paper.height(), paper.width());

    const double keep = 0.25;
    // Only the part of the quarter inch that the printer's own margin lacks is added: a paint area
    // starting at 0.1 inch gets 0.15, or 90 pixels at 600 dpi, and one starting at 0.3 gets
    // nothing.
    const double left = qMax(0.0, keep - paint.left());
    const double top = qMax(0.0, keep - paint.top());
    const double right = qMax(0.0, keep - ((paper.width() + paper.left()) - (paint.left() + paint.width())));
    const double bottom = qMax(0.0, keep - ((paper.height() + paper.top()) - (paint.top() + paint.height())));
    const double r = p->resolution();
    const QRectF result(left * r, top * r, (paint.width() - left - right) * r, (paint.height() - top - bottom) * r);

    qDebug("QuonPrint::viewPortF margins left=%f top=%f right=%f bottom=%f", left, top, right, bottom);
    qDebug().nospace() << "QuonPrint::viewPortF result=" << result << " page=" << paper << " paint=" << paint
                       << " paint pixels=" << layout.paintRectPixels(p->resolution());
    return result;
}

QRect QuonPrint::viewPort(QPaintDevice *device)
{
    auto *p = dynamic_cast<QPrinter *>(device);
    if (!p) {
        qDebug("QuonPrint::viewPort: the device is no printer");
        return QRect();
    }
    const QRectF f = viewPortF(p);
    return QRect(roundHalfEven(f.left()), roundHalfEven(f.top()), roundHalfEven(f.width()),
                 roundHalfEven(f.height()));
}

void QuonPrint::print(QPainter *p, int *page)
{
    painter = p;
    painter->setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // Wider than high, so that a printer opened through the dialog is landscape.
    QRect rect(QPoint(0, 0), QPoint(-1, -1));
    if (newPage(page, &rect))
        paintPage(rect);
    if (ownPrinter)
        endPrint();
}

void QuonPrint::print(QPaintDevice *device, int *page)
{
    auto *p = dynamic_cast<QPrinter *>(device);
    if (!p) {
        qDebug("QuonPrint::print: the device is no printer");
        return;
    }
    QPainter local;
    if (!local.begin(device)) {
        qDebug("QuonPrint::print: cannot paint on the printer");
        return;
    }
    // local is gone on return, so the earlier painter is put back at the end; without that
    // pagePainter would dangle.
    QPainter *previous = pagePainter;
    pagePainter = &local;
    // The page range is the device's own; a printer of newPage need not exist.
    startPrinterPage(p, *page);
    paintPage(viewPort(device));
    ++*page;
    local.end();
    pagePainter = previous;
}

void QuonPrint::paintPage(const QRect &rect)
{
    if (pagePainter)
        pagePainter->drawRect(rect);
}
