// The program's own start-up, with the moment of the window's first paint reported; the loop ends
// right after it.

#include "FirstPaint.h"
#include "app/Startup.h"
#include "ui/Main.h"

int main(int argc, char** argv)
{
    StartupHooks hooks;
    hooks.afterForm = [](TApplication&) { ReportFirstPaint(*MainForm); };
    return StartProgram(argc, argv, hooks);
}
