#include "ScalingPair.h"

#include "cli/report/BusyNeighbours.h"

namespace {

constexpr int Tries = 3;

} // namespace

ScalingPair MeasureScalingPair(ProgramHarness& harness, int presses, int coresAllowed)
{
    ScalingPair pair;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        pair.lone = harness.LoneWorker();
        pair.run = harness.Presses(presses);
        // Workers done in the time one worker takes alone.
        pair.speedup = pair.run.workers * pair.lone.lastEnd / pair.run.lastEnd;
        // A wrong sum is the pair's error, whatever the speed-up.
        pair.settled = !AboveTheCores(pair.speedup, coresAllowed);
        if (pair.settled || !pair.lone.wrongResults.empty() || !pair.run.wrongResults.empty())
            return pair;
    }
    return pair;
}
