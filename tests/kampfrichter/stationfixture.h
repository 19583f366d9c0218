#pragma once

#include "protocolpeer.h"
#include "stationprocess.h"
#include "tavixaddress.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// The base of tests that run a judge's station in a station driver process,
// connected as jury 1 of area 1, with a protocol peer in the test process as
// the chief judge of area 1 (all in the private loopback namespace). The
// derived test calls prepare() in initTestCase() and reset() in cleanup().
class StationTestBase : public QObject
{
public:
    static const TavixAddress juryAddress;
    // The four exercises of the score sheets sent here (shipped rule book).
    static const QStringList sheetCodes;
    // The keys that take a judgement on such a sheet from row 1 to final:
    // down over the exercises and past the last, then the finish key.
    static const QStringList finishKeys;

    // A 4/3 message of a score sheet with this start number (its sheet id at
    // the station) that passes the station's checks; ruleYear is the
    // edition it names.
    static QByteArray sheetMessage(int startNumber, int ruleYear);
    // The exercise-list checksum of those sheets.
    static qint32 exerciseChecksum();
    // The wall-clock time of a driver report.
    static double msOf(const QJsonObject &report);

protected:
    // False (with the reason) when the test cannot run.
    bool prepare(QString *why);
    void reset();
    // A new station in a folder of its own, connected and known to the chief.
    bool startStation(const QStringList &script = QStringList());
    // startStation(), then sheet 150 from the chief, answered, with row 1
    // (its first exercise) selected; the chief's log and responses emptied.
    bool startWithSheet();
    // Sends a sheet from a peer to the station (year 0: the shipped edition).
    bool sendSheet(ProtocolPeer &from, int startNumber, int year = 0);
    // The sheet ids of the starter responses the chief got so far.
    QList<int> responses() const;

    QTemporaryDir m_dir;
    std::unique_ptr<ProtocolPeer> chief;
    std::unique_ptr<StationProcess> station;
    int m_stations = 0;
    int m_ruleYear = 0;
    QList<QPair<int, int>> m_responses; // sheet id, checksum
};
