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

// The value of a serial day number in a date format, as spreadsheet programs
// show it: in the 1900 date system serial 1 is 1900-01-01 and 61 is
// 1900-03-01; 60, the 29 February 1900 that those programs count although
// the calendar has no such day, is read as 1900-02-28. From 61 on (and below
// 1) days count from 1899-12-30; in a workbook of the 1904 date system they
// count from 1904-01-01. A whole day gives a QDate; a day with a time of day
// a QDateTime in Qt::UTC whose date() and time() are the wall-clock time the
// cell shows (a workbook holds no zone, so no local zone can shift it or
// make it invalid, and toLocalTime() would change what the cell says); a
// time alone (0 <= serial < 1, 1900 system) a QTime. A number that is no day
// of the years 0 to 9999 (infinite, not a number, or beyond) gives an
// invalid value.
QVariant fromSerial(double serial, bool base1904);

} // namespace WorkbookDate
