#include "Statistics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Statistics {

double Quantile(std::vector<double> samples, double p)
{
    if (samples.empty())
        return NAN;
    std::sort(samples.begin(), samples.end());
    const double position = p * double(samples.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(position));
    const std::size_t above = std::min(below + 1, samples.size() - 1);
    const double fraction = position - double(below);
    return samples[below] + (samples[above] - samples[below]) * fraction;
}

double Median(const std::vector<double>& samples)
{
    return Quantile(samples, 0.5);
}

double Max(const std::vector<double>& samples)
{
    return samples.empty() ? NAN : *std::max_element(samples.begin(), samples.end());
}

std::string MedianAndSpread(const std::vector<double>& samples, const char* format)
{
    auto print = [format](double value) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        return std::string(text);
    };
    return print(Median(samples)) + " [" + print(Quantile(samples, 0.25)) + " .. " + print(Quantile(samples, 0.75))
        + "] (n=" + std::to_string(samples.size()) + ")";
}

std::string Verdict(double value, double limit)
{
    if (std::isnan(value))
        return "not measured";
    return value <= limit ? "met" : "MISSED";
}

} // namespace Statistics
