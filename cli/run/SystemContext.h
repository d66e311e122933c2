#pragma once

// Adds to the report's context what tells one machine and one build from another, beyond what Google
// Benchmark records itself: the report's format, the Qt version, the compiler and its flags, the build
// type, SMT, the frequency governor and range where the system tells them.
void AddSystemToContext();
