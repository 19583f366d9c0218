#pragma once

#include <QFileInfo>
#include <QStringList>

// The kinds of data file that the programs recognise for import and export.
// The file dialog and the icon provider key their texts and icons on these
// numbers, so they are fixed.
enum MeldeFileType {
    Unknown = 0,
    KurasXml = 1,            // the federation's registration XML
    MeldungXml = 2,          // the suite's registration XML
    MeldungXqz = 3,          // the same, compressed
    Meldung = 4,             // a suite registration as detected, plain or compressed
    Pdf = 6,                 // a printed score sheet
    JudgementCsv = 7,        // judged score sheets
    JudgementXls = 8,        // judged score sheets as workbook
    Database = 9,            // a database file of the suite
    AssociationWorkbook = 10, // the association's registration workbook
    TeamRegistration = 11,   // an XML file with a team registration
    TrainingTimesCsv = 12,   // training times
    PiloCsv = 13,            // any other CSV file
    PiloXml = 14             // an XML file of the cycle-ball program
};

// The file suffix of a kind, without dot; empty for kinds without one.
const char *meldeFileTypeSuffix(MeldeFileType type);

// Every suffix, without dot, that the file dialog's format of a kind lists,
// the one of meldeFileTypeSuffix first: a suite registration may be
// compressed, and the association's workbook may be of either format.
QStringList meldeFileTypeSuffixes(MeldeFileType type);

// The kind of a file by its suffix and, for XML and CSV files, by its first
// bytes. Reads at most 10000 bytes; shows nothing.
MeldeFileType detectMeldeFileType(const QFileInfo &file);
