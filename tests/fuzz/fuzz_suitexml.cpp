// Fuzz target: the suite's registration XML as the chief judge's import reads
// a ".xml" file.
#include "fuzzsupport.h"
#include "readimporter.h"
#include "xmlimport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XmlImport reader(FuzzSupport::writeInput(data, size, QStringLiteral("registration.xml")));
    readImporter(reader);
    return 0;
}
