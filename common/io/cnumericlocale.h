#pragma once

#include <clocale>
#include <locale.h>

// While it lives, the C library formats and reads numbers on the calling
// thread the "C" way (a '.' as the decimal point), whatever the process's
// locale; the thread's own locale comes back when it goes. For libraries that
// write numbers into files with printf, so that a German desktop cannot turn
// 7.13 into 7,13 inside a workbook. Other threads are not affected.
class CNumericLocale
{
public:
    CNumericLocale();
    ~CNumericLocale();
    CNumericLocale(const CNumericLocale &) = delete;
    CNumericLocale &operator=(const CNumericLocale &) = delete;

private:
    locale_t m_locale = locale_t(nullptr);
    locale_t m_previous = locale_t(nullptr);
};
