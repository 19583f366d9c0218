/*
 * Hands the command line to runKampfrichter and returns its exit code.
 */
#include "kampfrichterstart.h"

int main(int argc, char *argv[])
{
    return runKampfrichter(argc, argv);
}
