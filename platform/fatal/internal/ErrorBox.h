#pragma once

#if !defined(ZENTHORAL_BUILDING_PLATFORM_FATAL) && !defined(ZENTHORAL_FATAL_ERROR_H)
#error "a part of platform/fatal: include platform/fatal/FatalError.h"
#endif

// The "Application Error" box of an unhandled error's report: task-modal, the report's text, shown by
// the UI thread (widgets live there) when it can show one; the process then ends with exit code 1.

// Both called in the UI thread: the first once its QApplication exists, the second when its event loop
// has ended. In between, a report made in another thread is shown in the box by the UI thread, unless
// that thread has stopped running for good. A report under way at the second call gets its box there,
// and the process ends.
void ServeUnhandledErrorBoxes();
void EndUnhandledErrorBoxes();

// Called by the thread that has written the report: shows the box in the UI thread, and ends the
// process with exit code 1. Without a UI thread to show it, standard error is all there is.
[[noreturn]] void EndWithTheErrorBox();
