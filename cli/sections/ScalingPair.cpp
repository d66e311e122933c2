#include "ScalingPair.h"

#include "cli/report/NumberText.h"

namespace {

constexpr int Tries = 3;

// The lone worker's fixed costs (its thread's start, its two hand-overs to the UI thread) overlap in a
// run of many, so a run on fully used cores comes out a little above them: 1.02 on one core is a real
// measurement. Only a speed-up clearly beyond the cores tells of a load that met the two unequally.
constexpr double Margin = 1.10;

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
        if (pair.speedup <= Margin * coresAllowed || !pair.lone.wrongResults.empty() || !pair.run.wrongResults.empty()) {
            pair.busy.reset();
            return pair;
        }
        pair.busy = "the machine was busy: a speed-up of " + NumberText::Fixed(pair.speedup, 2) + " is more than "
                    + std::to_string(coresAllowed) + (coresAllowed == 1 ? " core" : " cores") + " can give, "
                    + std::to_string(Tries) + " times in a row, so the lone worker and the run met different "
                                              "loads; this measurement is left out";
    }
    return pair;
}
