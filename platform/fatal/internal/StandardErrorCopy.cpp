/*
 * Sends the report to standard error as a gathered write of five pieces, so nothing has to be
 * joined in memory first. WriteToStandardError repeats the write until the pieces are out, and
 * gives up on an error other than an interruption.
 */
#include "platform/fatal/internal/StandardErrorCopy.h"

#include "platform/fatal/internal/ReportText.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iterator>
#include <sys/uio.h>
#include <unistd.h>

namespace {

void WriteToStandardError(iovec* parts, int count)
{
    while (count > 0) {
        const ssize_t written = ::writev(STDERR_FILENO, parts, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        auto left = static_cast<std::size_t>(written);
        // A short write can end inside a piece: with pieces of 40, 1 and 10 bytes and 45 written,
        // the first two are dropped and the third resumes 4 bytes in. Empty pieces are dropped as
        // well, since 0 >= 0.
        while (count > 0 && left >= parts->iov_len) {
            left -= parts->iov_len;
            ++parts;
            --count;
        }
        if (count > 0) {
            parts->iov_base = static_cast<char*>(parts->iov_base) + left;
            parts->iov_len -= left;
        }
    }
}

} // namespace

void CopyReportToStandardError(const char* line, std::size_t length, const char* message)
{
    static const char newline[] = "\n";
    static const char fullStop[] = ".";
    iovec parts[] = {
        {const_cast<char*>(line), length},
        {const_cast<char*>(newline), 1},
        {const_cast<char*>(message), std::strlen(message)},
        {const_cast<char*>(fullStop), NeedsFullStop(message) ? 1u : 0u},
        {const_cast<char*>(newline), 1},
    };
    WriteToStandardError(parts, int(std::size(parts)));
}

void IgnoreWritesToAClosedPipe()
{
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGPIPE, &action, nullptr);
}
