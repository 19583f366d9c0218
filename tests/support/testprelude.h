// The headers nearly every test program includes, compiled once per build
// tree into a precompiled header that all test programs share (see
// tests/CMakeLists.txt): parsing them is most of a test source's compile
// time. Everything here is also included where it is used, so a source still
// compiles on its own.
#ifndef TAVIX_TESTPRELUDE_H
#define TAVIX_TESTPRELUDE_H

#include <QtTest>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QDir>
#include <QFile>

#include <cstring>
#include <memory>

#endif
