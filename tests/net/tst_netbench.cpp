/*
 * Measures two things on loopback and prints them: how long a reliable message takes until three
 * stations have acknowledged it, set against a bare socket round trip, and how many PINGs five
 * stations send beside one that never answers. Both benchmarks create their TavixNetIo stations in
 * this one process and learn of progress through signals, so the test has to keep the event loop
 * running while it waits. The second one adds a FakePeer that plays the deaf station and listens
 * to the traffic. The final checks concern lost messages, packet counts and alarms, not the
 * measured times.
 */
#include "fakepeer.h"
#include "nettestenv.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QtTest>
#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Benchmarks, not timed tests: acknowledgement time of reliable messages to
// three stations on loopback, next to the raw loopback UDP round trip; the
// PINGs of five stations beside one that is heard but never answers.
class BenchNetDelivery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reliableVersusRawRoundTrip();
    void pingsBesideDeafStation();

private:
    static double rawRoundTripUs(int rounds, double *p99);
};

// QtTest runs this before the benchmarks, and a failure here skips them both, with the text in why
// as the message.
void BenchNetDelivery::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // Thousands of packets: the transport's per-packet debug lines stay off.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

// Returns the mean and writes the 99th percentile to p99, both in microseconds. There must be at
// least one round, as the results index and divide by the number of samples.
double BenchNetDelivery::rawRoundTripUs(int rounds, double *p99)
{
    const int a = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int b = ::socket(AF_INET, SOCK_DGRAM, 0);
    // The port stays 0, so the kernel gives each socket a free port of its own.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ::bind(a, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    ::bind(b, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    // The ports the kernel chose are read back here, because sendto() needs them as targets.
    sockaddr_in aAddr{}, bAddr{};
    ::getsockname(a, reinterpret_cast<sockaddr *>(&aAddr), &len);
    // getsockname() overwrites len with the size it filled in, so it is set again before the
    // second call.
    len = sizeof(bAddr);
    ::getsockname(b, reinterpret_cast<sockaddr *>(&bAddr), &len);
    char buffer[152] = {};
    std::vector<qint64> samples;
    QElapsedTimer t;
    // One thread plays both ends: each recv() picks up the datagram sent just before it, 152 bytes
    // out and 80 back. A sample is therefore four system calls with no event loop in between.
    for (int i = 0; i < rounds; ++i) {
        t.start();
        ::sendto(a, buffer, sizeof(buffer), 0, reinterpret_cast<sockaddr *>(&bAddr), sizeof(bAddr));
        ::recv(b, buffer, sizeof(buffer), 0);
        ::sendto(b, buffer, 80, 0, reinterpret_cast<sockaddr *>(&aAddr), sizeof(aAddr));
        ::recv(a, buffer, sizeof(buffer), 0);
        samples.push_back(t.nsecsElapsed());
    }
    ::close(a);
    ::close(b);
    // Sorting lets the percentile be read by position: 10000 samples give index 10000 * 99 / 100 =
    // 9900, which leaves 99 slower ones behind it. The division by 1000 turns nanoseconds into
    // microseconds.
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (qint64 s : samples)
        sum += double(s);
    *p99 = double(samples[size_t(samples.size() * 99 / 100)]) / 1000.0;
    return sum / double(samples.size()) / 1000.0;
}

void BenchNetDelivery::reliableVersusRawRoundTrip()
{
    const int messages = 10000;
    TavixNetIo chief(1, 1, 0);
    std::vector<std::unique_ptr<TavixNetIo>> juries;
    int delivered = 0;
    // The juries take subs 1 to 3; sub 0 is used further down to address all of them at once.
    for (int j = 1; j <= 3; ++j) {
        juries.push_back(std::make_unique<TavixNetIo>(2, 1, j));
        connect(juries.back().get(), &TavixNetIo::dataReceived, this, [&] { ++delivered; });
    }
    // The chief must have heard all three before the first send, otherwise early messages could
    // finish without waiting for every jury.
    QTRY_VERIFY(chief.isAppPresent(TavixAddress(2, 1, 1)) && chief.isAppPresent(TavixAddress(2, 1, 2)) &&
                chief.isAppPresent(TavixAddress(2, 1, 3)));
    // Success and failure both count as done, so the loop below also moves on after a message that
    // was given up.
    int done = 0;
    connect(&chief, &TavixNetIo::TxSuccess, this, [&] { ++done; });
    connect(&chief, &TavixNetIo::TxFailure, this, [&] { ++done; });
    const TavixAddress all(2, 1, 0);
    const QByteArray payload(200, 'm');
    std::vector<qint64> samples;
    samples.reserve(messages);
    QElapsedTimer total, one;
    total.start();
    for (int i = 0; i < messages; ++i) {
        one.start();
        QVERIFY(chief.send(payload.constData(), payload.size(), &all) > 0);
        // Message i is finished when done reaches i + 1, so a single message is under way at a
        // time and each sample spans send() to its end. If the signal already came inside send(),
        // no event is awaited.
        while (done <= i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        samples.push_back(one.nsecsElapsed());
    }
    const qint64 elapsed = total.elapsed();
    // 3 * 10000 = 30000 deliveries exactly: a resent copy handed on twice would fail this just
    // like a lost message.
    QCOMPARE(delivered, 3 * messages);
    std::sort(samples.begin(), samples.end());
    double sum = 0;
    for (qint64 s : samples)
        sum += double(s);
    const double meanUs = sum / double(samples.size()) / 1000.0;
    const double p99Us = double(samples[size_t(samples.size() * 99 / 100)]) / 1000.0;
    double rawP99 = 0;
    const double rawMean = rawRoundTripUs(10000, &rawP99);
    qInfo("reliable message to 3 stations: mean %.1f us, p99 %.1f us (%d messages in %lld ms)", meanUs, p99Us,
          messages, elapsed);
    qInfo("raw loopback UDP round trip:   mean %.1f us, p99 %.1f us", rawMean, rawP99);
    qInfo("ratio reliable/raw: mean %.1f, p99 %.1f", meanUs / rawMean, p99Us / rawP99);
    // The samples are sorted upwards, so these are the slowest, the second slowest and the tenth
    // slowest. Counters are looked up by destination: 0x2100 is address 0x21 (type 2, area 1)
    // followed by sub 0.
    qInfo("slowest: %.1f %.1f %.1f us, retransmissions %d", samples[samples.size() - 1] / 1000.0,
          samples[samples.size() - 2] / 1000.0, samples[samples.size() - 10] / 1000.0,
          int(chief.netStatistic()->counters(0x2100).resent));
    QCOMPARE(int(chief.netStatistic()->counters(0x2100).dropped), 0);
}

// A chief, two juries, a display and a terminal start together beside a jury
// that sends heartbeats but hears nothing (a firewall dropping what comes
// in). The PINGs they send in all, per minute, over TAVIX_PING_BENCH_SECONDS
// (45 s unless set; 300 gives the five minutes of a venue): the repeats of
// the start PINGs back off and end, and no station tells the office that its
// receive queue is stuck.
void BenchNetDelivery::pingsBesideDeafStation()
{
    // A value that is set but is not a number reads as 0, and then the measuring loop does not run
    // at all.
    const int seconds = qEnvironmentVariableIsSet("TAVIX_PING_BENCH_SECONDS")
                            ? qEnvironmentVariableIntValue("TAVIX_PING_BENCH_SECONDS")
                            : 45;
    FakePeer wire;
    QVERIFY(wire.openLoopback());
    // Sends a PONG in the name of jury 2/1/3 (address 0x21, sub 3). The peer answers no PING, so
    // these beats are the only sign of life the stations get from it.
    auto deafBeat = [&] {
        PingPayload ping;
        char host[TavixNet::HostNameSize] = "deaf-pc";
        TavixNet::fillPingPayload(&ping, QDateTime::currentMSecsSinceEpoch(), host);
        const QByteArray payload = QByteArray(reinterpret_cast<const char *>(&ping), int(sizeof(ping))) + QByteArray(4, '\0');
        QVERIFY(wire.send(FakePeer::packet(PONG, 0, 0x21, 3, 0, 0, "deaf-pc", payload)));
    };
    deafBeat();
    std::vector<std::unique_ptr<TavixNetIo>> stations;
    int alarms = 0;
    for (const TavixAddress &a : {TavixAddress(1, 1, 0), TavixAddress(2, 1, 1), TavixAddress(2, 1, 2),
                                  TavixAddress(4, 1, 0), TavixAddress(5, 1, 0)}) {
        stations.push_back(std::make_unique<TavixNetIo>(a.type, a.area, a.sub));
        connect(stations.back().get(), &TavixNetIo::sendTextMessage, this, [&](const QString &text) {
            qWarning() << "to the office:" << text;
            ++alarms;
        });
    }
    // The time of a PING is taken when its signal reaches the handler, counted from after the five
    // stations were created.
    QElapsedTimer clock;
    clock.start();
    QVector<qint64> pingsAt; // ms since the start
    connect(&wire, &FakePeer::received, this, [&](const PeerDatagram &d) {
        if (d.isValidHeader() && d.kind() == PING)
            pingsAt << clock.elapsed();
    });
    // Each wait ends on the next multiple of 6 s, so delays do not add up: at 6003 ms it waits
    // 5997 ms. The loop ends on such a step too, so 45 s become about 48 s.
    while (clock.elapsed() < seconds * 1000) {
        QTest::qWait(6000 - int(clock.elapsed() % 6000));
        deafBeat();
    }
    // The deaf jury must still be listed by every station; had it dropped out, a low number of
    // PINGs would prove nothing.
    for (const auto &io : stations)
        QVERIFY(io->isAppPresent(TavixAddress(2, 1, 3)));
    int lastTenSeconds = 0;
    for (qint64 at : pingsAt)
        lastTenSeconds += at >= clock.elapsed() - 10000;
    // Uses the time that really passed: 40 PINGs in 48000 ms make 40 * 60000 / 48000 = 50 a
    // minute.
    const double perMinute = pingsAt.size() * 60000.0 / double(clock.elapsed());
    qInfo("%d PINGs of five stations in %lld s beside a deaf one (%.1f a minute), %d in the last 10 s, "
          "%d alarms to the office",
          int(pingsAt.size()), clock.elapsed() / 1000, perMinute, lastTenSeconds, alarms);
    // The limit is on the total and not on the rate, so it stays at 120 for a longer run as well.
    QVERIFY2(pingsAt.size() <= 120, qPrintable(QString::number(pingsAt.size())));
    QCOMPARE(lastTenSeconds, 0);
    QCOMPARE(alarms, 0);
}

TAVIX_TEST_MAIN_CORE(BenchNetDelivery)
#include "tst_netbench.moc"
