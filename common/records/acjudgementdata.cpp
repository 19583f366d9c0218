/*
 * Holds one jury's judgement as a value and moves it between three forms: the object, the fixed
 * Wertung_t record, and a table row with a companion row of times. Writing runs from insert or
 * update through sqlInsertUpdate to storeRow; reading runs through fromRow, which serves both
 * getJudgement and the leaner query for a whole competition. Rows are written and read by column
 * position, so createTable, upgradeTable, sqlInsertUpdate and fromRow must agree on the column
 * order. upgradeTable has to run before a store, because the statement also supplies values for
 * the tactical columns it adds. Further queries pick the latest judgement of juries 1 to 3 and
 * manage the marker judgements of states 5 and 6.
 */
#include "acjudgementdata.h"

#include "acjudgementlist.h"
#include "conversions.h"
#include "quondb.h"
#include "quontransaction.h"
#include "textroutines.h"
#include "wallclock.h"

#include <QDebug>

#include <cmath>
#include <cstdio>

namespace {

// Marker of the totals layout in X, W, S, O of the last entry.
const uint8_t TotalsMarker[4] = {0x19, 0x09, 0x13, 0x40};

// ID is a plain column here, not a primary key, so the table itself would accept two rows for one
// judgement; storeTimes deletes before it inserts for that reason. The column order is the one
// storeTimes writes and getJudgement reads.
const char *const TimesCreateSql = "CREATE TABLE %s ( ID INTEGER ,total INTEGER,u1 INTEGER,u2 INTEGER,u3 "
                                   "INTEGER,u4 INTEGER,u5 INTEGER,u6 INTEGER  ) ;";

// Leaves out T and tacticalPoints: the fixed record keeps those in a separate slot list, which
// toWertung fills on its own.
void copyMarks(Wertung_t::Marks &to, const ExerciseMarks &from)
{
    to.X = from.X;
    to.W = from.W;
    to.S = from.S;
    to.O = from.O;
    to.P = from.P;
}

// The reverse direction; T and tacticalPoints of the target stay as they are and are filled from
// the slot list by the constructor.
void copyMarks(ExerciseMarks &to, const Wertung_t::Marks &from)
{
    to.X = from.X;
    to.W = from.W;
    to.S = from.S;
    to.O = from.O;
    to.P = from.P;
}

QString number(qint64 v)
{
    return QString::number(v);
}

} // namespace

// marks has EntryCount elements from the start, and the code indexes it without a size check: 0 is
// before the start, 1 to ExerciseCount are the exercises, EntryCount - 1 is after the end.
ACJudgementData::ACJudgementData() : marks(EntryCount) {}

ACJudgementData::ACJudgementData(const Wertung_t &w) : marks(EntryCount)
{
    ID = w.ID;
    WbID = w.WbID;
    WettID = w.WettID;
    Startnummer = w.Startnummer;
    State = w.State;
    Gericht = w.Gericht;
    AbzugSchw = w.AbzugSchw;
    AbzugAusf = w.AbzugAusf;
    // A stored 0 becomes a valid date in 1970, not an invalid QDateTime. timeStampSeconds gives 0
    // for both, so insert treats both as having no time, although operator== tells them apart.
    timeStamp = QDateTime::fromSecsSinceEpoch(w.timeStamp);
    Ansager = decodeText(w.Ansager, Wertung_t::NameSize);
    Schreiber = decodeText(w.Schreiber, Wertung_t::NameSize);
    Obmann = decodeText(w.Obmann, Wertung_t::NameSize);
    times.total = w.timesTotal;
    times.m1 = w.timesM[0];
    times.m2 = w.timesM[1];
    times.m3 = w.timesM[2];
    times.m4 = w.timesM[3];
    times.m5 = w.timesM[4];
    times.m6 = w.timesM[5];
    copyMarks(marks[0], w.beforeStart);
    for (int k = 1; k <= Wertung_t::ExerciseCount; ++k)
        copyMarks(marks[k], w.exercises[k - 1]);
    copyMarks(marks[EntryCount - 1], w.afterEnd);
    for (const Wertung_t::Tactical &slot : w.tactical) {
        // A slot whose number lies outside 1 to ExerciseCount belongs to no exercise; skipping it
        // also keeps the index within marks.
        if (slot.exercise < 1 || slot.exercise > Wertung_t::ExerciseCount)
            continue;
        marks[slot.exercise].T = slot.count;
        marks[slot.exercise].tacticalPoints = uint16_t(slot.points);
    }
}

// Empties the values but leaves sql and status alone, which operator== does not compare either.
void ACJudgementData::clear()
{
    ID = WbID = WettID = Startnummer = Gericht = State = AbzugSchw = AbzugAusf = 0;
    timeStamp = QDateTime();
    // The elements are cleared one by one instead of clearing the list, so that marks keeps its
    // EntryCount elements.
    for (ExerciseMarks &m : marks)
        m.clear();
    Ansager.clear();
    Schreiber.clear();
    Obmann.clear();
    times.clear();
}

bool ACJudgementData::operator==(const ACJudgementData &o) const
{
    return ID == o.ID && WbID == o.WbID && WettID == o.WettID && Startnummer == o.Startnummer
           && timeStamp == o.timeStamp && Gericht == o.Gericht && State == o.State && AbzugSchw == o.AbzugSchw
           && AbzugAusf == o.AbzugAusf && marks == o.marks && Ansager == o.Ansager && Schreiber == o.Schreiber
           && Obmann == o.Obmann && times == o.times;
}

// Packs the sums into one number: X in bits 0 to 7, W from 8, S from 16, O from 24, and the
// tactical points in bits 48 to 63; bits 32 to 47 stay 0. X 3 and W 2 alone give 0x0203. Each sum
// wraps at its own width, so an X sum of 300 appears as 44 and cannot spill into W.
quint64 ACJudgementData::markTotals() const
{
    uint8_t x = 0, w = 0, s = 0, o = 0;
    uint16_t tactical = 0;
    for (const ExerciseMarks &m : marks) {
        x = uint8_t(x + m.X);
        w = uint8_t(w + m.W);
        s = uint8_t(s + m.S);
        o = uint8_t(o + m.O);
        tactical = uint16_t(tactical + m.tacticalPoints);
    }
    // In this layout the exercise entries hold difficulty values in X and W, so their sum would
    // mean nothing; the totals stand ready in entry 0. The tactical points are still the sum over
    // the entries.
    if (isTotalsLayout()) {
        const ExerciseMarks &start = marks.at(0);
        x = start.X;
        w = start.W;
        s = start.S;
        o = start.O;
    }
    return quint64(x) | quint64(w) << 8 | quint64(s) << 16 | quint64(o) << 24 | quint64(tactical) << 48;
}

// All four bytes of the last entry must match, so a single mark that happens to equal one of them
// does not switch the layout.
bool ACJudgementData::isTotalsLayout() const
{
    const ExerciseMarks &end = marks.at(EntryCount - 1);
    return end.X == TotalsMarker[0] && end.W == TotalsMarker[1] && end.S == TotalsMarker[2]
           && end.O == TotalsMarker[3];
}

// Overwrites the marks after the end. Call it before setDifficultyList, which refuses a judgement
// without the marker.
void ACJudgementData::setTotalsLayout()
{
    ExerciseMarks &end = marks[EntryCount - 1];
    end.X = TotalsMarker[0];
    end.W = TotalsMarker[1];
    end.S = TotalsMarker[2];
    end.O = TotalsMarker[3];
}

// Each value is kept in hundredths, split over two bytes with X as the high one: X 1 and W 144
// give 400, that is 4.0. Entries with P 0 count as unused and are skipped, and a judgement in the
// other layout gives an empty list.
void ACJudgementData::difficultyList(QList<DifficultyEntry> &list) const
{
    list.clear();
    if (!isTotalsLayout())
        return;
    for (int k = 1; k <= Wertung_t::ExerciseCount; ++k) {
        const ExerciseMarks &m = marks.at(k);
        if (m.P != 0)
            list.append(DifficultyEntry(m.P, (m.X * 256 + m.W) / 100.0));
    }
}

// Writes list element k - 1 into exercise k, zeroes the exercises beyond the list and recomputes
// AbzugSchw. Without the totals layout nothing is changed.
bool ACJudgementData::setDifficultyList(const QList<DifficultyEntry> &list)
{
    if (!isTotalsLayout())
        return false;
    int sum = 0;
    for (int k = 1; k <= Wertung_t::ExerciseCount; ++k) {
        ExerciseMarks &m = marks[k];
        if (k - 1 < list.size()) {
            const DifficultyEntry &e = list.at(k - 1);
            // Tenths of a point, a half to the even neighbour, in hundredths.
            const int h = int(std::lrint(e.value * 10) * 10);
            // A value of 3.25 becomes 32 tenths, so h is 320 and is stored as X 1 and W 64;
            // difficultyList then reads it back as 3.2.
            m.P = uint8_t(e.percentage);
            m.X = uint8_t((h >> 8) & 0xff);
            m.W = uint8_t(h & 0xff);
            // The percentage of the value in whole hundredths, with the fraction cut off for each
            // entry before adding: 50 percent of 320 adds 160.
            sum += e.percentage * h / 100;
        } else {
            m.P = m.X = m.W = 0;
        }
    }
    AbzugSchw = sum;
    // False when the list was longer than the exercises; the leading elements have been stored all
    // the same and the surplus is ignored.
    return list.size() <= Wertung_t::ExerciseCount;
}

// An invalid time is written as 0, the value insert takes as a missing time.
qint64 ACJudgementData::timeStampSeconds() const
{
    return timeStamp.isValid() ? timeStamp.toSecsSinceEpoch() : 0;
}

// Fills the caller's record and returns the same reference. It is cleared first, because only as
// many tactical slots are written below as there are entries with a count.
Wertung_t &ACJudgementData::toWertung(Wertung_t &w) const
{
    w.clear();
    w.ID = ID;
    w.WbID = WbID;
    w.WettID = WettID;
    w.Startnummer = Startnummer;
    w.State = State;
    w.Gericht = Gericht;
    w.AbzugSchw = AbzugSchw;
    w.AbzugAusf = AbzugAusf;
    w.timeStamp = int32_t(timeStampSeconds());
    copyToBuffer(w.Ansager, Ansager, Wertung_t::NameSize);
    copyToBuffer(w.Schreiber, Schreiber, Wertung_t::NameSize);
    copyToBuffer(w.Obmann, Obmann, Wertung_t::NameSize);
    w.timesTotal = uint16_t(times.total);
    w.timesM[0] = times.m1;
    w.timesM[1] = times.m2;
    w.timesM[2] = times.m3;
    w.timesM[3] = times.m4;
    w.timesM[4] = times.m5;
    w.timesM[5] = times.m6;
    copyMarks(w.beforeStart, marks.at(0));
    for (int k = 1; k <= Wertung_t::ExerciseCount; ++k)
        copyMarks(w.exercises[k - 1], marks.at(k));
    copyMarks(w.afterEnd, marks.at(EntryCount - 1));
    int slot = 0;
    // Packs the entries with a T other than 0 into consecutive slots in ascending order, each slot
    // carrying its entry number. Tactical points of an entry whose T is 0 are therefore not passed
    // on.
    for (int k = 0; k < EntryCount; ++k) {
        const ExerciseMarks &m = marks.at(k);
        if (m.T == 0)
            continue;
        // The record has a fixed number of slots; further entries are dropped with a warning
        // instead of being written past the array.
        if (slot >= Wertung_t::TacticalSlots) {
            qWarning("ACJudgementData::toWertung too many tactical!");
            break;
        }
        w.tactical[slot].exercise = uint8_t(k);
        w.tactical[slot].count = m.T;
        w.tactical[slot].points = m.tacticalPoints;
        ++slot;
    }
    return w;
}

void ACJudgementData::dump() const
{
    qDebug().noquote() << "ACJudgementData: " << ID << WbID << WettID << Startnummer
                       << timeStamp.toString(Qt::ISODate);
    qDebug().noquote() << "jury=" << Gericht << "state=" << State << "devalDifficulty=" << AbzugSchw
                       << "devalPerformance=" << AbzugAusf;
    qDebug().noquote() << "Announcer=" << Ansager << "Writer=" << Schreiber << "Chief=" << Obmann;
    for (int k = 0; k < marks.size(); ++k) {
        const ExerciseMarks &m = marks.at(k);
        qDebug().noquote() << QStringLiteral("%1: X=%2 W=%3 S=%4 O=%5 P=%6 T=%7 tactical=%8")
                                  .arg(k)
                                  .arg(m.X)
                                  .arg(m.W)
                                  .arg(m.S)
                                  .arg(m.O)
                                  .arg(m.P)
                                  .arg(m.T)
                                  .arg(m.tacticalPoints);
    }
    qDebug().noquote() << "Times:" << times.total << times.m1 << times.m2 << times.m3 << times.m4 << times.m5
                       << times.m6;
}

// ---- table code ----

QString &ACJudgementData::sqlInsertUpdate()
{
    // The statement names no columns, so the values must follow the table order exactly: twelve
    // leading columns, five marks per exercise, four each for before the start and after the end,
    // then the tactical triples. The result stays in the member sql, and the returned reference
    // shows the new text after the next call.
    sql = QStringLiteral("INSERT OR REPLACE INTO %1 VALUES ( ").arg(QLatin1String(tableName()));
    // NULL lets SQLite assign a new row id; with a given ID, the OR REPLACE part swaps out the
    // whole stored row.
    sql += ID < 1 ? QStringLiteral("NULL") : number(ID);
    for (qint64 v : {qint64(WbID), qint64(WettID), qint64(Startnummer), timeStampSeconds(), qint64(State),
                     qint64(Gericht)})
        sql += QLatin1String(", ") + number(v);
    for (const QString *name : {&Ansager, &Schreiber, &Obmann})
        sql += QLatin1String(", \"") + sqlSafe(*name) + QLatin1Char('"');
    sql += QLatin1String(", ") + number(AbzugSchw) + QLatin1String(", ") + number(AbzugAusf);
    for (int k = 1; k <= Wertung_t::ExerciseCount; ++k) {
        const ExerciseMarks &m = marks.at(k);
        for (int v : {m.X, m.W, m.S, m.O, m.P})
            sql += QLatin1String(", ") + number(v);
        // The blank after each group matters only for the text comparison with the fixed record's
        // statement at the end.
        sql += QLatin1Char(' ');
    }
    // These two entries have no P column, so a P set on them is not stored.
    for (int k : {0, EntryCount - 1}) {
        const ExerciseMarks &m = marks.at(k);
        for (int v : {m.X, m.W, m.S, m.O})
            sql += QLatin1String(", ") + number(v);
        sql += QLatin1Char(' ');
    }
    // The table has nine tactical triples: a judgement with more tactical
    // entries is stored with its first nine rather than not at all.
    int triples = 0;
    for (int k = 0; k < EntryCount; ++k) {
        const ExerciseMarks &m = marks.at(k);
        if (m.T == 0)
            continue;
        if (triples < MaxTactical) {
            sql += QStringLiteral(", %1, %2, %3 ").arg(k).arg(m.T).arg(m.tacticalPoints);
        }
        // Counts on past the limit so that the warning below can tell that entries were left out.
        ++triples;
    }
    // Fills the unused triples with zeros, since an insert without column names needs a value for
    // each column; fromRow skips a triple whose number is 0.
    for (int n = triples; n < MaxTactical; ++n)
        sql += QLatin1String(", 0, 0, 0 ");
    sql += QLatin1String(");");
    if (triples > MaxTactical)
        qWarning("ACJudgementData::sqlInsertUpdate too many tactical!");

    // The fixed record must describe the same row.
    Wertung_t w;
    toWertung(w);
    char buffer[Wertung_t::SqlBufferSize];
    const QString other = decodeText(Wertung_t::toSql(buffer, w)).simplified();
    // A difference is only logged; the statement built here is returned either way.
    if (other != sql) {
        qDebug().noquote() << "SQL statement differ ACJudgementData:" << sql;
        qDebug().noquote() << "Wertung:" << other;
    }
    return sql;
}

// Needs a sheet, so a WbID below 1 gives -1 and leaves the record untouched. Otherwise ID is
// overwritten with the new row id, or with -1 when storing fails.
int ACJudgementData::insert(QuonDB &db)
{
    if (WbID < 1)
        return -1;
    // Any earlier ID is dropped so that the statement carries NULL and storeRow asks for the new
    // row id; a copy of a stored judgement thus becomes a second row instead of replacing the
    // first.
    ID = 0;
    // A record that carries its time keeps it (the juries of one release
    // share the release's); one without is stamped now, in whole seconds, so
    // the stored time stamp is what the record then holds.
    if (timeStampSeconds() <= 0)
        timeStamp = QDateTime::fromSecsSinceEpoch(WallClock::now());
    const int id = storeRow(db, sqlInsertUpdate());
    ID = id;
    return id;
}

// Rewrites the whole row under its ID, including the time stamp as it stands; unlike insert it
// does not stamp a missing time.
bool ACJudgementData::update(QuonDB &db)
{
    if (ID <= 0) {
        status = QuonDB::StatusInvalidIndex;
        return false;
    }
    return storeRow(db, sqlInsertUpdate()) > 0;
}

int ACJudgementData::storeRow(QuonDB &db, const QString &statement)
{
    // The row and its times are one commit: a judgement is never stored
    // without its times, nor left half stored.
    QuonTransaction group(db);
    if (!group.isActive())
        return -1;
    int id = ID;
    // For a new row exec delivers the row id through the pointer; for an existing one the null
    // pointer leaves id at ID. The times are written only in states 2 and 4, and only after the
    // row, because they need its id. In other states the times table is not touched.
    const bool stored = db.exec(statement, ID > 0 ? nullptr : &id) && id > 0
                        && ((State != 2 && State != 4) || storeTimes(db, id, times));
    // Commits only when every step succeeded, and the id counts as valid only once the commit has
    // succeeded too.
    return stored && group.commit() ? id : -1;
}

// Replaces the times of a judgement by deleting and inserting, as the table has no key that would
// make an insert replace the old row. The two steps belong in one transaction, which storeRow
// opens.
bool ACJudgementData::storeTimes(QuonDB &db, int id, const JudgementTimes &t)
{
    if (!removeTimes(db, id))
        return false;
    const QString statement = QStringLiteral("INSERT INTO %1 VALUES (%2, %3, %4, %5, %6, %7, %8, %9);")
                                  .arg(QLatin1String(timesTableName()))
                                  .arg(id)
                                  .arg(t.total)
                                  .arg(t.m1)
                                  .arg(t.m2)
                                  .arg(t.m3)
                                  .arg(t.m4)
                                  .arg(t.m5)
                                  .arg(t.m6);
    qDebug().noquote() << statement;
    return db.exec(statement);
}

bool ACJudgementData::removeTimes(QuonDB &db, int id)
{
    return db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2;").arg(QLatin1String(timesTableName())).arg(id));
}

// Removes the judgements of one sheet, or those of all sheets when wbId is 0 or less, so a caller
// must not pass an unset id by mistake.
bool ACJudgementData::removeAll(QuonDB &db, int wbId)
{
    // The times of the judgements go with them, in the same group: a row id
    // that SQLite hands out again must not find old times.
    QString statement;
    // The times go first: their subquery finds the ids through the judgement rows, which the
    // second statement deletes. The check for the table keeps the group from failing on a database
    // that has no times table yet.
    if (db.hasTable(QLatin1String(timesTableName()))) {
        statement += QStringLiteral("DELETE FROM %1").arg(QLatin1String(timesTableName()));
        if (wbId > 0)
            statement += QStringLiteral(" WHERE ID IN (SELECT ID FROM %1 WHERE WbID = %2)")
                             .arg(QLatin1String(tableName()))
                             .arg(wbId);
        statement += QLatin1Char(';');
    }
    statement += QStringLiteral("DELETE FROM %1").arg(QLatin1String(tableName()));
    if (wbId > 0)
        statement += QStringLiteral(" WHERE WbID = %1").arg(wbId);
    statement += QLatin1Char(';');
    return db.removeGroup(statement);
}

// One row of "wertung" read by column position; the times stay empty. A
// full row is that of "SELECT *"; otherwise the row holds the first twelve
// columns and then the tactical groups, and the marks of the exercises stay 0.
ACJudgementData ACJudgementData::fromRow(const QStringList &row, bool full, LocalTimes &times)
{
    ACJudgementData j;
    // Columns missing at the end of a short row read as 0 or as empty text, so a table without the
    // later columns can still be read.
    auto value = [&row](int i) { return i < row.size() ? textToInt(row.at(i)) : 0; };
    auto text = [&row](int i) { return i < row.size() ? row.at(i) : QString(); };
    j.ID = value(0);
    j.WbID = value(1);
    j.WettID = value(2);
    j.Startnummer = value(3);
    const qint64 stamp = value(4);
    // Judgements released together share a time stamp, so the converted time is kept per second
    // value and reused across the rows of one query.
    auto known = times.constFind(stamp);
    if (known == times.constEnd())
        known = times.insert(stamp, QDateTime::fromSecsSinceEpoch(stamp));
    j.timeStamp = known.value();
    j.State = value(5);
    j.Gericht = value(6);
    j.Ansager = text(7);
    j.Schreiber = text(8);
    j.Obmann = text(9);
    j.AbzugSchw = value(10);
    j.AbzugAusf = value(11);
    // Five columns per exercise, starting at column 12: column 20 lies 8 further on, so it belongs
    // to exercise 8 / 5 + 1 = 2 and, with remainder 3, is its O. The last one, 161, is P of
    // exercise 30.
    for (int p = 12; full && p < 162; ++p) {
        ExerciseMarks &m = j.marks[(p - 12) / 5 + 1];
        const uint8_t v = uint8_t(value(p));
        switch ((p - 12) % 5) {
        case 0: m.X = v; break;
        case 1: m.W = v; break;
        case 2: m.S = v; break;
        case 3: m.O = v; break;
        default: m.P = v; break;
        }
    }
    // Columns 162 to 165 belong to the entry before the start, 166 to 169 to the one after the
    // end.
    for (int e = 0; full && e < 2; ++e) {
        ExerciseMarks &m = j.marks[e == 0 ? 0 : EntryCount - 1];
        const int p = 162 + 4 * e;
        m.X = uint8_t(value(p));
        m.W = uint8_t(value(p + 1));
        m.S = uint8_t(value(p + 2));
        m.O = uint8_t(value(p + 3));
    }
    // Reads whole triples up to the end of the row, so the number of tactical groups follows from
    // the row length. In the short form they come directly after the leading columns.
    for (int p = full ? FirstTacticalColumn : LeadingColumns; p + 2 < row.size(); p += 3) {
        const int n = value(p), c = value(p + 1), points = value(p + 2);
        if (n >= 1 && n <= Wertung_t::ExerciseCount) {
            j.marks[n].T = uint8_t(c);
            j.marks[n].tacticalPoints = uint16_t(points);
        } else if (n != 0) {
            qDebug("tactical out-of-range: %d %d %d ", n, c, points);
        }
    }
    return j;
}

// Replaces list with the matching judgements and their times. The query sets no order, so callers
// should not rely on one.
bool ACJudgementData::getJudgement(QuonDB &db, ACJudgementList &list, const JudgementFilter *filter)
{
    list.clear();
    QString query = QStringLiteral("SELECT * FROM ") + QLatin1String(tableName());
    if (filter) {
        // An ID takes precedence and the other two fields are then ignored. Otherwise WbID
        // restricts only when above 0, while WettID restricts from 0 on: 0 selects the rows stored
        // with WettID 0, and a negative value means any.
        if (filter->ID != 0) {
            query += QStringLiteral(" WHERE ID = %1").arg(filter->ID);
        } else {
            QString joiner = QStringLiteral(" WHERE ");
            if (filter->WbID > 0) {
                query += joiner + QStringLiteral("WbID = \"%1\"").arg(filter->WbID);
                joiner = QStringLiteral(" AND ");
            }
            if (filter->WettID >= 0)
                query += joiner + QStringLiteral("WettID = \"%1\"").arg(filter->WettID);
        }
    }
    query += QLatin1Char(';');

    QuonDBResult result;
    if (!db.select(query, result)) {
        qDebug().noquote() << "getJudgement failed: " + db.lastError();
        return false;
    }
    LocalTimes times;
    for (const QStringList &row : qAsConst(result.rows)) {
        ACJudgementData j = fromRow(row, true, times);
        QuonDBResult timesRows;
        // One further query per judgement. If it fails, the judgement is still delivered with
        // empty times; if it finds no row, the times keep the initial state of a new record.
        if (db.select(QStringLiteral("SELECT * FROM %1 WHERE ID = %2;").arg(QLatin1String(timesTableName())).arg(j.ID),
                      timesRows)) {
            for (const QStringList &t : qAsConst(timesRows.rows)) {
                auto tv = [&t](int i) { return i < t.size() ? textToInt(t.at(i)) : 0; };
                j.times.total = uint32_t(tv(1));
                j.times.m1 = int8_t(tv(2));
                j.times.m2 = int8_t(tv(3));
                j.times.m3 = int8_t(tv(4));
                j.times.m4 = int8_t(tv(5));
                j.times.m5 = int8_t(tv(6));
                j.times.m6 = int8_t(tv(7));
            }
            qDebug("Times for %d: %s %d,%d,%d,%d,%d,%d", j.ID, formatSeconds(int(j.times.total)), j.times.m1,
                   j.times.m2, j.times.m3, j.times.m4, j.times.m5, j.times.m6);
        } else {
            j.times.clear();
        }
        list.append(j);
    }
    return true;
}

// Appends at most one judgement per jury, in the order 1, 2, 3, without clearing list first.
// stateOut ends as the state of the last jury that has one: with state 2 from jury 1 and state 5
// from jury 3 it is 5. Without any judgement it stays as the caller set it.
void ACJudgementData::latestOfJuries(const ACJudgementList &all, ACJudgementList &list, int *stateOut)
{
    for (int jury = 1; jury <= 3; ++jury) {
        const ACJudgementData *kept = nullptr;
        for (const ACJudgementData &j : all) {
            if (j.Gericht != jury)
                continue;
            // The strict comparison keeps the first of several judgements with equal time stamps,
            // so the order of the input decides such ties.
            if (!kept || kept->timeStamp < j.timeStamp) {
                kept = &j;
                if (stateOut)
                    *stateOut = j.State;
            }
        }
        if (kept)
            list.append(*kept);
    }
}

// Both ids must be above 0. The state is preset to 7, which therefore remains when no jury has a
// judgement or the query fails.
bool ACJudgementData::getLatestOfJuries(QuonDB &db, ACJudgementList &list, int wbId, int wettId, int *stateOut)
{
    list.clear();
    if (stateOut)
        *stateOut = 7;
    if (wbId <= 0 || wettId <= 0)
        return false;
    ACJudgementList all;
    const JudgementFilter filter(0, wbId, wettId);
    const bool ok = getJudgement(db, all, &filter);
    latestOfJuries(all, list, stateOut);
    return ok;
}

// Does for all sheets of a competition what getLatestOfJuries does for one, with one query for the
// judgements instead of several per sheet. The price is that the results carry no times and no
// exercise marks. A sheet without judgements has no entry in sheets.
bool ACJudgementData::getLatestResultsOfCompetition(QuonDB &db, int wettId, QHash<int, LatestOfJuries> &sheets)
{
    sheets.clear();
    if (wettId <= 0)
        return false;
    // The columns that "SELECT *" gives a judgement's result from: the first
    // twelve and, from the first tactical group on, every column to the end.
    QuonDBResult described;
    if (!db.describeTable(QLatin1String(tableName()), described))
        return false;
    // The names come from the table itself, so the number of tactical columns need not be known
    // here. Leaving out the columns between the two parts gives exactly the short row that fromRow
    // expects with full set to false.
    QStringList columns = described.names.mid(0, LeadingColumns);
    columns += described.names.mid(FirstTacticalColumn);
    for (QString &column : columns)
        column = QLatin1Char('"') + column + QLatin1Char('"');
    // Every judgement of the competition in one pass, each sheet's in the
    // order in which the query of one sheet finds them.
    QuonDBResult result;
    if (!db.select(QStringLiteral("SELECT %1 FROM %2 WHERE WettID = %3 ORDER BY ID;")
                       .arg(columns.join(QLatin1Char(',')), QLatin1String(tableName()))
                       .arg(wettId),
                   result)) {
        qDebug().noquote() << "getJudgement failed: " + db.lastError();
        return false;
    }
    QHash<int, ACJudgementList> bySheet;
    QList<int> order;
    LocalTimes times;
    for (const QStringList &row : qAsConst(result.rows)) {
        const ACJudgementData j = fromRow(row, false, times);
        // Rows without a sheet are left out, in line with getLatestOfJuries, which refuses such an
        // id.
        if (j.WbID <= 0)
            continue;
        auto found = bySheet.find(j.WbID);
        if (found == bySheet.end()) {
            found = bySheet.insert(j.WbID, ACJudgementList());
            order << j.WbID;
        }
        found->append(j);
    }
    for (int wbId : qAsConst(order)) {
        LatestOfJuries &latest = sheets[wbId];
        latest.state = 7;
        latestOfJuries(bySheet.value(wbId), latest.judgements, &latest.state);
    }
    return true;
}

// Deletes one judgement and its times. The result is that of the judgement row alone; a failure to
// remove the times is not reported.
bool ACJudgementData::remove(QuonDB &db, int id)
{
    // In a filter an ID of 0 means that no ID is given, so the check below would look at other
    // rows.
    if (id == 0)
        return false;
    ACJudgementList found;
    const JudgementFilter filter(id, 0, 0);
    if (getJudgement(db, found, &filter)) {
        for (const ACJudgementData &j : qAsConst(found)) {
            // A judgement that belongs to a competition is kept, except for the markers of state 5
            // or 6, which setAttestFehlt creates and must be able to replace.
            if (j.WettID != 0 && j.State != 5 && j.State != 6) {
                qDebug() << "Wettkampf Wertungen können nicht gelöscht werden!";
                return false;
            }
        }
    }
    const bool ok = db.exec(QStringLiteral("DELETE FROM %1 WHERE ID = %2;").arg(QLatin1String(tableName())).arg(id));
    if (ok)
        removeTimes(db, id);
    return ok;
}

// Removes the markers of one sheet and leaves its other judgements alone. wbId must be above 0,
// since the filter would otherwise cover every sheet of the competition. It stops at the first
// failure, with the markers before it already deleted; finding none counts as success.
bool ACJudgementData::removeAttestFehlt(QuonDB &db, int wbId, int wettId)
{
    ACJudgementList found;
    const JudgementFilter filter(0, wbId, wettId);
    getJudgement(db, found, &filter);
    for (const ACJudgementData &j : qAsConst(found)) {
        if ((j.State == 5 || j.State == 6) && !remove(db, j.ID))
            return false;
    }
    return true;
}

// Stores a marker in place of the sheet's judgement, state 5 with attest and 6 without, and
// replaces an earlier marker.
bool ACJudgementData::setAttestFehlt(QuonDB &db, int wbId, int wettId, bool attest)
{
    ACJudgementList found;
    const JudgementFilter filter(0, wbId, wettId);
    getJudgement(db, found, &filter);
    // One judgement in any other state is enough to refuse, and this is checked before anything is
    // deleted.
    for (const ACJudgementData &j : qAsConst(found)) {
        if (j.State != 5 && j.State != 6)
            return false;
    }
    if (!removeAttestFehlt(db, wbId, wettId))
        return false;
    ACJudgementData j;
    j.WbID = wbId;
    j.WettID = wettId;
    // A jury number from 1 to 3 is needed for latestOfJuries to find the marker and report its
    // state.
    j.Gericht = 1;
    j.State = attest ? 5 : 6;
    return j.insert(db) > 0;
}

// Creates the table with its first 12 + 150 + 8 = 170 columns only. The tactical columns come from
// upgradeTable in every case, so new and older tables get them in the same order.
bool ACJudgementData::createTable(QuonDB &db)
{
    if (!db.hasTable(QLatin1String(tableName()))) {
        QString create = QStringLiteral(
            "CREATE TABLE %s ( ID INTEGER PRIMARY KEY,WbID INTEGER,WettID INTEGER,Startnummer INTEGER,timeStamp "
            "INTEGER,State   INT,Gericht INT,Ansager VARCHAR(32),Schreiber VARCHAR(32),Obmann "
            "VARCHAR(32),AbzugSchw INT , AbzugAusf INT,");
        QStringList columns;
        // Gives X1, W1, S1, O1, P1, X2 and so on, the sequence that fromRow takes apart by
        // division.
        for (int k = 1; k <= Wertung_t::ExerciseCount; ++k) {
            for (const char *field : {"X", "W", "S", "O", "P"})
                columns << QStringLiteral("%1%2 INT").arg(QLatin1String(field)).arg(k);
        }
        for (const char *group : {"A", "E"}) {
            for (const char *field : {"X", "W", "S", "O"})
                columns << QStringLiteral("%1_%2 INT").arg(QLatin1String(group), QLatin1String(field));
        }
        create += columns.join(QLatin1Char(',')) + QStringLiteral(" ) ;");
        create.replace(QLatin1String("%s"), QLatin1String(tableName()));
        if (!db.exec(create))
            return false;
    }
    return upgradeTable(db);
}

// Can be repeated: it adds only what is absent. On a closed or locked database it does nothing and
// still returns true, so true does not prove that the columns exist.
bool ACJudgementData::upgradeTable(QuonDB &db)
{
    if (!db.isOpen() || db.isReadLocked() || db.isWriteLocked())
        return true;
    bool ok = db.hasTable(QLatin1String(timesTableName()));
    if (!ok)
        ok = db.exec(QString::fromLatin1(TimesCreateSql).replace(QLatin1String("%s"), QLatin1String(timesTableName())));
    QuonDBResult columns;
    db.describeTable(QLatin1String(tableName()), columns);
    for (int n = 1; n <= MaxTactical; ++n) {
        // The LFD column stands for its whole group; if it is there, CNT and PKT are not checked.
        if (columns.names.contains(QStringLiteral("T%1_LFD").arg(n)))
            continue;
        // SQLite appends an added column at the end, so this order yields the triples of number,
        // count and points that fromRow reads. On a table of 170 columns T1_LFD, T1_CNT and T1_PKT
        // get positions 170 to 172. After a failure no further column is added.
        for (const char *part : {"LFD", "CNT", "PKT"}) {
            if (!ok)
                break;
            const QString alter = QStringLiteral("ALTER TABLE %1 ADD COLUMN T%2_%3 INT;")
                                      .arg(QLatin1String(tableName()))
                                      .arg(n)
                                      .arg(QLatin1String(part));
            ok = db.exec(alter);
            qDebug().noquote() << alter;
        }
    }
    return ok;
}
