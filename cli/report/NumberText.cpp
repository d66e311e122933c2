#include "NumberText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Beyond a nanosecond in a figure of milliseconds nothing is measured.
constexpr int MostDecimals = 6;
constexpr int SignificantDigits = 2;

std::string Convert(double value, std::chars_format format, int precision)
{
    // The largest double has 309 digits before the mark, leaving room for about 200 decimals; text
    // that does not fit comes back empty.
    char text[512];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, format, precision);
    return error == std::errc() ? std::string(text, end) : std::string();
}

// Halves away from zero, as a person rounds and as the reports always showed them: a quartile between 300
// and 301 samples reads 301, where to_chars alone would round the exact half to the even 300.
std::string Rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return Convert(std::isfinite(rounded) ? rounded : value, std::chars_format::fixed, decimals);
}

} // namespace

namespace NumberText {

std::string Fixed(double value, int decimals)
{
    return Convert(value, std::chars_format::fixed, decimals);
}

std::string Significant(double value, int digits)
{
    return Convert(value, std::chars_format::general, digits);
}

int DecimalsFor(double value, int decimals)
{
    // A figure of 1 or more shows its significant digits before the mark: a count of 4 stays "4".
    if (!std::isfinite(value) || value == 0 || std::fabs(value) >= 1)
        return decimals;
    // The first significant digit's place: 0.0046 has it at the third decimal (-3).
    const int first = int(std::floor(std::log10(std::fabs(value))));
    // Rounding may carry into the place before: 0.0996 at 3 decimals reads 0.100.
    int needed = std::clamp(SignificantDigits - 1 - first, decimals, std::max(decimals, MostDecimals));
    if (needed > decimals && std::round(std::fabs(value) * std::pow(10.0, needed - 1)) >= std::pow(10.0, first + needed))
        --needed;
    return needed;
}

std::string Figure(double value, int decimals)
{
    return Rounded(value, DecimalsFor(value, decimals));
}

std::string Spread(double median, double q1, double q3, int decimals)
{
    const int shown = std::max({DecimalsFor(median, decimals), DecimalsFor(q1, decimals), DecimalsFor(q3, decimals)});
    return Rounded(median, shown) + " [" + Rounded(q1, shown) + ", " + Rounded(q3, shown) + ']';
}

} // namespace NumberText
