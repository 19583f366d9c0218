#pragma once

#include <QObject>
#include <QStringList>

class QLocalServer;

// Keeps a program to one running copy per user and computer. The first copy
// listens on a local socket named after the program; a later start hands its
// command-line arguments to it and ends. A later start without arguments asks
// the user whether a second copy really shall run.
class SingleInstance : public QObject
{
    Q_OBJECT

public:
    // Probes for a running copy under key and becomes the sender or the server.
    explicit SingleInstance(const QString &key);
    ~SingleInstance() override;

    // Whether this process shall go on running.
    bool isFirst();

    // The local socket's name for a key: the key and the user's id, so that
    // copies of different users on one computer never meet.
    static QString serverName(const QString &key);

signals:
    // In the first copy: a later start handed over its arguments.
    void gotRequest(QStringList arguments);

public slots:
    void newConnection();

private:
    bool first = false;
    QString key;
    QLocalServer *server = nullptr;
    // This process's arguments without the program path.
    QStringList arguments;
};
