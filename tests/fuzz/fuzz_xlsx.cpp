// Fuzz target: the XLSX (zip package of XML parts) workbook reader. The input
// lists the package's parts and the target zips them (packageinput.h), so
// that mutations reach the XML of the parts; an input that is a zip package
// already is read as it is.
#include "fuzzsupport.h"
#include "packageinput.h"
#include "readworkbook.h"
#include "xlsxreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XlsxReader reader;
    readWorkbook(reader, PackageInput::write(data, size, QStringLiteral("workbook.xlsx")));
    return 0;
}
