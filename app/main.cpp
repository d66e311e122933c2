#include "platform/Application.h"
#include "platform/FatalError.h"
#include "platform/StandardDescriptors.h"
#include "platform/TerminationSignals.h"
#include "ui/Main.h"

#include <memory>

int main(int argc, char** argv)
{
    // Before anything opens a descriptor, and before a log-off's signal can find the default action.
    OpenClosedStandardDescriptors();
    TerminationSignals::Install();

    // The program reads no command line, and neither may the toolkit, whose own options (-qwindowtitle,
    // -style, -reverse, -display and the like) would change the window: it gets the program's name alone.
    static int toolkitArgc = 1;
    static char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    std::unique_ptr<TApplication> Application;
    try {
        TApplication::PrepareEnvironment();
        Application = std::make_unique<TApplication>(toolkitArgc, toolkitArgv);
        Application->Initialize();
        Application->CreateForm(MainForm);
    } catch (...) {
        // Where the application object exists, the report is shown in a box as well.
        ReportUnhandledError();
    }
    return Application->Run();
}
