#pragma once

#include <QString>
#include <functional>

class QWidget;

// How a program with one window starts, beyond its window.
struct ProgramStart
{
    // Keeps to one running copy per user and computer under this name (a
    // second start hands its arguments over and returns 1); empty: no guard.
    QString singleInstance;
    // Where a caller can step in: once the application object exists (before
    // the window is made), and once the window is shown.
    std::function<void()> applicationReady;
    std::function<void(QWidget *)> windowShown;
};

// The start of a program with one window: the application object (the C
// number format that it took from the desktop put back), the single-instance
// guard when asked for, quitting when the last window closes, the debug log,
// then the window that makeWindow builds, shown until the event loop ends
// and deleted before the application object.
// Returns the process's exit code.
int runProgram(int argc, char *argv[], const std::function<QWidget *()> &makeWindow,
               const ProgramStart &start = ProgramStart());
