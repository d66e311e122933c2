#pragma once

class QWidget;

// When window has been painted for the first time, writes "first-paint <ns>" to standard output, the
// CLOCK_MONOTONIC time in nanoseconds, and ends the event loop. The clock is the system's, so the
// process that started this one can subtract the moment it started it.
void ReportFirstPaint(QWidget& window);
