#pragma once

#include <QByteArray>

#include <atomic>
#include <thread>

// A slow hop of a datagram network: takes the datagrams a firewall rule
// steers to its port and sends each on to the real destination after
// holding it for a random time between minMs and maxMs, each on its own, so
// that the datagrams sent meanwhile overtake it. It sends from a port of its
// own (never the one the rule steers by) and runs in a thread of its own, so
// that it keeps its times while the test's thread waits on programs.
class HoldingRelay
{
public:
    HoldingRelay() = default;
    ~HoldingRelay();
    HoldingRelay(const HoldingRelay &) = delete;
    HoldingRelay &operator=(const HoldingRelay &) = delete;

    // Listens on listenPort of every local address and sends on to
    // destination:port (broadcast allowed); false when it cannot.
    bool start(quint16 listenPort, const char *destination, quint16 port, int minMs, int maxMs, quint32 seed);
    void stop();
    // The datagrams taken and those sent on so far.
    int held() const { return m_held.load(); }
    int sent() const { return m_sent.load(); }
    // The longest any datagram waited beyond its hold (the relay's own lag), in ms.
    int worstLagMs() const { return m_worstLag.load(); }

private:
    void serve();

    int m_in = -1;
    int m_out = -1;
    int m_wake[2] = {-1, -1};
    QByteArray m_destination;
    quint16 m_port = 0;
    int m_minMs = 0;
    int m_maxMs = 0;
    quint32 m_seed = 1;
    std::atomic<int> m_held{0};
    std::atomic<int> m_sent{0};
    std::atomic<int> m_worstLag{0};
    std::thread m_thread;
};
