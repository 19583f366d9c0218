#pragma once

#include <functional>

class KampfrichterWindow;

// Where a caller of runKampfrichter can step in: once the application object
// exists (before the window is made), and once the window is shown.
struct KampfrichterHooks
{
    std::function<void()> applicationReady;
    std::function<void(KampfrichterWindow *)> windowShown;
};

// The judge's station program: requests the on-screen keyboard's input
// method, creates the application, keeps to one running copy per user and
// computer (a second start hands its arguments over and returns 1), installs
// the debug log and runs the station window. Returns the program's exit code.
int runKampfrichter(int argc, char *argv[], const KampfrichterHooks &hooks = KampfrichterHooks());
