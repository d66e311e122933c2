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

} // namespace CommandLine
