#pragma once

#include "cli/sections/Section.h"

class ProgramHarness;
class RunErrors;

// Lag/...: the UI thread's event-loop lag idle and under 4, 100 and 4 x cores workers: its p99 (the
// measured time); its p50, max and number of samples; Lag/Nice:0/... the same loads with the workers at the
// UI thread's priority; and Priority/LoneWorker (PrioritySection.h).
void RegisterLag(const AddMeasurement& add, int cores, ProgramHarness& harness, RunErrors& errors);
