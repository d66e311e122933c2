#pragma once

#include "measure/ProgramHarness.h"


// One measurement of the scaling section: a lone worker, then N presses at once, one right after the
// other so that both meet the same machine.
//
// Workers on C cores can do at most C times the work of one thread alone. A speed-up clearly above that means
// the lone worker was slowed by something else on those cores more than the run was: a busy neighbour
// takes a larger share from one thread than from many, the more so as the workers run at a lower
// priority than it. Such a pair says nothing about the program; it is measured again, a few times, and
// the last try is written as it came, with whether it settled: the report's reader names a pair that
// never did as measured beside busy neighbours (cli/report/BusyNeighbours.h), by the same rule.
struct ScalingPair {
    ProgramHarness::Times lone;
    ProgramHarness::Times run;
    double speedup = 0; // sums per second against one thread's
    bool settled = false; // a speed-up the cores allowed can give, within the tries
};

ScalingPair MeasureScalingPair(ProgramHarness& harness, int presses, int coresAllowed);
