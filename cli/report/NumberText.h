#pragma once

#include <string>

// Figures as text with a full stop for the decimal mark whatever the locale: the toolkit sets the C
// library's locale from the environment when the application object is built, and printf's family
// then writes a decimal comma under de_DE or fr_FR, which splits a CSV field in two and, in the table,
// reads like the comma between the quartiles. These go through std::to_chars, which no locale touches.
//
// The one place where a figure a person reads gets its digits: a figure and its quartiles with the same
// decimals, and a small figure with its significant digits, never 0.00 for 0.0046.
namespace NumberText {

// With this many digits after the decimal mark, as "%.*f" would.
std::string Fixed(double value, int decimals);
// With at most this many significant digits, as "%.*g" would; for machine outputs at full precision.
std::string Significant(double value, int digits);

// The digits after the decimal mark a figure a person reads takes: at least decimals, and more for a
// value below 1, so that it shows two significant digits (0.0046 at 2 takes 4, 0.59 keeps 2). 0, figures
// of 1 or more and figures that are not finite take decimals.
int DecimalsFor(double value, int decimals);
// The figure with DecimalsFor(value, decimals) digits after the decimal mark: 1.81, 0.015, 0.0046.
std::string Figure(double value, int decimals);
// A median and its quartiles, "0.015 [0.013, 0.016]": the three with the same decimals, as many as the
// smallest of them needs, so that they read against each other.
std::string Spread(double median, double q1, double q3, int decimals);

} // namespace NumberText
