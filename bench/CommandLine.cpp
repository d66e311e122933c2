/*
 * Prints an unmatched option to standard error, then exits.
 */
#include "CommandLine.h"

#include <cstdio>
#include <cstdlib>

namespace CommandLine {

void RejectUnknown(const char* program, const char* arg)
{
    // Keeps what follows the last slash: "bin/x" gives "x"; without one, the whole name.
    const char* slash = std::strrchr(program, '/');
    std::fprintf(stderr, "%s: unknown option '%s'\n", slash ? slash + 1 : program, arg);
    std::exit(2);
}

} // namespace CommandLine
