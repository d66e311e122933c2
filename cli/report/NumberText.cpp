/*
 * Fixed and Significant differ only in the format they pass to Convert.
 */
#include "NumberText.h"

#include <charconv>

namespace {

std::string Convert(double value, std::chars_format format, int precision)
{
    // The largest double has 309 digits before the mark, leaving room for about 200 decimals; text
    // that does not fit comes back empty.
    char text[512];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, format, precision);
    return error == std::errc() ? std::string(text, end) : std::string();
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

} // namespace NumberText
