#include "netmonwindow.h"
#include "runprogram.h"

int main(int argc, char *argv[])
{
    // No single-instance guard: several monitors may run on one computer.
    return runProgram(argc, argv, [] { return new NetMonWindow; });
}
