#include "platform/toolkit/internal/ToolkitMessages.h"

#include <QString>

ToolkitMessageKind ClassifyToolkitMessage(QtMsgType type, const QString& message)
{
    if (type == QtFatalMsg)
        return ToolkitMessageKind::Fatal;
    // QThread::start's own words; the system's reason follows them.
    if (message.startsWith(QLatin1String("QThread::start: Thread creation error")))
        return ToolkitMessageKind::RefusedThread;
    // Error 1 is the connection's stream failing, the server gone; the others (no memory, a malformed
    // reply) are failures of the program's own, which end it with the toolkit's exit code 1. Either side
    // of the X connection may be first to see it fail: the toolkit's event reading says "(error 1)", and
    // Xlib's error handler, when an Xlib call of the toolkit's meets the broken stream, "(code 1)".
    if (message.startsWith(QLatin1String("The X11 connection broke (error 1)"))
        || message == QLatin1String("The X11 connection broke: I/O error (code 1)")
        || message.startsWith(QLatin1String("The Wayland connection broke")))
        return ToolkitMessageKind::LostDisplay;
    return ToolkitMessageKind::Ordinary;
}
