/*
 * Quartiles and median interpolate in a sorted copy, leaving the caller's order alone; an empty
 * set gives NaN, which Verdict puts into words.
 */
#include "Statistics.h"

#include <algorithm>
#include <cmath>

namespace Statistics {

double Quantile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return NAN;
    std::sort(samples.begin(), samples.end());
    // Four samples and p = 0.25 give position 0.75: three quarters of the way from samples[0] to
    // samples[1].
    const double position = p * double(samples.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    // At p = 1 below is already the last index.
    const std::size_t above = std::min(below + 1, samples.size() - 1);
    const double fraction = position - double(below);
    return samples[below] + (samples[above] - samples[below]) * fraction;
}

double Median(const std::vector<double>& samples)
{
    return Quantile(samples, 0.5);
}

double FirstQuartile(const std::vector<double>& samples)
{
    return Quantile(samples, 0.25);
}

double ThirdQuartile(const std::vector<double>& samples)
{
    return Quantile(samples, 0.75);
}

double Max(const std::vector<double>& samples)
{
    return samples.empty() ? NAN : *std::max_element(samples.begin(), samples.end());
}

std::string Verdict(double value, double limit)
{
    // NaN fails every <=, so it would otherwise read as MISSED.
    if (std::isnan(value))
        return "not measured";
    return value <= limit ? "met" : "MISSED";
}

} // namespace Statistics
