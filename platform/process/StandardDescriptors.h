#pragma once

// Opens /dev/null on each of the standard descriptors 0, 1 and 2 that the launcher left closed. Call it
// before anything else opens a file: otherwise the first descriptor opened (the display connection,
// say) becomes standard error, and every warning and error report is written into it.
void OpenClosedStandardDescriptors();
