/*
 * Runs the program with default hooks: MainForm as window, Run's exit code.
 */
#include "Startup.h"

int main(int argc, char** argv)
{
    return StartProgram(argc, argv);
}
