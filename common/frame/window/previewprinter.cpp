#include "previewprinter.h"

#include "qpreviewpaintengine.h"

PreviewPrinter::PreviewPrinter()
    : PreviewPrinter(PrintService::Offline())
{
}

// Made while the client library is pointed at no service: Qt's printer asks
// its printer support for the default queue when it is made, and a picture
// needs no queue.
PreviewPrinter::PreviewPrinter(const PrintService::Offline &)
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
