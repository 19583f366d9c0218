// Fuzz target: the XLSX (zip package of XML parts) workbook reader.
#include "fuzzsupport.h"
#include "readworkbook.h"
#include "xlsxreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XlsxReader reader;
    readWorkbook(reader, FuzzSupport::writeInput(data, size, QStringLiteral("workbook.xlsx")));
    return 0;
}
