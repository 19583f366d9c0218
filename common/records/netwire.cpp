/*
 * Converts judgements and competitions between the program's own records and the fixed-size
 * structures sent over the network, whose numbers are big-endian. An outgoing judgement is filled
 * in with host-order values and converted as a whole at the end; an incoming one is copied,
 * converted and then spread over the fields. Texts travel as fixed character arrays and are
 * measured before they are read.
 */
#include "netwire.h"

#include "competition.h"
#include "textroutines.h"
#include "wertung_t.h"

#include <QString>

namespace NetWire {
void copyFixedText(char *field, const char *source, int size)
{
    // A field of no bytes takes nothing: its last byte would lie before it.
    if (size <= 0)
        return;
    int n = 0;
    while (n < size && source[n])
        ++n;
    // Zeroing comes before the copy, so source must not overlap field. It also leaves no old bytes
    // behind the text.
    std::memset(field, 0, size_t(size));
    std::memcpy(field, source, size_t(n));
    if (n < size)
        return;
    // The last byte is forced to zero: drop a character that it cuts.
    n = size - 1;
    // Steps back over continuation bytes to the lead byte of the last character. With size 4 and
    // the bytes 61 62 C3 A4, n is 3 and the lead C3 at index 2 needs two bytes but has one, so n
    // becomes 2 and "ab" stays.
    int start = n;
    while (start > 0 && (uchar(field[start - 1]) & 0xC0) == 0x80)
        --start;
    if (start > 0) {
        const uchar lead = uchar(field[start - 1]);
        int need = 1;
        if ((lead & 0xE0) == 0xC0)
            need = 2;
        else if ((lead & 0xF0) == 0xE0)
            need = 3;
        else if ((lead & 0xF8) == 0xF0)
            need = 4;
        if (lead >= 0xC0 && (n - (start - 1)) < need)
            n = start - 1;
    }
    std::memset(field + n, 0, size_t(size - n));
}

int fieldLength(const char *field, int size)
{
    int n = 0;
    while (n < size && field[n])
        ++n;
    return n;
}
} // namespace NetWire

// Converts in place: the numbers can't be used as host values again until toHost() has run. Single
// bytes and the marks have no byte order and stay as they are.
void FullWertung::toWire()
{
    NetWire::put32(&AbzugSchw, quint32(AbzugSchw));
    NetWire::put32(&AbzugAusf, quint32(AbzugAusf));
    NetWire::put16(&Startnummer, Startnummer);
    for (TaktischWertung &t : tactical)
        NetWire::put32(&t.points, t.points);
}

void FullWertung::toHost()
{
    AbzugSchw = int32_t(NetWire::get32(&AbzugSchw));
    AbzugAusf = int32_t(NetWire::get32(&AbzugAusf));
    Startnummer = NetWire::get16(&Startnummer);
    for (TaktischWertung &t : tactical)
        t.points = NetWire::get32(&t.points);
}

void Wertung_t::toNet(const Wertung_t &w, FullWertung *net)
{
    std::memset(net, 0, sizeof(FullWertung));
    net->AbzugSchw = w.AbzugSchw;
    net->AbzugAusf = w.AbzugAusf;
    net->Startnummer = uint16_t(w.Startnummer);
    net->State = int8_t(w.State);
    for (int i = 0; i < TacticalSlots; ++i) {
        net->tactical[i].points = w.tactical[i].points;
        net->tactical[i].exercise = w.tactical[i].exercise;
        net->tactical[i].count = w.tactical[i].count;
    }
    // 30 exercises, then before start and after end: one run of 160 bytes.
    static_assert(offsetof(Wertung_t, beforeStart) == offsetof(Wertung_t, exercises) + 150, "marks in one run");
    std::memcpy(net->marks, &w.exercises[0], sizeof(net->marks));
    // Must come last, since the assignments above write host-order values.
    net->toWire();
}

void Wertung_t::fromNet(const FullWertung *net, Wertung_t *w)
{
    // The conversion works on a copy, so the received buffer stays unchanged.
    FullWertung host;
    std::memcpy(&host, net, sizeof(host));
    host.toHost();
    w->clear();
    w->Startnummer = host.Startnummer;
    w->AbzugSchw = host.AbzugSchw;
    w->AbzugAusf = host.AbzugAusf;
    w->State = host.State;
    for (int i = 0; i < TacticalSlots; ++i) {
        w->tactical[i].points = host.tactical[i].points;
        w->tactical[i].exercise = host.tactical[i].exercise;
        w->tactical[i].count = host.tactical[i].count;
    }
    std::memcpy(&w->exercises[0], host.marks, sizeof(host.marks));
}

bool Competition::toNet(const Competition &c, NetWettkampf_t *net)
{
    std::memset(net, 0, sizeof(NetWettkampf_t));
    // Without a valid date, day, month and year stay 0, which fromNet() turns back into an invalid
    // QDate.
    if (c.Datum.isValid()) {
        net->day = uint8_t(c.Datum.day());
        net->month = uint8_t(c.Datum.month());
        NetWire::put16(&net->year, quint32(c.Datum.year()));
    }
    if (!c.Ort.isEmpty())
        copyToBuffer(net->Ort, c.Ort, sizeof(net->Ort));
    if (!c.Veranstalter.isEmpty())
        copyToBuffer(net->Veranstalter, c.Veranstalter, sizeof(net->Veranstalter));
    if (!c.Name.isEmpty())
        copyToBuffer(net->Name, c.Name, sizeof(net->Name));
    net->valid = 1;
    return true;
}

void Competition::fromNet(NetWettkampf_t *net, Competition *c)
{
    // The converted year is written back into the buffer, so a received buffer is to be decoded
    // once only.
    net->year = NetWire::get16(&net->year);
    c->Datum = QDate(int(net->year), int(int8_t(net->month)), int(int8_t(net->day)));
    // A text that fills all 32 bytes without a zero is read in full and no further.
    c->Ort = QString::fromUtf8(net->Ort, NetWire::fieldLength(net->Ort, sizeof(net->Ort)));
    c->Veranstalter =
        QString::fromUtf8(net->Veranstalter, NetWire::fieldLength(net->Veranstalter, sizeof(net->Veranstalter)));
    c->Name = QString::fromUtf8(net->Name, NetWire::fieldLength(net->Name, sizeof(net->Name)));
}
