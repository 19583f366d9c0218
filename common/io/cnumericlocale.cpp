#include "cnumericlocale.h"

#include <QDebug>

CNumericLocale::CNumericLocale()
{
    // A copy of the thread's locale with only the number format replaced.
    const locale_t copy = duplocale(uselocale(locale_t(nullptr)));
    if (copy)
        m_locale = newlocale(LC_NUMERIC_MASK, "C", copy);
    if (!m_locale) {
        if (copy)
            freelocale(copy);
        qWarning() << "CNumericLocale: cannot create the \"C\" number format";
        return;
    }
    m_previous = uselocale(m_locale);
}

CNumericLocale::~CNumericLocale()
{
    if (!m_locale)
        return;
    uselocale(m_previous);
    freelocale(m_locale);
}
