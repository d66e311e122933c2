#pragma once

#include <string>

// Figures as text with a full stop for the decimal mark whatever the locale: the toolkit sets the C
// library's locale from the environment when the application object is built, and printf's family
// then writes a decimal comma under de_DE or fr_FR, which splits a CSV field in two and, in the table,
// reads like the comma between the quartiles. These go through std::to_chars, which no locale touches.
namespace NumberText {

// With this many digits after the decimal mark, as "%.*f" would.
std::string Fixed(double value, int decimals);
// With at most this many significant digits, as "%.*g" would.
std::string Significant(double value, int digits);

} // namespace NumberText
