#pragma once

#include <QList>
#include <QPaintEngine>
#include <QPrintEngine>

class QPicture;

namespace Tavix {

class QPreviewPaintEnginePrivate;

// Records what a painter paints on a printer as one in-memory picture per
// page, for exporting the pages of the print preview as a picture. Printer
// properties and page metrics are answered by a proxy print engine (the
// engine of the printer that carries this one); only the printer state and
// the engine type are its own. Pixmaps and images stay shared values in the
// pictures instead of being serialised.
class QPreviewPaintEngine : public QPaintEngine, public QPrintEngine
{
    Q_DECLARE_PRIVATE(QPreviewPaintEngine)

public:
    QPreviewPaintEngine();
    ~QPreviewPaintEngine() override;

    bool begin(QPaintDevice *device) override;
    bool end() override;
    void updateState(const QPaintEngineState &state) override;
    void drawPath(const QPainterPath &path) override;
    using QPaintEngine::drawPolygon;
    void drawPolygon(const QPointF *points, int pointCount, PolygonDrawMode mode) override;
    void drawPixmap(const QRectF &r, const QPixmap &pixmap, const QRectF &sr) override;
    void drawTextItem(const QPointF &p, const QTextItem &textItem) override;
    void drawTiledPixmap(const QRectF &r, const QPixmap &pixmap, const QPointF &p) override;
    Type type() const override;

    void setProperty(PrintEnginePropertyKey key, const QVariant &value) override;
    QVariant property(PrintEnginePropertyKey key) const override;
    bool newPage() override;
    bool abort() override;
    int metric(QPaintDevice::PaintDeviceMetric m) const override;
    QPrinter::PrinterState printerState() const override;

    // The engine that answers properties and metrics; set before first use.
    void setProxyPrintEngine(QPrintEngine *engine);
    // The recorded pages in order; the pictures stay the engine's.
    QList<const QPicture *> recordedPages() const;

private:
    void startPage();
};

} // namespace Tavix
