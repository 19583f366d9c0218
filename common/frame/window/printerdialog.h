#pragma once

#include <QObject>
#include <functional>

class QPrinter;
class QPrintDialog;
class QWidget;

// The one way the programs let the user choose a printer: resets the printer
// to the defaults (A4, one copy, all pages, no file), shows the print dialog,
// tells the user when no printer is set up, and turns printing to a file into
// a PDF export with a file dialog.
class PrinterDialog : public QObject
{
    Q_OBJECT

public:
    PrinterDialog(QPrinter *printer, QWidget *parent);
    ~PrinterDialog() override;

    // 1 when the user accepted (and, for a PDF, chose a file); callers print only on 1.
    int exec();

    QPrinter *printer() const { return m_printer; }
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
    QWidget *m_parent;
    QPrintDialog *m_dialog = nullptr;
};
