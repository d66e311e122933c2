#include "cli/run/BenchProgram.h"
#include "cli/compare/CompareProgram.h"
#include "cli/run/ReportProgram.h"

#include <cstring>

int main(int argc, char** argv)
{
    // The comparison measures nothing and has options of its own.
    if (argc > 1 && std::strcmp(argv[1], "compare") == 0)
        return RunCompareProgram(argc - 1, argv + 1);
    // A saved report rendered again: nothing measured either.
    if (argc > 1 && std::strcmp(argv[1], "report") == 0)
        return RunReportProgram(argc - 1, argv + 1);
    return RunBenchProgram(argc, argv);
}
