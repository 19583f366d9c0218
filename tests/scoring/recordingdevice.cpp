/*
 * Turns painter calls into a list of records in device pixels, so that a painted form can be
 * checked item by item. A painter opened on the device gets its engine from paintEngine(). The
 * engine's draw handlers append to the device's record list, and the look-ups filter that list in
 * painting order. Records pile up over successive painters until clear() is called.
 */
#include "recordingdevice.h"

#include <QPainter>
#include <QTextItem>

class RecordingEngine : public QPaintEngine
{
public:
    // Claiming all features makes QPainter pass primitives on untransformed instead of emulating
    // them, so the draw handlers must map coordinates themselves.
    explicit RecordingEngine(RecordingDevice *device)
        : QPaintEngine(QPaintEngine::AllFeatures)
        , m_device(device)
    {
    }

    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    // No state is tracked here because the handlers read pen, brush and transform from painter()
    // at the time of drawing.
    void updateState(const QPaintEngineState &) override {}
    Type type() const override { return QPaintEngine::User; }

    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}

    void drawTextItem(const QPointF &p, const QTextItem &item) override
    {
        PaintRecord r;
        r.kind = PaintRecord::Text;
        r.text = item.text();
        // The position is in device pixels, but the point size below stays the font's own and does
        // not follow a scaled painter.
        r.position = painter()->combinedTransform().map(p);
        r.pointSize = item.font().pointSizeF();
        r.weight = item.font().weight();
        m_device->m_records << r;
    }

    void drawLines(const QLineF *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintRecord r;
            r.kind = PaintRecord::Line;
            r.line = painter()->combinedTransform().map(lines[i]);
            // The pen width is not scaled: under scale(3, 3) a pen of width 2 is still recorded as
            // 2 while the end points are tripled.
            r.penWidth = painter()->pen().width();
            m_device->m_records << r;
        }
    }
    void drawLines(const QLine *lines, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QLineF line(lines[i]);
            drawLines(&line, 1);
        }
    }

    void drawRects(const QRectF *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            PaintRecord r;
            r.kind = PaintRecord::Rect;
            r.rect = painter()->combinedTransform().mapRect(rects[i]);
            // A rectangle without an outline gets width 0, since a NoPen pen still carries a width
            // of its own.
            r.penWidth = painter()->pen().style() == Qt::NoPen ? 0 : painter()->pen().width();
            const QBrush brush = painter()->brush();
            // Without a brush the colour stays invalid, which is how fills() tells outlines from
            // filled rectangles.
            if (brush.style() != Qt::NoBrush)
                r.fill = brush.color();
            m_device->m_records << r;
        }
    }
    void drawRects(const QRect *rects, int count) override
    {
        for (int i = 0; i < count; ++i) {
            const QRectF rect(rects[i]);
            drawRects(&rect, 1);
        }
    }

    // Polygons and paths are accepted but leave no record, so look-ups cannot find them.
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath &) override {}

private:
    RecordingDevice *m_device;
};

// The engine may take this before m_records is constructed because it merely stores the pointer.
// The device owns the engine and deletes it.
RecordingDevice::RecordingDevice(int width, int height, int dpi)
    : m_width(width)
    , m_height(height)
    , m_dpi(dpi)
    , m_engine(new RecordingEngine(this))
{
}

RecordingDevice::~RecordingDevice()
{
    delete m_engine;
}

QPaintEngine *RecordingDevice::paintEngine() const
{
    return m_engine;
}

int RecordingDevice::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_width;
    case PdmHeight:
        return m_height;
    case PdmWidthMM:
        // Millimetres are cut, not rounded: 4960 pixels at 600 dpi are 209.97 mm and give 209.
        return int(m_width * 25.4 / m_dpi);
    case PdmHeightMM:
        return int(m_height * 25.4 / m_dpi);
    case PdmNumColors:
        return INT_MAX;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return m_dpi;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

QList<PaintRecord> RecordingDevice::texts() const
{
    QList<PaintRecord> out;
    for (const PaintRecord &r : m_records) {
        if (r.kind == PaintRecord::Text)
            out << r;
    }
    return out;
}

QList<PaintRecord> RecordingDevice::lines() const
{
    QList<PaintRecord> out;
    for (const PaintRecord &r : m_records) {
        if (r.kind == PaintRecord::Line)
            out << r;
    }
    return out;
}

QList<PaintRecord> RecordingDevice::fills() const
{
    QList<PaintRecord> out;
    for (const PaintRecord &r : m_records) {
        if (r.kind == PaintRecord::Rect && r.fill.isValid())
            out << r;
    }
    return out;
}

PaintRecord RecordingDevice::findText(const QString &text) const
{
    for (const PaintRecord &r : m_records) {
        if (r.kind == PaintRecord::Text && r.text == text)
            return r;
    }
    // The default record's kind is Text too, so a miss shows in its null text, which hasText()
    // tests.
    return PaintRecord();
}
