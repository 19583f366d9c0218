#pragma once

#include <QObject>
#include <QRect>
#include <QRectF>

#include <functional>

class QPaintDevice;
class QPainter;
class QPrinter;

// The base of the documents painted page by page with a QPainter: it finds
// out what the painter paints on (a printer, nothing at all, or another paint
// device such as a picture), opens a printer of its own through the print
// dialog when the painter has no device, starts the pages and hands each
// page's paint rectangle to the document. Deliberately without Q_OBJECT: a
// document deriving from it has QObject's meta-object as its superclass.
class QuonPrint : public QObject
{
public:
    QuonPrint();
    ~QuonPrint() override;

    // Paints the document with a painter the caller prepared.
    virtual void print(QPainter *painter, int *page);
    // Paints one page on a printer (the device must be a QPrinter) with a
    // painter of its own.
    virtual void print(QPaintDevice *device, int *page);
    // Paints one page into the rectangle; the base draws its outline.
    virtual void paintPage(const QRect &rect);

    // Ends the painter and deletes the printer this object opened itself.
    void endPrint();

    // Starts the next page on whatever the painter paints on, writes the
    // page's paint rectangle to rect and increments *page. False only when the
    // painter had no device and no printer could be set up (dialog cancelled
    // or the chosen printer cannot be painted on).
    bool newPage(int *page, QRect *rect);
    // Takes painter when no painter is set yet, then newPage(page, rect).
    bool newPage(QPainter *painter, int *page, QRect *rect);

    // The printable rectangle of the printer's current page in printer pixels,
    // relative to its paint area, keeping at least 0.25 inch to every edge of
    // the paper.
    static QRectF viewPortF(QPrinter *printer);
    // viewPortF of the device (a QPrinter), each value rounded to the nearest
    // integer, halves to even.
    static QRect viewPort(QPaintDevice *device);

    // How a printer is chosen when the painter has no device: true when the
    // user accepted. The default shows the standard print dialog without a
    // parent window; tests replace it (an empty function restores the default).
    using PrinterChooser = std::function<bool(QPrinter *printer)>;
    static void setPrinterChooser(PrinterChooser chooser);

protected:
    QPainter *pagePainter = nullptr; // the painter paintPage draws with
    bool ownPrinter = false;         // printer was opened by newPage
    QPainter *painter = nullptr;     // the painter handed in by the caller
    QPrinter *printer = nullptr;     // the printer being painted on, or null

private:
    bool openOwnPrinter(int *page, const QRect &rect);
    void pageOnPlainDevice(QPaintDevice *device, QRect *rect);
};
