#pragma once

#include <QByteArray>

#include <functional>

class TApplication;

// What differs between the programs that start through StartProgram. Every hook is optional.
struct StartupHooks {
    // The toolkit platform this program always uses, whatever the session offers (the companion runs
    // offscreen); empty: the one chosen for the session.
    QByteArray platform;
    // Builds the main window; by default a TMainForm, which MainForm refers to. A test program with
    // windows of its own passes NoMainForm.
    std::function<void(TApplication&)> createForm;
    // Runs once the main window is built, before the event loop.
    std::function<void(TApplication&)> afterForm;
    // Runs the event loop and returns the exit code; by default the application's own Run. A test
    // program runs its tests here.
    std::function<int(TApplication&)> run;
};

// For createForm: no main window.
void NoMainForm(TApplication&);

// The start-up of every program of the project, in its order: the standard descriptors reopened, the
// termination signals taken, the environment settled, the busy-thread limit counted on the cores the
// process may use by then, the application object, the main window, then the event loop. An error on
// the way is reported by the last-resort report, which ends the program with exit code 1.
int StartProgram(int argc, char** argv, const StartupHooks& hooks = {});
