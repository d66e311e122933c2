#pragma once

// zenthoral-bench: the benchmark without a window. The real main window runs on Qt's offscreen platform
// in the UI thread's event loop, pressed as a user presses it, and Google Benchmark runs the
// measurements from inside that loop and writes the reports.
// Exit code: 0 when every measurement ran and every sum was right, 1 after a wrong sum or another
// error in a measurement, 2 after a mistake in the command line.
int RunBenchProgram(int argc, char** argv);
