#pragma once

#include "cli/sections/Section.h"

class RunErrors;

// The burst section: zenthoral-burst-probe, the real program, takes 1000 presses sent from outside its UI
// thread 1 ms apart, with the workers computing at once limited as the program limits them and not
// limited; each measurement is one such program:
//   its event-loop lag in the 3 s after the last press (p50, p99, max, samples), the time the presses
//   took to send, the completion notices by then, and the time from its close or SIGTERM to the
//   process's end (the measured time). An exit code other than 0 makes the measurement an error.
void RegisterBurst(const AddMeasurement& add, RunErrors& errors);
