#include "logcapture.h"
#include "testenv.h"

#include <QThread>
#include <QtTest>
#include <atomic>
#include <memory>

class TstLogCapture : public QObject
{
    Q_OBJECT

private slots:
    // A capture made inside another takes the messages while it lives and
    // hands them back when it goes.
    void nestedCaptures()
    {
        LogCapture outer;
        qDebug("one");
        {
            LogCapture inner;
            qDebug("two");
            QCOMPARE(inner.lines(), QStringList{QStringLiteral("two")});
        }
        qDebug("three");
        QCOMPARE(outer.lines(), (QStringList{QStringLiteral("one"), QStringLiteral("three")}));
    }

    // Other threads log (as a transport's heartbeat does) while captures are
    // made and destroyed: every capture sees its own lines, nothing crashes.
    void threadsLogWhileCapturesGo()
    {
        LogCapture outer; // keeps the other threads' lines out of the test's output
        std::atomic<bool> stop{false};
        std::unique_ptr<QThread> loggers[2];
        for (auto &logger : loggers) {
            logger.reset(QThread::create([&stop] {
                while (!stop.load())
                    qDebug("heartbeat");
            }));
            logger->start();
        }
        QTRY_VERIFY(outer.countStartingWith(QStringLiteral("heartbeat")) > 0); // they are logging
        for (int i = 0; i < 300; ++i) {
            LogCapture capture;
            qDebug("own line %d", i);
            QVERIFY(capture.contains(QStringLiteral("own line %1").arg(i)));
        }
        stop = true;
        for (auto &logger : loggers)
            QVERIFY(logger->wait(10000));
    }
};

TAVIX_TEST_MAIN_CORE(TstLogCapture)
#include "tst_logcapture.moc"
