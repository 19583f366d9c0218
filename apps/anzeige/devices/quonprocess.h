#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

class QuonProcessConfig;
class QWidget;

// Runs the operator's pause program (a video player, a slide show) as a
// separate process while the display shows its pause pages. Program, arguments,
// working folder and environment are prepared by the set-up dialog, which this
// class creates on first use; the choice is kept in memory only.
class QuonProcess : public QObject
{
    Q_OBJECT

public:
    explicit QuonProcess(QWidget *window);
    ~QuonProcess() override;

    // Starts the prepared program unless it runs already; true when a process
    // runs afterwards. A pending forced end is cancelled either way.
    bool start();
    // Shows the set-up dialog modally; true when the operator accepted it.
    bool configure();

    const QString &program() const { return m_program; }
    const QStringList &arguments() const { return m_arguments; }
    const QStringList &stdoutPieces() const { return m_stdout; }
    const QStringList &stderrPieces() const { return m_stderr; }
    QProcess &process() { return m_process; }
    QWidget *window() const { return m_window; }
    QuonProcessConfig *config() const { return m_config; }

    // Time from the close request to the forced end (10000 ms) and the longest
    // wait for a started program to report (5000 ms).
    void setKillDelay(int ms) { m_killDelayMs = ms; }
    int killDelay() const { return m_killDelayMs; }
    bool killPending() const { return m_killTimer.isActive(); }

signals:
    // The process failed or ended (twice for a crash: the error and the end).
    void finished();

public slots:
    void stop();
    void processStarted();
    void processFinished();
    void readFromStdout();
    void readFromStderr();

private:
    friend class QuonProcessConfig;

    QProcess m_process;
    QString m_program;
    QStringList m_arguments;
    QWidget *m_window;
    QTimer m_killTimer;
    QuonProcessConfig *m_config = nullptr;
    QStringList m_stdout;
    QStringList m_stderr;
    int m_killDelayMs = 10000;
};
