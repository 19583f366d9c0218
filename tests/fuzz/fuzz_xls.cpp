// Fuzz target: the XLS (BIFF8 in a compound file) workbook reader.
#include "fuzzsupport.h"
#include "readworkbook.h"
#include "xlsreader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XlsReader reader;
    readWorkbook(reader, FuzzSupport::writeInput(data, size, QStringLiteral("workbook.xls")));
    return 0;
}
