#pragma once

#include <QCoreApplication>
#include <QString>

class PrintJob;

// How the programs tell the user that something was not stored, printed or
// written: the text goes to the debug log and into a critical box (through
// the message seam), never only into the log. The texts are markup: names
// and reasons in them are escaped, and the box reads them as markup, so they
// show as written.
class FailureReport
{
    Q_DECLARE_TR_FUNCTIONS(FailureReport)

public:
    static void show(const QString &title, const QString &text);

    // The printer's painter did not start.
    static QString printerNotStarted();
    // Not every page of the sheet was painted.
    static QString sheetIncomplete();
    // The print service refused the sheet's job, or its queue took none: its reason.
    static QString notPrinted(const QString &reason);
    // The same for any print, what printed named (plain text).
    static QString notPrinted(const QString &what, const QString &reason);
    // Why a print job of a score sheet that did not print failed, in the words above.
    static QString printFailure(const PrintJob &job);
    // The same for any print, what printed named (plain text): "<what> konnte
    // nicht gedruckt werden: <why>".
    static QString printFailure(const PrintJob &job, const QString &what);
    // Not every page of what printed was painted.
    static QString printIncomplete(const QString &what);

private:
    static QString notStarted(const QString &what);
    static QString sheet();
};
