#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// A formula of the program's own (a comparison or a sum it builds), handed to
// ExcelWriter::writeCell in a QVariant. Only such a value becomes a formula
// cell: any text, whatever it starts with, is written as text, so that a name
// from outside can never turn into a formula the spreadsheet program runs.
struct ExcelFormula
{
    QString text; // with its leading "=", as "=EXACT(E4,G4)"

    static QVariant value(const QString &text);
    static bool holds(const QVariant &value);
    static QString textOf(const QVariant &value);
};

Q_DECLARE_METATYPE(ExcelFormula)

inline QVariant ExcelFormula::value(const QString &text)
{
    return QVariant::fromValue(ExcelFormula{text});
}

inline bool ExcelFormula::holds(const QVariant &value)
{
    return value.userType() == qMetaTypeId<ExcelFormula>();
}

inline QString ExcelFormula::textOf(const QVariant &value)
{
    return value.value<ExcelFormula>().text;
}
