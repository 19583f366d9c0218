#pragma once

#include "printservice.h"
#include "userprinter.h"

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

    // The queues to offer, each followed by the user's instances of it, and
    // the choice to make first ("queue" or "queue/instance"; empty: file
    // output). serviceNote is the state line while no queue is chosen (why
    // the service lists none). Every text from outside is shown as written.
    void setQueues(const QList<PrintService::Queue> &queues, const QString &chosen,
                   const QList<UserPrinter::Instance> &instances = {}, const QString &serviceNote = QString());
    QPrinter *printer() const { return m_printer; }

    // The queue chosen, empty for file output.
    QString chosenQueue() const;
    // The same with the instance, when one is chosen: "queue/instance".
    QString chosenEntry() const;
    // Chooses a queue or an instance by name, or file output for an empty
    // name; false when the window does not offer it.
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
    // What the window shows of the options an instance may bring.
    struct Options
    {
        int copies = 1;
        bool collate = true;
        int sidesRow = 0;
    };

    void queueChosen();
    void showQueue();
    void takeInstanceOptions();
    Options shownOptions() const;

    QPrinter *m_printer;
    QList<PrintService::Queue> m_queues;
    QList<UserPrinter::Instance> m_instances;
    QString m_serviceNote;
    QComboBox *m_queueBox;
    QLabel *m_state;
    QSpinBox *m_copies;
    QCheckBox *m_collate;
    QRadioButton *m_allPages;
    QRadioButton *m_somePages;
    QSpinBox *m_from;
    QSpinBox *m_to;
    QComboBox *m_sides;
    // The instance whose options the window shows ("queue/instance"; empty
    // when none), what it showed before them, and what the instance set.
    QString m_instanceShown;
    Options m_beforeInstance;
    Options m_fromInstance;
};
