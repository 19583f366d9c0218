#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Small routines shared by the database layer and the records: fixed 8-bit
// fields, decoding of text that may be UTF-8 or Latin-1, SQL text, stored
// blobs, search keys, n-gram similarity and file helpers.

// Writes the UTF-8 form of text into buffer: at most size - 1 bytes, cut at
// the last complete character that fits (or at a zero character), then a zero.
void copyToBuffer(char *buffer, const QString &text, int size);
// copyToBuffer when buffer is not null; returns buffer.
char *toBuffer(char *buffer, const QString &text, int size);
// atoi of the first 255 bytes of the text's UTF-8 form.
int textToInt(const QString &text);

// 8-bit text as UTF-8, or, when it is not valid UTF-8 as a whole, as Latin-1.
// length < 0: up to the terminating zero; otherwise at most length bytes.
QString decodeText(const char *bytes, int length = -1);
inline QString decodeText(const QByteArray &bytes) { return decodeText(bytes.constData(), bytes.size()); }

// Replaces '"' by '\'', '\\' by '/', '&' by '+' and ';' by ','.
QString sqlSafe(const QString &text);
QString sqlSafe(const char *bytes);
char *sqlSafeInPlace(char *buffer);
// The text as an SQL string literal: single quotes, every apostrophe doubled.
QString sqlQuote(const QString &text);
// Same rule for a text that is put between double quotes: every '"' doubled.
QString sqlQuoteDouble(const QString &text);

// Raw bytes as stored text: qCompress, then Base64; and back.
QString blobToText(const QByteArray &bytes);
QByteArray textToBlob(const QString &text);

// Makes name end with "." + suffix unless it already does (case-insensitive).
void ensureSuffix(QString &name, const QString &suffix);
// Simplified text with every blank removed.
QString makeSearchKey(const QString &text);
// The text as a comparison that ignores case sees it (QString::compare with
// Qt::CaseInsensitive): two texts compare equal exactly when these are
// equal, so it can key a hash of texts looked up ignoring case.
QString caseFoldedKey(const QString &text);

// n-gram similarity of a to b in percent; true when above threshold.
bool isSimilar(const QString &a, const QString &b, double threshold, int n = 3,
               Qt::CaseSensitivity cs = Qt::CaseInsensitive, double *percentOut = nullptr);
// True when each text's n-grams occur in the other above threshold percent,
// each measured against its own count: unlike isSimilar, which measures
// against the shorter text, a word added to either text counts against it.
// Two empty texts are alike; an empty text is alike to no other.
bool isAlikeBothWays(const QString &a, const QString &b, double threshold, int n = 3,
                     Qt::CaseSensitivity cs = Qt::CaseInsensitive);
// Index of the entry most similar to text, or -1; threshold is the bar on
// entry and receives the best percentage (0 when none passed).
int bestMatch(const QStringList &list, const QString &text, double *threshold = nullptr);

// Copies source to target, replacing an existing target only once the copy
// is whole; on failure an older target is left as it was and errno holds the
// reason. A target that is a symbolic link stays one: the file it leads to
// receives the copy. Same file: true.
bool copyFile(const QString &source, const QString &target);
// Sets a process environment variable from "%s=%s" (cut to 1023 characters).
int setEnvironment(const char *name, const char *value);
