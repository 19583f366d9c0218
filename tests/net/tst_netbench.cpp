#include "nettestenv.h"
#include "tavixnetio.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QtTest>
#include <algorithm>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Benchmark, not a timed test: acknowledgement time of reliable messages to
// three stations on loopback, next to the raw loopback UDP round trip.
class BenchNetDelivery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void reliableVersusRawRoundTrip();

private:
    static double rawRoundTripUs(int rounds, double *p99);
};

void BenchNetDelivery::initTestCase()
{
    QString why;
    QVERIFY2(NetTestEnv::isolated(&why), qPrintable(why));
    // Thousands of packets: the transport's per-packet debug lines stay off.
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
}

double BenchNetDelivery::rawRoundTripUs(int rounds, double *p99)
{
    const int a = ::socket(AF_INET, SOCK_DGRAM, 0);
    const int b = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    ::bind(a, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    ::bind(b, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
    sockaddr_in aAddr{}, bAddr{};
    ::getsockname(a, reinterpret_cast<sockaddr *>(&aAddr), &len);
    len = sizeof(bAddr);
    ::getsockname(b, reinterpret_cast<sockaddr *>(&bAddr), &len);
    char buffer[152] = {};
    std::vector<qint64> samples;
    QElapsedTimer t;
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
    for (int j = 1; j <= 3; ++j) {
        juries.push_back(std::make_unique<TavixNetIo>(2, 1, j));
        connect(juries.back().get(), &TavixNetIo::dataReceived, this, [&] { ++delivered; });
    }
    QTRY_VERIFY(chief.isAppPresent(TavixAddress(2, 1, 1)) && chief.isAppPresent(TavixAddress(2, 1, 2)) &&
                chief.isAppPresent(TavixAddress(2, 1, 3)));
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
        while (done <= i)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        samples.push_back(one.nsecsElapsed());
    }
    const qint64 elapsed = total.elapsed();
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
    qInfo("slowest: %.1f %.1f %.1f us, retransmissions %d", samples[samples.size() - 1] / 1000.0,
          samples[samples.size() - 2] / 1000.0, samples[samples.size() - 10] / 1000.0,
          int(chief.netStatistic()->counters(0x2100).resent));
    QCOMPARE(int(chief.netStatistic()->counters(0x2100).dropped), 0);
}

TAVIX_TEST_MAIN_CORE(BenchNetDelivery)
#include "tst_netbench.moc"
