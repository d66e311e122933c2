#pragma once

#include <cstddef>

// Writes the report's line and its message, with the message's full stop, to standard error, each on
// a line of its own. Asks for no memory. A write that fails is given up: standard error may be a pipe
// nobody reads any more, and the report goes on without it.
void CopyReportToStandardError(const char* line, std::size_t length, const char* message);
