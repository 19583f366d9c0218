// Fuzz target: the association's registration workbook (XLS or XLSX, told
// apart by its first bytes), read as the import does. An XLSX workbook comes
// as the list of its parts, zipped by the target (packageinput.h), so that
// mutations reach the XML; an XLS file or a zip package is read as it is.
#include "cahkimport.h"
#include "fuzzsupport.h"
#include "packageinput.h"
#include "readimporter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CahkImport reader(PackageInput::write(data, size, QStringLiteral("registration.xlsx")));
    readImporter(reader);
    return 0;
}
