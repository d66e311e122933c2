/*
 * Carries a report from its claim to the end of the process. The terminate handler and both
 * ReportUnhandledError overloads gather the error's details and meet in Report, which fills the
 * static storage, writes the standard-error copy and hands over to the box. The order matters:
 * MarkReportWritten comes after the storage is filled, and a UI thread showing another thread's
 * report waits for that mark before it reads TheStoredReport.
 */
#include "platform/fatal/internal/UnhandledErrorReport.h"

#include "platform/fatal/internal/ErrorBox.h"
#include "platform/fatal/internal/ReportExit.h"
#include "platform/fatal/internal/ReportText.h"
#include "platform/fatal/internal/StandardErrorCopy.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>
#include <utility>

namespace {

// Only the thread that won the report writes these; the UI thread reads them for the box.
char Module[NameCapacity];
char Kind[NameCapacity];
const char* Message = ""; // the error's own, alive while its thread waits in the report for good
const void* Address = nullptr;
char Line[LineCapacity];
std::size_t LineLength = 0;

[[noreturn]] void Report(const char* kind, const std::type_info* type, const char* message, const void* address)
{
    // Returns only in the thread that now owns the report, so the storage below is filled without
    // a lock.
    ClaimReport();
    EndWithCodeOneOnCrash();
    NameErrorKind(Kind, kind, type);
    if (!Module[0])
        ReadModuleName(Module);
    Message = message;
    Address = address;
    LineLength = FormatReportLine(Line, Kind, Module, Address);
    CopyReportToStandardError(Line, LineLength, Message);
    MarkReportWritten();
    EndWithTheErrorBox();
}

[[noreturn]] void ReportTermination()
{
    // std::terminate can also be called with no exception, as when a joinable std::thread is
    // destroyed; the kind is then "unknown" and the message empty.
    if (abi::__cxa_current_exception_type())
        ReportUnhandledError();
    Report(nullptr, nullptr, "", __builtin_return_address(0));
}

} // namespace

void PrepareUnhandledErrorReport()
{
    static bool prepared = false;
    if (std::exchange(prepared, true))
        return;
    IgnoreWritesToAClosedPipe();
    ReadModuleName(Module);
    std::set_terminate(ReportTermination);
    MakeNormalExitGiveWayToReports();
}

void ReportUnhandledError()
{
    const void* const address = __builtin_return_address(0);
    const std::type_info* const type = abi::__cxa_current_exception_type();
    // Rethrowing the error being handled takes no memory, where copying its description would.
    try {
        throw;
    } catch (const std::exception& e) {
        // Report never returns, so the handler is never left and the text behind what() stays
        // alive for the box.
        Report(nullptr, type, e.what(), address);
    } catch (...) {
        Report(nullptr, type, "", address);
    }
}

void ReportUnhandledError(const ErrorDescription& error, const void* address)
{
    // Only pointers into these arrays are passed on; they stay valid because Report never returns
    // and this frame is never unwound.
    const QByteArray kind = error.kind.toUtf8();
    const QByteArray message = error.message.toUtf8();
    Report(kind.constData(), nullptr, message.constData(), address);
}

void EndProcessUnlessReported(int exitCode)
{
    if (ReportUnderWay()) {
        WaitUntilReportWritten();
        exitCode = 1;
    }
    // std::_Exit does not flush stdio buffers on Linux, so pending output is written out first.
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

StoredReport TheStoredReport()
{
    return {Kind, Message, Module, Address};
}
