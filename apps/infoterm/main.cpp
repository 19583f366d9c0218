/*
 * Hands runProgram() a factory, since a widget needs an existing QApplication.
 */
#include "infoterm.h"
#include "runprogram.h"

int main(int argc, char *argv[])
{
    return runProgram(argc, argv, [] { return new InfoTerm; });
}
