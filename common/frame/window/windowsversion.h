#pragma once

#include <functional>

// The version number of the Windows system the program runs on, in Qt's
// numbering (above 0x7F: Vista or newer); 0 on every other system. Tests
// replace the source to run the Windows cases.
int windowsVersion();
// Replaces the version source; an empty function restores the system's.
void setWindowsVersionSource(std::function<int()> source);
