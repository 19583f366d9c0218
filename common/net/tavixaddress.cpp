/*
 * Maps station types to names and adds the sub number where several stations share a type.
 */
#include "tavixaddress.h"

QString appTypeName(int type)
{
    static const char *const names[] = {"NetMon",    "Chief",   "Jury",      "Buero",          "Anzeige",
                                        "InfoTerm",  "Ausbilder", "TrainingsZeiten", "Timekeeper"};
    // The upper bound is the last index of names; a new type must extend both.
    if (type < 0 || type > 8)
        return QStringLiteral("UNKNOWN");
    return QString::fromLatin1(names[type]);
}

QString TavixAddress::getAppName() const
{
    if (type == AppJury || type == AppTrainingsZeiten)
        return QString::asprintf("%s_%d", qPrintable(appTypeName(type)), int(sub));
    return appTypeName(type);
}
