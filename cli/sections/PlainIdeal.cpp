/*
 * Times the plain loop on one thread and then on several to get a speed-up, and chooses between
 * two such results, a failure taking precedence over the figures.
 */
#include "PlainIdeal.h"

#include "measure/PlainLoop.h"

PlainIdeal PlainIdeal::Measure(int threads)
{
    PlainIdeal ideal;
    const PlainLoop lone = PlainLoop::Run(1);
    const PlainLoop run = PlainLoop::Run(threads);
    for (const PlainLoop* plain : {&lone, &run})
        if (!plain->failure.empty()) {
            ideal.failure = plain->failure;
            return ideal;
        }
    // Each thread does one whole sum: 4 threads in 1.25 s, against 1 s alone, give 3.2.
    ideal.speedup = threads * lone.seconds / run.seconds;
    return ideal;
}

PlainIdeal PlainIdeal::Better(const PlainIdeal& before, const PlainIdeal& after)
{
    if (!before.failure.empty())
        return before;
    if (!after.failure.empty())
        return after;
    return before.speedup >= after.speedup ? before : after;
}
