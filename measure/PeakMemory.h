#pragma once

// The peak resident memory of a process in kilobytes, as the VmHWM line of its /proc/<pid>/status at
// path gives it; 0 when it cannot be read. Unlike wait4's figure, it is the process's own: the kernel
// counts in that one the memory of the process that started it, at the moment it was started.
long PeakResidentKilobytes(const char* statusPath);
