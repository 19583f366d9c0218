// Fuzz target: the association's registration workbook (XLS or XLSX, told
// apart by its first bytes), read as the import does.
#include "cahkimport.h"
#include "fuzzsupport.h"
#include "readimporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CahkImport reader(FuzzSupport::writeInput(data, size, QStringLiteral("registration.xlsx")));
    readImporter(reader);
    return 0;
}
