/*
 * Hands out one process-wide sink for tones, falling back to Qt's sound and beep calls while none
 * is installed.
 */
#include "clocksoundsink.h"

#include <QApplication>
#include <QSound>

namespace {

class SystemSoundSink : public ClockSoundSink
{
public:
    void play(const QString &file) override { QSound::play(file); }
    void beep() override { QApplication::beep(); }
};

ClockSoundSink *installed = nullptr;

} // namespace

ClockSoundSink *ClockSoundSink::instance()
{
    static SystemSoundSink system;
    return installed ? installed : &system;
}

void ClockSoundSink::setInstance(ClockSoundSink *sink)
{
    // Only the pointer is kept, so reset it before the sink is destroyed.
    installed = sink;
}
