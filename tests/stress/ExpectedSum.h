#pragma once

#include <cmath>
#include <cstdint>

// The sum every worker must show, counted here without the engine: how many i in 1..2,000,000 have
// |sin √i| > 1/2, in plain double precision. No term of this range lies near enough to one half for
// 53 bits to decide it otherwise than the workers' extended precision does.
inline std::int32_t DoublePrecisionSum()
{
    std::int32_t count = 0;
    for (std::int32_t i = 1; i <= 2'000'000; ++i)
        count += std::fabs(std::sin(std::sqrt(static_cast<double>(i)))) > 0.5;
    return count;
}
