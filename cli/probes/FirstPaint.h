#pragma once

class QWidget;

// When window has been painted for the first time, writes "first-paint <ns> <kB>" to standard output, the
// CLOCK_MONOTONIC time in nanoseconds and the process's peak resident memory, and ends the event loop.
// The clock is the system's, so the process that started this one can subtract the moment it started it.
// The peak is the process's own (VmHWM): the starter's accounting of a child's peak also counts the
// starter's memory at the moment it started it.
void ReportFirstPaint(QWidget& window);
