#include "FatalError.h"

#include "UiHandOver.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <thread>
#include <typeinfo>
#include <unistd.h>

namespace {

QString Demangled(const char* name)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                        &std::free);
    return QString::fromUtf8(status == 0 && readable ? readable.get() : name);
}

[[noreturn]] void ExitWithError()
{
    std::fflush(stderr);
    std::_Exit(1);
}

[[noreturn]] void ShowBoxAndExit(const QString& text)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Application Error"), text, QMessageBox::Ok);
        box.setWindowModality(Qt::ApplicationModal);
        box.exec();
    }
    ExitWithError();
}

} // namespace

ErrorDescription DescribeError(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return {Demangled(typeid(e).name()), QString::fromUtf8(e.what())};
    } catch (...) {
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
    return QString::asprintf("Exception %s in module %s at %p.\n", qUtf8Printable(error.kind),
                             qUtf8Printable(module), address)
        + WithFullStop(error.message);
}

QString ModuleName()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return QStringLiteral("zenthoral");
    return QFileInfo(QString::fromLocal8Bit(path, length)).fileName();
}

void ReportUnhandledError(const std::exception_ptr& error)
{
    ReportUnhandledError(DescribeError(error), __builtin_return_address(0));
}

void ReportUnhandledError(const ErrorDescription& error, const void* address)
{
    const QString text = UnhandledErrorText(error, ModuleName(), address);
    std::fprintf(stderr, "%s\n", qUtf8Printable(text));
    std::fflush(stderr);

    UiHandOver& handOver = UiHandOver::Instance();
    if (handOver.InUiThread())
        ShowBoxAndExit(text);
    if (!handOver.Post([text] { ShowBoxAndExit(text); }))
        ExitWithError(); // no UI thread to show it: standard error is all there is
    // The UI thread shows the box and ends the process; this thread goes no further.
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}
