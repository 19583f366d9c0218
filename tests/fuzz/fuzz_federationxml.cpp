// Fuzz target: the national federation's registration XML.
#include "fuzzsupport.h"
#include "kurasxmlimport.h"
#include "readimporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    KurasXmlImport reader(FuzzSupport::writeInput(data, size, QStringLiteral("registration.xml")));
    readImporter(reader);
    return 0;
}
