#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

// Application types of the stations on the network.
enum ApplicationType {
    AppNetMon = 0,
    AppChief = 1,
    AppJury = 2,
    AppBuero = 3,
    AppAnzeige = 4,
    AppInfoTerm = 5,
    AppAusbilder = 6,
    AppTrainingsZeiten = 7,
    AppTimekeeper = 8
};

// Name of an application type; "UNKNOWN" outside 0..8.
QString appTypeName(int type);

// The address of one station: application type, area (riding area, or the
// code number of an information terminal) and sub number (jury or code
// number; 0 in a destination means any sub). On the wire the type and the
// area share the address byte, the type in the high four bits.
struct TavixAddress
{
    qint32 type = 0;
    quint8 area = 0;
    quint8 sub = 0;

    TavixAddress() = default;
    TavixAddress(int t, unsigned a, int s) : type(t), area(quint8(a)), sub(quint8(s)) {}

    // Builds the address from the address byte and the sub byte.
    static TavixAddress fromWire(quint8 addrByte, quint8 subByte)
    {
        return TavixAddress(addrByte >> 4, addrByte & 0x0f, subByte);
    }
    quint8 addrByte() const { return quint8((type << 4) | (area & 0x0f)); }
    // type << 12 | area << 8 | sub: the key of the traffic counters.
    quint16 stationCode() const { return quint16((addrByte() << 8) | sub); }

    // appTypeName(type); for juries and training-times stations followed by
    // "_" and the sub number.
    QString getAppName() const;

    bool operator==(const TavixAddress &o) const { return type == o.type && area == o.area && sub == o.sub; }
    bool operator!=(const TavixAddress &o) const { return !(*this == o); }
};

Q_DECLARE_METATYPE(TavixAddress)
