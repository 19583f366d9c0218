/*
 * Hands runProgram a factory for the main window and an instance name.
 */
#include "obmannwindow.h"
#include "runprogram.h"

int main(int argc, char *argv[])
{
    ProgramStart start;
    start.singleInstance = QStringLiteral("TavixObmann");
    return runProgram(argc, argv, [] { return new ObmannWindow; }, start);
}
