#pragma once

#include <QProcessEnvironment>

// The caller's environment without anything of its desktop: no display, toolkit settings, runtime
// folder, bus, accessibility bus or session manager. (tests/e2e/desktop.py keeps the same list.)
QProcessEnvironment WithoutTheCallersDesktop();
