/*
 * Turns calls into application messages for TavixNetIo and received payloads back into signals. A
 * payload is four frame bytes, with the group and sub number in the first two, followed by a body
 * in wire byte order. The send methods share one buffer: frame() writes the two numbers and
 * returns the start of the body, the method fills it, and the buffer then goes to the io object,
 * so one message has to be finished before the next is begun. On arrival dataReceived() picks a
 * handler by group, the handler decodes by sub number into local objects and emits the matching
 * signal. Sizes and offsets are written out on both sides and have to be changed together.
 */
#include "tavixprotocol.h"

#include "reglementdb.h"
#include "wertungsbogen.h"

#include "conversions.h"
#include "netimport.h"
#include "person.h"
#include "quondb.h"
#include "tavixnetio.h"
#include "textroutines.h"

#include <QByteArray>
#include <QDateTime>
#include <QDebug>

using NetWire::get16;
using NetWire::get32;
using NetWire::put16;
using NetWire::put32;

namespace {
// The body of a delivery as a zeroed copy of its full size plus one zero byte,
// filled with the received bytes that exist.
QByteArray bodyCopy(const char *payload, int size, int bodySize)
{
    QByteArray body(bodySize + 1, '\0');
    // A 40-byte payload for a 100-byte body gives have = 36 and leaves 64 zero bytes; a longer
    // payload is cut at bodySize. The handlers can therefore read a whole struct whatever length
    // arrived, and fields a short message lacks read as zero.
    const int have = qBound(0, size - TavixProtocol::FrameSize, bodySize);
    if (have > 0)
        std::memcpy(body.data(), payload + TavixProtocol::FrameSize, size_t(have));
    return body;
}

QString fieldText(const char *field, int size) { return decodeText(field, NetWire::fieldLength(field, size)); }

void writeText(char *field, const QString &text, int size)
{
    // An empty text sets just the first byte to zero and leaves the rest of the field as it was,
    // so the callers clear the whole struct beforehand.
    if (!text.isEmpty())
        copyToBuffer(field, text, size);
    else
        field[0] = 0;
}
} // namespace

// Converts in place: each value is read before put16() or put32() writes over its own bytes. After
// a swap to the wire the fields no longer hold usable host numbers, so anything that needs them
// has to read them before the call.
void NetStarter::swapHead(bool toWire)
{
    if (toWire) {
        put16(&startNumber, startNumber);
        put32(&points, quint32(points));
        put32(&earned, quint32(earned));
    } else {
        startNumber = get16(&startNumber);
        points = int32_t(get32(&points));
        earned = int32_t(get32(&earned));
    }
}

void NetStarterLong::swap(bool toWire)
{
    // The cast works only while NetStarterLong begins with the same layout as the numeric head of
    // NetStarter. A change to the front of one struct needs the same change in the other.
    reinterpret_cast<NetStarter *>(this)->swapHead(toWire);
    if (toWire)
        put32(&categoryKey, quint32(categoryKey));
    else
        categoryKey = int32_t(get32(&categoryKey));
}

void NetUebungsWertung_t::swap(bool toWire)
{
    // exercise and state are filled as single bytes and have no byte order, so they are left out
    // here. A new field wider than one byte has to be added to both branches.
    if (toWire) {
        put32(&AbzugSchw, quint32(AbzugSchw));
        put32(&AbzugAusf, quint32(AbzugAusf));
        put32(&tacticalPoints, quint32(tacticalPoints));
        put16(&Startnummer, Startnummer);
    } else {
        AbzugSchw = int32_t(get32(&AbzugSchw));
        AbzugAusf = int32_t(get32(&AbzugAusf));
        tacticalPoints = int32_t(get32(&tacticalPoints));
        Startnummer = get16(&Startnummer);
    }
}

// Packs a date into 16 bits: year without century in the top 7, month from 0 in the next 4, day in
// the low 5. 15 March 1998 becomes 98 << 9 | 2 << 5 | 15 = 50176 + 64 + 15 = 50255.
uint16_t NetStarter_t::packBirth(const QDate &date)
{
    const int year = date.isValid() ? date.year() : 0;
    const int month = date.isValid() ? date.month() : 0;
    const int day = date.isValid() ? date.day() : 0;
    // Unsigned, so that a missing date (month 0) packs to 0xFFE0 without
    // shifting a negative number.
    return uint16_t((unsigned(year % 100) << 9) | (unsigned(month - 1) << 5) | unsigned(day));
}

// Undoes packBirth() except for the century, which isn't transmitted: 50255 comes back as 15 March
// of the year 98. The value 0xFFE0 for a missing date unpacks to month 16 and day 0, which QDate
// treats as invalid, so a missing date stays recognisable.
QDate NetStarter_t::unpackBirth(uint16_t packed)
{
    return QDate(packed >> 9, ((packed >> 5) & 0x0f) + 1, packed & 0x1f);
}

// Writes hour, minute, second and kind as one byte each and the text from offset 4, and returns
// the body length including the closing zero: "Hallo" gives 5 + 5 = 10. A message without a valid
// time gets the current time.
int NetTextMessage::toNet(char *body, const NetTextMessage &message)
{
    const QTime t = message.time.isValid() ? message.time : QTime::currentTime();
    body[0] = char(t.hour());
    body[1] = char(t.minute());
    body[2] = char(t.second());
    body[3] = char(message.kind);
    copyToBuffer(body + 4, message.text, MaxText + 1);
    return int(std::strlen(body + 4)) + 5;
}

void NetTextMessage::fromNet(const char *body, NetTextMessage *message, int length)
{
    // A negative length means that the caller doesn't know it and allows the full text field.
    // Otherwise the four bytes before the text are taken off, so a body of 10 leaves 6 bytes for
    // text and closing zero, and a body below 4 leaves none.
    const int textRoom = length < 0 ? MaxText + 1 : qMax(0, length - 4);
    message->time = QTime(uchar(body[0]), uchar(body[1]), uchar(body[2]), 0);
    message->kind = uchar(body[3]);
    message->text = QString::fromUtf8(body + 4, NetWire::fieldLength(body + 4, textRoom));
}

TavixProtocol::TavixProtocol(TavixNetIo *io) : m_io(io)
{
    // The string form selects the overload with the single text argument by its signature. Qt
    // resolves it at run time, so renaming either end still compiles and shows up just as a
    // warning when the object is created.
    connect(io, SIGNAL(sendTextMessage(const QString &)), this, SLOT(sendTextMessage(const QString &)));
    connect(io, &TavixNetIo::dataReceived, this, &TavixProtocol::dataReceived);
    qDebug("sizeof(NetSprotler_t)=%ld sizeof(NetStarter_t)=%ld sizeof(FullWertung)=%ld sizeof(WholeWertung=%ld",
           long(sizeof(NetSprotler_t)), long(sizeof(NetStarter_t)), long(sizeof(FullWertung)),
           long(sizeof(WholeWertung)));
    qDebug("sizeof(TaktischWertung)=%ld", long(sizeof(TaktischWertung)));
    m_buffer = new char[BufferSize];
    // frame() writes bytes 0 and 1 of the frame; bytes 2 and 3 keep the zeros set here.
    std::memset(m_buffer, 0, BufferSize);
}

TavixProtocol::~TavixProtocol() { delete[] m_buffer; }

// Starts a message and returns where its body begins, the same address on each call. The body
// isn't cleared and still holds the previous message, which is why methods that fill a struct with
// gaps memset it first.
char *TavixProtocol::frame(int group, int sub)
{
    m_buffer[0] = char(group);
    m_buffer[1] = char(sub);
    return m_buffer + FrameSize;
}

// The length includes the four frame bytes: a command without body is 4, one with a single flag
// byte 5. A null address is passed on as it is.
int TavixProtocol::transmit(int length, const TavixAddress *to) { return m_io->send(m_buffer, length, to); }

// Rounds the packet age to the nearest second, so 1499 gives 1 and 1500 gives 2. The handlers add
// it to times in a message, which have grown old by that much on the way.
quint32 TavixProtocol::ageSeconds() const { return (m_io->packetAge() + 500u) / 1000u; }

// ---- group 1 ---------------------------------------------------------------

int TavixProtocol::sendStartClock(int seconds, const TavixAddress *to)
{
    put16(frame(1, 1), quint32(seconds));
    return transmit(6, to);
}

int TavixProtocol::sendStopClock(const TavixAddress *to)
{
    frame(1, 2);
    return transmit(4, to);
}

int TavixProtocol::sendResetClock(const TavixAddress *to)
{
    frame(1, 3);
    return transmit(4, to);
}

int TavixProtocol::sendCountDown(bool on, const TavixAddress *to)
{
    frame(1, 4)[0] = on ? 1 : 0;
    return transmit(5, to);
}

// ---- group 2 ---------------------------------------------------------------

int TavixProtocol::sendAnzeigeWertung(NetStarter &record, const TavixAddress *to)
{
    NetStarter *body = reinterpret_cast<NetStarter *>(frame(2, 2));
    // The caller's record is copied before the swap, so it keeps host byte order and can be used
    // further after the call.
    std::memcpy(body, &record, sizeof(NetStarter));
    body->swapHead(true);
    // While the judging runs only the newest record counts for a display or
    // the office; closing and final records keep their place in the queue,
    // and a running record still waiting for their receiver is out of date.
    if (record.state == RunningState)
        return m_io->sendLatest(m_buffer, 4 + int(sizeof(NetStarter)), to, RunningRecordKind);
    // Both calls pass the same kind, which is what ties a closing record to the running ones it
    // makes obsolete.
    return m_io->sendSuperseding(m_buffer, 4 + int(sizeof(NetStarter)), to, RunningRecordKind);
}

int TavixProtocol::sendAmpel(bool red, const TavixAddress *to)
{
    frame(2, 3)[0] = red ? 1 : 0;
    return transmit(5, to);
}

int TavixProtocol::sendPlatz(int place, const TavixAddress *to)
{
    // The place travels as one byte and is read back unsigned, so 0 to 255 survive the trip.
    frame(2, 4)[0] = char(place);
    return transmit(5, to);
}

int TavixProtocol::sendPause(bool on, const TavixAddress *to)
{
    frame(2, 8)[0] = on ? 1 : 0;
    return transmit(5, to);
}

// Sends the rows as 8-byte entries: start number at offset 0, place at 2, points at 4. Rows
// without a positive start number are skipped. An empty list still goes out as a bare 4-byte
// message, which the receiver reports as an empty list. The result is that of the last message
// sent.
int TavixProtocol::sendErgebnisList(StartErgebnisList &list, const TavixAddress *to)
{
    char *body = frame(2, 5);
    int entries = 0;
    int result = 0;
    for (StartErgebnisList_t *row = list.first(); row; row = list.next()) {
        if (row->startNumber <= 0)
            continue;
        // The room is checked before a row is written. When the next entry wouldn't fit, the
        // filled buffer is sent and the row becomes the first of a new message. The receiver emits
        // a separate list for each message and doesn't join them.
        if ((entries + 1) * 8 > BufferSize - FrameSize) {
            result = transmit(4 + 8 * entries, to);
            // The returned address isn't needed, because body already points to the same place in
            // the buffer.
            frame(2, 5);
            entries = 0;
        }
        char *e = body + 8 * entries;
        put16(e, quint32(row->startNumber));
        // 255 is taken as the mark for out of competition, and the receiver turns it into place
        // 100 with the flag set. A real place therefore has to stay below 255.
        e[2] = char(row->outOfCompetition ? 255 : row->place);
        put32(e + 4, quint32(row->points));
        ++entries;
    }
    result = transmit(4 + 8 * entries, to);
    return result;
}

int TavixProtocol::sendStarterRequest(StarterRequestList &ids, const TavixAddress *to)
{
    // A list longer than one payload leaves as several messages in list order.
    int result = -1;
    int done = 0;
    // The body runs once even for an empty list, so a request without ids is sent and arrives as
    // an empty id list. With several messages the result is that of the last one.
    do {
        char *body = frame(2, 6);
        const int n = qMin(int(MaxRequestIds), ids.size() - done);
        for (int i = 0; i < n; ++i)
            put16(body + 2 * i, quint32(ids.at(done + i)));
        result = transmit(4 + 2 * n, to);
        done += n;
    } while (done < ids.size());
    return result;
}

namespace {

// The athletes of a score sheet as the packers take them.
QList<const Person *> personsOf(const QList<ExpandedAthlete> &athletes)
{
    // The pointers refer to the elements of the list passed in, so that list has to stay alive and
    // unchanged until the packer is done.
    QList<const Person *> persons;
    for (const ExpandedAthlete &athlete : athletes)
        persons << &athlete;
    return persons;
}

} // namespace

int TavixProtocol::sendNextStarter(Wertungsbogen &sheet, const TavixAddress *to)
{
    auto *body = reinterpret_cast<NetStarterLong *>(frame(2, 1));
    SheetPrintTexts texts;
    sheet.fillPrintHeader(texts, nullptr);
    const Starter_t registration = *sheet.getStarter();
    QList<ExpandedAthlete> athletes;
    sheet.getAthletes(athletes, false);
    // The packer clears the body and ends by swapping it to wire order, so it mustn't be swapped a
    // second time here.
    packNextStarter(body, registration, texts.clubs, texts.federation, texts.category, personsOf(athletes));
    return transmit(FrameSize + int(sizeof(NetStarterLong)), to);
}

int TavixProtocol::sendStarter(Wertungsbogen &sheet, const TavixAddress *to, bool outOfCompetition)
{
    auto *body = reinterpret_cast<NetStarter_t *>(frame(4, 3));
    QList<ExpandedAthlete> athletes;
    sheet.getAthletes(athletes, false);
    SheetPrintTexts texts;
    // Without a print header the packer leaves club and sheet name empty, whatever the texts
    // contain.
    const bool header = sheet.fillPrintHeader(texts, nullptr);
    packStarter(body, *sheet.getStarter(), personsOf(athletes), header, texts.clubs, texts.sheetName,
                texts.federation, ruleBookYear(sheet.getReglement()), 0);
    const AutoDeleteList<Wertung_t> &stored = sheet.getWertungen();
    // The packer was given 0 for the flag, and the real value is set afterwards from the stored
    // judgements. It is a single byte, so writing it after the packing needs no byte order
    // conversion.
    body->flag = uint8_t(starterFlag(outOfCompetition, stored.size(), stored.isEmpty() ? 0 : stored.at(0)->State));
    return transmit(FrameSize + int(sizeof(NetStarter_t)), to);
}

// Answers with the same struct as sendNextStarter(), but fills it from a result row and under sub
// number 7. A null row sends nothing and returns -1. exerciseCount isn't known from the row and
// stays zero.
int TavixProtocol::sendRequestedStarter(StartErgebnisList_t *row, const char *categoryText, const TavixAddress *to)
{
    if (!row)
        return -1;
    NetStarterLong *body = reinterpret_cast<NetStarterLong *>(frame(2, 7));
    std::memset(body, 0, sizeof(NetStarterLong));
    body->startNumber = uint16_t(row->startNumber);
    body->givenPoints = row->declared;
    NetWire::copyFixedText(body->name, row->sheetName, 32);
    NetWire::copyFixedText(body->club, row->club, 32);
    NetWire::copyFixedText(body->federation, row->federation, 32);
    // Copying at most 51 characters leaves the last byte of the 52-byte field at the zero set by
    // the memset, so a long category text is still terminated.
    if (categoryText)
        std::strncpy(body->category, categoryText, 51);
    std::memcpy(body->nation, row->nation, 4);
    body->nation[3] = 0;
    body->categoryKey = row->category;
    // All numbers above are stored in host order, so the swap has to follow the last of them.
    body->swap(true);
    return transmit(180, to);
}

// The body has a 24-byte head followed by 64-byte entries, each a 4-byte begin and a 60-byte
// label. Without an address the message goes to AppTrainingsZeiten.
int TavixProtocol::sendTrainingsZeiten(int area, TrainingsData data, const TavixAddress *to)
{
    char *body = frame(2, 9);
    put32(body, quint32(data.start));
    put32(body + 4, quint32(data.end));
    put32(body + 8, quint32(data.slotLength));
    // The sender's clock goes along, so that the receiver can compare it with its own after adding
    // the travel time.
    put32(body + 12, quint32(QDateTime::currentSecsSinceEpoch()));
    put32(body + 20, quint32(area));
    // At most 15 entries are sent, which makes the longest message 28 + 64 * 15 = 988 bytes.
    // Further entries are left out.
    const int n = qMin(15, data.entries.size());
    for (int i = 0; i < n; ++i) {
        char *e = body + 24 + 64 * i;
        std::memset(e, 0, 64);
        put32(e, quint32(data.entries.at(i).begin));
        std::memcpy(e + 4, data.entries.at(i).label, 60);
        // The label is copied in its full 60 bytes, so its last byte is forced to zero and at most
        // 59 characters remain.
        e[63] = 0;
    }
    const TavixAddress standard(AppTrainingsZeiten, 0, 0);
    return transmit(28 + 64 * n, to ? to : &standard);
}

int TavixProtocol::sendFactorList(FactorList list, const TavixAddress *to)
{
    char *body = frame(2, 10);
    const int n = qMin(int(MaxFactors), list.entries.size());
    if (n < list.entries.size())
        qDebug("TavixProtocol::sendFactorList: %d entries dropped", list.entries.size() - n);
    for (int i = 0; i < n; ++i) {
        put16(body + 4 * i, quint32(list.entries.at(i).categoryKey));
        // The factor is sent in thousandths, 1.25 as 1250, and the receiver divides by 1000 again.
        // The cast cuts off further decimals, and 16 bits hold factors up to 65.535.
        put16(body + 4 * i + 2, quint32(int(list.entries.at(i).factor * 1000.0)));
    }
    return transmit(4 + 4 * n, to);
}

int TavixProtocol::sendRecord(int startNumber, QString text)
{
    char *body = frame(2, 11);
    put16(body, quint32(startNumber));
    copyToBuffer(body + 2, text, 62);
    // The hundreds of the start number choose the area of the display: 215 goes to area 2.
    const TavixAddress display(AppAnzeige, quint8(startNumber / 100), 0);
    // 4 frame bytes, 2 for the number and 62 for the text. The receiver drops this message at any
    // other size.
    return transmit(68, &display);
}

int TavixProtocol::sendSiegerehrung(int discipline, int limit)
{
    int result = -1;
    // The address names one area, so each of the three gets a message of its own. The result is
    // that of the last one.
    for (int area = 1; area <= 3; ++area) {
        char *body = frame(2, 12);
        put16(body, quint32(discipline));
        put16(body + 2, quint32(limit));
        const TavixAddress display(AppAnzeige, area, 0);
        result = transmit(8, &display);
    }
    return result;
}

// ---- group 3 ---------------------------------------------------------------

int TavixProtocol::sendRequestWertung(short startNumber, const TavixAddress *to)
{
    // A negative number passes through the unsigned field unharmed, because the receiver casts
    // back to short: -1 travels as 65535 and arrives as -1.
    put16(frame(3, 1), quint16(startNumber));
    return transmit(6, to);
}

int TavixProtocol::sendWettkampfRequest(const TavixAddress *to)
{
    frame(3, 2);
    return transmit(4, to);
}

int TavixProtocol::sendErgebnisListRequest(const TavixAddress *to)
{
    frame(3, 3);
    return transmit(4, to);
}

int TavixProtocol::sendQualiList(QualiList &list, const TavixAddress *to)
{
    char *body = frame(3, 4);
    // Entries beyond MaxQuali are dropped from the end and logged, not sent in a second message.
    // An empty list goes out as a bare 4-byte message.
    const int n = qMin(int(MaxQuali), list.entries.size());
    if (n < list.entries.size())
        qDebug("TavixProtocol::sendQualiList: %d entries dropped", list.entries.size() - n);
    for (int i = 0; i < n; ++i) {
        put16(body + 4 * i, list.entries.at(i).categoryKey);
        put16(body + 4 * i + 2, list.entries.at(i).points);
    }
    return transmit(4 + 4 * n, to);
}

int TavixProtocol::sendReady(const TavixAddress *to)
{
    frame(3, 5);
    return transmit(4, to);
}

// ---- group 4 ---------------------------------------------------------------

int TavixProtocol::sendWettkampf(Competition c, const TavixAddress *to)
{
    Competition::toNet(c, reinterpret_cast<NetWettkampf_t *>(frame(4, 1)));
    return transmit(4 + int(sizeof(NetWettkampf_t)), to);
}

int TavixProtocol::sendKampfrichter(QString announcer, QString writer, QString chief, const TavixAddress *to)
{
    NetKampfrichter_t *body = reinterpret_cast<NetKampfrichter_t *>(frame(4, 2));
    std::memset(body, 0, sizeof(NetKampfrichter_t));
    writeText(body->Ansager, announcer, 32);
    writeText(body->Schreiber, writer, 32);
    writeText(body->Obmann, chief, 32);
    // 4 frame bytes and three names of 32 bytes each.
    return transmit(100, to);
}

int TavixProtocol::sendCurrentUebung(int exercise, const TavixAddress *to)
{
    put16(frame(4, 4), quint32(exercise));
    return transmit(6, to);
}

int TavixProtocol::sendWbFreigeben(const TavixAddress *to)
{
    frame(4, 5);
    return transmit(4, to);
}

int TavixProtocol::sendWbAbschliessen(const TavixAddress *to)
{
    frame(4, 6);
    return transmit(4, to);
}

// Sends the marks of one exercise together with the deductions of the whole judgement. The address
// is null, so the caller has no say in where it goes.
int TavixProtocol::sendUebungsWertung(Wertung_t w, int exercise)
{
    NetUebungsWertung_t *body = reinterpret_cast<NetUebungsWertung_t *>(frame(4, 7));
    std::memset(body, 0, sizeof(NetUebungsWertung_t));
    body->AbzugSchw = w.AbzugSchw;
    body->AbzugAusf = w.AbzugAusf;
    body->Startnummer = uint16_t(w.Startnummer);
    body->exercise = uint8_t(exercise);
    body->state = uint8_t(w.State);
    // Numbers outside the exercises select the marks around them: 0 or less takes beforeStart,
    // anything above ExerciseCount takes afterEnd. Exercise 1 reads exercises[0].
    const Wertung_t::Marks &m = exercise <= 0 ? w.beforeStart
                                : exercise > Wertung_t::ExerciseCount ? w.afterEnd
                                                                      : w.exercises[exercise - 1];
    // Copies the first five bytes of the marks as they lie in memory, so a change to the order or
    // width of the fields in Marks changes the message.
    std::memcpy(body->marks, &m, 5);
    // The first entry for this exercise is taken. Without one, points and count stay at the zeros
    // from the memset.
    for (const Wertung_t::Tactical &t : w.tactical) {
        if (t.exercise == uint8_t(exercise)) {
            body->tacticalPoints = int32_t(t.points);
            body->tacticalCount = t.count;
            break;
        }
    }
    body->swap(true);
    return transmit(4 + int(sizeof(NetUebungsWertung_t)), nullptr);
}

int TavixProtocol::sendFullWertung(Wertung_t w, const TavixAddress *to)
{
    Wertung_t::toNet(w, reinterpret_cast<FullWertung *>(frame(4, 8)));
    return transmit(4 + int(sizeof(FullWertung)), to);
}

int TavixProtocol::sendStarterResponse(Starter_t s, QString text, const TavixAddress *to)
{
    NetStarterResponse_t *body = reinterpret_cast<NetStarterResponse_t *>(frame(4, 9));
    std::memset(body, 0, sizeof(NetStarterResponse_t));
    // The numbers are put straight into wire order here, so this body needs no closing swap.
    put32(&body->checksum, quint32(s.Prufsumme));
    put16(&body->id, quint32(s.ID));
    body->discipline = uint8_t(s.Diszi);
    body->ageClass = uint8_t(s.AK);
    writeText(body->text, text, 256);
    return transmit(4 + int(sizeof(NetStarterResponse_t)), to);
}

int TavixProtocol::sendStatusRequest(const TavixAddress *to)
{
    frame(4, 10);
    return transmit(4, to);
}

// Searches from the last place downwards and returns the position of the last code that isn't
// empty, so gaps are counted: codes in places 0, 1 and 4 give 5. Place 0 isn't tested, which makes
// 1 the smallest result even without any code.
int TavixProtocol::exerciseCount(const Starter_t &registration)
{
    for (int i = Starter_t::CodePlaces - 1; i >= 1; --i)
        if (registration.code(i)[0])
            return i + 1;
    return 1;
}

// Starts with 3 for out of competition and 0 otherwise. Exactly one stored judgement overrides
// this by its state: 6 gives 1, 5 gives 2, any other state 0. With none or several stored, the
// first value stands.
int TavixProtocol::starterFlag(bool outOfCompetition, int storedCount, int firstStoredState)
{
    int flag = outOfCompetition ? 3 : 0;
    if (storedCount == 1) {
        flag = firstStoredState == 6 ? 1 : firstStoredState == 5 ? 2 : 0;
        qDebug("Attest/Fehlt = %d", flag);
    }
    return flag;
}

void TavixProtocol::packNextStarter(NetStarterLong *body, const Starter_t &registration, const QString &club,
                                    const QString &federation, const QString &category,
                                    const QList<const Person *> &athletes)
{
    std::memset(body, 0, sizeof(NetStarterLong));
    body->startNumber = uint16_t(registration.startNumber);
    body->givenPoints = int32_t(registration.aufgestellt);
    NetWire::copyFixedText(body->name, registration.WbName, 32);
    writeText(body->club, club, 32);
    writeText(body->federation, federation, 32);
    writeText(body->category, category, 52);
    // One nation stands for the whole sheet: that of the first athlete who has one. Null entries
    // are passed over.
    for (const Person *a : athletes) {
        if (a && !a->nation.isEmpty()) {
            copyToBuffer(body->nation, a->nation, 4);
            break;
        }
    }
    body->categoryKey = categoryKey(registration.Diszi, registration.m_w, registration.AK);
    body->exerciseCount = uint8_t(exerciseCount(registration));
    // The packer works in host order up to here; fields wider than a byte that are set after this
    // line would leave unswapped.
    body->swap(true);
}

void TavixProtocol::packStarter(NetStarter_t *body, const Starter_t &registration,
                                const QList<const Person *> &athletes, bool header, const QString &club,
                                const QString &sheetName, const QString &federation, int ruleYear, int flag)
{
    std::memset(body, 0, sizeof(NetStarter_t));
    // The struct has six slots and an athlete keeps the slot of his list position, so a null entry
    // leaves a zeroed gap. Its birth value 0 unpacks to day 0, an invalid date.
    for (int i = 0; i < athletes.size() && i < 6; ++i) {
        const Person *a = athletes.at(i);
        if (!a)
            continue;
        NetSprotler_t &slot = body->athletes[i];
        // Multi-byte fields of this struct are written with put16() at once, so there is no swap
        // at the end as in packNextStarter().
        put16(&slot.birth, NetStarter_t::packBirth(a->birthDate));
        slot.gender = uint8_t(a->gender);
        writeText(slot.firstName, a->vorname, 32);
        writeText(slot.lastName, a->nachname, 32);
        // The test for an empty field lets the first athlete with a nation win.
        if (!body->nation[0] && !a->nation.isEmpty())
            copyToBuffer(body->nation, a->nation, 4);
    }
    if (header) {
        writeText(body->club, club, 32);
        writeText(body->sheetName, sheetName, 32);
    }
    qDebug("Kopf: %d'%s' von '%s' Reglement =%d", registration.startNumber, qPrintable(sheetName),
           qPrintable(club), ruleYear);
    put16(&body->startNumber, quint32(registration.startNumber));
    put16(&body->ruleYear, quint32(ruleYear));
    body->gender = uint8_t(registration.m_w);
    body->discipline = uint8_t(registration.Diszi);
    body->ageClass = uint8_t(registration.AK);
    // Unlike club and sheet name, the federation is written whether or not there is a header.
    copyToBuffer(body->federation, federation, 32);
    for (int i = 0; i < Starter_t::CodePlaces; ++i)
        std::memcpy(body->codes[i], registration.code(i), 8);
    body->flag = uint8_t(flag);
}

// Without a rule book the year is 2006. With one, the year comes from its version text read as a
// date, and a text that isn't a date gives 0, so 0 and 2006 tell the two cases apart.
int TavixProtocol::ruleBookYear(QuonDB *ruleBook)
{
    if (!ruleBook)
        return 2006;
    char text[64];
    copyToBuffer(text, ruleBook->version(), sizeof(text));
    const QDate date = parseDate(text);
    return date.isValid() ? date.year() : 0;
}

// ---- group 5 ---------------------------------------------------------------

int TavixProtocol::packWholeWertung(WholeWertung *body, const Starter_t &registration,
                                    const Wertung_t *const *judgements, int count)
{
    qDebug("sendWholeWertung (%d)", count);
    // Clears just the part before the judgements. The entries that are sent get filled below, and
    // the returned length ends after the last of them, so old content behind it doesn't leave.
    std::memset(body, 0, offsetof(WholeWertung, wertung));
    put16(&body->startNumber, quint32(registration.startNumber));
    body->gender = int8_t(registration.m_w);
    body->ageClass = int8_t(registration.AK);
    NetWire::copyFixedText(body->name, registration.WbName, 32);
    for (int i = 0; i < Starter_t::CodePlaces; ++i)
        std::memcpy(body->codes[i], registration.code(i), 8);
    // The struct has room for three judgements; more are ignored and a negative count sends none.
    const int n = qBound(0, count, 3);
    for (int i = 0; i < n; ++i)
        Wertung_t::toNet(*judgements[i], &body->wertung[i]);
    // 284 bytes for frame and head plus 244 for each judgement, so two give 772. handleBueroMsg()
    // finds the number of judgements from this length alone, as no count is transmitted.
    return 284 + 244 * n;
}

int TavixProtocol::sendWholeWertung(Wertungsbogen &sheet)
{
    auto *body = reinterpret_cast<WholeWertung *>(frame(5, 1));
    const AutoDeleteList<Wertung_t> &stored = sheet.getWertungen();
    // The pointers are borrowed from the sheet, which keeps the judgements; they are needed until
    // the packing is done.
    QVector<const Wertung_t *> judgements;
    for (const Wertung_t *w : stored)
        judgements << w;
    const int length = packWholeWertung(body, *sheet.getStarter(), judgements.constData(), judgements.size());
    const TavixAddress office(AppBuero, 0, 0);
    return transmit(length, &office);
}

int TavixProtocol::sendAllKampfrichter(QString chief, QString announcer1, QString writer1, QString announcer2,
                                       QString writer2, QString announcer3, QString writer3)
{
    NetKampfrichter_t *blocks = reinterpret_cast<NetKampfrichter_t *>(frame(5, 2));
    const QString names[3][2] = {{announcer1, writer1}, {announcer2, writer2}, {announcer3, writer3}};
    // The block position stands for the jury, so a jury without names still gets its empty block.
    // The chief is the same for all three and is repeated in each.
    for (int i = 0; i < 3; ++i) {
        std::memset(&blocks[i], 0, sizeof(NetKampfrichter_t));
        writeText(blocks[i].Ansager, names[i][0], 32);
        writeText(blocks[i].Schreiber, names[i][1], 32);
        writeText(blocks[i].Obmann, chief, 32);
    }
    const TavixAddress office(AppBuero, 0, 0);
    // 4 frame bytes and three blocks of 96.
    return transmit(292, &office);
}

int TavixProtocol::sendTextMessage(NetTextMessage message, TavixAddress to)
{
    const int length = NetTextMessage::toNet(frame(5, 3), message);
    // toNet() counts the body alone, so the frame is added: "Hallo" is 10 + 4 = 14 bytes.
    return transmit(4 + length, &to);
}

// Wraps a plain text as a message of kind 2 with the current time, addressed to AppBuero. It is
// also the slot for texts coming from the io object.
int TavixProtocol::sendTextMessage(QString text)
{
    NetTextMessage message;
    message.time = QTime::currentTime();
    message.kind = 2;
    message.text = text;
    return sendTextMessage(message, TavixAddress(AppBuero, 0, 0));
}

// ---- receiving -------------------------------------------------------------

void TavixProtocol::dataReceived(const void *data, int size, TavixAddress &from)
{
    const char *payload = static_cast<const char *>(data);
    // The handlers read the sub number and compute sizes minus four without a check of their own,
    // so anything shorter than the frame has to stop here.
    if (!payload || size < FrameSize) {
        qDebug("TavixProtocol::dataReceived: payload too short: %d", size);
        return;
    }
    const int group = uchar(payload[0]);
    qDebug("TavixProtocol::dataReceived type: %d/%d", group, int(uchar(payload[1])));
    // m_sender points to the address of the message being handled. The previous value is kept and
    // put back because a slot may cause another delivery before this one ends, and the outer
    // message then still needs its own sender. The pointer mustn't be kept beyond the delivery.
    const TavixAddress *outer = m_sender;
    m_sender = &from;
    switch (group) {
    case 1: handleClockMsg(payload, size, from); break;
    case 2: handleAnzeigeMsg(payload, size, from); break;
    case 3: handleObmannMsg(payload, size, from); break;
    case 4: handleGerichtMsg(payload, size, from); break;
    case 5: handleBueroMsg(payload, size, from); break;
    default: qDebug("unknown message ID=%d", group); break;
    }
    m_sender = outer;
}

int TavixProtocol::handleClockMsg(const char *data, int size, TavixAddress &from)
{
    switch (uchar(data[1])) {
    case 1:
        // The clock has run on while the packet was under way: 90 seconds sent with an age of 2600
        // ms are reported as 93. A message that isn't exactly 6 bytes long is ignored.
        if (size == 6)
            emit startClockReceived(int(get16(data + 4) + ageSeconds()), from);
        break;
    case 2: emit stopClockReceived(from); break;
    case 3: emit resetClockReceived(from); break;
    case 4:
        if (size == 5)
            emit countDownReceived(data[4] != 0, from);
        break;
    default: qDebug("TavixProtocol::handleClockMsg unknown sub=%d", int(uchar(data[1]))); break;
    }
    // The result is 1 for ignored and unknown messages too, and dataReceived() doesn't look at it.
    return 1;
}

int TavixProtocol::handleAnzeigeMsg(const char *data, int size, TavixAddress &from)
{
    const int sub = uchar(data[1]);
    switch (sub) {
    case 1:
    case 7: {
        if (size < 180)
            qDebug("handle older NetStarterLong size: %d / %ld", size, long(sizeof(NetStarterLong)));
        // s points into this local copy, so a receiver may use it just while the signal is
        // delivered and has to copy what it wants to keep. A shorter struct from an older sender
        // arrives with its missing end as zeros.
        QByteArray body = bodyCopy(data, size, int(sizeof(NetStarterLong)));
        NetStarterLong *s = reinterpret_cast<NetStarterLong *>(body.data());
        s->swap(false);
        if (sub == 1)
            emit NextStarterReceived(s, from);
        else
            emit RequestedStarterReceived(s, from);
        break;
    }
    case 2: {
        QByteArray body = bodyCopy(data, size, int(sizeof(NetStarter)));
        NetStarter *s = reinterpret_cast<NetStarter *>(body.data());
        s->swapHead(false);
        emit AnzeigeWertungReceived(s, from);
        break;
    }
    // Copying a one-byte body makes a message without its flag read as 0, that is off, instead of
    // reading past the payload. The place and pause messages below do the same.
    case 3: emit AmpelReceived(bodyCopy(data, size, 1).at(0) != 0, from); break;
    case 4: emit PlatzReceived(int(uchar(bodyCopy(data, size, 1).at(0))), from); break;
    case 8: emit PauseReceived(bodyCopy(data, size, 1).at(0) != 0, from); break;
    case 5: {
        StartErgebnisList list;
        // The rows are allocated here and left to the list for deletion, so receivers have to copy
        // rows they want to keep.
        list.setAutoDelete(true);
        // Rounds down, so an incomplete row at the end is ignored: 23 bytes give 19 / 8 = 2 rows.
        const int n = (size - 4) / 8;
        for (int i = 0; i < n; ++i) {
            const char *e = data + 4 + 8 * i;
            auto *row = new StartErgebnisList_t();
            std::memset(row, 0, sizeof(*row));
            row->startNumber = get16(e);
            const int place = uchar(e[2]);
            // Undoes the 255 mark of sendErgebnisList(). Place 100 gives such rows a number behind
            // the usual places.
            if (place == 255) {
                row->place = 100;
                row->outOfCompetition = 1;
            } else {
                row->place = place;
            }
            row->points = int32_t(get32(e + 4));
            list.append(row);
        }
        emit ErgebnisListReceived(list, from);
        break;
    }
    case 6: {
        StarterRequestList ids;
        const int n = (size - 4) / 2;
        for (int i = 0; i < n; ++i) {
            const int id = get16(data + 4 + 2 * i);
            qDebug("Requ: %d", id);
            ids.append(id);
        }
        emit StarterRequestReceived(ids, from);
        break;
    }
    case 9: {
        QByteArray head = bodyCopy(data, size, 24);
        TrainingsData training;
        training.start = get32(head.constData());
        training.end = get32(head.constData() + 4);
        training.slotLength = get32(head.constData() + 8);
        // The sender's clock is moved forward by the travel time, so that it fits the moment of
        // arrival.
        const time_t senderTime = time_t(get32(head.constData() + 12) + ageSeconds());
        const int area = int(get32(head.constData() + 20));
        // 92 is the 28 bytes before the entries plus one entry of 64. Anything shorter carries no
        // entry, though its head is still reported.
        const int n = size >= 92 ? (size - 28) / 64 : 0;
        for (int i = 0; i < n; ++i) {
            const char *e = data + 28 + 64 * i;
            TrainingsData::Entry entry;
            entry.begin = get32(e);
            std::memcpy(entry.label, e + 4, size_t(NetWire::fieldLength(e + 4, 60)));
            training.entries.append(entry);
        }
        emit TrainingsZeitenReceived(senderTime, area, training, from);
        break;
    }
    case 10: {
        FactorList list;
        const int n = (size - 4) / 4;
        for (int i = 0; i < n; ++i) {
            FactorList::Entry e;
            e.categoryKey = get16(data + 4 + 4 * i);
            // Brings the thousandths back: 1250 becomes 1.25.
            e.factor = get16(data + 6 + 4 * i) / 1000.0;
            list.entries.append(e);
        }
        emit FactorListReceived(list, from);
        break;
    }
    case 11: {
        if (size != 68) {
            qDebug(">>>>>>>>> TavixProtocol::recvRecord  INVALID size <<<<<<<<<<<<");
            break;
        }
        const int startNumber = get16(data + 4);
        const QString text = fieldText(data + 6, 62);
        qDebug("TavixProtocol::recvRecord %d: %s", startNumber, qPrintable(text));
        emit RecordReceived(startNumber, text);
        break;
    }
    case 12: {
        QByteArray body = bodyCopy(data, size, 4);
        // A limit counts once both of its bytes are there. At 7 bytes the half value is replaced
        // by 0, and a message without a limit gives 0 as well.
        emit SiegerehrungReceived(get16(body.constData()), size >= 8 ? int(get16(body.constData() + 2)) : 0);
        break;
    }
    default: qDebug("TavixProtocol::handleAnzeigeMsg unknown sub=%d", sub); break;
    }
    return 1;
}

int TavixProtocol::handleObmannMsg(const char *data, int size, TavixAddress &from)
{
    switch (uchar(data[1])) {
    case 1: emit RequestWertungReceived(short(get16(bodyCopy(data, size, 2).constData())), from); break;
    // This signal passes a pointer to the address, which is valid during the delivery.
    case 2: emit RequestWettkampfReceived(&from); break;
    case 3: emit RequestErgebnisListReceived(from); break;
    case 4: {
        qDebug("TavixProtocol::handleObmannMsg TavixQuali");
        QualiList list;
        // Below 8 bytes there is no full entry, and the list is reported empty.
        const int n = size >= 8 ? (size - 4) / 4 : 0;
        for (int i = 0; i < n; ++i) {
            QualiList::Entry e;
            e.categoryKey = get16(data + 4 + 4 * i);
            e.points = get16(data + 6 + 4 * i);
            list.entries.append(e);
        }
        emit QualiListReceived(list, from);
        break;
    }
    case 5: emit ReadyReceived(from); break;
    default: qDebug("TavixProtocol::handleObmannMsg unknown sub=%d", int(uchar(data[1]))); break;
    }
    return 1;
}

int TavixProtocol::handleGerichtMsg(const char *data, int size, TavixAddress &from)
{
    switch (uchar(data[1])) {
    case 1: {
        QByteArray body = bodyCopy(data, size, int(sizeof(NetWettkampf_t)));
        // Decoded into a member, so the last competition received stays available after the
        // signal.
        Competition::fromNet(reinterpret_cast<NetWettkampf_t *>(body.data()), &m_competition);
        emit WettkampfReceived(m_competition, from);
        break;
    }
    case 2: {
        QByteArray body = bodyCopy(data, size, int(sizeof(NetKampfrichter_t)));
        const auto *k = reinterpret_cast<const NetKampfrichter_t *>(body.constData());
        const QString a = fieldText(k->Ansager, 32), w = fieldText(k->Schreiber, 32), o = fieldText(k->Obmann, 32);
        qDebug("Kampfrichter: '%s' '%s' '%s'", qPrintable(a), qPrintable(w), qPrintable(o));
        emit KampfrichterReceived(a, w, o, from);
        break;
    }
    case 3: {
        // The receivers import the sheet while the signal is delivered.
        QByteArray body = bodyCopy(data, size, int(sizeof(NetStarter_t)));
        // The importer is given pointers to the local body and to the sender's address, and the
        // body is gone after this case, so receivers mustn't keep the importer.
        NetImport importer(reinterpret_cast<NetStarter_t *>(body.data()), &from);
        emit StarterReceived(importer);
        break;
    }
    case 4: emit CurrentUebungReceived(get16(bodyCopy(data, size, 2).constData()), from); break;
    // This signal and the next carry no address; during the delivery m_sender still points to it.
    case 5: emit WbFreigebenReceived(); break;
    case 6: emit WbAbschliessenReceived(); break;
    case 7: {
        QByteArray body = bodyCopy(data, size, int(sizeof(NetUebungsWertung_t)));
        NetUebungsWertung_t marks;
        // Copied into a struct of its own and swapped there, so the signal passes host numbers
        // that don't depend on the buffer.
        std::memcpy(&marks, body.constData(), sizeof(marks));
        marks.swap(false);
        emit UebungsWertungReceived(marks, from);
        break;
    }
    case 8: {
        QByteArray body = bodyCopy(data, size, int(sizeof(FullWertung)));
        Wertung_t w;
        Wertung_t::fromNet(reinterpret_cast<const FullWertung *>(body.constData()), &w);
        emit FullWertungReceived(w, from);
        break;
    }
    case 9: {
        QByteArray body = bodyCopy(data, size, int(sizeof(NetStarterResponse_t)));
        const auto *r = reinterpret_cast<const NetStarterResponse_t *>(body.constData());
        emit StarterResponseReceived(int(get16(&r->id)), int(get32(&r->checksum)), r->text, from);
        break;
    }
    case 10: emit StatusRequestReceived(from); break;
    default: qDebug("TavixProtocol::handleGerichtMsg unknown sub=%d", int(uchar(data[1]))); break;
    }
    return 1;
}

int TavixProtocol::handleBueroMsg(const char *data, int size, TavixAddress &from)
{
    switch (uchar(data[1])) {
    case 1: {
        const int rest = size - 284;
        // Accepts 284, 528, 772 and 1016 bytes, for none to three judgements. The length is the
        // only sign of how many there are, so other sizes are dropped and not padded with zeros as
        // elsewhere.
        if (rest < 0 || rest % 244 != 0 || rest / 244 > 3) {
            qDebug("recvWholeWertung: invalid size %d != %ld", rest, long(sizeof(FullWertung)));
            break;
        }
        QByteArray body = bodyCopy(data, size, int(sizeof(WholeWertung)));
        const auto *whole = reinterpret_cast<const WholeWertung *>(body.constData());
        Starter_t starter;
        // The message carries just a few fields of the registration. The rest is zeroed so that
        // receivers see empty values in them.
        std::memset(static_cast<void *>(&starter), 0, sizeof(starter));
        starter.startNumber = get16(&whole->startNumber);
        starter.m_w = whole->gender;
        starter.AK = whole->ageClass;
        std::memcpy(starter.WbName, whole->name, size_t(NetWire::fieldLength(whole->name, 32)));
        for (int i = 0; i < Starter_t::CodePlaces; ++i)
            std::memcpy(starter.code(i), whole->codes[i], 8);
        WertungList list;
        list.setAutoDelete(true);
        for (int i = 0; i < rest / 244; ++i) {
            auto *w = new Wertung_t();
            Wertung_t::fromNet(&whole->wertung[i], w);
            // The jury number follows from the position in the message. It is taken before the
            // append, so the first judgement gets 1, and it replaces whatever fromNet() stored.
            w->Gericht = list.size() + 1;
            list.append(w);
        }
        emit WholeWertungReceived(starter, list, from);
        break;
    }
    case 2: {
        // Blocks missing from a short message read as empty names, and three signals are emitted
        // in any case.
        QByteArray body = bodyCopy(data, size, 3 * int(sizeof(NetKampfrichter_t)));
        const auto *k = reinterpret_cast<const NetKampfrichter_t *>(body.constData());
        for (int i = 1; i <= 3; ++i) {
            const NetKampfrichter_t &b = k[i - 1];
            const QString a = fieldText(b.Ansager, 32), w = fieldText(b.Schreiber, 32),
                          o = fieldText(b.Obmann, 32);
            qDebug("Namen(%d/%d): '%s' '%s' '%s'", int(from.area), i, qPrintable(a), qPrintable(w), qPrintable(o));
            // The sender's address is copied and its sub set to the block number. Each block then
            // reaches the receivers through the same signal as a single 4/2 message, as if it came
            // from jury 1, 2 or 3. The original stays unchanged for the next round.
            TavixAddress jury = from;
            jury.sub = quint8(i);
            emit KampfrichterReceived(a, w, o, jury);
        }
        break;
    }
    case 3: {
        QByteArray body = bodyCopy(data, size, 4 + NetTextMessage::MaxText + 1);
        NetTextMessage message;
        // The received length without the frame bounds the text, and the zero-filled copy keeps
        // the four leading bytes readable even when the body is empty.
        NetTextMessage::fromNet(body.constData(), &message, size - 4);
        emit TextMessageReceived(message, from);
        break;
    }
    default: qDebug("TavixProtocol::handleBueroMsg unknown sub=%d", int(uchar(data[1]))); break;
    }
    return 1;
}
