#pragma once

#include "printservice.h"

#include <QList>
#include <QPrinter>

class QPicture;

namespace Tavix {
class QPreviewPaintEngine;
}

// A printer whose painting is recorded page by page as pictures (the picture
// export of the print preview). Metrics and printer properties are those of
// a PDF printer in screen-resolution mode; it asks the print service nothing.
class PreviewPrinter : public QPrinter
{
public:
    PreviewPrinter();
    ~PreviewPrinter() override;

    QPaintEngine *paintEngine() const override;
    bool newPage() override;

    // The pages recorded by the last painting; they stay the printer's.
    QList<const QPicture *> recordedPages() const;

protected:
    int metric(PaintDeviceMetric m) const override;

private:
    explicit PreviewPrinter(const PrintService::Offline &);

    Tavix::QPreviewPaintEngine *engine;
};
