// The program's own start-up, as app/main.cpp does it, with the moment of the window's first paint
// reported; the loop ends right after it.

#include "FirstPaint.h"
#include "platform/Application.h"
#include "ui/Main.h"

#include <memory>

int main(int argc, char** argv)
{
    TApplication::PrepareEnvironment();
    auto Application = std::make_unique<TApplication>(argc, argv);
    Application->Initialize();
    Application->CreateForm(MainForm);
    ReportFirstPaint(*MainForm);
    return Application->Run();
}
