#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// The printer a user chose as their own default, as the system's print
// tools find it, and the instances of queues the user set up (a queue under
// a name of its own with options of its own, "queue/instance"). Read from
// the environment and the options files, without asking the print service:
//   1. LPDEST, 2. PRINTER,
//   3. "Default" in the user's ~/.cups/lpoptions,
//   4. "Default" in the system's lpoptions (in CUPS_SERVERROOT, else /etc/cups);
// the service's own default comes after these. Instances are the "Dest" and
// "Default" lines that name one; the user's file wins over the system's.
class UserPrinter
{
public:
    struct Instance {
        QString queue;
        QString instance;
        QMap<QString, QString> options; // as the file gives them: "copies" → "2"
        QString name() const { return queue + QLatin1Char('/') + instance; }
    };

    // What this user has chosen, from this process's environment.
    static UserPrinter read();
    // The same from given sources (empty: not set; the files' contents).
    static UserPrinter fromSources(const QString &lpdest, const QString &printer, const QByteArray &userOptions,
                                   const QByteArray &systemOptions);

    // The user's defaults, the first the strongest: "queue" or "queue/instance".
    QStringList defaults() const { return m_defaults; }
    // The first default whose queue is among the given ones (an instance
    // only when it is set up); empty when none is.
    QString defaultAmong(const QStringList &queues) const;
    QList<Instance> instances() const { return m_instances; }
    // The instance of that name ("queue/instance"); null when there is none.
    const Instance *instance(const QString &name) const;

    // The queue of a choice: "queue/instance" → "queue".
    static QString queueOf(const QString &choice);

private:
    void readOptions(const QByteArray &text, QString *fileDefault);

    QStringList m_defaults;
    QList<Instance> m_instances;
};
