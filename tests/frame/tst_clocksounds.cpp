#include "testenv.h"

#include <QFile>

// The minute tones the build makes for the clock: WAVE/0.wav to WAVE/5.wav in
// the programs' working folder, 16-bit mono PCM; minute n has n beeps, 0 one long tone.
class TstClockSounds : public QObject
{
    Q_OBJECT

private slots:
    void tonesExist()
    {
        QList<int> lengths;
        for (int n = 0; n <= 5; ++n) {
            QFile f(TestEnv::binaryDir() + QStringLiteral("/bin/WAVE/%1.wav").arg(n));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            const QByteArray head = f.read(44);
            QCOMPARE(head.left(4), QByteArray("RIFF"));
            QCOMPARE(head.mid(8, 8), QByteArray("WAVEfmt "));
            QCOMPARE(head.mid(36, 4), QByteArray("data"));
            const QByteArray samples = f.readAll();
            // Count the beeps: runs of sound separated by silence.
            int beeps = 0;
            bool inTone = false;
            int quiet = 0;
            for (int i = 0; i + 1 < samples.size(); i += 2) {
                const qint16 v = qint16(uchar(samples[i]) | (uchar(samples[i + 1]) << 8));
                if (qAbs(v) > 1000) {
                    if (!inTone)
                        ++beeps;
                    inTone = true;
                    quiet = 0;
                } else if (++quiet > 200) {
                    inTone = false;
                }
            }
            QCOMPARE(beeps, n == 0 ? 1 : n);
            lengths << samples.size();
        }
        QVERIFY(lengths.at(0) > lengths.at(1)); // the long final tone
    }
};

TAVIX_TEST_MAIN_CORE(TstClockSounds)
#include "tst_clocksounds.moc"
