#pragma once

#include "printservice.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QRadioButton;
class QSpinBox;

// The print window of every program: the queues the print service named in
// its last answer, and file output, which needs no service; the copies and
// whether they are collated, the pages, and the sides where the chosen
// queue prints on both. It asks the service nothing itself: what it shows
// comes from PrintService::queues(), and accept() puts the choice on the
// printer (a queue with PrintService::setQueue(), a file with an output
// file name that the caller then asks for).
class PrinterWindow : public QDialog
{
    Q_OBJECT

public:
    PrinterWindow(QPrinter *printer, QWidget *parent);

    // The queues to offer and the one to choose first (empty: file output).
    void setQueues(const QList<PrintService::Queue> &queues, const QString &chosen);
    QPrinter *printer() const { return m_printer; }

    // The queue chosen, empty for file output.
    QString chosenQueue() const;
    // Chooses a queue by name, or file output for an empty name; false when
    // the window does not offer that queue.
    bool chooseQueue(const QString &queue);
    void setCopies(int copies, bool collate);
    // Pages from..to (1-based), or all pages for 0, 0.
    void setPages(int from, int to);
    // QPrinter::DuplexNone, DuplexLongSide or DuplexShortSide; false when
    // the chosen queue does not print so.
    bool setSides(int duplex);

public slots:
    void accept() override;

private:
    void queueChosen();

    QPrinter *m_printer;
    QList<PrintService::Queue> m_queues;
    QComboBox *m_queueBox;
    QLabel *m_state;
    QSpinBox *m_copies;
    QCheckBox *m_collate;
    QRadioButton *m_allPages;
    QRadioButton *m_somePages;
    QSpinBox *m_from;
    QSpinBox *m_to;
    QComboBox *m_sides;
};
