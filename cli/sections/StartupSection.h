#pragma once

#include "cli/sections/Section.h"

class RunErrors;

// The start-up section: the program against a bare Qt window of the same size, each started afresh.
//   Startup/FirstPaint  the exec to the first paint (the measured time) of zenthoral-startup-probe, the
//                       program's own start-up that reports its first paint, and of zenthoral-bare-window
//                       empty and with one label (what the toolkit's first use of fonts costs any window
//                       with text); each run's peak memory and processor time, and the ratios.
//   Settled             the peak memory of the installed program and of the bare windows one second
//                       after their start, ended then with SIGTERM; the measured time is the program's
//                       end after it, which must be with exit code 0.
// The three starts of a measurement take turns in their order, so that a slow spell of a shared machine
// lands on all of them.
void RegisterStartup(const AddMeasurement& add, RunErrors& errors);
