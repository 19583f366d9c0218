#pragma once

#include <QString>

// Where the exercise clock's tones go: recorded sound files through Qt
// Multimedia and the system beep in the programs; tests install a recorder.
class ClockSoundSink
{
public:
    virtual ~ClockSoundSink() = default;
    virtual void play(const QString &file) = 0;
    virtual void beep() = 0;

    // The sink in use; never null.
    static ClockSoundSink *instance();
    // Installs a sink (not owned); null restores the system one.
    static void setInstance(ClockSoundSink *sink);
};
