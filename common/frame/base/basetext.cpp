/*
 * Turns a label number into display text in the language now in use. A constant table holds a
 * translation context and a source text for each number, and the number itself is nothing but the
 * row's position. The lookup checks the range, picks the row and hands both strings to Qt's
 * translator. No translated text is kept here, so after a change of language a caller has to ask
 * again to get the new wording.
 */
#include "basetext.h"

#include <QCoreApplication>

namespace {

// One row of the table. It holds two pointers to string literals, so the rows own nothing and need
// no cleanup. The label's number is not stored in the row: inserting, removing or swapping rows
// renumbers the labels behind it, and callers that pass fixed numbers would then show the wrong
// text.
struct BaseLabel
{
    // The context used for the lookup at run time. It has to equal the first argument of
    // QT_TRANSLATE_NOOP in the same row, because that argument serves Qt's extraction tool and
    // vanishes when compiled. If the two differed, the text would be filed under one context and
    // searched for under another, and would stay untranslated.
    const char *context;
    // The untranslated text, which is all that QT_TRANSLATE_NOOP leaves behind. It is both the
    // search key and the text shown when no translation is found. Qt reads it as UTF-8, so umlauts
    // as in number 3 depend on this source being saved and compiled in that encoding.
    const char *source;
};

// Numbered in order; contexts and source texts are the keys of every
// translation file, so they never change.
const BaseLabel labels[] = {
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Wertungsbogen")},                    // 0
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Trainingsbogen")},                   // 1
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Wertungsblatt")},                    // 2
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "für Kunstradsport-Wettbewerbe")},    // 3
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "UCI-ID")},                           // 4
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Wettbewerber")},                     // 5
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Pers. Bestl:")},                     // 6
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Pkt.")},                             // 7
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "am:")},                              // 8
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "in")},                               // 9
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Verband:")},                         // 10
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Verein:")},                          // 11
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Wettbewerb:")},                      // 12
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Datum/Ort:")},                       // 13
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Veranstalter:")},                    // 14
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Disziplin:")},                       // 15
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Startnummer")},                      // 16
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Lfd.\nNr.")},                        // 17
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Übungs\nNr.")},                      // 18
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Übungstext")},                       // 19
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Punkt-\nWert")},                     // 20
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Takt-\nPunkte")},                    // 21
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Schwierigkeit")},                    // 22
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Ausführung\nZeichen")},              // 23
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Ausführung")},                       // 24
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Wertungsbogen geprüft von:")},       // 25
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Unterschrift")},                     // 26
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Ansager:")},                         // 27
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Schreiber:")},                       // 28
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Chief:")},                           // 29
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "SCHWIERIGKEITS-PUNKTE:")},           // 30
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "+ Taktische Punkte:")},              // 31
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "GESAMTPUNKTE:")},                    // 32
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "ERGEBNIS:")},                        // 33
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "+ Ergebnis Jury 2")},                // 34
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "+ Ergebnis Jury 3")},                // 35
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Jury 1 + 2 (+ 3)")},                 // 36
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Abzug Ausführung:")},                // 37
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Abzug Schwierigkeit:")},             // 38
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "ausgefahren:")},                     // 39
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Gesamtabzug:")},                     // 40
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", ": 2 oder 3 =")},                     // 41
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Punkte")},                           // 42
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "aufgestellt:")},                     // 43
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "WB Name:")},                         // 44
    {"Wertungsbogen", QT_TRANSLATE_NOOP("Wertungsbogen", "Prüfsumme:")},                       // 45
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Anprechpartner:")},                      // 46
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Fachwart:")},                            // 47
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Str.:")},                                // 48
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "PLZ:")},                                 // 49
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Ort:")},                                 // 50
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Tel.:")},                                // 51
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Fax.:")},                                // 52
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Email:")},                               // 53
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Starter")},                              // 54
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Nachname:")},                            // 55
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Vorname:")},                             // 56
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "geboren:")},                             // 57
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "m")},                                    // 58
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "w")},                                    // 59
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Sportler")},                             // 60
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Jahrgang")},                             // 61
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Name")},                                 // 62
    {"AddressDB", QT_TRANSLATE_NOOP("AddressDB", "Nation")},                               // 63
    {"QPlatformTheme", QT_TRANSLATE_NOOP("QPlatformTheme", "Save")},                            // 64
    {"QPlatformTheme", QT_TRANSLATE_NOOP("QPlatformTheme", "Open")},                            // 65
    {"QPlatformTheme", QT_TRANSLATE_NOOP("QPlatformTheme", "Close")},                           // 66
    {"QLineEdit", QT_TRANSLATE_NOOP("QLineEdit", "Delete")},                               // 67
    {"QPlatformTheme", QT_TRANSLATE_NOOP("QPlatformTheme", "Cancel")},                          // 68
    {"QLineEdit", QT_TRANSLATE_NOOP("QLineEdit", "&Copy")},                                // 69
    {"QLineEdit", QT_TRANSLATE_NOOP("QLineEdit", "Cu&t")},                                 // 70
    {"QLineEdit", QT_TRANSLATE_NOOP("QLineEdit", "&Paste")},                               // 71
    {"QPlatformTheme", QT_TRANSLATE_NOOP("QPlatformTheme", "Discard")},                         // 72
    {"QPlatformTheme", QT_TRANSLATE_NOOP("QPlatformTheme", "Ok")},                              // 73
    {"QuonBaseText", QT_TRANSLATE_NOOP("QuonBaseText", "Duplizieren")},                       // 74
    {"QuonBaseText", QT_TRANSLATE_NOOP("QuonBaseText", "Bearbeiten")},                        // 75
    {"QPlatformTheme", QT_TRANSLATE_NOOP("QPlatformTheme", "Help")},                            // 76
    {"QPrintPreviewDialog", QT_TRANSLATE_NOOP("QPrintPreviewDialog", "Print")},                      // 77
    {"QPrintWidget", QT_TRANSLATE_NOOP("QPrintWidget", "Printer")},                           // 78
    {"QPrintPreviewDialog", QT_TRANSLATE_NOOP("QPrintPreviewDialog", "Print Preview")},              // 79
    {"QuonBaseText", QT_TRANSLATE_NOOP("QuonBaseText", "Reglement")},                         // 80
    {"QuonBaseText", QT_TRANSLATE_NOOP("QuonBaseText", "Browse...")},                         // 81
    {"QuonBaseText", QT_TRANSLATE_NOOP("QuonBaseText", "Prüfen")},                            // 82
    {"QPlatformTheme", QT_TRANSLATE_NOOP("QPlatformTheme", "Abort")},                           // 83
    {"QuonBaseText", QT_TRANSLATE_NOOP("QuonBaseText", "Tauschen")},                          // 84
    {"QFileDialog", QT_TRANSLATE_NOOP("QFileDialog", "%1 already exists.\nDo you want to replace it?")}, // 85
    {"QFileDialog", QT_TRANSLATE_NOOP("QFileDialog", "Are sure you want to delete '%1'?")},  // 86
    {"QuonBaseText", QT_TRANSLATE_NOOP("QuonBaseText", "DE")},                                // 87
};

// Derived from the array, so the range check in baseText() follows the table by itself. The cast
// gives a plain int, the type in which label numbers are passed.
constexpr int labelCount = int(sizeof labels / sizeof labels[0]);
// Stops the build when a row is added or dropped without a deliberate change here: one more row
// gives 89 and fails. It checks the count alone, so two swapped rows would pass unnoticed. The
// number comments beside the rows are the guide for that.
static_assert(labelCount == 88, "the base texts are numbered 0 to 87");

} // namespace

// The result may need more work by the caller. Numbers 85 and 86 contain %1, to be filled in with
// QString::arg(). Numbers 17, 18, 20, 21, 23 and 85 contain line breaks, and 69 to 71 carry an &
// that marks the shortcut letter in menus and buttons.
QString baseText(int number)
{
    // One comparison covers both ends of the range, because a negative int becomes a huge unsigned
    // value: -1 turns into 4294967295, which is not below 88. So 0 and 87 pass, while -1 and 88
    // get the marker text. The marker is not translated, and the table is never read outside its
    // bounds.
    if (static_cast<unsigned>(number) >= static_cast<unsigned>(labelCount))
        return QStringLiteral("MSG_WB_????");
    // When no installed translator knows the pair of context and source, Qt returns the source
    // text itself. The sources are partly German and partly English, so without any translation
    // number 75 reads "Bearbeiten" while number 64 reads "Save". The context matters as much as
    // the text: the same word under another context is a separate entry.
    return QCoreApplication::translate(labels[number].context, labels[number].source);
}
