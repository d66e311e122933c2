#pragma once

// Every thread computes with round-to-nearest and, on x86, the x87 unit at its full 64-bit significand.
//
// Worker threads also trap invalid operation, division by zero and overflow: their loop cannot raise
// any of them, so a trap there would mean a broken computation. The UI thread keeps them masked,
// because a trap on Linux is a SIGFPE that kills the process and the toolkit relies on IEEE defaults.
void SetUiThreadFloatingPointMode();
void SetWorkerThreadFloatingPointMode();
