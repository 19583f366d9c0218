#pragma once

#include <QString>

#include <string>
#include <vector>

// The suite's time checks on a busy machine. A test that bounds how long the
// programs take for something that holds a wait of their own (a print held
// by a silent service) starts a gauge right before it measures, on the
// thread that does the measured work or naming the program that does it,
// and checks the time with it right after. The time may pass its limit by
// as long as that work waited for a processor meanwhile, which is what
// other processes sharing the cores add (the kernel counts it for every
// thread), but by the limit once at most: a hold of a few times its limit
// fails at any load, and so does a hold that waits on its own rather than
// for a processor.
//
// Only the measured work counts: the thread that started the gauge where the
// work runs there, or else the main thread of each program the test started
// for it, never the test's thread that only waits for that program (it
// wakes to poll and, on a busy core, waits for a processor each time, which
// is no wait of the program's). Their waits are never added up: threads
// that wait at the same time (busy threads of the test beside the measured
// one, or processes a test running as the first process of a namespace
// inherits) would count that time several times over, and so excuse any
// hold; the longest wait of one of them counts.
class LoadGauge
{
public:
    // Starts the measure of the calling thread's work (program 0), or of
    // the main thread of the program with that process id alone.
    explicit LoadGauge(qint64 program = 0);
    // Starts the measure of work that runs in several programs the test
    // started (the main thread of each), the calling thread not among them.
    explicit LoadGauge(const std::vector<qint64> &programs);
    // Starts it anew (where the measured time begins in a callback).
    void restart();
    // Ends it where the measured time ends, before the checks that follow:
    // queuedMs() counts to here from now on.
    void stop();

    // The longest time one of the measured threads waited for a processor
    // since the start, until now or the stop: never more than the time
    // measured. A thread that ended meanwhile counts nothing; 0 where the
    // kernel counts no such waits.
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
    // The wait for a processor of each measured thread so far, in ns; -1
    // where it cannot be read (the thread ended).
    std::vector<long long> waits() const;

    // The kernel's scheduler counts of each measured thread.
    std::vector<std::string> m_files;
    std::vector<long long> m_start;
    std::vector<long long> m_stop;
    bool m_stopped = false;
};
