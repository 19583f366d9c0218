#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QPrinter;
class QPrintDialog;
class QWidget;

// The one way the programs let the user choose a printer: asks the print
// service first with a short limit (the dialog itself asks it on a
// connection that waits minutes), resets the printer to the defaults (A4,
// one copy, all pages, no file), shows the print dialog, tells the user when
// no printer is set up, and turns printing to a file into a PDF export with
// a file dialog.
class PrinterDialog : public QObject
{
    Q_OBJECT

public:
    // Without a printer the dialog makes one of its own once the service
    // answered; it stays the dialog's unless taken.
    PrinterDialog(QPrinter *printer, QWidget *parent);
    ~PrinterDialog() override;

    // What exec() returns when the print service did not answer in time: no
    // dialog was shown, one box named the service.
    static constexpr int NoService = -1;
    // 1 when the user accepted (and, for a PDF, chose a file); callers print only on 1.
    int exec();

    QPrinter *printer() const { return m_printer; }
    // The printer the dialog made, now the caller's (null when it made none).
    QPrinter *takePrinter() { return m_ownPrinter.release(); }
    QPrintDialog *dialog() const { return m_dialog; }

    // How the print dialog and the PDF file dialog run; tests replace them.
    using DialogRunner = std::function<int(QPrintDialog *)>;
    using FileAsker = std::function<QString(QWidget *parent, const QString &caption, const QString &start,
                                            const QString &filter)>;
    static void setDialogRunner(DialogRunner runner);
    // Runs a print dialog of the caller's the same way: the tests' runner, or exec().
    static int run(QPrintDialog *dialog);
    static void setFileAsker(FileAsker asker);

private:
    QPrinter *m_printer;
    std::unique_ptr<QPrinter> m_ownPrinter;
    QWidget *m_parent;
    QPrintDialog *m_dialog = nullptr;
};
