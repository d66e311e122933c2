/*
 * Measures a lone worker and then a run of many, and repeats the pair, up to three tries, while
 * the speed-up is more than the allowed cores can give.
 */
#include "ScalingPair.h"

#include "NumberText.h"

namespace {

constexpr int Tries = 3;

} // namespace

// With 8 workers, a lone end of 100 and a run end of 250, the speed-up is 8 * 100 / 250 = 3.2,
// which 4 cores can give.
ScalingPair MeasureScalingPair(ProgramHarness& harness, int presses, int coresAllowed)
{
    ScalingPair pair;
    for (int attempt = 0; attempt < Tries; ++attempt) {
        pair.lone = harness.LoneWorker();
        pair.run = harness.Presses(presses);
        // Workers done in the time one worker takes alone.
        pair.speedup = pair.run.workers * pair.lone.lastEnd / pair.run.lastEnd;
        // A wrong sum is the pair's error, whatever the speed-up.
        if (pair.speedup <= coresAllowed || !pair.lone.wrongResults.empty() || !pair.run.wrongResults.empty()) {
            // Drops the reason left by an earlier try, so a pair that passes later does not count
            // as busy.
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
