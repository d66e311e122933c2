#pragma once

// The last word on a log-off's signal: however busy the UI thread is (a long layout, a stalled toolkit,
// an X connection that never answers), the process ends with exit code 0 (or the code set below) a short
// while after the signal.
// The normal end, through the event loop and the window's teardown, has that long to finish first.
namespace TerminationWatchdog {

inline constexpr long GraceMilliseconds = 500;

void Prepare(); // once, before the first signal can come; makes the timer, starts no thread
void Arm(int signal); // async-signal-safe; later calls keep the first deadline and signal
// The exit code the watchdog ends with, 0 unless set: an unhandled error's report under way sets 1,
// which no signal may turn into a normal end. Async-signal-safe.
void EndWith(int exitCode);
// For a command-line tool: a signal's end, unless a report set another code, is 128 + the signal, as the
// shell reports a program that signal ended.
void EndSignalsAsTheShellDoes();

} // namespace TerminationWatchdog
