#pragma once

#include <QObject>
#include <functional>
#include <memory>

class PrinterWindow;
class QPrinter;
class QWidget;

// The one way the programs let the user choose a printer: asks the print
// service for its queues in one exchange with a short limit, resets the
// printer to the defaults (A4, one copy, collated, all pages, one side, the
// queue or instance chosen before with this printer, else the user's own
// default printer, else the service's), shows
// the print window with what the service answered, the user's instances and
// file output (also when the service does not answer: the window says why no
// queue is listed), tells the user when no printer is set up, and turns
// printing to a file into a PDF export with a file dialog. The printers it makes and works on
// write PDF and ask the service nothing; PrintJob hands their pages to the
// chosen queue.
class PrinterDialog : public QObject
{
    Q_OBJECT

public:
    // Without a printer the dialog makes one of its own when it runs; it
    // stays the dialog's unless taken. A printer given is made a PDF printer.
    PrinterDialog(QPrinter *printer, QWidget *parent);
    ~PrinterDialog() override;

    // 1 when the user accepted (and, for a PDF, chose a file); callers print
    // only on 1. Otherwise the printer is left as it was before: its queue or
    // instance, file and options are what the next opening starts from.
    int exec();
    // The print window's title; and whether a window closed at once (in
    // less than 200 ms) tells that no printer is set up (the default).
    void setWindowTitle(const QString &title);
    void setNoPrinterHint(bool on);
    // Whether "Datei (PDF)" asks for a file name (the default); off for a
    // caller that names the files itself.
    void setAsksForFile(bool on) { m_asksForFile = on; }

    QPrinter *printer() const { return m_printer; }
    // The printer the dialog made, now the caller's (null when it made none).
    QPrinter *takePrinter() { return m_ownPrinter.release(); }
    PrinterWindow *dialog() const { return m_dialog; }

    // How the print window and the PDF file dialog run; tests replace them.
    using DialogRunner = std::function<int(PrinterWindow *)>;
    using FileAsker = std::function<QString(QWidget *parent, const QString &caption, const QString &start,
                                            const QString &filter)>;
    static void setDialogRunner(DialogRunner runner);
    // Runs a print window the same way: the tests' runner, or exec().
    static int run(PrinterWindow *dialog);
    static void setFileAsker(FileAsker asker);

private:
    QPrinter *m_printer;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QWidget *m_parent;
    PrinterWindow *m_dialog = nullptr;
    // The queue or instance accepted last, preselected while the printer
    // still prints on that queue (for a printer that keeps no choice).
    QString m_chosenEntry;
    QString m_title;
    bool m_noPrinterHint = true;
    bool m_asksForFile = true;
};
