#include "addressdb.h"
#include "importbatch.h"
#include "testenv.h"

#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <limits>

// When the group of an import's writes ends: after its bound in writes, or
// once it has been open for the time bound. A test that needs the same
// groups on every run sets the time bound out of reach; one that sets it to
// nothing gets a group for every write.
class TstImportBatch : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    int m_files = 0;

private slots:
    void groupEnds_data()
    {
        QTest::addColumn<int>("boundMs");
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("pauseMs");
        QTest::addColumn<int>("commits");
        QTest::newRow("no time: a group for every write") << 0 << 10 << 0 << 10;
        QTest::newRow("time out of reach: groups by their writes")
            << std::numeric_limits<int>::max() << 2 * ImportBatch::MaxWrites + 50 << 0 << 3;
        QTest::newRow("a pause past the time bound ends the group") << 20 << 5 << 30 << 5;
    }
    void groupEnds()
    {
        QFETCH(int, boundMs);
        QFETCH(int, writes);
        QFETCH(int, pauseMs);
        QFETCH(int, commits);
        const int keptBound = ImportBatch::timeBound();
        ImportBatch::setTimeBound(boundMs);
        const auto restoreBound = qScopeGuard([keptBound] { ImportBatch::setTimeBound(keptBound); });
        AddressDB db;
        QVERIFY(db.open(m_dir.filePath(QStringLiteral("b%1.ldb").arg(++m_files)), false));
        QVERIFY(db.exec("CREATE TABLE probe (n INTEGER)"));
        {
            ImportBatch batch(&db);
            for (int i = 0; i < writes; ++i) {
                if (i > 0 && pauseMs > 0)
                    QThread::msleep(pauseMs);
                batch.beforeWrite();
                QVERIFY(batch.inGroup());
                QVERIFY(db.exec(QStringLiteral("INSERT INTO probe VALUES (%1)").arg(i)));
            }
            QVERIFY(batch.release());
            QCOMPARE(batch.commits(), commits);
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(db.count(QStringLiteral("probe")), writes);
    }
};

TAVIX_TEST_MAIN_CORE(TstImportBatch)
#include "tst_importbatch.moc"
