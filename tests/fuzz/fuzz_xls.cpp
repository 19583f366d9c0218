// Fuzz target: the XLS (BIFF8 in a compound file) workbook reader.
#include "fuzzsupport.h"
#include "readworkbook.h"
#include "xlsreader.h"

// libgsf leaks the directory entries of some damaged compound files
// (tools/sanitizers/lsan.supp names it by gsf_infile_msole_new). glib, which
// allocates them, keeps no frame pointers, so a stack unwound by them ends in
// glib: this target's allocations are unwound in full, which reaches the
// library's frame. Options given in ASAN_OPTIONS still come on top.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    XlsReader reader;
    readWorkbook(reader, FuzzSupport::writeInput(data, size, QStringLiteral("workbook.xls")));
    return 0;
}
