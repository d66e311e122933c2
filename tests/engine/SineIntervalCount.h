#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

// How many i in 1..n have |sin √i| > 1/2, worked out without taking a single root or sine of i.
//
// |sin x| > 1/2 exactly when x lies strictly between kπ + π/6 and kπ + 5π/6 for some k >= 0, so the
// i that count are the integers strictly between the squares of those two bounds. The count is only
// trustworthy if no squared bound comes close to an integer, where rounding could put it on the wrong
// side; closestBoundToInteger says how close the nearest one came.
struct SineIntervalCount {
    std::int64_t count = 0;
    long double closestBoundToInteger = 1.0L;
};

inline SineIntervalCount CountSineAboveHalf(std::int64_t n)
{
    constexpr long double pi = std::numbers::pi_v<long double>;
    SineIntervalCount result;
    auto note = [&result](long double bound) {
        result.closestBoundToInteger = std::min(result.closestBoundToInteger, std::fabs(bound - std::nearbyint(bound)));
    };
    for (std::int64_t k = 0;; ++k) {
        const long double low = (k * pi + pi / 6) * (k * pi + pi / 6);
        const long double high = (k * pi + 5 * pi / 6) * (k * pi + 5 * pi / 6);
        if (low >= static_cast<long double>(n))
            break;
        note(low);
        note(high);
        const std::int64_t first = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::floor(low)) + 1);
        const std::int64_t last = std::min<std::int64_t>(n, static_cast<std::int64_t>(std::ceil(high)) - 1);
        result.count += std::max<std::int64_t>(0, last - first + 1);
    }
    return result;
}
