#pragma once

#include <QString>
#include <QVariant>

// How both workbook readers tell a date from a number: whether a number
// format shows dates or times, and the value of a serial day number in such
// a format.
namespace WorkbookDate {

// Whether the number format (its built-in id, or its own format code) shows
// a date or a time: a built-in date or time format, or a code whose first
// section holds a day, month, year, hour or second letter (in either case)
// outside quoted text, escaped characters and brackets; an elapsed-time
// bracket such as [h] counts as a time letter.
bool isDateFormat(int id, const QString &code);

// The value of a serial day number in a date format: the calendar day it
// counts from 1899-12-30 (from 1904-01-01 in a workbook of the 1904 date
// system) as a QDate, with a time of day as a QDateTime in local time
// without any zone conversion, and a time alone (0 <= serial < 1, 1900
// system) as a QTime. The day does not depend on the time zone. A number
// that is no day of the years 0 to 9999 (infinite, not a number, or
// beyond) gives an invalid value.
QVariant fromSerial(double serial, bool base1904);

} // namespace WorkbookDate
