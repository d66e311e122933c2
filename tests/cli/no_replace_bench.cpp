// zenthoral-bench on a file system that refuses renameat2's RENAME_NOREPLACE, as NFS and SMB may: every
// renameat2 fails with EINVAL, as theirs does.

#include "cli/run/BenchProgram.h"

#include <cerrno>
#include <cstdio>

int renameat2(int, const char*, int, const char*, unsigned int) noexcept
{
    errno = EINVAL;
    return -1;
}

int main(int argc, char** argv)
{
    return RunBenchProgram(argc, argv);
}
