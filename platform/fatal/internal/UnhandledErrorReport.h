#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_FATAL) && !defined(ZENTHORAL_FATAL_ERROR_H)
#error "a part of platform/fatal: include platform/fatal/FatalError.h"
#endif

#include "platform/fatal/internal/ErrorDescription.h"

// The last-resort report of an error that nothing handled: at start-up, in a worker thread, or in the
// platform itself. Written to standard error, shown in the "Application Error" box, and the process ends
// with exit code 1 without running static destructors, since workers may still be running. It is made
// when no memory is left, which is when it is most often needed.

// Called once in the UI thread before any other thread runs. Settles beforehand what the report needs
// (the module's name, and standard error that cannot end the process as a closed pipe), makes an error
// that ends in std::terminate a report as well, and makes the program's normal exit give way to a report
// that has begun.
void PrepareUnhandledErrorReport();

// Ends the process at once with the exit code given, without destroying anything, unless a report has
// begun: then it ends, once the report is written, with exit code 1. The other ends of the program that
// do not wait for the event loop (a lost session) end through it.
[[noreturn]] void EndProcessUnlessReported(int exitCode);

// Reports the error being handled; to be called inside a catch handler.
[[noreturn]] void ReportUnhandledError();
[[noreturn]] void ReportUnhandledError(const ErrorDescription& error, const void* address);

// The report as stored for its box, in storage of its own; to be read once it is written.
struct StoredReport {
    const char* kind;
    const char* message;
    const char* module;
    const void* address;
};
StoredReport TheStoredReport();
