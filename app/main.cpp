#include "platform/Application.h"
#include "platform/FatalError.h"
#include "ui/Main.h"

#include <memory>

int main(int argc, char** argv)
{
    std::unique_ptr<TApplication> Application;
    try {
        TApplication::PrepareEnvironment();
        Application = std::make_unique<TApplication>(argc, argv);
        Application->Initialize();
        Application->CreateForm(MainForm);
    } catch (...) {
        // Where the application object exists, the report is shown in a box as well.
        ReportUnhandledError();
    }
    return Application->Run();
}
