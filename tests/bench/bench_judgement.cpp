#include "benchharness.h"

#include "acjudgementdata.h"
#include "quontransaction.h"
#include "wettkampfdb.h"

#include <QDir>

// Storing a jury's final judgement with its times, as every release does for
// each jury, against a bare insert and commit of the same row in the same
// database (write-ahead log, full syncs): what the judgement store adds to the
// one commit a stored row costs.
namespace {

const int PerStep = 20; // judgements stored per timed step

ACJudgementData finalJudgement(int sheet, int jury)
{
    ACJudgementData j;
    j.WbID = sheet;
    j.WettID = 1;
    j.Startnummer = sheet;
    j.Gericht = jury;
    j.State = 4;
    j.AbzugSchw = 120;
    j.AbzugAusf = 340;
    j.Ansager = QStringLiteral("Ansager");
    j.Schreiber = QStringLiteral("Schreiber");
    j.Obmann = QStringLiteral("Obmann");
    for (int k = 1; k <= 4; ++k)
        j.marks[k].X = uint8_t(k);
    j.times.total = 312;
    j.times.m1 = 3;
    return j;
}

} // namespace

TAVIX_BENCH(JudgementStore)
{
    for (int size : Bench::options().sizes) {
        const QString path = QDir(Bench::workDir()).filePath(QStringLiteral("judgements%1.ldb").arg(size));
        WettkampfDB db;
        if (!db.open(path, false)) {
            Bench::fail(QStringLiteral("JudgementStore"), db.lastError());
            return;
        }
        {
            // The judgements stored before: size of them.
            QuonTransaction filled(db);
            for (int i = 0; i < size; ++i) {
                ACJudgementData j = finalJudgement(1000 + i / 3, 1 + i % 3);
                db.insertJudgement(j);
            }
            filled.commit();
        }
        int sheet = 100000;
        const Bench::Step suite = [&] {
            for (int i = 0; i < PerStep; ++i) {
                ACJudgementData j = finalJudgement(++sheet, 1);
                if (db.insertJudgement(j) <= 0)
                    return false;
            }
            return true;
        };
        const Bench::Step floor = [&] {
            for (int i = 0; i < PerStep; ++i) {
                ACJudgementData j = finalJudgement(++sheet, 1);
                j.timeStamp = QDateTime::fromSecsSinceEpoch(1800000000);
                if (db.execInsert(j.sqlInsertUpdate()) <= 0)
                    return false;
            }
            return true;
        };
        Bench::compare(QStringLiteral("Final judgement with its times stored"),
                       QStringLiteral("%1 stored, %2 per step").arg(size).arg(PerStep),
                       QStringLiteral("a bare insert and commit of the same row, same settings"), suite, floor);
        db.close();
    }
}
