#pragma once

#include "TrackedLaunch.h"

#include "ui/Main.h"

#include <memory>

// The real main window for a test that drives it while workers run, made as the program makes it: set as
// MainForm, shown, and active; nullptr when it does not become active.
std::unique_ptr<TMainForm> ShowMainWindow();

// The end of such a test: first every worker of its launch ends, since no worker may outlive the window it
// writes to, not even after a failed check; then the launch, MainForm and the window go. False when a
// worker did not end within what its loop may take here.
[[nodiscard]] bool CloseMainWindow(std::unique_ptr<TMainForm>& form, std::unique_ptr<TrackedLaunch>& launch);
