/*
 * Turns an exception into readable strings and lays out the report's text for callers that can
 * allocate memory. DescribeError rethrows the exception to learn its type and message.
 * UnhandledErrorText builds its first line with FormatReportLine, the function behind the
 * standard-error copy, so the two read alike.
 */
#include "platform/fatal/internal/ErrorDescription.h"

#include "platform/fatal/internal/ReportText.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

QString Demangled(const char* name)
{
    int status = 0;
    // The demangler returns a buffer from malloc, so it must be released with free, not delete.
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

} // namespace

ErrorDescription DescribeError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {Demangled(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
        // A thrown int, say, still has a type to name but no message; without a type the kind is
        // "unknown".
        const std::type_info* type = abi::__cxa_current_exception_type();
        return {type ? Demangled(type->name()) : QStringLiteral("unknown"), QString()};
    }
}

QString WithFullStop(const QString& message)
{
    if (message.isEmpty() || message.endsWith(QLatin1Char('.')))
        return message;
    return message + QLatin1Char('.');
}

QString UnhandledErrorText(const ErrorDescription& error, const QString& module, const void* address)
{
    char line[LineCapacity];
    const std::size_t length = FormatReportLine(line, qUtf8Printable(error.kind), qUtf8Printable(module), address);
    return QString::fromUtf8(line, qsizetype(length)) + QLatin1Char('\n') + WithFullStop(error.message);
}

QString ModuleName()
{
    char name[NameCapacity];
    ReadModuleName(name);
    return QString::fromLocal8Bit(name);
}
