#include "previewprinter.h"

#include "qpreviewpaintengine.h"

PreviewPrinter::PreviewPrinter()
    : QPrinter(QPrinter::ScreenResolution)
    , engine(new Tavix::QPreviewPaintEngine)
{
    engine->setProxyPrintEngine(printEngine());
}

PreviewPrinter::~PreviewPrinter()
{
    delete engine;
}

QPaintEngine *PreviewPrinter::paintEngine() const
{
    return engine;
}

int PreviewPrinter::metric(PaintDeviceMetric m) const
{
    return engine->metric(m);
}

bool PreviewPrinter::newPage()
{
    engine->newPage();
    return true;
}

QList<const QPicture *> PreviewPrinter::recordedPages() const
{
    return engine->recordedPages();
}
