#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_FATAL)
#error "internal to platform/fatal: include platform/fatal/FatalError.h"
#endif

#include <cstddef>

// Writes the report's line and its message, with the message's full stop, to standard error, each on
// a line of its own. Asks for no memory. A write that fails is given up: standard error may be a pipe
// nobody reads any more, and the report goes on without it.
void CopyReportToStandardError(const char* line, std::size_t length, const char* message);

// Standard error, or any other descriptor, may be a pipe whose reader has gone: the system's default
// then ends the process with SIGPIPE at the first write, before the report or the box, and with no exit
// code of the program's. Ignored, the write fails with EPIPE instead, and the program goes on. Once,
// before any other thread runs; the whole process ignores SIGPIPE from then on.
void IgnoreWritesToAClosedPipe();
