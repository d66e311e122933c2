/*
 * Tests how the process ended before reading a code or signal, as each has a meaning only for its
 * own kind of ending.
 */
#include "Section.h"

#include <sys/wait.h>

std::string EndStatus(int status)
{
    if (WIFEXITED(status))
        return "exit code " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return "status " + std::to_string(status);
}
