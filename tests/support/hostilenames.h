#pragma once

#include <QStringList>

// Names, clubs and competitions that a spreadsheet program would run as
// formulas if an export wrote them as such: every export writes them as
// text (in CSV with a leading apostrophe, except the plain number "-2").
inline QStringList hostileNames()
{
    return {QStringLiteral("=cmd|' /C calc'!A0"),
            QStringLiteral("=SUM(A1:B2)"),
            QStringLiteral("+1+1"),
            QStringLiteral("-2"),
            QStringLiteral("@SUM(1)"),
            QStringLiteral("=EXACT(A1,B1)"),
            QStringLiteral("=HYPERLINK(\"http://127.0.0.1/x\",\"Ergebnis\")"),
            QStringLiteral("\t=1+1")};
}

// A name as a CSV export writes it: a field that starts like a formula gets a
// leading apostrophe unless it is a number.
inline QString neutralisedCsvName(const QString &name)
{
    bool number = false;
    name.toDouble(&number);
    const bool formulaLike = !name.isEmpty() && QStringLiteral("=+-@\t\r").contains(name.at(0));
    return formulaLike && !number ? QLatin1Char('\'') + name : name;
}
