#pragma once

#include <cstddef>

// The columns the text outputs are laid out in: $COLUMNS where it holds a whole number above 0 (a user
// who sets it means it, even into a pipe), else the width of the terminal standard output is, else 100:
// wide enough for a report read later in an editor or a CI log, narrow enough for a pull request.
std::size_t TextWidth();

inline constexpr std::size_t UnknownTextWidth = 100;
