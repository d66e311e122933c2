#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_FATAL)
#error "internal to platform/fatal: include platform/fatal/FatalError.h"
#endif

#include <sys/types.h>

// How the process ends once an unhandled error is reported. The first report of the process is the one
// made; a later one, from any thread, waits until the first has ended the process. Once a report has
// begun, the process ends with exit code 1, whatever the UI thread is doing meanwhile: the program's
// normal exit and the end at a lost session give way to it.

// Claims the report for the calling thread, which then writes it. Where another thread is ending the
// process, this one waits for good; where this thread failed while ending it, the process ends with
// exit code 1 at once.
void ClaimReport();
// The report is on standard error and in storage for the box.
void MarkReportWritten();
// Waits until the report that has begun is written.
void WaitUntilReportWritten();
// True from the report's claim on, until the process ends.
bool ReportUnderWay();

// The calling thread becomes the one that ends the process, for the report's box.
void TakeOverTheEnd();

// Once a report has begun, a crash ends the process as the report would.
void EndWithCodeOneOnCrash();

// Makes the program's normal exit give way to a report that has begun. Once, before any other thread runs.
void MakeNormalExitGiveWayToReports();

[[noreturn]] void WaitForever();
