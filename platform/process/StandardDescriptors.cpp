#include "platform/process/StandardDescriptors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

void OpenClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) { // lower ones are open by now, so this is rare
            dup2(opened, fd);
            close(opened);
        }
    }
}
