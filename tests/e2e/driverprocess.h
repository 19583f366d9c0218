#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// One program of a whole judging (a station driver, the chief driver or a
// protocol peer) as a child process that speaks JSON lines on standard
// output and takes script lines on standard input. Its output is read from
// the event loop, so every process keeps running while the test waits for
// another one.
class DriverProcess : public QObject
{
public:
    explicit DriverProcess(const QString &name) : m_name(name) {}
    ~DriverProcess() override;

    QString name() const { return m_name; }
    // Starts program in workDir with these environment additions; standard
    // error goes to errorFile.
    bool start(const QString &program, const QStringList &arguments, const QString &workDir,
               const QMap<QString, QString> &environment, const QString &errorFile);
    void send(const QString &line);
    void send(const QStringList &lines);

    const QList<QJsonObject> &events() const { return m_events; }
    // The first event at or after `from` that matches; an empty object when
    // none came in time. *at receives the position after the match.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs, int from = 0,
                        int *at = nullptr);
    QList<QJsonObject> matching(const std::function<bool(const QJsonObject &)> &match, int from = 0) const;
    bool running() const { return m_process.state() != QProcess::NotRunning; }
    // Closes its input and waits for the end; kills it when it does not end.
    void stop(int timeoutMs = 10000);
    // Ends it at once, as a crash or the task manager would: it says goodbye
    // to nobody.
    void kill();

private:
    void read();

    QString m_name;
    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_events;
};
