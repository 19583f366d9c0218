// Fuzz target: the suite's compressed registration (".xqz": a 4-byte length
// and a zlib stream of the XML), inflated and read as the import does.
#include "fuzzsupport.h"
#include "readimporter.h"
#include "xmlimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XmlImport reader(FuzzSupport::writeInput(data, size, QStringLiteral("registration.xqz")));
    readImporter(reader);
    return 0;
}
