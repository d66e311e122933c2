#pragma once

#include "ExtendedMath.h"

#include <cstdint>

// The benchmark's fixed CPU-bound sum: for i = 1 .. 2,000,000 the term |sin √i| rounded to the nearest
// integer (1 where it exceeds one half, 0 otherwise), in extended precision.
namespace BenchmarkSum {

inline constexpr std::int32_t Steps = 2'000'000;

inline std::int32_t Term(std::int32_t i)
{
    using namespace ExtendedMath;
    return RoundToInt32(std::fabs(Sine(SquareRoot(static_cast<long double>(i)))));
}

// The sum of the terms before the first step at which stopRequested() is true, read afresh at each step.
template <class StopPredicate>
std::int32_t Compute(StopPredicate stopRequested)
{
    std::int32_t sum = 0;
    for (std::int32_t i = 1; i <= Steps; ++i) {
        if (stopRequested())
            break;
        sum += Term(i);
    }
    return sum;
}

} // namespace BenchmarkSum
