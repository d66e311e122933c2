#include "platform/toolkit/ToolkitMessageHandler.h"

#include "platform/fatal/FatalError.h"
#include "platform/toolkit/internal/DisplayLoss.h"
#include "platform/toolkit/internal/ToolkitMessages.h"

#include <QString>

#include <cstdio>

namespace {

QtMessageHandler PreviousHandler = nullptr;

void HandleToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const ToolkitMessageKind kind = ClassifyToolkitMessage(type, message);
    if (kind != ToolkitMessageKind::Fatal && kind != ToolkitMessageKind::RefusedThread) {
        if (PreviousHandler)
            PreviousHandler(type, context, message);
        else
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
        if (kind == ToolkitMessageKind::LostDisplay)
            EndWithLostSession();
        return;
    }
    ReportUnhandledError(ErrorDescription{QStringLiteral("EPlatformError"), message.trimmed()}, __builtin_return_address(0));
}

// The toolkit calls this from functions that must not throw, on any of its threads: an error here, in
// practice no memory left for the message's text, would end the program by an abort.
void ReportFatalToolkitMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) noexcept
{
    try {
        HandleToolkitMessage(type, context, message);
    } catch (...) {
        ReportUnhandledError();
    }
}

} // namespace

void InstallToolkitMessageHandler()
{
    PreviousHandler = qInstallMessageHandler(ReportFatalToolkitMessage);
}
