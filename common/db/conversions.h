#pragma once

#include <QDate>
#include <QString>
#include <QtGlobal>

#include <ctime>

// The one text form of the stored and transmitted values: points in whole
// hundredths, exercise times, the one-character codes of age class, gender and
// discipline, the category key combining them, and dates kept in integer
// columns (days since 1970-01-01 x 86400 + 43200, 0 = no date).

// Points from text: whole part (atoi), then ',' or else '.' and at most two
// decimals; a whole part above 999 is refused with a debug line and gives 0.
int parsePoints(const char *text);
// The same through a 16-byte buffer: only the first 15 bytes count.
int parsePoints(const QString &text);
// 0 for a null text, else parsePoints.
int parsePointsOrZero(const char *text);
// "%d%c%02d" with the decimal character of the settings, at most 8 characters,
// in a static buffer that the next call overwrites.
const char *formatPoints(int points);
// formatPoints of value x 100, rounded to the nearest (a half to even).
const char *formatPoints(double value);
// "%d:%02d" minutes and seconds in a second static buffer; empty for 0 or less.
const char *formatSeconds(int seconds);

// Age class 1..7 <-> '1'..'7'; 0 / '0' outside.
int akFromChar(char c);
int akFromText(const QString &text);
char akToChar(int ageClass);
// Gender 1 male 'm', 2 female 'w'; 0 / '?' outside.
int genderFromChar(char c);
char genderToChar(int gender);
// 1 when the simplified text begins with "m", 2 with "w" or "f" (any case), else 0.
int genderFromText(const QString &text);
// Discipline 1..7 <-> '1'..'7'; 0 / '0' outside.
int disziFromText(const QString &text);
int disziFromChar(char c);
char disziToChar(int discipline);
// The discipline of an exercise number (atoi / 1000), 0 outside 1..7.
int disziOfUebung(const char *number);
int disziOfUebung(const QString &number);
// The discipline digit of an exercise code (1, 2, 4, 5, 6 or 7), else 0.
int disziOfFigureCode(const QString &code);

// ageClass + 8 x gender + 24 x discipline, unchecked.
int categoryKey(int discipline, int gender, int ageClass);
// The three parts of a key, each 0 when out of range; true when all are valid.
bool splitCategoryKey(int key, int &discipline, int &gender, int &ageClass);

// Stored date of a calendar date; 0 for an invalid date (and for 1970-01-01).
qint64 dateToTime(const QDate &date);
// Calendar date of a stored date; invalid for 0.
QDate timeToDate(qint64 value);
// "d.m.y", "d/m/y", "d-m-y" (or year first when the first number is 32 or
// more) or one number yyyymmdd; invalid when the text gives no date.
QDate parseDate(const char *text);
QDate parseDate(const QString &text);

// Seconds since 1970-01-01 00:00 UTC of noon of the date parseDate reads; 0
// when it reads none. The text form goes through a 64-byte buffer.
qint64 dateTextToTime(const char *text);
qint64 dateTextToTime(const QString &text);
// Splits seconds since 1970 (negative too) into the fields of one static
// record (month 0..11, year since 1900, day of the year from 0).
const struct tm *timeToFields(qint64 seconds);
