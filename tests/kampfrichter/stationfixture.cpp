/*
 * Runs a real station process against a simulated chief judge's peer, so that tests can send it
 * sheets and check what comes back. prepare() has to succeed first, because it creates the peer
 * and reads the rule year that the other methods use. A test then starts a station, optionally
 * with a sheet already loaded, and reset() ends it while the peer stays for the next test.
 * Responses to sheets collect in one list in between.
 */
#include "stationfixture.h"

#include "figurelist.h"
#include "netmessages.h"
#include "nettestenv.h"
#include "person.h"
#include "reglementdb.h"
#include "starter_t.h"
#include "tavixnetio.h"
#include "sheetpayload.h"
#include "tavixprotocol.h"
#include "testenv.h"

#include <cstring>

const TavixAddress StationTestBase::juryAddress(AppJury, 1, 1);
const QStringList StationTestBase::sheetCodes{QStringLiteral("1001a"), QStringLiteral("1104n"),
                                              QStringLiteral("1181a"), QStringLiteral("1301n")};
// The closing "until" holds the script back until the state probe reads 4, or until the driver's
// time-out has passed.
const QStringList StationTestBase::finishKeys{QStringLiteral("key Down"),  QStringLiteral("key Down"),
                                              QStringLiteral("key Down"),  QStringLiteral("key Down"),
                                              QStringLiteral("key Down"),  QStringLiteral("key Right"),
                                              QStringLiteral("until state 4")};

namespace {

Starter_t registration(int startNumber)
{
    Starter_t row;
    // Zeroing the whole row leaves each code place that the loop doesn't fill as an empty string.
    std::memset(&row, 0, sizeof row);
    row.startNumber = startNumber;
    row.m_w = 2;
    row.Diszi = 1;
    row.AK = 7;
    for (int i = 0; i < StationTestBase::sheetCodes.size(); ++i)
        std::strcpy(row.code(i), qPrintable(StationTestBase::sheetCodes.at(i)));
    return row;
}

} // namespace

QByteArray StationTestBase::sheetMessage(int startNumber, int ruleYear)
{
    return sheetPayload(registration(startNumber), QStringLiteral("Adler %1").arg(startNumber), ruleYear);
}

qint32 StationTestBase::exerciseChecksum()
{
    // Start number 0 will do, since only the codes enter the checksum; the loop takes in the
    // unfilled places too.
    const Starter_t row = registration(0);
    Figure codes[Starter_t::CodePlaces];
    for (int place = 0; place < Starter_t::CodePlaces; ++place)
        codes[place] = Figure(row.code(place));
    return qint32(FigureList::checksumOf(codes, Starter_t::CodePlaces));
}

double StationTestBase::msOf(const QJsonObject &report)
{
    return report.value(QStringLiteral("ms")).toDouble();
}

bool StationTestBase::prepare(QString *why)
{
    if (!NetTestEnv::isolated(why))
        return false;
    if (!m_dir.isValid()) {
        *why = QStringLiteral("no temporary folder");
        return false;
    }
    // Queued signal connections can carry a TavixAddress only once its type is registered.
    qRegisterMetaType<TavixAddress>();
    ReglementDB rules;
    if (!rules.open(TestEnv::binaryDir() + QStringLiteral("/bin/DE/Reglement.ldb"), true)) {
        *why = QStringLiteral("the built rule book cannot be read");
        return false;
    }
    m_ruleYear = TavixProtocol::ruleBookYear(&rules);
    chief = std::make_unique<ProtocolPeer>(AppChief, 1, 0);
    connect(chief->protocol(), &TavixProtocol::StarterResponseReceived, this,
            [this](int id, int checksum, const char *, TavixAddress) { m_responses << qMakePair(id, checksum); });
    return true;
}

void StationTestBase::reset()
{
    // The lists are cleared after the station has ended, so nothing it sends while closing reaches
    // the next test.
    if (station)
        station->finish();
    station.reset();
    chief->clear();
    m_responses.clear();
}

bool StationTestBase::startStation(const QStringList &script)
{
    // The counter goes up before use, so successive stations get folders station1, station2 and so
    // on, and none inherits another's database or settings.
    station = std::make_unique<StationProcess>(m_dir.filePath(QStringLiteral("station%1").arg(++m_stations)));
    // The connect answer goes ahead of the caller's script, so it is the first one queued for the
    // connect dialog.
    if (!station->start(QStringList{QStringLiteral("connect 1 1")} + script))
        return false;
    // Presence is checked from both ends: the station must hold address 2.1.1 and know the chief
    // at 1.1.0, then the chief must see the station.
    if (!station->run({QStringLiteral("until address 2.1.1"), QStringLiteral("until present:1.1.0 1")}))
        return false;
    return chief->waitForStation(juryAddress);
}

bool StationTestBase::startWithSheet()
{
    if (!startStation() || !sendSheet(*chief, 150) || !chief->waitFor(4, 9))
        return false;
    if (!station->run({QStringLiteral("row 1")}))
        return false;
    // Drops the traffic of loading the sheet, so a test sees only what follows.
    chief->clear();
    m_responses.clear();
    return true;
}

bool StationTestBase::sendSheet(ProtocolPeer &from, int startNumber, int year)
{
    // Year 0 stands for the built rule book's year; a true result only means that the send call
    // reported no error.
    const QByteArray payload = sheetMessage(startNumber, year ? year : m_ruleYear);
    return from.io()->send(payload.constData(), payload.size(), &juryAddress) >= 0;
}

QList<int> StationTestBase::responses() const
{
    QList<int> ids;
    for (const auto &r : m_responses)
        ids << r.first;
    return ids;
}
