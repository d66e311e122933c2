/*
 * Doubles a press count up to MostPresses: 1000 gives 1000, 2000, 4000.
 */
#include "LongerRuns.h"

std::vector<int> LongerRuns(int first)
{
    if (first <= 0)
        return {0};
    std::vector<int> counts;
    for (int presses = first; presses <= MostPresses; presses *= 2)
        counts.push_back(presses);
    return counts;
}
