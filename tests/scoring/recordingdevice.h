#pragma once

#include <QColor>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPointF>
#include <QRectF>
#include <QString>

// One thing painted on a RecordingDevice.
struct PaintRecord
{
    enum Kind { Text, Line, Rect };
    Kind kind = Text;
    QString text;      // Text: the text item
    QPointF position;  // Text: the base line start
    qreal pointSize = 0;
    int weight = 0;
    QLineF line;       // Line: end points
    int penWidth = 0;  // Line and Rect: the pen's width
    QRectF rect;       // Rect: the rectangle
    QColor fill;       // Rect: the brush colour (invalid without a fill)
};

// A paint device of a chosen size and resolution whose engine logs every
// text item, line and rectangle instead of drawing it, for cell-level checks
// of painted forms.
class RecordingDevice : public QPaintDevice
{
public:
    RecordingDevice(int width, int height, int dpi = 600);
    ~RecordingDevice() override;

    QPaintEngine *paintEngine() const override;
    const QList<PaintRecord> &records() const { return m_records; }
    void clear() { m_records.clear(); }

    // Convenience look-ups.
    QList<PaintRecord> texts() const;
    QList<PaintRecord> lines() const;
    QList<PaintRecord> fills() const;
    // The first text item equal to text, or a record with an empty text.
    PaintRecord findText(const QString &text) const;
    bool hasText(const QString &text) const { return !findText(text).text.isNull(); }

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    friend class RecordingEngine;
    int m_width;
    int m_height;
    int m_dpi;
    QPaintEngine *m_engine;
    QList<PaintRecord> m_records;
};
