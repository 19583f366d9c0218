#pragma once

#include <functional>

class QWidget;

// The start of a program with one window: the application object (the C
// number format that it took from the desktop put back), quitting when the
// last window closes, the debug log, then the window that makeWindow builds,
// shown until the event loop ends. The window is deleted before the
// application object unless keepWindow is set (it then lives until the
// process ends). Returns the process's exit code.
int runProgram(int argc, char *argv[], const std::function<QWidget *()> &makeWindow, bool keepWindow = false);
