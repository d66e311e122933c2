#pragma once

#include <vector>

// On any machine a run of this many presses outlasts a test's own steps.
inline constexpr int MostPresses = 4096;

// The press counts a test tries in turn when a run must still be under way at a chosen moment: a run
// over before it proves nothing either way, and is tried again with twice the presses, up to
// MostPresses. First 0, no run at all, is one try.
std::vector<int> LongerRuns(int first);
