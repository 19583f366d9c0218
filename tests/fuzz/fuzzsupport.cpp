/*
 * Sets up Qt once per process and turns fuzz input into files on disk. writeInput() runs init()
 * first, so the folder exists before a path in it is built. A failed step aborts through fail().
 */
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {
std::unique_ptr<QTemporaryDir> folder;

void quiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type != QtFatalMsg)
        return;
    std::fprintf(stderr, "%s\n", qPrintable(message));
    std::abort();
}
} // namespace

namespace FuzzSupport {

ExitCount::~ExitCount()
{
    if (inputs > 0)
        std::fprintf(stderr, format, counted, inputs);
}

void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    if (qgetenv("TAVIX_FUZZ_LOG") != "1")
        qInstallMessageHandler(quiet);
    if (!QCoreApplication::instance()) {
        // QCoreApplication keeps referring to argc and argv, so they must live as long as it does.
        static int argc = 1;
        static char name[] = "tavix_fuzz";
        static char *argv[] = {name, nullptr};
        // Lives until the process ends, as an application object does.
        static QCoreApplication application(argc, argv);
    }
    folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid())
        fail("no temporary folder");
    // Exit handlers and static destructors run in reverse order, so this removes the folder before
    // an application made above is destroyed.
    std::atexit([] { folder.reset(); });
}

QString writeInput(const uint8_t *data, size_t size, const QString &name)
{
    init();
    const QString path = folder->filePath(name);
    QFile file(path);
    // An empty input passes: 0 bytes written equals size 0, leaving an empty file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
        fail("cannot write the input file");
    return path;
}

void fail(const char *what)
{
    std::fprintf(stderr, "fuzz target set-up: %s\n", what);
    std::abort();
}

} // namespace FuzzSupport
