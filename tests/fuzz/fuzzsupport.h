#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

// What every fuzz target shares: a core application made once, debug output
// dropped (TAVIX_FUZZ_LOG=1 keeps it), and one temporary folder, made at the
// first input and removed at exit, for the targets whose readers take a file.
namespace FuzzSupport {
// Sets everything up on the first call; later calls do nothing.
void init();
// Writes the input into the temporary folder under this name (replacing the
// last input of that name) and returns its path; aborts when it cannot.
QString writeInput(const uint8_t *data, size_t size, const QString &name);
// Reports a broken set-up (not an input's fault) and aborts.
[[noreturn]] void fail(const char *what);

// A count over all inputs of a run, printed at exit when an input was
// counted: the format takes the count and then the number of inputs
// ("fuzz_xqz: %ld of %ld inputs inflated\n").
struct ExitCount
{
    explicit ExitCount(const char *format)
        : format(format)
    {
    }
    ~ExitCount();
    const char *format;
    long inputs = 0;
    long counted = 0;
};
} // namespace FuzzSupport
