/*
 * Records printed pages by giving every page its own QPicture and its own QPainter, and by
 * forwarding each drawing call to the engine of the current page's painter. begin() drops the
 * pages of the last run and opens the first one, newPage() opens the next, and end() closes the
 * painter but keeps the pictures. They can therefore be read through recordedPages() until the
 * next begin(), abort() or the destructor frees them. Properties and metrics take another path, to
 * the proxy print engine.
 */
#include "qpreviewpaintengine.h"

#include <QDebug>
#include <QPainter>
#include <QPicture>
#include <QtGui/private/qpaintengine_p.h>
#include <QtGui/private/qpainter_p.h>
#include <QtGui/private/qpicture_p.h>

namespace Tavix {

class QPreviewPaintEnginePrivate : public QPaintEnginePrivate
{
public:
    // Owned here and freed only by deletePages(); the last one is still being painted on while
    // painter is set.
    QList<QPicture *> pages;
    // Belongs to painter and dies with it, so both are replaced or cleared together; null means
    // that no page is open, and the drawing methods then do nothing.
    QPaintEngine *engine = nullptr;   // engine of the current page's painter
    QPainter *painter = nullptr;      // painter on the current page
    QPrinter::PrinterState state = QPrinter::Idle;
    QPrintEngine *proxy_print_engine = nullptr;

    void deletePages()
    {
        qDeleteAll(pages);
        pages.clear();
    }
};

QPreviewPaintEngine::QPreviewPaintEngine()
    : QPaintEngine(*(new QPreviewPaintEnginePrivate),
                   PaintEngineFeatures(AllFeatures & ~ObjectBoundingModeGradients))
{
}

QPreviewPaintEngine::~QPreviewPaintEngine()
{
    Q_D(QPreviewPaintEngine);
    // The painter goes first, because it is still active on the last picture, which deletePages()
    // frees.
    delete d->painter;
    d->deletePages();
}

void QPreviewPaintEngine::setProxyPrintEngine(QPrintEngine *engine)
{
    // Only the pointer is kept: the proxy has to outlive its use here and is not deleted with this
    // engine.
    d_func()->proxy_print_engine = engine;
}

QList<const QPicture *> QPreviewPaintEngine::recordedPages() const
{
    QList<const QPicture *> list;
    for (QPicture *page : d_func()->pages)
        list << page;
    return list;
}

// Appends a new in-memory page and makes a painter on it current; the
// previous page painter ends (which finishes its page) once the new one is
// made.
void QPreviewPaintEngine::startPage()
{
    Q_D(QPreviewPaintEngine);
    auto *page = new QPicture;
    page->data_ptr()->in_memory_only = true;
    auto *pagePainter = new QPainter(page);
    delete d->painter;
    d->painter = pagePainter;
    // Fetched anew for every page, since the previous engine went away with the previous painter.
    d->engine = pagePainter->paintEngine();
    d->pages.append(page);
}

// The page painter takes over the driving painter's whole state.
static void copyDrivingState(QPainter *pagePainter, QPainter *driving)
{
    if (pagePainter && driving)
        *QPainterPrivate::get(pagePainter)->state = *QPainterPrivate::get(driving)->state;
}

bool QPreviewPaintEngine::begin(QPaintDevice *)
{
    Q_D(QPreviewPaintEngine);
    delete d->painter;
    d->painter = nullptr;
    d->engine = nullptr;
    d->deletePages();
    startPage();
    copyDrivingState(d->painter, painter());
    d->state = QPrinter::Active;
    qDebug() << "QPreviewPaintEngine::begin";
    return true;
}

bool QPreviewPaintEngine::end()
{
    Q_D(QPreviewPaintEngine);
    qDebug().noquote() << QString::asprintf("QPreviewPaintEngine::end %d picturs/pages present", int(d->pages.size()));
    delete d->painter;
    d->painter = nullptr;
    d->engine = nullptr;
    d->state = QPrinter::Idle;
    return true;
}

void QPreviewPaintEngine::updateState(const QPaintEngineState &state)
{
    Q_D(QPreviewPaintEngine);
    if (d->engine)
        d->engine->updateState(state);
}

void QPreviewPaintEngine::drawPath(const QPainterPath &path)
{
    Q_D(QPreviewPaintEngine);
    if (d->engine)
        d->engine->drawPath(path);
}

void QPreviewPaintEngine::drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode)
{
    Q_D(QPreviewPaintEngine);
    if (d->engine)
        d->engine->drawPolygon(points, pointCount, mode);
}

void QPreviewPaintEngine::drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr)
{
    Q_D(QPreviewPaintEngine);
    if (d->engine)
        d->engine->drawPixmap(r, pixmap, sr);
}

void QPreviewPaintEngine::drawTextItem(const QPointF &p, const QTextItem &textItem)
{
    Q_D(QPreviewPaintEngine);
    if (d->engine)
        d->engine->drawTextItem(p, textItem);
}

void QPreviewPaintEngine::drawTiledPixmap(const QRectF &r, const QPixmap &pixmap, const QPointF &p)
{
    Q_D(QPreviewPaintEngine);
    if (d->engine)
        d->engine->drawTiledPixmap(r, pixmap, p);
}

QPaintEngine::Type QPreviewPaintEngine::type() const
{
    return Picture;
}

bool QPreviewPaintEngine::newPage()
{
    Q_D(QPreviewPaintEngine);
    // Has to be read before startPage(), which always leaves a painter behind.
    const bool recording = d->painter != nullptr;
    startPage();
    // The new page starts with what the driving painter holds now (pen, font,
    // transform, clip, ...): the painter resends no state that has not
    // changed since the previous page, so without this the page would be
    // recorded with the default pen, font and transform.
    if (recording && painter()) {
        copyDrivingState(d->painter, painter());
        // The state was copied past the painter's setters, so nothing is marked as changed; the
        // flags make syncState() send it into the new picture before the first drawing call.
        d->engine->setDirty(DirtyFlags(AllDirty & ~DirtyCompositionMode));
        d->engine->syncState();
    }
    return true;
}

bool QPreviewPaintEngine::abort()
{
    Q_D(QPreviewPaintEngine);
    // The order matters: end() releases the painter before its picture is freed, and it sets the
    // state to Idle, so Aborted has to be set last.
    end();
    d->deletePages();
    d->state = QPrinter::Aborted;
    return true;
}

void QPreviewPaintEngine::setProperty(PrintEnginePropertyKey key, const QVariant &value)
{
    Q_D(QPreviewPaintEngine);
    if (d->proxy_print_engine)
        d->proxy_print_engine->setProperty(key, value);
}

QVariant QPreviewPaintEngine::property(PrintEnginePropertyKey key) const
{
    Q_D(const QPreviewPaintEngine);
    // Without a proxy the answer is an invalid QVariant, metric() gives 0, and setProperty() drops
    // the value.
    return d->proxy_print_engine ? d->proxy_print_engine->property(key) : QVariant();
}

int QPreviewPaintEngine::metric(QPaintDevice::PaintDeviceMetric m) const
{
    Q_D(const QPreviewPaintEngine);
    return d->proxy_print_engine ? d->proxy_print_engine->metric(m) : 0;
}

QPrinter::PrinterState QPreviewPaintEngine::printerState() const
{
    return d_func()->state;
}

} // namespace Tavix
