#pragma once

#include "cli/sections/Section.h"

class ProgramHarness;
class RunErrors;

// Press: one press of the real button; ProcTime, as the window shows it too, the last completion, each
// worker's time, where the press's own time goes, and the same loop on a plain thread at once after.
void RegisterPress(const AddMeasurement& add, ProgramHarness& harness, RunErrors& errors);
