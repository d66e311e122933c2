#pragma once

#include "cli/sections/Section.h"

#include <vector>

class ProgramHarness;
class RunErrors;

// Scaling/LoneWorker: one worker started as a press starts it, alone, to its completion.
// Scaling/Presses:N: N presses at once (ScalingPair.h): the last completion; the first, and both against
// a lone worker measured just before, the speed-up against one thread, and the same on as many plain
// threads at once after, the machine's own ideal. presses: the counts, or none for 1, 2, 4 ... up to the
// cores, then twice the cores.
void RegisterScaling(const AddMeasurement& add, std::vector<int> presses, int cores, ProgramHarness& harness,
                     RunErrors& errors);
