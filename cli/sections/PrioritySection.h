#pragma once

#include "cli/sections/Section.h"
#include "measure/ProgramHarness.h"

// The workers' priority against the UI thread's, in the lag section: the program runs its workers
// below the UI thread (nice +10), and these say what that buys and costs.
using Load = std::function<ProgramHarness::Times()>;
using SumCheck = std::function<bool(benchmark::State&, const std::string& name, const ProgramHarness::Times&)>;

// load with the workers it starts at the UI thread's priority (nice +0), as a program without the
// lowering would run them.
Load AtUiThreadPriority(Load load);

// Priority/LoneWorker: a lone worker as the program runs it (the measured time) and one at the UI
// thread's priority, in turn; with a free core the lower priority must not cost the worker its speed.
void RegisterPriorityThroughput(const AddMeasurement& add, ProgramHarness& harness, SumCheck sumsRight);
