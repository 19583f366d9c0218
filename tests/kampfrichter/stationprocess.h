#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>

// A judge's station run by the station driver (tavix_stationdriver) as a
// process of its own, in a folder of its own: start it, write script lines,
// wait for its JSON reports. See stationdriver.cpp for the script language.
class StationProcess
{
public:
    // folder: the station's folder (home, tmp, work are made inside).
    explicit StationProcess(const QString &folder);
    ~StationProcess();

    // The station's database file (exists once the station has run).
    QString databasePath() const;
    QString folder() const { return m_folder; }

    // Starts the driver with these script lines already on its input; waits
    // for the "ready" report unless the process ends first. False when it
    // neither became ready nor ended within the time.
    bool start(const QStringList &script = QStringList(), const QStringList &arguments = QStringList(),
               int timeoutMs = 30000);
    void send(const QString &line);
    void send(const QStringList &lines);

    // Every report so far, in order.
    const QList<QJsonObject> &reports();
    // Waits for the first report after position `from` that matches; an
    // empty object on timeout. The position of the match goes to *at.
    QJsonObject waitFor(const std::function<bool(const QJsonObject &)> &match, int timeoutMs = 15000, int from = 0,
                        int *at = nullptr);
    QJsonObject waitEvent(const QString &event, int timeoutMs = 15000, int from = 0);
    // "get probe" and its value.
    QJsonValue get(const QString &probe, int timeoutMs = 15000);
    // Runs the lines and waits until the last of them has run; false when
    // that took too long or an "until" or "contains" timed out.
    bool run(const QStringList &lines, int timeoutMs = 15000);
    // The boxes reported so far.
    QList<QJsonObject> boxes();

    // Ends the station ("exit") and returns its exit code (-1 when it had to
    // be killed).
    int finish(int timeoutMs = 15000);
    QProcess &process() { return m_process; }

private:
    void readReports();

    QString m_folder;
    QProcess m_process;
    QByteArray m_buffer;
    QList<QJsonObject> m_reports;
};
