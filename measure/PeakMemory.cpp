/*
 * Reads the file line by line and stops at the first VmHWM line; without one the result stays 0.
 */
#include "PeakMemory.h"

#include <cstdio>
#include <cstring>

long PeakResidentKilobytes(const char* statusPath)
{
    std::FILE* status = std::fopen(statusPath, "r");
    if (!status)
        return 0;
    char line[256];
    long kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kilobytes) == 1)
            break;
    std::fclose(status);
    return kilobytes;
}
