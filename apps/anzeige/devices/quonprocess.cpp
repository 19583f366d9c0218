/*
 * Wraps one external process whose program, arguments and environment are written by the set-up
 * dialog. Starting waits briefly so that the caller learns at once whether the program runs.
 * Stopping first asks the program to close and arms a timer that ends it by force. Errors and
 * normal ends both arrive as the finished signal, and output is collected in pieces until the next
 * start.
 */
#include "quonprocess.h"

#include "quonprocessconfig.h"

#include <QDebug>

namespace {
// A program that cannot be run reports so only after start() returned.
constexpr int startWaitMs = 5000;

QString textUpToNul(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes.constData()); // stops at the first NUL byte
}
} // namespace

QuonProcess::QuonProcess(QWidget *window)
    : m_window(window)
{
    m_killTimer.setSingleShot(true);
    connect(&m_process, &QProcess::stateChanged, this, &QuonProcess::processStarted);
    // A program that fails to start never emits QProcess::finished, so the error signal is needed
    // to report that case.
    connect(&m_process, &QProcess::errorOccurred, this, &QuonProcess::processFinished);
    connect(&m_process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            &QuonProcess::processFinished);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &QuonProcess::readFromStdout);
    connect(&m_process, &QProcess::readyReadStandardError, this, &QuonProcess::readFromStderr);
    connect(&m_killTimer, &QTimer::timeout, &m_process, &QProcess::kill);
}

QuonProcess::~QuonProcess()
{
    // The process object ends a program that still runs; nobody listens any more.
    m_process.disconnect(this);
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(startWaitMs);
    }
}

bool QuonProcess::start()
{
    qDebug("QuonProcess::start()");
    bool running = true;
    if (m_process.state() != QProcess::NotRunning) {
        qDebug("Process is running");
    } else {
        // Only a new run discards the output of the previous one; a call while the program runs
        // keeps it.
        m_stdout.clear();
        m_stderr.clear();
        m_process.start(m_program, m_arguments, QIODevice::ReadWrite);
        // Waiting turns a failed start into a false result here. The finished signal of such a
        // failure can therefore be emitted before this method returns.
        if (m_process.state() == QProcess::Starting)
            m_process.waitForStarted(startWaitMs);
        running = m_process.state() != QProcess::NotRunning;
    }
    // A timer left from an earlier stop() would otherwise kill the program just started.
    m_killTimer.stop();
    return running;
}

// Returns at once; the program may run on until the timer fires.
void QuonProcess::stop()
{
    m_process.terminate();
    m_killTimer.start(m_killDelayMs);
}

void QuonProcess::processStarted()
{
    qDebug("processStarted()");
}

void QuonProcess::processFinished()
{
    qDebug("processFinished()");
    emit finished();
}

// Each arrival becomes one piece, so a piece need not be a whole line.
void QuonProcess::readFromStdout()
{
    m_stdout << textUpToNul(m_process.readAllStandardOutput());
}

void QuonProcess::readFromStderr()
{
    m_stderr << textUpToNul(m_process.readAllStandardError());
}

bool QuonProcess::configure()
{
    // Kept for later calls, so the operator finds the earlier entries again. Its parent is the
    // window given to the constructor.
    if (!m_config)
        m_config = new QuonProcessConfig(this);
    return m_config->exec() == QDialog::Accepted;
}
