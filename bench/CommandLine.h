#pragma once

#include <cstring>

// The benchmark programs' options, all of the form --name=value.
namespace CommandLine {

// What follows `name` (which ends in '=') in arg, or nullptr when arg is another option.
inline const char* Value(const char* arg, const char* name)
{
    const std::size_t length = std::strlen(name);
    return std::strncmp(arg, name, length) == 0 ? arg + length : nullptr;
}

// An option the program does not know: a mistake in the command line, said on standard error, and the
// end with exit code 2, so that a misspelt flag never measures something else in silence.
[[noreturn]] void RejectUnknown(const char* program, const char* arg);

} // namespace CommandLine
