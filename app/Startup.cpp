#include "Startup.h"

#include "platform/threads/ThreadLauncher.h"
#include "platform/controls/Application.h"
#include "platform/fatal/FatalError.h"
#include "platform/process/StandardDescriptors.h"
#include "platform/process/TerminationSignals.h"
#include "platform/threads/BusyThreadLimit.h"
#include "ui/Main.h"

#include <memory>

void NoMainForm(TApplication&) {}

int StartProgram(int argc, char** argv, const StartupHooks& hooks)
{
    // Before anything opens a descriptor, and before a log-off's signal can find the default action.
    OpenClosedStandardDescriptors();
    TerminationSignals::Install();

    // Neither the program nor the toolkit reads the command line: the toolkit's own options
    // (-qwindowtitle, -style, -reverse, -display and the like) would change the window, so it gets the
    // program's name alone. A program with options of its own has read them before it came here.
    static int toolkitArgc = 1;
    static char* toolkitArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};

    std::unique_ptr<TApplication> Application;
    try {
        if (!hooks.platform.isEmpty())
            qputenv("QT_QPA_PLATFORM", hooks.platform);
        TApplication::PrepareEnvironment();
        // Counted here, after any pinning of the process, before the first worker can start.
        BusyThreadLimit::CountProcessors();
        ThreadLauncher::Prepare();
        Application = std::make_unique<TApplication>(toolkitArgc, toolkitArgv);
        Application->Initialize();
        if (hooks.createForm)
            hooks.createForm(*Application);
        else
            Application->CreateForm(MainForm);
        if (hooks.afterForm)
            hooks.afterForm(*Application);
    } catch (...) {
        // Where the application object exists, the report is shown in a box as well.
        ReportUnhandledError();
    }
    return hooks.run ? hooks.run(*Application) : Application->Run();
}
