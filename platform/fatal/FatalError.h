#pragma once

// The last-resort report for an error that nothing handled: at start-up, in a worker thread, or in the
// platform itself. It writes "Exception <kind> in module <module> at <address>." and the error's message
// to standard error, shows the same text in a task-modal "Application Error" box when the UI thread
// can show one, and ends the process with exit code 1 without running static destructors, since
// workers may still be running.
//
// The report is made when no memory is left, which is when it is most often needed: the standard-error
// copy needs none (an error's type other than the out-of-memory one is named by the demangler when it
// finds memory, and left mangled when it does not), and a box that cannot be built is left out. The
// first report of the process is the one made; a later one, from any thread, waits until the first has
// ended the process. Once a report has begun, the process ends with exit code 1, whatever the UI thread
// is doing meanwhile.
//
// Its parts, one a file: the description of an error (ErrorDescription), the text that needs no memory
// (ReportText), the standard-error copy (StandardErrorCopy), the box (ErrorBox), the exit (ReportExit)
// and the report itself (UnhandledErrorReport), under internal/. The rest of the program includes this
// header alone: a part included on its own stops the compiler.

#define ZENTHORAL_FATAL_ERROR_H // lets the parts declared here in

#include "platform/fatal/internal/ErrorBox.h"
#include "platform/fatal/internal/ErrorDescription.h"
#include "platform/fatal/internal/UnhandledErrorReport.h"
