/*
 * Calls a replaceable function kept in one static variable; while that is empty, as at the start,
 * the version is 0.
 */
#include "windowsversion.h"

namespace {
std::function<int()> &versionSource()
{
    static std::function<int()> source;
    return source;
}
} // namespace

int windowsVersion()
{
    if (versionSource())
        return versionSource()();
    return 0; // this system is no Windows
}

void setWindowsVersionSource(std::function<int()> source)
{
    versionSource() = std::move(source);
}
