#include "benchharness.h"

#include <QByteArray>

// The frame's own check: two sides of equal work measure near 1x. A reader
// sees how much noise the machine adds to every other ratio.
TAVIX_BENCH(Noise)
{
    const Bench::Step work = [] {
        QByteArray a(1 << 20, 'x');
        return qChecksum(a.constData(), uint(a.size())) != 0;
    };
    Bench::compare(QStringLiteral("Noise (equal work on both sides)"), QStringLiteral("1 MiB"),
                   QStringLiteral("same"), work, work);
}
