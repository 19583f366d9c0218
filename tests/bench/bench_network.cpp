#include "benchharness.h"
#include "debuglog.h"
#include "tavixnetio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// The station network of one area in this process: a chief judge, three
// juries, the display and an information terminal, each a transport of its
// own on loopback. One round is what the chief sends for one change of the
// judging: a message to every jury and one to the display (which the
// terminal takes as well), each acknowledged by all its receivers. Floor:
// the raw loopback UDP round trip of a datagram of the same size and an ACK.
// Once with the debug lines off, once with the programs' own debug log.
namespace {

class RawRoundTrip
{
public:
    RawRoundTrip()
    {
        a = ::socket(AF_INET, SOCK_DGRAM, 0);
        b = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(a, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
        ::bind(b, reinterpret_cast<sockaddr *>(&addr), sizeof(addr));
        socklen_t len = sizeof(aAddr);
        ::getsockname(a, reinterpret_cast<sockaddr *>(&aAddr), &len);
        len = sizeof(bAddr);
        ::getsockname(b, reinterpret_cast<sockaddr *>(&bAddr), &len);
    }
    ~RawRoundTrip()
    {
        ::close(a);
        ::close(b);
    }
    // A datagram of a 48-byte message there, an 80-byte ACK back.
    bool once()
    {
        char buffer[128] = {};
        if (::sendto(a, buffer, 128, 0, reinterpret_cast<sockaddr *>(&bAddr), sizeof(bAddr)) != 128
            || ::recv(b, buffer, sizeof(buffer), 0) != 128)
            return false;
        return ::sendto(b, buffer, 80, 0, reinterpret_cast<sockaddr *>(&aAddr), sizeof(aAddr)) == 80
               && ::recv(a, buffer, sizeof(buffer), 0) == 80;
    }

private:
    int a = -1, b = -1;
    sockaddr_in aAddr{}, bAddr{};
};

class Area
{
public:
    Area() : chief(1, 1, 0)
    {
        for (int j = 1; j <= 3; ++j)
            stations.push_back(std::make_unique<TavixNetIo>(2, 1, j));
        stations.push_back(std::make_unique<TavixNetIo>(4, 1, 0));
        stations.push_back(std::make_unique<TavixNetIo>(5, 7, 0));
        for (auto &s : stations)
            QObject::connect(s.get(), &TavixNetIo::dataReceived, [this] { ++delivered; });
        QObject::connect(&chief, &TavixNetIo::TxSuccess, [this] { ++acknowledged; });
        QObject::connect(&chief, &TavixNetIo::TxFailure, [this] { ++failed; });
    }

    bool ready()
    {
        QElapsedTimer t;
        t.start();
        const TavixAddress all[] = {{2, 1, 1}, {2, 1, 2}, {2, 1, 3}, {4, 1, 0}, {5, 7, 0}};
        while (t.elapsed() < 10000) {
            bool known = true;
            for (const TavixAddress &a : all)
                known = known && chief.isAppPresent(a);
            if (known)
                return true;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }

    // rounds rounds; true when every message was acknowledged by all and
    // delivered at each of its five receivers once.
    bool run(int rounds)
    {
        const QByteArray marks(48, 'm');
        const TavixAddress juries(2, 1, 0), display(4, 1, 0);
        const int startDelivered = delivered, startAcked = acknowledged;
        for (int i = 0; i < rounds; ++i) {
            const int target = acknowledged + 2;
            if (chief.send(marks.constData(), marks.size(), &juries) <= 0
                || chief.send(marks.constData(), marks.size(), &display) <= 0)
                return false;
            while (acknowledged < target && failed == 0)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        // The last ACK may overtake the last delivery's bookkeeping by nothing:
        // both happen before the chief hears the ACK.
        return failed == 0 && acknowledged - startAcked == 2 * rounds && delivered - startDelivered == 5 * rounds;
    }

    TavixNetIo chief;
    std::vector<std::unique_ptr<TavixNetIo>> stations;
    int delivered = 0;
    int acknowledged = 0;
    int failed = 0;
};

qint64 lineCount(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().count('\n');
}

} // namespace

TAVIX_BENCH(StationNetwork)
{
    RawRoundTrip raw;
    Area area;
    if (!area.ready()) {
        Bench::fail(QStringLiteral("StationNetwork"), QStringLiteral("the stations did not find each other"));
        return;
    }
    const QString name = QStringLiteral("Station network (chief to 3 juries, display, terminal)");
    const QString floorName = QStringLiteral("raw loopback UDP round trip");
    for (int size : Bench::options().sizes) {
        const int rounds = qMin(size, 1000); // at 200 ms per lost packet, more adds nothing
        const QString sizeText = QStringLiteral("%1 rounds").arg(rounds);
        const Bench::Step suite = [&] { return area.run(rounds); };
        const Bench::Step floor = [&] {
            for (int i = 0; i < rounds; ++i)
                if (!raw.once())
                    return false;
            return true;
        };
        Bench::compare(name + QStringLiteral(", debug log off"), sizeText, floorName, suite, floor);

        // The programs' own debug log, written into the case's folder.
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", Bench::workDir().toLocal8Bit());
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=true"));
        const QtMessageHandler previous = qInstallMessageHandler(nullptr);
        installDebugLog();
        const QString logFile = DebugLog::instance().fileName();
        const qint64 linesBefore = lineCount(logFile);
        const bool once = area.run(rounds);
        DebugLog::instance().message(QtWarningMsg, QStringLiteral("bench: flush")); // flushes
        const qint64 perRound = once ? (lineCount(logFile) - linesBefore - 1) : -1;
        Bench::compare(name + QStringLiteral(", debug log on"), sizeText, floorName, suite, floor);
        qInstallMessageHandler(previous);
        DebugLog::instance().close();
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        if (oldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", oldTmp);
        Bench::note(name, QStringLiteral("%1 debug-log lines per round of 2 messages (%2 rounds), all six stations")
                              .arg(double(perRound) / rounds, 0, 'f', 1)
                              .arg(rounds));
    }
}
