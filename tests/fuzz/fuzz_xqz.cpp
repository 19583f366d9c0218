// Fuzz target: the suite's compressed registration (".xqz": a 4-byte length
// and a zlib stream of the XML), inflated and read as the import does. The
// input is the XML text, which the target compresses itself: a byte changed
// inside a deflated stream breaks the stream, so mutations of a compressed
// file would almost never reach the XML reader.
//
// The inputs that inflate back whole are counted, and the count is printed
// at exit. With TAVIX_FUZZ_XQZ_CHECK=1 (the corpus replay sets it) an input
// other than the empty one aborts unless it and a few one-byte changes of it
// inflate back whole: the corpus, and what the fuzzer makes of it, reach the
// XML reader.
#include "fuzzsupport.h"
#include "readimporter.h"
#include "registrationxml.h"
#include "xmlimport.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace {
// The file the reader gets for a text.
QByteArray compressed(const QByteArray &text)
{
    return qCompress(text, 1);
}

// Whether the reader's inflation gives the text back from its file.
bool inflatesBack(const QByteArray &file, const QByteArray &text)
{
    QByteArray inflated;
    return inflateXqz(file, &inflated) == XqzResult::Inflated && inflated == text;
}

[[noreturn]] void refuse(const char *what)
{
    std::fprintf(stderr, "fuzz_xqz: %s\n", what);
    std::abort();
}

FuzzSupport::ExitCount count("fuzz_xqz: %ld of %ld inputs inflated\n");
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::init();
    static const bool check = qgetenv("TAVIX_FUZZ_XQZ_CHECK") == "1";
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    const QByteArray file = compressed(text);
    const bool inflated = inflatesBack(file, text);
    // libFuzzer runs the empty input first: no text, nothing to inflate.
    if (size > 0) {
        ++count.inputs;
        if (inflated)
            ++count.counted;
    }
    if (check && size > 0) {
        if (!inflated)
            refuse("the input does not inflate back whole");
        for (const int at : {0, text.size() / 2, text.size() - 1}) {
            QByteArray changed = text;
            changed[at] = char(changed.at(at) ^ 0x01);
            if (!inflatesBack(compressed(changed), changed))
                refuse("a one-byte change of the input does not inflate back whole");
        }
    }
    XmlImport reader(FuzzSupport::writeInput(reinterpret_cast<const uint8_t *>(file.constData()),
                                             size_t(file.size()), QStringLiteral("registration.xqz")));
    readImporter(reader);
    return 0;
}
