/*
 * Prepares a process to run Qt without a display: the environment is set before the application
 * object is built, and SIGINT or SIGTERM clears leftovers before ending it.
 */
#include "ReaderProcess.h"

#include "cli/writers/Outputs.h"

#include <QFile>

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

char runtimeDirectory[PATH_MAX]; // the toolkit's private runtime folder, where one was made

// _exit runs no destructors, so the cleanup happens here. SIGINT (2) gives exit status 130.
void EndAtSignal(int signal)
{
    Outputs::RemoveUnwrittenOnSignal();
    if (runtimeDirectory[0])
        rmdir(runtimeDirectory);
    _exit(128 + signal);
}

// Before the application object exists, which reads both.
bool PrepareEnvironment(const QTemporaryDir& runtime)
{
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        const QByteArray path = QFile::encodeName(runtime.path());
        qputenv("XDG_RUNTIME_DIR", path);
        // Strictly less leaves room for the terminating null; a longer path is not kept, and the
        // handler skips its rmdir.
        if (std::size_t(path.size()) < sizeof runtimeDirectory)
            std::memcpy(runtimeDirectory, path.constData(), std::size_t(path.size()) + 1);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

} // namespace

void EndReaderAtSignals()
{
    struct sigaction action {};
    action.sa_handler = EndAtSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM})
        sigaction(signal, &action, nullptr);
}

// Members initialise in declaration order, whatever this list says: runtime_, prepared_,
// application_ must be declared so.
OffscreenApplication::OffscreenApplication(char** argv)
    : prepared_(PrepareEnvironment(runtime_))
    , application_(argc_, argv)
{
}
