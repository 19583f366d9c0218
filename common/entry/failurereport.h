#pragma once

#include <QCoreApplication>
#include <QString>

class PrintJob;

// How the judging programs tell the user that a score sheet was not stored,
// printed or written: the text goes to the debug log and into a critical box
// (through the message seam), never only into the log.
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
    // Why a print job that did not print failed, in the words above.
    static QString printFailure(const PrintJob &job);
};
