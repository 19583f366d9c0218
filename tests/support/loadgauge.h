#pragma once

#include <QString>

#include <map>

// The suite's time checks on a busy machine. A test that bounds how long the
// programs take for something that holds a wait of their own (a print held
// by a silent service) starts a gauge right before it measures, and checks
// the time with it right after. The time may pass its limit by as long as
// the threads of the test and of the programs it started waited for a
// processor meanwhile, which is what other processes sharing the cores add
// (the kernel counts it for every thread), but by the limit once at most: a
// hold of a few times its limit fails at any load, and so does a hold that
// waits on its own rather than for a processor.
class LoadGauge
{
public:
    // Starts the measure.
    LoadGauge();
    // Starts it anew (where the measured time begins in a callback).
    void restart();
    // Ends it where the measured time ends, before the checks that follow:
    // queuedMs() counts to here from now on.
    void stop();

    // How long the threads of this process and of the processes it started
    // (and theirs) waited for a processor since the start, added up, until
    // now or the stop. A thread that ended meanwhile counts nothing; 0
    // where the kernel counts no such waits.
    qint64 queuedMs() const;

    // Empty when `ms`, measured since the start, kept to the limit stretched
    // by queuedMs(); else what was measured.
    QString overLimit(qint64 ms, qint64 limitMs) const;

    // The rule for a time and the wait for a processor measured elsewhere
    // (a program that reports both): empty when ms < limitMs + the wait, the
    // wait counted up to limitMs.
    static QString overLimit(qint64 ms, qint64 limitMs, qint64 queuedMs);

    // How much longer a fixed piece of work (about 50 ms) takes this thread
    // now than the processor time it needs: 1 on a quiet machine, more
    // while other processes share its core. For a bound that cannot be
    // measured over its own time (LoopWatch's gaps of the event loop, which
    // caps it); the checks above need none.
    static double slowdown();

private:
    // The wait for a processor of each thread (by its id) so far, in ns.
    using Waits = std::map<long, long long>;
    static Waits waits();

    Waits m_start;
    Waits m_stop;
    bool m_stopped = false;
};
